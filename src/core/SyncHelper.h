// SyncHelper: pairs each synchronous sendRequest with its response. A
// waiter is keyed by client id, command number and the request's localID;
// it is registered before the command is posted and released when the
// response arrives or its time-out passes. One object for the process.
//
// Every waiter blocks on a wake-up of its own, so an answer wakes exactly
// the caller it is for; the registry's lock is held only for map work and
// the copy of an answer, never while a caller waits.
//
// Only one waiter per key: a second synchronous call with the same command
// and localID on the same client while one waits is refused (regist gives
// false) and its caller fails with err_sdk_param.
#ifndef IMSDK_CORE_SYNCHELPER_H
#define IMSDK_CORE_SYNCHELPER_H

#include <future>
#include <map>
#include <utility>
#include <vector>

#include "common/imTypes.h"
#include "common/threadSafety.h"
#include "core/CLocker.h"

namespace imsdk {

class _sdkrespcmd_base;

class SyncHelper {
 public:
  static constexpr int kDefaultTimeoutMs = 90000;

  static SyncHelper* instance();

  // Makes room for client ids up to id; never shrinks.
  void init(int id);
  // Registers a waiter whose record result receives the response. False
  // when id is unknown or a waiter of the same key exists.
  bool regist(long long cmd, int id, int64 localID, _sdkrespcmd_base* result);
  // Removes a registration whose command was not posted.
  void withdraw(long long cmd, int id, int64 localID);
  // Blocks until the response of a registered waiter arrived, or its
  // client was cancelled, or - except for the file transfers of
  // waitsForAnswer - the time-out passed; then removes the waiter. True
  // when it was answered; otherwise no response is copied into the record
  // afterwards.
  bool wait(long long cmd, int id, int64 localID);
  // Copies resp into the record of the waiter of (cmd, client id,
  // resp->localID) and wakes it: true. False when there is no such waiter.
  bool deliver(long long cmd, int id, _sdkrespcmd_base* resp);
  // Wakes the waiter of (cmd, client id, localID) without a response
  // copied; false when there is none.
  bool continues(long long cmd, int id, int64 localID);
  // Wakes every waiter of client id unanswered: the client is going and
  // will answer nothing more.
  void cancel(int id);
  // The record of a waiting caller, or null.
  void* getData(long long cmd, int id, int64 localID);
  // Number of registered waiters of a client.
  size_t waiting(int id);

  void setTimeoutMs(int ms);
  int getTimeoutMs();

  // Whether a synchronous call of cmd waits for its answer however long it
  // takes: the file transfers, whose jobs bound a stall themselves.
  static bool waitsForAnswer(long long cmd);

  SyncHelper(const SyncHelper&) = delete;
  SyncHelper& operator=(const SyncHelper&) = delete;

 private:
  SyncHelper();

  typedef std::pair<long long, int64> key;  // command, localID
  // One synchronous caller. Its promise is kept ready only until the
  // caller's wake-up has been handed out (answer or cancel).
  struct waiter {
    _sdkrespcmd_base* result = nullptr;
    bool answered = false;  // the answer was copied into result
    bool woken = false;     // wake was handed out: answered or cancelled
    std::promise<void> wake;
    std::future<void> woke;  // taken by the caller's wait
  };
  typedef std::map<key, waiter> waitMap;

  // The client's map, or null; lock held.
  waitMap* mapOf(int id) IM_REQUIRES(m_lock);
  // Takes the wake-up of w for the caller to fire once the lock is
  // released; lock held.
  static std::promise<void> takeWake(waiter& w);

  CLocker m_lock;
  std::vector<waitMap> m_waits IM_GUARDED_BY(m_lock);  // entry id - 1
  int m_timeoutMs IM_GUARDED_BY(m_lock);
};

}  // namespace imsdk

#endif

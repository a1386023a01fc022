// SyncHelper: pairs each synchronous sendRequest with its response. A
// waiter is keyed by client id, command number and the request's localID;
// it is registered before the command is posted and released when the
// response arrives or its time-out passes. One object for the process.
//
// Only one waiter per key: a second synchronous call with the same command
// and localID on the same client while one waits is refused (regist gives
// false) and its caller fails with err_sdk_param.
#ifndef IMSDK_CORE_SYNCHELPER_H
#define IMSDK_CORE_SYNCHELPER_H

#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "common/imTypes.h"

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
  // Blocks until the response of a registered waiter arrived or the
  // time-out passed, then removes the waiter. True when it was answered;
  // on a time-out no response is copied into the record afterwards.
  bool wait(long long cmd, int id, int64 localID);
  // Copies resp into the record of the waiter of (cmd, client id,
  // resp->localID) and wakes it: true. False when there is no such waiter.
  bool deliver(long long cmd, int id, _sdkrespcmd_base* resp);
  // Wakes the waiter of (cmd, client id, localID) without a response
  // copied; false when there is none.
  bool continues(long long cmd, int id, int64 localID);
  // The record of a waiting caller, or null.
  void* getData(long long cmd, int id, int64 localID);
  // Number of registered waiters of a client.
  size_t waiting(int id);

  void setTimeoutMs(int ms);
  int getTimeoutMs();

  SyncHelper(const SyncHelper&) = delete;
  SyncHelper& operator=(const SyncHelper&) = delete;

 private:
  SyncHelper();

  typedef std::pair<long long, int64> key;  // command, localID
  struct waiter {
    _sdkrespcmd_base* result;
    bool answered;
  };
  typedef std::map<key, waiter> waitMap;

  // The client's map, or null; lock held.
  waitMap* mapOf(int id);

  std::mutex m_lock;
  std::condition_variable m_answered;
  std::vector<waitMap> m_waits;  // entry id - 1
  int m_timeoutMs;
};

}  // namespace imsdk

#endif

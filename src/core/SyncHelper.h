// SyncHelper: pairs each synchronous sendRequest with its response. Each
// synchronous call gets an identity of its own when it registers (never 0,
// never reused in the process), which the command carries to the code that
// answers it and the answer carries back (innerMsg::call, hostCall): a
// waiter takes only a record that carries its identity, never one matched
// by command number and the host's localID (which a host may leave at 0 or
// reuse). A waiter is registered before the command is posted and released
// when its answer arrives, its client stops or its time-out passes
// (measured on the engine's monotonic clock, tools::get_Startmsec). One
// object for the process.
//
// A caller released unanswered owns its answer: its call stays registered,
// owed, until the answer comes, which is then dropped (never handed to the
// host's callback), or until its client is forgotten at the end of its
// stop.
//
// Every waiter blocks on a wake-up of its own, so an answer wakes exactly
// the caller it is for; a registry lock is held only for the look-up and
// the copy of an answer, never while a caller waits. The waiters are
// spread over shards by their identity, each with a lock of its own, so
// callers do not queue for one lock; the records of waiters are kept for
// reuse, so a call allocates nothing once the process has seen as many
// callers at once.
#ifndef IMSDK_CORE_SYNCHELPER_H
#define IMSDK_CORE_SYNCHELPER_H

#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/imTypes.h"
#include "common/processWide.h"
#include "common/threadSafety.h"
#include "core/CLocker.h"
#include "core/innerMsg.h"

namespace imsdk {

class _sdkrespcmd_base;

class SyncHelper {
 public:
  static constexpr int kDefaultTimeoutMs = 90000;

  static SyncHelper* instance();

  // Makes room for client ids up to id; never shrinks.
  void init(int id);
  // Registers a waiter of client id for the answer of cmd (the number its
  // answers go out as), whose record result receives it: the call's
  // identity, or 0 when id is unknown or there is no record.
  uint64_t regist(long long cmd, int id, _sdkrespcmd_base* result);
  // Removes a registration whose command was not posted.
  void withdraw(uint64_t call);
  // Blocks until the response of a registered waiter arrived, or its
  // client was cancelled, or - except for the file transfers of
  // waitsForAnswer - the time-out passed; then removes the waiter. True
  // when it was answered; otherwise no response is copied into the record
  // afterwards, and the call stays owed until its answer comes. One thread
  // waits for a call: a second wait on it returns false at once.
  bool wait(uint64_t call);
  // What became of an answer offered to the waits: no waiter of its key
  // (it goes to the host's callback), copied into the waiter's record, or
  // dropped because its caller was released unanswered.
  enum taken { kNotTaken = 0, kCopied = 1, kDropped = 2 };
  // The one door of records to waiting callers: a record that answers a
  // call (msg.call, set only by hostCall) is copied into the record of
  // that call's waiter, which is woken, when the waiter is of client id and
  // waits for cmd; any other record - one the engine or a plug-in sends on
  // its own - is not taken, whatever its command and localID.
  taken deliver(long long cmd, int id, const innerMsg& msg);
  // Wakes the waiter of call without a response copied.
  taken continues(uint64_t call);
  // Wakes every waiter of client id unanswered: the client is going and
  // will answer nothing more.
  void cancel(int id);
  // The client id is gone: the keys its released callers still owed are
  // let go (nothing of it is answered any more).
  void forget(int id);
  // The record of a waiting caller, or null.
  void* getData(uint64_t call);
  // Whether the answer of call is still a caller's: one waits for it, or
  // was released unanswered and still owes it.
  bool awaited(uint64_t call);
  // Number of callers of a client waiting now.
  size_t waiting(int id);
  // Number of calls of a client whose callers were released unanswered and
  // whose answers have not come yet.
  size_t owed(int id);

  void setTimeoutMs(int ms);
  int getTimeoutMs();

  // Whether a synchronous call of cmd waits for its answer however long it
  // takes: the file transfers, whose jobs bound a stall themselves.
  static bool waitsForAnswer(long long cmd);

  SyncHelper(const SyncHelper&) = delete;
  SyncHelper& operator=(const SyncHelper&) = delete;

 private:
  SyncHelper();
  friend SyncHelper& processWide<SyncHelper>();

  // One synchronous caller. The fields are its shard's, under the shard's
  // lock; the semaphore is the caller's wake-up. A waiter is given back to
  // its shard's spares only once its semaphore is at 0 again, so a wake
  // handed out after the lock was let go always reaches the caller it was
  // meant for. A caller that returned unanswered leaves its waiter owed,
  // semaphore at 0, until the answer of its key comes.
  struct waiter {
    waiter();
    ~waiter();
    waiter(const waiter&) = delete;
    waiter& operator=(const waiter&) = delete;

    long long cmd = 0;
    int id = 0;
    uint64_t call = 0;
    _sdkrespcmd_base* result = nullptr;
    bool answered = false;     // the answer was copied into result
    bool woken = false;        // a wake was handed out: answered or cancelled
    bool waitedFor = false;    // a thread is in wait() for it
    bool owed = false;         // its caller returned unanswered; the answer is dropped
    bool lateDropped = false;  // released unanswered, its answer came and went
    waiter* next = nullptr;    // in the shard's list of waiters or of spares
    sem_t wake;
  };

  // A part of the registry: the waiters whose identities hash to it.
  struct shard {
    CLocker lock;
    waiter* waiting IM_GUARDED_BY(lock) = nullptr;
    waiter* spare IM_GUARDED_BY(lock) = nullptr;
    // Every waiter the shard ever made, registered or spare.
    std::vector<std::unique_ptr<waiter>> owned IM_GUARDED_BY(lock);
  };
  static constexpr size_t kShards = 64;

  shard& shardOf(uint64_t call);
  bool known(int id) const;
  // The registered waiter of call, or null; lock held.
  static waiter* find(shard& s, uint64_t call) IM_REQUIRES(s.lock);
  // Marks w woken and answered as given; the caller posts its semaphore
  // once the lock is released. Lock held.
  static waiter* handOut(waiter& w, bool answered);
  // Takes w out of the registered waiters and keeps it as a spare; lock
  // held, w's semaphore at 0.
  static void release(shard& s, waiter* w) IM_REQUIRES(s.lock);
  // Takes the wake-up handed out to w, which comes once its sender let go
  // of the lock; no lock held.
  static void takeWake(waiter& w);
  // Takes w's wake-up before the engine's clock reaches deadlineMs: true,
  // or false once it passed.
  static bool takeWakeBy(waiter& w, int64 deadlineMs);
  // The answer (resp, or none to copy) of w's call, which is registered;
  // lock held. The waiter to wake, or null.
  static waiter* answer(shard& s, waiter* w, _sdkrespcmd_base* resp, taken& outcome)
      IM_REQUIRES(s.lock);
  taken offer(uint64_t call, long long cmd, int id, _sdkrespcmd_base* resp);

  shard m_shards[kShards];
  std::atomic<int> m_clients;        // ids 1..m_clients are known
  std::atomic<uint64_t> m_lastCall;  // the identity given last
  std::atomic<int> m_timeoutMs;      // of every wait but the file transfers'
};

}  // namespace imsdk

#endif

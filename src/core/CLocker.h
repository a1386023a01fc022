// CLocker: the engine's one lock type, a non-recursive mutex behind a
// virtual lock and unlock. It is a capability of Clang's thread-safety
// analysis: members it guards are marked IM_GUARDED_BY, and the order in
// which locks are taken IM_ACQUIRED_AFTER.
#ifndef IMSDK_CORE_CLOCKER_H
#define IMSDK_CORE_CLOCKER_H

#include <pthread.h>

#include "common/lockLedger.h"
#include "common/threadSafety.h"

namespace imsdk {

class IM_CAPABILITY("mutex") CLocker {
 public:
  // connectionTurn: the lock serialises the use of a connection - to the
  // server, or to the files of a store - and is held across each use: the
  // lock ledger lets the use's own waits (socket and libcurl waits,
  // SQLite's busy handler) hold it, and no other waiting point.
  explicit CLocker(bool connectionTurn = false);
  // A lock of the ledger's kind k; lockLedger::innermost: held around a few
  // instructions only, the one kind the store sequence's thread may take
  // (common/lockLedger.h).
  explicit CLocker(lockLedger::kind k);
  // The locker must not be held when it is destroyed.
  virtual ~CLocker();
  // Blocks until the calling thread holds the mutex. Never re-entered by the
  // thread that holds it. The place of the call is what the lock ledger
  // names (common/lockLedger.h).
  virtual void lock(const char* file = __builtin_FILE(), int line = __builtin_LINE())
      IM_ACQUIRE();
  virtual void unlock() IM_RELEASE();

  // Engine locks the calling thread holds now: its CLockers, and the locks
  // of other kinds that count themselves in with counted(). A thread that
  // holds none cannot hold up another thread that waits for a lock.
  static int heldHere();
  // A lock of another kind was taken (true) or let go by this thread.
  static void counted(bool taken);

  CLocker(const CLocker&) = delete;
  CLocker& operator=(const CLocker&) = delete;

 private:
  pthread_mutex_t m_mutex;
  lockLedger::kind m_kind;
};

}  // namespace imsdk

#endif

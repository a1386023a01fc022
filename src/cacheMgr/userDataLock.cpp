// userDataLock: see userDataLock.h.
#include "cacheMgr/userDataLock.h"

#include <map>

#include "common/lockLedger.h"
#include "core/CLocker.h"

namespace imsdk {

userDataLock::depth& userDataLock::mine() {
  // A thread may work for several clients, each with a lock of its own.
  thread_local std::map<const userDataLock*, depth> holds;
  return holds[this];
}

void userDataLock::lockShared(const char* file, int line) {
  depth& d = mine();
  // Within its own hold a thread already excludes every other.
  if (d.shared++ == 0 && d.exclusive == 0) m_mutex.lock_shared();
  lockLedger::held(this, file, line, true);
}

void userDataLock::unlockShared() {
  lockLedger::released(this);
  depth& d = mine();
  if (--d.shared == 0 && d.exclusive == 0) m_mutex.unlock_shared();
}

void userDataLock::lock(const char* file, int line) {
  depth& d = mine();
  // A handler that closes the files itself cannot wait for its own use.
  if (d.exclusive++ == 0 && d.shared == 0) m_mutex.lock();
  // Closing or opening the files holds up every handler: a thread that does
  // it does not wait for another thread's transaction.
  if (d.exclusive == 1) CLocker::counted(true);
  lockLedger::held(this, file, line, true);
}

void userDataLock::unlock() {
  lockLedger::released(this);
  depth& d = mine();
  if (d.exclusive == 1) CLocker::counted(false);
  if (--d.exclusive == 0 && d.shared == 0) m_mutex.unlock();
}

}  // namespace imsdk

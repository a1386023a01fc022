// userDataLock: see userDataLock.h.
#include "cacheMgr/userDataLock.h"

#include <map>

namespace imsdk {

userDataLock::depth& userDataLock::mine() {
  // A thread may work for several clients, each with a lock of its own.
  thread_local std::map<const userDataLock*, depth> holds;
  return holds[this];
}

void userDataLock::lockShared() {
  depth& d = mine();
  // Within its own hold a thread already excludes every other.
  if (d.shared++ == 0 && d.exclusive == 0) m_mutex.lock_shared();
}

void userDataLock::unlockShared() {
  depth& d = mine();
  if (--d.shared == 0 && d.exclusive == 0) m_mutex.unlock_shared();
}

void userDataLock::lock() {
  depth& d = mine();
  // A handler that closes the files itself cannot wait for its own use.
  if (d.exclusive++ == 0 && d.shared == 0) m_mutex.lock();
}

void userDataLock::unlock() {
  depth& d = mine();
  if (--d.exclusive == 0 && d.shared == 0) m_mutex.unlock();
}

}  // namespace imsdk

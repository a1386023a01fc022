// userDataLock: the user's files close or reopen only while no handler is
// working in them. Handlers that may run beside a logout or a login (the
// notification and database channels) hold it shared for their duration;
// closing and reopening the files hold it exclusively. Both holds are
// re-entrant on one thread, and a thread that holds it shared and then
// closes the files goes on without waiting for itself.
#ifndef IMSDK_CACHEMGR_USERDATALOCK_H
#define IMSDK_CACHEMGR_USERDATALOCK_H

#include <shared_mutex>

#include "common/threadSafety.h"

namespace imsdk {

class IM_CAPABILITY("mutex") userDataLock {
 public:
  userDataLock() = default;
  userDataLock(const userDataLock&) = delete;
  userDataLock& operator=(const userDataLock&) = delete;

  // Each hold is recorded in the lock ledger under the place it was taken.
  void lockShared(const char* file = __builtin_FILE(), int line = __builtin_LINE())
      IM_ACQUIRE_SHARED();
  void unlockShared() IM_RELEASE_SHARED();
  void lock(const char* file = __builtin_FILE(), int line = __builtin_LINE()) IM_ACQUIRE();
  void unlock() IM_RELEASE();

  // A handler's use of the files over a scope.
  class IM_SCOPED_CAPABILITY use {
   public:
    explicit use(userDataLock& lock, const char* file = __builtin_FILE(),
                 int line = __builtin_LINE()) IM_ACQUIRE_SHARED(lock)
        : m_lock(lock) {
      m_lock.lockShared(file, line);
    }
    ~use() IM_RELEASE() { m_lock.unlockShared(); }
    use(const use&) = delete;
    use& operator=(const use&) = delete;

   private:
    userDataLock& m_lock;
  };

  // Closing or reopening the files over a scope.
  class IM_SCOPED_CAPABILITY change {
   public:
    explicit change(userDataLock& lock, const char* file = __builtin_FILE(),
                    int line = __builtin_LINE()) IM_ACQUIRE(lock)
        : m_lock(lock) {
      m_lock.lock(file, line);
    }
    ~change() IM_RELEASE() { m_lock.unlock(); }
    change(const change&) = delete;
    change& operator=(const change&) = delete;

   private:
    userDataLock& m_lock;
  };

 private:
  // This thread's holds of this lock.
  struct depth {
    int shared = 0;
    int exclusive = 0;
  };
  depth& mine();

  std::shared_mutex m_mutex;
};

}  // namespace imsdk

#endif

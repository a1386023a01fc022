// testLock: holds a testMutex for its scope. It also offers lock() and
// unlock() so that std::condition_variable_any can wait on it.
#ifndef IMTEST_SUPPORT_TESTLOCK_H
#define IMTEST_SUPPORT_TESTLOCK_H

#include "common/threadSafety.h"
#include "support/testMutex.h"

namespace imtest {

class IM_SCOPED_CAPABILITY testLock {
 public:
  explicit testLock(testMutex& mutex) IM_ACQUIRE(mutex) : m_mutex(mutex) { m_mutex.lock(); }
  ~testLock() IM_RELEASE() { m_mutex.unlock(); }
  testLock(const testLock&) = delete;
  testLock& operator=(const testLock&) = delete;

  // For condition waits only: a wait releases and retakes the mutex.
  void lock() IM_ACQUIRE() { m_mutex.lock(); }
  void unlock() IM_RELEASE() { m_mutex.unlock(); }

 private:
  testMutex& m_mutex;
};

}  // namespace imtest

#endif

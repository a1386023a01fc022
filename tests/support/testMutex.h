// testMutex: a standard mutex that the thread-safety analysis knows as a
// lock, for the local server's shared state. Usable with
// std::condition_variable_any through testLock.
#ifndef IMTEST_SUPPORT_TESTMUTEX_H
#define IMTEST_SUPPORT_TESTMUTEX_H

#include <mutex>

#include "common/threadSafety.h"

namespace imtest {

class IM_CAPABILITY("mutex") testMutex {
 public:
  void lock() IM_ACQUIRE() { m_mutex.lock(); }
  void unlock() IM_RELEASE() { m_mutex.unlock(); }

 private:
  std::mutex m_mutex;
};

}  // namespace imtest

#endif

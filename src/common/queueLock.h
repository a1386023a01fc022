// queueLock: the lock of a hand-off queue (the store sequence's, a
// follow-up thread's) - held only to look at or change the queue, never
// across the work handed over or anything that waits (but the condition
// waits it is released by). Not an engine lock: the lock ledger's leaf may
// take it. Annotated for the thread-safety analysis; held is its scope.
#ifndef IMSDK_COMMON_QUEUELOCK_H
#define IMSDK_COMMON_QUEUELOCK_H

#include <mutex>

#include "common/threadSafety.h"

namespace imsdk {

class IM_CAPABILITY("mutex") queueLock {
 public:
  void lock() IM_ACQUIRE() { m_mutex.lock(); }
  void unlock() IM_RELEASE() { m_mutex.unlock(); }

  class IM_SCOPED_CAPABILITY held {
   public:
    explicit held(queueLock& lock) IM_ACQUIRE(lock) : m_lock(lock) { m_lock.lock(); }
    ~held() IM_RELEASE() { m_lock.unlock(); }
    held(const held&) = delete;
    held& operator=(const held&) = delete;

   private:
    queueLock& m_lock;
  };

 private:
  std::mutex m_mutex;
};

}  // namespace imsdk

#endif

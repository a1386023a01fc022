// CLocker: the engine's one lock type, a non-recursive mutex behind a
// virtual lock and unlock.
#ifndef IMSDK_CORE_CLOCKER_H
#define IMSDK_CORE_CLOCKER_H

#include <pthread.h>

namespace imsdk {

class CLocker {
 public:
  CLocker();
  // The locker must not be held when it is destroyed.
  virtual ~CLocker();
  // Blocks until the calling thread holds the mutex. Never re-entered by the
  // thread that holds it.
  virtual void lock();
  virtual void unlock();

  CLocker(const CLocker&) = delete;
  CLocker& operator=(const CLocker&) = delete;

 private:
  pthread_mutex_t m_mutex;
};

}  // namespace imsdk

#endif

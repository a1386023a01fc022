// CLocker: POSIX mutex; adaptive where the C library offers it, so a short
// contended section is waited for by spinning rather than by a system call.
#include "core/CLocker.h"

namespace imsdk {

CLocker::CLocker() {
#ifdef PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ADAPTIVE_NP);
  pthread_mutex_init(&m_mutex, &attr);
  pthread_mutexattr_destroy(&attr);
#else
  pthread_mutex_init(&m_mutex, nullptr);
#endif
}

CLocker::~CLocker() { pthread_mutex_destroy(&m_mutex); }

void CLocker::lock(const char* file, int line) {
  pthread_mutex_lock(&m_mutex);
  lockLedger::held(this, file, line);
}

void CLocker::unlock() {
  lockLedger::released(this);
  pthread_mutex_unlock(&m_mutex);
}

}  // namespace imsdk

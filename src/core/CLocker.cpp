// CLocker: POSIX mutex; adaptive where the C library offers it, so a short
// contended section is waited for by spinning rather than by a system call.
#include "core/CLocker.h"

namespace imsdk {

namespace {

// The calling thread's held locks (see heldHere()).
thread_local int t_held = 0;

}  // namespace

CLocker::CLocker(bool connectionTurn)
    : CLocker(connectionTurn ? lockLedger::turn : lockLedger::ordinary) {}

CLocker::CLocker(lockLedger::kind k) : m_kind(k) {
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
  // A lock the thread may not take stops it before it waits for the lock.
  lockLedger::taking(this, file, line, m_kind);
  pthread_mutex_lock(&m_mutex);
  ++t_held;
  lockLedger::held(this, file, line, m_kind);
}

void CLocker::unlock() {
  lockLedger::released(this);
  --t_held;
  pthread_mutex_unlock(&m_mutex);
}

int CLocker::heldHere() { return t_held; }

void CLocker::counted(bool taken) { t_held += taken ? 1 : -1; }

}  // namespace imsdk

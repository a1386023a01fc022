// CLockHelper and the atomic counter steps.
#include "core/CLockHelper.h"

namespace imsdk {

void lock_inc(volatile int* p) { __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST); }

void lock_dec(volatile int* p) { __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST); }

CLockHelper::CLockHelper(CLocker* pLocker, bool bAutoLock, const char* file, int line)
    : m_nlockCount(0), m_pLocker(pLocker) {
  if (bAutoLock) lock(file, line);
}

// Two lock() calls and one unlock() leave the count at 1, so the loop runs once; at 0 the locker
// is not touched.
CLockHelper::~CLockHelper() {
  while (m_nlockCount > 0) unlock();
}

void CLockHelper::lock(const char* file, int line) {
  lock_inc(&m_nlockCount);
  m_pLocker->lock(file, line);
}

// Needs an earlier lock() through this guard still outstanding, as the count is not checked here.
void CLockHelper::unlock() {
  lock_dec(&m_nlockCount);
  m_pLocker->unlock();
}

}  // namespace imsdk

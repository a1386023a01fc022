// CLockHelper: scoped guard over a CLocker that counts its own locks, so a
// function may unlock early (or lock again) and still leave the locker free
// on every way out. Also the atomic counter steps it counts with.
//
// For the thread-safety analysis the guard is a scoped capability: the
// locker is held from the construction to the destruction or an unlock(),
// and again after a lock(). The analysis takes every guard as locking at
// construction; engine code always builds its guards with bAutoLock.
#ifndef IMSDK_CORE_CLOCKHELPER_H
#define IMSDK_CORE_CLOCKHELPER_H

#include "core/CLocker.h"

namespace imsdk {

// Sequentially consistent atomic increment and decrement of *p.
void lock_inc(volatile int* p);
void lock_dec(volatile int* p);

class IM_SCOPED_CAPABILITY CLockHelper {
 public:
  // With bAutoLock the guard locks at once; pLocker is not owned.
  // The place of the call is what the lock ledger names.
  CLockHelper(CLocker* pLocker, bool bAutoLock, const char* file = __builtin_FILE(),
              int line = __builtin_LINE()) IM_ACQUIRE(pLocker);
  // Unlocks as many times as this guard locked and did not yet unlock.
  ~CLockHelper() IM_RELEASE();

  void lock(const char* file = __builtin_FILE(), int line = __builtin_LINE()) IM_ACQUIRE();
  void unlock() IM_RELEASE();

  CLockHelper(const CLockHelper&) = delete;
  CLockHelper& operator=(const CLockHelper&) = delete;

 private:
  volatile int m_nlockCount;
  CLocker* m_pLocker;
};

}  // namespace imsdk

#endif

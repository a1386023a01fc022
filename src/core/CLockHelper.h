// CLockHelper: scoped guard over a CLocker that counts its own locks, so a
// function may unlock early (or lock again) and still leave the locker free
// on every way out. Also the atomic counter steps it counts with.
#ifndef IMSDK_CORE_CLOCKHELPER_H
#define IMSDK_CORE_CLOCKHELPER_H

#include "core/CLocker.h"

namespace imsdk {

// Sequentially consistent atomic increment and decrement of *p.
void lock_inc(volatile int* p);
void lock_dec(volatile int* p);

class CLockHelper {
 public:
  // With bAutoLock the guard locks at once; pLocker is not owned.
  CLockHelper(CLocker* pLocker, bool bAutoLock);
  // Unlocks as many times as this guard locked and did not yet unlock.
  ~CLockHelper();

  void lock();
  void unlock();

  CLockHelper(const CLockHelper&) = delete;
  CLockHelper& operator=(const CLockHelper&) = delete;

 private:
  volatile int m_nlockCount;
  CLocker* m_pLocker;
};

}  // namespace imsdk

#endif

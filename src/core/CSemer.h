// CSemer: process-private counting semaphore, starting at 0.
#ifndef IMSDK_CORE_CSEMER_H
#define IMSDK_CORE_CSEMER_H

#include <semaphore.h>

namespace imsdk {

class CSemer {
 public:
  // On failure writes "CSemer init failed" to standard error and leaves the
  // object unusable.
  CSemer();
  virtual ~CSemer();
  // Adds one to the count, waking one waiter.
  virtual void post();
  // Blocks until the count is above 0, then takes one. No time-out.
  virtual void wait();

  CSemer(const CSemer&) = delete;
  CSemer& operator=(const CSemer&) = delete;

 private:
  sem_t m_sem;
};

}  // namespace imsdk

#endif

// serviceState: the local server's one serviceData and the lock that guards
// it. Every reader and writer, the server's handlers and the tests alike,
// works on the data inside with(), under the lock.
#ifndef IMTEST_SUPPORT_SERVICESTATE_H
#define IMTEST_SUPPORT_SERVICESTATE_H

#include "support/serviceData.h"
#include "support/testLock.h"
#include "support/testMutex.h"

namespace imtest {

class serviceState {
 public:
  // Runs f(serviceData&) under the lock and returns what it returns. f must
  // not call back into this object.
  template <class F>
  auto with(F&& f) {
    testLock lock(m_mutex);
    return f(m_data);
  }

 private:
  testMutex m_mutex;
  serviceData m_data IM_GUARDED_BY(m_mutex);
};

}  // namespace imtest

#endif

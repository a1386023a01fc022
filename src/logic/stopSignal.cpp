// stopSignal: see stopSignal.h.
#include "logic/stopSignal.h"

#include <chrono>

#include "common/lockLedger.h"
#include "core/CLockHelper.h"

namespace imsdk {

// Each pause rechecks the raised flag when woken, so one begun after the raise returns at once.
void stopSignal::raise() {
  {
    CLockHelper guard(&m_lock, true);
    m_raised.store(true);
  }
  m_wake.notify_all();
}

bool stopSignal::pause(int32 ms) {
  lockLedger::waiting("stopSignal::pause");
  CLockHelper guard(&m_lock, true);
  // wait_for returns the flag, so a full wait gives true.
  return !m_wake.wait_for(m_lock, std::chrono::milliseconds(ms),
                          [this] { return m_raised.load(); });
}

}  // namespace imsdk

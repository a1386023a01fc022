// syncGate: see syncGate.h.
#include "logic/syncGate.h"

#include "common/lockLedger.h"
#include "core/CLockHelper.h"

namespace imsdk {

// Admits one synchronisation at a time and lets a closer wait until it has left. m_left wakes both
// those waiting to enter and those waiting to close. Once shutForStop has run, open leaves the
// gate shut.
void syncGate::open() {
  CLockHelper guard(&m_lock, true);
  m_open = !m_stopped;
}

bool syncGate::enter() {
  lockLedger::waiting("syncGate::enter");
  CLockHelper guard(&m_lock, true);
  // One synchronisation at a time: a second login's waits for the first.
  while (m_open && m_running) m_left.wait(m_lock);
  // A waiter woken by a close is refused here.
  if (!m_open) return false;
  m_running = true;
  m_runner = std::this_thread::get_id();
  return true;
}

void syncGate::leave() {
  {
    CLockHelper guard(&m_lock, true);
    m_running = false;
    m_runner = std::thread::id();
  }
  m_left.notify_all();
}

bool syncGate::stopping() {
  CLockHelper guard(&m_lock, true);
  return m_running && !m_open;
}

void syncGate::closeAndWait() {
  lockLedger::waiting("syncGate::closeAndWait");
  CLockHelper guard(&m_lock, true);
  m_open = false;
  m_left.notify_all();
  // The running synchronisation may close the gate itself; waiting for its own leave would never
  // end.
  if (m_runner == std::this_thread::get_id()) return;
  while (m_running) m_left.wait(m_lock);
}

void syncGate::shutForStop() {
  {
    CLockHelper guard(&m_lock, true);
    m_stopped = true;
    m_open = false;
  }
  m_left.notify_all();
}

}  // namespace imsdk

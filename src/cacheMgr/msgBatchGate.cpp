// msgBatchGate: one message batch at a time; see msgBatchGate.h.
#include "cacheMgr/msgBatchGate.h"

#include "dbMgr/dbWriteTurn.h"

namespace imsdk {

msgBatchGate::turn::turn(msgBatchGate& gate) : m_gate(gate), m_took(gate.enter()) {}

msgBatchGate::turn::~turn() { release(); }

void msgBatchGate::turn::release() {
  if (m_took) m_gate.leave();
  m_took = false;
}

bool msgBatchGate::enter() {
  // Only this thread can have stored its own id: the read needs no lock.
  if (m_holder.load() == std::this_thread::get_id()) return false;
  m_lock.lock();
  // No owner of a transaction takes the gate: its holder still waits for
  // another thread's transaction to end, its batch's BEGINs included.
  dbWriteTurn::takenFirst(true);
  m_holder.store(std::this_thread::get_id());
  return true;
}

void msgBatchGate::leave() {
  m_holder.store(std::thread::id());
  dbWriteTurn::takenFirst(false);
  m_lock.unlock();
}

}  // namespace imsdk

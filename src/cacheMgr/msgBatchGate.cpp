// msgBatchGate: one message batch at a time; see msgBatchGate.h.
#include "cacheMgr/msgBatchGate.h"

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
  m_holder.store(std::this_thread::get_id());
  return true;
}

void msgBatchGate::leave() {
  m_holder.store(std::thread::id());
  m_lock.unlock();
}

}  // namespace imsdk

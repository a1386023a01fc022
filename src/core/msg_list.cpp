// msg_list: FIFO of claimed ring slots under the list lock.
#include "core/msg_list.h"

#include "core/CLockHelper.h"

namespace imsdk {

msg_list::msg_list() : m_head(nullptr), m_tail(nullptr), m_open(false), m_gen(0) {}

tag_msg* msg_list::get_Msg() {
  CLockHelper guard(&m_lock, true);
  tag_slot* slot = m_head.load(std::memory_order_relaxed);
  if (slot == nullptr) return nullptr;
  m_head.store(slot->next, std::memory_order_relaxed);
  if (slot->next == nullptr) m_tail = nullptr;
  tag_msg* msg = slot->msg;
  // The slot may be claimed again the moment it is marked free, so its
  // fields are read first and the release is published last.
  slot->inuse.store(0, std::memory_order_release);
  return msg;
}

bool msg_list::put_Msg(tag_slot* slot, unsigned int gen, bool force) {
  CLockHelper guard(&m_lock, true);
  if (!force && (!m_open || gen != m_gen.load(std::memory_order_relaxed))) return false;
  slot->next = nullptr;
  if (m_tail == nullptr) {
    m_head.store(slot, std::memory_order_relaxed);
  } else {
    m_tail->next = slot;
  }
  m_tail = slot;
  return true;
}

unsigned int msg_list::open() {
  CLockHelper guard(&m_lock, true);
  m_open = true;
  return m_gen.fetch_add(1, std::memory_order_acq_rel) + 1;
}

void msg_list::close() {
  CLockHelper guard(&m_lock, true);
  m_open = false;
}

}  // namespace imsdk

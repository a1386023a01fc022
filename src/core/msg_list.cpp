// msg_list: FIFO of ring slots; claiming a slot, appending and taking a
// message each cost one round trip of the list lock.
#include "core/msg_list.h"

#include "core/CLockHelper.h"

namespace imsdk {

// Messages are linked through ring slots from m_head to m_tail; later ones wait in m_overflow,
// which readers reach only once the ring is drained. Public methods here take m_lock themselves,
// while _claim relies on put_Msg holding it. An unforced put_Msg needs an earlier open and the
// generation it returned. The list holds only message pointers, so destroying it frees the slots
// but no message still queued.
msg_list::msg_list(int ringSize)
    : m_head(nullptr),
      m_tail(nullptr),
      m_open(false),
      m_gen(0),
      m_ring(new tag_slot[ringSize]()),
      m_ringSize(ringSize),
      m_nextSlot(0),
      m_hasOverflow(false),
      m_overflowed(0) {}

msg_list::~msg_list() { delete[] m_ring; }

tag_slot* msg_list::_claim() {
  // Slots are freed in list order, so the one after the last claim is
  // nearly always free; the scan only matters when the ring is full.
  for (int n = 0; n < m_ringSize; ++n) {
    // Wraps round: with 4 slots and m_nextSlot 3, the order tried is 3, 0, 1, 2.
    const int i = (m_nextSlot + n) % m_ringSize;
    tag_slot* slot = &m_ring[i];
    if (!slot->inuse) {
      slot->inuse = true;
      m_nextSlot = (i + 1) % m_ringSize;
      return slot;
    }
  }
  m_nextSlot = 0;
  return nullptr;
}

tag_msg* msg_list::get_Msg() {
  CLockHelper guard(&m_lock, true);
  tag_slot* slot = m_head.load(std::memory_order_relaxed);
  if (slot == nullptr) {
    // The ring is empty: the overflow's oldest comes next.
    if (m_overflow.empty()) return nullptr;
    tag_msg* msg = m_overflow.front();
    m_overflow.pop_front();
    m_overflowed.store(m_overflow.size(), std::memory_order_relaxed);
    return msg;
  }
  m_head.store(slot->next, std::memory_order_relaxed);
  // A tail left on the freed slot would make the next append link behind it while m_head stays
  // null, hiding that message.
  if (slot->next == nullptr) m_tail = nullptr;
  tag_msg* msg = slot->msg;
  slot->next = nullptr;
  slot->msg = nullptr;
  slot->inuse = false;
  return msg;
}

int msg_list::peekCmd() {
  CLockHelper guard(&m_lock, true);
  tag_slot* slot = m_head.load(std::memory_order_relaxed);
  if (slot != nullptr) return slot->msg->cmd;
  // No command can equal -1, since cmd is unsigned.
  return m_overflow.empty() ? -1 : m_overflow.front()->cmd;
}

bool msg_list::put_Msg(tag_msg* msg, unsigned int gen, bool force) {
  CLockHelper guard(&m_lock, true);
  // Compared under the lock, so no open or close can fall between this check and the append.
  if (!force && (!m_open || gen != m_gen.load(std::memory_order_relaxed))) return false;
  // Behind what waits in the overflow, never before it.
  tag_slot* slot = m_overflow.empty() ? _claim() : nullptr;
  // Also null while older messages wait in the overflow, even if ring slots are free.
  if (slot == nullptr) {
    if (!m_hasOverflow) return false;
    m_overflow.push_back(msg);
    m_overflowed.store(m_overflow.size(), std::memory_order_relaxed);
    return true;
  }
  slot->msg = msg;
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
  // fetch_add gives the old value, hence the + 1: the first open returns 1.
  return m_gen.fetch_add(1, std::memory_order_acq_rel) + 1;
}

void msg_list::takeWhere(const std::function<bool(tag_msg*)>& pick,
                         std::vector<tag_msg*>& taken) {
  CLockHelper guard(&m_lock, true);
  tag_slot* prev = nullptr;
  tag_slot* slot = m_head.load(std::memory_order_relaxed);
  while (slot != nullptr) {
    // Read first, because freeing the slot below clears its link.
    tag_slot* next = slot->next;
    if (!pick(slot->msg)) {
      prev = slot;
      slot = next;
      continue;
    }
    taken.push_back(slot->msg);
    if (prev == nullptr) {
      m_head.store(next, std::memory_order_relaxed);
    } else {
      prev->next = next;
    }
    // Taking C from A, B, C makes B the tail; taking a sole message leaves null.
    if (m_tail == slot) m_tail = prev;
    slot->next = nullptr;
    slot->msg = nullptr;
    slot->inuse = false;
    slot = next;
  }
  for (auto it = m_overflow.begin(); it != m_overflow.end();) {
    if (pick(*it)) {
      taken.push_back(*it);
      it = m_overflow.erase(it);
    } else {
      ++it;
    }
  }
  m_overflowed.store(m_overflow.size(), std::memory_order_relaxed);
}

size_t msg_list::size() {
  CLockHelper guard(&m_lock, true);
  size_t n = m_overflow.size();
  for (tag_slot* slot = m_head.load(std::memory_order_relaxed); slot != nullptr;
       slot = slot->next)
    ++n;
  return n;
}

void msg_list::setOverflow(bool on) {
  CLockHelper guard(&m_lock, true);
  // Turning it off keeps waiting messages, and put_Msg then refuses new ones until they are taken.
  m_hasOverflow = on;
}

void msg_list::close() {
  CLockHelper guard(&m_lock, true);
  m_open = false;
}

}  // namespace imsdk

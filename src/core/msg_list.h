// msg_list: the FIFO of one worker channel, threaded through a preallocated
// ring of slots, with the message header those slots carry. A list with an
// overflow never refuses for want of a slot: what finds the ring full waits
// in the overflow, behind the ring's messages and in order, until a reader
// takes it.
#ifndef IMSDK_CORE_MSG_LIST_H
#define IMSDK_CORE_MSG_LIST_H

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <vector>

#include "core/CLocker.h"
#include "core/CSemer.h"

namespace imsdk {

// Header of a channel message; the payload follows it in the same pooled
// buffer, which is sizeof(tag_msg) + len bytes long.
struct tag_msg {
  unsigned short cmd;  // command number; 0xFFFF is the quit message
  int flag;            // posted value; 1 for a synchronous send when run
  CSemer* reply;       // posted once the message ran; null for a post
  int len;             // payload bytes

  void* payload() { return this + 1; }
  int bufferSize() const { return static_cast<int>(sizeof(tag_msg)) + len; }
};

// One ring slot: in use from the append of its message until a reader took
// that message off the list. Every field is read and written under the list
// lock only.
struct tag_slot {
  bool inuse;
  tag_slot* next;
  tag_msg* msg;
};

class msg_list {
 public:
  // A list of at most ringSize messages at a time.
  explicit msg_list(int ringSize);
  ~msg_list();

  // Takes the oldest message off the list and frees its slot; null when the
  // list is empty.
  tag_msg* get_Msg();
  // The command of the oldest message, left on the list; -1 when the list
  // is empty.
  int peekCmd();

  // Appends msg in a free slot, or in the overflow when there is one and
  // the ring is full or the overflow holds messages already. A normal append
  // succeeds only while the list is open under generation gen (see
  // open/close); a forced one (quit messages of a stop) whenever. False,
  // with nothing changed, when refused or when every slot is in use and
  // the list has no overflow: msg stays the caller's.
  bool put_Msg(tag_msg* msg, unsigned int gen, bool force);

  // Takes every message for which pick(message) is true off the list (ring
  // and overflow), in list order, into taken; the others keep their order.
  // pick runs under the list lock: it must only read the message.
  void takeWhere(const std::function<bool(tag_msg*)>& pick, std::vector<tag_msg*>& taken);

  // Gives the list an overflow (on) or takes it away; messages that wait in
  // it stay until they are taken.
  void setOverflow(bool on);
  // Messages waiting in the overflow now (read without the lock).
  size_t overflowed() const { return m_overflowed.load(std::memory_order_relaxed); }
  // Messages on the list now, ring and overflow.
  size_t size();

  // A registration opens the list under a new generation, which it returns;
  // a stop closes it. A sender that captured an older generation can no
  // longer append, so a reused channel never runs the old one's messages.
  unsigned int open();
  void close();
  // Whether the list looked empty a moment ago: a hint read without the
  // lock, for a reader deciding how long to keep looking before it sleeps.
  bool empty() const {
    return m_head.load(std::memory_order_relaxed) == nullptr && overflowed() == 0;
  }

  // The generation a sender captures before it copies its message.
  unsigned int generation() const { return m_gen.load(std::memory_order_acquire); }

  msg_list(const msg_list&) = delete;
  msg_list& operator=(const msg_list&) = delete;

 private:
  // A free slot, marked in use, or null when all are taken; lock held.
  tag_slot* _claim();

  std::atomic<tag_slot*> m_head;  // written under the lock only
  tag_slot* m_tail;
  bool m_open;
  std::atomic<unsigned int> m_gen;
  tag_slot* m_ring;
  int m_ringSize;
  int m_nextSlot;  // where the search for a free slot starts
  CLocker m_lock;
  bool m_hasOverflow IM_GUARDED_BY(m_lock);
  std::deque<tag_msg*> m_overflow IM_GUARDED_BY(m_lock);  // behind the ring's messages
  std::atomic<size_t> m_overflowed;
};

}  // namespace imsdk

#endif

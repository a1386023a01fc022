// dbWriteTurn: the owner of a connection's transaction; see dbWriteTurn.h.
#include "dbMgr/dbWriteTurn.h"

#include "core/CLockHelper.h"

namespace imsdk {

namespace {

// Transactions and holds the calling thread owns, on any connection.
thread_local int t_owned = 0;

}  // namespace

bool dbWriteTurn::mayWait() {
  // A held lock may be wanted by the owner, and an owner of another
  // transaction may be waited for by this one's owner.
  return CLocker::heldHere() == 0 && t_owned == 0;
}

bool dbWriteTurn::waitForOthers(bool canWait) {
  const std::thread::id self = std::this_thread::get_id();
  if (m_owner == std::thread::id() || m_owner == self) return true;
  if (!canWait) return false;
  ++m_waiting;
  while (m_owner != std::thread::id()) m_ended.wait(m_lock);
  --m_waiting;
  return true;
}

bool dbWriteTurn::enterWrite() {
  const bool canWait = mayWait();
  m_lock.lock();
  if (m_owner == std::this_thread::get_id() || !waitForOthers(canWait)) {
    // Its own transaction, or one it joins: nothing to keep out.
    m_lock.unlock();
    return false;
  }
  return true;
}

void dbWriteTurn::leaveWrite() { m_lock.unlock(); }

bool dbWriteTurn::enterHold() {
  const bool canWait = mayWait();
  CLockHelper guard(&m_lock, true);
  if (m_owner == std::this_thread::get_id() || !waitForOthers(canWait)) return false;
  setOwner(std::this_thread::get_id());
  m_held = true;
  ++t_owned;
  return true;
}

void dbWriteTurn::leaveHold() {
  {
    CLockHelper guard(&m_lock, true);
    --t_owned;
    // A close may have ended it already.
    if (m_owner != std::this_thread::get_id() || !m_held) return;
    setOwner(std::thread::id());
    m_held = false;
  }
  m_ended.notify_all();
}

bool dbWriteTurn::begin(const std::function<bool()>& begin) {
  const bool canWait = mayWait();
  CLockHelper guard(&m_lock, true);
  if (m_owner == std::this_thread::get_id()) {
    // Inside its own hold a thread begins a transaction; inside its own
    // transaction it joins it.
    return m_held && begin();
  }
  if (!waitForOthers(canWait)) return false;
  // Owned before the BEGIN runs: a write that joins finds the owner.
  setOwner(std::this_thread::get_id());
  if (!begin()) {
    setOwner(std::thread::id());
    return false;
  }
  ++t_owned;
  return true;
}

void dbWriteTurn::ended() {
  {
    CLockHelper guard(&m_lock, true);
    if (m_owner == std::thread::id()) return;
    const bool own = m_owner == std::this_thread::get_id();
    // The hold goes on after the transaction its owner began inside.
    if (own && m_held) return;
    if (own) --t_owned;
    setOwner(std::thread::id());
    m_held = false;
  }
  m_ended.notify_all();
}

void dbWriteTurn::setOwner(std::thread::id owner) {
  m_owner = owner;
  m_ownerSeen.store(owner);
}

bool dbWriteTurn::othersOwn() const {
  const std::thread::id owner = m_ownerSeen.load();
  return owner != std::thread::id() && owner != std::this_thread::get_id();
}

bool dbWriteTurn::mine() {
  CLockHelper guard(&m_lock, true);
  return m_owner == std::this_thread::get_id();
}

}  // namespace imsdk

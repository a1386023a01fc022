// dbWriteTurn: the owner of a connection's transaction; see dbWriteTurn.h.
#include "dbMgr/dbWriteTurn.h"

#include "core/CLockHelper.h"

namespace imsdk {

namespace {

// Transactions the calling thread owns, on any connection.
thread_local int t_owned = 0;

}  // namespace

bool dbWriteTurn::mayWait() {
  // An owner of another transaction may be waited for by this one's owner
  // (a batch begins on three files in turn); a held lock may be wanted by
  // it.
  return t_owned == 0 && CLocker::heldHere() == 0;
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

bool dbWriteTurn::begin(const std::function<bool()>& begin) {
  const bool canWait = mayWait();
  CLockHelper guard(&m_lock, true);
  if (m_owner == std::this_thread::get_id() || !waitForOthers(canWait)) return false;
  if (!begin()) return false;
  m_owner = std::this_thread::get_id();
  ++t_owned;
  return true;
}

void dbWriteTurn::ended() {
  {
    CLockHelper guard(&m_lock, true);
    if (m_owner == std::thread::id()) return;
    if (m_owner == std::this_thread::get_id()) --t_owned;
    m_owner = std::thread::id();
  }
  m_ended.notify_all();
}

bool dbWriteTurn::mine() {
  CLockHelper guard(&m_lock, true);
  return m_owner == std::this_thread::get_id();
}

}  // namespace imsdk

// toldHandOff: the told events on their way to the host; see
// toldHandOff.h.
#include "cacheMgr/toldHandOff.h"

#include <utility>

#include "core/CLockHelper.h"

namespace imsdk {

void toldHandOff::opened() {
  CLockHelper guard(&m_lock, true);
  m_open = true;
}

bool toldHandOff::posting(const void* event, std::vector<int64> tickets) {
  CLockHelper guard(&m_lock, true);
  if (!m_open) return false;
  // An entry left under this address is overwritten whole: a stale revoked step would make
  // handing() drop the new event.
  entry& e = m_events[event];
  e.at = step::posted;
  e.tickets = std::move(tickets);
  return true;
}

bool toldHandOff::handing(const void* event) {
  CLockHelper guard(&m_lock, true);
  auto it = m_events.find(event);
  if (it == m_events.end()) return true;
  if (it->second.at == step::revoked) {
    m_events.erase(it);
    return false;
  }
  it->second.at = step::inHand;
  return true;
}

void toldHandOff::delivered(const void* event, const toFiles& post) {
  CLockHelper guard(&m_lock, true);
  auto it = m_events.find(event);
  if (it == m_events.end()) return;
  // An event that was never handed over (revoked, or posted again) tells
  // nothing here.
  if (it->second.at == step::inHand) due(it->second.tickets, post);
  // A posted or revoked entry stays for handing() to judge; a closed one goes, its tickets already
  // passed on by closing().
  if (it->second.at == step::inHand || it->second.at == step::closed) m_events.erase(it);
}

void toldHandOff::due(const std::vector<int64>& tickets, const toFiles& post) {
  if (tickets.empty()) return;
  {
    CLockHelper guard(&m_dueLock, true);
    m_due.insert(m_due.end(), tickets.begin(), tickets.end());
    if (m_queued) return;
    // Set before post(), which runs outside m_dueLock, so a task that starts at once clears the
    // flag after it is set, not before.
    m_queued = true;
  }
  if (post()) return;
  // The files refused it (closed, another session's): nothing due reaches
  // them.
  CLockHelper guard(&m_dueLock, true);
  m_due.clear();
  m_queued = false;
}

std::vector<int64> toldHandOff::take() {
  CLockHelper guard(&m_dueLock, true);
  // Cleared under the same lock as the swap, so a ticket added later finds no task queued and
  // posts one.
  m_queued = false;
  std::vector<int64> taken;
  taken.swap(m_due);
  return taken;
}

void toldHandOff::dropped(const void* event) {
  CLockHelper guard(&m_lock, true);
  m_events.erase(event);
}

void toldHandOff::closing(const toFiles& post) {
  CLockHelper guard(&m_lock, true);
  m_open = false;
  for (auto& e : m_events) {
    if (e.second.at == step::inHand) {
      // With tickets {4} and {5, 6} in hand, the first call queues the task and the second only
      // appends, unless take() ran between.
      due(e.second.tickets, post);
      e.second.at = step::closed;
    } else if (e.second.at == step::posted) {
      // The entry must stay: handing() lets an event without one through.
      e.second.at = step::revoked;
      e.second.tickets.clear();
    }
  }
}

}  // namespace imsdk

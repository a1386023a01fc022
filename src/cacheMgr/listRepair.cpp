// listRepair: the schedule of the retries of lists the files refused; see
// listRepair.h.
#include "cacheMgr/listRepair.h"

#include "core/CLockHelper.h"

namespace imsdk {

// Holds the lists waiting for a retry, each with its schedule, a posted mark and a count of
// refusals. takeDue() hands a due list out and marks it posted; notRun() or ended() clears the
// mark so that it can come due again. A run takes the count from begins() and returns it to
// ended().
void listRepair::refused(const list& l, int64 now) {
  CLockHelper guard(&m_lock, true);
  auto it = m_lists.find(l);
  if (it != m_lists.end()) {
    ++it->second.refusals;
    return;
  }
  // Counted from 1: a run that began before the list waited sees it
  // refused since.
  entry& e = m_lists[l];
  e.refusals = 1;
  e.schedule.failed(now);
}

std::vector<listRepair::list> listRepair::takeDue(int64 now) {
  CLockHelper guard(&m_lock, true);
  std::vector<list> due;
  for (auto& l : m_lists) {
    if (l.second.posted || !l.second.schedule.due(now)) continue;
    l.second.posted = true;
    // The next retry is booked before this one has run, so a retry that fails needs no further
    // call to be scheduled.
    l.second.schedule.failed(now);
    due.push_back(l.first);
  }
  return due;
}

void listRepair::notRun(const list& l) {
  CLockHelper guard(&m_lock, true);
  auto it = m_lists.find(l);
  if (it != m_lists.end()) it->second.posted = false;
}

unsigned listRepair::begins(const list& l) {
  CLockHelper guard(&m_lock, true);
  auto it = m_lists.find(l);
  return it == m_lists.end() ? 0 : it->second.refusals;
}

void listRepair::ended(const list& l, unsigned run, bool whole) {
  CLockHelper guard(&m_lock, true);
  auto it = m_lists.find(l);
  if (it == m_lists.end()) return;
  it->second.posted = false;
  // If begins() gave 2 and a refusal during the run made it 3, the list stays, however well the
  // run ended.
  if (whole && it->second.refusals == run) m_lists.erase(it);
}

bool listRepair::pending() {
  CLockHelper guard(&m_lock, true);
  return !m_lists.empty();
}

bool listRepair::waits(kind k) {
  CLockHelper guard(&m_lock, true);
  for (const auto& l : m_lists)
    if (l.first.first == k) return true;
  return false;
}

std::vector<int64> listRepair::memberGroups() {
  CLockHelper guard(&m_lock, true);
  std::vector<int64> groups;
  // The map sorts by kind, then by group, which gives the ascending order.
  for (const auto& l : m_lists)
    if (l.first.first == members) groups.push_back(l.first.second);
  return groups;
}

void listRepair::reset() {
  CLockHelper guard(&m_lock, true);
  m_lists.clear();
}

}  // namespace imsdk

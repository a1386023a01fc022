// pullRepair: the schedule of the pulls that repair what the files did not
// take; see pullRepair.h.
#include "cacheMgr/pullRepair.h"

#include "core/CLockHelper.h"

namespace imsdk {

// Unstored work shares a single retry schedule, while each refused conversation keeps its own.
// takeDue() claims one pull for whatever is due; started() and ended() then bracket it, or
// notRun() gives the claim back. Batches ending meanwhile report here under the same lock.
void pullRepair::batchEnded(int64 now, bool unstored, const std::vector<int64>& refused,
                            const std::vector<int64>& pulled) {
  CLockHelper guard(&m_lock, true);
  for (int64 t : pulled) m_refused.erase(t);
  // A conversation held back already goes on with its own schedule, which
  // moves on each retry (started()).
  for (int64 t : refused) {
    if (m_refused.count(t) != 0) continue;
    m_refused.emplace(t, retrySchedule(retryPolicies::kRefusedRow)).first->second.failed(now);
  }
  if (!unstored) return;
  if (m_running) {
    // The running pull may already be past these messages, so ended() counts even a successful run
    // as failed.
    m_failedMeanwhile = true;
  } else if (!m_unstored.pending()) {
    m_unstored.failed(now);
  }
}

bool pullRepair::takeDue(int64 now) {
  CLockHelper guard(&m_lock, true);
  if (m_posted || m_running) return false;
  bool due = m_unstored.due(now);
  for (auto it = m_refused.begin(); !due && it != m_refused.end(); ++it)
    due = it->second.due(now);
  m_posted = due;
  return due;
}

void pullRepair::notRun() {
  CLockHelper guard(&m_lock, true);
  m_posted = false;
}

unsigned pullRepair::started(int64 now) {
  CLockHelper guard(&m_lock, true);
  m_posted = false;
  m_running = true;
  m_failedMeanwhile = false;
  for (auto& r : m_refused) {
    if (!r.second.due(now)) continue;
    m_retrying.insert(r.first);
    // Moved on before the outcome is known: the entry stays until a pull round of the conversation
    // is stored or reset() clears it.
    r.second.failed(now);
  }
  return m_generation;
}

void pullRepair::ended(unsigned run, int64 now, bool ok) {
  CLockHelper guard(&m_lock, true);
  // A run started before reset() carries an older number, so its late end cannot clear a newer
  // run's state.
  if (run != m_generation) return;
  m_running = false;
  m_retrying.clear();
  if (!ok || m_failedMeanwhile) {
    m_unstored.failed(now);
  } else {
    m_unstored.succeeded();
  }
}

bool pullRepair::heldBack(int64 targetID) {
  CLockHelper guard(&m_lock, true);
  // A refused conversation is let through only during a run that found it due.
  return m_refused.count(targetID) != 0 && m_retrying.count(targetID) == 0;
}

bool pullRepair::pending() {
  CLockHelper guard(&m_lock, true);
  return m_posted || m_running || m_unstored.pending() || !m_refused.empty();
}

void pullRepair::reset() {
  CLockHelper guard(&m_lock, true);
  m_unstored.succeeded();
  m_posted = false;
  m_running = false;
  m_failedMeanwhile = false;
  m_refused.clear();
  m_retrying.clear();
  ++m_generation;
}

}  // namespace imsdk

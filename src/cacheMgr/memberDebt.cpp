// memberDebt: the member pages a session owes the user's files, and the
// row that names them; see memberDebt.h.
#include "cacheMgr/memberDebt.h"

#include <algorithm>
#include <utility>

#include "common/lockLedger.h"
#include "core/CLockHelper.h"

namespace imsdk {

namespace {

// groups ascending, each once.
std::vector<int64> ascending(std::vector<int64> groups) {
  std::sort(groups.begin(), groups.end());
  groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
  return groups;
}

}  // namespace

memberDebt::memberDebt(listRepair& refused, rowWriter write)
    : m_refused(refused), m_write(std::move(write)) {}

void memberDebt::open(const std::vector<int64>& named, bool rowRead) {
  CLockHelper guard(&m_lock, true);
  m_open = true;
  m_ending = false;
  m_rowKnown = rowRead;
  m_work.clear();
  for (int64 group : named) ++m_work[group];
  m_told = owedLocked();
}

void memberDebt::learned(const std::vector<int64>& named) {
  {
    CLockHelper guard(&m_lock, true);
    if (!m_open || m_rowKnown) return;
    m_rowKnown = true;
    for (int64 group : named) ++m_work[group];
    m_told = ascending(named);
  }
  record(false);
}

bool memberDebt::queued(const std::vector<int64>& groups) {
  {
    CLockHelper guard(&m_lock, true);
    if (!m_open) return true;
    for (int64 group : groups) ++m_work[group];
  }
  return record(false);
}

void memberDebt::paid(int64 group) {
  {
    CLockHelper guard(&m_lock, true);
    auto it = m_work.find(group);
    if (!m_open || m_ending || it == m_work.end()) return;
    if (--it->second == 0) m_work.erase(it);
  }
  record(false);
}

void memberDebt::changed() { record(false); }

void memberDebt::ending() {
  CLockHelper guard(&m_lock, true);
  m_ending = true;
}

void memberDebt::close() {
  record(true);
  lockLedger::waiting("memberDebt::close");
  CLockHelper guard(&m_lock, true);
  // A write begun after ours (work that grew the debt meanwhile) ends
  // before the debt closes: nothing writes the row after close().
  while (m_writing) m_written.wait(m_lock);
  m_open = false;
  m_ending = false;
  m_work.clear();
  m_told.clear();
}

std::vector<int64> memberDebt::owed() {
  CLockHelper guard(&m_lock, true);
  return owedLocked();
}

std::vector<int64> memberDebt::owedLocked() {
  std::vector<int64> owed = m_refused.memberGroups();
  for (const auto& w : m_work) owed.push_back(w.first);
  return ascending(std::move(owed));
}

bool memberDebt::needsWrite(const std::vector<int64>& owed, bool exact) {
  if (owed == m_told) return false;
  if (exact || owed.empty()) return true;
  return !std::includes(m_told.begin(), m_told.end(), owed.begin(), owed.end());
}

bool memberDebt::record(bool exact) {
  lockLedger::waiting("memberDebt::record");
  CLockHelper guard(&m_lock, true);
  if (!m_open) return true;
  if (!m_rowKnown) return false;
  m_exactAsked = m_exactAsked || exact;
  const uint64_t ask = ++m_asked;
  // The writer under way writes again for every ask that came during its
  // write.
  while (m_writing && m_done < ask) m_written.wait(m_lock);
  if (m_done >= ask) return m_lastOk;
  m_writing = true;
  while (m_done < m_asked) {
    const uint64_t upTo = m_asked;
    const bool exactNow = std::exchange(m_exactAsked, false);
    const std::vector<int64> owed = owedLocked();
    if (needsWrite(owed, exactNow)) {
      guard.unlock();
      const bool ok = m_write(owed);
      guard.lock();
      m_lastOk = ok;
      if (ok) m_told = owed;
    }
    m_done = upTo;
  }
  m_writing = false;
  m_written.notify_all();
  return m_lastOk;
}

}  // namespace imsdk

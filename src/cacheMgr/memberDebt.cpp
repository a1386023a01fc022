// memberDebt: the member pages a session owes the user's files, and the
// row that names them; see memberDebt.h.
#include "cacheMgr/memberDebt.h"

#include <algorithm>
#include <utility>

#include "common/lockLedger.h"
#include "common/tools.h"
#include "core/CLockHelper.h"

namespace imsdk {

namespace {

// groups ascending, each once.
std::vector<int64> ascending(std::vector<int64> groups) {
  std::sort(groups.begin(), groups.end());
  groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
  return groups;
}

std::vector<int64> joined(std::vector<int64> a, const std::vector<int64>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return ascending(std::move(a));
}

}  // namespace

memberDebt::memberDebt(listRepair& refused, rowReader read, rowWriter write, settleLater later)
    : m_refused(refused),
      m_read(std::move(read)),
      m_write(std::move(write)),
      m_later(std::move(later)) {}

void memberDebt::open(int64 user, const std::vector<int64>& named, bool rowRead) {
  bool tookLeft = false;
  {
    CLockHelper guard(&m_lock, true);
    m_open = true;
    m_ending = false;
    m_user = user;
    m_rowKnown = rowRead;
    m_asks.clear();
    m_told = rowRead ? ascending(named) : std::vector<int64>();
    m_carried = m_told;
    auto left = m_left.find(user);
    if (left != m_left.end()) {
      m_carried = joined(m_carried, left->second);
      m_left.erase(left);
      tookLeft = true;
    }
    for (int64 group : m_carried) ask(group);
  }
  // What an ended session could not write is this session's to write.
  if (tookLeft) m_later(0);
}

bool memberDebt::carried(std::vector<int64>& groups) {
  groups.clear();
  bool known = false;
  {
    CLockHelper guard(&m_lock, true);
    if (!m_open) return true;
    known = m_rowKnown;
  }
  // The row the login could not read is read now.
  if (!known) record(false);
  CLockHelper guard(&m_lock, true);
  if (!m_rowKnown) return false;
  // A synchronisation after a re-login hands on only what is still owed.
  for (int64 group : m_carried)
    if (m_asks.count(group) != 0) groups.push_back(group);
  return true;
}

void memberDebt::queued(const std::vector<int64>& groups) {
  {
    CLockHelper guard(&m_lock, true);
    if (!m_open) return;
    for (int64 group : groups) ask(group);
  }
  m_later(0);
}

uint64_t memberDebt::begins(int64 group) {
  uint64_t run = 0;
  {
    CLockHelper guard(&m_lock, true);
    if (!m_open) return 0;
    run = ++m_count;
    // Begun by another way than queued(): owed as well until it pays.
    if (m_asks.count(group) == 0) m_asks[group] = run - 1;
  }
  record(false);
  return run;
}

void memberDebt::ran(int64 group, uint64_t run, bool committed) {
  {
    CLockHelper guard(&m_lock, true);
    auto it = m_asks.find(group);
    if (!m_open || m_ending || !committed || run == 0 || it == m_asks.end() ||
        it->second >= run)
      return;
    m_asks.erase(it);
  }
  record(false);
}

void memberDebt::dropped(int64 group) {
  {
    CLockHelper guard(&m_lock, true);
    if (!m_open || m_ending || m_asks.erase(group) == 0) return;
  }
  record(false);
}

void memberDebt::changed() { record(false); }

void memberDebt::ending() {
  CLockHelper guard(&m_lock, true);
  m_ending = true;
}

bool memberDebt::close() {
  record(true);
  lockLedger::waiting("memberDebt::close");
  int64 later = -1;
  bool whole = true;
  {
    CLockHelper guard(&m_lock, true);
    // A write begun after ours (work that grew the debt meanwhile) ends
    // before the debt closes: nothing writes the row after close().
    while (m_writing) m_written.wait(m_lock);
    if (!m_open) return true;
    const std::vector<int64> owed = owedLocked();
    whole = m_rowKnown && owed == m_told;
    if (!whole) {
      std::vector<int64>& left = m_left[m_user];
      left = joined(left, owed);
      later = retryLocked(false);
    }
    m_open = false;
    m_ending = false;
    m_user = 0;
    m_rowKnown = true;
    m_asks.clear();
    m_carried.clear();
    m_told.clear();
  }
  if (later >= 0) m_later(later);
  return whole;
}

bool memberDebt::settle() {
  lockLedger::waiting("memberDebt::settle");
  bool open = false;
  {
    CLockHelper guard(&m_lock, true);
    open = m_open;
  }
  const bool session = !open || record(false);
  const bool left = settleLeft();
  if (session && left) {
    CLockHelper guard(&m_lock, true);
    retryLocked(true);
  }
  return session && left;
}

std::vector<int64> memberDebt::owed() {
  CLockHelper guard(&m_lock, true);
  return owedLocked();
}

void memberDebt::ask(int64 group) { m_asks[group] = ++m_count; }

std::vector<int64> memberDebt::owedLocked() {
  std::vector<int64> owed = m_refused.memberGroups();
  for (const auto& a : m_asks) owed.push_back(a.first);
  return ascending(std::move(owed));
}

bool memberDebt::needsWrite(const std::vector<int64>& owed, bool exact) {
  if (owed == m_told) return false;
  if (exact || owed.empty()) return true;
  return !std::includes(m_told.begin(), m_told.end(), owed.begin(), owed.end());
}

void memberDebt::learnedLocked(const std::vector<int64>& named) {
  m_rowKnown = true;
  m_told = ascending(named);
  m_carried = joined(m_carried, m_told);
  for (int64 group : m_told)
    if (m_asks.count(group) == 0) ask(group);
}

int64 memberDebt::retryLocked(bool ok) {
  const int64 now = tools::get_Startmsec();
  if (ok) {
    if (m_left.empty()) m_retry.succeeded();
    return -1;
  }
  m_retry.failed(now);
  return std::max<int64>(0, m_retry.dueAt() - now);
}

bool memberDebt::record(bool exact) {
  lockLedger::waiting("memberDebt::record");
  int64 later = -1;
  bool ok = true;
  {
    CLockHelper guard(&m_lock, true);
    if (!m_open) return true;
    m_exactAsked = m_exactAsked || exact;
    const uint64_t ask = ++m_asked;
    // The writer under way writes again for every ask that came during
    // its write.
    while (m_writing && m_done < ask) m_written.wait(m_lock);
    if (m_done >= ask) return m_lastOk;
    m_writing = true;
    while (m_done < m_asked) {
      const uint64_t upTo = m_asked;
      const bool exactNow = std::exchange(m_exactAsked, false);
      const int64 user = m_user;
      // Nothing written is as good as what the row holds already.
      bool turnOk = true;
      if (!m_rowKnown) {
        std::vector<int64> named;
        guard.unlock();
        const bool read = m_read(user, named);
        guard.lock();
        if (read) learnedLocked(named);
        turnOk = read;
      }
      const std::vector<int64> owed = owedLocked();
      if (m_rowKnown && needsWrite(owed, exactNow)) {
        guard.unlock();
        turnOk = m_write(user, owed);
        guard.lock();
        if (turnOk) m_told = owed;
      }
      m_lastOk = turnOk;
      m_done = upTo;
    }
    m_writing = false;
    m_written.notify_all();
    ok = m_lastOk;
    // A failed write is owed to the file; a landed one ends the series
    // unless rows of ended sessions wait.
    later = retryLocked(ok);
  }
  if (later >= 0) m_later(later);
  return ok;
}

bool memberDebt::settleLeft() {
  std::map<int64, std::vector<int64>> left;
  {
    CLockHelper guard(&m_lock, true);
    left = m_left;
  }
  bool all = true;
  for (const auto& l : left) {
    // Merged with what the row names: a row is never overwritten.
    std::vector<int64> named;
    bool ok = m_read(l.first, named);
    if (ok) {
      named = ascending(std::move(named));
      const std::vector<int64> merged = joined(named, l.second);
      ok = merged == named || m_write(l.first, merged);
    }
    CLockHelper guard(&m_lock, true);
    auto now = m_left.find(l.first);
    if (ok && now != m_left.end() && now->second == l.second) m_left.erase(now);
    all = all && ok;
  }
  if (!all) {
    int64 later = -1;
    {
      CLockHelper guard(&m_lock, true);
      later = retryLocked(false);
    }
    m_later(later);
  }
  return all;
}

}  // namespace imsdk

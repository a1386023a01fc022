// settableMarks: the settable marks the store sequence keeps between its
// reads; see settableMarks.h.
#include "cacheMgr/settableMarks.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "dbMgr/dbMsghelper/dbMsghelper.h"
#include "dbMgr/dbUtils.h"
#include "dbMgr/storeSequence.h"

namespace imsdk {

void settableMarks::drop() {
  keepDelivered();
  // What was to move with the rows goes with them.
  for (const std::set<int64>* of : {&m_withGroup, &m_withGroupWriting}) {
    for (int64 t : *of) {
      auto it = m_told.find(t);
      if (it != m_told.end()) it->second.withGroup = 0;
      m_toldDue.insert(t);
    }
  }
  m_withGroup.clear();
  m_withGroupWriting.clear();
  m_marks.clear();
  m_moved.clear();
  m_walked.clear();
  m_above.clear();
}

void settableMarks::follow(dbUtils* db, unsigned long opened) {
  const unsigned long rollbacks = db->rollbacks();
  if (db == m_db && opened == m_opened && rollbacks == m_rollbacks) return;
  drop();
  // Another file, or the same reopened: what the host was told is read
  // again, and the tickets of the files before hold nothing back. (A
  // rollback keeps it: a told position moved by a task taken back only
  // leaves out rows above it that are not new, which no group of this
  // session leaves behind.)
  if (db != m_db || opened != m_opened) {
    m_told.clear();
    m_tickets.clear();
    m_ticketsAside.clear();
    m_firstTicket = m_lastTicket + 1;
    m_toldDue.clear();
    m_toldWriting.clear();
    m_withGroup.clear();
    m_withGroupWriting.clear();
  }
  m_db = db;
  m_opened = opened;
  m_rollbacks = rollbacks;
}

void settableMarks::sameState() {
  if (m_db == nullptr || m_db->rollbacks() == m_rollbacks) return;
  drop();
  m_rollbacks = m_db->rollbacks();
}

int64 settableMarks::get(const storeSequence& sequence, dbUtils* db, unsigned long opened,
                         dbMsghelper& helper, int64 targetID) {
  storeSequence::check(&sequence, "settableMarks::get");
  follow(db, opened);
  auto it = m_marks.find(targetID);
  if (it != m_marks.end()) return it->second;
  const int64 mark = helper.getMaxcanSetReaded(targetID);
  if (mark != 0) m_marks[targetID] = mark;
  return mark;
}

void settableMarks::kept(int64 targetID, int64 mark) {
  if (m_db == nullptr) return;
  // A rollback since the last read: nothing kept is sure any more.
  sameState();
  if (mark != 0) m_marks[targetID] = mark;
  m_moved.erase(targetID);
}

void settableMarks::moved(int64 targetID, int64 mark) {
  if (m_db == nullptr) return;
  sameState();
  m_marks[targetID] = mark;
  m_moved.insert(targetID);
}

bool settableMarks::writeMoved(dbUtils* db) {
  // Nothing moved survives a rollback it came before.
  sameState();
  settleWriting();
  if (m_moved.empty() && m_toldDue.empty()) return true;
  dbMsghelper helper(db);
  bool written = true;
  for (int64 t : m_moved) {
    written = helper.setMaxcanSetReaded(t, m_marks[t]);
    if (!written) break;
  }
  m_moved.clear();
  std::vector<int64> toldWritten;
  for (auto t = m_toldDue.begin(); written && t != m_toldDue.end(); ++t) {
    auto it = m_told.find(*t);
    if (it == m_told.end()) continue;
    const int64 position = filePosition(it->second);
    if (position == it->second.inFile) continue;
    written = helper.setToldID(*t, position);
    if (!written) break;
    it->second.inFile = position;
    toldWritten.push_back(*t);
  }
  if (!written) {
    // What the file holds is not known now: each is written again.
    for (int64 t : toldWritten) m_told[t].inFile = -1;
    drop();
    return false;
  }
  m_toldDue.clear();
  // Outside a transaction the writes committed as they ran; inside one they
  // stand once it commits.
  if (db->inTransaction()) {
    m_toldWriting.insert(toldWritten.begin(), toldWritten.end());
    m_withGroupWriting.insert(m_withGroup.begin(), m_withGroup.end());
    m_writingIn = db->transactions();
    m_writingRollbacks = db->rollbacks();
  } else {
    m_withGroupWriting.insert(m_withGroup.begin(), m_withGroup.end());
    heardWithGroup();
  }
  m_withGroup.clear();
  return true;
}

int64 settableMarks::told(const storeSequence& sequence, dbUtils* db, unsigned long opened,
                          dbMsghelper& helper, int64 targetID) {
  const int64 mark = get(sequence, db, opened, helper, targetID);
  auto it = m_told.find(targetID);
  if (it == m_told.end()) {
    toldState s;
    s.decided = s.heard = s.inFile = helper.getToldID(targetID);
    // Stored and never told by an earlier session: held back until a
    // ticket tells them.
    if (s.heard < mark) s.untoldFrom = s.heard + 1;
    it = m_told.emplace(targetID, s).first;
  }
  return std::max(mark, it->second.decided);
}

void settableMarks::toldUpTo(int64 targetID, int64 msgID) {
  if (m_db == nullptr) return;
  auto it = m_told.find(targetID);
  if (it != m_told.end()) it->second.decided = std::max(it->second.decided, msgID);
}

int64 settableMarks::tell(int64 targetID, int64 low, int64 upTo, bool untold) {
  if (m_db == nullptr) return 0;
  auto it = m_told.find(targetID);
  if (it == m_told.end()) return 0;
  toldState& s = it->second;
  s.decided = std::max(s.decided, upTo);
  s.open.insert(std::upper_bound(s.open.begin(), s.open.end(), low), low);
  if (untold) s.untoldFrom = 0;
  m_tickets.push_back(ticketOf{targetID, low, upTo, true});
  ++m_lastTicket;
  // Rows stored new to the host below what the file says it got: the
  // file's position goes back below them with their group.
  if (filePosition(s) != s.inFile) m_toldDue.insert(targetID);
  return m_lastTicket;
}

int64 settableMarks::filePosition(const toldState& s) {
  int64 position = std::max(s.heard, s.withGroup);
  if (!s.open.empty()) position = std::min(position, *s.open.begin() - 1);
  if (s.untoldFrom != 0) position = std::min(position, s.untoldFrom - 1);
  return position;
}

settableMarks::ticketOf* settableMarks::findTicket(int64 ticket) {
  if (ticket >= m_firstTicket) {
    const int64 at = ticket - m_firstTicket;
    if (at >= static_cast<int64>(m_tickets.size())) return nullptr;
    ticketOf& t = m_tickets[static_cast<size_t>(at)];
    return t.open ? &t : nullptr;
  }
  auto aside = m_ticketsAside.find(ticket);
  return aside == m_ticketsAside.end() ? nullptr : &aside->second;
}

void settableMarks::trimTickets() {
  // An event that never reaches the host keeps its ticket open for the
  // session: beyond this many later tickets it waits aside.
  const size_t kWindow = 4096;
  while (!m_tickets.empty() && (!m_tickets.front().open || m_tickets.size() > kWindow)) {
    if (m_tickets.front().open) m_ticketsAside.emplace(m_firstTicket, m_tickets.front());
    m_tickets.pop_front();
    ++m_firstTicket;
  }
}

void settableMarks::closeTicket(int64 ticket, bool delivered) {
  ticketOf* t = findTicket(ticket);
  if (t == nullptr) return;
  const ticketOf of = *t;
  if (ticket >= m_firstTicket) {
    t->open = false;
    trimTickets();
  } else {
    m_ticketsAside.erase(ticket);
  }
  auto it = m_told.find(of.targetID);
  if (it == m_told.end()) return;
  toldState& s = it->second;
  auto low = std::lower_bound(s.open.begin(), s.open.end(), of.low);
  if (low != s.open.end() && *low == of.low) s.open.erase(low);
  if (delivered) s.heard = std::max(s.heard, of.upTo);
  m_toldDue.insert(of.targetID);
}

void settableMarks::settleWriting() {
  if ((m_toldWriting.empty() && m_withGroupWriting.empty()) || m_db == nullptr) return;
  const bool ended = m_db->transactions() != m_writingIn || !m_db->inTransaction();
  if (!ended || m_db->rollbacks() != m_writingRollbacks) return;
  m_toldWriting.clear();
  heardWithGroup();
}

void settableMarks::heardWithGroup() {
  for (int64 t : m_withGroupWriting) {
    auto it = m_told.find(t);
    if (it == m_told.end()) continue;
    it->second.heard = std::max(it->second.heard, it->second.withGroup);
    it->second.withGroup = 0;
  }
  m_withGroupWriting.clear();
}

void settableMarks::toldWithRows(int64 targetID, int64 upTo, bool untold) {
  if (m_db == nullptr) return;
  auto it = m_told.find(targetID);
  if (it == m_told.end()) return;
  toldState& s = it->second;
  s.decided = std::max(s.decided, upTo);
  s.withGroup = std::max(s.withGroup, upTo);
  if (untold) s.untoldFrom = 0;
  m_withGroup.insert(targetID);
  m_toldDue.insert(targetID);
}

void settableMarks::keepDelivered() {
  for (int64 t : m_toldWriting) {
    auto it = m_told.find(t);
    if (it != m_told.end()) it->second.inFile = -1;
    m_toldDue.insert(t);
  }
  m_toldWriting.clear();
}

void settableMarks::delivered(const storeSequence& sequence, dbUtils* db, unsigned long opened,
                              int64 ticket) {
  storeSequence::check(&sequence, "settableMarks::delivered");
  follow(db, opened);
  closeTicket(ticket, true);
}

void settableMarks::taken(const storeSequence& sequence, int64 ticket) {
  storeSequence::check(&sequence, "settableMarks::taken");
  closeTicket(ticket, false);
}

void settableMarks::forget(int64 targetID) {
  m_marks.erase(targetID);
  m_moved.erase(targetID);
  m_told.erase(targetID);
  for (ticketOf& t : m_tickets)
    if (t.targetID == targetID) t.open = false;
  for (auto t = m_ticketsAside.begin(); t != m_ticketsAside.end();)
    t = t->second.targetID == targetID ? m_ticketsAside.erase(t) : std::next(t);
  trimTickets();
  m_toldDue.erase(targetID);
  m_toldWriting.erase(targetID);
  m_walked.erase(targetID);
  m_above.erase(targetID);
}

bool settableMarks::mayFollowOn(int64 targetID) {
  sameState();
  return m_walked.count(targetID) == 0 || m_above.count(targetID) != 0;
}

void settableMarks::walked(int64 targetID, bool rowsAbove) {
  sameState();
  m_walked.insert(targetID);
  if (rowsAbove) {
    m_above.insert(targetID);
  } else {
    m_above.erase(targetID);
  }
}

void settableMarks::storedAbove(int64 targetID) {
  sameState();
  m_above.insert(targetID);
}

}  // namespace imsdk

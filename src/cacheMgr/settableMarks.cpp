// settableMarks: the settable marks the store sequence keeps between its
// reads; see settableMarks.h.
#include "cacheMgr/settableMarks.h"

#include <algorithm>

#include "dbMgr/dbMsghelper/dbMsghelper.h"
#include "dbMgr/dbUtils.h"
#include "dbMgr/storeSequence.h"

namespace imsdk {

void settableMarks::drop() {
  keepDelivered();
  m_marks.clear();
  m_moved.clear();
  m_toldMoved.clear();
  m_walked.clear();
  m_above.clear();
}

void settableMarks::follow(dbUtils* db, unsigned long opened) {
  const unsigned long rollbacks = db->rollbacks();
  if (db == m_db && opened == m_opened && rollbacks == m_rollbacks) return;
  drop();
  // Another file, or the same reopened: what the host was told is read
  // again. (A rollback keeps it: a told position moved by a task taken
  // back only leaves out rows above it that are not new, which no group
  // of this session leaves behind.)
  if (db != m_db || opened != m_opened) {
    m_told.clear();
    m_delivered.clear();
    m_writing.clear();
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
  if (m_moved.empty() && m_toldMoved.empty() && m_delivered.empty()) return true;
  dbMsghelper helper(db);
  bool written = true;
  for (int64 t : m_moved) {
    written = helper.setMaxcanSetReaded(t, m_marks[t]);
    if (!written) break;
  }
  for (auto t = m_toldMoved.begin(); written && t != m_toldMoved.end(); ++t)
    written = helper.setToldID(*t, m_told[*t]);
  for (auto d = m_delivered.begin(); written && d != m_delivered.end(); ++d)
    written = helper.setToldID(d->first, d->second);
  m_moved.clear();
  m_toldMoved.clear();
  if (!written) {
    drop();
    return false;
  }
  // Outside a transaction the writes committed as they ran; inside one they
  // stand once it commits.
  if (db->inTransaction()) {
    for (const auto& d : m_delivered)
      m_writing[d.first] = std::max(m_writing[d.first], d.second);
    m_writingIn = db->transactions();
    m_writingRollbacks = db->rollbacks();
  }
  m_delivered.clear();
  return true;
}

int64 settableMarks::told(const storeSequence& sequence, dbUtils* db, unsigned long opened,
                          dbMsghelper& helper, int64 targetID) {
  const int64 mark = get(sequence, db, opened, helper, targetID);
  auto it = m_told.find(targetID);
  if (it == m_told.end()) it = m_told.emplace(targetID, helper.getToldID(targetID)).first;
  return std::max(mark, it->second);
}

void settableMarks::tellUpTo(int64 targetID, int64 msgID, bool withGroup) {
  if (m_db == nullptr) return;
  auto it = m_told.find(targetID);
  if (it == m_told.end() || msgID < it->second) return;
  it->second = msgID;
  // Also when a rollback took the write back and its task runs again.
  if (withGroup) m_toldMoved.insert(targetID);
}

void settableMarks::settleWriting() {
  if (m_writing.empty() || m_db == nullptr) return;
  const bool ended = m_db->transactions() != m_writingIn || !m_db->inTransaction();
  if (ended && m_db->rollbacks() == m_writingRollbacks) m_writing.clear();
}

void settableMarks::keepDelivered() {
  for (const auto& w : m_writing)
    m_delivered[w.first] = std::max(m_delivered[w.first], w.second);
  m_writing.clear();
}

void settableMarks::delivered(const storeSequence& sequence, dbUtils* db, unsigned long opened,
                              int64 targetID, int64 msgID) {
  storeSequence::check(&sequence, "settableMarks::delivered");
  follow(db, opened);
  int64& due = m_delivered[targetID];
  due = std::max(due, msgID);
}

void settableMarks::forget(int64 targetID) {
  m_marks.erase(targetID);
  m_moved.erase(targetID);
  m_told.erase(targetID);
  m_toldMoved.erase(targetID);
  m_delivered.erase(targetID);
  m_writing.erase(targetID);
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

// settableMarks: the settable marks the store sequence keeps between its
// reads; see settableMarks.h.
#include "cacheMgr/settableMarks.h"

#include "dbMgr/dbMsghelper/dbMsghelper.h"
#include "dbMgr/dbUtils.h"
#include "dbMgr/storeSequence.h"

namespace imsdk {

void settableMarks::follow(dbUtils* db, unsigned long opened) {
  const unsigned long rollbacks = db->rollbacks();
  if (db == m_db && opened == m_opened && rollbacks == m_rollbacks) return;
  m_marks.clear();
  m_db = db;
  m_opened = opened;
  m_rollbacks = rollbacks;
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
  if (m_db->rollbacks() != m_rollbacks) {
    m_marks.clear();
    m_rollbacks = m_db->rollbacks();
  }
  if (mark != 0) m_marks[targetID] = mark;
}

void settableMarks::forget(int64 targetID) { m_marks.erase(targetID); }

}  // namespace imsdk

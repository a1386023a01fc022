// dbMsghelper: read, at-mention and told marks per conversation.
#include "dbMgr/dbMsghelper/dbMsghelper.h"

#include "dbMgr/dbCommand.h"
#include "dbMgr/dbUtils.h"

namespace imsdk {

namespace {

// Keeps one row per conversation with its read mark, its settable mark, the last mention and the
// position the host was told of. Single values are read through readMark, and the unconditional
// mark updates go through updateMarks. Rows come into being in add or setToldID; the other setters
// change existing rows only. Raising the settable mark above the told position makes getUntold
// list the conversation until setToldID catches up.
const char kTable[] = "im_msgHelper";
// backUp1 holds the last mention's id and backup2 the told position. The VARCHAR type makes SQLite
// store a bound 60 as the text '60', which is why the queries cast it back. Column names ignore
// case in SQLite, so backup1 and backUp1 are the same column.
const char kCreate[] =
    "create table im_msgHelper(targetID INTEGER NOT NULL PRIMARY KEY, maxReadedID BIGINT "
    ",maxCansetReaded BIGINT,                    backUp1 BIGINT,backup2 VARCHAR(128));";

}  // namespace

dbMsghelper::dbMsghelper(dbUtils* db) : dbBasic(db, kTable, kCreate, "targetID") {}

dbMsghelper::~dbMsghelper() {}

bool dbMsghelper::get(const int64& targetID, st_dbMsgHelper& msg) {
  if (usableDb() == nullptr) return false;
  dbCommand cmd(
      m_db, "select maxReadedID,maxCansetReaded,backUp1 from im_msgHelper where targetID = ?");
  if (!cmd.bindParam(1, targetID)) return false;
  dbDataReader reader = cmd.excuteReader();
  // Without a row msg is left untouched, so the caller's defaults survive.
  if (!reader.read()) return false;
  reader.getColumnValue(0, msg.maxReadedID);
  reader.getColumnValue(1, msg.maxCansetReaded);
  reader.getColumnValue(2, msg.lastAtMsgID);
  msg.targetID = targetID;
  return true;
}

bool dbMsghelper::add(st_dbMsgHelper& helper) {
  if (usableDb() == nullptr) return false;
  // The host has been told of none of its messages yet.
  dbCommand cmd(
      m_db,
      "insert into im_msgHelper(targetID,maxReadedID,maxCansetReaded,backUp1,backup2) "
      "values(?,?,?,?,0)");
  // A plain insert: a row already stored for this target makes it fail on the primary key. The
  // told position starts at 0, so a new row with a settable mark of 50 is listed by getUntold at
  // once.
  return cmd.bindParam(1, helper.targetID) && cmd.bindParam(2, helper.maxReadedID) &&
         cmd.bindParam(3, helper.maxCansetReaded) && cmd.bindParam(4, helper.lastAtMsgID) &&
         cmd.excute();
}

// The statement must take the target id as its only parameter and give the value in column 0. A
// result of 0 can mean no connection, no row or a stored 0.
int64 dbMsghelper::readMark(const char* sql, const int64& targetID) {
  int64 value = 0;
  if (usableDb() == nullptr) return value;
  dbCommand cmd(m_db, sql);
  if (!cmd.bindParam(1, targetID)) return value;
  dbDataReader reader = cmd.excuteReader();
  if (reader.read()) reader.getColumnValue(0, value);
  return value;
}

int64 dbMsghelper::getMaxReadedID(const int64& targetID) {
  return readMark("select maxReadedID from im_msgHelper where targetID = ?", targetID);
}

int64 dbMsghelper::getMaxcanSetReaded(const int64& targetID) {
  return readMark("select maxCansetReaded from im_msgHelper where targetID = ?", targetID);
}

// Placeholders must come in the order first, second (if given), target id. An update that matches
// no row is no error in SQLite, so success does not prove that a row exists.
bool dbMsghelper::updateMarks(const char* sql, int64 first, const int64* second,
                              const int64& targetID) {
  if (usableDb() == nullptr) return false;
  dbCommand cmd(m_db, sql);
  int next = 1;
  if (!cmd.bindParam(next++, first)) return false;
  if (second != nullptr && !cmd.bindParam(next++, *second)) return false;
  return cmd.bindParam(next, targetID) && cmd.excute();
}

// Writes both marks as given, even backwards, in one statement, so neither changes without the
// other.
void dbMsghelper::setAllID(const int64& targetID, const int64& msgID, const int64& canSetID) {
  updateMarks(
      "update im_msgHelper set maxReadedID = ? ,maxCansetReaded =? where targetID = ? ", msgID,
      &canSetID, targetID);
}

bool dbMsghelper::setMaxReadedID(const int64& targetID, const int64& msgID) {
  if (usableDb() == nullptr) return false;
  // Forward only: a mark not newer than the stored one changes nothing.
  dbCommand cmd(m_db,
                "update im_msgHelper set maxReadedID = ?,backup1 = ? where targetID = ? and "
                "ifnull(maxReadedID, 0) < ?");
  // msgID is bound twice, as new value and as limit. With 40 stored, 30 changes nothing, while 45
  // moves the mark and clears the mention with it. The ifnull lets a null mark move, since a
  // comparison with null is never true.
  const int64 noMention = 0;
  return cmd.bindParam(1, msgID) && cmd.bindParam(2, noMention) &&
         cmd.bindParam(3, targetID) && cmd.bindParam(4, msgID) && cmd.excute();
}

// Unlike setMaxReadedID this has no forward check, so a lower value moves the mark back.
bool dbMsghelper::setMaxcanSetReaded(const int64& targetID, const int64& msgID) {
  return updateMarks("update im_msgHelper set maxCansetReaded = ? where targetID = ? ", msgID,
                     nullptr, targetID);
}

bool dbMsghelper::setlastAtMsgID(const int64& targetID, int64 msgID) {
  return updateMarks("update im_msgHelper set backUp1 = ? where targetID = ? ", msgID, nullptr,
                     targetID);
}

// A null told position counts as told up to the settable mark: null with a mark of 80 gives 80,
// while '60' gives 60.
int64 dbMsghelper::getToldID(const int64& targetID) {
  return readMark(
      "select ifnull(cast(backup2 as integer), maxCansetReaded) from im_msgHelper "
      "where targetID = ?",
      targetID);
}

bool dbMsghelper::getUntold(std::vector<untold>& out) {
  if (usableDb() == nullptr) return false;
  // Rows with a null backup2 are left out, in keeping with getToldID, which treats them as fully
  // told.
  dbCommand cmd(m_db,
                "select targetID, maxReadedID, maxCansetReaded, cast(backup2 as integer) from "
                "im_msgHelper where backup2 is not null and "
                "cast(backup2 as integer) < maxCansetReaded");
  dbDataReader reader = cmd.excuteReader();
  while (reader.read()) {
    untold u;
    reader.getColumnValue(0, u.targetID);
    reader.getColumnValue(1, u.readMark);
    reader.getColumnValue(2, u.mark);
    reader.getColumnValue(3, u.told);
    // Rows are appended; entries already in out stay.
    out.push_back(u);
  }
  return true;
}

bool dbMsghelper::setToldID(const int64& targetID, int64 msgID) {
  if (usableDb() == nullptr) return false;
  // The column is text by its declared type.
  dbCommand update(m_db, "update im_msgHelper set backup2 = ? where targetID = ?");
  if (!update.bindParam(1, msgID) || !update.bindParam(2, targetID) || !update.excute())
    return false;
  // Without a row nothing is told: none is added for position 0.
  if (update.changedRows() != 0 || msgID == 0) return true;
  // Reached when the update matched no row and msgID is not 0. Telling 60 for an unknown target
  // stores marks of 0 and a told position of 60, which getUntold does not list, as 60 is not below
  // 0.
  dbCommand add(m_db,
                "insert or ignore into im_msgHelper(targetID,maxReadedID,maxCansetReaded,"
                "backUp1,backup2) values(?,0,0,0,?)");
  return add.bindParam(1, targetID) && add.bindParam(2, msgID) && add.excute();
}

// Afterwards the marks read as 0, and the plain setters have no effect until add or setToldID
// creates a row again.
bool dbMsghelper::deleteByTarID(const int64& targetUD) {
  if (usableDb() == nullptr) return false;
  dbCommand cmd(m_db, "delete from im_msgHelper where targetID = ?");
  return cmd.bindParam(1, targetUD) && cmd.excute();
}

}  // namespace imsdk

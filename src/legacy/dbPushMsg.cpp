// dbPushMsg: the push-message table. Columns 0 to 11 and the record's
// fields stand in the same order; pushMsgFields names them once for the
// insert, the update and the reads.
#include "legacy/dbPushMsg.h"

#include <cstdio>

#include "dbMgr/DbTranscationHelper.h"
#include "dbMgr/dbCommand.h"
#include "dbMgr/dbDataReader.h"
#include "dbMgr/dbUtils.h"

namespace imsdk {

namespace {

// Calls f with the record's fields from type to createTime (columns 1 to
// 11; msgID among them), after _id.
template <class Msg, class F>
auto pushMsgFields(Msg& m, F f) {
  return f(m.type, m.msgID, m.createUserID, m.targetID, m.targetUserIDs, m.title, m.body,
           m.format, m.status, m.originalMsgID, m.createTime);
}

// Binds values to the placeholders from first on; false at the first
// refused binding.
template <class... V>
bool bindFrom(dbCommand& c, int first, const V&... values) {
  int i = first;
  return (c.bindParam(i++, values) && ...);
}

// Reads columns 0 to 11 into m.
void readPushMsg(dbDataReader& r, st_dbPushMsgBean& m) {
  r.getColumnValue(0, m._id);
  int column = 1;
  pushMsgFields(m, [&](auto&... f) {
    (r.getColumnValue(column++, f), ...);
    return 0;
  });
}

}  // namespace

dbPushMsg::dbPushMsg(dbUtils* db) : dbBasic(db, PUSHMSG_DB, TABLE_DBPUSHMSG, FIND_PUSHMSG) {}

dbPushMsg::~dbPushMsg() {}

int32 dbPushMsg::addDbPushMsg(const std::vector<st_dbPushMsgBean>& msgs) {
  if (m_db == nullptr) return -1;
  std::string sql =
      "insert into " + m_tableName +
      "(_id,type,msgID,createUserID,targetID,targetUserIDs,title,body,format,status,"
      "originalMsgID,createTime) values(?,?,?,?,?,?,?,?,?,?,?,?)";
  DbTranscationHelper tx(m_db, DbTranscationHelper::commitOnExit);
  for (const st_dbPushMsgBean& m : msgs) {
    // One statement per row: a new row (_id 0 or below) leaves _id unbound,
    // i.e. null, and the table numbers it.
    dbCommand c(m_db, sql.c_str());
    bool bound = (m._id <= 0 || c.bindParam(1, m._id)) &&
                 pushMsgFields(m, [&](const auto&... f) { return bindFrom(c, 2, f...); });
    if (!bound || !c.excute()) return -1;
  }
  return 0;
}

int32 dbPushMsg::updateDbPushMsg(const std::vector<st_dbPushMsgBean>& msgs) {
  if (m_db == nullptr) return -1;
  const std::string columns =
      "type = ?,createUserID = ?,targetID = ?,targetUserIDs = ?,"
      "title = ?,body = ?,format = ?,status = ?,originalMsgID = ?,createTime = ? "
      "where msgID = ? ";
  // A record without a row key of its own (_id 0 or below, as a new record
  // has) leaves the row's _id as it is.
  const std::string withKey = "update " + m_tableName + " set _id = ?," + columns;
  const std::string keepKey = "update " + m_tableName + " set " + columns;
  DbTranscationHelper tx(m_db, DbTranscationHelper::commitOnExit);
  for (const st_dbPushMsgBean& m : msgs) {
    const bool keyed = m._id > 0;
    dbCommand c(m_db, (keyed ? withKey : keepKey).c_str());
    bool bound =
        (!keyed || c.bindParam(1, m._id)) &&
        bindFrom(c, keyed ? 2 : 1, m.type, m.createUserID, m.targetID, m.targetUserIDs,
                 m.title, m.body, m.format, m.status, m.originalMsgID, m.createTime, m.msgID);
    if (!bound || !c.excute()) return -1;
  }
  return 0;
}

int32 dbPushMsg::getDbPushMsg(int64 msgID, st_dbPushMsgBean& msg) {
  if (m_db == nullptr) return -1;
  dbUtils* db = usableDb();
  if (db == nullptr) return 0;
  std::string sql = "select * from " + m_tableName + " where msgID = ?";
  dbCommand c(db, sql.c_str());
  if (!c.bindParam(1, msgID)) return 0;
  dbDataReader r = c.excuteReader();
  while (r.read()) readPushMsg(r, msg);
  return 0;
}

int32 dbPushMsg::getAllDbPushMsg(std::vector<st_dbPushMsgBean>& msgs) {
  if (m_db == nullptr) return -1;
  dbUtils* db = usableDb();
  if (db == nullptr) return 0;
  std::string sql = "select * from " + m_tableName;
  dbCommand c(db, sql.c_str());
  dbDataReader r = c.excuteReader();
  st_dbPushMsgBean row;
  while (r.read()) {
    readPushMsg(r, row);
    msgs.push_back(row);
  }
  return 0;
}

}  // namespace imsdk

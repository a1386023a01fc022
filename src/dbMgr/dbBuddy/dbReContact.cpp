// dbReContact: recent-contact rows; targetID, then nine data columns.
#include "dbMgr/dbBuddy/dbReContact.h"

#include "dbMgr/dbStoreKit/dbFields.h"
#include "dbMgr/dbStoreKit/dbRequestTable.h"

namespace imsdk {

namespace {

// getAllReContacts() reads by position: targetID is 0, lastMsg 8 and msgProp 9. SQLite ignores
// case in column names, so wherefrom here and whereFrom in the other statements are one column.
const char* const kCreate =
    "create table im_reContact(targetID BIGINT PRIMARY KEY,lastMsgid BIGINT,time BIGINT,type TINYINT,                    top TINYINT,wherefrom VARCHAR(256),msgType TINYINT,activeType INTEGER,lastMsg VARCHAR(8000),msgProp VARCHAR(1024));";
const char* const kUpdate =
    "update %s set lastMsgid = ?,time = ?,type = ?,top = ?,whereFrom = ?,msgType = ?,activeType = ?,lastMsg = ?,msgProp = ? where targetID = ? ";
const char* const kInsert =
    "insert into %s(targetID,lastMsgid,time,type,top,whereFrom,msgType,activeType,lastMsg,msgProp) values(?,?,?,?,?,?,?,?,?,?)";
// Types above this are no plain messages: any later entry replaces them.
const int kMaxPlainType = 255;
// top is left out, so a merge keeps the stored mark. The condition lets an entry with lastMsgid 60
// replace a row at 50 but not one at 70, unless that row's msgType is above 255.
const char* const kMerge =
    "update %s set lastMsgid = ?,time = ?,type = ?,whereFrom = ?,msgType = ?,activeType = ?,lastMsg = ?,msgProp = ? where targetID = ? and (lastMsgid < ? or msgType > ?)";
const char* const kInsertNew =
    "insert or ignore into %s(targetID,lastMsgid,time,type,top,whereFrom,msgType,activeType,lastMsg,msgProp) values(?,?,?,?,?,?,?,?,?,?)";

// The columns after targetID up to lastMsg, in table order (msgProp, the
// last column, is handled apart: older layouts lack it).
template <class R, class Fn>
auto withColumns(R& rc, Fn fn) {
  // Eight fields: readRow() takes them from first + 1 to first + 8, and the bind functions add
  // targetID and msgProp on the side their statement needs.
  return fn(rc.lastMsgid, rc.time, rc.type, rc.status, rc.whereFrom, rc.msgType, rc.activeType,
            rc.lastMsg);
}

// A row whose targetID stands at position first and msgProp at propCol
// (none when negative).
void readRow(dbDataReader& r, int first, int propCol, st_dbReContactBean& rc) {
  withColumns(rc, [&](auto&... f) { dbfields::readSeq(r, first, rc.targetID, f...); });
  if (propCol >= 0) dbfields::readOne(r, propCol, rc.msgProp);
}

bool bindUpdate(dbCommand& c, const st_dbReContactBean& rc) {
  return withColumns(rc, [&](const auto&... f) {
    return dbfields::bindAll(c, f..., rc.msgProp, rc.targetID);
  });
}

bool bindInsert(dbCommand& c, const st_dbReContactBean& rc) {
  return withColumns(rc, [&](const auto&... f) {
    return dbfields::bindAll(c, rc.targetID, f..., rc.msgProp);
  });
}

}  // namespace

dbReContact::dbReContact(dbUtils* db) : dbRowStore(db, "im_reContact", kCreate, "") {}

std::string dbReContact::getColName(eKeyType type) {
  return type == eKeyUserId ? "targetID" : "";
}

bool dbReContact::request(eFunctType type, void* data, void* extra) {
  typedef dbRequestTable<dbReContact> T;
  static const T::Row kRows[] = {
      {eGetAllDatas, T::onData<&dbReContact::getAllReContacts>},
      {eUpdateData, T::onData<&dbReContact::updateRecontact>},
      {eUpdateDatas, T::onData<&dbReContact::updateRecontacts>},
      {eInsertData, T::onData<&dbReContact::insertRecontact>},
      {eSetData, T::onData<&dbReContact::setRecontact>},
      {eMergeData, T::onData<&dbReContact::mergeRecontact>},
  };
  return T::run(*this, kRows, type, data, extra);
}

int dbReContact::getAllReContacts(std::vector<st_dbReContactBean>& out) {
  int rows = eachRow(getAllDatasSql(), [&](dbDataReader& r) {
    st_dbReContactBean rc;
    // Position 9 is msgProp in the current layout; the columns are not looked up here, so an older
    // table has to be rebuilt by transferDB() first.
    readRow(r, 0, 9, rc);
    out.push_back(rc);
  });
  return rows < 0 ? 0 : 1;
}

int dbReContact::updateRecontact(const st_dbReContactBean& rc) {
  return runOne(sql(kUpdate), [&](dbCommand& c) { return bindUpdate(c, rc); });
}

int dbReContact::updateRecontacts(const std::vector<st_dbReContactBean>& rcs) {
  return runBatch(sql(kUpdate), rcs, bindUpdate);
}

int dbReContact::insertRecontact(const st_dbReContactBean& rc) {
  return runOne(sql(kInsert), [&](dbCommand& c) { return bindInsert(c, rc); });
}

int dbReContact::setRecontact(const st_dbReContactBean& rc) {
  if (!hasDb()) return 0;
  // Both branches store rc.status in column top, so the caller's mark wins here, unlike in
  // mergeRecontact(). A count() of -1 or 0 leads to the insert.
  return count(eKeyUserId, rc.targetID, 0) < 1 ? insertRecontact(rc) : updateRecontact(rc);
}

int dbReContact::mergeRecontact(const st_dbReContactBean& rc) {
  if (!hasDb()) return 0;
  const int updated = runOne(sql(kMerge), [&](dbCommand& c) {
    return dbfields::bindAll(c, rc.lastMsgid, rc.time, rc.type, rc.whereFrom, rc.msgType,
                             rc.activeType, rc.lastMsg, rc.msgProp, rc.targetID, rc.lastMsgid,
                             kMaxPlainType);
  });
  if (updated == 0) return 0;
  // An update that matches nothing means either no row or a later one. The insert settles it
  // without a second query: it adds the missing row and is ignored for an existing one.
  return runOne(sql(kInsertNew), [&](dbCommand& c) { return bindInsert(c, rc); });
}

bool dbReContact::transferDB(dbUtils* source, dbUtils* target) {
  // With target == source the drop and the inserts fall into this one transaction, so a crash
  // between them leaves the old table.
  DbTranscationHelper tx(source, DbTranscationHelper::commitOnExit);
  std::vector<st_dbReContactBean> rows;
  {
    dbReContact from(source);
    // The rows must be in memory before delAll() drops their table; an unknown layout returns
    // before anything is dropped.
    if (from.getDbAllReContactFor060(rows) < 0) return false;
    from.delAll();
  }
  dbReContact to(target);
  for (const st_dbReContactBean& rc : rows) to.insertRecontact(rc);
  return true;
}

int dbReContact::getDbAllReContactFor060(std::vector<st_dbReContactBean>& out) {
  if (!hasDb()) return -1;
  std::vector<std::string> columns = tableColumns();
  if (columns.empty()) return 0;  // no table: nothing to read
  // targetID first: the current layout; second: the older one.
  int first = columnIndex(columns, "targetID");
  // Current layout: targetID 0, lastMsgid 1. Older one: 1 and 2. Anything else is refused, since
  // the positional read would put values into the wrong fields.
  if ((first != 0 && first != 1) || columnIndex(columns, "lastMsgid") != first + 1) return -1;
  // Looked up by name: the older layout has no such column, and msgProp then keeps its empty
  // default.
  int propCol = columnIndex(columns, "msgProp");
  eachRow(sql("select * from %s order by lastMsgid DESC "), [&](dbDataReader& r) {
    st_dbReContactBean rc;
    readRow(r, first, propCol, rc);
    out.push_back(rc);
  });
  return 0;
}

}  // namespace imsdk

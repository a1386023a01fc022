// dbStranger: stranger rows, sixteen data columns after the generated _id.
#include "dbMgr/dbUser/dbStranger.h"

#include <tuple>

#include "dbMgr/dbStoreKit/dbFields.h"
#include "dbMgr/dbStoreKit/dbRequestTable.h"

namespace imsdk {

namespace {

// Keeps one profile record per user id, with get, insert, update and set for single records.
// withFields lists the record's fields once, and reading, writing and comparing all pass through
// it. A new column therefore has to be added at the same place in kCreate, withFields and the
// column lists of both statements.
const char* const kCreate =
    "create table im_stranger(_id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,userID BIGINT, name VARCHAR(64), sex INTEGER,                     status INTEGER, avatar VARCHAR(200), srcAvatar VARCHAR(200), sign VARCHAR(200),qqNum BIGINT,match INTEGER,                    phones VARCHAR(512), emails VARCHAR(512), year INTEGER, month INTEGER, day INTEGER, accountName VARCHAR(128), entExtend VARCHAR(2048) );";

// The sixteen data columns, in the order of the record and the table.
template <class S, class Fn>
auto withFields(S& s, Fn fn) {
  // S is deduced as const or not, so the same list serves for filling a record and for binding it.
  // fn receives the fields themselves, not copies.
  return fn(s.userID, s.name, s.sex, s.status, s.portraitURL, s.oriPortraitURL, s.sign,
            s.qqNum, s.match, s.phoneNums, s.emails, s.year, s.month, s.day, s.accountName,
            s.entExtend);
}

}  // namespace

bool st_dbStranger::isSame(const st_dbStranger& o) const {
  // std::tie builds tuples of references, so no text or list is copied. The comparison goes field
  // by field, and lists must match in order as well as content.
  auto mine = withFields(*this, [](const auto&... f) { return std::tie(f...); });
  auto theirs = withFields(o, [](const auto&... f) { return std::tie(f...); });
  return mine == theirs;
}

// kCreate makes no index itself; the last argument names userID as the column for it.
dbStranger::dbStranger(dbUtils* db) : dbRowStore(db, "im_stranger", kCreate, "userID") {}

std::string dbStranger::getColName(eKeyType type) {
  return type == eKeyUserId ? "userID" : "";
}

bool dbStranger::request(eFunctType type, void* data, void* extra) {
  typedef dbRequestTable<dbStranger> T;
  static const T::Row kRows[] = {
      {eGetData, T::onExtraData<&dbStranger::getStanger>},
      {eUpdateData, T::onData<&dbStranger::updateStranger>},
      {eInsertData, T::onData<&dbStranger::insertStranger>},
      {eSetData, T::onData<&dbStranger::setStranger>},
  };
  return T::run(*this, kRows, type, data, extra);
}

int dbStranger::getStanger(int64 userID, st_dbStranger& s) {
  bool found = false;
  eachRow(
      sql("select * from %s where userID = ?"),
      [&](dbCommand& c) { return dbfields::bindAll(c, userID); },
      [&](dbDataReader& r) {
        if (found) return;
        found = true;
        // Column 0 is the generated _id; userID to entExtend are columns 1 to 16. Later rows are
        // ignored, so the first one read stays.
        withFields(s, [&](auto&... f) { dbfields::readSeq(r, 1, f...); });
      });
  return found ? 1 : 0;
}

int dbStranger::updateStranger(const st_dbStranger& s) {
  return runOne(
      sql("update %s set userID = ?,name = ?,sex = ?,status = ?,avatar = ?,srcAvatar = ?,sign = ?,qqNum = ?,match = ?,phones = ?,emails = ?,year = ?,month = ?,day = ?,accountName = ?,entExtend = ? where userID = ? "),
      [&](dbCommand& c) {
        // The sixteen fields fill the set list, and userID is bound once more as parameter 17 for
        // the where clause.
        return withFields(
            s, [&](const auto&... f) { return dbfields::bindAll(c, f..., s.userID); });
      });
}

int dbStranger::insertStranger(const st_dbStranger& s) {
  return runOne(
      sql("insert into %s(userID,name,sex,status,avatar,srcAvatar,sign,qqNum,match,phones,emails,year,month,day,accountName,entExtend) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
      [&](dbCommand& c) {
        return withFields(s, [&](const auto&... f) { return dbfields::bindAll(c, f...); });
      });
}

int dbStranger::setStranger(const st_dbStranger& s) {
  if (!hasDb()) return 0;
  // The table has no unique constraint on userID; this look-up is what keeps to one row per user.
  // insertStranger called directly would add a second.
  return count(eKeyUserId, s.userID, 0) < 1 ? insertStranger(s) : updateStranger(s);
}

}  // namespace imsdk

// dbUser: own-profile rows; pinyin and presence flags are not stored.
#include "dbMgr/dbUser/dbUser.h"

#include "dbMgr/dbStoreKit/dbFields.h"
#include "dbMgr/dbStoreKit/dbRequestTable.h"

namespace imsdk {

using dbfields::bindAll;

namespace {

// Stores a profile record spread over st_userBean and its nested info. withColumns gives the
// shared column list, and each method adds the user id where its statement needs it. The three
// backup columns at the end of the table are neither written nor read here. Set looks up the id
// and then inserts or updates.
const char* const kCreate =
    "create table im_user(_id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,userID BIGINT, userName VARCHAR(50),sex INTEGER, birthday BIGINT,                     emails VARCHAR(512),phones VARCHAR(512), avatar VARCHAR(200), srcAvatar VARCHAR(200), sign VARCHAR(200),timeZone INTEGER,extend VARCHAR(200),                    nickID VARCHAR(64),area VARCHAR(256),entExtend VARCHAR(1000),backupOne VARCHAR(64),backupTwo VARCHAR(128),backupThree VARCHAR(256));";

// The columns after userID, in table order (after _id): read, insert and
// update bind the same list.
template <class U, class Fn>
auto withColumns(U& u, Fn fn) {
  auto& i = u.info;
  // Thirteen fields, columns 2 to 14 of the table. Most come from info, but extend and entExtend
  // belong to the outer record. The order must match kCreate and both statements below.
  return fn(i.name, i.sex, i.birthday, i.emails, i.phones, i.avatar, i.srcAvatar, i.sign,
            i.timezone, u.extend, i.nickID, i.area, u.entExtend);
}

}  // namespace

dbUser::dbUser(dbUtils* db) : dbRowStore(db, "im_user", kCreate, "") {}

std::string dbUser::getColName(eKeyType type) { return type == eKeyUserId ? "userID" : ""; }

bool dbUser::request(eFunctType type, void* data, void* extra) {
  typedef dbRequestTable<dbUser> T;
  static const T::Row kRows[] = {
      {eGetData, T::onData<&dbUser::getUser>},
      {eUpdateData, T::onData<&dbUser::updateUser>},
      {eInsertData, T::onData<&dbUser::insertUser>},
      {eSetData, T::onData<&dbUser::setUser>},
  };
  return T::run(*this, kRows, type, data, extra);
}

int dbUser::getUser(st_userBean& u) {
  bool seen = false;
  int rows = eachRow(sql("select * from %s"), [&](dbDataReader& r) {
    if (seen) return;
    seen = true;
    // The id is column 1, after _id, and the listed fields follow from column 2. The seen flag
    // stops a later row from overwriting the first.
    withColumns(u, [&](auto&... f) { dbfields::readSeq(r, 1, u.info.userid, f...); });
  });
  return rows < 0 ? 0 : 1;
}

int dbUser::updateUser(const st_userBean& u) {
  return runOne(
      sql("update %s set userName = ?,sex = ?,birthday = ?,emails = ?,phones = ?,avatar = ?,srcAvatar = ?,sign = ?,timeZone = ?,extend = ?, nickID = ?,area = ?,entExtend = ? where userID = ? "),
      [&](dbCommand& c) {
        // The id comes last, as parameter 14, for the where clause; the update does not rewrite
        // the column userID.
        return withColumns(u,
                           [&](const auto&... f) { return bindAll(c, f..., u.info.userid); });
      });
}

int dbUser::insertUser(const st_userBean& u) {
  return runOne(
      sql("insert into %s(userID,userName,sex,birthday,emails,phones,avatar,srcAvatar,sign,timeZone,extend,nickID,area,entExtend) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
      [&](dbCommand& c) {
        // Here the id comes first, matching the insert's column list, so the fields take
        // parameters 2 to 14.
        return withColumns(u,
                           [&](const auto&... f) { return bindAll(c, u.info.userid, f...); });
      });
}

int dbUser::setUser(const st_userBean& u) {
  if (!hasDb()) return 0;
  // userID has no unique constraint, so this look-up, not the table, prevents a second row for the
  // same id.
  return count(eKeyUserId, u.info.userid, 0) < 1 ? insertUser(u) : updateUser(u);
}

}  // namespace imsdk

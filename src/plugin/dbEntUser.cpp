// dbEntUser: enterprise user rows (userID, enterpriseID, orgID, roleID,
// enName, duty, enMail, enMobile, status, orderNum, newOrgID, orgName,
// extend, accountName, enNamePy and three unused columns).
#include "plugin/dbEntUser.h"

#include <cstdio>

namespace imsdkzuj {

namespace dbfields = imsdk::dbfields;

namespace {

// Maps st_entpriseUserInfo records to im_entuser rows and back. Reads use "select *" and take
// columns by position, so the column order of this table, withValues, readUserRow and the two
// write statements depend on one another. Single statements and reads run through runOne and
// eachRow, lists through runBatch, and setDbEntUser combines the insert and update batches. The
// constructor prepares the table and its index before a query can run.
const char kCreate[] =
    "create table im_entuser(userID BIGINT NOT NULL PRIMARY KEY, enterpriseID BIGINT, orgID BIGINT, roleID BIGINT,                          enName VARCHAR(64), duty VARCHAR(64), enMail VARCHAR(64), enMobile VARCHAR(64), status TINYINT, orderNum BIGINT, newOrgID BIGINT,                           orgName VARCHAR(128),extend VARCHAR(128),accountName VARCHAR(128), enNamePy VARCHAR(255),                           backupOne BIGINT,backupTwo VARCHAR(256),backupThree VARCHAR(512));";
// Named after the table, unlike the kit's indexes (named after the column).
const char kIndex[] = "create index if not exists index_im_entuser on im_entuser(orgID)";
// Fifteen placeholders: the twelve columns of withValues, then enterpriseID, enNamePy and the
// userID of the where clause. updateDbEntUser binds in just this order.
const char kUpdate[] =
    "update %s set orgID = ?,roleID = ?,enName = ?,duty = ?,enMail = ?,enMobile = ?,status = ?,orderNum = ?,newOrgID = ?,orgName = ?,extend = ?,accountName = ?, enterpriseID = ?, enNamePy = ? where  userID = ? ";
const char kInsert[] =
    "insert into %s(userID,enterpriseID,orgID,roleID,enName,duty,enMail,enMobile,status,orderNum,newOrgID,orgName,extend,accountName,enNamePy) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

// The columns orgID to accountName, in table order: apply(fields...).
template <class U, class Apply>
auto withValues(U& u, Apply apply) {
  // Reading, updating and inserting all take their order from this list. A field moved here
  // without the same move in the table and in both statements would land in another column.
  return apply(u.orgID, u.roleID, u.enName, u.duty, u.enMail, u.enMobile, u.status, u.orderNum,
               u.newOrgID, u.orgName, u.extend, u.accountName);
}

// Positions follow the table: userID and enterpriseID are 0 and 1, the shared fields 2 to 13,
// enNamePy 14. The unused columns from 15 on are not read.
void readUserRow(dbDataReader& r, st_entpriseUserInfo& u) {
  dbfields::readSeq(r, 0, u.userID, u.enterpriseID);
  withValues(u, [&](auto&... fields) {
    dbfields::readSeq(r, 2, fields...);
    return 0;
  });
  dbfields::readOne(r, 14, u.enNamePy);
}

}  // namespace

dbEntUser::dbEntUser(dbUtils* db)
    : zujStore(db, "im_entuser", kCreate, imsdk::eKeyUserId, "userID", "") {
  // Runs after the base constructor, which is given the create statement, because the index needs
  // the table to exist.
  ensureIndex();
}

void dbEntUser::ensureIndex() {
  dbUtils* db = usableDb();
  // Without a connection or the table there is nothing to index. A failed index is only printed,
  // and the constructor reports nothing to its caller.
  if (db == nullptr || db->hasTable("im_entuser") != 1) return;
  if (!db->excuteNonQuery(kIndex)) printf("================create index faild\n");
}

template <class Arg>
int dbEntUser::readUser(const char* text, const Arg& arg, st_entpriseUserInfo& record) {
  bool taken = false;
  int rows = eachRow(
      sql(text), [&](dbCommand& c) { return dbfields::bindAll(c, arg); },
      [&](dbDataReader& r) {
        // eachRow hands over each matching row, and enName is not unique, so later matches must
        // not overwrite the first.
        if (taken) return;
        readUserRow(r, record);
        taken = true;
      });
  // No row and a failed read both give -1; the caller cannot tell them apart.
  return rows > 0 ? 0 : -1;
}

template <class Arg>
int dbEntUser::readUsers(const char* text, const Arg* arg,
                         std::vector<st_entpriseUserInfo>& list) {
  // A null arg stands for a statement without placeholders, where binding simply succeeds. Rows
  // are appended, so what the list already holds stays, and an empty result is still 0.
  int rows = eachRow(
      sql(text), [&](dbCommand& c) { return arg == nullptr || dbfields::bindAll(c, *arg); },
      [&](dbDataReader& r) {
        st_entpriseUserInfo u;
        readUserRow(r, u);
        list.push_back(u);
      });
  return rows < 0 ? -1 : 0;
}

int dbEntUser::getEntUser(int64 userID, st_entpriseUserInfo& record) {
  return readUser("select * from %s where userID = ?", userID, record);
}

int dbEntUser::getEntUserByName(const std::string& name, st_entpriseUserInfo& record) {
  return readUser("select * from %s where enName = ?", name, record);
}

int dbEntUser::getDbAllEntUser(std::vector<st_entpriseUserInfo>& list) {
  // The type is spelled out because Arg cannot be deduced from nullptr.
  return readUsers<int64>("select * from %s ", nullptr, list);
}

int dbEntUser::getDbSonEntUser(int64 orgID, std::vector<st_entpriseUserInfo>& list) {
  return readUsers("select * from %s where orgID = ?", &orgID, list);
}

int dbEntUser::deleteDbEntUserByOgrID(int64 orgID) {
  return result(runOne(sql("delete from %s where orgID = ?"),
                       [&](dbCommand& c) { return dbfields::bindAll(c, orgID); }));
}

int dbEntUser::deleteDbEntUser(int64 enterpriseID) {
  return result(runOne(sql("delete from %s where enterpriseID = ?"),
                       [&](dbCommand& c) { return dbfields::bindAll(c, enterpriseID); }));
}

int dbEntUser::updateDbEntUser(const std::vector<st_entpriseUserInfo>& list) {
  return result(runBatch(sql(kUpdate), list, [](dbCommand& c, const st_entpriseUserInfo& u) {
    return withValues(u, [&](const auto&... fields) {
      // The shared fields take placeholders 1 to 12, enterpriseID 13, enNamePy 14 and the key 15.
      return dbfields::bindAll(c, fields..., u.enterpriseID, u.enNamePy, u.userID);
    });
  }));
}

int dbEntUser::addDbEntUser(const std::vector<st_entpriseUserInfo>& list) {
  return result(runBatch(sql(kInsert), list, [](dbCommand& c, const st_entpriseUserInfo& u) {
    return withValues(u, [&](const auto&... fields) {
      return dbfields::bindAll(c, u.userID, u.enterpriseID, fields..., u.enNamePy);
    });
  }));
}

int dbEntUser::setDbEntUser(const std::vector<st_entpriseUserInfo>& list) {
  // For users 5, 7 and 5 again, with only 7 stored, the second record of 5 is inserted and 7 is
  // updated.
  return setUnique(
      list, [](const st_entpriseUserInfo& u) { return u.userID; },
      [this](const std::vector<st_entpriseUserInfo>& v) { return addDbEntUser(v); },
      [this](const std::vector<st_entpriseUserInfo>& v) { return updateDbEntUser(v); });
}

}  // namespace imsdkzuj

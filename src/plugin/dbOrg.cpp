// dbOrg: organisation rows (orgID, enterpriseID, orgName, orgCode, leaf,
// parentOrgID, remark, orderNum, orgNamePinyin, orgUserNum, orgSubOrgNum,
// branchID, departID, departLevel and three unused columns). orgUserNum
// holds subUserNum and orgSubOrgNum subOrgNum.
#include "plugin/dbOrg.h"

namespace imsdkzuj {

namespace dbfields = imsdk::dbfields;

namespace {

// Stores the organisation tree as im_org rows, each pointing to its parent through parentOrgID.
// Reads take columns by position and writes bind by position, both in the order withValues gives,
// so this table, the two statements and withValues must change together. Lists filtered by one id
// go through readOrgs, and setDbOrg splits a list between the insert and update batches. Most
// lookups fold a failed read into their answer for a missing row.
const char kCreate[] =
    "create table im_org(orgID BIGINT NOT NULL PRIMARY KEY, enterpriseID BIGINT, orgName VARCHAR(128),                      orgCode VARCHAR(64), leaf TINYINT, parentOrgID BIGINT, remark VARCHAR(64), orderNum BIGINT, orgNamePinyin VARCHAR(255),                      orgUserNum INTEGER, orgSubOrgNum INTEGER,branchID BIGINT,departID VARCHAR(8),departLevel INTEGER,backupOne BIGINT,                     backupTwo VARCHAR(256),backupThree VARCHAR(512));";
// The twelve shared columns come first, then enterpriseID as placeholder 13 and the orgID of the
// where clause as 14.
const char kUpdate[] =
    "update %s set orgName = ?,orgCode = ?,leaf = ?,parentOrgID = ?,remark = ?,orderNum = ?,orgNamePinyin = ?,orgUserNum = ?,orgSubOrgNum = ?,branchID = ?,departID = ?, departLevel = ?, enterpriseID = ? where orgID = ? ";
const char kInsert[] =
    "insert into %s(orgID,enterpriseID,orgName,orgCode,leaf,parentOrgID,remark,orderNum,orgNamePinyin,orgUserNum,orgSubOrgNum,branchID,departID,departLevel) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
const char kByID[] = "select * from %s where orgID = ?";
const char kByParent[] = "select * from %s where parentOrgID = ?";

// The columns orgName to departLevel, in table order: apply(fields...).
template <class O, class Apply>
auto withValues(O& o, Apply apply) {
  // subUserNum and subOrgNum sit in the places of the columns orgUserNum and orgSubOrgNum. Only
  // the position links them, not the name.
  return apply(o.orgName, o.orgCode, o.leaf, o.parentOrgID, o.remark, o.orderNum,
               o.orgNamePinyin, o.subUserNum, o.subOrgNum, o.branchID, o.departID,
               o.departLevel);
}

void readOrg(dbDataReader& r, st_organizationInfo& o) {
  // The ids are columns 0 and 1 and the shared fields 2 to 13; the backup columns after them are
  // not read.
  dbfields::readSeq(r, 0, o.orgID, o.enterpriseID);
  withValues(o, [&](auto&... fields) {
    dbfields::readSeq(r, 2, fields...);
    return 0;
  });
}

}  // namespace

dbOrg::dbOrg(dbUtils* db) : zujStore(db, "im_org", kCreate, imsdk::eKeyOrgId, "orgID", "") {}

int dbOrg::getOrgInfo(int64 orgID, st_organizationInfo& record) {
  // The count of rows is dropped, so 0 does not tell that the organisation was found. A caller can
  // set the record's orgID beforehand to a value no row has and compare it afterwards.
  eachRow(
      sql(kByID), [&](dbCommand& c) { return dbfields::bindAll(c, orgID); },
      [&](dbDataReader& r) { readOrg(r, record); });
  return 0;
}

bool dbOrg::isExistRootOrg() {
  // Without a connection the answer is true, so a caller does not take a missing database for an
  // empty tree. With one, a failed read counts as no root.
  if (!hasDb()) return true;
  return eachRow(sql("select * from %s where parentOrgID = 0"), [](dbDataReader&) {}) > 0;
}

// Serves statements with exactly one placeholder, bound to arg. It appends to the list and returns
// 0 even when no row matches.
int dbOrg::readOrgs(const char* text, int64 arg, std::vector<st_organizationInfo>& list) {
  int rows = eachRow(
      sql(text), [&](dbCommand& c) { return dbfields::bindAll(c, arg); },
      [&](dbDataReader& r) {
        st_organizationInfo o;
        readOrg(r, o);
        list.push_back(o);
      });
  return rows < 0 ? -1 : 0;
}

int dbOrg::getAllDbOrg(std::vector<st_organizationInfo>& list) {
  // Has its own loop because readOrgs always binds an argument and this statement takes none.
  int rows = eachRow(sql("select * from %s "), [&](dbDataReader& r) {
    st_organizationInfo o;
    readOrg(r, o);
    list.push_back(o);
  });
  return rows < 0 ? -1 : 0;
}

bool dbOrg::getDbRootOrg(int64 enterpriseID, int64& orgID) {
  std::vector<st_organizationInfo> roots;
  // The parent is a literal 0 in the text, which leaves enterpriseID as the single value to bind.
  // The result is not checked, since a failed read leaves roots empty too.
  readOrgs("select * from %s where enterpriseID = ? and parentOrgID = 0", enterpriseID, roots);
  if (roots.empty()) return false;
  // With several roots the first one the database returns wins, and the statement sets no order.
  // orgID is written only on success.
  orgID = roots[0].orgID;
  return true;
}

int dbOrg::getDbSonOrg(int64 parentOrgID, std::vector<st_organizationInfo>& list) {
  // A parentOrgID of 0 lists the top organisations of every enterprise, as the statement does not
  // filter by enterpriseID.
  return readOrgs(kByParent, parentOrgID, list);
}

std::string dbOrg::getOrgNameById(int64 orgID) {
  std::string name;
  // An unknown id, a failed read and a stored empty name all end in the same empty string.
  eachRow(
      sql("select orgName from %s where orgID = ?"),
      [&](dbCommand& c) { return dbfields::bindAll(c, orgID); },
      [&](dbDataReader& r) { dbfields::readOne(r, 0, name); });
  return name;
}

int dbOrg::deleteDbOrg(int64 enterpriseID) {
  // Removes every organisation of the enterprise, not a single one by orgID.
  return result(runOne(sql("delete from %s where enterpriseID = ?"),
                       [&](dbCommand& c) { return dbfields::bindAll(c, enterpriseID); }));
}

int dbOrg::updateDbOrg(const std::vector<st_organizationInfo>& list) {
  return result(runBatch(sql(kUpdate), list, [](dbCommand& c, const st_organizationInfo& o) {
    return withValues(o, [&](const auto&... fields) {
      return dbfields::bindAll(c, fields..., o.enterpriseID, o.orgID);
    });
  }));
}

int dbOrg::addDbOrg(const std::vector<st_organizationInfo>& list) {
  return result(runBatch(sql(kInsert), list, [](dbCommand& c, const st_organizationInfo& o) {
    return withValues(o, [&](const auto&... fields) {
      // Both ids lead, as in the column list, and the shared fields take placeholders 3 to 14.
      return dbfields::bindAll(c, o.orgID, o.enterpriseID, fields...);
    });
  }));
}

int dbOrg::setDbOrg(const std::vector<st_organizationInfo>& list) {
  // For organisations 3, 4 and 3 again, with 4 stored, the last record of 3 is inserted and 4 is
  // updated.
  return setUnique(
      list, [](const st_organizationInfo& o) { return o.orgID; },
      [this](const std::vector<st_organizationInfo>& v) { return addDbOrg(v); },
      [this](const std::vector<st_organizationInfo>& v) { return updateDbOrg(v); });
}

}  // namespace imsdkzuj

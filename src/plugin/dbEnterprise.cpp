// dbEnterprise: enterprise rows, columns in the order of st_entpriseInfo.
#include "plugin/dbEnterprise.h"

namespace imsdkzuj {

namespace dbfields = imsdk::dbfields;

namespace {

// Stores st_entpriseInfo records as im_enterprise rows and reads them back by column position.
// withValues gives the one field order that readEnterprise, the update and the insert share, with
// enterpriseID handled apart because it comes first in a row but last in the update. Reads go
// through eachRow, lists through runBatch, and setDbEnterprise splits its list between the insert
// and update batches. A column change therefore has to reach this table, both statements and
// withValues together.
const char kCreate[] =
    "create table im_enterprise(enterpriseID BIGINT NOT NULL PRIMARY KEY, fullName VARCHAR(128),                             shortName VARCHAR(64), keyWords VARCHAR(128), sector BIGINT, sectorDetail BIGINT, type TINYINT, provinceID BIGINT, cityID BIGINT,                             areaID BIGINT, address VARCHAR(128), postcode VARCHAR(128), phone VARCHAR(128), fax VARCHAR(128), email VARCHAR(128),                             homepage VARCHAR(128), introduction VARCHAR(128), logUrl VARCHAR(128), status TINYINT, creationDate BIGINT, updatedDate BIGINT,                             backupOne BIGINT, backupTwo VARCHAR(256), backupThree VARCHAR(512));";
// Twenty assignments followed by the key, so enterpriseID is placeholder 21.
const char kUpdate[] =
    "update %s set fullName = ?,shortName = ?,keyWords = ?,sector = ?,sectorDetail = ?,type = ?,provinceID = ?,cityID = ?,areaID = ?,address = ?,postcode = ?,phone = ?,fax = ?,email = ?,homepage = ?,introduction = ?,logUrl = ?,status = ?,creationDate = ?,updatedDate = ? where enterpriseID = ? ";
const char kInsert[] =
    "insert into %s(enterpriseID,fullName,shortName,keyWords,sector,sectorDetail,type,provinceID,cityID,areaID,address,postcode,phone,fax,email,homepage,introduction,logUrl,status,creationDate,updatedDate) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

// The columns after enterpriseID, in table order: apply(fields...).
template <class E, class Apply>
auto withValues(E& e, Apply apply) {
  // E is deduced as const when a record is bound and as non-const when one is read, so a single
  // list serves both directions.
  return apply(e.fullName, e.shortName, e.keyWords, e.sector, e.sectorDetail, e.type,
               e.provinceID, e.cityID, e.areaID, e.address, e.postcode, e.phone, e.fax,
               e.email, e.homepage, e.introduction, e.logUrl, e.status, e.creationDate,
               e.updatedDate);
}

void readEnterprise(dbDataReader& r, st_entpriseInfo& e) {
  dbfields::readOne(r, 0, e.enterpriseID);
  withValues(e, [&](auto&... fields) {
    // The twenty fields fill columns 1 to 20. The three backup columns after them are left alone.
    dbfields::readSeq(r, 1, fields...);
    return 0;
  });
}

}  // namespace

dbEnterprise::dbEnterprise(dbUtils* db)
    : zujStore(db, "im_enterprise", kCreate, imsdk::eKeyEntId, "enterpriseID", "") {}

int dbEnterprise::getDbAllEnterprise(std::vector<st_entpriseInfo>& list) {
  // Rows come in whatever order the table yields them, as there is no "order by". Each row gets a
  // fresh record, so nothing carries over from the row before.
  int rows = eachRow(sql("select * from %s "), [&](dbDataReader& r) {
    st_entpriseInfo e;
    readEnterprise(r, e);
    list.push_back(e);
  });
  return rows < 0 ? -1 : 0;
}

int dbEnterprise::getDbEnterprise(int64 enterpriseID, st_entpriseInfo& record) {
  // enterpriseID is the primary key, so at most one row arrives. The result of eachRow is dropped:
  // a missing row and a failed read both return 0, and a caller that must notice has to look at
  // the record itself.
  eachRow(
      sql("select * from %s where enterpriseID = ?"),
      [&](dbCommand& c) { return dbfields::bindAll(c, enterpriseID); },
      [&](dbDataReader& r) { readEnterprise(r, record); });
  return 0;
}

int dbEnterprise::updateDbEnterprise(const std::vector<st_entpriseInfo>& list) {
  return result(runBatch(sql(kUpdate), list, [](dbCommand& c, const st_entpriseInfo& e) {
    return withValues(e, [&](const auto&... fields) {
      return dbfields::bindAll(c, fields..., e.enterpriseID);
    });
  }));
}

int dbEnterprise::addDbEnterprise(const std::vector<st_entpriseInfo>& list) {
  return result(runBatch(sql(kInsert), list, [](dbCommand& c, const st_entpriseInfo& e) {
    return withValues(e, [&](const auto&... fields) {
      // The key comes first here, as in the column list of the insert, and the other fields take
      // placeholders 2 to 21.
      return dbfields::bindAll(c, e.enterpriseID, fields...);
    });
  }));
}

int dbEnterprise::setDbEnterprise(const std::vector<st_entpriseInfo>& list) {
  // The key function decides which records count as the same enterprise. The two callbacks run as
  // separate batches, so one may have taken effect when the other fails.
  return setUnique(
      list, [](const st_entpriseInfo& e) { return e.enterpriseID; },
      [this](const std::vector<st_entpriseInfo>& v) { return addDbEnterprise(v); },
      [this](const std::vector<st_entpriseInfo>& v) { return updateDbEnterprise(v); });
}

}  // namespace imsdkzuj

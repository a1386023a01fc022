// dbOrgtimstamp: timestamp rows (enterpriseID, orgID, orgTimeStamp and two
// unused columns).
#include "plugin/dbOrgtimstamp.h"

namespace imsdkzuj {

namespace dbfields = imsdk::dbfields;

namespace {

// Stores one timestamp per organisation, so that a refresh can tell which ones changed. The reads
// hand a binder and a row reader to eachRow, whose count is negative on failure; the writes go
// through runOne or runBatch, and result() turns their outcome into the return code. The select *
// readers pick columns by position, so the column order of this statement must stay in step with
// them.
const char kCreate[] =
    "create table im_orgtimstamp(enterpriseID BIGINT, orgID BIGINT PRIMARY KEY, orgTimeStamp BIGINT,backupOne BIGINT,backupTwo VARCHAR(256));";

}  // namespace

dbOrgtimstamp::dbOrgtimstamp(dbUtils* db)
    : zujStore(db, "im_orgtimstamp", kCreate, imsdk::eKeyOrgId, "orgID", "") {}

// The -1 covers a failed read as well as a missing row, since both leave rows at 0 or below. With
// 5 stored, asking for 5 gives 0 and asking for 7 gives 1.
int dbOrgtimstamp::compareDbOrgtimstamp(int64 orgID, int64 timestamp) {
  bool same = false;
  int rows = eachRow(
      sql("select orgTimeStamp from %s where orgID = ?"),
      [&](dbCommand& c) { return dbfields::bindAll(c, orgID); },
      [&](dbDataReader& r) {
        int64 stored = 0;
        dbfields::readOne(r, 0, stored);
        if (stored == timestamp) same = true;
      });
  if (rows <= 0) return -1;
  return same ? 0 : 1;
}

int dbOrgtimstamp::getDbOrgtimstamp(int64 enterpriseID, int64 orgID, int64& timestamp) {
  // The row count is dropped, so a caller that must recognise a missing row has to preset
  // timestamp.
  eachRow(
      sql("select * from %s where enterpriseID = ? and orgID = ?"),
      [&](dbCommand& c) { return dbfields::bindAll(c, enterpriseID, orgID); },
      [&](dbDataReader& r) { dbfields::readOne(r, 2, timestamp); });
  return 0;
}

int dbOrgtimstamp::getDbOrgstimstamp(int64 enterpriseID, std::map<int64, int64>& stamps) {
  int rows = eachRow(
      sql("select * from %s where enterpriseID = ?"),
      [&](dbCommand& c) { return dbfields::bindAll(c, enterpriseID); },
      [&](dbDataReader& r) {
        st_orgtimstampBean b;
        // Starts at column 1 and so skips enterpriseID, which the condition has already fixed.
        dbfields::readSeq(r, 1, b.orgID, b.orgTimeStamp);
        stamps.insert(std::make_pair(b.orgID, b.orgTimeStamp));
      });
  return rows < 0 ? -1 : 0;
}

int dbOrgtimstamp::deleteDbOrgtimstamp(int64 enterpriseID) {
  return result(runOne(sql("delete from %s where enterpriseID = ?"),
                       [&](dbCommand& c) { return dbfields::bindAll(c, enterpriseID); }));
}

int dbOrgtimstamp::updateDbOrgtimstamp(const std::vector<st_orgtimstampBean>& list) {
  return result(
      runBatch(sql("update %s set orgTimeStamp = ? where orgID = ? and enterpriseID = ?"),
               list, [](dbCommand& c, const st_orgtimstampBean& b) {
                 // Bound in the order of the question marks, not of the fields; two swapped ids
                 // would still compile.
                 return dbfields::bindAll(c, b.orgTimeStamp, b.orgID, b.enterpriseID);
               }));
}

int dbOrgtimstamp::insertDbOrgtimstamp(const std::vector<st_orgtimstampBean>& list) {
  return result(runBatch(sql("insert into %s(enterpriseID,orgID,orgTimeStamp) values(?,?,?)"),
                         list, [](dbCommand& c, const st_orgtimstampBean& b) {
                           return dbfields::bindAll(c, b.enterpriseID, b.orgID,
                                                    b.orgTimeStamp);
                         }));
}

int dbOrgtimstamp::setDbOrgtimstamp(const std::vector<st_orgtimstampBean>& list) {
  // The first callback gives setUnique the key that separates new records from stored ones.
  return setUnique(
      list, [](const st_orgtimstampBean& b) { return b.orgID; },
      [this](const std::vector<st_orgtimstampBean>& v) { return insertDbOrgtimstamp(v); },
      [this](const std::vector<st_orgtimstampBean>& v) { return updateDbOrgtimstamp(v); });
}

}  // namespace imsdkzuj

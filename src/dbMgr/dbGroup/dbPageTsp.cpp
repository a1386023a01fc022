// dbPageTsp: page-timestamp rows (_id, groupID, pageID, timestamp).
#include "dbMgr/dbGroup/dbPageTsp.h"

#include "dbMgr/dbStoreKit/dbFields.h"
#include "dbMgr/dbStoreKit/dbRequestTable.h"

namespace imsdk {

// Gives the timestamp tables their shared reading and writing, with the table name and create text
// supplied by the derived store. Records are matched by group and page, since the generated _id is
// neither read nor bound. setGMTs joins delGMIs and insertGMTs in one transaction, and request
// leads the write types to these methods.
dbPageTsp::dbPageTsp(dbUtils* db, const std::string& table, const std::string& createSql)
    : dbRowStore(db, table, createSql, "") {}

void dbPageTsp::readStamp(dbDataReader& r, st_dbGroupTmstamp& s) {
  // Starts at column 1 to pass over _id, so derived tables must keep groupID, pageID and timestamp
  // right after it.
  dbfields::readSeq(r, 1, s.groupid, s.page, s.timestamp);
}

int dbPageTsp::updateGMTs(const std::vector<st_dbGroupTmstamp>& stamps) {
  return runBatch(sql("update %s set timestamp=? where groupID =? and pageID=?"), stamps,
                  [](dbCommand& c, const st_dbGroupTmstamp& s) {
                    // The new timestamp comes first because the set clause precedes the where
                    // clause.
                    return dbfields::bindAll(c, s.timestamp, s.groupid, s.page);
                  });
}

int dbPageTsp::insertGMTs(const std::vector<st_dbGroupTmstamp>& stamps) {
  return runBatch(sql("insert into %s(groupID,pageID,timestamp) values(?,?,?)"), stamps,
                  [](dbCommand& c, const st_dbGroupTmstamp& s) {
                    return dbfields::bindAll(c, s.groupid, s.page, s.timestamp);
                  });
}

int dbPageTsp::setGMTs(const std::vector<st_dbGroupTmstamp>& stamps) {
  dbUtils* db = usableDb();
  if (db == nullptr) return 0;
  // One transaction: a pair is never left without its row.
  DbTranscationHelper tx(db, DbTranscationHelper::rollbackOnExit);
  // Deletion must come first, or it would remove the new rows too. A failure in either step
  // returns before commit, and the helper's rollback then brings the deleted rows back.
  if (delGMIs(stamps) == 0 || insertGMTs(stamps) == 0) return 0;
  return tx.commit() ? 1 : 0;
}

int dbPageTsp::delGMIs(const std::vector<st_dbGroupTmstamp>& stamps) {
  return runBatch(sql("delete from %s where groupID = ? and pageID = ? "), stamps,
                  [](dbCommand& c, const st_dbGroupTmstamp& s) {
                    return dbfields::bindAll(c, s.groupid, s.page);
                  });
}

bool dbPageTsp::request(eFunctType type, void* data, void* extra) {
  typedef dbRequestTable<dbPageTsp> T;
  static const T::Row kRows[] = {
      {eUpdateDatas, T::onData<&dbPageTsp::updateGMTs>},
      {eInsertDatas, T::onData<&dbPageTsp::insertGMTs>},
      {eSetDatas, T::onData<&dbPageTsp::setGMTs>},
      {eDeleteDatas, T::onData<&dbPageTsp::delGMIs>},
  };
  return T::run(*this, kRows, type, data, extra);
}

}  // namespace imsdk

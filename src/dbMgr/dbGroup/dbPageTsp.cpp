// dbPageTsp: page-timestamp rows (_id, groupID, pageID, timestamp).
#include "dbMgr/dbGroup/dbPageTsp.h"

#include "dbMgr/dbStoreKit/dbFields.h"
#include "dbMgr/dbStoreKit/dbRequestTable.h"

namespace imsdk {

dbPageTsp::dbPageTsp(dbUtils* db, const std::string& table, const std::string& createSql)
    : dbRowStore(db, table, createSql, "") {}

void dbPageTsp::readStamp(dbDataReader& r, st_dbGroupTmstamp& s) {
  dbfields::readSeq(r, 1, s.groupid, s.page, s.timestamp);
}

int dbPageTsp::updateGMTs(const std::vector<st_dbGroupTmstamp>& stamps) {
  return runBatch(sql("update %s set timestamp=? where groupID =? and pageID=?"), stamps,
                  [](dbCommand& c, const st_dbGroupTmstamp& s) {
                    return dbfields::bindAll(c, s.timestamp, s.groupid, s.page);
                  });
}

int dbPageTsp::insertGMTs(const std::vector<st_dbGroupTmstamp>& stamps) {
  return runBatch(sql("insert into %s(groupID,pageID,timestamp) values(?,?,?)"), stamps,
                  [](dbCommand& c, const st_dbGroupTmstamp& s) {
                    return dbfields::bindAll(c, s.groupid, s.page, s.timestamp);
                  });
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
      {eDeleteDatas, T::onData<&dbPageTsp::delGMIs>},
  };
  return T::run(*this, kRows, type, data, extra);
}

}  // namespace imsdk

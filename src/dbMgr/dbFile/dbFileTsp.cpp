// dbFileTsp: file-page timestamps of the groups.
#include "dbMgr/dbFile/dbFileTsp.h"

#include "dbMgr/dbStoreKit/dbFields.h"
#include "dbMgr/dbStoreKit/dbRequestTable.h"

namespace imsdk {

namespace {

// Keeps page timestamps per group in im_dbFileTsp, with the writes left to dbPageTsp. A request of
// type eGetDatas is answered here by getGMTs; the other types go on to the base.
const char* const kCreate =
    "create table im_dbFileTsp(_id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, groupID BIGINT, pageID INTEGER, timestamp BIGINT);";

}  // namespace

dbFileTsp::dbFileTsp(dbUtils* db) : dbPageTsp(db, "im_dbFileTsp", kCreate) {}

bool dbFileTsp::request(eFunctType type, void* data, void* extra) {
  if (type == eGetDatas) {
    return dbRequestTable<dbFileTsp>::onExtraData<&dbFileTsp::getGMTs>(*this, data, extra);
  }
  return dbPageTsp::request(type, data, extra);
}

int dbFileTsp::getGMTs(int64 groupID, std::vector<st_dbGroupTmstamp>& out) {
  int rows = eachRow(
      sql("select * from %s where groupID = ?"),
      [&](dbCommand& c) { return dbfields::bindAll(c, groupID); },
      [&](dbDataReader& r) {
        // A fresh record for each row, appended after whatever out already holds.
        st_dbGroupTmstamp s;
        readStamp(r, s);
        out.push_back(s);
      });
  // A group without rows still gives 1; only a negative row count gives 0.
  return rows < 0 ? 0 : 1;
}

}  // namespace imsdk

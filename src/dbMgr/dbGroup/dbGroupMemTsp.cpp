// dbGroupMemTsp: member-page timestamps grouped by group id.
#include "dbMgr/dbGroup/dbGroupMemTsp.h"

#include "dbMgr/dbStoreKit/dbRequestTable.h"

namespace imsdk {

namespace {

// Keeps member-page timestamps in im_grpmemTs and reads the whole table at once into a map by
// group id. Requests of type eGetAllDatas are served here; the others go on to dbPageTsp.
const char* const kCreate =
    "create table im_grpmemTs(_id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, groupID BIGINT, pageID INTEGER, timestamp BIGINT);";

}  // namespace

dbGroupMemTsp::dbGroupMemTsp(dbUtils* db) : dbPageTsp(db, "im_grpmemTs", kCreate) {}

std::string dbGroupMemTsp::getColName(eKeyType type) {
  return type == eKeyGroupId ? "groupID" : "";
}

bool dbGroupMemTsp::request(eFunctType type, void* data, void* extra) {
  if (type == eGetAllDatas) {
    return dbRequestTable<dbGroupMemTsp>::onData<&dbGroupMemTsp::getAllGMTs>(*this, data,
                                                                             extra);
  }
  return dbPageTsp::request(type, data, extra);
}

int dbGroupMemTsp::getAllGMTs(std::map<int64, std::vector<st_dbGroupTmstamp> >& stamps) {
  int rows = eachRow(getAllDatasSql(), [&](dbDataReader& r) {
    st_dbGroupTmstamp s;
    readStamp(r, s);
    // The first row of a group creates its vector, so a group without rows has no entry. Entries
    // already in the map are added to, not replaced.
    stamps[s.groupid].push_back(s);
  });
  return rows < 0 ? 0 : 1;
}

}  // namespace imsdk

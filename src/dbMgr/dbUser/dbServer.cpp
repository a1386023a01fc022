// dbServer: enterprise server rows (entID, srvName, srvInfo, tm).
#include "dbMgr/dbUser/dbServer.h"

#include "common/tools.h"
#include "dbMgr/dbStoreKit/dbFields.h"
#include "dbMgr/dbStoreKit/dbRequestTable.h"

namespace imsdk {

namespace {

// Records servers by enterprise id and reads them all back into a map. Only these two operations
// are in the request table; there is no update, and a second insert for an id fails on the primary
// key.
const char* const kCreate =
    "create table im_server(entID BIGINT NOT NULL PRIMARY KEY, srvName VARCHAR(128),srvInfo VARCHAR(128),tm BIGINT);";

}  // namespace

dbServer::dbServer(dbUtils* db) : dbRowStore(db, "im_server", kCreate, "") {}

std::string dbServer::getColName(eKeyType type) { return type == eKeyEntId ? "entID" : ""; }

bool dbServer::request(eFunctType type, void* data, void* extra) {
  typedef dbRequestTable<dbServer> T;
  static const T::Row kRows[] = {
      {eGetAllDatas, T::onData<&dbServer::getAllSrvInfo>},
      {eInsertData, T::onExtraData<&dbServer::insertSrvInfo>},
  };
  return T::run(*this, kRows, type, data, extra);
}

int dbServer::getAllSrvInfo(std::map<int64, st_dbServerInfo>& servers) {
  int rows = eachRow(getAllDatasSql(), [&](dbDataReader& r) {
    int64 entID = 0;
    st_dbServerInfo info;
    // Table order, with srvName before srvInfo; the insert below lists them the other way round.
    dbfields::readSeq(r, 0, entID, info.srvName, info.serverInfo, info.tm);
    servers[entID] = info;
  });
  return rows < 0 ? 0 : 1;
}

int dbServer::insertSrvInfo(int64 entID, const st_dbServerInfo& info) {
  return runOne(sql("insert into %s(entID,srvInfo,srvName,tm) values(?,?,?,?)"),
                [&](dbCommand& c) {
                  // Follows the statement's column list, srvInfo before srvName. Swapping the two
                  // would store each text in the other's column without an error, as both are
                  // text.
                  return dbfields::bindAll(c, entID, info.serverInfo, info.srvName,
                                           tools::get_mill_sec());
                });
}

}  // namespace imsdk

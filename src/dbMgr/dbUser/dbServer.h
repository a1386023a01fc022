// dbServer: the servers of other enterprises (name and address text), table
// "im_server" of the user's main file, keyed by enterprise id. Rows are only
// inserted, stamped with the time of writing; an id already stored is
// refused by the primary key.
#ifndef IMSDK_DBMGR_DBUSER_DBSERVER_H
#define IMSDK_DBMGR_DBUSER_DBSERVER_H

#include <map>
#include <string>

#include "common/imTypes.h"
#include "dbMgr/dbStoreKit/dbRowStore.h"

namespace imsdk {

// One enterprise's server; the enterprise id is the key it is kept under.
struct st_dbServerInfo {
  int64 tm = 0;            // wall-clock milliseconds when the row was written
  std::string serverInfo;  // column srvInfo
  std::string srvName;     // column srvName
};

class dbServer : public dbRowStore {
 public:
  explicit dbServer(dbUtils* db);

  // eGetAllDatas (data: std::map<int64, st_dbServerInfo>), eInsertData
  // (data: st_dbServerInfo, extra: int64 enterprise id).
  bool request(eFunctType type, void* data, void* extra) override;
  // eKeyEntId: "entID".
  std::string getColName(eKeyType type) override;

  // Sets map[entID] for every row, replacing entries already there.
  int getAllSrvInfo(std::map<int64, st_dbServerInfo>& servers);
  // The record's own tm is not used: the row takes the current time.
  int insertSrvInfo(int64 entID, const st_dbServerInfo& info);
};

}  // namespace imsdk

#endif

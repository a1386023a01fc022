// dbSysConfig: the durable settings of the whole process, table
// "sys_config" of the settings file "public/imsys.db" under the root path.
// Unlike the per-user stores it opens and owns its connection; one instance
// serves every client, on any thread: each operation holds the
// connection's lock from its first statement to its last. A row is one
// typed value of one user (user id 0 for values of no user), identified by
// (userID, type).
#ifndef IMSDK_DBMGR_DBSYSCONFIG_DBSYSCONFIG_H
#define IMSDK_DBMGR_DBSYSCONFIG_DBSYSCONFIG_H

#include <cstdio>
#include <string>
#include <vector>

#include "common/imTypes.h"
#include "common/threadSafety.h"
#include "core/CLocker.h"
#include "dbMgr/dbStoreKit/dbRowStore.h"

namespace imsdk {

// The engine's own row types, beside the host's configuration numbers
// (1 to 28); no host number reaches them.
enum enInnerCfg {
  cfg_mainSrvAddr = 120,        // none is written
  cfg_subSrvAddr = 121,         // none is written
  cfg_lastTicket = 122,         // own user id: the ticket of the last login
  cfg_lastPreLoginport = 123,   // user 0: the last pre-login port, decimal
  cfg_localUserToken = 124,     // own user id: the offline-login identifier
  cfg_p1ForofflineLogin = 125,  // own user id: the offline-login verifier
  cfg_owedMembers = 126,        // own user id: the groups whose member pages the
                                // user's files still owe, decimal ids joined by ","
};

// One setting row.
struct st_dbSysConfigBean {
  int32 _id = 0;  // not read or written
  int64 userID = 0;
  int8 type = 0;      // kind of value (the cfg_* numbers and internal rows)
  std::string value;  // JSON text where a value has several fields
};

class dbSysConfig : public dbRowStore {
 public:
  // Opens rootPath (ending with a path separator) + "public/imsys.db" under
  // passPhrase(rootPath). A file that opens only under the built-in phrase
  // (written before the deployment gave its own) is re-keyed to the
  // deployment's in place, once. When the file cannot be opened or read
  // the store keeps no connection and every operation returns 0.
  explicit dbSysConfig(const std::string& rootPath);
  // Closes and deletes the connection.
  ~dbSysConfig() override;

  // eGetData (record; extra std::vector<int64>{userID, type}),
  // eGetAllDatas (vector), eUpdateData, eInsertData, eSetData (record),
  // eIsFindSysConfig and eDeleteData (extra as eGetData). A type is taken
  // as int8.
  bool request(eFunctType type, void* data, void* extra) override;

  // Fills userID, type and value when the pair is stored; 1 either way.
  int getSysConfig(int64 userID, int8 type, st_dbSysConfigBean& cfg) IM_EXCLUDES(m_use);
  int getAllSysConfigs(std::vector<st_dbSysConfigBean>& out) IM_EXCLUDES(m_use);
  int updateSysConfig(const st_dbSysConfigBean& cfg) IM_EXCLUDES(m_use);
  int insertSysConfig(const st_dbSysConfigBean& cfg) IM_EXCLUDES(m_use);
  // Update of the stored (userID, type) row or insert of a new one; sets of
  // one pair are serialised across the process, so the pair stays unique.
  int setSysConfig(const st_dbSysConfigBean& cfg) IM_EXCLUDES(m_use);
  // 1 when (userID, type) is stored.
  int isfindSysConfig(int64 userID, int8 type) IM_EXCLUDES(m_use);
  // Removes the row of (userID, type); 1 when none is left.
  int deleteSysConfig(int64 userID, int8 type) IM_EXCLUDES(m_use);
  // Every row to the caller's out for diagnosis (nothing for null), the
  // values of secret types masked.
  void print(FILE* out) IM_EXCLUDES(m_use);

  // The pass phrase of the settings file under rootPath: the deployment's,
  // the first line of the key file rootPath + kKeyFile (the user's alone:
  // narrowed when read; at most kMaxPhrase bytes), else the built-in
  // default. Every library that opens the file reads it so.
  static std::string passPhrase(const std::string& rootPath);
  static std::string builtInPassPhrase();
  static constexpr const char* kKeyFile = "public/imsys.key";
  static constexpr size_t kMaxPhrase = 1024;
  // Types whose values are secrets (remembered logins, offline-login data,
  // ticket records): 1, 2, 122, 124, 125.
  static bool isSecretType(int type);

 private:
  static dbUtils* openFile(const std::string& rootPath);
  // db opened on path under phrase and readable under it; false (db
  // closed) otherwise.
  static bool openUnder(dbUtils& db, const std::string& path, const std::string& phrase);
  // The operations, run with the connection's lock held.
  int readPair(int64 userID, int8 type, st_dbSysConfigBean& cfg) IM_REQUIRES(m_use);
  int readAll(std::vector<st_dbSysConfigBean>& out) IM_REQUIRES(m_use);
  int update(const st_dbSysConfigBean& cfg) IM_REQUIRES(m_use);
  int insert(const st_dbSysConfigBean& cfg) IM_REQUIRES(m_use);
  int hasPair(int64 userID, int8 type) IM_REQUIRES(m_use);

  // The connection's turn: one thread's statements at a time.
  CLocker m_use{true};
};

}  // namespace imsdk

#endif

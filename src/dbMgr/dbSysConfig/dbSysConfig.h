// dbSysConfig: the durable settings of the whole process, table
// "sys_config" of the settings file "public/imsys.db" under the root path.
// Unlike the per-user stores it opens and owns its connection; one instance
// serves every client, on any thread: each operation holds the
// connection's lock from its first statement to its last. A row is one
// typed value of one user (user id 0 for values of no user), identified by
// (userID, type).
//
// Other processes on the same root share the file. No statement waits for
// them while a lock is held (the connection's lock, the caller's): a
// statement that finds the file locked fails at once. A write that fails
// so is kept, in order, and retried by the store's own thread, which waits
// between tries holding no lock (kFirstRetryMs doubling up to
// kRetryCeilingMs) until it lands; a later write of the same pair replaces
// a kept one. Reads see the kept writes; a read that finds the file locked
// answers from what this store last read or wrote. Closing the store tries
// the kept writes for up to kCloseRetryMs more. A connection left on a
// file that another process replaced (a re-key) is opened again.
#ifndef IMSDK_DBMGR_DBSYSCONFIG_DBSYSCONFIG_H
#define IMSDK_DBMGR_DBSYSCONFIG_DBSYSCONFIG_H

#include <sys/types.h>

#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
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
  // deployment's in place, once. When the file cannot be opened or read,
  // or the key file is refused, the store keeps no connection and every
  // operation returns 0. The key file's outcome goes to the day log.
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

  // What the key file rootPath + kKeyFile gives. It is opened through
  // ownerOnly (non-blocking, no link followed, a regular file of the
  // user's, narrowed when read). Its first line, less a trailing CR,
  // spaces and tabs, is the phrase: it must be non-empty, at most
  // kMaxPhrase bytes and free of NUL and other control characters.
  // key_taken sets phrase; key_refused sets why (no secret in it).
  enum enKeyFile { key_none, key_taken, key_refused };
  static enKeyFile readKeyFile(const std::string& rootPath, std::string& phrase,
                               std::string& why);
  // The pass phrase of the settings file under rootPath: the key file's,
  // the built-in default when there is no key file, and an empty text when
  // the key file is refused (the settings file is then not opened). Every
  // library that opens the file reads it so.
  static std::string passPhrase(const std::string& rootPath);
  static std::string builtInPassPhrase();
  static constexpr const char* kKeyFile = "public/imsys.key";
  static constexpr size_t kMaxPhrase = 1024;
  // Types whose values are secrets (remembered logins, offline-login data,
  // ticket records): 1, 2, 122, 124, 125.
  static bool isSecretType(int type);

  static constexpr int kFirstRetryMs = 10;
  static constexpr int kRetryCeilingMs = 1000;
  static constexpr int kCloseRetryMs = 5000;

 private:
  // A write of the settings kept until it lands: what it does to its pair.
  enum enWrite { w_set, w_update, w_insert, w_delete };
  struct keptWrite {
    enWrite kind;
    st_dbSysConfigBean row;
  };
  typedef std::pair<int64, int8> pairKey;

  // The connection on the file under rootPath (made or re-keyed as needed),
  // null when it cannot be had now; the identity of the file it opened in
  // *file. Waits for nothing: a file another process holds is "not now".
  // *later is set when it may be had at a later use (another process holds
  // the file or re-keys it), left false when it is refused or broken.
  static dbUtils* openFile(const std::string& rootPath, std::pair<dev_t, ino_t>* file,
                           bool* later);
  // db opened on path under phrase and readable under it; false (db
  // closed, *busy set when another process held the file) otherwise.
  static bool openUnder(dbUtils& db, const std::string& path, const std::string& phrase,
                        bool* busy = nullptr);
  // Opens the file when there is no connection, and again when another
  // process replaced it; true when a connection is there.
  bool connect() IM_REQUIRES(m_use);
  // Adds w to the kept writes and tries them all; 1 when kept or written, 0
  // without a connection.
  int keep(const keptWrite& w) IM_REQUIRES(m_use);
  // Writes the kept writes in one transaction; true when none is left.
  bool flush() IM_REQUIRES(m_use);
  bool apply(const keptWrite& w) IM_REQUIRES(m_use);
  // The kept writes' word on a pair: true when one decides it (found tells
  // whether the pair then holds value).
  bool keptValue(const pairKey& key, bool& found, std::string& value) IM_REQUIRES(m_use);
  // The operations, run with the connection's lock held.
  int readPair(int64 userID, int8 type, st_dbSysConfigBean& cfg) IM_REQUIRES(m_use);
  int readAll(std::vector<st_dbSysConfigBean>& out) IM_REQUIRES(m_use);
  int update(const st_dbSysConfigBean& cfg) IM_REQUIRES(m_use);
  int insert(const st_dbSysConfigBean& cfg) IM_REQUIRES(m_use);
  // The file's rows of a query; false when the file could not be read now.
  bool queryRows(const std::string& text, const pairKey* key,
                 std::vector<st_dbSysConfigBean>& out) IM_REQUIRES(m_use);
  // Wakes the retrying thread (started on first need).
  void retryLater() IM_REQUIRES(m_use);
  void retryLoop() IM_EXCLUDES(m_use);

  const std::string m_root;
  // The connection's turn: one thread's statements at a time.
  CLocker m_use{true};
  std::pair<dev_t, ino_t> m_file IM_GUARDED_BY(m_use);
  // No connection yet, but one may be had at a later use.
  bool m_later IM_GUARDED_BY(m_use) = false;
  std::vector<keptWrite> m_kept IM_GUARDED_BY(m_use);
  // What the file held at this store's last read or write of each pair
  // (false: no row).
  std::map<pairKey, std::pair<bool, std::string>> m_seen IM_GUARDED_BY(m_use);

  // The retrying thread and its wake-up (a leaf lock: only flags under it).
  std::mutex m_retryLock;
  std::condition_variable m_retryWake;
  bool m_retryAsked = false;  // guarded by m_retryLock
  bool m_closing = false;     // guarded by m_retryLock
  std::thread m_retrier;      // started under m_use
};

}  // namespace imsdk

#endif

// dbSysConfig: the durable settings of the whole process, table
// "sys_config" of the settings file "public/imsys.db" under the root path.
// One instance serves every client, on any thread. A row is one typed
// value of one user (user id 0 for values of no user), identified by
// (userID, type).
//
// Other processes on the same root share the file, and what holds across
// them is this:
// - An answer is the file's. A write is answered done only once it is
//   committed to the file; a read answers what the file holds, and one
//   that could not read it answers file_held or file_failed, never "not
//   stored". No copy in memory stands in for the file.
// - The wait for another process is bounded and holds no engine lock:
//   every operation is a waiting point of the lock ledger (its caller
//   holds no engine lock), runs on a connection of its own taken from a
//   small pool, and waits in SQLite's busy handler for at most kWaitMs in
//   all; past that it answers file_held.
// - One row per (userID, type): every write runs in one exclusive
//   transaction that finds the pair's rows and then updates, inserts or
//   deletes. A file that already holds several rows of a pair (written by
//   an earlier build) reads as its newest row, and the pair's next write
//   leaves one row.
// - A removal answered file_held stays owed: it lands before the next read
//   of its pair in this process (which answers file_held while it cannot),
//   with the store's next write, and at settleOwed (the client's retries on
//   its timer, the clients' stops and the process's exit).
// - No write is lost to a re-key: the process that moves the file to the
//   deployment's phrase holds the old file's read lock from before its
//   copy until the copy has replaced it, and a writer checks, once it holds
//   the file's exclusive lock, that its connection is on the file at the
//   path (else it opens that one and writes there).
#ifndef IMSDK_DBMGR_DBSYSCONFIG_DBSYSCONFIG_H
#define IMSDK_DBMGR_DBSYSCONFIG_DBSYSCONFIG_H

#include <sys/types.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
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
  // Serves rootPath (ending with a path separator) + "public/imsys.db",
  // opened under passPhrase(rootPath) at the first operation. A file that
  // opens only under the built-in phrase (written before the deployment
  // gave its own) is re-keyed to the deployment's in place, once, by one
  // process of the root at a time. The key file's outcome goes to the day
  // log.
  explicit dbSysConfig(const std::string& rootPath);
  // Gives the owed removals their last tries (settleOwed) and closes the
  // connections.
  ~dbSysConfig() override;

  // What an operation on the file came to: done (in the file, or read from
  // it), held (another process held the file past kWaitMs: nothing
  // changed, nothing read) or failed (the file cannot be opened or read:
  // a refused key file, a wrong phrase, a damaged file).
  enum enFile { file_done, file_held, file_failed };

  // eGetData (record; extra std::vector<int64>{userID, type}),
  // eGetAllDatas (vector), eUpdateData, eInsertData, eSetData (record),
  // eIsFindSysConfig and eDeleteData (extra as eGetData). A type is taken
  // as int8. False when the operation's int form answers 0.
  bool request(eFunctType type, void* data, void* extra) override;

  // The int forms: 0 unless the file was read or written (below).
  // Fills userID, type and value when the pair is stored; 1 either way.
  int getSysConfig(int64 userID, int8 type, st_dbSysConfigBean& cfg);
  // Appends one row per stored pair, in the order the pairs were first
  // stored.
  int getAllSysConfigs(std::vector<st_dbSysConfigBean>& out);
  // Sets the value of the stored pair; 1 also when none is stored.
  int updateSysConfig(const st_dbSysConfigBean& cfg);
  // Adds the row when its pair is not stored: 1 when it did, 0 when the
  // pair held a row already (left as it was).
  int insertSysConfig(const st_dbSysConfigBean& cfg);
  // Update of the stored pair or insert of a new one.
  int setSysConfig(const st_dbSysConfigBean& cfg);
  // 1 when (userID, type) is stored.
  int isfindSysConfig(int64 userID, int8 type);
  // Removes the rows of (userID, type); 1 when none is left.
  int deleteSysConfig(int64 userID, int8 type);
  // Every row to the caller's out for diagnosis (nothing for null), the
  // values of secret types masked.
  void print(FILE* out);

  // The outcome forms, for callers that answer with the outcome. found
  // tells whether the pair is stored, value its newest row's value.
  enFile read(int64 userID, int8 type, bool& found, std::string& value);
  enFile set(const st_dbSysConfigBean& row);
  // The pair's value, which becomes row.value when none is stored, into
  // stored: a first value that is never made twice. added, when given,
  // tells whether row.value was stored now.
  enFile keepFirst(const st_dbSysConfigBean& row, std::string& stored, bool* added = nullptr);
  // Removes the pair's rows; file_held leaves the removal owed.
  enFile remove(int64 userID, int8 type);
  // The owed removals' tries, for at most ms; true when none is owed
  // afterwards. Logs what landed and what did not (no value), naming when
  // ("on a later try", "at exit").
  bool settleOwed(int ms, const char* when);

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

  // The longest an operation waits for other processes, in all.
  static constexpr int kWaitMs = 1000;
  // The owed removals' later and last tries (settleOwed) wait this long.
  static constexpr int kLastTriesMs = 500;
  // Idle connections kept for the next operations.
  static constexpr size_t kKeptConnections = 2;

 private:
  typedef std::pair<int64, int8> pairKey;
  typedef std::pair<dev_t, ino_t> fileId;
  // One connection on the file and the file it opened.
  struct link {
    dbUtils db;
    fileId file{0, 0};
  };
  // An operation's outcome on one connection: file_done, file_held,
  // file_failed, or replaced (the connection's file is no longer the one
  // at the path: open that one and run it again).
  enum enTry { try_done, try_held, try_failed, try_replaced };

  // Runs op(link&) -> enTry on a connection (pooled or opened), again on a
  // fresh one while the file was replaced and again while it is held,
  // until kWaitMs (ms when given) have passed since the call.
  template <class Op>
  enFile onFile(Op op, int ms = kWaitMs) IM_EXCLUDES(m_state);
  // One exclusive transaction on c: the owed removals but skip's, then
  // body(dbUtils&) -> bool, then the commit; the owed pairs it removed
  // (and skip) are no longer owed once it committed.
  template <class Body>
  enTry writeOn(link& c, const pairKey* skip, Body body) IM_EXCLUDES(m_state);
  // The rows of a read, newest per pair; the pair's alone when key is set.
  // A read that must see an owed removal land runs as a write.
  enTry readOn(link& c, const pairKey* key, std::vector<st_dbSysConfigBean>& out)
      IM_EXCLUDES(m_state);
  bool queryRows(dbUtils& db, const pairKey* key, std::vector<st_dbSysConfigBean>& out);
  // A connection from the pool, else a new one (opened is its outcome).
  std::unique_ptr<link> take(enTry& opened) IM_EXCLUDES(m_state);
  void give(std::unique_ptr<link> c) IM_EXCLUDES(m_state);
  // A connection on the file at the path, made, and re-keyed as needed.
  enTry open(std::unique_ptr<link>& out);
  // c on the file at path under phrase, readable under it; how it failed.
  enTry openUnder(link& c, const std::string& phrase);
  // The file moved from the built-in phrase to phrase, and c opened on it.
  enTry rekeyed(link& c, const std::string& phrase);
  enTry copyUnder(link& old, const std::string& phrase);
  // The table and its indexes, made when missing.
  enTry makeTable(link& c);
  bool owes(const pairKey* key) IM_EXCLUDES(m_state);
  std::vector<pairKey> owedBut(const pairKey* skip) IM_EXCLUDES(m_state);
  std::string path() const { return m_root + "public/imsys.db"; }

  const std::string m_root;
  // The pool and the owed removals: held around a few instructions only.
  CLocker m_state{lockLedger::innermost};
  std::vector<std::unique_ptr<link>> m_idle IM_GUARDED_BY(m_state);
  std::set<pairKey> m_owed IM_GUARDED_BY(m_state);
};

}  // namespace imsdk

#endif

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
//   holds no engine lock). The process's operations take turns on one
//   connection, in the order they come, and each waits - for its turn
//   (behind the process's other operations), then in SQLite's busy
//   handler (dbUtils::busyWait, under a dbUtils::busyBound) - for at most
//   kWaitMs in all, by the engine's clock; past that it answers file_held.
//   A oneBound makes several operations share one bound.
// - One row per (userID, type): every write runs in one exclusive
//   transaction that removes the pair's rows and, for a value, stores a
//   new one. A file that already holds several rows of a pair (written by
//   an earlier build) reads as its newest row, and the pair's next write
//   leaves one row. Row ids are never used twice (AUTOINCREMENT), so a row
//   written later always has a greater id.
// - A removal the file did not take, whatever the reason (held, full,
//   damaged, not opened), is owed for the rows it meant: those of its pair
//   up to the newest row id this process had seen in the file when it was
//   asked. A row written after it - by this process, another store of the
//   process or another process - has a greater id and is never touched. It
//   lands before the next read of its pair in this process (which answers
//   file_held while it cannot), with the store's next write, and at
//   settleOwed (the client's retries on its timer, the clients' stops, the
//   store's end and the process's exit). A child made by fork owes none of
//   its parent's removals and never uses its parent's connection: every
//   use (and the exit's tries) checks the process id first.
// - No write is lost to a re-key: the process that moves the file to the
//   deployment's phrase holds the old file's read lock from before its
//   copy until the copy has replaced it, and a writer checks, once it holds
//   the file's exclusive lock, that its connection's file - as its
//   descriptor has it - is still the one at the path (else it opens that
//   one and writes there).
#ifndef IMSDK_DBMGR_DBSYSCONFIG_DBSYSCONFIG_H
#define IMSDK_DBMGR_DBSYSCONFIG_DBSYSCONFIG_H

#include <atomic>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/imTypes.h"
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
  // connection.
  ~dbSysConfig() override;

  // What an operation on the file came to: done (in the file, or read from
  // it), held (another process held the file past the bound: nothing
  // changed, nothing read) or failed (the file cannot be opened, read or
  // written: a refused key file, a wrong phrase, a damaged or full file).
  enum enFile { file_done, file_held, file_failed };

  // eGetData (record; extra std::vector<int64>{userID, type}),
  // eGetAllDatas (vector), eUpdateData, eInsertData, eSetData (record),
  // eIsFindSysConfig and eDeleteData (extra as eGetData). A type is taken
  // as int8. False when the operation's int form answers 0.
  bool request(eFunctType type, void* data, void* extra) override;

  // The int forms: 0 unless the file was read or written (below).
  // Fills userID, type and value when the pair is stored; 1 either way.
  int getSysConfig(int64 userID, int8 type, st_dbSysConfigBean& cfg);
  // Appends one row per stored pair, in the order the pairs were last
  // written.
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

  typedef std::pair<int64, int8> pairKey;
  // The outcome forms, for callers that answer with the outcome. found
  // tells whether the pair is stored, value its newest row's value.
  enFile read(int64 userID, int8 type, bool& found, std::string& value);
  // The stored ones of keys, read together in one transaction: out gets
  // the newest row of each pair that is stored, in the order of keys.
  enFile readEach(const std::vector<pairKey>& keys, std::vector<st_dbSysConfigBean>& out);
  enFile set(const st_dbSysConfigBean& row);
  // Every row in one transaction: all of them stored, or none.
  enFile setEach(const std::vector<st_dbSysConfigBean>& rows);
  // The pair's value, which becomes row.value when none is stored, into
  // stored: a first value that is never made twice. added, when given,
  // tells whether row.value was stored now.
  enFile keepFirst(const st_dbSysConfigBean& row, std::string& stored, bool* added = nullptr);
  // Removes the pair's rows; any outcome but file_done leaves the removal
  // owed (above). Why the file did not take it: failure().
  enFile remove(int64 userID, int8 type);
  // The owed removals' tries, for at most ms; true when none is owed
  // afterwards. What lands is logged with when ("on a later try", "at
  // exit"); when final, what does not land too ("never landed").
  bool settleOwed(int ms, const char* when, bool final = false);
  // Why the calling thread's last operation answered file_failed (no
  // secret in it).
  static std::string failure();

  // Over its scope, a file held past the bound costs the calling thread's
  // operations on it one bound in all: once one of them has waited that
  // long in vain, each later one tries once without waiting. A login's
  // reads and writes of the settings share one bound so. Scopes do not
  // nest (the outer one holds).
  class oneBound {
   public:
    oneBound();
    ~oneBound();
    // Ends the scope here: the calling thread's later operations are no
    // longer its (spent() stays as it is), and a new oneBound may begin.
    void end();
    // What the scope's operations have taken so far, in ms.
    int64 spent() const { return m_spent; }
    oneBound(const oneBound&) = delete;
    oneBound& operator=(const oneBound&) = delete;

   private:
    friend class dbSysConfig;
    int64 m_spent = 0;
    bool m_waited = false;  // an operation waited the whole bound in vain
    bool m_active;
  };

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

  // The longest an operation waits for its turn and for other processes,
  // in all.
  static constexpr int kWaitMs = 1000;
  // The owed removals' later and last tries (settleOwed) wait this long.
  static constexpr int kLastTriesMs = 500;

 private:
  struct processState;
  struct owedRemoval;

  // The state of the calling process: made afresh in a child made by fork
  // (the parent's is left as it was, never used, closed or freed there).
  processState& here();
  // Keeps a parent's state found in a child: never used, closed or freed.
  static void forsake(processState* parents);
  // Takes the turn and runs op(processState&, dbUtils&) -> enFile on the
  // process's connection (opened when it is not), again after a re-open
  // while the file at the path was replaced and again while it is held,
  // until the bound (ms; none under a oneBound another operation spent) is
  // spent.
  template <class Op>
  enFile onFile(Op op, int ms = kWaitMs);
  // One exclusive transaction: the owed removals, then body(dbUtils&) ->
  // bool, then the commit; the owed removals it ran are crossed off once it
  // committed (and logged as landed with when).
  template <class Body>
  enFile writeOn(processState& s, dbUtils& db, Body body,
                 const char* when = "with a later write of the settings");
  // The rows of a read, newest per pair: of keys, or of every pair when
  // keys is null. A read of a pair with an owed removal runs as a write.
  enFile readOn(processState& s, dbUtils& db, const std::vector<pairKey>* keys,
                std::vector<st_dbSysConfigBean>& out);
  // db on the file at the path, made, and re-keyed as needed.
  enFile open(dbUtils& db);
  // db on the file at path under phrase, readable under it; how it failed.
  enFile openUnder(dbUtils& db, const std::string& phrase);
  // The file moved from the built-in phrase to phrase, and db opened on it.
  enFile rekeyed(dbUtils& db, const std::string& phrase);
  enFile copyUnder(dbUtils& old, const std::string& phrase);
  // The table and its indexes, made when missing.
  enFile makeTable(dbUtils& db);
  // The owed removals are given their last tries at the process's exit.
  void owesAtExit();
  std::string path() const { return m_root + "public/imsys.db"; }

  const std::string m_root;
  std::atomic<processState*> m_here;
};

}  // namespace imsdk

#endif

// dbUtils: one open SQLite connection of the engine. Every file is opened
// through the codec VFS, encrypted under the pass phrase given to open() or
// plain for an empty one. Reports failures as results, never throws, and
// keeps SQLite's error text for GetLastErrorMsg(). The statements of its
// commands are kept for reuse by their text (dbStatementCache) while the
// connection stays open, BEGIN, COMMIT and ROLLBACK among them.
//
// Other connections may read or write the same file (the plug-in's, the
// older core's, a second one of the engine): a statement that finds the
// file locked waits for it up to kBusyTimeoutMs before it fails busy (less
// within a busyBound), and a COMMIT that still fails busy is tried again
// before the transaction is rolled back.
//
// A connection is used by one thread at a time, and its owner sees to it:
// the user's files are used by their store sequence alone, which opens and
// closes them too (opened as oneThread, without SQLite's own mutex); the
// plug-in's files and the settings file under the lock of their
// connection. So close() never runs while another thread uses the
// connection. A transaction belongs to the connection: every statement run
// on it while one is open is part of it.
#ifndef IMSDK_DBMGR_DBUTILS_H
#define IMSDK_DBMGR_DBUTILS_H

#include <sqlite3.h>

#include <atomic>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/imTypes.h"
#include "dbMgr/dbDataReader.h"
#include "dbMgr/dbStatementCache.h"

namespace imsdk {

class dbCommand;
class storeSequence;
struct CryptKey;

class dbUtils {
 public:
  dbUtils();
  virtual ~dbUtils();

  // Who uses a connection: one thread only (SQLite's mutex is left out), or
  // several in turn (SQLite's full mutex kept).
  enum eThreads { sharedThreads, oneThread };

  // Whether an open may create a missing file.
  enum eCreate { mayCreate, mustExist };

  // Opens (creating when missing, unless mustExist) path under key; a null
  // or empty key opens a plain file. The file is opened once, through the
  // codec VFS's checked open (dbCodecVfs.h): a link, a FIFO or another
  // account's file at path or on the way to it fails the open, with the
  // refusal reported (ownerOnly). A wrong key is not detected here: the
  // first statement fails with "file is encrypted or is not a database".
  // An open connection is closed first.
  bool open(const char* path, const char* key, eThreads threads = sharedThreads,
            eCreate create = mayCreate);
  bool isOpen();
  void close();

  // Prepares sql (not kept for reuse), steps once, finalises; the finalise
  // result decides.
  bool excuteNonQuery(const char* sql);
  bool excuteNonQuery(dbCommand* cmd);
  // A reader over sql; one without rows when nothing could be prepared.
  dbDataReader excuteQuery(const char* sql);

  // Begins a transaction: true when it began one. False when a transaction
  // is open already (the caller's statements join it) or the BEGIN failed.
  bool beginTransaction();

  // A COMMIT that fails busy is tried again (kCommitTries in all, each
  // waiting up to the busy timeout); one that still fails is rolled back
  // and reported as false, so that no transaction is left open behind the
  // caller's back.
  bool commitTransaction();
  bool rollbackTransaction();
  // A transaction is open on the connection.
  bool inTransaction();
  // Transactions rolled back on the connections this object opened so far
  // (ROLLBACK, a COMMIT that failed, SQLite's own rollback after an I/O
  // error). A table created since the count was read may be gone again
  // when it has changed.
  unsigned long rollbacks() const { return m_rollbacks.load(); }
  // Transactions begun (beginTransaction) so far: with rollbacks(), tells
  // whether a write made inside an open transaction has committed - a
  // later one began and none rolled back since.
  unsigned long transactions() const { return m_transactions.load(); }
  const char* GetLastErrorMsg();

  // The sequence that owns the connection from now on (null: none, the
  // default): the test build stops the process when one of its statements
  // runs off that sequence (storeSequence::check).
  void boundTo(storeSequence* sequence) { m_sequence.store(sequence); }
  // The sequence that owns the connection (null: none).
  storeSequence* sequence() const { return m_sequence.load(); }
  // A posted task's savepoint, for the store sequence when it runs a
  // group's tasks again one by one: armed before the task runs inside the
  // group's transaction, opened by the task's first write, and ended after
  // the task - released when keep, else rolled back to first, which takes
  // back what the task wrote and nothing else. Nothing when the task wrote
  // nothing.
  void armSavepoint();
  void endSavepoint(bool keep);
  // The group's checkpoint, for the store sequence: what its tasks run one
  // by one left stands, and a later failure of the group goes back to it
  // (rollbackToCheckpoint) instead of to the group's start. Set once more,
  // it moves to where the group stands then. Within a transaction only.
  bool setCheckpoint();
  bool rollbackToCheckpoint();
  // The rows inserted into the file from now on are kept track of (by
  // table and rowid) until forgetInserts(), for the store sequence: a group
  // whose later file fails to commit takes them back with takeBackInserts()
  // (a DELETE of each, committed on its own; false when that failed).
  // Inserts are kept only while recordInserts(true) holds.
  void recordInserts(bool on);
  void forgetInserts();
  bool takeBackInserts();

  // -1 without a connection; 1 when the query sql yields a row, else 0.
  int isExistTable(const char* sql);
  // The same for the table called name, looked up with a bound value; -1
  // also when the lookup could not read the file.
  int hasTable(const std::string& name);
  // 1 when the schema the connection last read holds the table called
  // name, 0 when it does not, -1 without a connection. Reads no rows: a
  // table another connection made or dropped since may be missed.
  int knowsTable(const std::string& name);
  // Sets ids[n] = 0 for every table named prefix followed by the decimal n
  // (the per-conversation and per-group tables); tables without the prefix
  // are left out. Nothing without an open connection.
  void tableIds(const std::string& prefix, std::map<int64, int8>& ids);

  // Attaches the file at path (bound, never formatted into SQL) as alias
  // (letters, digits and '_' only). On an encrypted connection the file is
  // opened under the main database's key, on a plain one it is plain.
  bool attach(const char* path, const char* alias);
  bool detach(const char* alias);

  // Rewrites the open main file under key, in place; needs the connection
  // idle. A null or empty key is refused (false, nothing rewritten): no
  // re-key ever leaves a file plain. False when that fails: the file then
  // stays under its old key.
  bool rekey(const char* key);
  // Rewrites a plain file under key (an encrypted one fails: it is opened
  // without its key). decrypt turns a file encrypted under key into a plain
  // one. Both leave the file under its old key when they fail.
  static bool encrypt(const char* filename, const char* key);
  static bool decrypt(const char* filename, const char* key);

  // True for names that may be spliced into SQL as identifiers: a letter or
  // '_' followed by letters, digits and '_'.
  static bool isPlainName(const std::string& name);
  // Whether path is a plain SQLite file: its first 16 bytes are SQLite's
  // header text. Read through ownerOnly (non-blocking: a FIFO there is
  // refused, never waited for); false for anything it refuses.
  static bool isPlainFile(const std::string& path);

  // The statement of sql for a command, checked out of the connection's
  // cache (prepared when none is idle); returned with giveStatement, which
  // resets it and clears its bindings. See dbStatementCache.
  dbStatementCache::statement takeStatement(const char* sql);
  void giveStatement(const dbStatementCache::statement& s);
  // Statements prepared on the connections this object opened so far, kept
  // or not.
  unsigned long prepares();

  // Idle statements kept per connection, the most recently used: a
  // conversation's texts are run together, so a login's few hundred
  // conversations reuse a statement while their batch runs, and the texts
  // run once (a conversation's tables made) do not hold memory for the
  // rest of the session.
  static const size_t kKeptStatements = 64;
  // How long a statement waits for a file that another connection holds:
  // well above what a commit of a message batch takes.
  static const int kBusyTimeoutMs = 500;
  // How a connection waits for a file that another connection holds: as
  // SQLite's own busy time-out of kBusyTimeoutMs does, its sleeps growing
  // to 100 ms (the default); or in short sleeps (10 ms at most) until the
  // thread's busyBound is spent, so that a file another process takes in
  // spells (the settings file) is had in the first gap between them.
  enum eBusyWait { busyTimeout, busyPolls };
  void setBusyWait(eBusyWait how);
  // The busy handler of a connection (sqlite3_busy_handler): waits as the
  // connection's eBusyWait says (how: null for busyTimeout), never past
  // the thread's busyBound, and is a waiting point of the lock ledger.
  static int busyWait(void* how, int count);
  // COMMIT attempts before a transaction that keeps failing busy is rolled
  // back.
  static const int kCommitTries = 4;
  // Over its scope, the calling thread's statements wait for files that
  // other connections hold no more than ms in all, by the engine's clock
  // (tools::get_Startmsec): busyWait gives up once it is spent. Scopes
  // nest; an inner one never ends later than the one around it.
  class busyBound {
   public:
    explicit busyBound(int ms);
    ~busyBound();
    // Whether the calling thread's bound (if any) is spent.
    static bool spent();
    busyBound(const busyBound&) = delete;
    busyBound& operator=(const busyBound&) = delete;

   private:
    long long m_outer;
  };

  // The connection itself, for SQLite's own calls. Of a connection bound to
  // a sequence, taken on that sequence only (the test build stops the
  // process elsewhere): opened without SQLite's mutex, it must not be used
  // by another thread - not even for a read, whose end could end the
  // sequence's transaction under it.
  sqlite3* handle();
  // The key of the main file (for files that open while a statement runs);
  // null when the main file is not the codec's.
  const CryptKey* mainKey() { return m_mainKey.load(); }

  dbUtils(const dbUtils&) = delete;
  dbUtils& operator=(const dbUtils&) = delete;

 private:
  // The re-key itself; a null or empty key leaves the file plain (only
  // decrypt asks for that).
  bool rewriteUnder(const char* key);
  // Prepares sql and steps it once; SQLite's
  // result of finalising (SQLITE_OK when it ran), or of the step when that
  // found the file busy.
  int run(const char* sql);
  // Runs a statement without values (BEGIN, COMMIT, ROLLBACK) through the
  // statement cache, so that it is prepared once per connection: SQLITE_OK
  // when it ran, else the step's result.
  int runKept(const char* sql);
  static void onRollback(void* self);
  static void onRowChange(void* self, int op, const char* database, const char* table,
                          sqlite3_int64 rowid);
  // Before a statement that may write: opens an armed savepoint.
  void beforeWrite();
  friend class dbCommand;
  // The test build's check of the owning sequence.
  void onItsSequence(const char* entry) const;

  sqlite3* m_db;
  std::atomic<const CryptKey*> m_mainKey;
  std::atomic<unsigned long> m_rollbacks;
  std::atomic<unsigned long> m_transactions{0};
  dbStatementCache m_statements;
  std::atomic<unsigned long> m_plainPrepares;
  std::atomic<storeSequence*> m_sequence{nullptr};
  // The posted task's savepoint: none, armed or open (the sequence's own
  // state, touched on its thread only).
  enum savepointState { noSavepoint, savepointArmed, savepointOpen };
  savepointState m_savepoint = noSavepoint;
  // A checkpoint is open in the current transaction.
  bool m_checkpoint = false;
  // The rows inserted since forgetInserts(), per table (recordInserts),
  // and the table the last one went into.
  bool m_recording = false;
  std::vector<std::pair<std::string, std::vector<int64>>> m_inserted;
  size_t m_lastTable = 0;
};

}  // namespace imsdk

#endif

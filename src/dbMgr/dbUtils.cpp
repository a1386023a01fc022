// dbUtils: one SQLite connection opened through the codec VFS.
#include "dbMgr/dbUtils.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "common/lockLedger.h"
#include "common/ownerOnly.h"
#include "common/tools.h"
#include "dbMgr/dbCodec.h"
#include "dbMgr/dbCodecApi.h"
#include "dbMgr/dbCodecVfs.h"
#include "dbMgr/dbCommand.h"
#include "dbMgr/storeSequence.h"

namespace imsdk {

namespace {

// The calling thread's busyBound: when its waits must end, by the engine's
// clock (0: none).
thread_local long long t_busyDeadline = 0;

// The sleeps of busyWait, in ms: SQLite's own busy time-out's, and short
// polls.
const int kTimeoutSteps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
const int kPollSteps[] = {1, 2, 5, 5, 10};

template <size_t N>
int stepOf(const int (&steps)[N], int count) {
  return steps[std::min(static_cast<size_t>(count), N - 1)];
}

}  // namespace

dbUtils::busyBound::busyBound(int ms) : m_outer(t_busyDeadline) {
  const long long until = tools::get_Startmsec() + std::max(ms, 0);
  t_busyDeadline = m_outer != 0 ? std::min(m_outer, until) : until;
}

dbUtils::busyBound::~busyBound() { t_busyDeadline = m_outer; }

bool dbUtils::busyBound::spent() {
  return t_busyDeadline != 0 && t_busyDeadline - tools::get_Startmsec() <= 0;
}

dbUtils::dbUtils()
    : m_db(nullptr),
      m_mainKey(nullptr),
      m_rollbacks(0),
      m_statements(kKeptStatements),
      m_plainPrepares(0) {}

dbUtils::~dbUtils() { close(); }

void dbUtils::onRollback(void* self) { ++static_cast<dbUtils*>(self)->m_rollbacks; }

int dbUtils::busyWait(void* how, int count) {
  const bool polls = how != nullptr;
  int step = polls ? stepOf(kPollSteps, count) : stepOf(kTimeoutSteps, count);
  // Polls wait for the thread's bound alone; without one, and for the
  // time-out's steps, up to kBusyTimeoutMs per statement.
  if (!polls || t_busyDeadline == 0) {
    int waited = 0;
    for (int i = 0; i < count; ++i)
      waited += polls ? stepOf(kPollSteps, i) : stepOf(kTimeoutSteps, i);
    step = std::min(step, kBusyTimeoutMs - waited);
  }
  if (t_busyDeadline != 0)
    step =
        static_cast<int>(std::min<long long>(step, t_busyDeadline - tools::get_Startmsec()));
  if (step <= 0) return 0;
  // A wait inside a statement: the turns of the store's connections may
  // be held, no other lock.
  lockLedger::busyWait();
  sqlite3_sleep(step);
  return 1;
}

bool dbUtils::open(const char* path, const char* key, eThreads threads, eCreate create) {
  close();
  const char* vfs = codecVfsName();
  if (path == nullptr || vfs == nullptr) return false;
  CryptKey derived;
  size_t keyLen = key != nullptr ? strlen(key) : 0;
  if (DeriveKey(key, static_cast<int>(keyLen), &derived) != SQLITE_OK) return false;
  const int mutex = threads == oneThread ? SQLITE_OPEN_NOMUTEX : SQLITE_OPEN_FULLMUTEX;
  int rc;
  {
    // The key reaches the file before SQLite reads its header.
    CodecOpenScope scope(&derived);
    const int creating = create == mayCreate ? SQLITE_OPEN_CREATE : 0;
    rc = sqlite3_open_v2(path, &m_db, SQLITE_OPEN_READWRITE | creating | mutex, vfs);
  }
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    return false;
  }
  m_mainKey = codecFileKey(m_db, "main");
  sqlite3_busy_handler(m_db, &dbUtils::busyWait, nullptr);
  sqlite3_rollback_hook(m_db, &dbUtils::onRollback, this);
  // Temporary tables, sorts and statement journals stay in memory, so no
  // plain text spills to disk. Reads nothing of the file.
  sqlite3_exec(m_db, "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr);
  return true;
}

void dbUtils::setBusyWait(eBusyWait how) {
  // Any non-null argument makes busyWait poll.
  static int polls;
  if (m_db != nullptr)
    sqlite3_busy_handler(m_db, &dbUtils::busyWait, how == busyPolls ? &polls : nullptr);
}

void dbUtils::onItsSequence(const char* entry) const {
  storeSequence::check(m_sequence.load(), entry);
}

bool dbUtils::isOpen() {
  onItsSequence("dbUtils::isOpen");
  return m_db != nullptr;
}

sqlite3* dbUtils::handle() {
  onItsSequence("dbUtils::handle");
  return m_db;
}

void dbUtils::close() {
  // Statements still checked out keep the connection until they are
  // returned (sqlite3_close_v2), and are finalised then.
  m_statements.clear();
  if (m_db != nullptr) {
    sqlite3_rollback_hook(m_db, nullptr, nullptr);
    sqlite3_close_v2(m_db);
  }
  m_db = nullptr;
  m_mainKey = nullptr;
  m_recording = false;
  forgetInserts();
}

int dbUtils::run(const char* sql) {
  if (m_db == nullptr) return SQLITE_MISUSE;
  sqlite3_stmt* stmt = nullptr;
  ++m_plainPrepares;
  int rc = sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  if (stmt == nullptr) return SQLITE_OK;  // only blanks or comments
  {
    CodecOpenScope scope(m_mainKey.load());
    rc = sqlite3_step(stmt);
  }
  int finalized = sqlite3_finalize(stmt);
  // A busy step is reported as busy, whatever finalising makes of it.
  if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) return rc;
  return finalized;
}

int dbUtils::runKept(const char* sql) {
  dbStatementCache::statement s = takeStatement(sql);
  if (s.stmt == nullptr) return isOpen() ? SQLITE_ERROR : SQLITE_MISUSE;
  int rc;
  {
    CodecOpenScope scope(m_mainKey.load());
    rc = sqlite3_step(s.stmt);
  }
  giveStatement(s);
  return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

bool dbUtils::excuteNonQuery(const char* sql) {
  onItsSequence("dbUtils::excuteNonQuery");
  if (sql == nullptr) return false;
  beforeWrite();
  return run(sql) == SQLITE_OK;
}

bool dbUtils::excuteNonQuery(dbCommand* cmd) { return cmd != nullptr && cmd->excute(); }

dbDataReader dbUtils::excuteQuery(const char* sql) {
  onItsSequence("dbUtils::excuteQuery");
  sqlite3_stmt* stmt = nullptr;
  if (sql == nullptr || m_db == nullptr) return dbDataReader();
  ++m_plainPrepares;
  if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK) return dbDataReader();
  return dbDataReader(stmt);
}

dbStatementCache::statement dbUtils::takeStatement(const char* sql) {
  onItsSequence("dbUtils::takeStatement");
  if (m_db == nullptr) return dbStatementCache::statement();
  return m_statements.take(m_db, sql);
}

void dbUtils::giveStatement(const dbStatementCache::statement& s) {
  m_statements.give(m_db, s);
}

unsigned long dbUtils::prepares() { return m_statements.prepares() + m_plainPrepares.load(); }

void dbUtils::armSavepoint() { m_savepoint = savepointArmed; }

void dbUtils::beforeWrite() {
  if (m_savepoint != savepointArmed) return;
  m_savepoint = savepointOpen;
  if (runKept("SAVEPOINT task;") != SQLITE_OK) m_savepoint = noSavepoint;
}

void dbUtils::endSavepoint(bool keep) {
  const bool opened = m_savepoint == savepointOpen;
  m_savepoint = noSavepoint;
  if (!opened || !inTransaction()) return;
  if (!keep) {
    runKept("ROLLBACK TRANSACTION TO SAVEPOINT task;");
    // As after a rollback of the whole transaction, a table made since may
    // be gone.
    ++m_rollbacks;
  }
  runKept("RELEASE SAVEPOINT task;");
}

bool dbUtils::setCheckpoint() {
  if (!inTransaction()) return false;
  if (m_checkpoint && runKept("RELEASE SAVEPOINT checkpoint;") != SQLITE_OK) return false;
  m_checkpoint = runKept("SAVEPOINT checkpoint;") == SQLITE_OK;
  return m_checkpoint;
}

bool dbUtils::rollbackToCheckpoint() {
  if (!m_checkpoint || !inTransaction()) return false;
  if (runKept("ROLLBACK TRANSACTION TO SAVEPOINT checkpoint;") != SQLITE_OK) return false;
  // As after a rollback of the whole transaction, a table made since may be
  // gone.
  ++m_rollbacks;
  return true;
}

bool dbUtils::beginTransaction() {
  onItsSequence("dbUtils::beginTransaction");
  // Inside an open transaction the caller's statements join it: a BEGIN
  // could only fail.
  if (inTransaction()) return false;
  // A checkpoint ended with the transaction it was set in.
  m_checkpoint = false;
  if (runKept("BEGIN TRANSACTION;") != SQLITE_OK) return false;
  ++m_transactions;
  return true;
}

bool dbUtils::commitTransaction() {
  onItsSequence("dbUtils::commitTransaction");
  int rc = SQLITE_BUSY;
  for (int i = 0; i < kCommitTries && (rc == SQLITE_BUSY || rc == SQLITE_LOCKED); ++i)
    rc = runKept("COMMIT TRANSACTION;");
  if (rc == SQLITE_OK) return true;
  // SQLite may have rolled it back itself.
  if (inTransaction()) rollbackTransaction();
  return false;
}

bool dbUtils::rollbackTransaction() {
  onItsSequence("dbUtils::rollbackTransaction");
  return runKept("ROLLBACK TRANSACTION;") == SQLITE_OK;
}

bool dbUtils::inTransaction() { return m_db != nullptr && sqlite3_get_autocommit(m_db) == 0; }

void dbUtils::onRowChange(void* self, int op, const char* database, const char* table,
                          sqlite3_int64 rowid) {
  auto* me = static_cast<dbUtils*>(self);
  if (!me->m_recording || op != SQLITE_INSERT || std::strcmp(database, "main") != 0) return;
  std::vector<std::pair<std::string, std::vector<int64>>>& tables = me->m_inserted;
  // Rows mostly come table after table: the last one is looked at first.
  size_t at = me->m_lastTable;
  if (at >= tables.size() || tables[at].first != table) {
    at = 0;
    while (at < tables.size() && tables[at].first != table) ++at;
    if (at == tables.size()) tables.emplace_back(table, std::vector<int64>());
    me->m_lastTable = at;
  }
  tables[at].second.push_back(rowid);
}

void dbUtils::recordInserts(bool on) {
  onItsSequence("dbUtils::recordInserts");
  if (m_db == nullptr) return;
  m_recording = on;
  sqlite3_update_hook(m_db, on ? &dbUtils::onRowChange : nullptr, on ? this : nullptr);
  if (!on) forgetInserts();
}

void dbUtils::forgetInserts() {
  m_inserted.clear();
  m_lastTable = 0;
}

bool dbUtils::takeBackInserts() {
  if (m_inserted.empty()) return true;
  const bool recording = m_recording;
  m_recording = false;
  bool ok = beginTransaction();
  for (const auto& t : m_inserted) {
    // The names are the file's own tables.
    if (!ok || !isPlainName(t.first)) continue;
    dbCommand cmd(this, ("delete from " + t.first + " where rowid = ?").c_str());
    for (int64 rowid : t.second) ok = ok && cmd.bindParam(1, rowid) && cmd.excute();
  }
  if (ok) {
    ok = commitTransaction();
  } else if (inTransaction()) {
    rollbackTransaction();
  }
  forgetInserts();
  m_recording = recording;
  return ok;
}

// SQLite now words SQLITE_NOTADB as "file is not a database"; the engine
// reports a wrong or missing key with its established text.
const char* dbUtils::GetLastErrorMsg() {
  if (m_db == nullptr) return "";
  if (sqlite3_errcode(m_db) == SQLITE_NOTADB) return "file is encrypted or is not a database";
  return sqlite3_errmsg(m_db);
}

int dbUtils::isExistTable(const char* sql) {
  if (!isOpen()) return -1;
  dbDataReader reader = excuteQuery(sql);
  return reader.read() ? 1 : 0;
}

int dbUtils::hasTable(const std::string& name) {
  if (!isOpen()) return -1;
  dbCommand cmd(this, "select * from sqlite_master where type ='table' and name = ?");
  if (!cmd.bindParam(1, name)) return -1;
  dbDataReader reader = cmd.excuteReader();
  if (reader.read()) return 1;
  return reader.ok() ? 0 : -1;
}

int dbUtils::knowsTable(const std::string& name) {
  if (m_db == nullptr) return -1;
  // A look-up in the schema's tables by name (a view is not a table).
  return sqlite3_table_column_metadata(m_db, "main", name.c_str(), nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr) == SQLITE_OK
             ? 1
             : 0;
}

void dbUtils::tableIds(const std::string& prefix, std::map<int64, int8>& ids) {
  if (!isOpen()) return;
  dbDataReader r = excuteQuery("select tbl_name from sqlite_master where type ='table'");
  while (r.read()) {
    std::string name;
    r.getColumnValue(0, name);
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    ids[tools::atoint64(name.c_str() + prefix.size())] = 0;
  }
}

bool dbUtils::attach(const char* path, const char* alias) {
  if (path == nullptr || alias == nullptr || !isOpen() || !isPlainName(alias)) return false;
  std::string sql = std::string("ATTACH DATABASE ? AS ") + alias;
  dbCommand cmd(this, sql.c_str());
  return cmd.bindParam(1, path) && cmd.excute();
}

bool dbUtils::detach(const char* alias) {
  if (alias == nullptr || !isOpen() || !isPlainName(alias)) return false;
  // A kept statement on the file would hold it attached.
  m_statements.clear();
  return excuteNonQuery((std::string("DETACH DATABASE ") + alias).c_str());
}

bool dbUtils::rekey(const char* key) {
  // An empty phrase means a plain file to the codec: never by this call.
  if (key == nullptr || key[0] == '\0') return false;
  return rewriteUnder(key);
}

bool dbUtils::rewriteUnder(const char* key) {
  if (m_db == nullptr) return false;
  int keyLen = key != nullptr ? static_cast<int>(strlen(key)) : 0;
  m_statements.clear();  // every page is rewritten: no statement may hold one
  if (sqlite3_rekey(m_db, keyLen > 0 ? key : nullptr, keyLen) != SQLITE_OK) return false;
  m_mainKey = codecFileKey(m_db, "main");
  return true;
}

bool dbUtils::encrypt(const char* filename, const char* key) {
  dbUtils db;
  return db.open(filename, nullptr) && db.rekey(key);
}

bool dbUtils::decrypt(const char* filename, const char* key) {
  dbUtils db;
  return db.open(filename, key) && db.rewriteUnder(nullptr);
}

bool dbUtils::isPlainFile(const std::string& path) {
  static const char kPlainHeader[16] = "SQLite format 3";  // with its terminator
  const int fd = ownerOnly::open(path, O_RDONLY);
  if (fd < 0) return false;
  char head[sizeof(kPlainHeader)];
  const int64 got = tools::readUpTo(fd, head, sizeof(head));
  ::close(fd);
  return got == static_cast<int64>(sizeof(head)) &&
         memcmp(head, kPlainHeader, sizeof(head)) == 0;
}

bool dbUtils::isPlainName(const std::string& name) {
  if (name.empty()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (!letter && (i == 0 || c < '0' || c > '9')) return false;
  }
  return true;
}

}  // namespace imsdk

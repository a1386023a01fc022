// dbCommand: prepared statement with typed bindings.
#include "dbMgr/dbCommand.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "dbMgr/dbCodecVfs.h"
#include "dbMgr/dbUtils.h"

namespace imsdk {

dbCommand::dbCommand(dbUtils* db)
    : m_db(db), m_stmt(nullptr), m_moreText(false), m_changes(0) {}

dbCommand::dbCommand(dbUtils* db, const char* sql)
    : m_db(db), m_stmt(nullptr), m_moreText(false), m_changes(0) {
  setCommandText(sql);
}

dbCommand::~dbCommand() { clear(); }

bool dbCommand::setCommandText(const char* sql) {
  clear();
  if (sql == nullptr || m_db == nullptr) return false;
  // Empty without an open connection (looked at under the connection's
  // lock, taken once).
  dbStatementCache::statement s = m_db->takeStatement(sql);
  if (s.stmt == nullptr) return false;
  m_stmt = s.stmt;
  m_moreText = s.moreText;
  m_taken = s;
  return true;
}

namespace {

// The first word of sql after blanks, empty statements (";") and
// comments, upper-cased.
std::string firstWord(const char* sql) {
  const char* p = sql;
  for (;;) {
    while (isspace(static_cast<unsigned char>(*p)) || *p == ';') ++p;
    if (p[0] == '-' && p[1] == '-') {
      while (*p != '\0' && *p != '\n') ++p;
    } else if (p[0] == '/' && p[1] == '*') {
      const char* end = strstr(p + 2, "*/");
      p = end != nullptr ? end + 2 : p + strlen(p);
    } else {
      break;
    }
  }
  std::string word;
  for (; isalpha(static_cast<unsigned char>(*p)); ++p)
    word += static_cast<char>(toupper(static_cast<unsigned char>(*p)));
  return word;
}

}  // namespace

bool dbCommand::mayOnlyRead() const {
  if (m_moreText) return false;
  if (m_stmt == nullptr) return true;
  // SQLite calls transaction control, ATTACH and DETACH read-only too, and
  // a PRAGMA may change the connection while it answers a row: only a
  // query that reads rows passes.
  // (The text is looked at last: a write is told apart without it.)
  if (sqlite3_stmt_readonly(m_stmt) == 0 || sqlite3_column_count(m_stmt) == 0) return false;
  const std::string word = firstWord(sqlite3_sql(m_stmt));
  return word == "SELECT" || word == "WITH" || word == "VALUES";
}

dbCommand::rowScope::rowScope(dbCommand& cmd) : m_cmd(cmd) { m_cmd.m_inRow = true; }

dbCommand::rowScope::~rowScope() {
  // The texts bound in place are the caller's: none stays bound past it.
  if (m_cmd.m_stmt != nullptr) sqlite3_clear_bindings(m_cmd.m_stmt);
  m_cmd.m_taken.unbound = true;
  m_cmd.m_inRow = false;
}

sqlite3_stmt* dbCommand::toBind() {
  m_taken.unbound = false;
  return m_stmt;
}

sqlite3_destructor_type dbCommand::textBinding() const {
  return m_inRow ? SQLITE_STATIC : SQLITE_TRANSIENT;
}

bool dbCommand::bindParam(int index, const char* value) {
  if (value == nullptr || m_stmt == nullptr) return false;
  return sqlite3_bind_text64(toBind(), index, value, strlen(value), SQLITE_TRANSIENT,
                             SQLITE_UTF8) == SQLITE_OK;
}

bool dbCommand::bindParam(int index, const std::string& value) {
  return m_stmt != nullptr && sqlite3_bind_text64(toBind(), index, value.data(), value.size(),
                                                  textBinding(), SQLITE_UTF8) == SQLITE_OK;
}

bool dbCommand::bindParam(int index, std::string&& value) {
  // A temporary is gone before the row runs: copied, but for an empty
  // text, bound from a literal that lives on (the same empty text, without
  // SQLite taking room for a copy).
  const bool empty = value.empty();
  return m_stmt != nullptr &&
         sqlite3_bind_text64(toBind(), index, empty ? "" : value.data(), value.size(),
                             empty ? SQLITE_STATIC : SQLITE_TRANSIENT,
                             SQLITE_UTF8) == SQLITE_OK;
}

bool dbCommand::bindParam(int index, int32 value) {
  return bindParam(index, static_cast<int64>(value));
}

bool dbCommand::bindParam(int index, int64 value) {
  return m_stmt != nullptr && sqlite3_bind_int64(toBind(), index, value) == SQLITE_OK;
}

bool dbCommand::bindParam(int index, double value) {
  return m_stmt != nullptr && sqlite3_bind_double(toBind(), index, value) == SQLITE_OK;
}

bool dbCommand::bindParam(int index, unsigned char* value, int len) {
  return value != nullptr && m_stmt != nullptr &&
         sqlite3_bind_blob(toBind(), index, value, len, SQLITE_STATIC) == SQLITE_OK;
}

bool dbCommand::excute() {
  if (m_stmt == nullptr) return false;
  if (!mayOnlyRead()) m_db->beforeWrite();
  // An ATTACH run here opens its file under the connection's key.
  CodecOpenScope scope(m_db->mainKey());
  sqlite3_step(m_stmt);
  m_changes = sqlite3_changes(sqlite3_db_handle(m_stmt));
  return sqlite3_reset(m_stmt) == SQLITE_OK;
}

dbDataReader dbCommand::excuteReader() {
  if (m_stmt == nullptr) return dbDataReader();
  dbDataReader reader(m_db, m_taken);
  m_stmt = nullptr;
  m_moreText = false;
  m_taken = dbStatementCache::statement();
  return reader;
}

void dbCommand::clear() {
  if (m_stmt != nullptr) m_db->giveStatement(m_taken);
  m_stmt = nullptr;
  m_moreText = false;
  m_taken = dbStatementCache::statement();
}

}  // namespace imsdk

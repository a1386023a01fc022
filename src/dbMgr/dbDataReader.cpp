// dbDataReader: cursor over one prepared statement.
#include "dbMgr/dbDataReader.h"

#include <cstring>
#include <utility>

#include "dbMgr/dbUtils.h"

namespace imsdk {

namespace {

// Copies text (may be null) with its terminator, truncated to size bytes.
void copyBounded(const char* text, char* out, size_t size) {
  // A null text, such as a NULL column, returns before anything is written: out keeps what the
  // caller had in it, without even a terminator.
  if (text == nullptr || out == nullptr || size == 0) return;
  size_t n = strlen(text);
  // One byte is kept for the terminator: "hello" into 4 bytes gives "hel" and the zero.
  if (n >= size) n = size - 1;
  memcpy(out, text, n);
  out[n] = '\0';
}

}  // namespace

// Starts as failed, so that ok() tells a reader without a statement from a query that matched no
// rows.
dbDataReader::dbDataReader() : m_stmt(nullptr), m_owner(nullptr), m_failed(true) {}

dbDataReader::dbDataReader(sqlite3_stmt* stmt)
    : m_stmt(stmt), m_owner(nullptr), m_failed(stmt == nullptr) {}

dbDataReader::dbDataReader(dbUtils* owner, const dbStatementCache::statement& s)
    : m_stmt(s.stmt), m_owner(owner), m_taken(s), m_failed(s.stmt == nullptr) {}

dbDataReader::dbDataReader(dbDataReader&& other) noexcept
    : m_stmt(other.m_stmt),
      m_owner(other.m_owner),
      m_taken(other.m_taken),
      m_failed(other.m_failed) {
  // The source must forget the statement, or both destructors would give it back. With m_stmt null
  // its read() is false and its close() does nothing.
  other.m_stmt = nullptr;
  other.m_owner = nullptr;
}

dbDataReader& dbDataReader::operator=(dbDataReader&& other) noexcept {
  if (this != &other) {
    // The statement held so far is given up before its members are overwritten, or nothing would
    // release it. The self-check above keeps a self-move from closing the very statement it should
    // keep.
    close();
    m_stmt = other.m_stmt;
    m_owner = other.m_owner;
    m_taken = other.m_taken;
    m_failed = other.m_failed;
    other.m_stmt = nullptr;
    other.m_owner = nullptr;
  }
  return *this;
}

dbDataReader::~dbDataReader() { close(); }

bool dbDataReader::read() {
  if (m_stmt == nullptr) return false;
  int rc = sqlite3_step(m_stmt);
  // SQLITE_DONE is the normal end and no failure. The flag is not reset by later steps, so one
  // ok() after the loop covers all rows. Stop at the first false: SQLite starts a finished
  // statement over when it is stepped again.
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) m_failed = true;
  return rc == SQLITE_ROW;
}

void dbDataReader::close() {
  if (m_stmt != nullptr && m_owner != nullptr) {
    // The whole m_taken goes back, not just the pointer, as the cache handed it out. Clearing both
    // pointers below makes a second close(), or the destructor after it, harmless.
    m_owner->giveStatement(m_taken);
  } else if (m_stmt != nullptr) {
    sqlite3_finalize(m_stmt);
  }
  m_stmt = nullptr;
  m_owner = nullptr;
}

int dbDataReader::columnCount() {
  return m_stmt != nullptr ? sqlite3_column_count(m_stmt) : 0;
}

bool dbDataReader::getColumnName(int column, std::string& columnName) {
  const char* name = m_stmt != nullptr ? sqlite3_column_name(m_stmt, column) : nullptr;
  if (name == nullptr) return false;
  columnName = name;
  return true;
}

bool dbDataReader::getColumnName(int column, char* columnName, size_t size) {
  if (columnName == nullptr) return false;
  if (m_stmt != nullptr) copyBounded(sqlite3_column_name(m_stmt, column), columnName, size);
  return true;
}

SQLITE_DATATYPE dbDataReader::getColumnType(int column) {
  if (m_stmt == nullptr) return SQLITE_DATATYPE_NULL;
  // Ask for the type before reading the value: a read that converts the column leaves SQLite's
  // type answer undefined.
  return static_cast<SQLITE_DATATYPE>(sqlite3_column_type(m_stmt, column));
}

void dbDataReader::getColumnValue(int column, char* value, size_t size) {
  if (value == nullptr || m_stmt == nullptr) return;
  copyBounded(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column)), value, size);
}

void dbDataReader::getColumnValue(int column, std::string& value) {
  if (m_stmt == nullptr) return;
  const unsigned char* text = sqlite3_column_text(m_stmt, column);
  if (text == nullptr) return;
  // The length is asked for after sqlite3_column_text, so it counts the bytes of the UTF-8 text
  // just produced. Zero bytes inside the text are kept, whereas the char* form stops at the first.
  value.assign(reinterpret_cast<const char*>(text), sqlite3_column_bytes(m_stmt, column));
}

void dbDataReader::getColumnValue(int column, int32& value) {
  value = m_stmt != nullptr ? sqlite3_column_int(m_stmt, column) : 0;
}

void dbDataReader::getColumnValue(int column, int16& value) {
  int32 wide = 0;
  getColumnValue(column, wide);
  value = static_cast<int16>(wide);
}

void dbDataReader::getColumnValue(int column, int8& value) {
  int32 wide = 0;
  getColumnValue(column, wide);
  // Only the low 8 bits remain: 300 becomes 44.
  value = static_cast<int8>(wide);
}

void dbDataReader::getColumnValue(int column, int64& value) {
  value = m_stmt != nullptr ? sqlite3_column_int64(m_stmt, column) : 0;
}

void dbDataReader::getColumnValue(int column, double& value) {
  value = m_stmt != nullptr ? sqlite3_column_double(m_stmt, column) : 0;
}

const unsigned char* dbDataReader::getBlobValue(int column, int& len) {
  len = 0;
  if (m_stmt == nullptr) return nullptr;
  len = sqlite3_column_bytes(m_stmt, column);
  // SQLite also gives a null pointer for a blob of length zero, so null with len 0 does not tell
  // an empty blob from NULL.
  return static_cast<const unsigned char*>(sqlite3_column_blob(m_stmt, column));
}

}  // namespace imsdk

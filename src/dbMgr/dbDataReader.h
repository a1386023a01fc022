// dbDataReader: one result cursor over a prepared statement that it owns.
// Returned by value from dbUtils::excuteQuery and dbCommand::excuteReader;
// move-only, so the statement is finalised, or returned to the connection
// it was checked out of, exactly once.
#ifndef IMSDK_DBMGR_DBDATAREADER_H
#define IMSDK_DBMGR_DBDATAREADER_H

#include <sqlite3.h>

#include <cstddef>
#include <string>

#include "common/imTypes.h"
#include "dbMgr/dbStatementCache.h"

namespace imsdk {

class dbUtils;

// Type of a value in the current row; SQLite's fundamental type numbers.
enum SQLITE_DATATYPE {
  SQLITE_DATATYPE_INTEGER = 1,
  SQLITE_DATATYPE_FLOAT = 2,
  SQLITE_DATATYPE_TEXT = 3,
  SQLITE_DATATYPE_BLOB = 4,
  SQLITE_DATATYPE_NULL = 5
};

class dbDataReader {
 public:
  dbDataReader();
  // Takes ownership of stmt (may be null: a reader with no rows).
  explicit dbDataReader(sqlite3_stmt* stmt);
  // Borrows the statement s, checked out of owner's cache; close() returns
  // it there.
  dbDataReader(dbUtils* owner, const dbStatementCache::statement& s);
  dbDataReader(dbDataReader&& other) noexcept;
  dbDataReader& operator=(dbDataReader&& other) noexcept;
  virtual ~dbDataReader();

  // Steps to the next row; true only when a row is available.
  bool read();
  // False for a reader without a statement (nothing could be prepared) and
  // once a step failed (a file another connection holds past the busy
  // timeout, an I/O error): the rows read are then not the whole answer.
  bool ok() const { return !m_failed; }
  // Finalises or returns the statement; further reads are false.
  void close();
  int columnCount();

  // Column indices are 0-based. The char* forms copy at most size bytes
  // with the terminator, truncating longer texts.
  bool getColumnName(int column, char* columnName, size_t size);
  // The whole name; false without a statement or a name.
  bool getColumnName(int column, std::string& columnName);
  SQLITE_DATATYPE getColumnType(int column);
  void getColumnValue(int column, char* value, size_t size);
  // A NULL value leaves the string unchanged.
  void getColumnValue(int column, std::string& value);
  // Integer and real reads; NULL reads as 0. The narrow forms read 32 bits
  // and then narrow.
  void getColumnValue(int column, int32& value);
  void getColumnValue(int column, int16& value);
  void getColumnValue(int column, int8& value);
  void getColumnValue(int column, int64& value);
  void getColumnValue(int column, double& value);
  // Sets len first; the bytes stay valid until the next read() or close().
  const unsigned char* getBlobValue(int column, int& len);

  dbDataReader(const dbDataReader&) = delete;
  dbDataReader& operator=(const dbDataReader&) = delete;

 private:
  sqlite3_stmt* m_stmt;
  dbUtils* m_owner;                     // null: the reader owns m_stmt
  dbStatementCache::statement m_taken;  // what close() gives back
  bool m_failed;
};

}  // namespace imsdk

#endif

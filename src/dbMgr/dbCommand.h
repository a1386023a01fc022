// dbCommand: one prepared statement on a dbUtils connection with typed,
// 1-based parameter bindings. Values reach SQL only through these bindings.
// The statement is checked out of the connection's cache for the command's
// use and returned (reset, unbound) when the command is cleared or hands
// it to a reader, which returns it when it closes.
#ifndef IMSDK_DBMGR_DBCOMMAND_H
#define IMSDK_DBMGR_DBCOMMAND_H

#include <sqlite3.h>

#include <string>

#include "common/imTypes.h"
#include "dbMgr/dbDataReader.h"

namespace imsdk {

class dbUtils;

class dbCommand {
 public:
  explicit dbCommand(dbUtils* db);
  dbCommand(dbUtils* db, const char* sql);
  virtual ~dbCommand();

  // Prepares sql, or takes its kept statement (replacing any earlier one);
  // false for a null text, a closed connection or a preparing error.
  bool setCommandText(const char* sql);

  // Each returns whether SQLite accepted the binding. Texts are copied at
  // once, except a std::string that is not a temporary inside excuteRow; a
  // null text binds nothing and returns false.
  bool bindParam(int index, const char* value);
  bool bindParam(int index, const std::string& value);
  bool bindParam(int index, std::string&& value);
  bool bindParam(int index, int32 value);
  bool bindParam(int index, int64 value);
  bool bindParam(int index, double value);
  // The bytes are not copied: the caller keeps them alive until the
  // statement has run. A null value returns false.
  bool bindParam(int index, unsigned char* value, int len);

  // Steps once and resets; true when the reset reports success (it carries
  // the step's error). Bindings stay for a rebind-and-run loop.
  bool excute();
  // Binds one row with bind(*this) and runs it as excute() does: true when
  // both succeeded. The row's texts are bound where they are, not copied:
  // bind may only bind values that outlive this call. The row's values are
  // unbound at the end.
  template <class Bind>
  bool excuteRow(Bind bind) {
    rowScope row(*this);
    return bind(*this) && excute();
  }
  // Rows the last excute() of an INSERT, UPDATE or DELETE changed (0 for
  // an INSERT OR IGNORE of a key already stored).
  int changedRows() const { return m_changes; }
  // Hands the statement to a reader for a query with bound values; the
  // command is empty afterwards.
  dbDataReader excuteReader();
  // Returns the statement, if one is prepared, to the connection.
  void clear();
  // True for one query that only reads rows: a SELECT, WITH or VALUES
  // statement that SQLite holds read-only and that returns columns, with
  // nothing but blanks and ";" after it; true also when nothing is
  // prepared (running that reads nothing). False for everything else:
  // writes, transaction control, ATTACH, DETACH, PRAGMA, a second
  // statement. The guard for SQL text that comes from a caller.
  bool mayOnlyRead() const;

  dbCommand(const dbCommand&) = delete;
  dbCommand& operator=(const dbCommand&) = delete;

 private:
  // One row of excuteRow: texts bound in place, the bindings cleared at the
  // end.
  class rowScope {
   public:
    explicit rowScope(dbCommand& cmd);
    ~rowScope();
    rowScope(const rowScope&) = delete;
    rowScope& operator=(const rowScope&) = delete;

   private:
    dbCommand& m_cmd;
  };

  // How a text is bound: copied, or in place inside a row of excuteRow.
  sqlite3_destructor_type textBinding() const;
  // The statement to bind a value to; it holds bindings from now on.
  sqlite3_stmt* toBind();

  dbUtils* m_db;
  sqlite3_stmt* m_stmt;
  bool m_moreText;                      // the prepared text went on after the first statement
  dbStatementCache::statement m_taken;  // what clear() gives back
  int m_changes;
  bool m_inRow = false;  // texts are bound in place
};

}  // namespace imsdk

#endif

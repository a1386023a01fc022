// dbPatchSql: the statements that the upgrade steps share: schema
// listings, column lists and the copy of rows between two layouts by the
// columns they share. Their transactions are DbTranscationHelper guards
// that roll back unless the work succeeded.
// Table names spliced into SQL come from the files' own schema and are
// checked with dbUtils::isPlainName first; values are always bound.
#ifndef IMSDK_DBMGR_DBPATCH_DBPATCHSQL_H
#define IMSDK_DBMGR_DBPATCH_DBPATCHSQL_H

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

namespace imsdk {

class dbUtils;

namespace dbpatchsql {

// Number of newest messages kept in a conversation's working table.
const int kWorkingMessages = 5000;

// The tables of a schema ("main" or an attached alias) other than
// "sqlite_sequence", in schema order; names unusable in SQL are left out.
std::vector<std::string> tables(dbUtils* db, const std::string& schema = "main");
bool hasTable(dbUtils* db, const std::string& schema, const std::string& table);
// The table's column names in order; empty when it does not exist.
std::vector<std::string> columns(dbUtils* db, const std::string& schema,
                                 const std::string& table);
bool hasColumn(const std::vector<std::string>& cols, const std::string& name);
// The names of `from` that `to` has as well, in the order of `to`, joined by
// ','; empty when they share none.
std::string sharedColumns(const std::vector<std::string>& from,
                          const std::vector<std::string>& to);
// The CREATE statement of a conversation table in the current layout, for
// the (possibly schema-qualified) name.
std::string messageTableSql(const std::string& name);
// The current conversation table's columns.
const std::vector<std::string>& messageColumns();
bool startsWith(const std::string& text, const char* prefix);
// Runs each statement; false at the first that fails.
bool run(dbUtils* db, const std::vector<std::string>& statements);
// "drop table if exists" for each name, in order; false at the first
// failure (a missing table is no failure).
bool dropTables(dbUtils* db, const std::vector<std::string>& names);

// A raw statement owned by its scope, for copies that move column values
// between files with their storage class intact.
struct StmtFree {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
typedef std::unique_ptr<sqlite3_stmt, StmtFree> StmtPtr;
// Null when the statement cannot be prepared.
StmtPtr prepare(dbUtils* db, const std::string& sql);
// Steps an INSERT or UPDATE once and resets it for the next bindings.
bool stepOnce(sqlite3_stmt* stmt);

}  // namespace dbpatchsql

}  // namespace imsdk

#endif

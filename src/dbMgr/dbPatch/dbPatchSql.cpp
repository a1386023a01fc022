// dbPatchSql: statements shared by the upgrade steps.
#include "dbMgr/dbPatch/dbPatchSql.h"

#include <strings.h>

#include "common/processWide.h"
#include "dbMgr/dbCommand.h"
#include "dbMgr/dbUtils.h"

namespace imsdk {

namespace dbpatchsql {

namespace {

// The message table of the current layout; the two runs of blanks belong to
// the established text.
const char kMessageCreate[] =
    "(toUserID BIGINT, fromeUserID BIGINT,body VARCHAR(8000), msgType INTEGER, msgID BIGINT PRIMARY "
    "KEY, lastMsgID BIGINT,                     time_ BIGINT, burnAfterReading INTEGER, status "
    "INTEGER,targetID BIGINT, msgProperties VARCHAR(1024), year_ INTEGER, mon INTEGER, day_ INTEGER, "
    "                    limitRange VARCHAR(256), formate VARCHAR(256), activeType INTEGER, "
    "relatedMsgID BIGINT, localID BIGINT, relatedUsers VARCHAR(4096), sourceID VARCHAR(32));";

// Gives the upgrade steps their schema lookups, column matching and statement helpers. Identifiers
// cannot be bound as parameters, so the lookups reject a schema name that is not plain before
// splicing it in, and answer with an empty list or false, just as they do for a null connection.
// For a copy between layouts, the lists from columns() go through sharedColumns(), whose result
// can serve both the insert and the select. Rows moved by hand use prepare() once and stepOnce()
// for each row.
bool usableSchema(const std::string& schema) { return dbUtils::isPlainName(schema); }

}  // namespace

std::vector<std::string> tables(dbUtils* db, const std::string& schema) {
  std::vector<std::string> names;
  if (db == nullptr || !usableSchema(schema)) return names;
  std::string sql = "select tbl_name from " + schema + ".sqlite_master where type ='table'";
  dbDataReader reader = db->excuteQuery(sql.c_str());
  while (reader.read()) {
    std::string name;
    reader.getColumnValue(0, name);
    // SQLite keeps sqlite_sequence itself for AUTOINCREMENT and does not let it be dropped.
    if (name != "sqlite_sequence" && dbUtils::isPlainName(name)) names.push_back(name);
  }
  return names;
}

bool hasTable(dbUtils* db, const std::string& schema, const std::string& table) {
  if (db == nullptr || !usableSchema(schema)) return false;
  std::string sql =
      "select 1 from " + schema + ".sqlite_master where type ='table' and name = ?";
  dbCommand cmd(db, sql.c_str());
  if (!cmd.bindParam(1, table)) return false;
  dbDataReader reader = cmd.excuteReader();
  return reader.read();
}

std::vector<std::string> columns(dbUtils* db, const std::string& schema,
                                 const std::string& table) {
  std::vector<std::string> cols;
  if (db == nullptr || !usableSchema(schema) || !dbUtils::isPlainName(table)) return cols;
  std::string sql = "PRAGMA " + schema + ".table_info(" + table + ")";
  dbDataReader reader = db->excuteQuery(sql.c_str());
  while (reader.read()) {
    std::string name;
    // Column 1 of a table_info row is the column's name; column 0 is its position.
    reader.getColumnValue(1, name);
    cols.push_back(name);
  }
  return cols;
}

bool hasColumn(const std::vector<std::string>& cols, const std::string& name) {
  for (const std::string& c : cols) {
    // SQLite compares column names without regard to ASCII case, so the match here does the same.
    if (strcasecmp(c.c_str(), name.c_str()) == 0) return true;
  }
  return false;
}

// The spelling and order come from the second list: from {msgID, body, old} to {toUserID, body,
// msgID} gives "body,msgID".
std::string sharedColumns(const std::vector<std::string>& from,
                          const std::vector<std::string>& to) {
  std::string list;
  for (const std::string& c : to) {
    if (!hasColumn(from, c) || !dbUtils::isPlainName(c)) continue;
    if (!list.empty()) list += ",";
    list += c;
  }
  return list;
}

std::string messageTableSql(const std::string& name) {
  return "create table " + name + kMessageCreate;
}

namespace {

// Names and order mirror the columns in kMessageCreate, so a change to either has to be made in
// both.
struct messageColumnList {
  const std::vector<std::string> names = {
      "toUserID",   "fromeUserID",  "body",          "msgType",
      "msgID",      "lastMsgID",    "time_",         "burnAfterReading",
      "status",     "targetID",     "msgProperties", "year_",
      "mon",        "day_",         "limitRange",    "formate",
      "activeType", "relatedMsgID", "localID",       "relatedUsers",
      "sourceID"};
};

}  // namespace

const std::vector<std::string>& messageColumns() {
  return processWide<messageColumnList>().names;
}

bool startsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Opens no transaction: statements that ran before a failing one stay in effect unless the caller
// wraps the call in one.
bool run(dbUtils* db, const std::vector<std::string>& statements) {
  for (const std::string& sql : statements) {
    if (db == nullptr || !db->excuteNonQuery(sql.c_str())) return false;
  }
  return true;
}

// Each name is checked just before its own drop, so an unusable name stops the run after the
// earlier tables are gone.
bool dropTables(dbUtils* db, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (!dbUtils::isPlainName(name) || !run(db, {"drop table if exists " + name}))
      return false;
  }
  return true;
}

StmtPtr prepare(dbUtils* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  if (db == nullptr || db->handle() == nullptr ||
      sqlite3_prepare_v2(db->handle(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return StmtPtr();
  }
  return StmtPtr(stmt);
}

// The result is saved before the reset, which readies the statement for another run but keeps its
// bindings. Clearing them stops a value of one row from carrying over into the next. A statement
// that returns a row counts as failed.
bool stepOnce(sqlite3_stmt* stmt) {
  int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return rc == SQLITE_DONE;
}

}  // namespace dbpatchsql

}  // namespace imsdk

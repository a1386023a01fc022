// dbBasic: bookkeeping-table base over a borrowed connection.
#include "dbMgr/dbBasic.h"

#include <utility>

#include "dbMgr/dbCommand.h"
#include "dbMgr/dbUtils.h"

namespace imsdk {

// The shorter constructors pass empty strings on: without findName, isFindDb() and delOneDbData()
// refuse to run, and without indexName, initialize() skips the index.
dbBasic::dbBasic(dbUtils* db, std::string tableName, std::string createTable)
    : dbBasic(db, std::move(tableName), std::move(createTable), std::string(), std::string()) {
}

dbBasic::dbBasic(dbUtils* db, std::string tableName, std::string createTable,
                 std::string findName)
    : dbBasic(db, std::move(tableName), std::move(createTable), std::move(findName),
              std::string()) {}

dbBasic::dbBasic(dbUtils* db, std::string tableName, std::string createTable,
                 std::string findName, std::string indexName)
    : m_db(db),
      m_tableName(std::move(tableName)),
      m_createTable(std::move(createTable)),
      m_findName(std::move(findName)),
      m_indexName(std::move(indexName)) {}

dbBasic::~dbBasic() {}

dbUtils* dbBasic::usableDb() {
  // SQL has no placeholder for a table name, so the name goes into the statements as text and must
  // be a plain identifier.
  if (m_db == nullptr || !m_db->isOpen() || !dbUtils::isPlainName(m_tableName)) return nullptr;
  return m_db;
}

bool dbBasic::initialize() {
  if (usableDb() == nullptr) return false;
  // An existing table ends the work here: its columns are not compared with the CREATE text, and
  // the index is only attempted right after a fresh CREATE.
  if (isExistTable(m_tableName)) return true;
  if (createTable(m_createTable) != 0) return false;
  if (!m_indexName.empty()) createIndex();
  return true;
}

bool dbBasic::createIndex() {
  dbUtils* db = usableDb();
  // The index name depends on the table alone and the text has no "if not exists", so a second
  // call fails while the first index exists.
  std::string sql =
      "create index index_" + m_tableName + " on " + m_tableName + "(" + m_indexName + ")";
  return db != nullptr && db->excuteNonQuery(sql.c_str());
}

int dbBasic::createTable(const std::string& sql) {
  return m_db != nullptr && m_db->excuteNonQuery(sql.c_str()) ? 0 : -1;
}

bool dbBasic::isExistTable(const std::string& table) {
  return m_db != nullptr && m_db->hasTable(table) == 1;
}

bool dbBasic::isFindDb(const int64 findID) {
  dbUtils* db = usableDb();
  if (m_findName.empty() || db == nullptr) return false;
  std::string sql = "select * from " + m_tableName + " where " + m_findName + " = ?";
  dbCommand cmd(db, sql.c_str());
  // Bind positions start at 1, while getColumnValue() in getCounts() counts columns from 0.
  if (!cmd.bindParam(1, findID)) return false;
  dbDataReader reader = cmd.excuteReader();
  return reader.read();
}

int dbBasic::delOneDbData(const int64 delID) {
  dbUtils* db = usableDb();
  if (m_findName.empty() || db == nullptr) return -1;
  std::string sql = "delete from " + m_tableName + " where " + m_findName + " = ?";
  dbCommand cmd(db, sql.c_str());
  if (cmd.bindParam(1, delID)) cmd.excute();
  return 0;
}

bool dbBasic::drop() {
  dbUtils* db = usableDb();
  if (db == nullptr) return false;
  db->excuteNonQuery(("drop table " + m_tableName).c_str());
  return true;
}

int32 dbBasic::getCounts() {
  dbUtils* db = usableDb();
  if (db == nullptr) return 0;
  dbDataReader reader = db->excuteQuery(("select count(*) from " + m_tableName).c_str());
  int32 count = 0;
  // count(*) yields one row even for an empty table, so no row means the query failed and count
  // stays 0.
  if (reader.read()) reader.getColumnValue(0, count);
  return count;
}

std::string dbBasic::getTbl() { return m_tableName; }

}  // namespace imsdk

// dbRowStore: construction and the non-template helpers of the table stores.
#include "dbMgr/dbStoreKit/dbRowStore.h"

#include <strings.h>

namespace imsdk {

dbRowStore::dbRowStore(dbUtils* db, const std::string& table, const std::string& createSql,
                       const std::string& index) {
  m_db = db;
  m_tablename = table;
  m_createSql = createSql;
  m_index = index;
  // Runs after the four fields are set, since the table is created from them; during construction
  // an override in a derived store is not reached.
  initTable();
}

dbRowStore::~dbRowStore() {}

std::string dbRowStore::sql(const char* text) const {
  std::string s(text);
  std::string::size_type at = s.find("%s");
  // With table sys_config, "select * from %s" becomes "select * from sys_config"; text without the
  // marker comes back unchanged.
  if (at != std::string::npos) s.replace(at, 2, m_tablename);
  return s;
}

std::vector<std::string> dbRowStore::tableColumns() {
  std::vector<std::string> columns;
  dbUtils* db = usableDb();
  // Compared with 1 because hasTable can also answer negative on failure, so an empty list does
  // not prove the table is absent.
  if (db == nullptr || db->hasTable(m_tablename) != 1) return columns;
  // Prepared, never stepped: the names come from the statement.
  dbDataReader reader = db->excuteQuery(getAllDatasSql().c_str());
  for (int i = 0; i < reader.columnCount(); ++i) {
    std::string name;
    reader.getColumnName(i, name);
    columns.push_back(name);
  }
  return columns;
}

int dbRowStore::columnIndex(const std::vector<std::string>& columns, const char* name) {
  // The first match wins; positions count from 0, as the reader's columns do in tableColumns.
  for (size_t i = 0; i < columns.size(); ++i)
    if (strcasecmp(columns[i].c_str(), name) == 0) return static_cast<int>(i);
  return -1;
}

}  // namespace imsdk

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
  initTable();
}

dbRowStore::~dbRowStore() {}

std::string dbRowStore::sql(const char* text) const {
  std::string s(text);
  std::string::size_type at = s.find("%s");
  if (at != std::string::npos) s.replace(at, 2, m_tablename);
  return s;
}

int dbRowStore::columnIndex(dbDataReader& reader, const char* name) {
  char column[256];
  for (int i = 0; i < reader.columnCount(); ++i) {
    column[0] = '\0';
    if (reader.getColumnName(i, column, sizeof(column)) && strcasecmp(column, name) == 0) return i;
  }
  return -1;
}

}  // namespace imsdk

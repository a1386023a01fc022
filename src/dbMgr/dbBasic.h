// dbBasic: minimal base of the engine's bookkeeping tables (helper marks,
// schema version): one table with its CREATE text, an optional key column
// for lookups by id and an optional index. The connection is borrowed.
#ifndef IMSDK_DBMGR_DBBASIC_H
#define IMSDK_DBMGR_DBBASIC_H

#include <string>

#include "common/imTypes.h"

namespace imsdk {

class dbUtils;

class dbBasic {
 public:
  // Nothing runs until initialize(). tableName must be a plain identifier.
  dbBasic(dbUtils* db, std::string tableName, std::string createTable);
  dbBasic(dbUtils* db, std::string tableName, std::string createTable, std::string findName);
  dbBasic(dbUtils* db, std::string tableName, std::string createTable, std::string findName,
          std::string indexName);
  virtual ~dbBasic();

  // Creates the table (and its index) when missing; false without a
  // connection or when the CREATE fails.
  bool initialize();
  // "create index index_<table> on <table>(<indexName>)"; whether it ran.
  // The access layer writes no log: a caller that cares reports it.
  bool createIndex();
  // 0 when the statement succeeds, -1 otherwise.
  int createTable(const std::string& sql);
  bool isExistTable(const std::string& table);
  // Whether a row has findID in the key column; false without one.
  bool isFindDb(const int64 findID);
  // -1 without a key column or connection; otherwise 0 whatever matched.
  int delOneDbData(const int64 delID);
  bool drop();
  int32 getCounts();
  std::string getTbl();

 protected:
  // The connection when it is open and the table name is usable in SQL.
  dbUtils* usableDb();

  dbUtils* m_db;
  std::string m_tableName;
  std::string m_createTable;
  std::string m_findName;
  std::string m_indexName;
};

}  // namespace imsdk

#endif

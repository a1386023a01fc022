// Database: base of every table store. Owns the name and CREATE text of one
// SQLite table and implements the generic DataStore operations from the
// column names that a store maps its key kinds to (getColName). Table and
// column names are the engine's own identifiers; every value is bound.
#ifndef IMSDK_DBMGR_DATABASE_H
#define IMSDK_DBMGR_DATABASE_H

#include <atomic>
#include <string>
#include <vector>

#include "dbMgr/DataStore.h"

namespace imsdk {

class dbUtils;

class Database : public DataStore {
 public:
  Database();

  // The base handles no operation code: false.
  bool request(eFunctType type, void* data, void* extra) override;
  // Checks (creates) the table when forceInit is set or it is not marked
  // as made.
  void init(bool forceInit) override;
  // -1 without a connection, for an unknown column or (except eKeyAll) an
  // empty value. flag 0 counts rows equal to value, < 0 at most, > 0 at
  // least; 0 when the query fails.
  int count(eKeyType type, const std::string& value, int flag) override;
  int count(eKeyType type, int64 value, int flag) override;
  int64 gatMax(eKeyType type) override;
  int64 getMax(eKeyType findType, int64 findData, eKeyType type) override;
  int64 getMin(eKeyType type) override;
  int64 getMin(eKeyType findType, int64 findData, eKeyType type) override;
  // The first row's text of column `type` where `findType` = findData.
  std::string getDataByType(eKeyType findType, int64 findData, eKeyType type) override;
  std::string getName() override;
  bool updateOneData(eKeyType type, const std::string& findData,
                     const std::string& newData) override;
  bool updateOneData(eKeyType type, int64 findData, int64 newData) override;
  bool updateOneData(eKeyType findType, int64 findData, eKeyType type, int64 newData) override;
  // An empty value deletes the rows holding the text "null".
  bool delData(eKeyType type, const std::string& value) override;
  bool delData(eKeyType type, int64 value) override;
  bool delDatas(eKeyType type, std::vector<std::string>& values) override;
  bool delDatas(eKeyType type, std::vector<int64>& values) override;
  // Drops the table; the next init(false) creates it again.
  bool delAll() override;

  virtual ~Database();
  // Column of a key kind; empty when the store has none (the base: all).
  virtual std::string getColName(eKeyType type);

  // Statement texts for the stores' own readers, with a placeholder for
  // each value, which the caller binds: "... where col = ?" and
  // "... where col in(?,...)" with n placeholders. Empty for an unknown
  // column (or n 0).
  std::string getDataSql(eKeyType type);
  std::string getDatasSql(eKeyType type, size_t n);
  std::string getAllDatasSql();
  // Creates the table and its indexes when missing, and marks the table as
  // made. A table created inside a transaction exists only once that
  // commits: the mark holds while the connection has rolled nothing back
  // since, and any rollback makes the next init() check the table again.
  bool initTable();
  // The table is marked as made on the store's connection.
  bool isMade();
  // fn(col(type)) over the table, or where col(findType) = findData; -1
  // without a connection, for an unknown column or a failing query; 0 for
  // an empty table.
  int64 getBound(eKeyType type, const char* fn);
  int64 getBound(eKeyType findType, int64 findData, eKeyType type, const char* fn);
  // One index per ':'-separated column of m_index; the last one's success.
  bool createIndex();
  // The creating statement with "if not exists" for a store without
  // indexes whose statement begins "create table "; else empty.
  std::string createIfNew() const;

  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

 protected:
  // The connection when it is open and the table name is a plain
  // identifier; null otherwise.
  dbUtils* usableDb();
  // Runs sql with the bound texts; the statement's success.
  bool runWithTexts(const std::string& sql, const std::vector<std::string>& texts);

  std::string m_tablename;
  std::string m_createSql;
  std::string m_index;
  // Forgets the mark: the next init() checks the table again.
  void forgetMade() { m_bInit = false; }

  dbUtils* m_db;

 private:
  // Whether the table was found or made, and the connection's rollback
  // count then.
  std::atomic<bool> m_bInit;
  std::atomic<unsigned long> m_madeAt;
};

}  // namespace imsdk

#endif

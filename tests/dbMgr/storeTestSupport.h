// Helpers of the table-store tests: a fixture with a private folder and one
// connection to an encrypted file, and direct reads of the file's schema
// and rows that bypass the stores.
#ifndef IMSDK_TESTS_DBMGR_STORETESTSUPPORT_H
#define IMSDK_TESTS_DBMGR_STORETESTSUPPORT_H

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "dbMgr/dbUtils.h"
#include "dbTestSupport.h"

namespace dbtest {

// The SQL text SQLite keeps for an object; empty when there is none.
inline std::string schemaSql(imsdk::dbUtils& db, const std::string& type,
                             const std::string& name) {
  std::string sql =
      "select sql from sqlite_master where type = '" + type + "' and name = '" + name + "'";
  imsdk::dbDataReader r = db.excuteQuery(sql.c_str());
  std::string text;
  if (r.read()) r.getColumnValue(0, text);
  return text;
}

// The names of the indexes on a table, sorted.
inline std::vector<std::string> indexesOf(imsdk::dbUtils& db, const std::string& table) {
  std::string sql = "select name from sqlite_master where type = 'index' and tbl_name = '" +
                    table + "' and sql is not null order by name";
  imsdk::dbDataReader r = db.excuteQuery(sql.c_str());
  std::vector<std::string> names;
  while (r.read()) {
    std::string n;
    r.getColumnValue(0, n);
    names.push_back(n);
  }
  return names;
}

// First column of the first row as text ("" when none).
inline std::string scalar(imsdk::dbUtils& db, const std::string& sql) {
  imsdk::dbDataReader r = db.excuteQuery(sql.c_str());
  std::string v;
  if (r.read()) r.getColumnValue(0, v);
  return v;
}

inline int64_t rowCount(imsdk::dbUtils& db, const std::string& tableAndWhere) {
  imsdk::dbDataReader r = db.excuteQuery(("select count(*) from " + tableAndWhere).c_str());
  int64_t n = -1;
  if (r.read()) r.getColumnValue(0, n);
  return n;
}

// A fresh encrypted file per test.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(db.open(path().c_str(), kKey)); }
  std::string path() const { return dir.file("imuser.db"); }
  void reopen() {
    db.close();
    ASSERT_TRUE(db.open(path().c_str(), kKey));
  }

  static constexpr const char* kKey = "session-key";
  TempDir dir;
  imsdk::dbUtils db;
  imsdk::dbUtils closed;  // never opened: a store without a connection
};

// Texts that must survive binding unchanged.
inline std::vector<std::string> awkwardTexts() {
  return {"O'Brien", "say \"hi\"", "'; drop table x; --", "\") or (\"1\"=\"1", "%s %lld", ""};
}

}  // namespace dbtest

#endif

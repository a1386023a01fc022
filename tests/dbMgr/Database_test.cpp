// Table-store framework: the generic operations of Database over a small
// store, with values that hold quotes and SQL text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbMgr/Database.h"
#include "dbMgr/dbUtils.h"
#include "dbTestSupport.h"

using namespace imsdk;

namespace {

// A store with user-id, name and message-id columns and two indexes.
class TestStore : public Database {
 public:
  explicit TestStore(dbUtils* db) {
    m_tablename = "im_test";
    m_createSql = "create table im_test(userID BIGINT, name VARCHAR(64), msgID BIGINT)";
    m_index = "userID:msgID";
    m_db = db;
    initTable();
  }
  std::string getColName(eKeyType type) override {
    switch (type) {
      case eKeyUserId: return "userID";
      case eKeyMainName: return "name";
      case eKeyMsgId: return "msgID";
      default: return std::string();
    }
  }
  bool initDone() { return isMade(); }
};

// Counts through the interface also reach an override.
class CountingStore : public TestStore {
 public:
  using TestStore::count;
  using TestStore::TestStore;
  int count(eKeyType type, const std::string& value, int flag) override {
    lastValue = value;
    return TestStore::count(type, value, flag);
  }
  std::string lastValue;
};

class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.open(dir.file("d.db").c_str(), "k"));
    store.reset(new TestStore(&db));
    const char* rows =
        "insert into im_test values(1,'a',3),(2,'O''Brien',5),(3,'null',7),(4,'x',9),(5,'',11)";
    ASSERT_TRUE(db.excuteNonQuery(rows));
  }
  int64 rowsWhere(const std::string& cond) {
    dbDataReader r = db.excuteQuery(("select count(*) from im_test where " + cond).c_str());
    int64 n = -1;
    if (r.read()) r.getColumnValue(0, n);
    return n;
  }
  dbtest::TempDir dir;
  dbUtils db;
  std::unique_ptr<TestStore> store;
};

TEST_F(DatabaseTest, CountForms) {
  struct Case {
    eKeyType type;
    std::string value;
    int flag;
    int expected;
  } cases[] = {
      {eKeyAll, "", 0, 5},
      {eKeyMsgId, "", 0, -1},
      {eKeyTime, "1", 0, -1},
      {eKeyMsgId, "5", 0, 1},
      {eKeyMsgId, "5", 1, 4},
      {eKeyMsgId, "5", -1, 2},
      {eKeyMainName, "O'Brien", 0, 1},
      {eKeyMainName, "' or '1'='1", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(store->count(c.type, c.value, c.flag), c.expected) << c.type << " " << c.value;
  }
  EXPECT_EQ(store->count(eKeyMsgId, int64(9), 0), 1);
}

TEST_F(DatabaseTest, IntegerFormsGoThroughTheInterface) {
  CountingStore counting(&db);
  DataStore* ds = &counting;
  EXPECT_EQ(ds->count(eKeyUserId, int64(4), -1), 4);
  EXPECT_EQ(counting.lastValue, "4");
}

TEST_F(DatabaseTest, Bounds) {
  EXPECT_EQ(store->gatMax(eKeyMsgId), 11);
  EXPECT_EQ(store->getMin(eKeyMsgId), 3);
  EXPECT_EQ(store->getMax(eKeyUserId, 2, eKeyMsgId), 5);
  EXPECT_EQ(store->getMin(eKeyUserId, 99, eKeyMsgId), 0);  // no row: NULL aggregate
  EXPECT_EQ(store->getMax(eKeyTime, 2, eKeyMsgId), -1);    // one column unknown
  EXPECT_EQ(store->gatMax(eKeyTime), -1);
  ASSERT_TRUE(db.excuteNonQuery("drop table im_test"));
  EXPECT_EQ(store->gatMax(eKeyMsgId), -1);  // the query fails
}

TEST_F(DatabaseTest, GetDataByType) {
  EXPECT_EQ(store->getDataByType(eKeyUserId, 2, eKeyMainName), "O'Brien");
  EXPECT_EQ(store->getDataByType(eKeyUserId, 77, eKeyMainName), "");
  EXPECT_EQ(store->getDataByType(eKeyTime, 2, eKeyMainName), "");
  EXPECT_EQ(store->getName(), "im_test");
}

TEST_F(DatabaseTest, Updates) {
  EXPECT_TRUE(store->updateOneData(eKeyMainName, std::string("O'Brien"),
                                   std::string("it's'; drop table im_test; --")));
  EXPECT_EQ(rowsWhere("name = 'it''s''; drop table im_test; --'"), 1);
  EXPECT_TRUE(store->updateOneData(eKeyMsgId, int64(7), int64(70)));
  EXPECT_EQ(rowsWhere("msgID = 70"), 1);
  EXPECT_TRUE(store->updateOneData(eKeyMsgId, int64(70), eKeyUserId, int64(9)));
  EXPECT_EQ(rowsWhere("userID = 9 and msgID = 70"), 1);
  EXPECT_FALSE(store->updateOneData(eKeyTime, int64(1), eKeyUserId, int64(9)));
  EXPECT_FALSE(store->updateOneData(eKeyTime, std::string("a"), std::string("b")));
}

TEST_F(DatabaseTest, Deletes) {
  EXPECT_TRUE(store->delData(eKeyMainName, std::string("")));  // the text "null" only
  EXPECT_EQ(rowsWhere("name = 'null'"), 0);
  EXPECT_EQ(rowsWhere("name = ''"), 1);
  EXPECT_TRUE(store->delData(eKeyMainName, std::string("O'Brien")));
  EXPECT_TRUE(store->delData(eKeyUserId, int64(1)));
  EXPECT_EQ(rowsWhere("1"), 2);
  std::vector<std::string> none;
  EXPECT_FALSE(store->delDatas(eKeyMainName, none));
  std::vector<std::string> names = {"x", "') or ('1'='1"};
  EXPECT_TRUE(store->delDatas(eKeyMainName, names));
  EXPECT_EQ(rowsWhere("1"), 1);
  EXPECT_FALSE(store->delData(eKeyTime, int64(1)));
}

TEST_F(DatabaseTest, DeleteLongList) {
  ASSERT_TRUE(db.excuteNonQuery(
      "with recursive n(i) as (select 100 union all select i+1 from n where i < 1299) "
      "insert into im_test(userID, msgID) select i, i from n"));
  std::vector<int64> ids;
  for (int64 i = 100; i < 1300; i += 1) ids.push_back(i);
  EXPECT_TRUE(store->delDatas(eKeyMsgId, ids));
  EXPECT_EQ(rowsWhere("1"), 5);
}

TEST_F(DatabaseTest, DelAllThenInitRecreatesWithIndexes) {
  EXPECT_TRUE(store->delAll());
  EXPECT_FALSE(store->initDone());
  EXPECT_EQ(db.hasTable("im_test"), 0);
  store->init(false);
  EXPECT_TRUE(store->initDone());
  EXPECT_EQ(store->count(eKeyAll, "", 0), 0);
  dbDataReader r = db.excuteQuery(
      "select count(*) from sqlite_master where type='index' and tbl_name='im_test'");
  int32 n = 0;
  ASSERT_TRUE(r.read());
  r.getColumnValue(0, n);
  EXPECT_EQ(n, 2);
}

// A table made inside a transaction that is rolled back is gone again: the
// store no longer takes it as made, and its next init() makes it anew.
TEST_F(DatabaseTest, ATableMadeInARolledBackTransactionIsMadeAgain) {
  ASSERT_TRUE(store->delAll());
  ASSERT_TRUE(db.beginTransaction());
  store->init(false);
  EXPECT_TRUE(store->initDone());
  EXPECT_EQ(db.hasTable("im_test"), 1);
  ASSERT_TRUE(db.rollbackTransaction());
  EXPECT_EQ(db.hasTable("im_test"), 0);
  EXPECT_FALSE(store->initDone());
  store->init(false);
  EXPECT_TRUE(store->initDone());
  EXPECT_EQ(db.hasTable("im_test"), 1);
  // A table that exists committed stays made through later rollbacks: they
  // only make the store look again.
  ASSERT_TRUE(db.beginTransaction());
  ASSERT_TRUE(db.rollbackTransaction());
  store->init(false);
  EXPECT_TRUE(store->initDone());
  EXPECT_EQ(store->count(eKeyAll, "", 0), 0);
}

// A store without indexes, over a table another connection may make.
class PlainStore : public Database {
 public:
  PlainStore(dbUtils* db, const char* create) {
    m_tablename = "im_plain";
    m_createSql = create;
    m_db = db;
  }
  bool made() { return isMade(); }
};

// The table a store without indexes makes is looked up in the connection's
// schema: a table missing there is made with the store's statement, kept
// by the file as written (without an "if not exists"), and one that another
// connection made since this one read the schema is taken as it is.
TEST_F(DatabaseTest, AStoreWithoutIndexesMakesItsTableOnceWhoeverMadeItFirst) {
  const char* create = "create table im_plain(a BIGINT,                     b TEXT)";
  struct madeCase {
    const char* name;
    bool otherConnectionFirst;
  } const cases[] = {{"made here", false}, {"made by another connection", true}};
  for (const madeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(db.excuteNonQuery("drop table if exists im_plain"));
    EXPECT_EQ(db.knowsTable("im_plain"), 0);
    if (c.otherConnectionFirst) {
      dbUtils other;
      ASSERT_TRUE(other.open(dir.file("d.db").c_str(), "k"));
      ASSERT_TRUE(other.excuteNonQuery(create));
      ASSERT_TRUE(other.excuteNonQuery("insert into im_plain values(1, 'kept')"));
    }
    PlainStore plain(&db, create);
    // A statement that met a schema changed by another connection ran
    // again and counts as a rollback: the store looks once more.
    plain.init(false);
    plain.init(false);
    EXPECT_TRUE(plain.made());
    EXPECT_EQ(db.knowsTable("im_plain"), 1);
    EXPECT_EQ(plain.count(eKeyAll, "", 0), c.otherConnectionFirst ? 1 : 0);
    dbDataReader r =
        db.excuteQuery("select sql from sqlite_master where type='table' and name='im_plain'");
    ASSERT_TRUE(r.read());
    std::string kept;
    r.getColumnValue(0, kept);
    EXPECT_EQ(kept, "CREATE TABLE im_plain(a BIGINT,                     b TEXT)");
  }
  dbUtils closed;
  EXPECT_EQ(closed.knowsTable("im_plain"), -1);
  EXPECT_EQ(db.knowsTable("no_such_table"), 0);
}

// Values are never part of the text: every one is a placeholder.
TEST_F(DatabaseTest, SqlTexts) {
  EXPECT_EQ(store->getDataSql(eKeyMsgId), "select * from im_test where msgID = ?");
  EXPECT_EQ(store->getDataSql(eKeyTime), "");
  EXPECT_EQ(store->getDatasSql(eKeyUserId, 2), "select * from im_test where userID in(?,?)");
  EXPECT_EQ(store->getDatasSql(eKeyUserId, 0), "");
  EXPECT_EQ(store->getAllDatasSql(), "select * from im_test");
}

TEST_F(DatabaseTest, WithoutConnection) {
  TestStore none(nullptr);
  std::vector<std::string> v = {"a"};
  std::vector<int64> ids = {1};
  EXPECT_FALSE(none.request(eGetData, nullptr, nullptr));
  EXPECT_EQ(none.count(eKeyAll, "", 0), -1);
  EXPECT_EQ(none.gatMax(eKeyMsgId), -1);
  EXPECT_EQ(none.getMin(eKeyUserId, 1, eKeyMsgId), -1);
  EXPECT_EQ(none.getDataByType(eKeyUserId, 1, eKeyMainName), "");
  EXPECT_FALSE(none.updateOneData(eKeyMsgId, int64(1), int64(2)));
  EXPECT_FALSE(none.delData(eKeyMsgId, int64(1)));
  EXPECT_FALSE(none.delDatas(eKeyMainName, v));
  EXPECT_FALSE(none.delDatas(eKeyMsgId, ids));
  EXPECT_FALSE(none.delAll());
  EXPECT_FALSE(none.initTable());
}

}  // namespace

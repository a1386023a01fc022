// The statements a connection keeps for reuse: each text prepared once,
// the same answers as a fresh statement, across schema changes, with
// statements checked out to one user at a time, and none left behind by a
// close or a DETACH.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbMgr/dbCommand.h"
#include "dbMgr/dbUtils.h"
#include "dbTestSupport.h"

using namespace imsdk;

namespace {

// One statement run through a command: what it answered, as text.
struct statementCase {
  const char* name;
  const char* sql;
  std::vector<int64> values;  // bound 1.. in order
  bool query;                 // read rows, else excute()
};

const statementCase kCases[] = {
    {"select by key", "select id,name,v from t where id = ?", {2}, true},
    {"select range", "select name from t where id >= ? and id <= ? order by id", {1, 3}, true},
    {"count", "select count(*) from t where v > ?", {10}, true},
    {"no row", "select name from t where id = ?", {99}, true},
    {"insert of a stored key",
     "insert or ignore into t(id,name,v) values(?,'x',?)",
     {1, 5},
     false},
    {"update to the same value", "update t set v = ? where id = ?", {20, 2}, false},
    {"delete of no row", "delete from t where id = ?", {77}, false},
    {"unbound parameter", "select count(*) from t where name is ?", {}, true},
};

std::string runCase(dbUtils& db, const statementCase& c) {
  dbCommand cmd(&db, c.sql);
  int index = 1;
  for (int64 v : c.values) EXPECT_TRUE(cmd.bindParam(index++, v)) << c.name;
  std::string out;
  if (!c.query) {
    out = cmd.excute() ? "ok" : "failed";
    return out + " changed " + std::to_string(cmd.changedRows());
  }
  dbDataReader r = cmd.excuteReader();
  while (r.read()) {
    for (int i = 0; i < r.columnCount(); ++i) {
      std::string v = "NULL";
      r.getColumnValue(i, v);
      out += v + ",";
    }
    out += ";";
  }
  return out;
}

std::vector<std::string> runAll(dbUtils& db) {
  std::vector<std::string> out;
  for (const statementCase& c : kCases) out.push_back(runCase(db, c));
  return out;
}

class DbStatementCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.open(dir.file("c.db").c_str(), "key"));
    ASSERT_TRUE(db.excuteNonQuery("create table t(id INTEGER PRIMARY KEY, name TEXT, v)"));
    ASSERT_TRUE(db.excuteNonQuery("insert into t values(1,'a',10),(2,'b',20),(3,'c',30)"));
  }
  dbtest::TempDir dir;
  dbUtils db;
};

TEST_F(DbStatementCacheTest, EachTextIsPreparedOnceAndAnswersAsAFreshStatement) {
  // The answers of statements prepared for the case alone, on a connection
  // of its own that keeps nothing between them.
  std::vector<std::string> fresh;
  for (const statementCase& c : kCases) {
    dbUtils once;
    ASSERT_TRUE(once.open(dir.file("c.db").c_str(), "key"));
    fresh.push_back(runCase(once, c));
  }
  const unsigned long before = db.prepares();
  const std::vector<std::string> first = runAll(db);
  const unsigned long afterFirst = db.prepares();
  const std::vector<std::string> second = runAll(db);
  EXPECT_EQ(afterFirst - before, sizeof(kCases) / sizeof(kCases[0]));
  EXPECT_EQ(db.prepares(), afterFirst);
  for (size_t i = 0; i < fresh.size(); ++i) {
    EXPECT_EQ(first[i], fresh[i]) << kCases[i].name;
    EXPECT_EQ(second[i], fresh[i]) << kCases[i].name;
  }
}

// Whether "select ? is null" answers that nothing is bound.
bool answersUnbound(dbCommand& cmd) {
  dbDataReader r = cmd.excuteReader();
  int32 isNull = -1;
  EXPECT_TRUE(r.read());
  r.getColumnValue(0, isNull);
  return isNull == 1;
}

TEST_F(DbStatementCacheTest, AReturnedStatementKeepsNoBinding) {
  // How the first user of the text leaves its statement: a value bound in
  // each, the last one after a row of excuteRow had cleared its own.
  struct ending {
    const char* name;
    void (*use)(dbCommand& cmd);
  };
  const ending kEndings[] = {
      {"handed to a reader", [](dbCommand& cmd) { answersUnbound(cmd); }},
      {"run, then dropped", [](dbCommand& cmd) { EXPECT_TRUE(cmd.excute()); }},
      {"bound after a row",
       [](dbCommand& cmd) {
         EXPECT_TRUE(cmd.excuteRow([](dbCommand& c) { return c.bindParam(1, int64(5)); }));
         EXPECT_TRUE(cmd.bindParam(1, int64(6)));
       }},
  };
  const char* sql = "select ? is null";
  for (const ending& e : kEndings) {
    {
      dbCommand cmd(&db, sql);
      ASSERT_TRUE(cmd.bindParam(1, int64(7)));
      e.use(cmd);
    }
    const unsigned long before = db.prepares();
    dbCommand again(&db, sql);
    EXPECT_TRUE(answersUnbound(again)) << e.name;
    EXPECT_EQ(db.prepares(), before) << e.name;
  }
}

TEST_F(DbStatementCacheTest, ATextChangedAtTheSameAddressGetsItsOwnStatement) {
  // A caller's buffer that held one text holds another by its next take.
  char sql[32] = "select 1";
  auto answer = [&] {
    dbCommand cmd(&db, sql);
    dbDataReader r = cmd.excuteReader();
    int32 v = -1;
    EXPECT_TRUE(r.read());
    r.getColumnValue(0, v);
    return v;
  };
  EXPECT_EQ(answer(), 1);
  EXPECT_EQ(answer(), 1);
  sql[7] = '2';
  EXPECT_EQ(answer(), 2);
  sql[7] = '1';
  EXPECT_EQ(answer(), 1);
}

TEST_F(DbStatementCacheTest, AKeptStatementFollowsSchemaChanges) {
  const statementCase selectAll{"select", "select * from t where id = ?", {1}, true};
  EXPECT_EQ(runCase(db, selectAll), "1,a,10,;");
  ASSERT_TRUE(db.excuteNonQuery("alter table t add column extra default 'x'"));
  EXPECT_EQ(runCase(db, selectAll), "1,a,10,x,;");
  // Dropped and made anew with other columns.
  ASSERT_TRUE(db.excuteNonQuery("drop table t"));
  ASSERT_TRUE(db.excuteNonQuery("create table t(id INTEGER PRIMARY KEY, w)"));
  ASSERT_TRUE(db.excuteNonQuery("insert into t values(1,'new')"));
  EXPECT_EQ(runCase(db, selectAll), "1,new,;");
  // Without the table the statement fails as a fresh one would.
  ASSERT_TRUE(db.excuteNonQuery("drop table t"));
  dbCommand cmd(&db);
  EXPECT_FALSE(cmd.setCommandText(selectAll.sql) && cmd.excuteReader().read());
}

TEST_F(DbStatementCacheTest, TwoUsersOfOneTextEachHaveTheirOwnStatement) {
  const char* sql = "select name from t where id = ?";
  const unsigned long before = db.prepares();
  dbCommand a(&db, sql);
  dbCommand b(&db, sql);
  ASSERT_TRUE(a.bindParam(1, int64(1)));
  ASSERT_TRUE(b.bindParam(1, int64(3)));
  dbDataReader ra = a.excuteReader();
  dbDataReader rb = b.excuteReader();
  std::string na, nb;
  ASSERT_TRUE(ra.read());
  ASSERT_TRUE(rb.read());
  ra.getColumnValue(0, na);
  rb.getColumnValue(0, nb);
  EXPECT_EQ(na, "a");
  EXPECT_EQ(nb, "c");
  EXPECT_EQ(db.prepares() - before, 2u);
  ra.close();
  rb.close();
  // One of them is kept; the text is not prepared again.
  dbCommand c(&db, sql);
  EXPECT_EQ(db.prepares() - before, 2u);
}

TEST_F(DbStatementCacheTest, TheLeastRecentlyUsedTextIsDroppedBeyondTheBound) {
  auto text = [](size_t i) { return "select " + std::to_string(i) + " from t"; };
  auto use = [&](size_t i) { dbCommand cmd(&db, text(i).c_str()); };
  for (size_t i = 0; i <= dbUtils::kKeptStatements; ++i) use(i);
  const unsigned long before = db.prepares();
  use(dbUtils::kKeptStatements);  // the newest: kept
  EXPECT_EQ(db.prepares(), before);
  use(0);  // the oldest: dropped
  EXPECT_EQ(db.prepares(), before + 1);
}

TEST_F(DbStatementCacheTest, AStatementOutWhileItsTextPassesTheBoundIsKeptOnItsReturn) {
  const std::string held = "select name from t where id = 1";
  {
    std::string text = held;
    dbCommand cmd(&db, text.c_str());
    // The caller's text is gone before the statement goes back.
    text.assign(text.size(), ' ');
    for (size_t i = 0; i <= dbUtils::kKeptStatements; ++i) {
      dbCommand other(&db, ("select " + std::to_string(i) + " from t").c_str());
    }
  }
  const unsigned long before = db.prepares();
  dbCommand again(&db, held.c_str());
  EXPECT_EQ(db.prepares(), before);
  dbDataReader r = again.excuteReader();
  std::string name;
  ASSERT_TRUE(r.read());
  r.getColumnValue(0, name);
  EXPECT_EQ(name, "a");
}

TEST_F(DbStatementCacheTest, CloseAndDetachLeaveNoStatementBehind) {
  // Kept statements on an attached file would hold it.
  dbUtils other;
  ASSERT_TRUE(other.open(dir.file("o.db").c_str(), "key"));
  ASSERT_TRUE(other.excuteNonQuery("create table o(id INTEGER PRIMARY KEY)"));
  other.close();
  ASSERT_TRUE(db.attach(dir.file("o.db").c_str(), "side"));
  EXPECT_EQ(runCase(db, {"attached", "select count(*) from side.o where id > ?", {0}, true}),
            "0,;");
  EXPECT_TRUE(db.detach("side"));

  // A close with statements kept and one still checked out by a reader;
  // the reader's statement is finalised when it closes after the
  // connection did.
  runAll(db);
  dbCommand held(&db, "select name from t order by id");
  dbDataReader reader = held.excuteReader();
  ASSERT_TRUE(reader.read());
  db.close();
  reader.close();
  // The same texts on another file are prepared there, not taken from the
  // old connection.
  ASSERT_TRUE(db.open(dir.file("d.db").c_str(), "key"));
  ASSERT_TRUE(db.excuteNonQuery("create table t(id INTEGER PRIMARY KEY, name TEXT, v)"));
  ASSERT_TRUE(db.excuteNonQuery("insert into t values(2,'other',5)"));
  const unsigned long before = db.prepares();
  EXPECT_EQ(runCase(db, kCases[0]), "2,other,5,;");
  EXPECT_EQ(db.prepares(), before + 1);
}

}  // namespace

// SQLite access layer: connections, statements, readers, transactions and
// the bookkeeping-table base.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/CLockHelper.h"
#include "core/CLocker.h"
#include "dbMgr/DbTranscationHelper.h"
#include "dbMgr/dbBasic.h"
#include "dbMgr/dbCommand.h"
#include "dbMgr/dbUtils.h"
#include "dbTestSupport.h"

using namespace imsdk;

namespace {

class DbUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.open(dir.file("u.db").c_str(), "key"));
    ASSERT_TRUE(
        db.excuteNonQuery("create table t(id INTEGER PRIMARY KEY, name TEXT UNIQUE, v)"));
  }
  int64 count() {
    dbDataReader r = db.excuteQuery("select count(*) from t");
    int64 n = -1;
    if (r.read()) r.getColumnValue(0, n);
    return n;
  }
  dbtest::TempDir dir;
  dbUtils db;
};

TEST_F(DbUtilsTest, OpenAndCloseStates) {
  dbUtils other;
  EXPECT_FALSE(other.isOpen());
  EXPECT_FALSE(other.open(nullptr, "k"));
  EXPECT_FALSE(other.open(dir.file("missing/x.db").c_str(), nullptr));
  EXPECT_FALSE(other.isOpen());
  ASSERT_TRUE(other.open(dir.file("a.db").c_str(), nullptr));
  ASSERT_TRUE(other.open(dir.file("b.db").c_str(), nullptr));  // reopen closes the first
  EXPECT_TRUE(other.isOpen());
  other.close();
  EXPECT_FALSE(other.isOpen());
  EXPECT_STREQ(other.GetLastErrorMsg(), "");
}

// A database path is never followed through a link: a link at the file,
// or at a folder on the way to it that leads into another account's
// folder, fails the open, and what it leads to is unchanged.
TEST(DbUtilsLinks, ALinkOnADatabasesPathIsNeverFollowed) {
  struct linked {
    const char* name;
    bool needsOtherUid;
    // Plants the link in dir, leading into out; the database path.
    std::string (*plant)(const std::string& dir, const std::string& out);
  };
  static const linked kLinked[] = {
      {"a link at the file, to a database of the user's", false,
       [](const std::string& dir, const std::string& out) {
         dbUtils target;
         if (!target.open((out + "/target").c_str(), "") ||
             !target.excuteNonQuery("create table mine(a)"))
           return std::string();
         target.close();
         return symlink((out + "/target").c_str(), (dir + "/imuser.db").c_str()) == 0
                    ? dir + "/imuser.db"
                    : "";
       }},
      {"a dangling link at the file", false,
       [](const std::string& dir, const std::string& out) {
         return symlink((out + "/made").c_str(), (dir + "/imsg.db").c_str()) == 0
                    ? dir + "/imsg.db"
                    : "";
       }},
      {"a linked folder leading into another account's folder", true,
       [](const std::string& dir, const std::string& out) {
         return chown(out.c_str(), 65534, 65534) == 0 && chmod(out.c_str(), 0777) == 0 &&
                        symlink(out.c_str(), (dir + "/db").c_str()) == 0
                    ? dir + "/db/zuj.db"
                    : "";
       }},
  };
  for (const linked& l : kLinked) {
    SCOPED_TRACE(l.name);
    if (l.needsOtherUid && geteuid() != 0) {
      std::printf("skipped (no second account to play without root): %s\n", l.name);
      continue;
    }
    dbtest::TempDir dir, out;
    const std::string path = l.plant(dir.path(), out.path());
    ASSERT_FALSE(path.empty());
    const std::string before = dbtest::readFile(out.file("target"));
    dbUtils db;
    const bool used = db.open(path.c_str(), "") && db.excuteNonQuery("create table t(a)");
    EXPECT_FALSE(used);
    db.close();
    EXPECT_EQ(dbtest::readFile(out.file("target")), before);
    EXPECT_FALSE(dbtest::fileExists(out.file("made")));
    EXPECT_FALSE(dbtest::fileExists(out.file("zuj.db")));
  }
}

TEST_F(DbUtilsTest, ClosedConnectionFailsCleanly) {
  dbUtils closed;
  EXPECT_FALSE(closed.excuteNonQuery("select 1"));
  EXPECT_FALSE(closed.excuteQuery("select 1").read());
  EXPECT_EQ(closed.isExistTable("select 1"), -1);
  EXPECT_EQ(closed.hasTable("t"), -1);
  EXPECT_FALSE(closed.beginTransaction());
  EXPECT_FALSE(closed.commitTransaction());
  EXPECT_FALSE(closed.rollbackTransaction());
  dbCommand cmd(&closed, "select 1");
  EXPECT_FALSE(cmd.excute());
  EXPECT_FALSE(cmd.bindParam(1, int32(1)));
  EXPECT_FALSE(cmd.setCommandText("select 1"));
  // A connection closed after it was open takes no command either.
  db.close();
  dbCommand late(&db, "select 1");
  EXPECT_FALSE(late.excute());
  EXPECT_FALSE(late.setCommandText("select 1"));
}

TEST_F(DbUtilsTest, NonQueryResults) {
  EXPECT_TRUE(db.excuteNonQuery("insert into t(name) values('a')"));
  EXPECT_FALSE(db.excuteNonQuery("insert into t(name) values('a')"));  // UNIQUE
  EXPECT_FALSE(db.excuteNonQuery("not sql at all"));
  EXPECT_FALSE(db.excuteNonQuery(static_cast<const char*>(nullptr)));
  EXPECT_FALSE(db.excuteNonQuery(static_cast<dbCommand*>(nullptr)));
  EXPECT_FALSE(db.excuteQuery("selec nothing").read());
  EXPECT_EQ(db.isExistTable("select * from sqlite_master where name = 't'"), 1);
  EXPECT_EQ(db.isExistTable("select * from sqlite_master where name = 'zz'"), 0);
  EXPECT_EQ(db.hasTable("t' or '1'='1"), 0);
}

TEST_F(DbUtilsTest, BindingsAndReaderTypes) {
  dbCommand cmd(&db, "insert into t(name, v) values(?, ?)");
  EXPECT_FALSE(cmd.bindParam(1, static_cast<const char*>(nullptr)));  // stays NULL
  ASSERT_TRUE(cmd.bindParam(2, int64(1) << 40));
  ASSERT_TRUE(cmd.excute());
  ASSERT_TRUE(cmd.bindParam(1, "it's \"quoted\""));
  ASSERT_TRUE(cmd.bindParam(2, 2.5));
  ASSERT_TRUE(cmd.excute());
  unsigned char blob[3] = {0, 1, 2};
  ASSERT_TRUE(cmd.bindParam(1, std::string("blob")));
  ASSERT_TRUE(cmd.bindParam(2, blob, 3));
  ASSERT_TRUE(cmd.excute());
  EXPECT_FALSE(cmd.bindParam(2, static_cast<unsigned char*>(nullptr), 3));

  dbDataReader r = db.excuteQuery("select name, v from t order by id");
  ASSERT_EQ(r.columnCount(), 2);
  std::string colName;
  ASSERT_TRUE(r.getColumnName(1, colName));
  EXPECT_EQ(colName, "v");
  char shortName[2] = "x";
  ASSERT_TRUE(r.getColumnName(0, shortName, sizeof(shortName)));
  EXPECT_STREQ(shortName, "n");  // truncated, terminated
  EXPECT_FALSE(r.getColumnName(1, nullptr, 8));
  ASSERT_TRUE(r.read());
  std::string name = "previous";
  r.getColumnValue(0, name);
  EXPECT_EQ(name, "previous");  // NULL keeps the string
  EXPECT_EQ(r.getColumnType(0), SQLITE_DATATYPE_NULL);
  int32 i32 = 5;
  r.getColumnValue(0, i32);
  EXPECT_EQ(i32, 0);
  int64 big = 0;
  r.getColumnValue(1, big);
  EXPECT_EQ(big, int64(1) << 40);
  EXPECT_EQ(r.getColumnType(1), SQLITE_DATATYPE_INTEGER);
  ASSERT_TRUE(r.read());
  r.getColumnValue(0, name);
  EXPECT_EQ(name, "it's \"quoted\"");
  char small[5] = "xxxx";
  r.getColumnValue(0, small, sizeof(small));
  EXPECT_STREQ(small, "it's");  // truncated, terminated
  double d = 0;
  r.getColumnValue(1, d);
  EXPECT_DOUBLE_EQ(d, 2.5);
  EXPECT_EQ(r.getColumnType(1), SQLITE_DATATYPE_FLOAT);
  ASSERT_TRUE(r.read());
  int len = -1;
  const unsigned char* p = r.getBlobValue(1, len);
  ASSERT_EQ(len, 3);
  EXPECT_EQ(p[2], 2);
  EXPECT_EQ(r.getColumnType(1), SQLITE_DATATYPE_BLOB);
  EXPECT_FALSE(r.read());
}

TEST_F(DbUtilsTest, NarrowIntegerReads) {
  ASSERT_TRUE(db.excuteNonQuery("insert into t(name, v) values('n', 70000)"));
  dbDataReader r = db.excuteQuery("select v from t");
  ASSERT_TRUE(r.read());
  int16 s = 0;
  int8 b = 0;
  r.getColumnValue(0, s);
  r.getColumnValue(0, b);
  EXPECT_EQ(s, static_cast<int16>(70000));
  EXPECT_EQ(b, static_cast<int8>(70000));
}

TEST_F(DbUtilsTest, ReaderMovesOwnership) {
  ASSERT_TRUE(db.excuteNonQuery("insert into t(name) values('a')"));
  dbDataReader a = db.excuteQuery("select name from t");
  dbDataReader b(std::move(a));
  EXPECT_FALSE(a.read());
  EXPECT_TRUE(b.read());
  dbDataReader c;
  c = std::move(b);
  EXPECT_EQ(c.columnCount(), 1);
  c.close();
  EXPECT_FALSE(c.read());
}

TEST_F(DbUtilsTest, CommandRebindAndRun) {
  dbCommand cmd(&db);
  EXPECT_FALSE(cmd.setCommandText(nullptr));
  EXPECT_FALSE(cmd.setCommandText("bogus"));
  ASSERT_TRUE(cmd.setCommandText("insert into t(name) values(?)"));
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(cmd.bindParam(1, "row" + std::to_string(i)));
    ASSERT_TRUE(cmd.excute());
  }
  ASSERT_TRUE(cmd.bindParam(1, "row1"));
  EXPECT_FALSE(cmd.excute());  // the reset carries the UNIQUE failure
  EXPECT_EQ(count(), 5);
}

// A row of excuteRow binds the texts it is given where they are, copies a
// temporary (gone before the row runs), and leaves nothing bound after it:
// a later run without bindings stores NULLs, not the last row's texts.
TEST_F(DbUtilsTest, ARowBoundInPlaceRunsWithItsOwnTextsOnly) {
  dbCommand cmd(&db, "insert into t(name, v) values(?, ?)");
  const std::vector<std::string> names = {"first", "second"};
  for (const std::string& name : names) {
    ASSERT_TRUE(cmd.excuteRow([&](dbCommand& c) {
      return c.bindParam(1, name) && c.bindParam(2, name + " joined");
    }));
  }
  EXPECT_FALSE(cmd.excuteRow([](dbCommand&) { return false; }));  // not run
  ASSERT_TRUE(cmd.excute());
  dbDataReader r = db.excuteQuery("select name, v from t order by id");
  std::vector<std::string> got;
  while (r.read()) {
    std::string name = "NULL";
    std::string v = "NULL";
    if (r.getColumnType(0) != SQLITE_DATATYPE_NULL) r.getColumnValue(0, name);
    if (r.getColumnType(1) != SQLITE_DATATYPE_NULL) r.getColumnValue(1, v);
    got.push_back(name + "|" + v);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"first|first joined", "second|second joined",
                                           "NULL|NULL"}));
}

TEST_F(DbUtilsTest, TransactionHelperNullDoesNothing) {
  for (auto rule : {DbTranscationHelper::commitOnExit, DbTranscationHelper::rollbackOnExit}) {
    DbTranscationHelper tx(nullptr, rule);
    EXPECT_FALSE(tx.isOwner());
    EXPECT_TRUE(tx.commit());
  }
}

// The exit rule decides what leaving the scope without commit() does; an
// explicit commit() is kept under either rule, and a joiner never ends the
// outer transaction.
TEST_F(DbUtilsTest, ExitRuleDecidesAnUncommittedScope) {
  const struct {
    DbTranscationHelper::eExit rule;
    bool commit;
    int rows;
  } cases[] = {{DbTranscationHelper::commitOnExit, false, 1},
               {DbTranscationHelper::commitOnExit, true, 1},
               {DbTranscationHelper::rollbackOnExit, false, 0},
               {DbTranscationHelper::rollbackOnExit, true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "rule " << c.rule << " commit " << c.commit);
    ASSERT_TRUE(db.excuteNonQuery("delete from t"));
    {
      DbTranscationHelper tx(&db, c.rule);
      ASSERT_TRUE(tx.isOwner());
      ASSERT_TRUE(db.excuteNonQuery("insert into t(name) values('x')"));
      if (c.commit) {
        EXPECT_TRUE(tx.commit());
      }
    }
    EXPECT_TRUE(sqlite3_get_autocommit(db.handle()));
    EXPECT_EQ(count(), c.rows);
  }
  {
    DbTranscationHelper outer(&db, DbTranscationHelper::commitOnExit);
    ASSERT_TRUE(db.excuteNonQuery("insert into t(name) values('outer')"));
    {
      DbTranscationHelper inner(&db, DbTranscationHelper::rollbackOnExit);
      EXPECT_FALSE(inner.isOwner());
    }
    EXPECT_FALSE(sqlite3_get_autocommit(db.handle()));
  }
  EXPECT_EQ(count(), 2);
}

// Only the outermost helper commits; an inner one joins.
TEST_F(DbUtilsTest, NestedHelpersCommitOnceAtOutermost) {
  {
    DbTranscationHelper outer(&db, DbTranscationHelper::commitOnExit);
    EXPECT_TRUE(outer.isOwner());
    ASSERT_TRUE(db.excuteNonQuery("insert into t(name) values('outer')"));
    {
      DbTranscationHelper inner(&db, DbTranscationHelper::commitOnExit);
      EXPECT_FALSE(inner.isOwner());
      ASSERT_TRUE(db.excuteNonQuery("insert into t(name) values('inner')"));
      EXPECT_TRUE(inner.commit());
    }
    EXPECT_FALSE(sqlite3_get_autocommit(db.handle()));  // still open after the inner scope
  }
  EXPECT_TRUE(sqlite3_get_autocommit(db.handle()));
  EXPECT_EQ(count(), 2);
}

int countBegins(unsigned, void* begins, void*, void* text) {
  if (std::string(static_cast<const char*>(text)).find("BEGIN") == 0)
    ++*static_cast<int*>(begins);
  return 0;
}

// A helper inside an open transaction joins it without running a BEGIN
// that could only fail; rollback() ends an owned transaction at once and
// leaves a joined one alone.
TEST_F(DbUtilsTest, AJoinerRunsNoBeginAndOnlyAnOwnerRollsBack) {
  int begins = 0;
  sqlite3_trace_v2(db.handle(), SQLITE_TRACE_STMT, countBegins, &begins);
  {
    DbTranscationHelper outer(&db, DbTranscationHelper::commitOnExit);
    ASSERT_TRUE(db.excuteNonQuery("insert into t(name) values('kept')"));
    for (int i = 0; i < 3; ++i) {
      DbTranscationHelper inner(&db, DbTranscationHelper::commitOnExit);
      EXPECT_FALSE(inner.isOwner());
      inner.rollback();
      EXPECT_TRUE(db.inTransaction());
    }
  }
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(count(), 1);
  {
    DbTranscationHelper tx(&db, DbTranscationHelper::commitOnExit);
    ASSERT_TRUE(db.excuteNonQuery("insert into t(name) values('gone')"));
    tx.rollback();
    EXPECT_FALSE(db.inTransaction());
    EXPECT_FALSE(tx.commit());
  }
  sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr);
  EXPECT_EQ(count(), 1);
}

// Rows written before a failing row stay once the batch commits.
TEST_F(DbUtilsTest, BatchKeepsRowsBeforeFailure) {
  {
    DbTranscationHelper tx(&db, DbTranscationHelper::commitOnExit);
    dbCommand cmd(&db, "insert into t(name) values(?)");
    for (const char* n : {"a", "b", "a", "c"}) {
      ASSERT_TRUE(cmd.bindParam(1, n));
      if (!cmd.excute()) break;
    }
    EXPECT_TRUE(tx.commit());
  }
  EXPECT_EQ(count(), 2);
}

// A deferred foreign-key violation makes COMMIT fail; the helper rolls back.
TEST_F(DbUtilsTest, FailedCommitIsRolledBackAndReported) {
  ASSERT_TRUE(db.excuteNonQuery("PRAGMA foreign_keys=ON"));
  ASSERT_TRUE(db.excuteNonQuery(
      "create table c(pid INTEGER REFERENCES t(id) DEFERRABLE INITIALLY DEFERRED)"));
  {
    DbTranscationHelper tx(&db, DbTranscationHelper::commitOnExit);
    ASSERT_TRUE(db.excuteNonQuery("insert into t(name) values('kept?')"));
    ASSERT_TRUE(db.excuteNonQuery("insert into c values(999)"));
    EXPECT_FALSE(tx.commit());
    EXPECT_FALSE(tx.commit());  // the same result again
  }
  EXPECT_TRUE(sqlite3_get_autocommit(db.handle()));
  EXPECT_EQ(count(), 0);
  EXPECT_TRUE(db.excuteNonQuery("insert into t(name) values('later')"));
  EXPECT_EQ(count(), 1);
}

// A connection opened for one thread has no SQLite mutex; one that several
// threads may share keeps SQLite's full mutex.
TEST_F(DbUtilsTest, OnlyASharedConnectionKeepsSQLitesMutex) {
  struct mutexCase {
    const char* what;
    dbUtils::eThreads threads;
    bool hasMutex;
  };
  const mutexCase cases[] = {
      {"shared", dbUtils::sharedThreads, true},
      {"one thread", dbUtils::oneThread, false},
  };
  for (const mutexCase& c : cases) {
    SCOPED_TRACE(c.what);
    dbUtils other;
    ASSERT_TRUE(other.open(dir.file("u.db").c_str(), "key", c.threads));
    EXPECT_EQ(sqlite3_db_mutex(other.handle()) != nullptr, c.hasMutex);
    EXPECT_TRUE(other.excuteNonQuery("insert into t(name) values('x')"));
    EXPECT_TRUE(other.excuteNonQuery("delete from t"));
  }
}

// A kept statement is lent to one user at a time: a text run again while
// its statement is out (a reader still open) gets one of its own, and the
// text keeps one idle statement afterwards. A statement returned after its
// connection was closed and opened again is finalised, not kept.
TEST_F(DbUtilsTest, AKeptStatementIsLentToOneUserAtATime) {
  ASSERT_TRUE(db.excuteNonQuery("insert into t(name) values('a')"));
  const char* kText = "select name from t";
  const unsigned long before = db.prepares();
  {
    dbCommand first(&db, kText);
    dbDataReader outer = first.excuteReader();
    ASSERT_TRUE(outer.read());
    dbCommand second(&db, kText);
    dbDataReader inner = second.excuteReader();
    ASSERT_TRUE(inner.read());
    std::string a, b;
    outer.getColumnValue(0, a);
    inner.getColumnValue(0, b);
    EXPECT_EQ(a, "a");
    EXPECT_EQ(b, "a");
  }
  EXPECT_EQ(db.prepares(), before + 2);
  {
    dbCommand again(&db, kText);
    EXPECT_TRUE(again.excute());
  }
  EXPECT_EQ(db.prepares(), before + 2);  // the idle one was kept
  dbCommand held(&db, kText);
  dbDataReader stale = held.excuteReader();
  db.close();
  ASSERT_TRUE(db.open(dir.file("u.db").c_str(), "key"));
  stale.close();  // of the old connection: finalised
  const unsigned long reopened = db.prepares();
  dbCommand fresh(&db, kText);
  EXPECT_TRUE(fresh.excute());
  EXPECT_EQ(db.prepares(), reopened + 1);
}

// BEGIN, COMMIT and ROLLBACK are prepared once per connection: a run of
// transactions, committed or rolled back, prepares nothing more, and a
// reopened connection prepares its own again.
TEST_F(DbUtilsTest, TransactionStatementsArePreparedOncePerConnection) {
  auto transactions = [&](int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(db.beginTransaction());
      ASSERT_TRUE(db.excuteNonQuery("insert into t(v) values(1)"));
      if (i % 2 == 0) {
        ASSERT_TRUE(db.commitTransaction());
      } else {
        ASSERT_TRUE(db.rollbackTransaction());
      }
    }
  };
  transactions(2);
  const unsigned long warm = db.prepares();
  transactions(20);
  // The insert's text is prepared anew each time (excuteNonQuery keeps
  // nothing); the transaction statements add nothing.
  EXPECT_EQ(db.prepares(), warm + 20);
  EXPECT_EQ(count(), 11);
  db.close();
  ASSERT_TRUE(db.open(dir.file("u.db").c_str(), "key"));
  const unsigned long reopened = db.prepares();
  transactions(2);
  EXPECT_EQ(db.prepares(), reopened + 2 + 3);
  EXPECT_EQ(count(), 12);
}

// Threads taking turns at transactions on one connection (each holding a
// lock of theirs across its transaction) share its kept transaction
// statements: every committed row is there.
TEST_F(DbUtilsTest, TransactionsOfSeveralThreadsTakingTurns) {
  std::vector<std::thread> writers;
  std::mutex turn;
  for (int w = 0; w < 4; ++w) {
    writers.emplace_back([&] {
      for (int i = 0; i < 25; ++i) {
        std::lock_guard<std::mutex> mine(turn);
        DbTranscationHelper tx(&db, DbTranscationHelper::commitOnExit);
        EXPECT_TRUE(db.excuteNonQuery("insert into t(v) values(1)"));
        EXPECT_TRUE(tx.commit());
      }
    });
  }
  for (std::thread& t : writers) t.join();
  EXPECT_EQ(count(), 100);
}

// Another connection's reader holds the file while a transaction commits:
// the COMMIT waits for it (busy timeout, then retries) instead of failing at
// once.
TEST_F(DbUtilsTest, ACommitWaitsForAReaderOfAnotherConnection) {
  dbUtils reader;
  ASSERT_TRUE(reader.open(dir.file("u.db").c_str(), "key"));
  ASSERT_TRUE(reader.beginTransaction());
  {
    dbDataReader r = reader.excuteQuery("select count(*) from t");
    ASSERT_TRUE(r.read());
  }
  ASSERT_TRUE(db.beginTransaction());
  ASSERT_TRUE(db.excuteNonQuery("insert into t(name) values('waits')"));
  std::atomic<bool> committed{false};
  std::thread commit([&] { committed.store(db.commitTransaction()); });
  // The reader ends while the commit waits: nothing is rolled back.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(reader.commitTransaction());
  commit.join();
  EXPECT_TRUE(committed.load());
  EXPECT_EQ(count(), 1);
}

// A reader that holds the file past every retry: the COMMIT fails, the
// transaction is rolled back, and the rollback is counted.
TEST_F(DbUtilsTest, ACommitThatStaysBusyIsRolledBackAndCounted) {
  dbUtils reader;
  ASSERT_TRUE(reader.open(dir.file("u.db").c_str(), "key"));
  ASSERT_TRUE(reader.beginTransaction());
  {
    dbDataReader r = reader.excuteQuery("select count(*) from t");
    ASSERT_TRUE(r.read());
  }
  const unsigned long before = db.rollbacks();
  ASSERT_TRUE(db.beginTransaction());
  ASSERT_TRUE(db.excuteNonQuery("insert into t(name) values('gone')"));
  EXPECT_FALSE(db.commitTransaction());
  EXPECT_FALSE(db.inTransaction());
  EXPECT_EQ(db.rollbacks(), before + 1);
  ASSERT_TRUE(reader.commitTransaction());
  EXPECT_EQ(count(), 0);
}

#ifdef IM_LOCK_LEDGER
// SQLite's busy wait is a waiting point of the lock ledger: a statement that
// finds the file held by another connection, made under an engine lock
// other than a connection's turn, stops the process naming that lock.
TEST_F(DbUtilsTest, ABusyWaitUnderALockStopsTheProcess) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  dbUtils reader;
  ASSERT_TRUE(reader.open(dir.file("u.db").c_str(), "key"));
  ASSERT_TRUE(reader.beginTransaction());
  {
    dbDataReader r = reader.excuteQuery("select count(*) from t");
    ASSERT_TRUE(r.read());
  }
  EXPECT_DEATH(
      {
        CLocker engineLock;
        CLockHelper guard(&engineLock, true);
        db.beginTransaction();
        db.excuteNonQuery("insert into t(name) values('under a lock')");
        db.commitTransaction();
      },
      "lock ledger: SQLite's busy handler while holding 1 lock.*dbUtils_test\\.cpp");
  ASSERT_TRUE(reader.commitTransaction());
}
#endif

class DbBasicTest : public DbUtilsTest {};

TEST_F(DbBasicTest, KeyColumnOperations) {
  dbBasic noKey(&db, "plainTbl", "create table plainTbl(a BIGINT)");
  ASSERT_TRUE(noKey.initialize());
  EXPECT_EQ(noKey.delOneDbData(1), -1);
  EXPECT_FALSE(noKey.isFindDb(1));

  dbBasic keyed(&db, "keyed", "create table keyed(kid BIGINT, note TEXT)", "kid", "kid");
  ASSERT_TRUE(keyed.initialize());
  ASSERT_TRUE(keyed.initialize());  // exists: nothing to do
  EXPECT_EQ(db.isExistTable("select * from sqlite_master where name = 'index_keyed'"), 1);
  ASSERT_TRUE(db.excuteNonQuery("insert into keyed values(7, 'n'), (8, 'm')"));
  EXPECT_TRUE(keyed.isFindDb(7));
  EXPECT_FALSE(keyed.isFindDb(9));
  EXPECT_EQ(keyed.getCounts(), 2);
  EXPECT_EQ(keyed.delOneDbData(42), 0);  // no row matched: still 0
  EXPECT_EQ(keyed.delOneDbData(7), 0);
  EXPECT_EQ(keyed.getCounts(), 1);
  EXPECT_EQ(keyed.getTbl(), "keyed");
  EXPECT_TRUE(keyed.isExistTable("keyed"));
  EXPECT_TRUE(keyed.drop());
  EXPECT_FALSE(keyed.isExistTable("keyed"));
  EXPECT_EQ(keyed.getCounts(), 0);
}

TEST_F(DbBasicTest, NoConnectionOrBadName) {
  dbBasic none(nullptr, "x", "create table x(a)", "a");
  EXPECT_FALSE(none.initialize());
  EXPECT_EQ(none.delOneDbData(1), -1);
  EXPECT_FALSE(none.drop());
  EXPECT_EQ(none.getCounts(), 0);
  EXPECT_EQ(none.createTable("create table y(a)"), -1);
  dbBasic bad(&db, "x; drop table t", "create table z(a)", "a");
  EXPECT_FALSE(bad.initialize());
  EXPECT_EQ(bad.delOneDbData(1), -1);
  EXPECT_EQ(db.hasTable("t"), 1);
}

}  // namespace

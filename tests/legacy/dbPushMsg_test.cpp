// The push-message store: its rows, batches, reads and the refusals
// without a connection.
#include "legacy/dbPushMsg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dbMgr/dbCommand.h"
#include "dbMgr/dbDataReader.h"
#include "dbMgr/dbTestSupport.h"
#include "dbMgr/dbUtils.h"

namespace imsdk {
namespace {

// Builds a record whose fields follow from its arguments: msg(2, 200, "b") gets the body "body of
// b", originalMsgID 199 and createTime 1700000000200. Mostly differing values make a swapped
// column show up in a comparison.
st_dbPushMsgBean msg(int32 id, int64 msgID, const std::string& title) {
  st_dbPushMsgBean m;
  m._id = id;
  m.type = 3;
  m.msgID = msgID;
  m.createUserID = 11;
  m.targetID = 12;
  m.targetUserIDs = "1,2,3";
  m.title = title;
  m.body = "body of " + title;
  m.format = "text";
  m.status = 1;
  m.originalMsgID = msgID - 1;
  m.createTime = 1700000000000LL + msgID;
  return m;
}

// Compares the twelve fields that msg fills, with non-fatal checks, so one run reports each field
// that differs.
void expectSame(const st_dbPushMsgBean& a, const st_dbPushMsgBean& b) {
  EXPECT_EQ(a._id, b._id);
  EXPECT_EQ(a.type, b.type);
  EXPECT_EQ(a.msgID, b.msgID);
  EXPECT_EQ(a.createUserID, b.createUserID);
  EXPECT_EQ(a.targetID, b.targetID);
  EXPECT_EQ(a.targetUserIDs, b.targetUserIDs);
  EXPECT_EQ(a.title, b.title);
  EXPECT_EQ(a.body, b.body);
  EXPECT_EQ(a.format, b.format);
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(a.originalMsgID, b.originalMsgID);
  EXPECT_EQ(a.createTime, b.createTime);
}

// Gives each test its own database file in a new folder. The member order matters: store takes the
// address of db, and destruction runs in reverse, so db goes away before the folder object does.
class pushMsgStore : public ::testing::Test {
 protected:
  // The connection must be open before initialize, which works through it. A fatal failure here
  // keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(db.open((dir.path() + "/push.db").c_str(), "key"));
    ASSERT_TRUE(store.initialize());
  }
  // Starts from an empty vector because getAllDbPushMsg appends to what it is given.
  std::vector<st_dbPushMsgBean> all() {
    std::vector<st_dbPushMsgBean> rows;
    EXPECT_EQ(0, store.getAllDbPushMsg(rows));
    return rows;
  }
  // Returns the first column of the first row, or -1 when there is no row, a value that no count
  // can have.
  int64 count(const char* sql) {
    dbCommand c(&db, sql);
    dbDataReader r = c.excuteReader();
    int64 n = -1;
    if (r.read()) r.getColumnValue(0, n);
    return n;
  }

  dbtest::TempDir dir;
  dbUtils db;
  dbPushMsg store{&db};
};

// Fifteen is the twelve columns that msg fills plus the three backup columns.
TEST_F(pushMsgStore, TableHasTheFifteenColumns) {
  EXPECT_EQ(15, count("select count(*) from pragma_table_info('im_pushMsg')"));
}

TEST_F(pushMsgStore, AddThenReadOneAndAll) {
  std::vector<st_dbPushMsgBean> in = {msg(1, 100, "a"), msg(2, 200, "b")};
  EXPECT_EQ(0, store.addDbPushMsg(in));
  st_dbPushMsgBean one;
  // The lookup key is msgID 200, not the row key 2.
  EXPECT_EQ(0, store.getDbPushMsg(200, one));
  expectSame(in[1], one);
  std::vector<st_dbPushMsgBean> rows = all();
  ASSERT_EQ(2u, rows.size());
  expectSame(in[0], rows[0]);
  expectSame(in[1], rows[1]);
}

TEST_F(pushMsgStore, NewRowsGetTheirOwnNumbers) {
  // Rows with _id 0 or below are numbered by the table: two of them in one
  // batch do not collide.
  EXPECT_EQ(0, store.addDbPushMsg({msg(0, 100, "a"), msg(0, 200, "b"), msg(-5, 300, "c")}));
  std::vector<st_dbPushMsgBean> rows = all();
  ASSERT_EQ(3u, rows.size());
  EXPECT_GT(rows[0]._id, 0);
  EXPECT_NE(rows[0]._id, rows[1]._id);
  EXPECT_NE(rows[1]._id, rows[2]._id);
}

TEST_F(pushMsgStore, DuplicateIdStopsTheBatchAndKeepsEarlierRows) {
  // The second record repeats row key 7 and fails. The first stays stored and the third is not
  // added although its key 8 is free, so after -1 a caller must expect part of the batch to be in
  // the table.
  EXPECT_EQ(-1, store.addDbPushMsg({msg(7, 100, "a"), msg(7, 200, "b"), msg(8, 300, "c")}));
  std::vector<st_dbPushMsgBean> rows = all();
  ASSERT_EQ(1u, rows.size());
  EXPECT_EQ(100, rows[0].msgID);
}

TEST_F(pushMsgStore, UpdateRewritesByMsgIdAndIgnoresUnknownIds) {
  ASSERT_EQ(0, store.addDbPushMsg({msg(1, 100, "a")}));
  st_dbPushMsgBean changed = msg(1, 100, "changed");
  changed.status = 9;
  // Rows are matched by msgID. No row has 999, which is neither an error nor a reason to insert
  // one, so the table still holds a single row.
  EXPECT_EQ(0, store.updateDbPushMsg({changed, msg(2, 999, "nobody")}));
  std::vector<st_dbPushMsgBean> rows = all();
  ASSERT_EQ(1u, rows.size());
  expectSame(changed, rows[0]);
}

// A record without a row key of its own (_id 0 or below) rewrites its
// row's fields and leaves the row's _id as it is.
TEST_F(pushMsgStore, UpdateKeepsTheRowKeyOfARecordWithoutOne) {
  ASSERT_EQ(0, store.addDbPushMsg({msg(5, 100, "a")}));
  // The second round works on the row the first one rewrote. The title carries the id, so "changed
  // -3" can come from the second update alone.
  for (int32 id : {0, -3}) {
    SCOPED_TRACE(id);
    st_dbPushMsgBean changed = msg(id, 100, "changed " + std::to_string(id));
    EXPECT_EQ(0, store.updateDbPushMsg({changed}));
    std::vector<st_dbPushMsgBean> rows = all();
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(5, rows[0]._id);
    EXPECT_EQ(changed.title, rows[0].title);
  }
}

TEST_F(pushMsgStore, EmptyBatchesChangeNothing) {
  EXPECT_EQ(0, store.addDbPushMsg({}));
  EXPECT_EQ(0, store.updateDbPushMsg({}));
  EXPECT_TRUE(all().empty());
}

// A read that finds nothing still returns 0 and leaves the target as it was, so the return value
// cannot tell a caller whether a row was found. The list read adds behind existing entries:
// "before" stays first and "a" follows.
TEST_F(pushMsgStore, ReadsLeaveTheirTargetsWhenNothingMatches) {
  st_dbPushMsgBean kept = msg(4, 400, "kept");
  EXPECT_EQ(0, store.getDbPushMsg(12345, kept));
  EXPECT_EQ("kept", kept.title);
  ASSERT_EQ(0, store.addDbPushMsg({msg(1, 100, "a")}));
  std::vector<st_dbPushMsgBean> list = {msg(9, 900, "before")};
  EXPECT_EQ(0, store.getAllDbPushMsg(list));
  ASSERT_EQ(2u, list.size());
  EXPECT_EQ("before", list[0].title);
  EXPECT_EQ("a", list[1].title);
}

// Two rows may share a msgID as long as their row keys differ; a single read then yields the later
// one.
TEST_F(pushMsgStore, LastOfSeveralRowsWins) {
  ASSERT_EQ(0, store.addDbPushMsg({msg(1, 100, "first"), msg(2, 100, "second")}));
  st_dbPushMsgBean one;
  EXPECT_EQ(0, store.getDbPushMsg(100, one));
  EXPECT_EQ("second", one.title);
}

// Neither the insert nor the update may write the backup columns, so both run before the one row
// is counted.
TEST_F(pushMsgStore, BackupColumnsStayEmpty) {
  ASSERT_EQ(0, store.addDbPushMsg({msg(1, 100, "a")}));
  ASSERT_EQ(0, store.updateDbPushMsg({msg(1, 100, "b")}));
  EXPECT_EQ(1,
            count("select count(*) from im_pushMsg where backupOne is null and backupTwo is "
                  "null and backupThree is null"));
}

// Uses no fixture, since the store is built on a null connection; the calls must return -1 rather
// than reach through the pointer.
TEST(pushMsgStoreWithoutConnection, EveryOperationRefuses) {
  dbPushMsg store(nullptr);
  st_dbPushMsgBean one;
  std::vector<st_dbPushMsgBean> list;
  EXPECT_EQ(-1, store.addDbPushMsg({msg(1, 1, "a")}));
  EXPECT_EQ(-1, store.updateDbPushMsg({msg(1, 1, "a")}));
  EXPECT_EQ(-1, store.getDbPushMsg(1, one));
  EXPECT_EQ(-1, store.getAllDbPushMsg(list));
}

}  // namespace
}  // namespace imsdk

namespace imsdk {
namespace {

// The older core opens through the engine's checked open: a folder on a
// database's path that is a link into another account's folder, or a link
// at the file, fails the open; nothing is written where it leads.
TEST(olderCoreOpens, ALinkOnADatabasesPathIsNeverFollowed) {
  dbtest::TempDir dir, out;
  dbtest::writeFile(out.file("target"), "the user's own bytes");
  ASSERT_EQ(symlink(out.file("target").c_str(), dir.file("push.db").c_str()), 0);
  // This link stands for a whole folder on the path, whereas the one above replaces the database
  // file itself.
  ASSERT_EQ(symlink(out.path().c_str(), dir.file("db").c_str()), 0);
  std::vector<std::string> paths = {dir.file("push.db")};
  // Giving the folder to another account needs root. Without it the link would lead to a folder of
  // the same account, which is a different case, so that path is left out and a note is printed.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(out.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(out.path().c_str(), 0777), 0);
    paths.push_back(dir.file("db/push.db"));
  } else {
    std::printf(
        "skipped (no second account to play without root): another account's folder\n");
  }
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    dbUtils db;
    // Either step may refuse: a failed open ends the expression, and if the open succeeds the
    // create statement forces a real write, which must then fail.
    EXPECT_FALSE(db.open(path.c_str(), "key") && db.excuteNonQuery("create table t(a)"));
  }
  EXPECT_EQ(dbtest::readFile(out.file("target")), "the user's own bytes");
  // Had the folder link been followed, a new push.db would now lie in the other folder.
  EXPECT_FALSE(dbtest::fileExists(out.file("push.db")));
}

}  // namespace
}  // namespace imsdk

// File tables: transferred files (digest in backupOne) and file-page
// timestamps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dbMgr/dbFile/dbFileInfo.h"
#include "dbMgr/dbFile/dbFileTsp.h"
#include "storeTestSupport.h"

using namespace imsdk;

namespace {

// The size of 5000000000 does not fit in 32 bits, so a narrowed column or bind would show. The
// time is in milliseconds and falls on 14 November 2023 in UTC, in step with y, m and d. The name
// holds both kinds of quote.
st_dbFileInfoBean sampleFile(int64 msgID, int64 from, int64 to, const std::string& md5) {
  st_dbFileInfoBean f;
  f.msgID = msgID;
  f.fromID = from;
  f.toID = to;
  f.operType = 1;
  f.fileType = 2;
  f.name = "it's \"a\" file.txt";
  f.size = 5000000000LL;
  f.time = 1700000000000LL;
  f.y = 2023;
  f.m = 11;
  f.d = 14;
  f.path = "/p";
  f.objName = "obj";
  f.srcType = 3;
  f.rpath = "/r";
  f.secretKey = "key";
  f.md5 = md5;
  return f;
}

class FileTablesTest : public dbtest::StoreTest {};

TEST_F(FileTablesTest, SetFindAndList) {
  dbFileInfo files(&db);
  std::vector<st_dbFileInfoBean> first = {sampleFile(1, 10, 20, "d1")};
  ASSERT_TRUE(files.request(eInsertDatas, &first, nullptr));
  st_dbFileInfoBean changed = sampleFile(1, 10, 20, "d1b");
  changed.name = "renamed";
  // The list mixes the outcomes: message id 0 is skipped, 2 and 3 are inserted and 1 is updated,
  // which makes three rows from four entries.
  std::vector<st_dbFileInfoBean> set = {sampleFile(0, 1, 1, "skip"),
                                        sampleFile(2, 11, 30, "d2'"), changed,
                                        sampleFile(3, 30, 12, "d3")};
  ASSERT_TRUE(files.request(eSetDatas, &set, nullptr));
  EXPECT_EQ(dbtest::rowCount(db, "im_fileInfo"), 3);
  EXPECT_EQ(dbtest::rowCount(db, "im_fileInfo where msgID = 0"), 0);

  st_dbFileInfoBean got;
  got.md5 = "caller's";
  // This lookup goes by digest, not by message id. The quote at the end of the digest must reach
  // the query as data, or the row would not be found.
  std::string digest = "d2'";
  ASSERT_TRUE(files.request(eGetData, &got, &digest));
  EXPECT_EQ(got.msgID, 2);
  EXPECT_EQ(got.size, 5000000000LL);
  EXPECT_EQ(got.name, "it's \"a\" file.txt");
  EXPECT_EQ(got.secretKey, "key");
  EXPECT_EQ(got.d, 14);
  EXPECT_EQ(got.md5, "caller's");  // not read back
  EXPECT_EQ(files.getFileInfoByMd5("d1b", got), 1);
  EXPECT_EQ(got.name, "renamed");
  st_dbFileInfoBean none;
  // A digest without a row gives 0 and leaves the record at its defaults, which is why its msgID
  // is still 0.
  EXPECT_EQ(files.getFileInfoByMd5("d1", none), 0);  // the update rewrote the digest
  EXPECT_EQ(none.msgID, 0);

  // An empty id list is refused, whereas ids without a row are merely passed over: {1, 99, 3}
  // finds 1 and 3, and {77} succeeds with nothing found.
  struct Case {
    std::vector<int64> ids;
    bool ok;
    std::vector<int64> found;
  } cases[] = {{{}, false, {}}, {{1, 99, 3}, true, {1, 3}}, {{77}, true, {}}};
  for (Case& c : cases) {
    std::vector<st_dbFileInfoBean> out;
    EXPECT_EQ(files.request(eGetDatas, &out, &c.ids), c.ok);
    std::vector<int64> ids;
    for (const st_dbFileInfoBean& f : out) ids.push_back(f.msgID);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, c.found);
  }

  std::vector<int64> ids;
  // The target counts on either side of a transfer: file 2 was sent to 30 and file 3 came from 30,
  // so both ids are returned.
  int64 target = 30;
  ASSERT_TRUE(files.request(eGetFileIdByTarget, &ids, &target));
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int64>{2, 3}));

  std::vector<st_dbFileInfoBean> page;
  // The caller writes the whole statement, and getName supplies the table name for it. Of the
  // three stored files only file 1 has 20 as its toID.
  std::string select =
      "select * from " + files.getName() + " where toID = 20 order by msgID desc limit 0,10";
  ASSERT_TRUE(files.request(eGetDataBySql, &page, &select));
  ASSERT_EQ(page.size(), 1u);

  // File 1 gets the message id 100, so the delete below must use the new id. Removing 100 and 2
  // then leaves file 3 alone.
  ASSERT_TRUE(files.updateOneData(eKeyMsgId, int64(1), int64(100)));
  std::vector<int64> gone = {100, 2};
  ASSERT_TRUE(files.delDatas(eKeyMsgId, gone));
  EXPECT_EQ(dbtest::rowCount(db, "im_fileInfo"), 1);
}

// A list of ids longer than one statement may bind (the files of 22 and
// 85) goes to SQLite in chunks: it never fails whole.
TEST_F(FileTablesTest, LongIdListsAreReadInChunks) {
  dbFileInfo files(&db);
  // The two ids lie near the ends of the requested range 1 to 4001, so a reader that stopped after
  // its first chunk or dropped the last ones would miss 4000.
  std::vector<st_dbFileInfoBean> stored = {sampleFile(7, 1, 2, "a"),
                                           sampleFile(4000, 1, 2, "b")};
  ASSERT_TRUE(files.request(eInsertDatas, &stored, nullptr));
  // A statement of this connection binds at most 1000 values.
  sqlite3_limit(db.handle(), SQLITE_LIMIT_VARIABLE_NUMBER, 1000);
  // At 1000 values a statement, 4001 ids need at least five statements, as four cover only 4000.
  std::vector<int64> ids;
  for (int64 id = 1; id <= 4001; ++id) ids.push_back(id);
  std::vector<st_dbFileInfoBean> out;
  ASSERT_TRUE(files.request(eGetDatas, &out, &ids));
  std::vector<int64> found;
  for (const st_dbFileInfoBean& f : out) found.push_back(f.msgID);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<int64>{7, 4000}));
}

TEST_F(FileTablesTest, BatchStopsAtAStoredId) {
  dbFileInfo files(&db);
  // With id 2 stored, the batch below writes 1, fails at 2 and leaves 3 out. It returns 0, yet row
  // 1 stays, for a total of two rows.
  ASSERT_EQ(files.insertFileInfos({sampleFile(2, 1, 1, "")}), 1);
  EXPECT_EQ(files.insertFileInfos(
                {sampleFile(1, 1, 1, ""), sampleFile(2, 1, 1, ""), sampleFile(3, 1, 1, "")}),
            0);
  EXPECT_EQ(dbtest::rowCount(db, "im_fileInfo"), 2);
  EXPECT_EQ(dbtest::rowCount(db, "im_fileInfo where msgID = 3"), 0);
  dbFileInfo none(&closed);
  std::vector<st_dbFileInfoBean> out;
  EXPECT_EQ(none.getAllDbFileInfofor028(out), -1);
  // Without an open connection even an empty list is reported as a failure.
  EXPECT_EQ(none.insertFileInfos({}), 0);
}

TEST_F(FileTablesTest, OlderLayoutReader) {
  struct Case {
    const char* layout;
    const char* create;
    // The expected result also selects the insert statement below, because the unknown table has
    // only msgID and backupOne of the columns used.
    int result;
    std::string md5;
  } cases[] = {
      {"0.2.8",
       "create table im_fileInfo(_id INTEGER PRIMARY KEY AUTOINCREMENT, msgID BIGINT, fromID BIGINT, toID BIGINT, operType INTEGER, fileType INTEGER, name VARCHAR(64), size BIGINT, time BIGINT, y INTEGER, m INTEGER, d INTEGER, path VARCHAR(256), objName VARCHAR(256), srcType INTEGER, rpath VARCHAR(256), secretKey VARCHAR(256), backupOne VARCHAR(64))",
       0, ""},
      {"current", nullptr, 0, "dg"},
      {"unknown",
       "create table im_fileInfo(a INTEGER, b INTEGER, msgID BIGINT, backupOne VARCHAR(64))",
       -1, ""},
  };
  for (const Case& c : cases) {
    dbtest::TempDir other;
    dbUtils odb;
    ASSERT_TRUE(odb.open(other.file("o.db").c_str(), kKey));
    if (c.create != nullptr) {
      ASSERT_TRUE(odb.excuteNonQuery(c.create));
    }
    // The constructor runs after the optional create, so it meets the older or unknown table as it
    // stands. With a null create it provides the current one that the insert relies on.
    dbFileInfo files(&odb);
    ASSERT_TRUE(odb.excuteNonQuery(
        c.result == 0
            ? "insert into im_fileInfo(msgID,fromID,toID,name,secretKey,backupOne) values(7,1,2,'n''m','k','dg')"
            : "insert into im_fileInfo(msgID,backupOne) values(7,'dg')"));
    std::vector<st_dbFileInfoBean> out;
    EXPECT_EQ(files.getAllDbFileInfofor028(out), c.result) << c.layout;
    if (c.result != 0) {
      EXPECT_TRUE(out.empty()) << c.layout;
      // A refused layout yields no rows, so the checks on the first element must not be reached.
      continue;
    }
    ASSERT_EQ(out.size(), 1u) << c.layout;
    EXPECT_EQ(out[0].msgID, 7) << c.layout;
    EXPECT_EQ(out[0].toID, 2) << c.layout;
    EXPECT_EQ(out[0].name, "n'm") << c.layout;
    EXPECT_EQ(out[0].secretKey, "k") << c.layout;
    // The row holds 'dg' in backupOne under both readable layouts, but only the current one reads
    // that column as the digest; from the 0.2.8 table it comes back empty.
    EXPECT_EQ(out[0].md5, c.md5) << c.layout;
  }
}

TEST_F(FileTablesTest, FilePageTimestamps) {
  dbFileTsp pages(&db);
  // The values stand for group, page and timestamp, in that order. Group 1 has two pages, so
  // reading by group has to return both.
  std::vector<st_dbGroupTmstamp> rows = {{1, 0, 100}, {2, 0, 200}, {1, 1, 101}};
  ASSERT_TRUE(pages.request(eInsertDatas, &rows, nullptr));
  std::vector<st_dbGroupTmstamp> got;
  int64 group = 1;
  ASSERT_TRUE(pages.request(eGetDatas, &got, &group));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].timestamp, 101);
  // Emptied by hand so that the check below speaks for the query on group 9 and not for rows left
  // from group 1.
  got.clear();
  group = 9;
  EXPECT_TRUE(pages.request(eGetDatas, &got, &group));
  EXPECT_TRUE(got.empty());

  // Deleting or updating a page that has no row is a success that changes nothing, so callers
  // cannot take the result as proof that the row existed.
  std::vector<st_dbGroupTmstamp> notStored = {{5, 5, 5}};
  EXPECT_TRUE(pages.request(eDeleteDatas, &notStored, nullptr));
  EXPECT_TRUE(pages.request(eUpdateDatas, &notStored, nullptr));
  std::vector<st_dbGroupTmstamp> upd = {{1, 1, 555}};
  ASSERT_EQ(pages.updateGMTs(upd), 1);
  EXPECT_EQ(dbtest::scalar(
                db, "select timestamp from im_dbFileTsp where groupID = 1 and pageID = 1"),
            "555");
  // The delete matches on group and page together: page 0 of group 1 and the row of group 2 stay,
  // which makes two.
  ASSERT_EQ(pages.delGMIs(upd), 1);
  EXPECT_EQ(dbtest::rowCount(db, "im_dbFileTsp"), 2);
  EXPECT_EQ(pages.count(eKeyGroupId, int64(1), 0), -1);  // no key columns
}

// A caller's own query text (eGetDataBySql) runs on the connection that
// other threads share: only a single statement that reads rows may run.
// Transaction control, ATTACH and DETACH count as read-only to SQLite but
// change the connection, and so may a PRAGMA that answers a row.
struct CallerQuery {
  const char* name;
  std::string sql;
  bool runs;
};

// GoogleTest finds this function through the type's namespace, so it has to stay beside
// CallerQuery. With it a failure shows the SQL text instead of the bytes of the struct.
void PrintTo(const CallerQuery& q, std::ostream* out) { *out << q.sql; }

// WithParamInterface adds parameters to an existing fixture, so the databases set up for
// FileTablesTest are available here too.
class CallerQueryTest : public FileTablesTest,
                        public ::testing::WithParamInterface<CallerQuery> {};

TEST_P(CallerQueryTest, OnlyOneReadingStatementRuns) {
  dbFileInfo files(&db);
  ASSERT_EQ(files.insertFileInfos({sampleFile(1, 10, 20, "d1")}), 1);
  // Another user of the connection is inside a transaction meanwhile.
  ASSERT_TRUE(db.beginTransaction());
  // File 2 exists only inside the open transaction and serves as a witness: a COMMIT let through
  // would make it permanent, and the count after the rollback would be 2 instead of 1.
  ASSERT_EQ(files.insertFileInfos({sampleFile(2, 10, 20, "d2")}), 1);

  std::vector<st_dbFileInfoBean> out;
  std::string sql = GetParam().sql;
  EXPECT_EQ(files.request(eGetDataBySql, &out, &sql), GetParam().runs);

  // The connection is as the other user left it: its transaction still
  // open and undone by its own rollback, nothing attached, no limits set.
  EXPECT_EQ(sqlite3_get_autocommit(db.handle()), 0);
  // This fails if the caller's text has already ended the transaction, because SQLite has nothing
  // to roll back then.
  EXPECT_TRUE(db.rollbackTransaction());
  EXPECT_EQ(dbtest::rowCount(db, "im_fileInfo"), 1);
  // SQLite lists one row for each attached database, so an ATTACH that got through would raise the
  // count to 2.
  EXPECT_EQ(dbtest::rowCount(db, "pragma_database_list"), 1);  // main alone
  // A last write shows that the connection still takes new rows after the caller's text was run or
  // refused.
  EXPECT_EQ(files.insertFileInfos({sampleFile(3, 10, 20, "d3")}), 1);
}

// A closing semicolon followed by blanks is not a second statement, and comments or a WITH clause
// may come first. Any further statement is refused, even a harmless SELECT, and so is an empty one
// placed before a ROLLBACK. The function at the end names each test after its case, for example
// Begin, instead of by index.
INSTANTIATE_TEST_SUITE_P(
    Statements, CallerQueryTest,
    ::testing::Values(
        CallerQuery{"Select", "select * from im_fileInfo where toID = 20", true},
        CallerQuery{"SelectWithTrailingSemicolon", "SELECT * FROM im_fileInfo ;  ", true},
        CallerQuery{"With", "WITH f AS (SELECT * FROM im_fileInfo) SELECT * FROM f", true},
        CallerQuery{"CommentFirst", "-- the files\n/* all */ SELECT * FROM im_fileInfo", true},
        CallerQuery{"Begin", "BEGIN", false}, CallerQuery{"Commit", "COMMIT", false},
        CallerQuery{"Rollback", "ROLLBACK", false},
        CallerQuery{"EmptyStatementFirst", "; ROLLBACK", false},
        CallerQuery{"Savepoint", "SAVEPOINT s", false},
        CallerQuery{"Release", "RELEASE s", false},
        CallerQuery{"Attach", "ATTACH ':memory:' AS x", false},
        CallerQuery{"Detach", "DETACH x", false},
        CallerQuery{"Delete", "DELETE FROM im_fileInfo", false},
        CallerQuery{"TrailingDelete", "SELECT * FROM im_fileInfo; DELETE FROM im_fileInfo",
                    false},
        CallerQuery{"TrailingSelect", "SELECT * FROM im_fileInfo; SELECT 1", false},
        CallerQuery{"PragmaWithRow", "PRAGMA max_page_count = 1", false},
        CallerQuery{"PragmaLockingMode", "PRAGMA locking_mode = EXCLUSIVE", false}),
    [](const ::testing::TestParamInfo<CallerQuery>& info) { return info.param.name; });

}  // namespace

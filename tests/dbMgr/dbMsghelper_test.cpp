// Message helper marks: read marks and the at-mention mark per conversation.
#include <gtest/gtest.h>

#include "dbMgr/dbMsghelper/dbMsghelper.h"
#include "dbMgr/dbUtils.h"
#include "dbTestSupport.h"

using namespace imsdk;

namespace {

class MsgHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.open(dir.file("imuser.db").c_str(), "k"));
    ASSERT_TRUE(marks.initialize());
    st_dbMsgHelper row = {kTarget, 10, 12, 0};
    ASSERT_TRUE(marks.add(row));
  }
  static constexpr int64 kTarget = 1234567890123LL;
  dbtest::TempDir dir;
  dbUtils db;
  dbMsghelper marks{&db};
};

TEST_F(MsgHelperTest, TableTextAndKey) {
  dbDataReader r = db.excuteQuery("select sql from sqlite_master where name='im_msgHelper'");
  std::string sql;
  ASSERT_TRUE(r.read());
  r.getColumnValue(0, sql);
  EXPECT_EQ(
      sql,
      "CREATE TABLE im_msgHelper(targetID INTEGER NOT NULL PRIMARY KEY, maxReadedID BIGINT "
      ",maxCansetReaded BIGINT,                    backUp1 BIGINT,backup2 VARCHAR(128))");
  EXPECT_TRUE(marks.isFindDb(kTarget));
  EXPECT_EQ(marks.getTbl(), "im_msgHelper");
}

TEST(MsgHelperRecordTest, StartsAtZero) {
  st_dbMsgHelper fresh;
  EXPECT_EQ(fresh.targetID, 0);
  EXPECT_EQ(fresh.maxReadedID, 0);
  EXPECT_EQ(fresh.maxCansetReaded, 0);
  EXPECT_EQ(fresh.lastAtMsgID, 0);
}

TEST_F(MsgHelperTest, GetMissingLeavesRecord) {
  st_dbMsgHelper rec = {1, 2, 3, 4};
  EXPECT_FALSE(marks.get(999, rec));
  EXPECT_EQ(rec.targetID, 1);
  EXPECT_EQ(rec.lastAtMsgID, 4);
  EXPECT_EQ(marks.getMaxReadedID(999), 0);
  EXPECT_EQ(marks.getMaxcanSetReaded(999), 0);
}

TEST_F(MsgHelperTest, AddTwiceFails) {
  st_dbMsgHelper row = {kTarget, 1, 1, 1};
  EXPECT_FALSE(marks.add(row));
  EXPECT_EQ(marks.getMaxReadedID(kTarget), 10);
}

TEST_F(MsgHelperTest, AtMentionClearedByReading) {
  ASSERT_TRUE(marks.setlastAtMsgID(kTarget, 77));
  st_dbMsgHelper rec = {};
  ASSERT_TRUE(marks.get(kTarget, rec));
  EXPECT_EQ(rec.targetID, kTarget);
  EXPECT_EQ(rec.lastAtMsgID, 77);
  ASSERT_TRUE(marks.setMaxReadedID(kTarget, 80));
  ASSERT_TRUE(marks.get(kTarget, rec));
  EXPECT_EQ(rec.lastAtMsgID, 0);
  EXPECT_EQ(rec.maxReadedID, 80);
  EXPECT_EQ(rec.maxCansetReaded, 12);
}

TEST_F(MsgHelperTest, SetAllKeepsMention) {
  ASSERT_TRUE(marks.setlastAtMsgID(kTarget, 55));
  marks.setAllID(kTarget, 100, 101);
  EXPECT_EQ(marks.getMaxReadedID(kTarget), 100);
  EXPECT_EQ(marks.getMaxcanSetReaded(kTarget), 101);
  st_dbMsgHelper rec = {};
  ASSERT_TRUE(marks.get(kTarget, rec));
  EXPECT_EQ(rec.lastAtMsgID, 55);
  ASSERT_TRUE(marks.setMaxcanSetReaded(kTarget, 200));
  EXPECT_EQ(marks.getMaxcanSetReaded(kTarget), 200);
}

TEST_F(MsgHelperTest, UpdatesReportStatementNotMatch) {
  EXPECT_TRUE(marks.setMaxReadedID(42, 1));
  EXPECT_TRUE(marks.setlastAtMsgID(42, 1));
  st_dbMsgHelper rec = {};
  EXPECT_FALSE(marks.get(42, rec));
}

TEST_F(MsgHelperTest, DeleteRemovesRow) {
  EXPECT_TRUE(marks.deleteByTarID(kTarget));
  st_dbMsgHelper rec = {};
  EXPECT_FALSE(marks.get(kTarget, rec));
  EXPECT_EQ(marks.getCounts(), 0);
}

TEST(MsgHelperNoDbTest, WithoutConnection) {
  dbMsghelper marks(nullptr);
  st_dbMsgHelper row = {1, 2, 3, 4};
  EXPECT_FALSE(marks.initialize());
  EXPECT_FALSE(marks.add(row));
  EXPECT_FALSE(marks.get(1, row));
  EXPECT_EQ(marks.getMaxReadedID(1), 0);
  EXPECT_FALSE(marks.setMaxReadedID(1, 2));
  EXPECT_FALSE(marks.deleteByTarID(1));
}

}  // namespace

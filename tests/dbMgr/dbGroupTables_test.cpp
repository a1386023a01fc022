// Group tables: groups, one member table per group, member-page timestamps.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/pinyin.h"
#include "dbMgr/dbGroup/dbGroup.h"
#include "dbMgr/dbGroup/dbGroupMemTsp.h"
#include "dbMgr/dbGroupMember/dbGroupMember.h"
#include "storeTestSupport.h"

using namespace imsdk;

namespace {

// Builds a row whose text and numbers are hard to store: brief and privateMsgPwd hold a single
// quote and groupBulletin holds double quotes, so a statement that pasted them in unescaped would
// break. Groups compares what it reads back with these same literals, so a value changed here has
// to change there too.
st_dbGroupBean sampleGroup(int64 id, const std::string& name) {
  st_dbGroupBean g;
  g.groupID = id;
  g.groupName = name;
  g.brief = "it's brief";
  g.groupType = "t";
  g.serverInfo = "srv";
  g.pingyin = "py";
  g.groupIcon = "icon";
  g.groupBulletin = "say \"hi\"";
  g.level = 3;
  g.createrID = 11;
  // Larger than 2147483647, so a column or bean field cut to 32 bits would show when it is read
  // back.
  g.createTime = 1234567890123LL;
  g.memberNum = 500;
  g.relatedGroupID = 12;
  g.relatedEnterpriseID = 13;
  // All 32 bits set is -1 as int32, which checks that a negative setting survives the round trip.
  g.msgSet = static_cast<int32>(0xFFFFFFFFu);
  g.receiveTimePeriod = "8-18";
  g.extends = "{}";
  g.chatImage = "bg";
  g.privateMsgPwd = "secret'";
  return g;
}

// The quote in memberRemark tests escaping again. _id follows the member id, so a test that wants
// to see _id stored on its own has to set it apart.
st_dbGroupMemberBean sampleMember(int64 group, int64 member, const std::string& name) {
  st_dbGroupMemberBean m;
  m._id = static_cast<int32>(member);
  m.groupID = group;
  m.memberID = member;
  m.memberName = name;
  m.memberIcon = "i";
  m.memberType = 2;
  m.memberPinyin = "p";
  m.memberRemark = "it's";
  m.memberRemarkPinyin = "rp";
  m.sex = 1;
  m.page = 4;
  return m;
}

class GroupTablesTest : public dbtest::StoreTest {};

// A read of an id that is not stored returns false and leaves the caller's bean alone, which the
// preset name shows.
TEST_F(GroupTablesTest, Groups) {
  dbGroup groups(&db);
  st_dbGroupBean got;
  got.groupName = "unchanged";
  int64 id = 5;
  EXPECT_FALSE(groups.request(eGetData, &got, &id));
  EXPECT_EQ(got.groupName, "unchanged");

  ASSERT_EQ(groups.insertGroup(sampleGroup(5, "five")), 1);
  // Group 5 is stored already and 6 is not, so one request covers both overwriting and adding. The
  // count of 2 shows that 5 was replaced rather than stored twice.
  std::vector<st_dbGroupBean> set = {sampleGroup(5, "O'Five"), sampleGroup(6, "six")};
  ASSERT_TRUE(groups.request(eSetDatas, &set, nullptr));
  EXPECT_EQ(dbtest::rowCount(db, "im_group"), 2);
  ASSERT_TRUE(groups.request(eGetData, &got, &id));
  EXPECT_EQ(got.groupName, "O'Five");
  EXPECT_EQ(got.msgSet, static_cast<int32>(0xFFFFFFFFu));
  EXPECT_EQ(got.memberNum, 500);
  EXPECT_EQ(got.createTime, 1234567890123LL);
  EXPECT_EQ(got.brief, "it's brief");
  EXPECT_EQ(got.receiveTimePeriod, "8-18");
  EXPECT_EQ(got.groupBulletin, "say \"hi\"");
  EXPECT_EQ(got.privateMsgPwd, "secret'");
  // insertGroup does not overwrite: a stored id gives 0, while eSetDatas above accepted one.
  EXPECT_EQ(groups.insertGroup(sampleGroup(6, "dup")), 0);

  ASSERT_TRUE(groups.delData(eKeyGroupId, int64(6)));
  std::vector<st_dbGroupBean> all;
  ASSERT_EQ(groups.getAllGroups(all), 1);
  EXPECT_EQ(all.size(), 1u);

  dbGroup none(&closed);
  EXPECT_EQ(none.insertGroup(sampleGroup(7, "x")), 0);  // no connection is a failure
}

// The table is created by hand before a dbGroup is opened on the connection, so the store meets a
// layout that has no password column.
TEST_F(GroupTablesTest, GroupsOfTheLayoutWithoutPasswordAndTheirCopy) {
  // Needed ahead of the copy, which is expected to carry a pinyin that the source row lacks.
  xxInitPinyinDB();
  ASSERT_TRUE(db.excuteNonQuery(
      "create table im_group( groupID BIGINT NOT NULL PRIMARY KEY, groupName VARCHAR(64), pinyin VARCHAR(100), groupIcon VARCHAR(128), groupBulletin VARCHAR(255), level_ INTEGER, createrID BIGINT, createTime BIGINT, memberNum INTEGER, relatedGroupID BIGINT,relatedEnterpriseID BIGINT,extends VARCHAR(256),chatImage VARCHAR(256),msgSet INTEGER, msgPeriodTime  VARCHAR(256), brief VARCHAR(256), groupType VARCHAR(128), serverInfo  VARCHAR(128))"));
  // Just four columns are given, so the pinyin is NULL in the source.
  ASSERT_TRUE(db.excuteNonQuery(
      "insert into im_group(groupID,groupName,memberNum,serverInfo) values(9,'银行',3,'s')"));
  dbGroup groups(&db);
  std::vector<st_dbGroupBean> old;
  ASSERT_EQ(groups.getAllGroupsFrom_0_6_0(old), 1);
  ASSERT_EQ(old.size(), 1u);
  // serverInfo is the last column of this layout. Reading it correctly while the password stays
  // empty shows that the absent column does not shift its neighbours.
  EXPECT_EQ(old[0].serverInfo, "s");
  EXPECT_EQ(old[0].privateMsgPwd, "");

  dbtest::TempDir other;
  dbUtils target;
  ASSERT_TRUE(target.open(other.file("t.db").c_str(), kKey));
  ASSERT_TRUE(dbGroup::transferDB(&db, &target));
  dbGroup copied(&target);
  st_dbGroupBean g;
  ASSERT_EQ(copied.getGroup(9, g), 1);
  // The copy fills in the pinyin from the name: the initials yx, then $$, then the full spelling
  // yinxing.
  EXPECT_EQ(g.pingyin, "yx$$yinxing");
  EXPECT_EQ(g.memberNum, 3);

  ASSERT_EQ(copied.insertGroup(sampleGroup(10, "x")), 1);
  std::vector<st_dbGroupBean> current;
  // The return value is a success flag, not a row count: it is 1 here although two groups are
  // read.
  ASSERT_EQ(copied.getAllGroupsFrom_0_6_0(current),
            1);  // the current layout keeps its password
  ASSERT_EQ(current.size(), 2u);
  // The order of the rows is not relied on, so group 10 is picked from whichever place it holds.
  EXPECT_EQ(current[0].groupID == 10 ? current[0].privateMsgPwd : current[1].privateMsgPwd,
            "secret'");
}

TEST_F(GroupTablesTest, MemberTablesPerGroup) {
  // Both groups get a member 1 below. Separate tables on one connection keep the two rows from
  // colliding.
  dbGroupMember g7(&db, 7), g9(&db, 9);
  EXPECT_EQ(g7.getName(), "im_gmb_7");
  std::vector<st_dbGroupMemberBean> seven = {sampleMember(7, 1, "a"),
                                             sampleMember(7, 2, "O'B")};
  std::vector<st_dbGroupMemberBean> nine = {sampleMember(9, 1, "z")};
  ASSERT_TRUE(g7.request(eInsertDatas, &seven, nullptr));
  ASSERT_TRUE(g9.request(eSetDatas, &nine, nullptr));

  st_dbGroupMemberBean got;
  got.memberName = "unchanged";
  int64 missing = 99;
  // Unlike dbGroup, this store answers true for a member it does not have. A caller can tell only
  // from the bean, which stays as it was.
  EXPECT_TRUE(g7.request(eGetData, &got, &missing));
  EXPECT_EQ(got.memberName, "unchanged");
  ASSERT_EQ(g7.getGroupMember(2, got), 1);
  EXPECT_TRUE(got.isSame(seven[1]));
  EXPECT_EQ(g7.getDataByType(eKeyUserId, 2, eKeyMainName), "O'B");

  // The stored member 1 sits in the middle so that the batch fails halfway. Nothing is rolled
  // back: 2 rows plus member 3 make 3, so a failed batch can leave part of itself behind.
  std::vector<st_dbGroupMemberBean> batch = {
      sampleMember(7, 3, "c"), sampleMember(7, 1, "dup"), sampleMember(7, 4, "d")};
  EXPECT_EQ(g7.insertGroupMembers(batch), 0);
  EXPECT_EQ(dbtest::rowCount(db, "im_gmb_7"), 3);  // 3 written, 4 not

  st_dbGroupMemberBean renamed = sampleMember(7, 1, "renamed");
  // Differs from the member id, so the check below proves that setting a stored member rewrites
  // _id along with the name.
  renamed._id = 77;
  std::vector<st_dbGroupMemberBean> set = {renamed, sampleMember(7, 5, "e")};
  ASSERT_EQ(g7.setGroupMembers(set), 1);
  std::vector<st_dbGroupMemberBean> all;
  ASSERT_EQ(g7.getAllGroupMembers(all), 1);
  // Members 1, 2, 3 and 5: the set replaced one row and added one to the three there were.
  EXPECT_EQ(all.size(), 4u);
  ASSERT_EQ(g7.getGroupMember(1, got), 1);
  EXPECT_EQ(got.memberName, "renamed");
  EXPECT_EQ(got._id, 77);

  dbGroupMemTsp pages(&db);
  std::map<int64, int8> tables;
  // initMap finds the groups from the member tables in the file. With the timestamp store open on
  // the same connection, the result must still be 7 and 9 alone.
  dbGroupMember::initMap(&db, tables);
  EXPECT_EQ(tables, (std::map<int64, int8>{{7, 0}, {9, 0}}));

  // delAll takes group 7 out of what initMap finds and leaves the table of group 9 untouched.
  ASSERT_TRUE(g7.delAll());
  std::vector<st_dbGroupMemberBean> left;
  ASSERT_EQ(g9.getAllGroupMembers(left), 1);
  EXPECT_EQ(left.size(), 1u);
  // Emptied first, so the comparison shows what this call alone finds.
  tables.clear();
  dbGroupMember::initMap(&db, tables);
  EXPECT_EQ(tables, (std::map<int64, int8>{{9, 0}}));
}

// Each row is a group, a page and a timestamp. Reading them all sorts the rows into one list per
// group.
TEST_F(GroupTablesTest, MemberPageTimestamps) {
  dbGroupMemTsp pages(&db);
  std::vector<st_dbGroupTmstamp> rows = {{1, 0, 100}, {2, 0, 200}, {1, 1, 101}};
  ASSERT_TRUE(pages.request(eInsertDatas, &rows, nullptr));
  std::map<int64, std::vector<st_dbGroupTmstamp> > byGroup;
  ASSERT_TRUE(pages.request(eGetAllDatas, &byGroup, nullptr));
  ASSERT_EQ(byGroup.size(), 2u);
  ASSERT_EQ(byGroup[1].size(), 2u);
  EXPECT_EQ(byGroup[1][1].timestamp, 101);
  EXPECT_EQ(byGroup[2][0].page, 0);

  // The cases run in order on one table that starts with 3 rows, so each rowsAfter builds on the
  // case before it; moving or adding a case shifts the later counts. An update of a missing pair
  // adds nothing, a set adds it, and a plain insert accepts a duplicate. Deleting goes by group
  // and page: {2, 0, 0} removes the row stored with 200.
  struct Case {
    const char* what;
    eFunctType op;
    std::vector<st_dbGroupTmstamp> stamps;
    int64 rowsAfter;
  } cases[] = {
      {"update a pair not stored", eUpdateDatas, {{3, 0, 1}}, 3},
      {"update a stored pair", eUpdateDatas, {{1, 1, 999}}, 3},
      {"set a pair not stored", eSetDatas, {{1, 2, 1}}, 4},
      {"set a stored pair", eSetDatas, {{1, 1, 555}}, 4},
      {"insert a pair twice", eInsertDatas, {{1, 1, 1}}, 5},
      {"set a pair stored twice leaves one row", eSetDatas, {{1, 1, 999}}, 4},
      {"delete a pair not stored", eDeleteDatas, {{1, 5, 0}}, 4},
      {"delete a stored pair", eDeleteDatas, {{2, 0, 0}}, 3},
  };
  for (Case& c : cases) {
    // A request that changes no row, such as updating or deleting a pair that is not stored, still
    // counts as success.
    EXPECT_TRUE(pages.request(c.op, &c.stamps, nullptr)) << c.what;
    EXPECT_EQ(dbtest::rowCount(db, "im_grpmemTs"), c.rowsAfter) << c.what;
  }
  // The pair went through 101, 999, 555 and a second row with 1. The last set left one row with
  // 999.
  EXPECT_EQ(
      dbtest::scalar(db, "select timestamp from im_grpmemTs where groupID = 1 and pageID = 1"),
      "999");
  // The three rows left are pages 0, 1 and 2 of group 1, so deleting by group alone empties the
  // table.
  ASSERT_TRUE(pages.delData(eKeyGroupId, int64(1)));
  EXPECT_EQ(dbtest::rowCount(db, "im_grpmemTs"), 0);
}

}  // namespace

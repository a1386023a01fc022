// Message counts against crafted host files: one conversation's count, the
// top conversations by type (ties, limits, tables that are no message
// tables, related users), an unknown user, and the reader's table test and
// timestamps.
#include <gtest/gtest.h>

#include "common/tools.h"
#include "core/CLockHelper.h"
#include "core/errCode.h"
#include "plugin/dbSdk.h"
#include "plugin/recTask.h"
#include "zujFixture.h"

using namespace imsdkzuj;
using imsdk::resp_commonResult;
using imsdk::tools;

namespace {

// These tests write small host databases with known rows, send count commands through the plug-in
// and compare the answers with numbers worked out by hand. The tables are made in hostFiles(),
// which the fixture runs before the plug-in opens its databases. The helpers build a request, run
// it and return the posted response, which stays valid until the next drain. The last two tests
// skip the commands and call the dbSdk reader directly.
const int64 kMe = 1001;
// Group conversations lie in the group window of enterprise 0.
const int64 kGroupA = 0x800001;
const int64 kGroupB = 0x800002;
// This group has a table without rows: its count is 0, and the top lists leave it out.
const int64 kGroupEmpty = 0x800003;

class ZujMsgCount : public zujtest::zujFixture {
 protected:
  void hostFiles() override {
    hostExec("imuser.db",
             "create table im_user(_id INTEGER PRIMARY KEY AUTOINCREMENT, userID BIGINT)");
    hostExec("imuser.db", "insert into im_user(userID) values(" + std::to_string(kMe) + ")");
    hostExec(
        "imuser.db",
        "create table im_gtimestamp(_id INTEGER PRIMARY KEY AUTOINCREMENT, type INTEGER, stampName VARCHAR(64), timestamp BIGINT)");
    // Type 7 holds "w" twice, to show which row wins, and "a", which the reader test already has
    // in its map. The type 2 row must not turn up when type 7 is asked for.
    hostExec(
        "imuser.db",
        "insert into im_gtimestamp(type, stampName, timestamp) values(7, 'w', 11), (7, 'w', 12), (7, 'a', 3), (2, 'x', 4)");
    // Two single conversations with two messages each, so the top list has a tie to settle.
    table(9, {"", ""});
    table(10, {"", ""});
    // Only the first two rows name user 1001. "11001" and "10010;" merely contain those digits, so
    // a plain substring search would count 4 instead of 2.
    table(kGroupA, {"1001", "5;1001;6", "11001", "10010;", "7"});
    // A separator after the last id must not hide it, so this row counts.
    table(kGroupB, {"1001;"});
    table(kGroupEmpty, {});
    // Tables that are no conversation's.
    for (const char* name :
         {"im_msg_abc", "im_msg_12x", "im_msg_", "im_message", "im_user_9", "\"im_msg_1'2\""})
      hostExec("backimsg.db",
               std::string("create table ") + name + "(msgID BIGINT, relatedUsers TEXT)");
    // With three rows naming the user, this table would lead the related-users list, ahead of
    // kGroupA's 2, if its name were taken for a conversation's.
    hostExec("backimsg.db",
             "insert into im_msg_abc values(1, '1001'), (2, '1001'), (3, '1001')");
    hostExec("backimsg.db", "insert into im_message values(1, '1001')");
  }
  // Message ids run from 1 in list order, and an empty list leaves an empty table. The related
  // text goes into the SQL between quotes, so it must not contain a quote itself.
  void table(int64 id, const std::vector<std::string>& related) {
    std::string name = "im_msg_" + std::to_string(id);
    hostExec("backimsg.db",
             "create table " + name + "(msgID BIGINT, relatedUsers VARCHAR(4096))");
    int msg = 0;
    for (const std::string& r : related)
      hostExec("backimsg.db",
               "insert into " + name + " values(" + std::to_string(++msg) + ", '" + r + "')");
  }
  // Checks the code and the echoed localID for every caller, which leaves the lists to the test.
  // Since run() takes the latest post of the command, earlier responses not yet drained do no
  // harm.
  resp_getMsgCountTopN* topN(int8 type, int32 n, int32 code = imsdk::err_ok) {
    auto* r = request<req_getMsgCountTopN>(4);
    r->type = type;
    r->topN = n;
    auto* resp = run<resp_getMsgCountTopN>(zuj_cmd_getMsgCountTopN, r);
    EXPECT_NE(resp, nullptr);
    if (resp != nullptr) {
      EXPECT_EQ(resp->code, code);
      EXPECT_EQ(resp->localID, 4);
    }
    return resp;
  }
  resp_commonResult* count(int64 target) {
    auto* r = request<req_getMsgCount>(2);
    r->targetID = target;
    return run<resp_commonResult>(zuj_cmd_getMsgCount, r);
  }
};

}  // namespace

// The other expectations rest on this split: type 1 lists the two groups, type 2 lists 9 and 10.
TEST_F(ZujMsgCount, TheWindowsOfTheTestIds) {
  EXPECT_TRUE(tools::isGroup(kGroupA));
  EXPECT_TRUE(tools::isGroup(kGroupB));
  EXPECT_FALSE(tools::isGroup(9));
  EXPECT_FALSE(tools::isGroup(10));
}

TEST_F(ZujMsgCount, OneConversationsCount) {
  struct caseRow {
    int64 target;
    // A target without a table (12345, -9) answers 0 with code 0, just as the empty table does. An
    // error is kept for files that cannot be read.
    int32 count;
  } cases[] = {{9, 2}, {kGroupA, 5}, {kGroupEmpty, 0}, {12345, 0}, {-9, 0}};
  for (const caseRow& c : cases) {
    SCOPED_TRACE(c.target);
    auto* r = request<req_getMsgCount>(2);
    r->targetID = c.target;
    auto* resp = run<resp_commonResult>(zuj_cmd_getMsgCount, r);
    ASSERT_NE(resp, nullptr);
    EXPECT_EQ(resp->code, 0);
    EXPECT_EQ(resp->localID, 2);
    EXPECT_EQ(resp->value_i32, c.count);
  }
}

TEST_F(ZujMsgCount, TopConversations) {
  // Unknown types (0 and 4) and limits of 0 or less give empty lists with a success code. The
  // negative row matters because SQLite reads a negative LIMIT as no limit at all.
  struct caseRow {
    int8 type;
    int32 topN;
    std::vector<int64> ids;
    std::vector<int32> counts;
  } cases[] = {
      {1, 10, {kGroupA, kGroupB}, {5, 1}},
      {1, 1, {kGroupA}, {5}},
      // Equal counts: the table later in name order ("im_msg_9") first.
      {2, 10, {9, 10}, {2, 2}},
      {2, 1, {9}, {2}},
      // Exactly the user's id among the related users, in groups only.
      {3, 10, {kGroupA, kGroupB}, {2, 1}},
      {4, 10, {}, {}},
      {0, 10, {}, {}},
      {1, 0, {}, {}},
      {2, -3, {}, {}},
  };
  for (const caseRow& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " topN " << c.topN);
    resp_getMsgCountTopN* resp = topN(c.type, c.topN);
    ASSERT_NE(resp, nullptr);
    // The lists run in parallel: the count at an index belongs to the id at the same index.
    EXPECT_EQ(resp->vtTargetID, c.ids);
    EXPECT_EQ(resp->vtMsgCount, c.counts);
    // Drops this round's response, so resp must not be used after this line.
    m_slot.drain();
  }
}

TEST_F(ZujMsgCount, AnUnknownUserGetsEmptyLists) {
  ASSERT_TRUE(hostExec("imuser.db", "delete from im_user"));
  // The user's row is gone from the file, and reopening makes the plug-in start from that state.
  // Even type 1, which does not look at related users, then comes back empty, still with err_ok.
  reopen();
  resp_getMsgCountTopN* resp = topN(1, 10);
  ASSERT_NE(resp, nullptr);
  EXPECT_TRUE(resp->vtTargetID.empty());
  EXPECT_TRUE(resp->vtMsgCount.empty());
}

// A file the plug-in cannot read answers an error, never a count of 0 or
// an empty list as a success.
TEST_F(ZujMsgCount, ClosedHostFilesAnswerAnError) {
  // Only the history file is closed at first, then the user file as well; both states must give
  // the same error code. With the files open, conversation 9 would count 2.
  m_plugin.imsgDb().close();
  resp_commonResult* one = count(9);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->code, imsdk::err_sdk_dbNoAccess);
  EXPECT_EQ(one->value_i32, 0);
  EXPECT_TRUE(topN(1, 10, imsdk::err_sdk_dbNoAccess)->vtTargetID.empty());
  m_plugin.imuserDb().close();
  EXPECT_TRUE(topN(1, 10, imsdk::err_sdk_dbNoAccess)->vtTargetID.empty());
}

// The engine holds the history file (a commit in progress, here held on):
// the counts wait for it and, when it stays held, answer an error. Once it
// is free again they count.
TEST_F(ZujMsgCount, CountsWhileTheEngineHoldsTheFileAnswerAnError) {
  imsdk::dbUtils engine;
  ASSERT_TRUE(engine.open((m_folder + "backimsg.db").c_str(), zujtest::kUserKey));
  // A second connection plays the engine. Its exclusive transaction keeps the plug-in's connection
  // from reading, and the row inserted next stays pending until the commit.
  ASSERT_TRUE(engine.excuteNonQuery("BEGIN EXCLUSIVE"));
  ASSERT_TRUE(engine.excuteNonQuery("insert into im_msg_9 values(3, '')"));
  resp_commonResult* held = count(9);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->code, imsdk::err_sdk_dbNoAccess);
  EXPECT_EQ(held->value_i32, 0);
  resp_getMsgCountTopN* list = topN(2, 10, imsdk::err_sdk_dbNoAccess);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->vtTargetID.empty());
  EXPECT_TRUE(list->vtMsgCount.empty());
  // Ends the life of held and list, so the later checks use fresh responses.
  m_slot.drain();

  ASSERT_TRUE(engine.commitTransaction());
  resp_commonResult* free = count(9);
  ASSERT_NE(free, nullptr);
  EXPECT_EQ(free->code, imsdk::err_ok);
  // The two rows from hostFiles() plus the one just committed. Conversation 9 now leads 10 by 3 to
  // 2, no longer by the tie rule.
  EXPECT_EQ(free->value_i32, 3);
  list = topN(2, 1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->vtTargetID, std::vector<int64>{9});
}

TEST_F(ZujMsgCount, ReaderTablesAndTimestamps) {
  // The reader is used here directly on the plug-in's own connection, so the test holds that
  // database's lock for as long as it does so.
  imsdk::CLockHelper guard(m_plugin.imuserDb().lock(), true);
  dbSdk host(m_plugin.getImuserDbUtils());
  EXPECT_EQ(host.getMyselfId(), kMe);
  EXPECT_TRUE(host.isExistTable("im_gtimestamp"));
  EXPECT_FALSE(host.isExistTable("im_nothing"));
  // The quotes must be taken as part of the name. Pasted unescaped into a quoted condition, this
  // text would make it true for any row and the table would seem to exist.
  EXPECT_FALSE(host.isExistTable("im_user' or '1'='1"));
  std::map<std::string, int64> stamps{{"a", 99}};
  // Existing entries win: "a" keeps 99 although the file says 3. Of the two "w" rows the first,
  // 11, is kept.
  EXPECT_EQ(host.getTimestamps(7, stamps), 0);
  EXPECT_EQ(stamps, (std::map<std::string, int64>{{"a", 99}, {"w", 11}}));

  imsdk::dbUtils closed;
  dbSdk none(&closed);
  // On a connection that was never opened, the table test says false, the same as for a missing
  // table, while the id and the top list report -1.
  EXPECT_FALSE(none.isExistTable("im_gtimestamp"));
  EXPECT_EQ(none.getMyselfId(), -1);
  std::vector<int64> ids;
  std::vector<int32> counts;
  EXPECT_EQ(none.getMsgCountTopN(kMe, 5, 1, ids, counts), -1);
}

// The largest int64, 9223372036854775807, is accepted and one more is refused rather than wrapped.
// A sign, a space or a trailing letter is refused too, though common number parsers let some of
// these through.
TEST(ZujMsgTableName, OnlyDecimalIdsAfterThePrefix) {
  struct caseRow {
    const char* name;
    bool ok;
    int64 id;
  } cases[] = {
      {"im_msg_9", true, 9},
      {"im_msg_8388609", true, 8388609},
      {"im_msg_9223372036854775807", true, 9223372036854775807LL},
      {"im_msg_9223372036854775808", false, 0},
      {"im_msg_", false, 0},
      {"im_msg_-5", false, 0},
      {"im_msg_12x", false, 0},
      {"im_msg_ 1", false, 0},
      {"im_msh_12", false, 0},
      {"im_msg", false, 0},
  };
  for (const caseRow& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at 0, the value expected after a refusal, so a refused name must not leave a partly
    // parsed number such as the 12 of "im_msg_12x".
    int64 id = 0;
    EXPECT_EQ(dbSdk::messageTableId(c.name, id), c.ok);
    EXPECT_EQ(id, c.id);
  }
}

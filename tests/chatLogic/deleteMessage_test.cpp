// Deleting messages (locally first, on the server only for a whole
// conversation or everything) and the delayed messages.
#include "cmd/cmdTable.h"
#include "cmd/serverParams.h"
#include "core/innerMsg.h"
#include "dbMgr/dbUtils.h"
#include "logic/logicMgr.h"
#include "messageFixture.h"
#include "net/netCmd.h"

using namespace chattest;
using com::yox::im::ap::CommonDataResult;

namespace {

// One delMessage request and what it must leave behind. Empty ids together with zero times mean no
// filter, so target alone sets the reach: one conversation, or with target 0 both seeded ones.
struct deleteCase {
  const char* name;
  long long target;
  std::vector<int64> ids;
  long long startTime, endTime;
  bool sync;
  // expected
  unsigned short serverCmd;  // 0: none
  // Ids left in kPeer's conversation, in the order storedIds gives them; for the group a row count
  // is enough.
  std::vector<int64> peerLeft;
  size_t groupLeft;
};

// Each case starts from ids 1 to 5 in both conversations. The window 2000 to 3000 removes the same
// rows as ids {2, 3}, leaving {1, 4, 5}. With target 0, ids {2} takes one row from each
// conversation: {1, 3, 4, 5} and 4 group rows.
const deleteCase kDeleteCases[] = {
    {"two ids stay local", kPeer, {2, 3}, 0, 0, true, 0, {1, 4, 5}, 5},
    {"time window stays local", kPeer, {}, 2000, 3000, true, 0, {1, 4, 5}, 5},
    {"whole conversation", kPeer, {}, 0, 0, true, net_cmd_setLimitHistoryMessage, {}, 5},
    {"whole conversation, local only", kPeer, {}, 0, 0, false, 0, {}, 5},
    {"everything", 0, {}, 0, 0, true, net_cmd_clearUserMessage, {}, 0},
    {"chosen ids everywhere stay local", 0, {2}, 0, 0, true, 0, {1, 3, 4, 5}, 4},
};

class deleteMessageTest : public messageFixture,
                          public ::testing::WithParamInterface<deleteCase> {};

TEST_P(deleteMessageTest, DeletesLocallyAndTellsTheServerWhenWhole) {
  const deleteCase& c = GetParam();
  put(eMessage, kPeer, rows(kPeer, 1, 5));
  put(eMessage, kGroup, rows(kGroup, 1, 5));
  // Both server commands are answered in every case, so sending the wrong one, or one too many,
  // shows in the comparison with net().sent below.
  net().answerCode<CommonDataResult>(net_cmd_setLimitHistoryMessage, 0);
  net().answerCode<CommonDataResult>(net_cmd_clearUserMessage, 0);
  req_delMsg req;
  req.targetID = c.target;
  req.idVt = c.ids;
  req.startTime = c.startTime;
  req.endTime = c.endTime;
  req.bSyncSrv = c.sync;
  EXPECT_EQ(chat().delMessage(&req, nullptr), 1);
  EXPECT_EQ(storedIds(kPeer), c.peerLeft);
  EXPECT_EQ(stored(kGroup).size(), c.groupLeft);
  // Holds for the filtered cases even though their sync flag is true: a filter keeps the deletion
  // off the network.
  if (c.serverCmd == 0) {
    EXPECT_TRUE(net().sent.empty());
  } else {
    EXPECT_EQ(net().sent, std::vector<unsigned short>{c.serverCmd});
  }
}

INSTANTIATE_TEST_SUITE_P(table, deleteMessageTest, ::testing::ValuesIn(kDeleteCases),
                         [](const ::testing::TestParamInfo<deleteCase>& info) {
                           std::string n = info.param.name;
                           // googletest accepts only letters, digits and underscores in a case
                           // name, so "two ids stay local" becomes "two_ids_stay_local". Names in
                           // the table must stay distinct after this replacement. The cast is
                           // needed because isalnum is undefined for negative char values.
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

using deleteFailureTest = messageFixture;

// Rows that could not be deleted (here: the message file takes no writes)
// are a failure the host hears of: the operation gives 0 and command 128
// answers -1.
TEST_F(deleteFailureTest, RowsThatCannotBeDeletedAnswerMinusOne) {
  put(eMessage, kPeer, rows(kPeer, 1, 3));
  ASSERT_TRUE(onFiles(
      [&] { return cache()->getMsgDbUtils()->excuteNonQuery("PRAGMA query_only = 1"); }));
  req_delMsg req;
  req.targetID = kPeer;
  req.idVt = {2};
  EXPECT_EQ(chat().delMessage(&req, nullptr), 0);

  // The same failure again, now through the command's handler, with id 3 and a localID by which
  // the answer is recognised.
  auto* record = static_cast<req_delMsg*>(
      static_cast<_sdkcmd_base*>(g_cmdData_func(logic_cmd_delMessage, true)));
  record->localID = 12;
  record->targetID = kPeer;
  record->idVt = {3};
  innerMsg msg;
  msg.pData = record;
  msg.len = g_cmdData_size(logic_cmd_delMessage, true);
  logic()->onDb(logic_cmd_delMessage, &msg, static_cast<unsigned int>(msg.size()), false);
  std::vector<logictest::answer> got = client.got();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].cmd, logic_cmd_delMessage);
  EXPECT_EQ(got[0].localID, 12);
  EXPECT_EQ(got[0].code, -1);

  // query_only stays in force on the connection until it is reset. Ids 2 and 3 must both have
  // survived the two attempts.
  ASSERT_TRUE(onFiles(
      [&] { return cache()->getMsgDbUtils()->excuteNonQuery("PRAGMA query_only = 0"); }));
  EXPECT_EQ(storedIds(kPeer), (std::vector<int64>{1, 2, 3}));
}

using delayedMessageTest = messageFixture;

// The two results are separate: the return value 1 reports the local deletion, while resp.code -1
// reports the server's part.
TEST_F(delayedMessageTest, DeletingWhileUnreachableStillDeletesLocally) {
  put(eMessage, kPeer, rows(kPeer, 1, 3));
  net().fail<CommonDataResult>(net_cmd_deleteDelayMsg);
  req_delDelayMsg req;
  req.targetID = kPeer;
  req.msgID = 2;
  resp_commonResult resp;
  EXPECT_EQ(chat().delDelayMessage(&req, &resp), 1);
  EXPECT_EQ(storedIds(kPeer), (std::vector<int64>{1, 3}));
  EXPECT_EQ(resp.code, -1);
  EXPECT_EQ(client.logged("delete delay msg error"), 1u);
}

TEST_F(delayedMessageTest, ANetworkThatLeavesTheCodeAloneIsStillAFailure) {
  // The handler returns false and never touches its result, so the failure has to come from the
  // return value alone.
  net().on(net_cmd_deleteDelayMsg, [](void*, void*) { return false; });
  req_delDelayMsg req;
  req.targetID = kPeer;
  req.msgID = 2;
  resp_commonResult resp;
  chat().delDelayMessage(&req, &resp);
  EXPECT_EQ(resp.code, -1);
}

TEST_F(delayedMessageTest, UpdatingRewritesTheRowAndSendsTheMessage) {
  put(eMessage, kPeer, rows(kPeer, 1, 2));
  com::yox::im::service::MessageStorageBean sent;
  // Copies the bean out so it can be checked after the call, and reports success with code 0 and
  // true.
  net().on(net_cmd_updateDelayMsg, [&](void* p, void* r) {
    sent = static_cast<st_updateDelayMsg*>(p)->mb;
    static_cast<CommonDataResult*>(r)->code = 0;
    return true;
  });
  req_updateDelayMsg req;
  req.targetID = kPeer;
  req.msg.targetID = kPeer;
  req.msg.receTargetID = kPeer;
  req.msg.sendUserID = kMe;
  // Id 2 is already stored, so the update must replace that row: the count stays 2.
  req.msg.messageID = 2;
  req.msg.sendTime = 9000;
  req.msg.messageType = 2;
  req.msg.message = "{\"t\":\"later\"}";
  req.msg.relatedUsers = {7, 8};
  req.msg.limitRange = {1, 2};
  resp_commonResult resp;
  EXPECT_EQ(chat().updateDelayMessage(&req, &resp), 1);
  EXPECT_EQ(resp.code, 0);
  auto rowsNow = stored(kPeer);
  ASSERT_EQ(rowsNow.size(), 2u);
  EXPECT_EQ(rowsNow[1].body, "{\"t\":\"later\"}");
  // Lists are stored as text joined with ";", so {7, 8} becomes "7;8", while the message sent to
  // the server carries them as numbers.
  EXPECT_EQ(rowsNow[1].relatedUsers, "7;8");
  EXPECT_EQ(rowsNow[1].limitRange, "1;2");
  EXPECT_EQ(rowsNow[1].time, 9000);
  EXPECT_EQ(sent.messageID, 2);
  EXPECT_EQ(sent.message, "{\"t\":\"later\"}");
  EXPECT_EQ(sent.relatedUsers, (std::vector<int64_t>{7, 8}));
}

}  // namespace

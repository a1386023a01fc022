// The steps of the synchronisation after a login with real stores and a
// scripted network: the read marks it delivers, what a failed timestamp
// fetch leaves, and the spacing of the head-image refresh.
#include <gtest/gtest.h>

#include "cmd/recSysMsg.h"
#include "cmd/serverParams.h"
#include "dbMgr/dbMsghelper/dbMsghelper.h"
#include "dbMgr/dbSysMsg/dbSysMsg.h"
#include "featureFixture.h"

namespace logictest {
namespace {

namespace ap = ::com::yox::im::ap;

class syncSteps : public featureFixture {
 protected:
  void SetUp() override {
    featureFixture::SetUp();
    net().answerCode<ap::Timestamp>(net_cmd_getAllTimeStamp, 0);
    logic()->beginUpdate();
  }
};

TEST_F(syncSteps, EachDeliveredMarkLeavesTheQueueAndTheLastOneIsKept) {
  const int64 a = 100002;
  const int64 b = 100003;
  st_dbMsgHelper row;
  row.targetID = a;
  row.maxCansetReaded = 13;
  ASSERT_TRUE(dbMsghelper(cache()->getDbUtils()).add(row));
  ReadedMsgStore* queue = logic()->getReadedMsgStore();
  queue->addMsg(11, a);
  queue->addMsg(12, a);
  queue->addMsg(21, b);
  queue->addMsg(13, a);
  // The server refuses the second mark of a.
  net().on(net_cmd_setMessageForRead, [](void* param, void* result) {
    auto* p = static_cast<st_setMessageForRead*>(param);
    static_cast<ap::CommonDataResult*>(result)->code = p->messageID == 12 ? 1401 : 0;
    return true;
  });
  EXPECT_TRUE(logic()->other_Login(nullptr, 0, false));
  std::vector<ReadedMsgStore::message> left = queue->getMsgs();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].targetId, a);
  EXPECT_EQ(left[0].msgID, 12);
  dbMsghelper helper(cache()->getDbUtils());
  st_dbMsgHelper marks;
  ASSERT_TRUE(helper.get(a, marks));
  EXPECT_EQ(marks.maxReadedID, 13);
  EXPECT_FALSE(logic()->isUpdate());
  EXPECT_EQ(client.logged("catch readed = 4"), 1u);
}

TEST_F(syncSteps, FailedTimestampsStopTheSequenceButEndTheSynchronisation) {
  net().fail<ap::Timestamp>(net_cmd_getAllTimeStamp);
  client.getLData()->setLocalData(ld_userid, kUser);
  logic()->getReadedMsgStore()->addMsg(5, 100002);
  net().answerCode<ap::CommonDataResult>(net_cmd_setMessageForRead, 0);
  EXPECT_EQ(logic()->update_data(), -1);
  EXPECT_TRUE(logic()->other_Login(nullptr, 0, false));
  EXPECT_EQ(client.getNetStat(), enetState_ReLogin);
  EXPECT_FALSE(logic()->isUpdate());
  EXPECT_EQ(client.script.started.load(), 0);
  // The marks go out all the same.
  EXPECT_FALSE(logic()->getReadedMsgStore()->isunReadMsg());
  EXPECT_EQ(client.logged("onOther erro, msg = 170"), 0u);
}

TEST_F(syncSteps, SuccessStartsTheChannelAndPostsTheOrganisationLoad) {
  EXPECT_TRUE(logic()->other_Login(nullptr, 0, false));
  EXPECT_EQ(client.script.started.load(), 1);
  EXPECT_EQ(client.getNetStat(), enetState_Worker);
  EXPECT_EQ(client.logged("onOther erro, msg = 170"), 1u);
}

TEST_F(syncSteps, HeadImagesAreRefreshedAtMostEveryTenMinutes) {
  // The refresh itself is left out: only its posts are counted.
  logicMgr::otherFunc refresh = g_logicMgrotherFunc[inner_cmd_UpdateHeadImage];
  g_logicMgrotherFunc[inner_cmd_UpdateHeadImage] = nullptr;
  EXPECT_EQ(logic()->update_data(), 0);
  EXPECT_EQ(logic()->update_data(), 0);
  EXPECT_EQ(client.logged("onOther erro, msg = 162"), 1u);
  clockOffset::advance(600001);
  EXPECT_EQ(logic()->update_data(), 0);
  EXPECT_EQ(client.logged("onOther erro, msg = 162"), 2u);
  g_logicMgrotherFunc[inner_cmd_UpdateHeadImage] = refresh;
}

TEST_F(syncSteps, NewestSystemMessageIsPushedWhileUnread) {
  DataStore* box = data()->create(eSysMsg, 0);
  st_dbSysMsgBean older;
  older.msgID = 1;
  older.msgType = 1;
  older.time = 100;
  st_dbSysMsgBean newest = older;
  newest.msgID = 2;
  newest.time = 200;
  newest.name = "newest";
  ASSERT_TRUE(box->request(eSetData, &older, nullptr));
  ASSERT_TRUE(box->request(eSetData, &newest, nullptr));
  client.keepRecords = true;
  logic()->sendUnreadSysMsgtoUI();
  ASSERT_EQ(client.kept.size(), 1u);
  EXPECT_EQ(client.kept[0].first, logic_cmd_lastSysMsg);
  auto* event = static_cast<resp_SysMsg*>(static_cast<_sdkcmd_base*>(client.kept[0].second));
  EXPECT_EQ(event->msgID, 2);
  EXPECT_EQ(event->name, "newest");
  client.clearAnswers();
  newest.isRead = 1;
  ASSERT_TRUE(box->request(eSetData, &newest, nullptr));
  logic()->sendUnreadSysMsgtoUI();
  EXPECT_TRUE(client.got().empty());
}

}  // namespace
}  // namespace logictest

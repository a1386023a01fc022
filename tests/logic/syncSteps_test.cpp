// The steps of the synchronisation after a login with real stores and a
// scripted network: the read marks it delivers, what a failed timestamp
// fetch leaves, the spacing of the head-image refresh, a hidden group kept
// hidden when the group list is fetched again, and the steps after the
// contacts going out while the contacts are stored, and the pull's
// cursors asked for while the groups are.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cmd/groupWord.h"
#include "cmd/recBuddy.h"
#include "cmd/recGroup.h"
#include "cmd/recSysMsg.h"
#include "cmd/serverParams.h"
#include "dbMgr/dbMsghelper/dbMsghelper.h"
#include "dbMgr/dbSysMsg/dbSysMsg.h"
#include "dbMgr/dbTimestamp/dbTimestamp.h"
#include "featureFixture.h"
#include "support/sequenceHold.h"
#include "support/sessionAt.h"

namespace logictest {
namespace {

namespace ap = ::com::yox::im::ap;
namespace svc = ::com::yox::im::service;

class syncSteps : public featureFixture {
 protected:
  void SetUp() override {
    featureFixture::SetUp();
    net().answerCode<ap::Timestamp>(net_cmd_getAllTimeStamp, 0);
    imtest::syncBegins(logic()->state());
  }
  // The timestamps name the group list's stamp and the contact pages'.
  void answerStamps(int64 listStamp, decltype(ap::Timestamp::buddysID) pages = {}) {
    net().on(net_cmd_getAllTimeStamp, [listStamp, pages](void*, void* result) {
      auto& ts = *static_cast<ap::Timestamp*>(result);
      ts.code = 0;
      ts.buddysID = pages;
      ts.groupListID = listStamp;
      return true;
    });
  }
  static svc::TinyGroupInfo groupInfo(int64 id, const std::string& name = "g") {
    svc::TinyGroupInfo g;
    g.__set_groupID(id);
    g.__set_groupName(name);
    return g;
  }
};

TEST_F(syncSteps, EachDeliveredMarkLeavesTheQueueAndTheLastOneIsKept) {
  const int64 a = 100002;
  const int64 b = 100003;
  st_dbMsgHelper row;
  row.targetID = a;
  row.maxCansetReaded = 13;
  ASSERT_TRUE(onFiles([&] { return dbMsghelper(cache()->getDbUtils()).add(row); }));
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
  st_dbMsgHelper marks;
  ASSERT_TRUE(onFiles([&] { return dbMsghelper(cache()->getDbUtils()).get(a, marks); }));
  EXPECT_EQ(marks.maxReadedID, 13);
  EXPECT_FALSE(logic()->isUpdate());
  EXPECT_EQ(client.logged("catch readed = 4"), 1u);
}

TEST_F(syncSteps, FailedTimestampsStopTheSequenceButEndTheSynchronisation) {
  net().fail<ap::Timestamp>(net_cmd_getAllTimeStamp);
  client.getLData()->setLocalData(ld_userid, kUser);
  logic()->getReadedMsgStore()->addMsg(5, 100002);
  net().answerCode<ap::CommonDataResult>(net_cmd_setMessageForRead, 0);
  client.runRequests = false;  // the re-login is counted, not run
  EXPECT_EQ(logic()->update_data(), -1);
  EXPECT_TRUE(logic()->other_Login(nullptr, 0, false));
  // The session is left to be renewed: the engine's first re-login goes
  // out at once.
  EXPECT_EQ(client.getNetStat(), enetState_ReLogin);
  EXPECT_EQ(client.requests.load(), 1);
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
  DataStore* box = storeOf(eSysMsg, 0);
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

// The hidden-account map marks the group hidden a moment before the group
// list, whose stamp moved, is fetched again: the group stays hidden in the
// cache, in im_group and in the list the host receives.
TEST_F(syncSteps, AHiddenGroupStaysHiddenWhenTheGroupListIsFetchedAgain) {
  const int64 kHiddenGroup = 0x800001;
  const int64 kListStamp = 100;
  st_dbGroupBean held;
  held.groupID = kHiddenGroup;
  held.groupName = "g";
  held.level = 2;
  cache()->setGroup(held);
  cache()->updateTimestamp(STAMP_TYPE_GROUP, "<<group>>", kListStamp - 1);
  answerStamps(kListStamp);
  net().on(net_cmd_getHiddenAccountNew, [](void*, void* result) {
    auto& r = *static_cast<ap::HiddenPWDResult*>(result);
    r.code = 0;
    r.haccounts["hidden-pw"] = {kHiddenGroup};
    return true;
  });
  net().on(net_cmd_getGroups, [](void*, void* result) {
    auto& r = *static_cast<ap::GetGroupResult*>(result);
    r.code = 0;
    r.groups = {groupInfo(kHiddenGroup, "g renamed")};
    r.groups[0].__set_groupLevel(2);
    return true;
  });
  client.keepRecords = true;

  ASSERT_EQ(logic()->update_data(), 0);

  ASSERT_EQ(std::count(net().sent.begin(), net().sent.end(), net_cmd_getGroups), 1);
  st_dbGroupBean cached = cache()->getGroup(kHiddenGroup);
  EXPECT_EQ(cached.groupName, "g renamed");
  EXPECT_TRUE(groupWord::isHidden(cached.level));
  st_dbGroupBean stored;
  int64 id = kHiddenGroup;
  ASSERT_TRUE(storeOf(eGroup, 0)->request(eGetData, &stored, &id));
  EXPECT_EQ(stored.groupName, "g renamed");
  EXPECT_TRUE(groupWord::isHidden(stored.level));
  const resp_getGroupList* list = nullptr;
  for (const auto& k : client.kept)
    if (k.first == logic_cmd_getGroups)
      list = static_cast<resp_getGroupList*>(static_cast<_sdkcmd_base*>(k.second));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->groups.size(), 1u);
  EXPECT_EQ(list->groups[0].name, "g renamed");
  EXPECT_TRUE(groupWord::isHidden(list->groups[0].level));
}

// The hidden-account call and the group list go out while the contacts'
// rows wait for the store: the store sequence is held from the contact
// page's answer until the group list is asked for. A contact the
// synchronisation brings is still marked hidden (the mark follows the
// contacts into the file), in the cache, the file and the host's events
// after the one that adds it; the page is stamped, and the group list
// reaches the host after the contacts.
TEST_F(syncSteps, TheStepsAfterTheContactsGoOutWhileTheContactsAreStored) {
  const int64 kHidden = 100002;
  const int64 kShown = 100003;
  const int64 kGroup = 0x800001;
  const int32 kHiddenBit = 0x2000;
  answerStamps(100, {10});
  imtest::sequenceHold hold;
  net().on(net_cmd_getBuddy, [&](void*, void* result) {
    auto& r = *static_cast<ap::GetBuddyResult*>(result);
    for (int64 id : {kHidden, kShown}) {
      svc::TinyUserBean t;
      t.__set_userID(id);
      t.__set_name("n" + std::to_string(id));
      t.__set_page(1);
      r.tub.push_back(t);
    }
    hold.hold(cache()->storeSeq());
    return true;
  });
  bool hiddenBeside = false;
  net().on(net_cmd_getHiddenAccountNew, [&](void*, void* result) {
    hiddenBeside = hold.holding();
    auto& r = *static_cast<ap::HiddenPWDResult*>(result);
    r.code = 0;
    r.haccounts["hidden-pw"] = {kHidden};
    return true;
  });
  bool groupsBeside = false;
  net().on(net_cmd_getGroups, [&](void*, void* result) {
    groupsBeside = hold.holding();
    hold.letGo();
    auto& r = *static_cast<ap::GetGroupResult*>(result);
    r.code = 0;
    r.groups = {groupInfo(kGroup)};
    return true;
  });
  client.keepRecords = true;

  ASSERT_EQ(logic()->update_data(), 0);

  EXPECT_TRUE(hiddenBeside)
      << "the hidden accounts were asked for once the contacts were stored";
  EXPECT_TRUE(groupsBeside) << "the group list was asked for once the contacts were stored";
  EXPECT_FALSE(hold.timedOut());
  EXPECT_NE(cache()->getBuddy(kHidden).isstar & kHiddenBit, 0);
  EXPECT_EQ(cache()->getBuddy(kShown).isstar & kHiddenBit, 0);
  std::map<int64, st_buddyBean> rows;
  ASSERT_TRUE(storeOf(eBuddy, 0)->request(eGetAllDatas, &rows, nullptr));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NE(rows[kHidden].isstar & kHiddenBit, 0);
  EXPECT_EQ(rows[kShown].isstar & kHiddenBit, 0);
  std::map<std::string, int64> stamps;
  int type = STAMP_TYPE_BUDDY;
  ASSERT_TRUE(storeOf(eTimestamp, 0)->request(eGetDatas, &stamps, &type));
  EXPECT_EQ(stamps, (std::map<std::string, int64>{{"buddy1", 10}}));
  // (event, flag, ids) as the host got them.
  std::vector<std::pair<int, std::vector<int64>>> told;
  for (const auto& k : client.kept) {
    std::vector<int64> ids;
    if (k.first == logic_cmd_buddylist) {
      const auto* list = static_cast<resp_buddyList*>(static_cast<_sdkcmd_base*>(k.second));
      for (const st_tinyBuddyBean& b : list->tub) ids.push_back(b.userid);
      std::sort(ids.begin(), ids.end());
      told.emplace_back(list->flag, ids);
    } else if (k.first == logic_cmd_getGroups) {
      const auto* list = static_cast<resp_getGroupList*>(static_cast<_sdkcmd_base*>(k.second));
      for (const auto& g : list->groups) ids.push_back(g.groupID);
      told.emplace_back(-logic_cmd_getGroups, ids);
    }
  }
  EXPECT_EQ(told, (std::vector<std::pair<int, std::vector<int64>>>{
                      {buddy_added, {kHidden, kShown}},
                      {buddy_changed, {kHidden}},
                      {-logic_cmd_getGroups, {kGroup}}}));
}

// The pull asks for its cursors while the group list's rows wait for the
// store: the store sequence is held from the group list's answer until the
// cursors are asked for. The cursors are asked for the groups the list
// names; the group is still stored, cached and told once decided.
TEST_F(syncSteps, ThePullAsksForItsCursorsWhileTheGroupsAreStored) {
  const int64 kGroup = 0x800001;
  answerStamps(100);
  imtest::sequenceHold hold;
  net().on(net_cmd_getGroups, [&](void*, void* result) {
    auto& r = *static_cast<ap::GetGroupResult*>(result);
    r.code = 0;
    r.groups = {groupInfo(kGroup)};
    hold.hold(cache()->storeSeq());
    return true;
  });
  bool cursorsBeside = false;
  std::vector<int64> asked;
  net().on(net_cmd_getAllMessageCursors2, [&](void* param, void* result) {
    asked = static_cast<st_getAllMessageCursors2*>(param)->groupids;
    cursorsBeside = hold.holding();
    hold.letGo();
    static_cast<ap::AllMessageCursorResult*>(result)->code = 0;
    return true;
  });
  client.keepRecords = true;

  ASSERT_EQ(logic()->update_data(), 0);

  EXPECT_TRUE(cursorsBeside) << "the cursors were asked for once the groups were stored";
  EXPECT_FALSE(hold.timedOut());
  EXPECT_EQ(asked, std::vector<int64>{kGroup});
  EXPECT_EQ(cache()->getGroup(kGroup).groupID, kGroup);
  st_dbGroupBean stored;
  int64 id = kGroup;
  ASSERT_TRUE(storeOf(eGroup, 0)->request(eGetData, &stored, &id));
  EXPECT_EQ(stored.groupName, "g");
  size_t lists = 0;
  for (const auto& k : client.kept) lists += k.first == logic_cmd_getGroups ? 1 : 0;
  EXPECT_EQ(lists, 1u);
}

// The groups the pull asks cursors for are those the cache holds once the
// group step's rows are stored: a fetched list's groups in place of the
// cached ones of its kind, the cached ones of a kind not fetched.
struct cursorGroupsCase {
  const char* name;
  bool ownCurrent;  // the own list's stamp is current: it is not fetched
  std::vector<int64> expected;
};

class cursorGroups : public syncSteps,
                     public ::testing::WithParamInterface<cursorGroupsCase> {};

const int64 kCachedOwn = 0x800001;
const int64 kFetchedOwn = 0x800002;
const int64 kCachedOuter = 0x800003;
const int64 kFetchedOuter = 0x800004;

TEST_P(cursorGroups, AreTheGroupsCachedOnceTheStepIsStored) {
  const cursorGroupsCase& c = GetParam();
  const int64 kListStamp = 100;
  for (int64 id : {kCachedOwn, kCachedOuter}) {
    st_dbGroupBean g;
    g.groupID = id;
    g.groupName = "cached";
    g.level = groupWord::put(0, groupWord::kOuter, id == kCachedOuter ? 1 : 0);
    ASSERT_TRUE(cache()->setGroup(g));
  }
  cache()->updateTimestamp(STAMP_TYPE_GROUP, "<<group>>",
                           c.ownCurrent ? kListStamp : kListStamp - 1);
  answerStamps(kListStamp);
  net().on(net_cmd_getGroups, [](void*, void* result) {
    auto& r = *static_cast<ap::GetGroupResult*>(result);
    r.code = 0;
    r.groups = {groupInfo(kFetchedOwn)};
    return true;
  });
  net().on(net_cmd_getAllOutterGroupsTimestamps, [](void*, void* result) {
    auto& r = *static_cast<ap::InterWorkingGroupTimestamps*>(result);
    r.code = 0;
    r.groupTimestamps = {{kFetchedOuter, 9}};
    return true;
  });
  net().on(net_cmd_getAllOutterGroups, [](void*, void* result) {
    auto& r = *static_cast<ap::InterWorkingGetGroupResult*>(result);
    r.code = 0;
    r.oneGroup.groups = {groupInfo(kFetchedOuter)};
    r.__isset.oneGroup = true;
    return true;
  });
  std::vector<int64> asked;
  net().on(net_cmd_getAllMessageCursors2, [&](void* param, void* result) {
    asked = static_cast<st_getAllMessageCursors2*>(param)->groupids;
    static_cast<ap::AllMessageCursorResult*>(result)->code = 0;
    return true;
  });

  ASSERT_EQ(logic()->update_data(), 0);

  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, c.expected);
  std::vector<int64> cached;
  cache()->getGroupIDs(cached);
  std::sort(cached.begin(), cached.end());
  EXPECT_EQ(cached, c.expected) << "the cache holds what the cursors were asked for";
}

const cursorGroupsCase kCursorGroupsCases[] = {
    {"BothListsFetched", false, {kFetchedOwn, kFetchedOuter}},
    {"OnlyTheOuterListFetched", true, {kCachedOwn, kFetchedOuter}},
};

INSTANTIATE_TEST_SUITE_P(Steps, cursorGroups, ::testing::ValuesIn(kCursorGroupsCases),
                         [](const ::testing::TestParamInfo<cursorGroupsCase>& info) {
                           return std::string(info.param.name);
                         });

// A contact cached on a fetched page that the page no longer lists is
// looked for on the pages not fetched before the next step goes out: the
// calls stay in order, and the contact, found on a page whose stamp did
// not change, is kept (as moved there), not removed.
TEST_F(syncSteps, ADepartedContactIsLookedForBeforeTheNextStep) {
  const int64 kMoved = 100002;
  const int64 kNew = 100003;
  st_buddyBean held;
  held.info.userid = kMoved;
  held.info.name = "m";
  held.page = 1;
  cache()->setBuddy(held);
  st_dbTimestampBean stamp;
  stamp.type = STAMP_TYPE_BUDDY;
  stamp.stampName = "buddy2";
  stamp.timestamp = 20;
  std::vector<st_dbTimestampBean> stamps{stamp};
  ASSERT_TRUE(storeOf(eTimestamp, 0)->request(eInsertDatas, &stamps, nullptr));
  answerStamps(0, {10, 20});
  std::vector<std::string> calls;
  net().on(net_cmd_getBuddy, [&](void* param, void* result) {
    const int page = static_cast<st_getBuddyParam*>(param)->page;
    calls.push_back("page " + std::to_string(page));
    svc::TinyUserBean t;
    t.__set_userID(page == 1 ? kNew : kMoved);
    t.__set_name("n");
    t.__set_page(static_cast<int16>(page));
    static_cast<ap::GetBuddyResult*>(result)->tub.push_back(t);
    return true;
  });
  net().on(net_cmd_getHiddenAccountNew, [&](void*, void* result) {
    calls.push_back("hidden");
    static_cast<ap::HiddenPWDResult*>(result)->code = 0;
    return true;
  });

  ASSERT_EQ(logic()->update_data(), 0);

  EXPECT_EQ(calls, (std::vector<std::string>{"page 1", "page 2", "hidden"}));
  EXPECT_EQ(cache()->getBuddy(kMoved).page, 2);
  EXPECT_EQ(cache()->getBuddy(kNew).page, 1);
}

}  // namespace
}  // namespace logictest

// Groups against the local access server: a signed-in client brings its
// group list and a group's member pages in step, creates a group, and keeps
// its remind setting in the byte of the device type it signed in with.
#include <gtest/gtest.h>

#include <string>

#include "cmd/cmdTable.h"
#include "cmd/groupWord.h"
#include "cmd/recBase.h"
#include "cmd/recGroup.h"
#include "cmd/recMember.h"
#include "core/errCode.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbGroup/dbGroup.h"
#include "groupLogic/groupLogic.h"
#include "logic/DataMgr.h"
#include "support/loginWorld.h"

using namespace imsdk;
using logintest::loginFlow;
using logintest::worldServer;

namespace {

int64_t account(loginFlow& f, const std::string& suffix) {
  return worldServer().addAccount(f.login_ + suffix, "pw");
}

TEST(groupServer, GroupListAndMemberPagesInStep) {
  loginFlow f;
  int64_t bob = account(f, "b");
  int64_t carol = account(f, "c");
  int64_t dave = account(f, "d");
  int64_t club = 0;
  int64_t far = 0;
  worldServer().state().with([&](imtest::serviceData& d) {
    club = d.addGroup(f.user, "club", {bob, carol});
    far = d.addGroup(bob, "far", {f.user}, true);
  });
  ASSERT_EQ(f.login(1).code, 0);
  // The login's own synchronisation first: its stamps reach the file before
  // its groups reach the cache, and a refresh in between fetches nothing.
  ASSERT_TRUE(f.waitSynced());
  groupLogic group(f.client->getLogicMgr());
  cacheMgr* cache = f.logic()->getCacheMgr();

  EXPECT_EQ(group.updateGroups(1), 1);
  EXPECT_EQ(cache->getGroup(club).groupName, "club");
  EXPECT_FALSE(groupWord::isOutside(cache->getGroup(club).level));
  EXPECT_TRUE(groupWord::isOutside(cache->getGroup(far).level));
  EXPECT_TRUE(f.host.waitFor(logic_cmd_getGroups, 1));

  size_t pagesBefore = f.calls("getGroupMembers");
  ASSERT_TRUE(group.getGroupMemListFromNet(club));
  EXPECT_EQ(f.calls("getGroupMembers"), pagesBefore + 1);
  resp_getGroupMemList list;
  group.get_GroupMemList(club, &list);
  EXPECT_EQ(list._vt.size(), 3u);

  // Unchanged stamps: nothing fetched.
  ASSERT_TRUE(group.getGroupMemListFromNet(club));
  EXPECT_EQ(f.calls("getGroupMembers"), pagesBefore + 1);

  worldServer().state().with([&](imtest::serviceData& d) { d.addMember(club, dave); });
  ASSERT_TRUE(group.getGroupMemListFromNet(club));
  EXPECT_EQ(f.calls("getGroupMembers"), pagesBefore + 2);
  resp_getGroupMemList after;
  group.get_GroupMemList(club, &after);
  EXPECT_EQ(after._vt.size(), 4u);
}

TEST(groupServer, CreateGroupWithInviteesAndActivation) {
  loginFlow f;
  int64_t bob = account(f, "b");
  ASSERT_EQ(f.login(1).code, 0);
  groupLogic group(f.client->getLogicMgr());

  req_createGroup req;
  req.level = 2;
  req.inviteMembers = {bob};
  req.groupActive = 1;
  resp_createGroup resp;
  ASSERT_EQ(group.createGroup(&req, &resp), 1);
  EXPECT_EQ(resp.code, 0);
  ASSERT_NE(resp.groupid, 0);
  std::vector<int64_t> members = worldServer().state().with(
      [&](imtest::serviceData& d) { return d.membersOf(resp.groupid); });
  std::vector<int64_t> expected{f.user, bob};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(members, expected);
  EXPECT_EQ(f.calls("addGroup"), 1u);
  EXPECT_EQ(f.calls("groupInviteRequest"), 1u);
  EXPECT_EQ(f.calls("activeGroup"), 1u);

  // Two invitees of another enterprise: no group is made on the server.
  size_t groups =
      worldServer().state().with([](imtest::serviceData& d) { return d.groupCount(); });
  req.inviteMembers = {(5LL << 24) | 1, (5LL << 24) | 2};
  resp_createGroup refused;
  EXPECT_EQ(group.createGroup(&req, &refused), 0);
  EXPECT_EQ(refused.code, static_cast<int32>(err_sdk_muchOtherEntMem));
  EXPECT_EQ(f.calls("addGroup"), 1u);
  EXPECT_EQ(worldServer().state().with([](imtest::serviceData& d) { return d.groupCount(); }),
            groups);
}

// The remind type lands in the byte of the device type given at login:
// 1 PC (byte 0), 2 and 3 phones (byte 1), 4 web (byte 2); others change
// nothing locally.
TEST(groupServer, RemindByteByLoginDeviceType) {
  const int kShift[] = {-1, 0, 8, 8, 16, -1};
  for (int device = 0; device <= 5; ++device) {
    SCOPED_TRACE(device);
    loginFlow f;
    req_LoginParamBean login = f.request(1);
    login.device_type = device;
    ASSERT_EQ(f.login(login).code, 0);
    ASSERT_TRUE(f.waitSynced());
    cacheMgr* cache = f.logic()->getCacheMgr();
    st_dbGroupBean row;
    row.groupID = 0x800777;
    row.groupName = "g";
    row.msgSet = 0x10010101;
    cache->setGroup(row);

    groupLogic group(f.client->getLogicMgr());
    req_setGroupShieldInfo req;
    req.groupid = row.groupID;
    req.receiveMsgType = 7;
    resp_commonResult resp;
    EXPECT_EQ(group.setGroupMsgRemindType(&req, &resp), 1);
    EXPECT_EQ(resp.code, 0);
    EXPECT_EQ(f.calls("setShieldGroupMessage"), 1u);
    int32 expected = kShift[device] < 0
                         ? row.msgSet
                         : groupWord::put(row.msgSet, groupWord::field{kShift[device], 8}, 7);
    EXPECT_EQ(cache->getGroup(row.groupID).msgSet, expected);
  }
}

// A group the user hides reaches the host, the cache and im_group with its
// mark from the device's first login on: the hidden-account map arrives
// before the group list, so the group is marked as it is inserted.
TEST(groupServer, AHiddenGroupIsMarkedInEveryListFromTheFirstLogin) {
  loginFlow f;
  int64_t bob = account(f, "b");
  int64_t hidden = 0;
  int64_t shown = 0;
  worldServer().state().with([&](imtest::serviceData& d) {
    hidden = d.addGroup(f.user, "hidden", {bob});
    shown = d.addGroup(f.user, "shown", {bob});
    d.findAccount(f.user)->hiddenAccounts["hidden-pw"] = {hidden};
  });
  const int32 kHiddenMark = static_cast<int32>(groupWord::kHidden.mask());
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    size_t before = f.host.of(logic_cmd_getGroups).size();
    ASSERT_EQ(f.login(round).code, 0);
    // The local push and the synchronisation's list.
    ASSERT_TRUE(f.waitCalls("SendEmptyRequest", static_cast<size_t>(round)));
    ASSERT_TRUE(f.host.waitFor(logic_cmd_getGroups, before + 2));
    std::vector<logintest::hostEvent> lists = f.host.of(logic_cmd_getGroups);
    size_t listing = 0;
    for (size_t i = before; i < lists.size(); ++i) {
      const std::map<long long, int>& levels = lists[i].groupLevels;
      auto it = levels.find(hidden);
      if (it == levels.end()) continue;
      listing++;
      EXPECT_EQ(it->second & kHiddenMark, kHiddenMark) << "list " << i;
      EXPECT_EQ(levels.at(shown) & kHiddenMark, 0) << "list " << i;
    }
    EXPECT_GE(listing, 1u);
    EXPECT_TRUE(groupWord::isHidden(f.logic()->getCacheMgr()->getGroup(hidden).level));
    st_dbGroupBean row;
    int64 key = hidden;
    ASSERT_TRUE(f.logic()->getCacheMgr()->withStore(
        eGroup, 0, [&](DataStore& groups) { return groups.request(eGetData, &row, &key); }));
    EXPECT_TRUE(groupWord::isHidden(row.level));
    EXPECT_EQ(f.logout(), 0);
  }
}

}  // namespace

// Creating, dissolving, handing over and changing groups, joining,
// inviting, answering and removing members: the calls made, what they
// carry, the codes answered and what is stored.
#include <gtest/gtest.h>

#include "cmd/recBase.h"
#include "cmd/recGroup.h"
#include "cmd/recMember.h"
#include "core/errCode.h"
#include "dbMgr/dbSysMsg/dbSysMsg.h"
#include "groupFixture.h"

using namespace grouptest;

namespace {

// The id the scripted add call hands back. Finding it in the invitation's groupID and in
// resp.groupid shows that createGroup passes the answered id on.
const int64 kNewGroup = 0x800099;
const int64 kBuddyA = 100002;
const int64 kBuddyB = 100003;

// Where a createGroup run breaks: the call that does not complete, or the
// activation's code.
enum breakAt { none, at40, at40code, at55, at55code, at44, at44code };

// One run of createGroup: the request fields that vary, the point where the script breaks, and
// what must come out of it.
struct createCase {
  const char* name;
  int8 level;
  std::vector<int64> invitees;
  int8 active;
  // at40, at55 and at44 stand for the add, invite and activate calls. The plain value makes the
  // call itself fail, the one ending in code lets it complete with code 77.
  breakAt brk;
  // Compared whole, so order and count both matter. A run that breaks must end with the call it
  // broke at, and nothing may follow.
  std::vector<unsigned short> calls;
  // Three sources show here: -1 when a call does not complete, 77 when the scripted server
  // refuses, and an err_sdk value when createGroup stops before any call.
  int32 code;
  int64 groupid;
  int result;
};

// The enterprise limit counts foreign invitees, not all of them: {kBuddyA, kOtherEnt} has one and
// passes, {kOtherEnt, kBuddyA, kOtherEnt + 1} has two and is refused with no call sent. An empty
// invitee list still produces the invite call, and groupActive alone decides whether the activate
// call follows.
const std::vector<createCase> kCreate = {
    {"ordinary, active",
     2,
     {kBuddyA},
     1,
     none,
     {net_cmd_addGroup, net_cmd_groupInviteRequest, net_cmd_activeGroup},
     0,
     kNewGroup,
     1},
    {"temporary, not active: two calls",
     1,
     {kBuddyA},
     0,
     none,
     {net_cmd_addGroup, net_cmd_groupInviteRequest},
     0,
     kNewGroup,
     1},
    {"no invitees still invites",
     0,
     {},
     0,
     none,
     {net_cmd_addGroup, net_cmd_groupInviteRequest},
     0,
     kNewGroup,
     1},
    {"one invitee of another enterprise",
     2,
     {kBuddyA, kOtherEnt},
     1,
     none,
     {net_cmd_addGroup, net_cmd_groupInviteRequest, net_cmd_activeGroup},
     0,
     kNewGroup,
     1},
    {"two of another enterprise: nothing created",
     2,
     {kOtherEnt, kBuddyA, kOtherEnt + 1},
     1,
     none,
     {},
     static_cast<int32>(err_sdk_muchOtherEntMem),
     0,
     0},
    {"add call fails", 2, {kBuddyA}, 1, at40, {net_cmd_addGroup}, -1, 0, 0},
    {"add refused", 2, {kBuddyA}, 1, at40code, {net_cmd_addGroup}, 77, 0, 0},
    {"invitation fails",
     2,
     {kBuddyA},
     1,
     at55,
     {net_cmd_addGroup, net_cmd_groupInviteRequest},
     -1,
     0,
     0},
    {"invitation refused",
     2,
     {kBuddyA},
     1,
     at55code,
     {net_cmd_addGroup, net_cmd_groupInviteRequest},
     77,
     0,
     0},
    {"activation fails",
     2,
     {kBuddyA},
     1,
     at44,
     {net_cmd_addGroup, net_cmd_groupInviteRequest, net_cmd_activeGroup},
     -1,
     0,
     0},
    {"activation refused keeps the id",
     2,
     {kBuddyA},
     1,
     at44code,
     {net_cmd_addGroup, net_cmd_groupInviteRequest, net_cmd_activeGroup},
     77,
     kNewGroup,
     0},
};

// Holds the creation script shared by the two createGroup tests, along with copies of what the add
// and invite calls carried. The other tests script their own commands.
class groupMembership : public groupFixture {
 protected:
  // Scripts the three creation calls, breaking at brk; the parameters sent
  // are kept.
  void scriptCreate(breakAt brk) {
    // With at40 the handler that fills added is not installed, so added keeps whatever an earlier
    // run left there. The same goes for invited with at55.
    if (brk == at40) {
      net().fail<ap::CommonDataResult>(net_cmd_addGroup);
    } else {
      net().on(net_cmd_addGroup, [this, brk](void* param, void* result) {
        added = *static_cast<st_addGroup*>(param);
        // The parameter and result arrive as void pointers, so the casts must name exactly the
        // types createGroup uses for this command. The compiler cannot catch a mismatch.
        auto& r = *static_cast<ap::CommonDataResult*>(result);
        r.code = brk == at40code ? 77 : 0;
        // A refused add carries id 0, which matches the groupid of 0 expected in that row.
        r.value_i64 = brk == at40code ? 0 : kNewGroup;
        return true;
      });
    }
    if (brk == at55) {
      net().fail<ap::GroupInviteRequestResult>(net_cmd_groupInviteRequest);
    } else {
      net().on(net_cmd_groupInviteRequest, [this, brk](void* param, void* result) {
        invited = *static_cast<st_groupInviteRequest*>(param);
        static_cast<ap::GroupInviteRequestResult*>(result)->code = brk == at55code ? 77 : 0;
        // Returning true means the call completed, even with code 77. That is what separates a
        // refusal, whose code reaches the caller, from a failed call, which gives -1.
        return true;
      });
    }
    if (brk == at44) {
      net().fail<ap::CommonDataResult>(net_cmd_activeGroup);
    } else {
      // Activation needs only a code, since the group id is known from the add call by then. This
      // is why a refused activation still reports kNewGroup although the result is 0.
      net().answerCode<ap::CommonDataResult>(net_cmd_activeGroup, brk == at44code ? 77 : 0);
    }
  }

  // Copies, not pointers, because the parameter objects belong to the code making the call and the
  // checks run after createGroup has returned.
  st_addGroup added;
  st_groupInviteRequest invited;
};

TEST_F(groupMembership, CreateGroupCallsCodesAndId) {
  for (const createCase& c : kCreate) {
    SCOPED_TRACE(c.name);
    // All rows share one fixture, so the record of sent commands has to be emptied or a row would
    // also see the calls of the rows before it.
    net().sent.clear();
    scriptCreate(c.brk);
    req_createGroup req;
    req.level = c.level;
    req.inviteMembers = c.invitees;
    req.groupActive = c.active;
    resp_createGroup resp;
    EXPECT_EQ(group().createGroup(&req, &resp), c.result);
    EXPECT_EQ(net().sent, c.calls);
    EXPECT_EQ(resp.code, c.code);
    EXPECT_EQ(resp.groupid, c.groupid);
  }
}

TEST_F(groupMembership, CreateGroupSendsTheGroupInfo) {
  // Runs through four levels because only 2 gives the ordinary group type; 0, 1 and 3 all give the
  // temporary one.
  for (int8 level : {0, 1, 2, 3}) {
    SCOPED_TRACE(static_cast<int>(level));
    scriptCreate(none);
    req_createGroup req;
    req.level = level;
    req.groupSearch = 0;
    req.groupActive = 1;
    req.inviteMembers = {kBuddyA, kBuddyB};
    resp_createGroup resp;
    ASSERT_EQ(group().createGroup(&req, &resp), 1);
    const svc::GroupInfo& g = added.groupInfo;
    std::string type = level == 2 ? "普通群" : "临时群";
    EXPECT_EQ(g.groupType, type);
    // Checks the prefix only. The rest of the name is the creation time, which changes from run to
    // run, so just its length is checked: 8 digits, a blank and 6 digits make 15. Both sizes count
    // bytes, so the sum does not depend on how the Chinese text is encoded.
    EXPECT_EQ(g.groupName.compare(0, type.size(), type), 0);
    EXPECT_EQ(g.groupName.size(), type.size() + 15);  // "YYYYMMDD hhmmss"
    EXPECT_TRUE(g.__isset.groupBrief);
    EXPECT_EQ(g.groupLevel, level);
    EXPECT_EQ(g.groupSearch, 0);
    EXPECT_EQ(g.groupActive, 1);
    EXPECT_TRUE(g.__isset.relatedGroupID);
    EXPECT_EQ(g.createUser, kUser);
    EXPECT_EQ(invited.groupRequest.groupID, kNewGroup);
    EXPECT_EQ(invited.groupRequest.inviteUsers, req.inviteMembers);
    // The request sets no verify text, so a non-empty one here must have been supplied by
    // createGroup.
    EXPECT_FALSE(invited.groupRequest.verifyInfo.empty());
  }
}

TEST_F(groupMembership, DeleteGroupByOperationType) {
  struct row {
    int8 operType;
    std::vector<unsigned short> calls;
    int32 code;
    int result;
  };
  // Types 1 and 2 each map to one command. The neighbours 0 and 3 are turned down locally, with
  // the parameter error and no call.
  const std::vector<row> rows = {
      {1, {net_cmd_deleteGroup}, 0, 1},
      {2, {net_cmd_quitGroup}, 0, 1},
      {0, {}, static_cast<int32>(err_sdk_param), 0},
      {3, {}, static_cast<int32>(err_sdk_param), 0},
  };
  net().answerCode<ap::CommonDataResult>(net_cmd_deleteGroup, 0);
  net().answerCode<ap::CommonDataResult>(net_cmd_quitGroup, 0);
  for (const row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.operType));
    net().sent.clear();
    req_groupDelete req;
    req.operType = r.operType;
    req.groupid = kGroup;
    resp_commonResult resp;
    EXPECT_EQ(group().deleteGroup(&req, &resp), r.result);
    EXPECT_EQ(net().sent, r.calls);
    EXPECT_EQ(resp.code, r.code);
  }
  // The log is not cleared between rows, so the two refused types, 0 and 3, add up to two entries.
  EXPECT_EQ(client.logged("delete group operType fail!"), 2u);
}

TEST_F(groupMembership, TransferSetsMemberTypesAndPageStamps) {
  std::vector<st_dbGroupMemberBean> rows{memberRow(kGroup, kUser, 1),
                                         memberRow(kGroup, kBuddyA, 1)};
  // The user starts with type 3 and the buddy with type 1. The transfer has to swap them, so both
  // rows are stored beforehand for it to change.
  rows[0].memberType = 3;
  rows[1].memberType = 1;
  ASSERT_TRUE(members(kGroup)->request(eInsertDatas, &rows, nullptr));
  // Each entry is group, page, stamp. Pages 1 and 5 are absent from the server's answer below, so
  // they show whether old stamps are dropped or merely overwritten.
  std::vector<st_dbGroupTmstamp> old{{kGroup, 0, 1}, {kGroup, 1, 2}, {kGroup, 5, 3}};
  cache()->setGMTs(kGroup, old);
  // The handler writes into this local by reference, so it must outlive the transferGroup call.
  st_transferGroup sent;
  answer<ap::TransferGroupResult>(net_cmd_transferGroup,
                                  [&sent](void* param, ap::TransferGroupResult& r) {
                                    sent = *static_cast<st_transferGroup*>(param);
                                    // The server numbers pages from 1 and the store from 0: {3,
                                    // 700} is stored as page 2 and {1, 500} as page 0.
                                    r.pageTimestamps = {{3, 700}, {1, 500}};
                                  });
  req_groupTrans req;
  req.groupid = kGroup;
  req.targetUserid = kBuddyA;
  resp_commonResult resp;
  ASSERT_EQ(group().transferGroup(&req, &resp), 1);
  EXPECT_EQ(resp.code, 0);
  EXPECT_EQ(sent.groupID, kGroup);
  EXPECT_EQ(sent.toUserID, kBuddyA);

  std::vector<st_dbGroupMemberBean> after;
  members(kGroup)->request(eGetAllDatas, &after, nullptr);
  // Keyed by member id, so the comparison does not depend on the order in which the store returns
  // its rows.
  std::map<int64, int> types;
  for (const auto& m : after) types[m.memberID] = m.memberType;
  EXPECT_EQ(types, (std::map<int64, int>{{kUser, 1}, {kBuddyA, 3}}));
  // Old page 0 went from 1 to 500, page 2 is new, and pages 1 and 5 are gone: the answered set
  // replaces the stored one as a whole.
  EXPECT_EQ(storedStamps(kGroup), (std::vector<std::pair<int, int64>>{{0, 500}, {2, 700}}));
}

TEST_F(groupMembership, TransferRefusals) {
  req_groupTrans req;
  req.groupid = kGroup;
  req.targetUserid = kOtherEnt;
  resp_commonResult resp;
  EXPECT_EQ(group().transferGroup(&req, &resp), 0);
  EXPECT_EQ(resp.code, static_cast<int32>(err_sdk_transferGroupToOtherEnt));
  // The target's enterprise is checked before anything is sent, so no script for the transfer
  // command is needed up to here.
  EXPECT_TRUE(net().sent.empty());

  std::vector<st_dbGroupTmstamp> old{{kGroup, 0, 1}};
  cache()->setGMTs(kGroup, old);
  net().answerCode<ap::TransferGroupResult>(net_cmd_transferGroup, 12);
  req.targetUserid = kBuddyA;
  EXPECT_EQ(group().transferGroup(&req, &resp), 0);
  EXPECT_EQ(resp.code, 12);
  // A refused transfer must leave the stamps as they were, here page 0 with stamp 1.
  EXPECT_EQ(storedStamps(kGroup), (std::vector<std::pair<int, int64>>{{0, 1}}));
  EXPECT_EQ(client.logged("trans group code!=0, code = 12"), 1u);
}

TEST_F(groupMembership, SetGroupInfoSendsOnlyFlaggedFields) {
  st_updateGroupInfo sent;
  answer<ap::CommonDataResult>(net_cmd_updateGroupInfo,
                               [&sent](void* param, ap::CommonDataResult&) {
                                 sent = *static_cast<st_updateGroupInfo*>(param);
                               });
  req_groupInfoUpdate req;
  req.groupID = kGroup;
  // The value is filled in while its flag stays unset, which proves that the flag, not a non-empty
  // value, decides what is sent.
  req.groupName = "not flagged";
  resp_commonResult resp;
  ASSERT_EQ(group().setGroupInfo(&req, &resp), 1);
  const auto& set = sent.group.__isset;
  EXPECT_EQ(sent.group.groupID, kGroup);
  EXPECT_TRUE(set.groupID);
  EXPECT_FALSE(set.groupName || set.groupIcon || set.groupBrief || set.groupBulletin ||
               set.groupBackgroundURL || set.groupSearch || set.extendProperties ||
               set.groupMessageContentMode);

  // Only the flag changes; the name is still the one assigned before the first call, hence the odd
  // expected text below.
  req.isSet_groupName = true;
  req.groupBackgroundURL = "bg";
  req.isSet_groupBackgroundURL = true;
  req.groupMessageContentMode = 2;
  req.isSet_groupMessageContentMode = true;
  ASSERT_EQ(group().setGroupInfo(&req, &resp), 1);
  EXPECT_EQ(sent.group.groupName, "not flagged");
  EXPECT_EQ(sent.group.groupBackgroundURL, "bg");
  EXPECT_EQ(sent.group.groupMessageContentMode, 2);
  // Fields still without a flag must stay unset even when others in the same request are sent.
  EXPECT_FALSE(sent.group.__isset.groupIcon);
  EXPECT_FALSE(sent.group.__isset.groupSearch);
}

TEST_F(groupMembership, JoinInviteAndRemoveCarryTheirParameters) {
  st_groupVerifyRequest verify;
  st_groupInviteRequest invite;
  st_removeGroupMembers remove;
  answer<ap::CommonDataResult>(net_cmd_groupVerifyRequest,
                               [&](void* p, ap::CommonDataResult&) {
                                 verify = *static_cast<st_groupVerifyRequest*>(p);
                               });
  answer<ap::GroupInviteRequestResult>(net_cmd_groupInviteRequest,
                                       [&](void* p, ap::GroupInviteRequestResult&) {
                                         invite = *static_cast<st_groupInviteRequest*>(p);
                                       });
  // Scripted by hand because this handler must both keep the parameters and answer a code other
  // than 0.
  net().on(net_cmd_removeGroupMembers, [&](void* p, void* r) {
    remove = *static_cast<st_removeGroupMembers*>(p);
    static_cast<ap::RemoveGroupMemberResult*>(r)->code = 5;
    return true;
  });
  resp_commonResult resp;
  req_groupVerifyRequest join;
  join.groupID = kGroup;
  join.verifyInfo = "hi";
  EXPECT_EQ(group().applyIntoGroup(&join, &resp), 1);
  EXPECT_EQ(verify.groupRequest.groupID, kGroup);
  EXPECT_EQ(verify.groupRequest.verifyInfo, "hi");

  req_groupInviteRequest inv;
  inv.groupID = kGroup;
  inv.users = {kBuddyA, kOtherEnt};  // no enterprise check here
  inv.verifyInfo = "come";
  EXPECT_EQ(group().inviteInGroup(&inv, &resp), 1);
  EXPECT_EQ(invite.groupRequest.inviteUsers, inv.users);
  EXPECT_EQ(invite.groupRequest.verifyInfo, "come");

  req_removeGroupMember rm;
  rm.groupID = kGroup;
  rm.rmIDs = {kBuddyA};
  // The call completes, but code 5 makes the result 0. The code still reaches resp and the log,
  // and the member ids were sent all the same.
  EXPECT_EQ(group().removeGroupMember(&rm, &resp), 0);
  EXPECT_EQ(resp.code, 5);
  EXPECT_EQ(remove.removeGroupMembers, rm.rmIDs);
  EXPECT_EQ(client.logged("serresp.code = 5!"), 1u);
}

// ---- answering a join request or an invitation -------------------------------

struct answerCase {
  const char* name;
  bool member;     // the group is cached: a join request is answered
  // For an invitation, 0, 326 and 321 all lead on to the join request, while 5 ends the run after
  // the first call.
  int inviteCode;  // server code of call 57 (or 58)
  bool joinFails;  // call 56 afterwards does not complete
  std::vector<unsigned short> calls;
  // After 326 or 321 the join request answers 0, yet the caller still gets the invitation's own
  // code. Only a join request that does not complete replaces it, with -1.
  int32 code;
  int result;
  // False whenever the result is 0. An accepted invitation whose join request fails leaves the
  // message unanswered too.
  bool marked;  // the system message is marked answered
};

const std::vector<answerCase> kAnswers = {
    {"join request answered", true, 0, false, {net_cmd_groupVerifyResponse}, 0, 1, true},
    {"join request refused", true, 9, false, {net_cmd_groupVerifyResponse}, 9, 0, false},
    {"invitation accepted",
     false,
     0,
     false,
     {net_cmd_groupInviteResponse, net_cmd_groupVerifyRequest},
     0,
     1,
     true},
    {"invitation answered 326",
     false,
     326,
     false,
     {net_cmd_groupInviteResponse, net_cmd_groupVerifyRequest},
     326,
     1,
     true},
    {"invitation answered 321",
     false,
     321,
     false,
     {net_cmd_groupInviteResponse, net_cmd_groupVerifyRequest},
     321,
     1,
     true},
    {"invitation refused", false, 5, false, {net_cmd_groupInviteResponse}, 5, 0, false},
    {"join application fails",
     false,
     0,
     true,
     {net_cmd_groupInviteResponse, net_cmd_groupVerifyRequest},
     -1,
     0,
     false},
};

TEST_F(groupMembership, ApplyIntoGroupRespByKind) {
  for (const answerCase& c : kAnswers) {
    SCOPED_TRACE(c.name);
    // A group cached by an earlier row would send an invitation row down the join request path,
    // and an already marked message would spoil the check at the end.
    resetStores();
    // The presence of the group in the cache is the sole difference in input between the two
    // kinds; the request itself is the same for every row.
    if (c.member) cache()->setGroup(groupRow(kGroup));
    DataStore* sys = storeOf(eSysMsg, 0);
    st_dbSysMsgBean msg;
    // Must equal req.reqID below, which ties the answer to this stored message.
    msg.msgID = 44;
    msg.msgType = 3;
    msg.isResponse = 1;
    std::vector<st_dbSysMsgBean> seed{msg};
    ASSERT_TRUE(sys->request(eSetDatas, &seed, nullptr));
    // Both answers get the same code, so the list of sent commands, not the code, shows which path
    // was taken.
    net().answerCode<ap::GroupVerifyResponseResult>(net_cmd_groupVerifyResponse, c.inviteCode);
    net().answerCode<ap::GroupInviteResponseResult>(net_cmd_groupInviteResponse, c.inviteCode);
    if (c.joinFails) {
      net().fail<ap::CommonDataResult>(net_cmd_groupVerifyRequest);
    } else {
      net().answerCode<ap::CommonDataResult>(net_cmd_groupVerifyRequest, 0);
    }
    req_groupVerifyRespons req;
    req.reqID = 44;
    req.groupID = kGroup;
    req.respResult = 2;
    resp_commonResult resp;
    EXPECT_EQ(group().applyIntoGroupResp(&req, &resp), c.result);
    EXPECT_EQ(net().sent, c.calls);
    EXPECT_EQ(resp.code, c.code);
    std::vector<st_dbSysMsgBean> rows;
    sys->request(eGetAllDatas, &rows, nullptr);
    ASSERT_EQ(rows.size(), 1u);
    // The seeded isResponse of 1 becomes 2 once answered, and operType takes over respResult, 2 in
    // this test. Otherwise both keep their values from before the call.
    EXPECT_EQ(rows[0].isResponse, c.marked ? 2 : 1);
    EXPECT_EQ(rows[0].operType, c.marked ? 2 : 0);
  }
}

}  // namespace

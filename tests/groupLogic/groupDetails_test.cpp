// One group's details: the profile and the member details from the local
// rows, the settings calls, the remind byte per device, group file deletion
// with mixed server codes, and the user's background image.
#include <gtest/gtest.h>

#include "cmd/groupWord.h"
#include "cmd/recBase.h"
#include "cmd/recFile.h"
#include "cmd/recGroup.h"
#include "cmd/recMember.h"
#include "core/errCode.h"
#include "dbMgr/dbFile/dbFileInfo.h"
#include "dbMgr/dbUtils.h"
#include "groupFixture.h"
#include "logic/logicMgr.h"

using namespace grouptest;

namespace {

// kBuddy gets a cached buddy record in the member details test, while kStranger has only a member
// row, so the two show which source fills which field.
const int64 kBuddy = 100002;
const int64 kStranger = 100003;

class groupDetails : public groupFixture {
 protected:
  // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper: the
  // test is marked failed but goes on.
  void storeGroup(const st_dbGroupBean& g) {
    std::vector<st_dbGroupBean> rows{g};
    ASSERT_TRUE(storeOf(eGroup, 0)->request(eSetDatas, &rows, nullptr));
  }
};

TEST_F(groupDetails, ProfileFromTheLocalRow) {
  // The level is 2 + 4096 + 192 = 4290. It has to come back whole in info.level, while the 1 at
  // bit 12 is expected as groupMessageContentMode.
  st_dbGroupBean g = groupRow(kGroup, 2 | (1 << 12) | (3 << 6));
  // The two parts combine to 0x31000000: the top byte's high four bits hold 3 and its low four
  // bits hold 1. The cast is needed because the field is signed.
  g.msgSet = static_cast<int32>(0x11000000u | 0x20000000u);  // active 1, searchable 3
  g.groupIcon = "http://h/i/icon.png";
  g.chatImage = "http://h/c/bg.png";
  g.groupBulletin = "news";
  g.extends = "{}";
  g.memberNum = 12;
  g.createrID = 5;
  g.relatedEnterpriseID = 9;
  g.pingyin = "g$$group";
  storeGroup(g);
  req_groupCommonData req;
  req.groupid = kGroup;
  resp_getGroupInfo resp;
  ASSERT_EQ(group().getGroupDetailInfo(&req, &resp), 1);
  EXPECT_EQ(resp.code, 0);
  EXPECT_EQ(resp.group.isActive, 1);
  EXPECT_EQ(resp.group.isSearch, 3);
  EXPECT_EQ(resp.group.bulletin, "news");
  EXPECT_EQ(resp.group.extend, "{}");
  // The host gets only the file name: the part of the stored URL after its last slash. The icon
  // below is cut the same way.
  EXPECT_EQ(resp.group.chatImage, "bg.png");
  EXPECT_EQ(resp.group.groupMessageContentMode, 1);
  EXPECT_EQ(resp.group.info.level, g.level);
  EXPECT_EQ(resp.group.info.memberNums, 12);
  EXPECT_EQ(resp.group.info.createrID, 5);
  EXPECT_EQ(resp.group.info.relatedEnt, 9);
  EXPECT_EQ(resp.group.info.icon, "icon.png");
  EXPECT_EQ(resp.group.info.pinyin, "g$$group");
  EXPECT_FALSE(resp.group.info.isSet_name);  // written directly

  // An id without a row answers 0 with code -1 and one log line, unlike closed stores, which give
  // err_sdk_rcNoexsit.
  req.groupid = kGroup + 1;
  resp_getGroupInfo missing;
  EXPECT_EQ(group().getGroupDetailInfo(&req, &missing), 0);
  EXPECT_EQ(missing.code, -1);
  EXPECT_EQ(client.logged("getDbGroupr failed!"), 1u);
}

// The profile checks the group's background image as a background image
// (task 164), never as its head image (163).
TEST_F(groupDetails, TheBackgroundImageIsCheckedAsABackground) {
  st_dbGroupBean g = groupRow(kGroup);
  g.chatImage = "http://h/c/wall.png";
  storeGroup(g);
  // The task table is global. With both entries empty, starting either task only logs its number,
  // so the log shows which one the profile chose and no download runs.
  logicMgr::otherFunc head = g_logicMgrotherFunc[inner_cmd_dlHeadImage];
  logicMgr::otherFunc back = g_logicMgrotherFunc[inner_cmd_dlBkimg];
  g_logicMgrotherFunc[inner_cmd_dlHeadImage] = nullptr;
  g_logicMgrotherFunc[inner_cmd_dlBkimg] = nullptr;
  req_groupCommonData req;
  req.groupid = kGroup;
  resp_getGroupInfo resp;
  int answered = group().getGroupDetailInfo(&req, &resp);
  // Put back before the ASSERT below, which would leave the test early and keep the global table
  // empty for the tests after it.
  g_logicMgrotherFunc[inner_cmd_dlHeadImage] = head;
  g_logicMgrotherFunc[inner_cmd_dlBkimg] = back;
  ASSERT_EQ(answered, 1);
  EXPECT_EQ(client.logged("onOther erro, msg = 164"), 1u);
  EXPECT_EQ(client.logged("onOther erro, msg = 163"), 0u);
}

TEST_F(groupDetails, LocalReadsWithoutStoresAnswerNoRecord) {
  // With the user's stores closed, each of the three local reads must answer 0 with
  // err_sdk_rcNoexsit instead of reaching for a store.
  logic()->closeUserData();
  req_groupCommonData common;
  common.groupid = kGroup;
  resp_getGroupInfo info;
  EXPECT_EQ(group().getGroupDetailInfo(&common, &info), 0);
  EXPECT_EQ(info.code, static_cast<int32>(err_sdk_rcNoexsit));

  req_getMemberInfo member;
  member.groupid = kGroup;
  member.memberid = kBuddy;
  resp_getGroupMemberInfo memberResp;
  EXPECT_EQ(group().getGroupMemDetailInfo(&member, &memberResp), 0);
  EXPECT_EQ(memberResp.code, static_cast<int32>(err_sdk_rcNoexsit));

  req_getGroupShieldInfo shield;
  shield.groupid = kGroup;
  shield.deviceType = 1;
  resp_getGroupShieldInfo shieldResp;
  EXPECT_EQ(group().getGroupMsgRemindType(&shield, &shieldResp), 0);
  EXPECT_EQ(shieldResp.code, static_cast<int32>(err_sdk_rcNoexsit));
  // Opened again so that the logic manager ends the test with its stores, as the fixture set it
  // up.
  ASSERT_TRUE(logic()->openUserData());
}

TEST_F(groupDetails, RemindByteByRequestDeviceKind) {
  // One byte per device kind, lowest first: kind k reads byte k - 1. For kind 2 that is
  // (0x00030201 >> 8) & 0xff = 2.
  storeGroup(groupRow(kGroup, 2, 0x00030201));
  // Device kind and expected byte. Kinds 0 and 4 have no byte of their own and read as 0, yet the
  // call still succeeds.
  const std::vector<std::pair<int8, int8>> rows = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.first));
    req_getGroupShieldInfo req;
    req.groupid = kGroup;
    req.deviceType = r.first;
    resp_getGroupShieldInfo resp;
    EXPECT_EQ(group().getGroupMsgRemindType(&req, &resp), 1);
    EXPECT_EQ(resp.code, 0);
    EXPECT_EQ(resp.receiveMsgType, r.second);
  }
}

TEST_F(groupDetails, MemberDetailsFromThreeSources) {
  // The signed-in user's own remind bytes: 5 for the PC, 6 for the phone and 7 for the web, from
  // the lowest byte up. They live in the group's row, not in a member row.
  st_dbGroupBean g = groupRow(kGroup, 2, 0x00070605);
  g.receiveTimePeriod = "8-18";
  storeGroup(g);
  std::vector<st_dbGroupMemberBean> rows{memberRow(kGroup, kUser, 1),
                                         memberRow(kGroup, kBuddy, 1),
                                         memberRow(kGroup, kStranger, 1)};
  rows[1].memberIcon = "http://h/b.png";
  rows[1].sex = 2;
  rows[1].memberType = 3;
  ASSERT_TRUE(members(kGroup)->request(eInsertDatas, &rows, nullptr));
  // The cached buddy supplies name, sign and phones; the avatar, sex and member type of the same
  // person come from the member row above.
  st_buddyBean buddy;
  buddy.page = 1;
  buddy.info.userid = kBuddy;
  buddy.info.name = "Bea";
  buddy.info.sign = "hello";
  buddy.info.phones = {"123"};
  cache()->setBuddy(buddy);

  req_getMemberInfo req;
  req.groupid = kGroup;
  req.memberid = kUser;
  resp_getGroupMemberInfo me;
  ASSERT_EQ(group().getGroupMemDetailInfo(&req, &me), 1);
  EXPECT_EQ(me.member.shield.pcMsgSet, 5);
  EXPECT_EQ(me.member.shield.phoneMsgSet, 6);
  EXPECT_EQ(me.member.shield.htmlMsgSet, 7);
  EXPECT_EQ(me.member.shield.msgRecvTime, "8-18");
  EXPECT_EQ(me.member.shield.groupid, kGroup);

  req.memberid = kBuddy;
  resp_getGroupMemberInfo bud;
  ASSERT_EQ(group().getGroupMemDetailInfo(&req, &bud), 1);
  EXPECT_EQ(bud.member.name, "Bea");
  EXPECT_EQ(bud.member.sign, "hello");
  EXPECT_EQ(bud.member.phones, std::vector<std::string>{"123"});
  // The remind settings are the signed-in user's, so for another member they stay 0 although the
  // group row holds 5, 6 and 7.
  EXPECT_EQ(bud.member.shield.pcMsgSet, 0);
  EXPECT_EQ(bud.member.info.avatar, "http://h/b.png");  // the URL as stored
  EXPECT_EQ(bud.member.info.sex, 2);
  EXPECT_EQ(bud.member.info.userType, 3);

  req.memberid = kStranger;
  resp_getGroupMemberInfo other;
  ASSERT_EQ(group().getGroupMemDetailInfo(&req, &other), 1);
  // Without a buddy record the personal name stays empty; only the member row's memberName,
  // "u100003", is there to show.
  EXPECT_EQ(other.member.name, "");
  EXPECT_EQ(other.member.info.userid, kStranger);
  EXPECT_EQ(other.member.info.memberName, "u" + std::to_string(kStranger));

  // No member row has this id, so the call answers 0 with code -1 and logs once.
  req.memberid = kStranger + 10;
  resp_getGroupMemberInfo none;
  EXPECT_EQ(group().getGroupMemDetailInfo(&req, &none), 0);
  EXPECT_EQ(none.code, -1);
  EXPECT_EQ(client.logged("getDbGroupMember failed!"), 1u);
}

TEST_F(groupDetails, SetMemberInfoChecksAndPatches) {
  cache()->setGroup(groupRow(kGroup, 2 | 0x300));
  // Each scripted call copies its parameter here, and a request that is never sent leaves the
  // earlier values standing. That is why the refused case checks net().sent instead.
  st_updateGroupMemberInfo sent;
  answer<ap::CommonDataResult>(net_cmd_updateGroupMemberInfo,
                               [&sent](void* p, ap::CommonDataResult&) {
                                 sent = *static_cast<st_updateGroupMemberInfo*>(p);
                               });
  req_setGroupMemberInfo req;
  req.groupId = kGroup;
  // This id carries enterprise 5 above bit 24, while the signed-in user is of enterprise 0. Making
  // such a member type 2 is refused before anything goes to the server.
  req.memberId = kOtherEnt;
  req.memType = 2;
  req.isSet_memType = true;
  resp_commonResult resp;
  EXPECT_EQ(group().setGroupMemDetailInfo(&req, &resp), 0);
  EXPECT_EQ(resp.code, static_cast<int32>(err_sdk_setOtherEntMemToAdmin));
  EXPECT_TRUE(net().sent.empty());

  // Type 1 is allowed for the same member, so this request does go out, without the vSign that
  // belongs to the user's own settings.
  req.memType = 1;
  req.vSign = 2;
  req.isSet_vSign = true;  // not the user himself: not sent, not patched
  EXPECT_EQ(group().setGroupMemDetailInfo(&req, &resp), 1);
  EXPECT_EQ(sent.groupMemberInfo.userType, 1);
  EXPECT_FALSE(sent.groupMemberInfo.__isset.vSign);
  EXPECT_EQ(cache()->getGroup(kGroup).level, 2 | 0x300);

  req_setGroupMemberInfo mine;
  mine.groupId = kGroup;
  mine.memberId = kUser;
  mine.vSign = 2;
  mine.isSet_vSign = true;
  mine.groupMessageContentMode = 1;
  mine.isSet_groupMessageContentMode = true;
  EXPECT_EQ(group().setGroupMemDetailInfo(&mine, &resp), 1);
  EXPECT_EQ(sent.groupMemberInfo.vSign, 2);
  EXPECT_EQ(sent.groupMemberInfo.shieldSet.groupMessageContentMode, 1);
  // A field the host did not set must stay unset in the call, or the server would take its default
  // as a new value.
  EXPECT_FALSE(sent.groupMemberInfo.shieldSet.__isset.pcMsgSet);
  int32 level = cache()->getGroup(kGroup).level;
  // vSign 2 goes to bits 6 and 7 and the content mode 1 to bit 10; the other bits stay: 2 + 768 +
  // 128 + 1024 = 1922.
  EXPECT_EQ(level, 2 | 0x300 | (2 << 6) | (1 << 10));
  st_dbGroupBean stored;
  int64 id = kGroup;
  // The stored row must carry the same level as the cache, or the change would be lost when the
  // cache is loaded again.
  ASSERT_TRUE(storeOf(eGroup, 0)->request(eGetData, &stored, &id));
  EXPECT_EQ(stored.level, level);
}

TEST_F(groupDetails, VerifySettingsCalls) {
  answer<ap::GroupSetResult>(net_cmd_getGroupSet, [](void*, ap::GroupSetResult& r) {
    r.code = 4;  // copied whatever the code
    r.gset.__set_verifyType(2);
    r.gset.__set_isAllow(1);
  });
  req_groupCommonData req;
  req.groupid = kGroup;
  resp_getGroupSet resp;
  // A code other than 0 makes the call answer 0, but the settings that came with it still reach
  // the host.
  EXPECT_EQ(group().getGroupVerifySet(&req, &resp), 0);
  EXPECT_EQ(resp.code, 4);
  EXPECT_EQ(resp.gs.verifyType, 2);
  EXPECT_EQ(resp.gs.isAllow, 1);

  st_updateGroupSet sent;
  answer<ap::CommonDataResult>(
      net_cmd_updateGroupSet,
      [&sent](void* p, ap::CommonDataResult&) { sent = *static_cast<st_updateGroupSet*>(p); });
  req_setGroupSet set;
  set.groupID = kGroup;
  set.gs.verifyType = 3;
  // Zero is a real setting here, so the call must mark isAllow as set; otherwise Thrift could
  // leave it out and the server would not see the change.
  set.gs.isAllow = 0;
  resp_commonResult done;
  EXPECT_EQ(group().setGroupVerifySet(&set, &done), 1);
  EXPECT_EQ(sent.gset.verifyType, 3);
  EXPECT_TRUE(sent.gset.__isset.isAllow);
  EXPECT_FALSE(sent.gset.__isset.SDKID);
}

// ---- group files ---------------------------------------------------------------

struct fileCase {
  const char* name;
  std::vector<int> codes;  // per file in order; -1: the call does not complete
  // What the host gets: code is resp.code, count the deleted files in resp.value_i32, and result
  // the return value.
  int32 code;
  int32 count;
  int result;
  std::vector<int64> kept;  // file rows left
};

// A refused file is passed over and the rest go on, but a call that does not complete ends the
// run: with {0, -1, 0} file 1 is deleted, and file 3 is never tried though its code would be 0.
// One deleted file is enough for result 1 and code 0; with none, code is the first refusal or -1.
const std::vector<fileCase> kFiles = {
    {"all deleted", {0, 0, 0}, 0, 3, 1, {}},
    {"mixed server codes", {0, 7, 0}, 0, 2, 1, {2}},
    {"none deleted: first refusal", {7, 8, 9}, 7, 0, 0, {1, 2, 3}},
    {"second call fails", {0, -1, 0}, 0, 1, 1, {2, 3}},
    {"first call fails", {-1, 0, 0}, -1, 0, 0, {1, 2, 3}},
};

TEST_F(groupDetails, DelGroupFilesRemovesWhatTheServerDeleted) {
  for (const fileCase& c : kFiles) {
    SCOPED_TRACE(c.name);
    storeOf(eFileInfo, 0)->delAll();  // drops the table; the next hand-out makes it
    DataStore* files = storeOf(eFileInfo, 0);
    std::vector<st_dbFileInfoBean> rows;
    for (int64 id : {1, 2, 3}) {
      st_dbFileInfoBean f;
      f.msgID = id;
      // The request below names only file ids, so the group id checked in the server call has to
      // come from this field of the stored row.
      f.toID = kGroup;
      f.name = "f" + std::to_string(id);
      rows.push_back(f);
    }
    ASSERT_TRUE(files->request(eInsertDatas, &rows, nullptr));
    auto codes = c.codes;
    // The counter is shared because the handler keeps its own copy of the captures and a lambda's
    // copies are const; it moves on by one with each call.
    auto next = std::make_shared<size_t>(0);
    net().sent.clear();
    net().on(net_cmd_deleteGroupFile, [codes, next](void* p, void* r) {
      EXPECT_EQ(static_cast<st_deleteGroupFile*>(p)->groupID, kGroup);
      int code = codes.at((*next)++);
      static_cast<ap::CommonDataResult*>(r)->code = code;
      return code != -1;
    });
    req_delGroupFiles req;
    // Id 99 has no row and must not reach the server: in the cases that run to the end, a fourth
    // call would ask codes.at(3) of a three-entry list and throw.
    req._vt = {1, 2, 3, 99};
    resp_commonResult resp;
    EXPECT_EQ(group().delGroupFiles(&req, &resp), c.result);
    EXPECT_EQ(resp.code, c.code);
    EXPECT_EQ(resp.value_i32, c.count);
    std::vector<st_dbFileInfoBean> left;
    std::vector<int64> all{1, 2, 3};
    files->request(eGetDatas, &left, &all);
    std::vector<int64> ids;
    for (const auto& f : left) ids.push_back(f.msgID);
    // Sorted because the order in which the store returns the rows is not part of what is tested.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, c.kept);
  }
}

// A long id list is read in chunks: the stored files among them are
// deleted, however many ids the host names.
TEST_F(groupDetails, DelGroupFilesTakesALongIdList) {
  DataStore* files = storeOf(eFileInfo, 0);
  // A statement of the user's file binds at most 1000 values.
  onFiles([&] {
    // Lowers the limit on the open connection, so one statement binding all 4,000 ids would fail;
    // at least four are needed.
    return sqlite3_limit(cache()->getDbUtils()->handle(), SQLITE_LIMIT_VARIABLE_NUMBER, 1000);
  });
  std::vector<st_dbFileInfoBean> rows;
  // One id near each end of the list: a read that stopped after its first chunk would find only
  // file 5, and the count below would be 1 instead of 2.
  for (int64 id : {5, 3999}) {
    st_dbFileInfoBean f;
    f.msgID = id;
    f.toID = kGroup;
    rows.push_back(f);
  }
  ASSERT_TRUE(files->request(eInsertDatas, &rows, nullptr));
  net().on(net_cmd_deleteGroupFile, [](void*, void* r) {
    static_cast<ap::CommonDataResult*>(r)->code = 0;
    return true;
  });
  req_delGroupFiles req;
  for (int64 id = 1; id <= 4000; ++id) req._vt.push_back(id);
  resp_commonResult resp;
  EXPECT_EQ(group().delGroupFiles(&req, &resp), 1);
  EXPECT_EQ(resp.code, 0);
  // Counts the files deleted, not the ids named: the 3,998 ids without a row add nothing.
  EXPECT_EQ(resp.value_i32, 2);
  std::vector<st_dbFileInfoBean> left;
  std::vector<int64> stored{5, 3999};
  files->request(eGetDatas, &left, &stored);
  EXPECT_TRUE(left.empty());
}

// When none of the ids has a row, the request counts as a bad parameter and no call is sent.
TEST_F(groupDetails, DelGroupFilesWithoutRows) {
  req_delGroupFiles req;
  req._vt = {42};
  resp_commonResult resp;
  EXPECT_EQ(group().delGroupFiles(&req, &resp), 0);
  EXPECT_EQ(resp.code, static_cast<int32>(err_sdk_paramInvalidat));
  EXPECT_TRUE(net().sent.empty());
}

TEST_F(groupDetails, UserGroupImageReturnsTheCode) {
  answer<ap::CommonDataResult>(net_cmd_getUserGroupImage, [](void*, ap::CommonDataResult& r) {
    r.value_str = "http://h/x/y/bg.jpg";
  });
  req_getUserGroupImage get;
  get.groupID = kGroup;
  resp_commonResult resp;
  // The image calls return the code itself, so 0 means success here, where the other calls of this
  // file return 1.
  EXPECT_EQ(group().getUserGroupImage(&get, &resp), 0);
  EXPECT_EQ(resp.value_str, "bg.jpg");

  net().answerCode<ap::CommonDataResult>(net_cmd_editUserGroupImage, 31);
  req_setUserGroupImage set;
  set.groupID = kGroup;
  set.userBackgroundURL = "http://h/new.jpg";
  // The server's refusal comes back both as the return value and in resp.code; a call that does
  // not complete gives -1 and a log line.
  EXPECT_EQ(group().setUserGroupImage(&set, &resp), 31);
  EXPECT_EQ(resp.code, 31);
  net().fail<ap::CommonDataResult>(net_cmd_editUserGroupImage);
  EXPECT_EQ(group().setUserGroupImage(&set, &resp), -1);
  EXPECT_EQ(client.logged("net_cmd_editUserGroupImage conmunication fail!"), 1u);
}

}  // namespace

// Personal settings: the local settings against the real store, the
// switch loops with mixed refusals, the two-call switch read and the
// single calls' parameters, against a scripted network.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cmd/recProfile.h"
#include "cmd/serverParams.h"
#include "core/errCode.h"
#include "dbMgr/dbUser/dbLocalSetting.h"
#include "logic/featureFixture.h"
#include "net/netCmd.h"
#include "userLogic/userLogic.h"

using namespace imsdk;
using namespace logictest;
namespace ap = com::yox::im::ap;

namespace {

using cmds = std::vector<unsigned short>;
using settingMap = std::multimap<std::string, std::string>;

class SettingsOps : public featureFixture {
 protected:
  // Sends one local-setting request and hands back the answer. The items leave in key order, not
  // in the order a test writes them, because the multimap sorts by key.
  resp_localSetting runLocal(int type, const settingMap& items) {
    req_localSetting req;
    req.type = static_cast<int8>(type);
    for (const auto& kv : items) {
      st_localSetting item;
      item.key = kv.first;
      item.val = kv.second;
      req.items.push_back(item);
    }
    resp_localSetting resp;
    // A value no test expects, so a path that forgets to set the code shows up instead of passing
    // as 0.
    resp.code = 12345;
    EXPECT_EQ(ops.localSetting(&req, &resp), 0);
    // The type is expected back on every path the tests take, also for the unknown type 7 and when
    // no store is open.
    EXPECT_EQ(resp.type, type);
    return resp;
  }
  // Every row of the local-setting table.
  settingMap stored() {
    // Reads the rows from the store itself rather than through a type 1 request, so a write is
    // checked without relying on localSetting's own read.
    std::vector<st_dbLocalSettingBean> rows;
    storeOf(eLocalSetting, 0)->request(eGetAllDatas, &rows, nullptr);
    settingMap out;
    // The setting's key is held in the row's type field. The multimap keeps equal keys apart, so a
    // second row for one key would make the comparison fail rather than vanish.
    for (const auto& row : rows) out.emplace(row.type, row.val);
    return out;
  }
  static settingMap itemsOf(const resp_localSetting& resp) {
    settingMap out;
    for (const auto& item : resp.items) out.emplace(item.key, item.val);
    return out;
  }

  userLogic ops{ilogic()};
};

// Keys that would break a statement built by pasting text.
const char* const kQuoteKey = "it's'); drop table im_localSetting; --";

// The four types run as one chain: 0 inserts, 1 reads, 2 updates and 3 deletes. Each step works on
// the rows the step before left, so their order matters.
TEST_F(SettingsOps, LocalSettingsInsertReadUpdateDeleteAgainstTheStore) {
  EXPECT_EQ(runLocal(0, {{"theme", "dark"}, {"lang", "en"}, {kQuoteKey, "q"}}).code, 0);
  EXPECT_EQ(stored(), (settingMap{{"theme", "dark"}, {"lang", "en"}, {kQuoteKey, "q"}}));

  // A read goes by key, so the values sent are empty. "lang" is stored but not asked for, and must
  // not come back.
  resp_localSetting read = runLocal(1, {{"theme", ""}, {kQuoteKey, ""}});
  EXPECT_EQ(read.code, 0);
  EXPECT_EQ(itemsOf(read), (settingMap{{"theme", "dark"}, {kQuoteKey, "q"}}));

  EXPECT_EQ(runLocal(2, {{"theme", "light"}, {kQuoteKey, "q2"}}).code, 0);
  EXPECT_EQ(stored(), (settingMap{{"theme", "light"}, {"lang", "en"}, {kQuoteKey, "q2"}}));

  // Deleting goes by key too: the values sent are empty although the rows hold "en" and "q2".
  EXPECT_EQ(runLocal(3, {{"lang", ""}, {kQuoteKey, ""}}).code, 0);
  EXPECT_EQ(stored(), (settingMap{{"theme", "light"}}));
}

TEST_F(SettingsOps, LocalSettingReadOfUnknownKeysAndUnknownTypes) {
  runLocal(0, {{"theme", "dark"}});
  // A key that is not stored yields no item and code 0; it is not reported as an error.
  resp_localSetting none = runLocal(1, {{"missing", ""}});
  EXPECT_EQ(none.code, 0);
  EXPECT_TRUE(none.items.empty());

  // An unknown type also answers 0 but must touch nothing: "theme" stays "dark" and does not
  // become "x".
  resp_localSetting other = runLocal(7, {{"theme", "x"}});
  EXPECT_EQ(other.code, 0);
  EXPECT_EQ(stored(), (settingMap{{"theme", "dark"}}));
}

TEST_F(SettingsOps, LocalSettingWithoutAStoreRefusesWritesButNotReads) {
  logic()->closeUserData();
  for (int type : {0, 2, 3})
    EXPECT_EQ(runLocal(type, {{"k", "v"}}).code, err_sdk_param) << type;
  // Without a store a read answers exactly as it does for a missing key, code 0 and no items, so a
  // caller cannot tell the two apart by the answer.
  resp_localSetting read = runLocal(1, {{"k", ""}});
  EXPECT_EQ(read.code, 0);
  EXPECT_TRUE(read.items.empty());
  // Opens the user data again, so the test leaves the logic as it found it.
  ASSERT_TRUE(logic()->openUserData());
}

// ---- switch loops ----------------------------------------------------------------------

TEST_F(SettingsOps, SetPersonalDataCountsTheItemsTheServerAccepted) {
  // Each row scripts the server's answers to a request of three items. Take "failure stops": the
  // first call is accepted, the second fails and ends the loop, so calls is 2, code is -1,
  // accepted is 1 and the third answer is never used.
  struct loopCase {
    const char* name;
    std::vector<int> answers;  // per call: a code, or -100 for a failed call
    int calls;
    // Refusals by the server leave this at 0, even when all three items are refused; only a failed
    // call makes it -1. The refusals show in the accepted count alone.
    int code;
    int accepted;
  } cases[] = {
      {"all accepted", {0, 0, 0}, 3, 0, 3},
      {"one refused", {0, 1404, 0}, 3, 0, 2},
      {"all refused", {7, 7, 7}, 3, 0, 0},
      {"failure stops", {0, -100, 0}, 2, -1, 1},
  };
  for (const loopCase& c : cases) {
    std::vector<com::yox::im::service::PersonalDataSwitch> seen;
    size_t call = 0;
    // The handler refers to seen, call and c of this turn of the loop, so each turn has to
    // register a new one before it calls set_personalData.
    net().on(net_cmd_setPersonDataSwitch, [&](void* param, void* result) {
      seen.push_back(static_cast<st_setPersonDataSwitch*>(param)->personalDataSwitch);
      // Answers are used up one per call, so the list must have an entry for each call made; three
      // items and three answers keep the index in range.
      int answer = c.answers[call++];
      static_cast<ap::CommonDataResult*>(result)->code = answer == -100 ? -1 : answer;
      return answer != -100;
    });
    req_PersonalData req;
    for (int i = 1; i <= 3; i++) {
      st_personalData item;
      item.type = static_cast<int16>(i);
      // Values start at 11 so that a mix-up of type and value cannot go unnoticed: item 1 carries
      // 11.
      item.val = static_cast<int16>(10 + i);
      req.items.push_back(item);
    }
    resp_commonResult resp;
    // The return value is 1 in every row, the failed one included, so the outcome must be read
    // from resp.code and value_i16.
    EXPECT_EQ(ops.set_personalData(&req, &resp), 1);
    ASSERT_EQ(seen.size(), static_cast<size_t>(c.calls)) << c.name;
    EXPECT_EQ(resp.code, c.code) << c.name;
    EXPECT_EQ(resp.value_i16, c.accepted) << c.name;
    EXPECT_EQ(seen[0].switchType, 1);
    EXPECT_EQ(seen[0].value, 11);
    // The request has no such field set; the id is expected from the cache.
    EXPECT_EQ(seen[0].SDKID, cache()->getSdkID());
  }
}

TEST_F(SettingsOps, GetPersonalDataCollectsWhatTheCompletedCallsReturned) {
  std::vector<int> asked;
  net().on(net_cmd_getPersonDataSwitch, [&](void* param, void* result) {
    auto& p = static_cast<st_getPersonDataSwitch*>(param)->param;
    EXPECT_EQ(p.userID, cache()->getMyselfID());
    asked.push_back(p.switchType);
    // Type 2 stands for a failed call and leaves before anything is written to the result.
    if (p.switchType == 2) return false;
    auto& r = *static_cast<ap::CommonSettingServerResult*>(result);
    r.code = p.switchType == 3 ? 1500 : 0;  // not examined
    com::yox::im::service::PersonalDataSwitch sw;
    sw.switchType = p.switchType;
    sw.value = static_cast<int8>(p.switchType * 10);
    r.dataSw_.push_back(sw);
    return true;
  });

  // A request without items still makes one call, with switchType 0, and its entry is collected
  // like the others.
  req_PersonalData empty;
  resp_PersonalData first;
  EXPECT_EQ(ops.get_personalData(&empty, &first), 1);
  EXPECT_EQ(asked, std::vector<int>{0});
  ASSERT_EQ(first.vt.size(), 1u);
  EXPECT_EQ(first.code, 0);

  asked.clear();
  req_PersonalData three;
  for (int t : {1, 2, 3}) {
    st_personalData item;
    item.type = static_cast<int16>(t);
    three.items.push_back(item);
  }
  resp_PersonalData resp;
  EXPECT_EQ(ops.get_personalData(&three, &resp), 1);
  EXPECT_EQ(asked, (std::vector<int>{1, 2, 3}));
  // The failure of type 2 stays in the code although type 3 completes after it. Unlike
  // set_personalData, this loop goes on after a failed call.
  EXPECT_EQ(resp.code, -1);
  ASSERT_EQ(resp.vt.size(), 2u);
  EXPECT_EQ(resp.vt[0].type, 1);
  EXPECT_EQ(resp.vt[0].val, 10);
  // The failed type leaves no gap: type 3 was asked third but stands at index 1. Entries have to
  // be matched by type, not by their place in the request.
  EXPECT_EQ(resp.vt[1].type, 3);
  EXPECT_EQ(resp.vt[1].val, 30);
}

// ---- the per-contact switch read -----------------------------------------------------

TEST_F(SettingsOps, TargetSwitchTypeZeroAsksTwiceTypeTwoOnce) {
  std::vector<int> modes;
  net().on(net_cmd_getUserToTargetSwitch, [&](void* param, void* result) {
    auto& p = *static_cast<st_getUserToTargetSwitch*>(param);
    modes.push_back(p.modeType);
    auto& r = *static_cast<ap::CommonSettingServerResult*>(result);
    r.code = p.modeType == 1 ? 9 : 0;  // the first code does not stop the second call
    r.sw_.targetUserId = p.targetUserId;
    r.sw_.modeType = p.modeType;
    // Mode 1 answers 41 and mode 2 answers 42, so each value shows which call it came from.
    r.sw_.typeValue = static_cast<int8>(p.modeType + 40);
    return true;
  });
  req_getUserToTargetSwitch both;
  both.targetId = 100002;
  both.type = 0;
  resp_getUserToTargetSwitch bothResp;
  EXPECT_EQ(ops.getUserToTargetSitch(&both, &bothResp), 0);
  // Type 0 is turned into two calls, mode 1 first and then mode 2; their answers go to value1 and
  // value2.
  EXPECT_EQ(modes, (std::vector<int>{1, 2}));
  EXPECT_EQ(bothResp.type, 0);
  EXPECT_EQ(bothResp.value1, 41);
  EXPECT_EQ(bothResp.value2, 42);
  EXPECT_EQ(bothResp.targetId, 100002);
  // The first call answered 9 and the second 0, so the code of the last call is the one that
  // remains.
  EXPECT_EQ(bothResp.code, 0);

  modes.clear();
  req_getUserToTargetSwitch second;
  second.targetId = 100003;
  second.type = 2;
  resp_getUserToTargetSwitch secondResp;
  EXPECT_EQ(ops.getUserToTargetSitch(&second, &secondResp), 0);
  EXPECT_EQ(modes, std::vector<int>{2});
  EXPECT_EQ(secondResp.type, 2);
  // Mode 1 was not asked, so value1 keeps 0; alone it does not show whether the switch was read.
  EXPECT_EQ(secondResp.value1, 0);
  EXPECT_EQ(secondResp.value2, 42);

  net().fail<ap::CommonSettingServerResult>(net_cmd_getUserToTargetSwitch);
  resp_getUserToTargetSwitch failed;
  EXPECT_EQ(ops.getUserToTargetSitch(&both, &failed), -1);
  EXPECT_EQ(failed.code, -1);
  // The request is of type 0, which would make two calls, yet the failure is logged once: a failed
  // first call ends the read.
  EXPECT_EQ(client.logged("net_cmd_getUserToTargetSwitch conmunication fail!"), 1u);
}

// ---- single calls ----------------------------------------------------------------------

TEST_F(SettingsOps, SingleCallsSendTheirParametersAndPassTheCodeOn) {
  st_setUserSetting userSetting;
  net().on(net_cmd_setUserSetting, [&](void* param, void* result) {
    userSetting = *static_cast<st_setUserSetting*>(param);
    static_cast<ap::CommonDataResult*>(result)->code = 1302;
    return true;
  });
  req_setUserSetting set;
  set.type = 12;
  set.flag = 1;
  resp_commonResult resp;
  // The call completes but the server refuses it. The method returns -1 as it does for a failed
  // call, and only resp.code tells them apart: 1302 here, -1 when the transport fails.
  EXPECT_EQ(ops.setUserSetting(&set, &resp), -1);
  EXPECT_EQ(resp.code, 1302);
  // The names change on the way: the request's type travels as digits and its flag as value.
  EXPECT_EQ(userSetting.digits, 12);
  EXPECT_EQ(userSetting.value, 1);
  EXPECT_EQ(client.logged("net_cmd_setUserSetting code = 1302"), 1u);

  net().on(net_cmd_getUserSetting, [&](void*, void* result) {
    auto& r = *static_cast<ap::CommonDataResult*>(result);
    r.code = 0;
    r.value_i64 = 0x1234;
    return true;
  });
  req_getUserSetting get;
  get.type = 12;
  resp_commonResult got;
  EXPECT_EQ(ops.getUserSetting(&get, &got), 0);
  EXPECT_EQ(got.value_i64, 0x1234);

  net().on(net_cmd_getNoDisturbMode, [&](void*, void* result) {
    auto& r = *static_cast<ap::CommonSettingServerResult*>(result);
    r.code = 0;
    r.mode_.startTimer = 2200;
    r.mode_.endTimer = 700;
    r.mode_.value = 1;
    return true;
  });
  resp_getNoDisturbMode mode;
  // This read takes nothing from its request, so null is accepted for it.
  EXPECT_EQ(ops.getNoDisturbMode(nullptr, &mode), 0);
  // The start is larger than the end, and both must arrive unchanged: the method neither orders
  // nor swaps them.
  EXPECT_EQ(mode.startTime, 2200);
  EXPECT_EQ(mode.endTime, 700);
  EXPECT_EQ(mode.flag, 1);

  net().on(net_cmd_getShareOptions, [&](void* param, void* result) {
    EXPECT_EQ(static_cast<st_getShareOptions*>(param)->shareType, 3);
    auto& r = *static_cast<ap::CommonListResult*>(result);
    r.code = 0;
    // Listed in falling order, so that sorting on the way to memList would be noticed.
    r.list_i64 = {5, 4};
    return true;
  });
  req_sharedType shared;
  shared.sharedType = 3;
  resp_commonListResult list;
  EXPECT_EQ(ops.getShareOptions(&shared, &list), 0);
  EXPECT_EQ(list.memList, (std::vector<int64>{5, 4}));

  net().fail<ap::CommonDataResult>(net_cmd_setNoDisturbMode);
  req_setNoDisturbMode setMode;
  resp_commonResult failed;
  EXPECT_EQ(ops.setNoDisturbMode(&setMode, &failed), -1);
  EXPECT_EQ(failed.code, -1);
  EXPECT_EQ(client.logged("net_cmd_setNoDisturbMode conmunication fail!"), 1u);
}

TEST_F(SettingsOps, PersonDefinitionSendsTheUserOnlyWhenFlagged) {
  std::vector<ap::PersonDefinitionParam> seen;
  net().on(net_cmd_setPersonDefinition, [&](void* param, void* result) {
    seen.push_back(static_cast<st_setPersonDefinition*>(param)->param);
    static_cast<ap::CommonDataResult*>(result)->code = 0;
    return true;
  });
  req_personDefinitionParam req;
  req.userID = 100009;  // not flagged: not sent
  req.personDef.defType = 2;
  req.personDef.value = "night owl";
  resp_commonResult resp;
  EXPECT_EQ(ops.setPersonDefinition(&req, &resp), 0);
  // The same request goes out again with only this flag changed, so any difference between seen[0]
  // and seen[1] comes from the flag.
  req.isSet_userID = true;
  EXPECT_EQ(ops.setPersonDefinition(&req, &resp), 0);
  ASSERT_EQ(seen.size(), 2u);
  // Presence is tested through __isset, because the userID field exists in the Thrift struct
  // whether or not it was set.
  EXPECT_FALSE(seen[0].__isset.userID);
  EXPECT_TRUE(seen[1].__isset.userID);
  EXPECT_EQ(seen[1].userID, 100009);
  EXPECT_EQ(seen[0].info.defType, 2);
  EXPECT_TRUE(seen[0].info.__isset.value);
  EXPECT_EQ(seen[0].info.value, "night owl");

  net().on(net_cmd_getPersonDefinition, [&](void* param, void* result) {
    // The read shares the info struct with the setter but must leave its value unmarked, since
    // only defType is asked.
    EXPECT_FALSE(static_cast<st_getPersonDefinition*>(param)->param.info.__isset.value);
    auto& r = *static_cast<ap::GetPersonDefinitionResult*>(result);
    r.code = 0;
    // Two entries come back although defType 1 was asked. Both are expected in the answer, in
    // order, so the method does not filter what the server returns.
    r.infos.resize(2);
    r.infos[0].defType = 1;
    r.infos[0].value = "a";
    r.infos[1].defType = 2;
    r.infos[1].value = "b";
    return true;
  });
  req_getPersonDef get;
  get.defType = 1;
  resp_getPersonDefinitionResult defs;
  EXPECT_EQ(ops.getPersonDefinition(&get, &defs), 0);
  ASSERT_EQ(defs.personDef.size(), 2u);
  EXPECT_EQ(defs.personDef[1].defType, 2);
  EXPECT_EQ(defs.personDef[1].value, "b");
}

TEST_F(SettingsOps, ShareOptionsAndSwitchSetterKeepTheOrderAndFields) {
  st_updateShareOption share;
  net().on(net_cmd_updateShareOption, [&](void* param, void* result) {
    share = *static_cast<st_updateShareOption*>(param);
    static_cast<ap::CommonDataResult*>(result)->code = 0;
    return true;
  });
  req_shareOption req;
  for (int i = 0; i < 3; i++) {
    st_shareOptionBean b;
    b.shareType = static_cast<int8>(i + 1);
    // Type and user both rise with the index, so the third entry must arrive as type 3 with user
    // 100102; a changed order or a mixed field would show.
    b.targetUserID = 100100 + i;
    req.shareOpt.push_back(b);
  }
  resp_commonResult resp;
  EXPECT_EQ(ops.updateShareOption(&req, &resp), 0);
  ASSERT_EQ(share.shareOptionList.size(), 3u);
  EXPECT_EQ(share.shareOptionList[2].shareType, 3);
  EXPECT_EQ(share.shareOptionList[2].targetUserID, 100102);
  // Here SDKID must stay unmarked, whereas set_personalData fills it in from the cache.
  EXPECT_FALSE(share.shareOptionList[0].__isset.SDKID);

  st_setUserToTargetSwitch sw;
  net().on(net_cmd_setUserToTargetSwitch, [&](void* param, void* result) {
    sw = *static_cast<st_setUserToTargetSwitch*>(param);
    static_cast<ap::CommonDataResult*>(result)->code = 0;
    return true;
  });
  req_setUserToTargetSwitch set;
  set.targetId = 100200;
  set.type = 2;
  set.value = 0;
  EXPECT_EQ(ops.setUserToTargetSwitch(&set, &resp), 0);
  EXPECT_EQ(sw.userToTargetSwitch.targetUserId, 100200);
  EXPECT_EQ(sw.userToTargetSwitch.modeType, 2);
  EXPECT_EQ(sw.userToTargetSwitch.typeValue, 0);
  // The value sent is 0, which equals an untouched field. The __isset mark is what tells the
  // server that the switch is being set to 0 and was not left out.
  EXPECT_TRUE(sw.userToTargetSwitch.__isset.typeValue);
}

}  // namespace

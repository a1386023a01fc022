// The command table: for each command number, which record its factory
// makes in each direction, taken and given back through the pools.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recBase.h"
#include "cmd/recBuddy.h"
#include "cmd/recProfile.h"
#include "core/cmdMemgr.h"

namespace imsdk {
namespace {

typedef bool (*recCheck)(void* record);

bool none(void* record) { return record == nullptr; }

template <class T>
bool is(void* record) {
  return record != nullptr &&
         typeid(*static_cast<_sdkcmd_base*>(record)) == typeid(T);
}

struct row {
  unsigned short cmd;
  recCheck req;
  recCheck resp;
};

// Number -> request record, response record, as the command list gives
// them ("same type" rows name the response type twice).
const row kRows[] = {
    {1, is<resp_upgrade>, is<resp_upgrade>},
    {2, is<req_LoginParamBean>, is<resp_LoginResultBean>},
    {3, is<resp_commonResult>, is<resp_commonResult>},
    {4, is<req_verifyImg>, is<resp_verifyImg>},
    {5, is<req_LoginParamBean>, is<resp_LoginResultBean>},
    {6, none, is<resp_buddyList>},
    {7, is<req_offlineLogin>, is<resp_commonResult>},
    {8, none, is<resp_commonResult>},
    {9, is<req_regParam1>, is<resp_regResult1>},
    {10, is<req_regParam2>, is<resp_regResult2>},
    {11, is<req_regParam1>, is<resp_regResult1>},
    {12, is<req_regParam2>, is<resp_regResult2>},
    {13, is<req_setMySelf>, is<resp_commonResult>},
    {14, none, is<resp_getMyself>},
    {15, is<req_opUser>, is<resp_commonResult>},
    {16, is<req_Changepw>, is<resp_commonResult>},
    {17, is<req_getBuddyOnline>, is<resp_getBuddyOnlineResult>},
    {23, is<req_getHiddenAccountNew>, is<resp_getHiddenAccountNew>},
    {24, is<req_addBuddyRequest>, is<resp_commonResult>},
    {25, is<req_addBuddyResponse>, is<resp_commonResult>},
    {28, is<req_getUserFromID>, is<resp_getUserFromID>},
    {29, is<req_simpleSearch>, is<resp_SearchResult>},
    {30, none, is<resp_reContactList>},
    {40, none, is<resp_present>},
    {44, none, is<resp_operBuddy>},
    {45, none, is<resp_operUser>},
    {58, is<req_getBuddyInfo>, is<resp_getBuddyInfo>},
    {59, none, is<resp_UpdateHeadImg>},
    {60, is<req_setHeadImg>, is<resp_setHeadImg>},
    {61, is<req_getBuddyVerifyType>, is<resp_getBuddyVerifyType>},
    {81, is<req_setTokenAndOlState>, is<resp_commonResult>},
    {82, is<req_setOLtype>, is<resp_commonResult>},
    {87, is<_sdkcmd_base>, is<resp_pwRuleResult>},
    {89, none, is<resp_commonResult>},
    {90, none, is<resp_commonResult>},
    {94, is<req_setNoDisturbMode>, is<resp_commonResult>},
    {95, is<_sdkcmd_base>, is<resp_getNoDisturbMode>},
    {96, is<req_setUserToTargetSwitch>, is<resp_commonResult>},
    {97, is<req_getUserToTargetSwitch>, is<resp_getUserToTargetSwitch>},
    {104, is<req_delReContact>, is<resp_commonResult>},
    {108, is<req_localSetting>, is<resp_localSetting>},
    {109, is<resp_netNotifyer>, is<resp_netNotifyer>},
    {110, is<req_LoginParamBean>, is<resp_commonResult>},
    {111, is<resp_commonResult>, is<resp_commonResult>},
    {113, is<req_setHiddenAccountNew>, is<resp_HiddenPWDResult>},
    {114, is<req_deleteHiddenAccountNew>, is<resp_HiddenPWDResult>},
    {115, is<req_verifyHiddenInfo>, is<resp_HiddenPWDResult>},
    {116, is<req_resetHiddenPWD>, is<resp_commonResult>},
    {119, is<req_PersonalData>, is<resp_commonResult>},
    {120, is<req_PersonalData>, is<resp_PersonalData>},
    {123, none, is<resp_commonResult>},
    {124, is<req_addToBWlist>, is<resp_commonResult>},
    {125, is<req_removeFromBWlist>, is<resp_commonResult>},
    {126, is<req_getBWlist>, is<resp_getBWlist>},
    {130, is<req_setUserSetting>, is<resp_commonResult>},
    {131, is<req_getUserSetting>, is<resp_commonResult>},
    {141, is<req_authenticationParam>, is<resp_authenticationResult>},
    {142, is<req_authenticationServerCode>, is<resp_commonResult>},
    {143, is<req_MultiOpSTParam>, is<resp_commonResult>},
    {144, is<req_postContact>, is<resp_postContactResult>},
    {145, is<req_shareOption>, is<resp_commonResult>},
    {146, is<req_sharedType>, is<resp_commonListResult>},
    {147, is<req_personDefinitionParam>, is<resp_commonResult>},
    {148, is<req_getPersonDef>, is<resp_getPersonDefinitionResult>},
    {149, is<req_queryExtendedField>, is<resp_queryExtendedField>},
    {152, none, is<resp_bkImgUpdate>},
    {157, none, is<resp_getP2pUser>},
    {158, none, is<resp_P2pUserStatusChg>},
};

// Entries without records in either direction.
const unsigned short kEmpty[] = {18, 20, 26, 36, 41, 42, 43, 46, 47, 48, 53, 54,
                                 55, 80, 83, 91, 92, 93, 98, 102, 103, 106, 112,
                                 159};

TEST(CmdTable, FactoriesMakeTheListedRecords) {
  for (const row& r : kRows) {
    void* req = g_cmdData_func(r.cmd, true);
    void* resp = g_cmdData_func(r.cmd, false);
    EXPECT_TRUE(r.req(req)) << "request of " << r.cmd;
    EXPECT_TRUE(r.resp(resp)) << "response of " << r.cmd;
    g_cmdData_free(r.cmd, req, true);
    g_cmdData_free(r.cmd, resp, false);
  }
}

// The values of every "<record>::code" line of a dump, for the record's own
// label (taken from its first line) and the response base's.
std::vector<std::string> codeLines(const std::string& dump) {
  const std::string sep = " \xEF\xBC\x9D ";
  std::vector<std::string> values;
  std::istringstream lines(dump);
  std::string line, own;
  while (std::getline(lines, line)) {
    const size_t colons = line.find("::");
    if (colons == std::string::npos) continue;
    const std::string label = line.substr(0, colons);
    if (own.empty()) own = label;
    const std::string field = "::code" + sep;
    if ((label == own || label == "_sdkrespcmd_base") && line.compare(colons, field.size(), field) == 0)
      values.push_back(line.substr(colons + field.size()));
  }
  return values;
}

// A failure set on any response record through the one result setter reads
// as that failure in every code field the record has, its own included, and
// a later success clears all of them.
TEST(CmdTable, TheResultSetterReachesEveryCodeFieldOfEveryResponse) {
  int responses = 0;
  for (unsigned short cmd = 0; cmd < logic_cmd_max; cmd++) {
    void* record = g_cmdData_func(cmd, false);
    if (record == nullptr) continue;
    responses++;
    auto* resp = static_cast<_sdkrespcmd_base*>(static_cast<_sdkcmd_base*>(record));
    for (int32 result : {-1, 0x7F00001C, 0}) {
      resp->setResult(result);
      EXPECT_EQ(resp->code, result) << cmd;
      // Some dumps leave the code out (84's); those that write it agree.
      std::vector<std::string> codes = codeLines(resp->output_parameter());
      for (const std::string& c : codes) EXPECT_EQ(c, std::to_string(result)) << cmd;
    }
    g_cmdData_free(cmd, record, false);
  }
  EXPECT_GT(responses, 0);
  // The record with a code field of its own shows two code lines.
  resp_pwRuleResult rule;
  rule.setResult(-1);
  EXPECT_EQ(codeLines(rule.output_parameter()), (std::vector<std::string>{"-1", "-1"}));
  EXPECT_EQ(rule.code, -1);
}

TEST(CmdTable, EmptyEntriesAndNumbersBeyondTheTableMakeNothing) {
  for (unsigned short cmd : kEmpty) {
    EXPECT_EQ(g_cmdData_func(cmd, true), nullptr) << cmd;
    EXPECT_EQ(g_cmdData_func(cmd, false), nullptr) << cmd;
  }
  EXPECT_EQ(g_cmdData_func(160, true), nullptr);
  EXPECT_EQ(g_cmdData_func(160, false), nullptr);
  EXPECT_EQ(g_cmdData_func(65535, false), nullptr);
}

TEST(CmdTable, PlainBaseRequestReportsBaseSize) {
  void* r = g_cmdData_func(logic_cmd_getPwRule, true);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(static_cast<_sdkcmd_base*>(r)->getSize(),
            static_cast<int32>(sizeof(_sdkcmd_base)));
  g_cmdData_free(logic_cmd_getPwRule, r, true);
}

TEST(CmdTable, SettingRequestsKeepTheirDefaults) {
  auto* set = static_cast<req_setUserSetting*>(
      g_cmdData_func(logic_cmd_setUserSetting, true));
  auto* get = static_cast<req_getUserSetting*>(
      g_cmdData_func(logic_cmd_getUserSetting, true));
  ASSERT_NE(set, nullptr);
  ASSERT_NE(get, nullptr);
  EXPECT_EQ(set->type, 1);
  EXPECT_EQ(set->flag, 0);
  EXPECT_EQ(get->type, 0);
  g_cmdData_free(logic_cmd_setUserSetting, set, true);
  g_cmdData_free(logic_cmd_getUserSetting, get, true);
}

TEST(CmdTable, SharedFactoriesGiveTheSameTypes) {
  void* a = g_cmdData_func(logic_cmd_resetPw1, false);
  EXPECT_TRUE(is<resp_regResult1>(a));
  g_cmdData_free(logic_cmd_resetPw1, a, false);
}

TEST(CmdTable, EnumerationValues) {
  EXPECT_EQ(logic_cmd_progress, 0);
  EXPECT_EQ(logic_cmd_login, 2);
  EXPECT_EQ(logic_cmd_onlineState, 18);
  EXPECT_EQ(logic_cmd_getPwRule, 87);
  EXPECT_EQ(logic_cmd_setNoDisturbMode, 94);
  EXPECT_EQ(logic_cmd_setHiddenAccountNew, 113);
  EXPECT_EQ(logic_cmd_p2pSendFilereq, 159);
  EXPECT_EQ(logic_cmd_max, 160);
  EXPECT_EQ(inner_cmd_start, 161);
  EXPECT_EQ(inner_cmd_UpdateHeadImage, 162);
  EXPECT_EQ(inner_cmd_initEntOrg, 170);
  EXPECT_EQ(inner_cmd_max, 171);
}

// Every listed record goes through the pools: taken, given back, taken
// again, and destroyed with the pools (AddressSanitizer checks that each is
// freed as the type it was made as).
TEST(CmdTable, RecordsRoundTripThroughThePools) {
  cmdMemgr* pools = new cmdMemgr(nullptr);
  for (const row& r : kRows) {
    for (bool bisReq : {true, false}) {
      recCheck check = bisReq ? r.req : r.resp;
      void* first = pools->getMem(r.cmd, bisReq);
      void* second = pools->getMem(r.cmd, bisReq);
      EXPECT_TRUE(check(first)) << r.cmd << " " << bisReq;
      EXPECT_TRUE(check(second)) << r.cmd << " " << bisReq;
      EXPECT_EQ(pools->freeMem(r.cmd, first, bisReq), 1);
      EXPECT_EQ(pools->freeMem(r.cmd, second, bisReq), 1);
      void* again = pools->getMem(r.cmd, bisReq);
      if (first != nullptr) {
        EXPECT_EQ(again, first);
      }
      pools->freeMem(r.cmd, again, bisReq);
    }
  }
  pools->checkMem();
  for (const row& r : kRows) {
    pools->freeMem(r.cmd, pools->getMem(r.cmd, true), true);
    pools->freeMem(r.cmd, pools->getMem(r.cmd, false), false);
  }
  delete pools;
}

}  // namespace
}  // namespace imsdk

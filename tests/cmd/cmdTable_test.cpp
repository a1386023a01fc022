// The command table: for each command number, which record its factory
// makes in each direction. The same rows taken and given back through the
// pools are a test of the pools (tests/core).
#include <gtest/gtest.h>

#include <typeinfo>

#include "cmd/cmdTable.h"
#include "cmd/cmdTableRows.h"
#include "cmd/recAccount.h"
#include "cmd/recBase.h"
#include "cmd/recBuddy.h"
#include "cmd/recProfile.h"

namespace imsdk {
namespace {

using namespace cmdrows;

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

}  // namespace
}  // namespace imsdk

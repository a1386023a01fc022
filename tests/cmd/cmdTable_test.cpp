// The command table: for each command number, which record its factory
// makes in each direction, taken and given back through the pools.
#include <gtest/gtest.h>

#include <typeinfo>

#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recBase.h"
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
    {7, is<req_offlineLogin>, is<resp_commonResult>},
    {8, none, is<resp_commonResult>},
    {9, is<req_regParam1>, is<resp_regResult1>},
    {10, is<req_regParam2>, is<resp_regResult2>},
    {11, is<req_regParam1>, is<resp_regResult1>},
    {12, is<req_regParam2>, is<resp_regResult2>},
    {16, is<req_Changepw>, is<resp_commonResult>},
    {87, is<_sdkcmd_base>, is<resp_pwRuleResult>},
    {89, none, is<resp_commonResult>},
    {90, none, is<resp_commonResult>},
    {109, is<resp_netNotifyer>, is<resp_netNotifyer>},
    {110, is<req_LoginParamBean>, is<resp_commonResult>},
    {111, is<resp_commonResult>, is<resp_commonResult>},
    {123, none, is<resp_commonResult>},
    {141, is<req_authenticationParam>, is<resp_authenticationResult>},
    {142, is<req_authenticationServerCode>, is<resp_commonResult>},
    {143, is<req_MultiOpSTParam>, is<resp_commonResult>},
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

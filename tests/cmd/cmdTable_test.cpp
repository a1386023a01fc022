// The command table: for each command number, which record its factory
// makes in each direction. The same rows taken and given back through the
// pools are a test of the pools (tests/core).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "cmd/cmdCatalog.h"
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
const unsigned short kEmpty[] = {20, 26, 36, 41, 42, 43, 46, 47,  48,  53,  54,
                                 55, 80, 83, 91, 92, 93, 98, 102, 103, 106, 112};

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
    if ((label == own || label == "_sdkrespcmd_base") &&
        line.compare(colons, field.size(), field) == 0)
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

// Every command the host may send is answered with a response record of
// the number it is answered as, so that each answer carries its localID
// and reaches a synchronous caller.
TEST(CmdTable, EveryCommandTheHostSendsHasAnAnswerRecord) {
  for (unsigned short cmd = 0; cmd < logic_cmd_max; cmd++) {
    if (cmdCatalog(cmd).form == host_cmd_refused) continue;
    EXPECT_NE(g_cmdData_size(cmdAnsweredAs(cmd), false), 0) << cmd;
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
  auto* set = static_cast<req_setUserSetting*>(g_cmdData_func(logic_cmd_setUserSetting, true));
  auto* get = static_cast<req_getUserSetting*>(g_cmdData_func(logic_cmd_getUserSetting, true));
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

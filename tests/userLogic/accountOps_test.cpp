// Registration, password reset and change, the password rule, the
// security-centre address and the binding steps against a scripted network.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmd/recAccount.h"
#include "cmd/recConfig.h"
#include "cmd/serverParams.h"
#include "core/errCode.h"
#include "logic/featureFixture.h"
#include "logic/featureFrame.h"
#include "net/netCmd.h"
#include "userLogic/userLogic.h"

using namespace imsdk;
using namespace logictest;
namespace ap = com::yox::im::ap;

namespace {

using cmds = std::vector<unsigned short>;

// Every test starts with a pre-login that succeeds. A test that needs another outcome calls
// preloginAnswers again, and the later answer is the one that counts.
class AccountOps : public featureFixture {
 protected:
  void SetUp() override {
    featureFixture::SetUp();
    // The spelling of the type matters: with err 0, "Perlogin" lets step one go on, while
    // "Unknown" with the same err stops it.
    preloginAnswers("Perlogin", 0);
  }

  // The pre-login answers with that reply type and err.
  void preloginAnswers(const std::string& type, int err) {
    // type and err are captured by value because the handler runs long after this helper has
    // returned.
    net().on(net_cmd_prelogin, [type, err](void*, void* result) {
      auto& pre = *static_cast<st_preJsonResult*>(result);
      pre.ResType = type;
      pre.err = static_cast<int8>(err);
      pre.result.login.UpUrl = "https://sec.example/upurl";
      return true;
    });
  }
  // Calls of cmd complete with code; the parameter record is kept.
  template <class Result, class Param = int>
  void answer(unsigned short cmd, int code, Param* seen = nullptr) {
    // seen is held as a bare pointer, so the record it points to must live as long as calls of cmd
    // can arrive. Both casts are unchecked: Result and Param have to be the types the engine
    // passes for cmd. Without seen, Param is never used, which is why its default of int does no
    // harm.
    net().on(cmd, [code, seen](void* param, void* result) {
      if (seen != nullptr) *seen = *static_cast<Param*>(param);
      auto& r = *static_cast<Result*>(result);
      r.code = code;
      return true;
    });
  }
  // Matches text anywhere within a line, so a value embedded in a longer message is found too.
  bool loggedSomething(const std::string& text) {
    for (const std::string& line : client.logLines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  // Built after the base fixture's constructor but before SetUp, so it exists by the time the
  // pre-login answer is scripted.
  userLogic ops{ilogic()};
};

// ---- steps 1: the pre-login first -------------------------------------------------

TEST_F(AccountOps, StepOneRunsThePreloginThenTheCallAndCopiesARefusal) {
  // Registration and reset share their parameter and result types in step one and differ in the
  // command sent and in the return value, so one body tests both.
  for (bool reset : {false, true}) {
    // Cleared in each pass, since the comparison below covers the whole list of sent commands and
    // their order.
    net().sent.clear();
    unsigned short cmd = reset ? net_cmd_resetPwd1 : net_cmd_regiestry1;
    ap::Registry1Param seen;
    net().on(cmd, [&](void* param, void* result) {
      seen = *static_cast<ap::Registry1Param*>(param);
      auto& r = *static_cast<ap::Registry1Result*>(result);
      r.code = 1201;
      r.what = "number taken";
      r.registryID = 55;
      r.sendNumber = "106";
      r.reregistryTimeout = 60;
      r.nation = "86";
      return true;
    });
    req_regParam1 req;
    req.usertype = 2;
    req.number = "13800000000";
    req.domain = "ignored";
    resp_regResult1 resp;
    int ret = reset ? ops.resetpwd_param1(&req, &resp) : ops.reg_param1(&req, &resp);
    EXPECT_EQ(net().sent, (cmds{net_cmd_prelogin, cmd}));
    EXPECT_EQ(seen.userType, 2);
    EXPECT_EQ(seen.user, "13800000000");
    // Registration returns the code, reset 0; both show the refusal.
    EXPECT_EQ(ret, reset ? 0 : 1201);
    EXPECT_EQ(resp.code, 1201);
    EXPECT_EQ(resp.what, "number taken");
    EXPECT_EQ(resp.registryID, 55);
    EXPECT_EQ(resp.sendNumber, "106");
    EXPECT_EQ(resp.reregistryTimeout, 60);
    EXPECT_EQ(resp.nation, "86");
  }
}

// The return value is -1 for each of these stops, and the reason is found only in resp.code. An
// err other than 0 is passed on as it is (2 gives 2). With err 0 the type decides: "ForceUp" gives
// err_sdk_srvUpdate and "Unknown" gives -1.
TEST_F(AccountOps, AFailedPreloginStopsStepOneWithItsCode) {
  struct {
    const char* type;
    int err;
    int code;
  } cases[] = {
      {"Maintenance", 2, 2},
      // A stop whose err is 0 still reaches the host as a failure.
      {"ForceUp", 0, static_cast<int>(err_sdk_srvUpdate)},
      {"Unknown", 0, -1},
  };
  for (const auto& c : cases) {
    net().sent.clear();
    preloginAnswers(c.type, c.err);
    req_regParam1 req;
    resp_regResult1 resp;
    EXPECT_EQ(ops.reg_param1(&req, &resp), -1) << c.type;
    EXPECT_EQ(resp.code, c.code) << c.type;
    // Only the pre-login went out, so the registration call is not attempted after a stop.
    EXPECT_EQ(net().sent, cmds{net_cmd_prelogin}) << c.type;
  }
}

// The pre-login succeeds here and the registration call itself fails. Unlike a refusal, which
// returns the server's code such as 1201, this gives -1 in both places.
TEST_F(AccountOps, StepOneTransportFailureAnswersMinusOne) {
  net().fail<ap::Registry1Result>(net_cmd_regiestry1);
  req_regParam1 req;
  resp_regResult1 resp;
  EXPECT_EQ(ops.reg_param1(&req, &resp), -1);
  EXPECT_EQ(resp.code, -1);
  // The text has to match the engine's log line letter for letter, including its spelling.
  EXPECT_EQ(client.logged("net_cmd_regiestry1 conmunication fail!"), 1u);
}

// ---- steps 2 and 3: which run -------------------------------------------------------

struct chainCase {
  const char* name;
  std::string code;
  std::string userName;
  // The code the server answers to step two; anything but 0 is a refusal.
  int step2Code;
  // Step numbers, not commands. The test turns them into the commands of registration or reset
  // through its calls table.
  cmds sent;
  // Expected both as the return value and as resp.code.
  int ret;
};

// Step two runs when a verification code is given, step three when a name is given, and a refusal
// in step two ends the chain. So code "1234" with name "neo" sends {2, 3}, but with step two
// answering 1202 only {2} is sent and 1202 is returned.
TEST_F(AccountOps, StepTwoChainsIntoStepThreeOnlyWhenItShould) {
  const chainCase cases[] = {
      {"code and name", "1234", "neo", 0, {2, 3}, 0},
      {"code only", "1234", "", 0, {2}, 0},
      {"name only", "", "neo", 0, {3}, 0},
      {"refused code", "1234", "neo", 1202, {2}, 1202},
  };
  for (bool reset : {false, true}) {
    const unsigned short step2 = reset ? net_cmd_resetPwd2 : net_cmd_regiestry2;
    const unsigned short step3 = reset ? net_cmd_resetPwd3 : net_cmd_regiestry3;
    // Indexed by step number, so calls[2] and calls[3] are the real commands and the first two
    // slots are just padding.
    const unsigned short calls[4] = {0, 0, step2, step3};
    for (const chainCase& c : cases) {
      net().sent.clear();
      // Fresh records for each case, so that values left by an earlier case cannot satisfy the
      // checks below.
      ap::Registry2Param seen2;
      ap::Registry3Param seen3;
      answer<ap::CommonDataResult>(calls[2], c.step2Code, &seen2);
      net().on(calls[3], [&](void* param, void* result) {
        seen3 = *static_cast<ap::Registry3Param*>(param);
        auto& r = *static_cast<ap::Registry3Result*>(result);
        r.code = 0;
        r.userID = 100777;
        r.usr = "neo@example";
        r.what = "welcome";
        return true;
      });
      req_regParam2 req;
      req.registryID = 55;
      req.sdkid = 9;
      req.code = c.code;
      req.name = c.userName;
      req.pwd = "HASHED-PWD";
      resp_regResult2 resp;
      int ret = reset ? ops.resetpwd_param2(&req, &resp) : ops.reg_param2(&req, &resp);
      cmds expected;
      // For a reset, {2, 3} becomes net_cmd_resetPwd2 followed by net_cmd_resetPwd3.
      for (unsigned short step : c.sent) expected.push_back(calls[step]);
      EXPECT_EQ(net().sent, expected) << c.name << " reset " << reset;
      EXPECT_EQ(ret, c.ret) << c.name;
      EXPECT_EQ(resp.code, c.ret) << c.name;
      // This also covers the refused case. The scripted answer to step two sets nothing but the
      // code, so the registryID of 55 in the response comes from the request.
      if (c.sent.front() == 2) {
        EXPECT_EQ(seen2.code, "1234");
        EXPECT_EQ(seen2.registryID, 55);
        EXPECT_EQ(seen2.sdkid, 9);
        EXPECT_EQ(resp.registryID, 55) << c.name;
      }
      // Here the response takes userID, usr and what from the result of step three.
      if (c.sent.back() == 3) {
        EXPECT_EQ(seen3.name, "neo");
        EXPECT_EQ(seen3.pwd, "HASHED-PWD");
        EXPECT_EQ(seen3.sdkid, 9);
        EXPECT_EQ(resp.userID, 100777) << c.name;
        EXPECT_EQ(resp.usr, "neo@example");
        EXPECT_EQ(resp.what, "welcome");
      }
    }
  }
}

// The request has both a code and a name and all four calls succeed, so each operation runs steps
// two and three and logs both the verification code and the password hash.
TEST_F(AccountOps, VerificationCodesAndPasswordHashesAreMaskedInTheLog) {
  answer<ap::CommonDataResult>(net_cmd_regiestry2, 0);
  answer<ap::Registry3Result>(net_cmd_regiestry3, 0);
  answer<ap::CommonDataResult>(net_cmd_resetPwd2, 0);
  answer<ap::Registry3Result>(net_cmd_resetPwd3, 0);
  req_regParam2 req;
  req.registryID = 55;
  req.sdkid = 9;
  req.code = "CODE-4711";
  req.name = "neo";
  req.pwd = "HASH-0815";
  resp_regResult2 resp;
  ops.reg_param2(&req, &resp);
  ops.resetpwd_param2(&req, &resp);
  // These two search every line for the raw value, which would also catch a leak in a line other
  // than the four expected below.
  EXPECT_FALSE(loggedSomething("CODE-4711"));
  EXPECT_FALSE(loggedSomething("HASH-0815"));
  // The lines themselves stay, with the values masked.
  EXPECT_EQ(
      client.logged(std::string("注册  code = ") + kLogMask + ", registryID = 55, sdkid = 9"),
      1u);
  EXPECT_EQ(
      client.logged(std::string("验证  code = ") + kLogMask + ", registryID = 55, sdkid = 9"),
      1u);
  EXPECT_EQ(client.logged(std::string("设置用户名、密码  name = neo , pwd = ") + kLogMask +
                          " , registryID = 55, sdkid = 9"),
            1u);
  EXPECT_EQ(client.logged(std::string("设置新用户名、新密码  name = neo , pwd = ") + kLogMask +
                          " , registryID = 55, sdkid = 9"),
            1u);
}

// The code selects the step that fails. With "1" step two is sent and its failure ends the chain
// before step three; with an empty code step two is skipped and the failure hits step three. The
// name is set in each case, so only the code makes the difference.
TEST_F(AccountOps, TransportFailuresOfStepsTwoAndThreeNameTheirCall) {
  const struct {
    unsigned short cmd;
    bool reset;
    const char* code;
    const char* line;
  } cases[] = {
      {net_cmd_regiestry2, false, "1", "net_cmd_regiestry2 conmunication fail!"},
      {net_cmd_regiestry3, false, "", "net_cmd_regiestry3 conmunication fail!"},
      {net_cmd_resetPwd2, true, "1", "net_cmd_resetPwd2 conmunication fail!"},
      {net_cmd_resetPwd3, true, "", "net_cmd_resetPwd3 conmunication fail!"},
  };
  for (const auto& c : cases) {
    net().fail<ap::CommonDataResult>(c.cmd);
    req_regParam2 req;
    req.code = c.code;
    req.name = "neo";
    resp_regResult2 resp;
    EXPECT_EQ(c.reset ? ops.resetpwd_param2(&req, &resp) : ops.reg_param2(&req, &resp), -1);
    EXPECT_EQ(resp.code, -1);
    EXPECT_EQ(client.logged(c.line), 1u) << c.line;
  }
}

// ---- password change and rule, security centre --------------------------------------

TEST_F(AccountOps, ChangePasswordSendsBothHashesAndReturnsTheServersCode) {
  // The handler copies the parameter record here, so it can be examined after chgpwd has returned.
  st_changePwd seen;
  net().on(net_cmd_changePwd, [&](void* param, void* result) {
    seen = *static_cast<st_changePwd*>(param);
    auto& r = *static_cast<ap::CommonDataResult*>(result);
    r.code = 1305;
    r.what = "old password wrong";
    return true;
  });
  req_Changepw req;
  req.oldPw = "OLD-HASH";
  req.newpw = "NEW-HASH";
  resp_commonResult resp;
  EXPECT_EQ(ops.chgpwd(&req, &resp), 1305);
  EXPECT_EQ(seen.rp.oldPwd, "OLD-HASH");
  EXPECT_EQ(seen.rp.newPwd, "NEW-HASH");
  // The request has no ticket of its own; the engine adds the session's to the record it sends.
  EXPECT_TRUE(seen.st.__isset.ticket);
  EXPECT_EQ(resp.code, 1305);
  EXPECT_EQ(resp.what, "old password wrong");
}

// resp_pwRuleResult declares a code that hides the one of its base record, so there are two
// separate fields to keep in step.
TEST_F(AccountOps, PasswordRuleFillsTheRecordsOwnCode) {
  net().on(net_cmd_getPwRule, [](void*, void* result) {
    auto& r = *static_cast<ap::PasswordStipulate*>(result);
    r.code = 0;
    r.what = "rule";
    r.stipulate = 3;
    return true;
  });
  resp_pwRuleResult rule;
  EXPECT_EQ(ops.get_PwRule(&rule), 0);
  EXPECT_EQ(rule.code, 0);
  EXPECT_EQ(rule.what, "rule");
  EXPECT_EQ(rule.stipulate, 3);

  // A transport failure reads as one through the record's own code and
  // through its base code alike.
  net().fail<ap::PasswordStipulate>(net_cmd_getPwRule);
  resp_pwRuleResult failed;
  EXPECT_EQ(ops.get_PwRule(&failed), -1);
  EXPECT_EQ(failed.code, -1);
  // Without the cast, code would name the record's own field again and the base's would go
  // untested.
  EXPECT_EQ(static_cast<_sdkrespcmd_base&>(failed).code, -1);
  EXPECT_EQ(client.logged("net_cmd_getPwRule conmunication fail!"), 1u);
}

// While signed in, the address comes from the client's stored login data, which is why nothing is
// sent.
TEST_F(AccountOps, SecurityCentreAddressWithoutTrafficWhileSignedIn) {
  std::string url = "https://sec.example/stored";
  client.setLocalData(ld_login_upurl, url);
  req_LoginParamBean req;
  resp_commonResult resp;
  // A value the call must replace: a response left untouched would still show 77.
  resp.code = 77;
  EXPECT_EQ(ops.get_Securl(&req, &resp), 0);
  EXPECT_EQ(resp.code, 0);
  EXPECT_EQ(resp.value_str, url);
  EXPECT_TRUE(net().sent.empty());
}

// Without a sign-in the stored address is not used; the pre-login runs and its UpUrl becomes
// value_str.
TEST_F(AccountOps, SecurityCentreAddressAfterAPreloginWhenNotSignedIn) {
  client.setNetStat(enetState_noLogin);
  req_LoginParamBean req;
  resp_commonResult resp;
  EXPECT_EQ(ops.get_Securl(&req, &resp), 0);
  EXPECT_EQ(net().sent, cmds{net_cmd_prelogin});
  EXPECT_EQ(resp.code, 0);
  EXPECT_EQ(resp.value_str, "https://sec.example/upurl");

  preloginAnswers("Maintenance", 2);
  resp_commonResult refused;
  // The return value is 0 even though the pre-login was refused, unlike reg_param1, which returns
  // -1. A caller has to look at resp.code to notice the refusal.
  EXPECT_EQ(ops.get_Securl(&req, &refused), 0);
  EXPECT_EQ(refused.code, 2);
  EXPECT_TRUE(refused.value_str.empty());
  EXPECT_EQ(client.logged("获取安全中心页面失败预登录"), 1u);
}

// ---- binding ------------------------------------------------------------------------

TEST_F(AccountOps, BindingStepsSendTheirTypeStepAndSubRecord) {
  // All three binding steps use the same command and are told apart by the type and step inside
  // the record. Each call overwrites seen, so the checks after a call concern that call alone.
  st_multiOpSTParam seen;
  net().on(net_cmd_bindEmailOrPhoneNumber, [&](void* param, void* result) {
    seen = *static_cast<st_multiOpSTParam*>(param);
    auto& r = *static_cast<ap::MultiOpSTRet*>(result);
    r.code = 0;
    r.autRet.reregistryTimeout = 90;
    r.autRet.registryID = 66;
    r.autRet.sendNumber = "106";
    r.autRet.nation = "86";
    return true;
  });

  req_authenticationParam first;
  first.operation = 4;
  first.phone = "13900000000";
  first.language = "en";
  resp_authenticationResult firstResp;
  EXPECT_EQ(ops.bindPhoneNumberOrEmail1(&first, &firstResp), 0);
  EXPECT_EQ(seen.cp.type, 1);
  EXPECT_EQ(seen.cp.step, 1);
  // This 1 does not come from the request, where the test sets only operation, phone and language.
  EXPECT_EQ(seen.cp.autParam.userType, 1);
  EXPECT_EQ(seen.cp.autParam.operation, 4);
  EXPECT_EQ(seen.cp.autParam.user, "13900000000");
  // The request's language "en" is not passed on; the field stays unset in the record.
  EXPECT_FALSE(seen.cp.autParam.__isset.lang);
  EXPECT_EQ(firstResp.reregistryTimeout, 90);
  EXPECT_EQ(firstResp.registryID, 66);
  EXPECT_EQ(firstResp.sendNumber, "106");
  EXPECT_EQ(firstResp.nation, "86");

  req_authenticationServerCode second;
  second.operation = 4;
  second.registryID = 66;
  second.code = "9876";
  resp_commonResult secondResp;
  EXPECT_EQ(ops.bindPhoneNumberOrEmail2(&second, &secondResp), 0);
  EXPECT_EQ(seen.cp.type, 1);
  EXPECT_EQ(seen.cp.step, 2);
  EXPECT_EQ(seen.cp.autCode.registryID, 66);
  EXPECT_EQ(seen.cp.autCode.code, "9876");

  // The third step's type decides its step byte.
  const struct {
    int type;
    // Type 1 gives step 3 and the other types tried give step 1, including 0 and 5, so step 1 acts
    // as the default and is not tied to type 2.
    int step;
  } thirds[] = {{1, 3}, {2, 1}, {0, 1}, {5, 1}};
  for (const auto& t : thirds) {
    req_MultiOpSTParam third;
    third.type = static_cast<int8>(t.type);
    third.operation = 7;
    third.registryID = 66;
    third.code = "c";
    resp_commonResult thirdResp;
    EXPECT_EQ(ops.bindPhoneNumberOrEmail3(&third, &thirdResp), 0);
    EXPECT_EQ(seen.cp.type, t.type);
    EXPECT_EQ(seen.cp.step, t.step) << "type " << t.type;
    EXPECT_EQ(seen.cp.operate.operation, 7);
    EXPECT_EQ(seen.cp.operate.code, "c");
  }
}

// A refusal comes back with the server's own code (1401), while a transport failure comes back as
// -1.
TEST_F(AccountOps, BindingRefusalsAndFailures) {
  answer<ap::MultiOpSTRet>(net_cmd_bindEmailOrPhoneNumber, 1401);
  req_authenticationParam first;
  resp_authenticationResult firstResp;
  EXPECT_EQ(ops.bindPhoneNumberOrEmail1(&first, &firstResp), 1401);
  EXPECT_EQ(firstResp.code, 1401);
  // The scripted refusal sets only a code, so the registryID keeps its zero value.
  EXPECT_EQ(firstResp.registryID, 0);

  // Takes the place of the 1401 answer for the same command from here on.
  net().fail<ap::MultiOpSTRet>(net_cmd_bindEmailOrPhoneNumber);
  req_authenticationServerCode second;
  resp_commonResult resp;
  EXPECT_EQ(ops.bindPhoneNumberOrEmail2(&second, &resp), -1);
  EXPECT_EQ(resp.code, -1);
  // The suffix 2 or 3 in the log line is the step, since the command behind both is the same.
  EXPECT_EQ(client.logged("net_cmd_bindEmailOrPhoneNumber2 conmunication fail!"), 1u);
  req_MultiOpSTParam third;
  EXPECT_EQ(ops.bindPhoneNumberOrEmail3(&third, &resp), -1);
  EXPECT_EQ(client.logged("net_cmd_bindEmailOrPhoneNumber3 conmunication fail!"), 1u);
}

}  // namespace

// userLogic: registration and password reset in up to three steps, the
// password change and rule, the security-centre address and the binding of
// a phone number or e-mail address. Verification codes and password hashes
// appear in log lines only as kLogMask.
#include "authLogic/authLogic.h"
#include "cmd/recAccount.h"
#include "cmd/recConfig.h"
#include "cmd/serverParams.h"
#include "core/IClient.h"
#include "core/IlocalData.h"
#include "core/errCode.h"
#include "logic/featureFrame.h"
#include "logic/logicMgr.h"
#include "net/netCmd.h"
#include "userLogic/userCalls.h"
#include "userLogic/userLogic.h"

namespace imsdk {

namespace ap = com::yox::im::ap;

namespace {

// Registration and reset differ only in their calls, log words and the
// return value of step 1.
struct accountFlow {
  remoteOp step1, step2, step3;
  enlogLvl codeLevel;     // the level of step 2's line
  const char* codeWord;   // step 2's line begins with it
  const char* setWord;    // step 3's line begins with it
  bool step1ReturnsCode;  // else step 1 returns 0 once the call completed
};

const accountFlow kRegistration{
    copyCodeOp(net_cmd_regiestry1, LogTagUser, "net_cmd_regiestry1 conmunication fail!"),
    copyCodeOp(net_cmd_regiestry2, LogTagUser, "net_cmd_regiestry2 conmunication fail!"),
    copyCodeOp(net_cmd_regiestry3, LogTagUser, "net_cmd_regiestry3 conmunication fail!"),
    enlog_warn,
    "注册",
    "设置用户名、密码",
    true};

const accountFlow kReset{
    copyCodeOp(net_cmd_resetPwd1, LogTagUser, "net_cmd_resetPwd1 conmunication fail!"),
    copyCodeOp(net_cmd_resetPwd2, LogTagUser, "net_cmd_resetPwd2 conmunication fail!"),
    copyCodeOp(net_cmd_resetPwd3, LogTagUser, "net_cmd_resetPwd3 conmunication fail!"),
    enlog_trace,
    "验证",
    "设置新用户名、新密码",
    false};

const remoteOp kChangePwd =
    copyCodeOp(net_cmd_changePwd, LogTagUser, "net_cmd_changePwd conmunication fail!");
const remoteOp kPwRule =
    copyCodeOp(net_cmd_getPwRule, LogTagUser, "net_cmd_getPwRule conmunication fail!");

// One remote row per binding step (the same call, its own failure line).
const remoteOp kBind[3] = {
    {net_cmd_bindEmailOrPhoneNumber, LogTagUser,
     "net_cmd_bindEmailOrPhoneNumber1 conmunication fail!", ""},
    {net_cmd_bindEmailOrPhoneNumber, LogTagUser,
     "net_cmd_bindEmailOrPhoneNumber2 conmunication fail!", ""},
    {net_cmd_bindEmailOrPhoneNumber, LogTagUser,
     "net_cmd_bindEmailOrPhoneNumber3 conmunication fail!", ""},
};

// The code a failed pre-login gives the host: the answer's err, which is
// never 0 for a stop (a forced upgrade or an unknown reply may leave it 0).
int32 preloginCode(const st_preJsonResult& pre) {
  int32 code = pre.err;
  if (code == 0) code = pre.ResType == "ForceUp" ? err_sdk_srvUpdate : -1;
  return code;
}

// A pre-login on login; false with the response code set when it failed.
bool runPrelogin(IlogicMgr* logic, req_LoginParamBean& login, _sdkrespcmd_base* resp) {
  st_preJsonResult pre;
  if (authLogic(logic).prelogin(&login, &pre)) return true;
  setRespCode(resp, preloginCode(pre));
  return false;
}

int accountStep1(IlogicMgr* logic, const accountFlow& flow, req_regParam1& req,
                 resp_regResult1& resp) {
  if (!runPrelogin(logic, req.login, &resp)) return -1;
  ap::Registry1Param param;
  param.userType = req.usertype;
  param.user = req.number;
  ap::Registry1Result result;
  if (!runRemote(logic, flow.step1, param, result, &resp).done) return -1;
  // Copied whatever the code, so that the host sees the server's text.
  resp.nation = result.nation;
  resp.registryID = result.registryID;
  resp.reregistryTimeout = result.reregistryTimeout;
  resp.sendNumber = result.sendNumber;
  resp.what = result.what;
  return flow.step1ReturnsCode ? result.code : 0;
}

int accountStep3(IlogicMgr* logic, const accountFlow& flow, req_regParam2& req,
                 resp_regResult2& resp) {
  ap::Registry3Param param;
  param.name = req.name;
  param.pwd = req.pwd;
  param.registryID = req.registryID;
  param.__set_sdkid(req.sdkid);
  featureLog(logic, enlog_trace, LogTagUser,
             "%s  name = %s , pwd = %s , registryID = %lld, sdkid = %lld", flow.setWord,
             req.name.c_str(), kLogMask, static_cast<long long>(req.registryID),
             static_cast<long long>(req.sdkid));
  ap::Registry3Result result;
  bool done = runRemote(logic, flow.step3, param, result, &resp).done;
  clearSecret(param.pwd);
  if (!done) return -1;
  if (result.code != 0) return result.code;
  resp.userID = result.userID;
  resp.usr = result.usr;
  resp.what = result.what;
  return 0;
}

int accountStep2(IlogicMgr* logic, const accountFlow& flow, req_regParam2& req,
                 resp_regResult2& resp) {
  if (req.code.empty()) return accountStep3(logic, flow, req, resp);
  ap::Registry2Param param;
  param.registryID = req.registryID;
  param.code = req.code;
  param.__set_sdkid(req.sdkid);
  featureLog(logic, flow.codeLevel, LogTagUser,
             "%s  code = %s, registryID = %lld, sdkid = %lld", flow.codeWord, kLogMask,
             static_cast<long long>(req.registryID), static_cast<long long>(req.sdkid));
  ap::CommonDataResult result;
  if (!runRemote(logic, flow.step2, param, result, &resp).done) return -1;
  resp.registryID = req.registryID;
  if (result.code != 0) return result.code;
  return req.name.empty() ? 0 : accountStep3(logic, flow, req, resp);
}

// One binding step: the call with the step's parameter, the server's code.
int bindStep(IlogicMgr* logic, int step, st_multiOpSTParam& param, ap::MultiOpSTRet& result,
             _sdkrespcmd_base* resp) {
  if (!runRemote(logic, kBind[step - 1], param, result, resp).done) return -1;
  return result.code;
}

}  // namespace

int userLogic::reg_param1(void* request, void* response) {
  return accountStep1(_plogic, kRegistration, *static_cast<req_regParam1*>(request),
                      *static_cast<resp_regResult1*>(response));
}

int userLogic::resetpwd_param1(void* request, void* response) {
  return accountStep1(_plogic, kReset, *static_cast<req_regParam1*>(request),
                      *static_cast<resp_regResult1*>(response));
}

int userLogic::reg_param2(void* request, void* response) {
  return accountStep2(_plogic, kRegistration, *static_cast<req_regParam2*>(request),
                      *static_cast<resp_regResult2*>(response));
}

int userLogic::resetpwd_param2(void* request, void* response) {
  return accountStep2(_plogic, kReset, *static_cast<req_regParam2*>(request),
                      *static_cast<resp_regResult2*>(response));
}

int userLogic::reg_param3(void* request, void* response) {
  return accountStep3(_plogic, kRegistration, *static_cast<req_regParam2*>(request),
                      *static_cast<resp_regResult2*>(response));
}

int userLogic::resetpwd_param3(void* request, void* response) {
  return accountStep3(_plogic, kReset, *static_cast<req_regParam2*>(request),
                      *static_cast<resp_regResult2*>(response));
}

int userLogic::chgpwd(void* request, void* response) {
  auto& req = *static_cast<req_Changepw*>(request);
  auto& resp = *static_cast<resp_commonResult*>(response);
  st_changePwd param;
  param.rp.oldPwd = req.oldPw;
  param.rp.newPwd = req.newpw;
  ap::CommonDataResult result;
  bool done = runRemote(_plogic, kChangePwd, param, result, &resp).done;
  clearSecret(param.rp.oldPwd);
  clearSecret(param.rp.newPwd);
  if (!done) return -1;
  resp.what = result.what;
  return result.code;
}

int userLogic::get_PwRule(void* response) {
  auto& resp = *static_cast<resp_pwRuleResult*>(response);
  noParam none;  // the rule call takes no parameter, not even the ticket
  ap::PasswordStipulate result;
  if (!runRemote(_plogic, kPwRule, none, result, &resp).done) return -1;
  resp.what = result.what;
  resp.stipulate = result.stipulate;
  if (result.code == 0) return 0;
  featureLog(_plogic, enlog_warn, LogTagUser, "code = %ld", static_cast<long>(result.code));
  return -1;
}

int userLogic::get_Securl(void* request, void* response) {
  auto& resp = *static_cast<resp_commonResult*>(response);
  IClient* client = _plogic->getIClient();
  if (client->getNetStat() == enetState_noLogin &&
      !runPrelogin(_plogic, *static_cast<req_LoginParamBean*>(request), &resp)) {
    featureLog(_plogic, enlog_warn, LogTagUser, "获取安全中心页面失败预登录");
    return 0;
  }
  setRespCode(&resp, 0);
  resp.value_str = client->getLData()->getLocalData(ld_login_upurl);
  return 0;
}

int userLogic::bindPhoneNumberOrEmail1(void* request, void* response) {
  auto& req = *static_cast<req_authenticationParam*>(request);
  auto& resp = *static_cast<resp_authenticationResult*>(response);
  st_multiOpSTParam param;
  param.cp.__set_type(1);
  param.cp.__set_step(1);
  ap::AuthenticationParam aut;
  aut.__set_userType(1);
  aut.__set_operation(req.operation);
  aut.__set_user(req.phone);
  param.cp.__set_autParam(aut);
  ap::MultiOpSTRet result;
  int code = bindStep(_plogic, 1, param, result, &resp);
  if (code != 0) return code;
  resp.reregistryTimeout = result.autRet.reregistryTimeout;
  resp.registryID = result.autRet.registryID;
  resp.sendNumber = result.autRet.sendNumber;
  resp.nation = result.autRet.nation;
  return 0;
}

int userLogic::bindPhoneNumberOrEmail2(void* request, void* response) {
  auto& req = *static_cast<req_authenticationServerCode*>(request);
  st_multiOpSTParam param;
  param.cp.__set_type(1);
  param.cp.__set_step(2);
  ap::AuthenticationServerCode aut;
  aut.__set_operation(req.operation);
  aut.__set_registryID(req.registryID);
  aut.__set_code(req.code);
  param.cp.__set_autCode(aut);
  ap::MultiOpSTRet result;
  return bindStep(_plogic, 2, param, result, static_cast<resp_commonResult*>(response));
}

int userLogic::bindPhoneNumberOrEmail3(void* request, void* response) {
  auto& req = *static_cast<req_MultiOpSTParam*>(request);
  st_multiOpSTParam param;
  param.cp.__set_type(req.type);
  // Type 1 finishes a binding (step 3); any other type starts its own
  // operation (step 1).
  param.cp.__set_step(req.type == 1 ? 3 : 1);
  ap::UserAccountOperate operate;
  operate.__set_operation(req.operation);
  operate.__set_registryID(req.registryID);
  operate.__set_code(req.code);
  param.cp.__set_operate(operate);
  ap::MultiOpSTRet result;
  return bindStep(_plogic, 3, param, result, static_cast<resp_commonResult*>(response));
}

}  // namespace imsdk

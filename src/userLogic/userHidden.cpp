// userLogic: hidden accounts (the ids hidden under a password, hiding and
// un-hiding, verification messages, the password change) and the black and
// white lists. The server sends its whole map of hidden-account passwords
// on every look-up: the operation finds the one password asked for in
// constant time per entry, never logs or keeps the map, and overwrites the
// passwords before the map is released.
#include <openssl/crypto.h>

#include <map>
#include <string>
#include <vector>

#include "cmd/recBuddy.h"
#include "cmd/recProfile.h"
#include "cmd/serverParams.h"
#include "logic/featureFrame.h"
#include "net/netCmd.h"
#include "userLogic/userCalls.h"
#include "userLogic/userLogic.h"

namespace imsdk {

namespace ap = com::yox::im::ap;

namespace {

#define IM_HIDDEN_OP(cmd, failLine, name) \
  remoteOp { cmd, LogTagUser, failLine, name " code = %ld" }

// The hidden-account list is read whatever the code; a refusal is not
// logged.
const remoteOp kGetHidden =
    copyCodeOp(net_cmd_getHiddenAccountNew, LogTagUser, "get hiddenAccountNew error!");
const remoteOp kSetHidden = IM_HIDDEN_OP(net_cmd_setHiddenAccountNew,
                                         "setHiddenAccountNew fail!", "setHiddenAccountNew");
const remoteOp kDeleteHidden = IM_HIDDEN_OP(
    net_cmd_deleteHiddenAccountNew, "deleteHiddenAccountNew fail!", "deleteHiddenAccountNew");
const remoteOp kVerifyHidden =
    IM_HIDDEN_OP(net_cmd_verifyHiddenInfo, "verifyHiddenInfo fail!", "verifyHiddenInfo");
const remoteOp kResetHiddenPwd =
    IM_HIDDEN_OP(net_cmd_resetHiddenPWD, "resetHiddenPwd fail!", "resetHiddenPwd");
const remoteOp kAddToList = IM_HIDDEN_OP(
    net_cmd_addToBWlist, "net_cmd_addToBWlist conmunication fail!", "net_cmd_addToBWlist");
const remoteOp kRemoveFromList =
    IM_HIDDEN_OP(net_cmd_removeFromBWlist, "net_cmd_removeFromBWlist conmunication fail!",
                 "net_cmd_removeFromBWlist");
const remoteOp kGetList = IM_HIDDEN_OP(
    net_cmd_getBlacklist, "net_cmd_getBlacklist conmunication fail!", "net_cmd_getBlacklist");

#undef IM_HIDDEN_OP

// The ids under pwd (exact, case-sensitive); every entry is compared, so
// the time taken does not tell where a match lies.
bool takeHiddenIds(hiddenMap& accounts, const std::string& pwd, std::vector<int64>& ids) {
  bool found = false;
  drainHidden(accounts, [&](const std::string& key, std::vector<int64>& entry) {
    bool same = sameSecret(key, pwd);
    if (same && !found) ids = std::move(entry);
    found = found || same;
  });
  return found;
}

// Hide (set) or un-hide (delete) ids under a password.
template <class Request>
int changeHidden(IlogicMgr* logic, const remoteOp& op, Request& req, void* response) {
  st_setHiddenAccountNew param;
  param.pwd = req.pwd;
  param.hiddenIDs = req.hiddenIDs;
  ap::HiddenPWDResult result;
  int code =
      runRemote(logic, op, param, result, static_cast<resp_HiddenPWDResult*>(response)).code;
  clearSecret(param.pwd);
  forgetHidden(result.haccounts);
  return code;
}

// Add to or remove from a list: the type and the enterprise id (sent).
template <class Param, class Request>
int changeList(IlogicMgr* logic, const remoteOp& op, Request& req, void* response) {
  Param param;
  param.memList = req.memList;
  param.param.addType = req.type;
  param.param.__set_id(req.enterpriseId);
  ap::CommonDataResult result;
  return runRemote(logic, op, param, result, static_cast<resp_commonResult*>(response)).code;
}

}  // namespace

void clearSecret(std::string& text) {
  if (!text.empty()) OPENSSL_cleanse(&text[0], text.size());
  text.clear();
}

bool sameSecret(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

void forgetHidden(hiddenMap& accounts) {
  drainHidden(accounts, [](const std::string&, std::vector<int64>&) {});
}

int userLogic::get_hidden_account_new(void* request, void* response) {
  auto& req = *static_cast<req_getHiddenAccountNew*>(request);
  auto& resp = *static_cast<resp_getHiddenAccountNew*>(response);
  ap::SessionTicket param;
  ap::HiddenPWDResult result;
  bool done = runRemote(_plogic, kGetHidden, param, result, &resp).done;
  // Looked up whatever the code.
  if (done && takeHiddenIds(result.haccounts, req.pwd, resp.hiddenIds)) resp.flag = 1;
  clearSecret(req.pwd);
  return done ? result.code : -1;
}

int userLogic::set_hidden_account_new(void* request, void* response) {
  return changeHidden(_plogic, kSetHidden, *static_cast<req_setHiddenAccountNew*>(request),
                      response);
}

int userLogic::delete_hidden_account_new(void* request, void* response) {
  return changeHidden(_plogic, kDeleteHidden,
                      *static_cast<req_deleteHiddenAccountNew*>(request), response);
}

int userLogic::verify_hidden_info(void* request, void* response) {
  auto& req = *static_cast<req_verifyHiddenInfo*>(request);
  st_verifyHiddenInfo param;
  for (const st_hiddenAccountInfo& info : req.hiddenAccountInfos) {
    ap::HiddenAccountInfo wire;
    wire.__set_targetID(info.targetID);
    wire.__set_sendMsgUserID(info.sendMsgUserID);
    wire.__set_message(info.message);
    param.hiddenAccountInfos.push_back(wire);
  }
  ap::HiddenPWDResult result;
  int code = runRemote(_plogic, kVerifyHidden, param, result,
                       static_cast<resp_HiddenPWDResult*>(response))
                 .code;
  forgetHidden(result.haccounts);
  return code;
}

int userLogic::reset_hidden_pwd(void* request, void* response) {
  auto& req = *static_cast<req_resetHiddenPWD*>(request);
  st_resetHiddenPWD param;
  param.oldpwd = req.oldpwd;
  param.newpwd = req.newpwd;
  ap::CommonDataResult result;
  int code = runRemote(_plogic, kResetHiddenPwd, param, result,
                       static_cast<resp_commonResult*>(response))
                 .code;
  clearSecret(param.oldpwd);
  clearSecret(param.newpwd);
  return code;
}

int userLogic::addToBWlist(void* request, void* response) {
  return changeList<st_addToBWlist>(_plogic, kAddToList,
                                    *static_cast<req_addToBWlist*>(request), response);
}

int userLogic::removeFromBWlist(void* request, void* response) {
  // The request channel turns an empty list into clearing the black list.
  return changeList<st_removeFromBWlist>(
      _plogic, kRemoveFromList, *static_cast<req_removeFromBWlist*>(request), response);
}

int userLogic::getBWlist(void*, void* response) {
  auto& resp = *static_cast<resp_getBWlist*>(response);
  ap::SessionTicket param;
  ap::CommonListResult result;
  int code = runRemote(_plogic, kGetList, param, result, &resp).code;
  if (code == 0) resp.memList = std::move(result.list_i64);
  return code;
}

}  // namespace imsdk

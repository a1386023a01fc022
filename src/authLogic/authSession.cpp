// authLogic: offline login, logout and the server timestamps.
#include "authLogic/authLogic.h"
#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "common/tools.h"
#include "core/IClient.h"
#include "core/IlocalData.h"
#include "core/errCode.h"
#include "logic/featureFrame.h"
#include "logic/logicMgr.h"
#include "logic/sysConfigRows.h"
#include "net/netCmd.h"

namespace imsdk {

using com::yox::im::ap::CommonDataResult;
using com::yox::im::ap::SessionTicket;
using com::yox::im::ap::Timestamp;

namespace {
// Session calls that log nothing of their own.
const remoteOp kLogout{net_cmd_logout, LogTagAuth, "", ""};
const remoteOp kAllStamps{net_cmd_getAllTimeStamp, LogTagAuth, "", ""};
}  // namespace

bool authLogic::offlineLogin(void* request, void* response) {
  auto& req = *static_cast<req_offlineLogin*>(request);
  auto* resp = static_cast<_sdkrespcmd_base*>(response);
  sysConfigRows rows(_logic->getIClient());
  std::string guid;
  std::string verifier;
  const sysConfigRows::found token = rows.read(req.userID, cfg_localUserToken, guid);
  const sysConfigRows::found p1 = token == sysConfigRows::stored
                                      ? rows.read(req.userID, cfg_p1ForofflineLogin, verifier)
                                      : token;
  // A record the settings file could not show is no missing one.
  if (p1 != sysConfigRows::stored) {
    setRespCode(resp,
                p1 == sysConfigRows::unread ? err_sdk_settingsFile : err_sdk_mustNetLogin);
    return false;
  }
  if (!tools::checkP1(req.pwd, guid, verifier)) {
    setRespCode(resp, err_sdk_olLoginPwInvalidat);
    return false;
  }
  IlocalData* data = _logic->getIClient()->getLData();
  data->setLocalData(ld_userid, static_cast<long long>(req.userID));
  unsigned char wrapped[tools::kWrappedKeyMax];
  int count = getCacheMgr(_logic)->getPK1(wrapped);
  std::string key;
  if (count <= 0 || !tools::getPk(wrapped, count, req.pwd, guid, key)) {
    setRespCode(resp, err_sdk_mustNetLogin);
    return false;
  }
  data->setLocalData(ld_dbCryptKey, key);
  setRespCode(resp, 0);
  return true;
}

int authLogic::logout(bool bAuto, bool bsync, enLoginMode mode, int32 ticketLeft) {
  SessionTicket ticket;
  auto* resp = takeEvent<resp_commonResult>(_logic, logic_cmd_logout);
  int32 code = err_sdk_offLineLoginStatus;
  // The host's logout while signed out already (a logout, a kick-off, a
  // refused login, or never signed in): no session is left for the server
  // to end, and nothing goes out. An automatic one ends a session the
  // server accepted before it was signed in here.
  if (bAuto || mode != enLogin_unkown) {
    CommonDataResult result;
    remoteOutcome call = runRemote(_logic, kLogout, ticket, result, nullptr);
    code = call.code;
    if (!call.done) code = mode == enLogin_onLine ? -1 : err_sdk_offLineLoginStatus;
  }
  if (ticketLeft != 0) code = ticketLeft;
  setRespCode(resp, code);

  IClient* client = _logic->getIClient();
  if (bAuto) {
    if (resp != nullptr) client->freeCmdata(logic_cmd_logout, resp, false);
    return 0;
  }
  postEvent(_logic, logic_cmd_logout, resp, bsync);
  return code;
}

int authLogic::getAllTimestamps(Timestamp& ts) {
  SessionTicket ticket;
  return runRemote(_logic, kAllStamps, ticket, ts, nullptr).done ? 0 : -1;
}

}  // namespace imsdk

// appLogic: one enterprise application's details for the host.
#include "appLogic/appLogic.h"
#include "cmd/recApp.h"
#include "cmd/serverParams.h"
#include "logic/featureFrame.h"
#include "logic/logicMgr.h"
#include "net/netCmd.h"

namespace imsdk {

namespace {

// The server's application in the host's form; the name is the member of
// the client's language of the server's JSON name.
void copyAppInfo(st_tinyAppInfo& to, const com::yox::im::service::SmallEntAppInfo& from,
                 int language) {
  to.appSign = from.appSign;
  to.appName = getNameByLanguage(language, from.appName);
  to.appIcon = from.appIcon;
  to.appID = from.appID;
  to.homeUrl = from.appHomeUrl;
  to.entID = from.entID;
  to.entName = from.entName;
  // The map is ordered by key: equal positions of the lists belong together.
  to.configKey.clear();
  to.configVal.clear();
  for (const auto& item : from.configItems) {
    to.configKey.push_back(item.first);
    to.configVal.push_back(item.second);
  }
  to.appSecret = from.appSecret;
  to.appToken = from.appToken;
  to.appMenus = from.appMenus;
  to.openIDEncoded = from.openIDEncoded;
  to.subAccount = from.subAccount;
}

const remoteOp kGetAppInfo =
    copyCodeOp(net_cmd_getAppInfo, LogTagApp, "net_cmd_getAppInfo failed")
        .loggedAt(enlog_trace);

}  // namespace

int appLogic::getAppInfo(void* request, void* response) {
  auto& req = *static_cast<req_getAppinfo*>(request);
  auto& resp = *static_cast<resp_getAppInfo*>(response);
  st_getAppInfo param;
  param.appID = req.appID;
  com::yox::im::ap::GetAppInfoResult result;
  if (!runRemote(m_pLogic, kGetAppInfo, param, result, &resp).done) return 0;
  copyAppInfo(resp.info, result.app, getLogicMgr(m_pLogic)->getLanguage());
  return 1;
}

}  // namespace imsdk

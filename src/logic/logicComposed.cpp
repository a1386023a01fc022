// logicMgr: the command handlers that compose their answer themselves -
// pushes of the caches, server calls of their own, the client key, the
// recent-contact removal, the peer list - and the member head-image check
// of a group.
#include "ap_types.h"
#include "cmd/cmdTable.h"
#include "cmd/recBase.h"
#include "cmd/recBuddy.h"
#include "cmd/recMessage.h"
#include "cmd/serverParams.h"
#include "common/tools.h"
#include "core/CLockHelper.h"
#include "core/IClient.h"
#include "core/IdispatchMgr.h"
#include "core/IlocalData.h"
#include "core/InetMgr.h"
#include "core/errCode.h"
#include "core/hostCall.h"
#include "logic/cmdAnswer.h"
#include "logic/featureFrame.h"
#include "logic/logicHandlerTemplates.h"
#include "logic/logicMgr.h"
#include "net/netCmd.h"

namespace imsdk {

namespace {

namespace ap = com::yox::im::ap;

// The member head images of one group are checked at most this often.
const int64 kGMHeadSpacingMs = 30000;
// The switch that holds a user's verification type for contact requests.
const int8 kBuddyVerifySwitch = 4;

}  // namespace

// ---- pushes of the caches -------------------------------------------------------

bool logicMgr::cmd_buddy_list(void* data, int len, bool sync) {
  // The push sends nothing for an empty list (also one a session's end
  // emptied while it was built); the host still gets its answer, an empty
  // whole list.
  if (m_cacheMgr.sendBuddyToUI(cacheMgr::to_caller)) return true;
  cmdAnswer answer(this, logic_cmd_buddylist, data, static_cast<unsigned int>(len), sync);
  if (auto* list = answer.as<resp_buddyList>()) list->flag = buddy_whole;
  answer.setCode(0);
  return answer.send();
}

bool logicMgr::cmd_getMySelf(void* data, int len, bool sync) {
  // The push sends nothing while the own record is unknown (also when a
  // session's end emptied the caches meanwhile); the host is answered -1
  // then.
  if (m_cacheMgr.sendMySelftoUI(cacheMgr::to_caller)) return true;
  cmdAnswer answer(this, logic_cmd_getMyself, data, static_cast<unsigned int>(len), sync);
  answer.setCode(-1);
  return answer.send();
}

bool logicMgr::cmd_getReContactList(void*, int, bool) {
  // A synchronous caller's answer is the whole list in one record; a
  // posted 30 is answered in pages.
  const bool caller = hostCall::waiting() != 0;
  m_cacheMgr.sendContactoUI(caller ? cacheMgr::to_caller : cacheMgr::to_callback);
  return true;
}

bool logicMgr::cmd_getGroups(void*, int, bool) {
  m_cacheMgr.sendGroupListtoUI(cacheMgr::to_caller);
  return true;
}

// ---- server calls of the handlers themselves -------------------------------------

namespace {
const remoteOp kServerTime = copyCodeOp(net_cmd_serverTime, LogTagChat,
                                        "getServerTime communication with server fail!");
const remoteOp kVerifyType =
    copyCodeOp(net_cmd_getPersonDataSwitch, LogTagBuddy, "获取好友验证方式。失败。。。。。");
const remoteOp kUrlInfo = copyCodeOp(net_cmd_getUrlInfo, LogTagUser, "getUrlInfo falied!");
const remoteOp kP2pUsers{net_cmd_getP2pUsers, LogTagOther, "", ""};
}  // namespace

bool logicMgr::cmd_getServerTime(void* data, int len, bool sync) {
  handlerTrace trace(this, "cmd_getServerTime");
  cmdAnswer answer(this, logic_cmd_getServerTime, data, static_cast<unsigned int>(len), sync);
  auto* response = answer.as<resp_commonResult>();
  if (!answer.check()) return answer.posted();
  ap::SessionTicket ticket;
  ap::CommonDataResult result;
  if (runRemote(this, kServerTime, ticket, result, response).done)
    response->value_i64 = result.value_i64;
  return answer.send();
}

bool logicMgr::cmd_getBuddyVerifyType(void* data, int len, bool sync) {
  handlerTrace trace(this, "cmd_getBuddyVerifyType");
  cmdAnswer answer(this, logic_cmd_getBuddyVerifyType, data, static_cast<unsigned int>(len),
                   sync);
  auto* request = requestOf<req_getBuddyVerifyType>(data, len);
  auto* response = answer.as<resp_getBuddyVerifyType>();
  if (!answer.check(request)) return answer.posted();
  log(enlog_trace, "buddy", "获取好友验证方式。。。。。。");
  st_getPersonDataSwitch param;
  param.param.__set_userID(request->userid);
  param.param.__set_switchType(kBuddyVerifySwitch);
  response->userid = request->userid;
  log(enlog_trace, "buddy", "获取好友验证方式。userid = %lld",
      static_cast<long long>(request->userid));
  ap::CommonSettingServerResult result;
  if (runRemote(this, kVerifyType, param, result, response).done && !result.dataSw_.empty())
    response->type = result.dataSw_.front().value;
  log(enlog_trace, "buddy", "获取好友验证方式。type = %d", static_cast<int>(response->type));
  return answer.send();
}

bool logicMgr::cmd_getUrlInfo(void* data, int len, bool sync) {
  handlerTrace trace(this, "cmd_getUrlInfo");
  cmdAnswer answer(this, logic_cmd_getUrlInfo, data, static_cast<unsigned int>(len), sync);
  auto* request = requestOf<req_getUrlInfo>(data, len);
  auto* response = answer.as<resp_getUrlInfo>();
  if (!answer.check(request)) return answer.posted();
  st_getUrlInfo param;
  param.url = request->url;
  ap::WebUrlInfoResult result;
  runRemote(this, kUrlInfo, param, result, response);
  response->url = result.urlinfo.url;
  response->title = result.urlinfo.title;
  response->img = result.urlinfo.img;
  response->desc = result.urlinfo.des;
  return answer.send();
}

// ---- local answers ----------------------------------------------------------------

bool logicMgr::cmd_getClientKey(void* data, int len, bool sync) {
  handlerTrace trace(this, "cmd_getClientKey");
  cmdAnswer answer(this, logic_cmd_getClientKey, data, static_cast<unsigned int>(len), sync);
  if (auto* response = answer.as<resp_commonResult>())
    response->value_str = m_pCli->getLData()->getLocalData(ld_clientKey);
  answer.setCode(0);
  return answer.send();
}

bool logicMgr::cmd_delReContact(void* data, int len, bool sync) {
  handlerTrace trace(this, "cmd_delReContact");
  cmdAnswer answer(this, logic_cmd_delReContact, data, static_cast<unsigned int>(len), sync);
  auto* request = requestOf<req_delReContact>(data, len);
  if (!answer.check(request, false)) return answer.posted();
  m_cacheMgr.delReContact(request->targetID);
  answer.setCode(0);
  return answer.send();
}

bool logicMgr::cmd_transferOuterMsgDb(void* data, int len, bool sync) {
  // This engine keeps no outer message store to take messages from.
  handlerTrace trace(this, "cmd_transferOuterMsgDb");
  cmdAnswer answer(this, logic_cmd_transferOuterMsgDb, data, static_cast<unsigned int>(len),
                   sync);
  answer.setCode(err_sdk_noAchieve);
  return answer.send();
}

bool logicMgr::cmd_getP2pUsers(void* data, int len, bool sync) {
  handlerTrace trace(this, "cmd_getP2pUsers");
  cmdAnswer answer(this, logic_cmd_getP2pUsers, data, static_cast<unsigned int>(len), sync);
  auto* response = answer.as<resp_getP2pUser>();
  if (!answer.check()) return answer.posted();
  noParam none;
  st_p2pUsers users;
  // The list's own code answers, also when the call did not complete.
  runRemote(this, kP2pUsers, none, users, nullptr);
  for (const st_netp2pUser& peer : users._vt) {
    st_p2pUser user;
    user.userid = peer.userid;
    user.flag = peer.flag;
    response->users.push_back(user);
  }
  answer.setCode(users.code);
  return answer.send();
}

// ---- member head images -----------------------------------------------------------

void logicMgr::checkGMHead(int64 groupID) {
  int64 now = tools::get_Startmsec();
  {
    CLockHelper guard(&m_gmHeadLock, true);
    if (groupID == m_lastCKGroupID && now - m_lastCheckGMHiTime <= kGMHeadSpacingMs) return;
    m_lastCheckGMHiTime = now;
    m_lastCKGroupID = groupID;
  }
  postTask(inner_cmd_updateGMHead, &groupID, sizeof(groupID));
}

}  // namespace imsdk

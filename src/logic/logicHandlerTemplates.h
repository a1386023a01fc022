// The command handlers that run feature operations, as templates over the
// feature class (or the row of logicHandlerRows.h naming it). The handler
// tables instantiate them with the engine's feature classes; tests with
// scripted ones. Every handler answers its command exactly once (79 never),
// also when a record is missing: a missing request record is answered with
// err_sdk_param, a missing response record by the command number alone.
#ifndef IMSDK_LOGIC_LOGICHANDLERTEMPLATES_H
#define IMSDK_LOGIC_LOGICHANDLERTEMPLATES_H

#include <string>
#include <type_traits>

#include "cmd/cmdTable.h"
#include "cmd/recApp.h"
#include "common/objectId.h"
#include "common/tools.h"
#include "core/IClient.h"
#include "core/IdispatchMgr.h"
#include "core/InetMgr.h"
#include "core/errCode.h"
#include "core/innerMsg.h"
#include "logic/cmdAnswer.h"
#include "logic/featureFrame.h"
#include "logic/handlerTrace.h"
#include "logic/logicHandlerRows.h"
#include "logic/logicMgr.h"

namespace imsdk {

// Whether an operation's result means success (see logicHandlerRows.h).
template <bool ZeroOk, class Result>
bool opSucceeded(Result result) {
  if constexpr (std::is_same<Result, bool>::value)
    return result;
  else if constexpr (ZeroOk)
    return result == 0;
  else
    return result != 0;
}

// Runs Row's operation; true when it succeeded.
template <class Row>
bool runRowOp(IlogicMgr* logic, void* request, void* response) {
  typename Row::feature feature(logic);
  using result = decltype(Row::run(feature, request, response));
  if constexpr (std::is_void<result>::value) {
    Row::run(feature, request, response);
    return true;
  } else {
    return opSucceeded<Row::zeroOk>(Row::run(feature, request, response));
  }
}

template <class Row>
bool logicMgr::passThrough(void* data, int len, bool sync) {
  using Req = typename Row::request;
  using Resp = typename Row::response;
  constexpr bool noRequest = std::is_same<Req, noRecord>::value;
  constexpr bool noResponse = std::is_same<Resp, noRecord>::value;
  handlerTrace trace(this, Row::name);
  cmdAnswer answer(this, Row::cmd, data, static_cast<unsigned int>(len), sync);
  void* request = nullptr;
  if constexpr (!noRequest) request = requestOf<Req>(data, len);
  // A command without a request record has nothing to miss.
  if (!answer.check(noRequest ? this : request, !noResponse)) return answer.posted();
  void* response = nullptr;
  if constexpr (!noResponse) response = static_cast<_sdkcmd_base*>(answer.as<Resp>());
  bool ok = runRowOp<Row>(this, request, response);
  if (!ok && Row::variant != pass_plain && Row::line[0] != '\0')
    featureLog(this, enlog_warn, Row::tag, "%s", Row::line);
  if (Row::variant == pass_B && !ok) answer.setCode(-1);
  if (Row::variant == pass_okZero) answer.setCode(ok ? 0 : -1);
  if constexpr (!noRequest && !noResponse) {
    if constexpr (Row::then == then_userSrvName) {
      log(enlog_trace, "other", "cmd_get_user ready return !");
      fillServerName<typename Row::lookup>(static_cast<Req*>(request)->userid,
                                           answer.as<Resp>()->user.srvName);
    } else if constexpr (Row::then == then_groupSrvName) {
      st_tinyGroupBean& info = answer.as<Resp>()->group.info;
      fillServerName<typename Row::lookup>(info.groupID, info.srvName);
    }
  }
  return answer.send();
}

template <class Chat>
void logicMgr::fillServerName(int64 objectID, std::string& srvName) {
  if (!m_pCli->hasHL() || m_cacheMgr.isSameEnt(objectID)) return;
  int64 entID = GetObjectEntID(objectID);
  st_dbServerInfo info;
  if (!m_cacheMgr.getSrvInfo(entID, info)) {
    Chat chat(this);
    if (!chat.getSrvInfo(entID, info)) return;
    m_cacheMgr.addSrvInfo(entID, info);
  }
  srvName = info.srvName;
}

template <class Chat>
bool logicMgr::sendMessageWith(void* data, int len, bool sync) {
  handlerTrace trace(this, "cmd_send_message");
  cmdAnswer answer(this, logic_cmd_sendMessage, data, static_cast<unsigned int>(len), sync);
  auto* request = requestOf<req_sendMessage>(data, len);
  if (!answer.check(request)) return answer.posted();
  // The operation posts the answer itself.
  _sdkrespcmd_base* response = answer.handOver();
  Chat chat(this);
  if (!chat.sentMessage(request, static_cast<_sdkcmd_base*>(response), sync)) {
    featureLog(this, enlog_warn, LogTagChat, "send message fail!");
    return false;
  }
  if (!net()->isNotifyRun()) net()->startNotify();
  return true;
}

template <class User>
bool logicMgr::simpleSearchWith(void* data, int len, bool sync) {
  handlerTrace trace(this, "cmd_simplesearch");
  cmdAnswer answer(this, logic_cmd_simpleSearch, data, static_cast<unsigned int>(len), sync);
  auto* request = requestOf<req_simpleSearch>(data, len);
  auto* response = answer.as<resp_SearchResult>();
  // An empty keyword is refused as a missing request.
  if (request != nullptr && request->keyword.empty()) request = nullptr;
  if (!answer.check(request)) return answer.posted();
  tools::trim(request->keyword);
  response->type = request->type;
  response->what = request->keyword;
  User user(this);
  if (user.simple_search(request, static_cast<_sdkcmd_base*>(response)) != 0)
    featureLog(this, enlog_warn, LogTagUser, "simple search communication with server fail!");
  return answer.send();
}

template <class Chat>
bool logicMgr::buddyInfoWith(void* data, int len, bool sync) {
  handlerTrace trace(this, "cmd_getBudddyinfo");
  cmdAnswer answer(this, logic_cmd_getBuddyInfo, data, static_cast<unsigned int>(len), sync);
  auto* request = requestOf<req_getBuddyInfo>(data, len);
  auto* response = answer.as<resp_getBuddyInfo>();
  if (!answer.check(request)) return answer.posted();
  answer.setCode(0);
  st_buddyBean& bean = response->info;
  bean = m_cacheMgr.getBuddy(request->userID);
  // The buddy's small and large head images and chat background are
  // fetched when missing, each by its own address; the host hears of the
  // small image (59) and the background (152) by their bare names.
  checkBuddyHI_Box(bean.info.userid, bean.info.avatar, bean.info.srcAvatar);
  checkTargetBkimg(bean.info.userid, bean.chatImage);
  bean.info.avatar = tools::getNameByUrl(bean.info.avatar);
  bean.chatImage = tools::getNameByUrl(bean.chatImage);
  fillServerName<Chat>(request->userID, bean.srvName);
  return answer.send();
}

template <class Groups>
bool logicMgr::groupMemListWith(void* data, int len, bool sync) {
  handlerTrace trace(this, "cmd_getGroupMemList");
  cmdAnswer answer(this, logic_cmd_getGroupMemList, data, static_cast<unsigned int>(len),
                   sync);
  auto* request = requestOf<req_groupCommonData>(data, len);
  auto* response = answer.as<resp_getGroupMemList>();
  if (!answer.check(request)) return answer.posted();
  int64 groupID = request->groupid;
  log(enlog_trace, "group", "获取群成员列表 group = %lld", static_cast<long long>(groupID));
  Groups groups(this);
  groups.get_GroupMemList(groupID, static_cast<_sdkcmd_base*>(response));
  bool noMembers = response->_vt.empty();
  answer.send();
  const sessionState::view now = state().now();
  if (now.stat == enetState_loging) {
    log(enlog_trace, "auth", "正在登录中......");
    return true;
  }
  if (now.syncing) {
    log(enlog_trace, "group", "正在更新中");
    if (!noMembers) return true;
  }
  checkGMHead(groupID);
  if (m_cacheMgr.isNeedGGMFNet(groupID)) {
    st_double64 task;
    task.targetID = groupID;
    task.sendtoReponse = true;
    task.append = request->localID;
    m_cacheMgr.postMemberRefreshes({task});
  }
  return true;
}

template <class Groups>
bool logicMgr::groupMembersFromNetWith(void* data, unsigned int len, bool sync) {
  if (data == nullptr || len < sizeof(st_double64)) return false;
  st_double64 task = *static_cast<st_double64*>(data);
  // Posted as owed (postMemberRefreshes): only a refresh that commits the
  // group's pages pays it, however it ends.
  struct ran {
    cacheMgr& cache;
    int64 group;
    uint64_t run;
    bool committed;
    ~ran() { cache.memberRefreshRan(group, run, committed); }
  } paid{m_cacheMgr, task.targetID, m_cacheMgr.memberRefreshBegins(task.targetID), false};
  Groups groups(this);
  if (!task.sendtoReponse) {
    paid.committed = groups.getGroupMemListFromNet(task.targetID);
    return true;
  }
  if (!m_cacheMgr.isNeedGGMFNet(task.targetID)) return true;
  paid.committed = groups.getGroupMemListFromNet(task.targetID);
  if (!paid.committed) {
    log(enlog_warn, "group", "update group memeber failed %lld",
        static_cast<long long>(task.targetID));
    return true;
  }
  void* record = m_pCli->getCmdData(logic_cmd_getGroupMemList, false);
  if (record != nullptr) {
    auto* response = static_cast<resp_getGroupMemList*>(static_cast<_sdkcmd_base*>(record));
    groups.get_GroupMemList(task.targetID, record);
    response->localID = task.append;
    sendResponse(logic_cmd_getGroupMemList, response, sync);
  }
  m_cacheMgr.setNeedGGMFnet(task.targetID, 1);
  checkGMHead(task.targetID);
  return true;
}

template <class Chat>
bool logicMgr::fileListWith(void* data, int len, bool sync) {
  auto* request = requestOf<req_getFileList>(data, len);
  if (request != nullptr && tools::isGroup(request->targetID)) {
    void* copy = m_pCli->getCmdData(logic_cmd_getFileList, true);
    if (copy != nullptr && g_cmdData_copy(logic_cmd_getFileList, copy, request, true)) {
      innerMsg msg;
      msg.pData = copy;
      msg.len = g_cmdData_size(logic_cmd_getFileList, true);
      // The "other" channel answers it (or the forwarding does, when the
      // channel is stopped), to its synchronous caller if one waits, and
      // gives the copy back.
      msg.call = requestCall(data, static_cast<unsigned int>(len));
      return transCmdToOther(logic_cmd_getFileList, &msg, msg.size(), false);
    }
    if (copy != nullptr) m_pCli->freeCmdata(logic_cmd_getFileList, copy, true);
  }
  handlerTrace trace(this, "cmd_getFileList");
  cmdAnswer answer(this, logic_cmd_getFileList, data, static_cast<unsigned int>(len), sync);
  if (!answer.check(request, false)) return answer.posted();
  // A group's list that could not go on to "other".
  if (tools::isGroup(request->targetID)) {
    answer.setCode(-1);
    return answer.send();
  }
  _sdkrespcmd_base* response = answer.record();
  if (!answer.check()) return answer.posted();
  Chat chat(this);
  bool ok = chat.getFileList(request, static_cast<_sdkcmd_base*>(response));
  answer.setCode(ok ? 0 : -1);
  return answer.send();
}

template <class Chat>
bool logicMgr::groupFileListWith(void* data, unsigned int len, bool sync) {
  handlerTrace trace(this, "other_getFileList");
  cmdAnswer answer(this, logic_cmd_getFileList, data, len, sync);
  auto* request = requestOf<req_getFileList>(data, static_cast<int>(len));
  if (!answer.check(request)) return answer.posted();
  _sdkrespcmd_base* response = answer.record();
  Chat chat(this);
  // The code the operation left; a failure that left none (no table, a
  // failed query) answers -1, as on the user path.
  if (!chat.getGroupFileList(request, static_cast<_sdkcmd_base*>(response))) {
    log(enlog_warn, "fileInfo", "other_getFileList 失败");
    if (response->code == err_ok) answer.setCode(-1);
  }
  return answer.send();
}

// The shared steps of 121 and 122: empty key refused, key trimmed, 0 or -1.
template <class Req, class Resp, class Search>
bool logicMgr::localSearch(unsigned short cmd, const char* name, const char* failLine,
                           void* data, unsigned int len, bool sync, Search search) {
  handlerTrace trace(this, name);
  cmdAnswer answer(this, cmd, data, len, sync);
  auto* request = requestOf<Req>(data, static_cast<int>(len));
  auto* response = answer.as<Resp>();
  // An empty key is refused as a missing request.
  if (request != nullptr && request->key.empty()) request = nullptr;
  if (!answer.check(request)) return answer.posted();
  tools::trim(request->key);
  bool ok = search(request, response);
  if (!ok) log(enlog_warn, "chat", "%s", failLine);
  answer.setCode(ok ? 0 : -1);
  return answer.send();
}

template <class Chat>
bool logicMgr::msgGlobalSearchWith(void* data, unsigned int len, bool sync) {
  return localSearch<req_msgGlobalSearch, resp_msgGlobalSearch>(
      logic_cmd_msgGlobalSearch, "other_msgGlobalSearch", "local message global search fail!",
      data, len, sync, [this](req_msgGlobalSearch* q, resp_msgGlobalSearch* p) {
        Chat chat(this);
        return chat.msgGlobalSearch(q, static_cast<_sdkcmd_base*>(p));
      });
}

template <class Chat>
bool logicMgr::msgDetailSearchWith(void* data, unsigned int len, bool sync) {
  return localSearch<req_msgDetailSearch, resp_msgDetailSearch>(
      logic_cmd_msgDetailSearch, "other_msgDetailSearch", "local message detail search fail!",
      data, len, sync, [this](req_msgDetailSearch* q, resp_msgDetailSearch* p) {
        Chat chat(this);
        return chat.msgDetailSearch(q, static_cast<_sdkcmd_base*>(p));
      });
}

template <class Chat>
bool logicMgr::msgImportWith(void* data, unsigned int len, bool sync) {
  handlerTrace trace(this, "other_msgImport");
  cmdAnswer answer(this, logic_cmd_msgImport, data, len, sync);
  auto* request = requestOf<req_msgImport>(data, static_cast<int>(len));
  if (!answer.check(request)) return answer.posted();
  _sdkrespcmd_base* response = answer.record();
  Chat chat(this);
  // The operation writes every conversation it can and leaves -1 in the
  // response when one of them could not be written.
  chat.msgImport(request, static_cast<_sdkcmd_base*>(response));
  return answer.send();
}

}  // namespace imsdk

#endif

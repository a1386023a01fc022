// chatLogic: read marks of conversations (queued while the client cannot
// send them) and the system messages' read flags and pages.
#include <cstdio>
#include <map>

#include "cacheMgr/cacheMgr.h"
#include "cacheMgr/sysmsgConvert.h"
#include "chatLogic/chatLogic.h"
#include "cmd/recSysMsg.h"
#include "cmd/serverParams.h"
#include "common/tools.h"
#include "core/IClient.h"
#include "core/errCode.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbMsghelper/dbMsghelper.h"
#include "dbMgr/dbSysMsg/dbSysMsg.h"
#include "logic/featureFrame.h"
#include "logic/logicMgr.h"
#include "net/netCmd.h"

namespace imsdk {

namespace {

const int64 kNewest = 0x0FFFFFFFFFFFFFFFLL;

const remoteOp kBuddyAnswersRead{net_cmd_buddyRespVerifyBoxForRead, LogTagSysMsg,
                                 "group_SetSysMsgReaded conmunication fail!",
                                 "serresp.code = %ld!"};
const remoteOp kGroupAnswersRead{net_cmd_groupResponseForRead, LogTagSysMsg,
                                 "group_SetSysMsgReaded conmunication fail!",
                                 "serresp.code = %ld!"};
static_assert(validCodeLine("serresp.code = %ld!"), "one %ld");
// A read mark's delivery is judged by the caller, quietly.
const remoteOp kReadMark{net_cmd_setMessageForRead, LogTagChat, "", ""};

}  // namespace

bool chatLogic::setMsgReaded(void* request, void* response) {
  auto* req = static_cast<req_setMsgReaded*>(request);
  auto* resp = static_cast<_sdkrespcmd_base*>(response);
  const int64 target = req->targetID;
  int64 id = req->msgID;
  st_dbMsgHelper row;
  // Read once what has committed: a message still in an open group of the
  // store sequence is not covered.
  const bool marked =
      _cache->onStores([&] { return dbMsghelper(_cache->getDbUtils()).get(target, row); });
  if (marked) {
    featureLog(_plogic, enlog_trace, LogTagChat, "set_Msg_Readed %lld %lld, %lld",
               static_cast<long long>(target), static_cast<long long>(id),
               static_cast<long long>(row.maxCansetReaded));
    if (row.lastAtMsgID != 0) {
      cacheMgr* cache = _cache;
      cache->postStores([cache, target] {
        dbMsghelper(cache->getDbUtils()).setlastAtMsgID(target, 0);
        return true;
      });
    }
  }
  // The mark goes to the end of what is stored without a hole (the
  // settable mark), never further: the server starts every device's pull
  // after it. A conversation without one has nothing stored that a mark
  // could cover: the server is told nothing, and nothing waits.
  if (!marked || row.maxCansetReaded == 0) {
    featureLog(_plogic, enlog_trace, LogTagChat, "set_Msg_Readed %lld: nothing stored to mark",
               static_cast<long long>(target));
    setRespCode(resp, 0);
    return true;
  }
  id = row.maxCansetReaded;
  if (row.maxReadedID != 0 && row.maxReadedID >= id) {
    setRespCode(resp, err_setMsgreaded_invalidMsgid);
    return false;
  }

  logicMgr* logic = getLogicMgr(_plogic);
  ReadedMsgStore* queue = logic->getReadedMsgStore();
  if (_plogic->getIClient()->getNetStat() != enetState_Worker) {
    featureLog(_plogic, enlog_trace, LogTagChat, "set_Msg_Readed err %lld %lld",
               static_cast<long long>(target), static_cast<long long>(id));
    queue->addMsg(id, target);
    // The command's one answer, sent by its handler.
    setRespCode(resp, -1);
    return true;
  }
  if (logic->isUpdateData()) {
    featureLog(_plogic, enlog_trace, LogTagChat, "updateing store");
    setRespCode(resp, 0);
    queue->addMsg(id, target);
    return true;
  }

  com::yox::im::ap::CommonDataResult result;
  const bool done = sendReadMark(target, id, result);
  const int32 code = done ? result.code : -1;
  setRespCode(resp, code);
  if (done && code != 0) {
    featureLog(_plogic, enlog_warn, LogTagChat, "code!=0, code = %ld",
               static_cast<long>(code));
  }
  setLocalReadMark(target, id);
  // The mark reached the server: the queued ones follow it, those of this
  // conversation it covers need not.
  if (code == 0 && queue->isunReadMsg()) flushReadMarks(target, id);
  return true;
}

void chatLogic::flushReadMarks(int64 coveredTarget, int64 coveredUpTo) {
  ReadedMsgStore* queue = getLogicMgr(_plogic)->getReadedMsgStore();
  // Per conversation, the newest mark the server holds from this flush.
  std::map<int64, int64> delivered;
  if (coveredTarget != 0) delivered[coveredTarget] = coveredUpTo;
  for (const ReadedMsgStore::message& m : queue->getMsgs()) {
    auto held = delivered.find(m.targetId);
    if (held != delivered.end() && held->second >= m.msgID) {
      // A newer mark of the conversation went already: this one must not
      // follow it and take the server's mark back.
      queue->delMsg(m.targetId, m.msgID);
      continue;
    }
    com::yox::im::ap::CommonDataResult result;
    // Only a mark the server took leaves the queue, and only that mark (a
    // mark added meanwhile for the same conversation stays).
    if (sendReadMark(m.targetId, m.msgID, result) && result.code == 0) {
      queue->delMsg(m.targetId, m.msgID);
      int64& newest = delivered[m.targetId];
      if (m.msgID > newest) newest = m.msgID;
    }
    featureLog(_plogic, enlog_trace, LogTagChat, "catch %lld , %lld",
               static_cast<long long>(m.targetId), static_cast<long long>(m.msgID));
    // Also after a failed delivery; the local mark only moves forward.
    setLocalReadMark(m.targetId, m.msgID);
  }
}

bool chatLogic::sendReadMark(int64 targetID, int64 msgID,
                             com::yox::im::ap::CommonDataResult& result) {
  st_setMessageForRead param;
  param.targetID = targetID;
  param.messageID = msgID;
  return runRemote(_plogic, kReadMark, param, result, nullptr).done;
}

void chatLogic::setLocalReadMark(int64 targetID, int64 msgID) {
  // A mark a later pull repairs; the task outlives this object.
  cacheMgr* cache = _cache;
  cache->postStores([cache, targetID, msgID] {
    dbMsghelper helper(cache->getDbUtils());
    if (helper.isFindDb(targetID)) return helper.setMaxReadedID(targetID, msgID);
    st_dbMsgHelper row;
    row.targetID = targetID;
    row.maxReadedID = msgID;
    return helper.add(row);
  });
}

int chatLogic::setSysMsgReaded(void* request) {
  auto* req = static_cast<req_setSysMsgReaded*>(request);
  std::vector<void*> which{&req->msgIDs, &req->type};
  _cache->withStore(eSysMsg, 0, [&](DataStore& store) {
    return store.request(eSetSysMsgRead, nullptr, &which);
  });
  com::yox::im::ap::CommonDataResult result;
  if (req->type == 2) {
    st_buddyRespVerifyBoxForRead param;
    param.respVerifyboxIDList = req->msgIDs;
    return runRemote(_plogic, kBuddyAnswersRead, param, result, nullptr) ? 1 : 0;
  }
  if (req->type == 4) {
    st_groupResponseForRead param;
    param.respIDs = req->msgIDs;
    return runRemote(_plogic, kGroupAnswersRead, param, result, nullptr) ? 1 : 0;
  }
  return 1;
}

int chatLogic::getSysMsgList(void* request, void* response) {
  auto* req = static_cast<req_getSysMsgList*>(request);
  auto* resp = static_cast<resp_getSysMsgList*>(response);
  resp->type = req->type;
  const bool backwards = req->offsetFlag == 0;
  const int64 begin = backwards && req->msgBeginID == 0 ? kNewest : req->msgBeginID;
  std::vector<st_dbSysMsgBean> rows;
  const bool opened = _cache->withStore(eSysMsg, 0, [&](DataStore& store) {
    // Only numbers are formatted into the statement.
    char text[256];
    snprintf(text, sizeof(text),
             backwards ? "select * from %s where time <= %lld order by time DESC limit 0,%d "
                       : "select * from %s where time >= %lld order by time ASC limit 0,%d ",
             store.getName().c_str(), static_cast<long long>(begin), req->msgOffset);
    std::string select(text);
    store.request(eGetDataBySql, &rows, &select);
    return true;
  });
  if (!opened) return 0;
  for (const st_dbSysMsgBean& row : rows) {
    resp_SysMsg msg;
    sysmsg_n2w(row, msg);
    msg.portraitUrl = tools::getNameByUrl(row.portraitUrl);
    resp->sysMsgVt.push_back(msg);
    getLogicMgr(_plogic)->checkBuddyHI_small(row.userID, row.portraitUrl);
  }
  return 1;
}

}  // namespace imsdk

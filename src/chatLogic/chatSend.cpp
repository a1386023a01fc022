// chatLogic: sending a chat message and keeping its local row, and the two
// message conversions the offline pull shares with it.
#include "cacheMgr/cacheMgr.h"
#include "chatLogic/chatLogic.h"
#include "chatLogic/msgConverter.h"
#include "cmd/cmdTable.h"
#include "cmd/serverParams.h"
#include "common/tools.h"
#include "core/IClient.h"
#include "core/errCode.h"
#include "logic/DataMgr.h"
#include "logic/featureFrame.h"
#include "logic/logicMgr.h"
#include "net/netCmd.h"

namespace imsdk {

namespace {

const int16 kKeepLocalOnly = MSG_TYPEX_UPLOAD_FAILED;  // 0x100 in the type word
const int16 kResend = MSG_TYPEX_SEND_ERROR;            // 0x200

// Types that may be kept on this device only.
bool mayStayLocal(int16 type) {
  return type == MSG_AUDIO || type == MSG_IMG || type == MSG_FILE;
}

// Whether the host asked to keep the message out of the local store; the
// older core's request cannot ask it.
bool keptOutOfStore(const req_sendMessage& req) {
#ifdef IM_LEGACY
  (void)req;
  return false;
#else
  return req.noStore != 0;
#endif
}

// The sender writes its own line with the code.
const remoteOp kSendMessage{net_cmd_sendMessage, LogTagChat, "", ""};

}  // namespace

namespace {

// The wire request of a message: the host's fields, its content type
// without the local flags, and this device's id.
void buildMessageBean(const req_sendMessage& req, int16 type, int64 sdkID,
                      com::yox::im::service::MessageBean& mb) {
  mb.__set_activeType(req.activeType);
  mb.__set_format(req.format);
  mb.__set_isBurn(req.isBurn);
  mb.__set_limitRange(req.limitRange);
  mb.__set_localID(req.localID);
  mb.__set_maccode(req.maccode);
  mb.__set_message(req.message);
  mb.__set_messageType(static_cast<int8>(type));
  mb.__set_msgProperties(req.msgProperties);
  mb.__set_relatedMsgID(req.relatedMsgID);
  mb.__set_relatedUsers(req.relatedUsers);
  mb.__set_targetID(req.targetID);
  mb.__set_userID(req.userID);
  mb.__set_sourceID(req.sourceID);
  mb.__set_SDKID(sdkID);
}

// A message answered with its own target id as id and time: kept on this
// device only, or stored to be sent again.
void answerWithLocalIds(const req_sendMessage& req, resp_sendMessage* resp) {
  resp->messageID = req.targetID;
  resp->sendTime = req.targetID;
}

}  // namespace

bool chatLogic::sentMessage(void* request, void* response, bool bsync) {
  auto* req = static_cast<req_sendMessage*>(request);
  auto* resp = static_cast<resp_sendMessage*>(response);
  const int16 type = msgContentType(req->messageType);
  const int16 flags = msgFailFlags(req->messageType);

  if (mayStayLocal(type) && flags == kKeepLocalOnly) {
    recordLocalDBTableEx(req);
    setRespCode(resp, 0);
    answerWithLocalIds(*req, resp);
    resp->localID = req->localID;
    resp->lastMessageID = req->relatedMsgID;
    postEvent(_plogic, logic_cmd_sendMessage, resp, bsync);
    return true;
  }

  if (req->userID == 0) req->userID = _cache->getMyselfID();
  st_sendMessage param;
  buildMessageBean(*req, type, _cache->getSdkID(), param.mb);
  com::yox::im::ap::SendMessageResult result;
  const remoteOutcome sent = runRemote(_plogic, kSendMessage, param, result, nullptr);
  if (sent && result.messageID != 0) {
    setRespCode(resp, 0);
    resp->what = result.what;
    resp->messageID = result.messageID;
    resp->sendTime = result.sendTime;
    resp->localID = result.localID;
    resp->lastMessageID = result.lastMessageID;
    // The host hears first; the record belongs to the channel from here on.
    postEvent(_plogic, logic_cmd_sendMessage, resp, bsync);
    if (!keptOutOfStore(*req)) storeSent(req, type, (flags & kResend) != 0, result);
    return true;
  }
  answerUnsent(req, resp, type, (flags & kResend) != 0, sent, result, bsync);
  return false;
}

void chatLogic::storeSent(req_sendMessage* req, int16 type, bool resend,
                          com::yox::im::ap::SendMessageResult& result) {
  if (resend) {
    featureLog(_plogic, enlog_trace, LogTagChat, "断线重新发送，clireq->localID=%lld",
               static_cast<long long>(req->localID));
    _cache->updateMsgID(req, result.messageID, result.lastMessageID, result.sendTime, type);
  } else {
    recordLocalDBTable(req, result);
  }
  if (type == MSG_FILE) {
    _cache->withStore(eFileInfo, 0, [&](DataStore& files) {
      return files.updateOneData(eKeyMsgId, req->localID, result.messageID);
    });
  }
}

void chatLogic::answerUnsent(req_sendMessage* req, resp_sendMessage* resp, int16 type,
                             bool resend, const remoteOutcome& sent,
                             const com::yox::im::ap::SendMessageResult& result, bool bsync) {
  featureLog(_plogic, enlog_warn, LogTagChat, "sent message conmunication fail! %d",
             result.code);
  // The server's refusal reaches the host as it gave it.
  setRespCode(resp, sent.done && sent.code != 0 ? sent.code : err_net);
  resp->what = result.what;
  resp->localID = req->localID;
  // A first try is stored marked for sending again; a resend keeps its row.
  // One too large to send never goes out: it is not kept to be sent again.
  const bool tooLarge = sent.done && sent.code == err_sdk_tooLarge;
  if (!resend && !keptOutOfStore(*req) && !tooLarge) {
    req->messageType = static_cast<int16>(type | kResend);
    recordLocalDBTableEx(req);
    answerWithLocalIds(*req, resp);
  }
  postEvent(_plogic, logic_cmd_sendMessage, resp, bsync);
}

void chatLogic::recordLocalDBTable(req_sendMessage* request,
                                   com::yox::im::ap::SendMessageResult& result) {
  st_msgBean msg = msgConverter::fromRequest(*request);
  msg.messageID = result.messageID;
  msg.sendTime = result.sendTime;
  msg.lastMessageID = result.lastMessageID;
  msgConverter::options o = msgConvert::kSentRow;
  o.calendarDate = true;
  _cache->insertMessage(request->targetID, msgConverter(o).toRow(msg), nullptr);
}

void chatLogic::recordLocalDBTableEx(req_sendMessage* request) {
  const int64 localId = msgConverter::newLocalId();
  st_msgBean msg = msgConverter::fromRequest(*request);
  msg.messageID = localId;
  msg.sendTime = localId;
  msg.lastMessageID = localId;
  _cache->insertMessage(request->targetID, msgConverter(msgConvert::kSentRow).toRow(msg),
                        nullptr);
  request->targetID = localId;
}

resp_msgBean chatLogic::__set_resp_msgBean(
    const com::yox::im::service::MessageStorageBean& msg) {
  resp_msgBean out;
  out.msg = msgConverter::fromStorage(msg);
  return out;
}

void chatLogic::resp_toDBMsg(const resp_msgBean& msg, st_dbMessageBean& row) {
  row = msgConverter(msgConvert::kServerRow).toRow(msg.msg);
}

DataStore* chatLogic::messageStore(int64 targetID) {
  return getLogicMgr(_plogic)->getDataMgr()->create(eMessage, targetID);
}

DataStore* chatLogic::backStore(int64 targetID) {
  return getLogicMgr(_plogic)->getDataMgr()->create(eMessageBack, targetID);
}

}  // namespace imsdk

// chatLogic: changing stored messages - delayed messages removed or
// rewritten, messages deleted. The local change comes first and stays
// whatever the server answers.
#include "cacheMgr/cacheMgr.h"
#include "chatLogic/chatLogic.h"
#include "chatLogic/msgConverter.h"
#include "cmd/serverParams.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbMessage/IMsgStoreHost.h"
#include "logic/featureFrame.h"
#include "logic/logicMgr.h"
#include "net/netCmd.h"

namespace imsdk {

namespace {

// The user's two message files as the message tables' deletion reaches
// them.
class cacheMsgFiles : public IMsgStoreHost {
 public:
  explicit cacheMsgFiles(cacheMgr* cache) : m_cache(cache) {}
  dbUtils* getMsgDbUtils() override { return m_cache->getMsgDbUtils(); }
  dbUtils* getBackMsgDbUtils() override { return m_cache->getBackMsgDbUtils(); }
  IMsgSearchHost* getSearchHost() override { return m_cache; }

 private:
  cacheMgr* m_cache;
};

// Calls whose server code is not examined, only passed on.
const remoteOp kDelDelay =
    copyCodeOp(net_cmd_deleteDelayMsg, LogTagChat, "delete delay msg error");
const remoteOp kUpdateDelay =
    copyCodeOp(net_cmd_updateDelayMsg, LogTagChat, "update delay msg error");
const remoteOp kClearAll{net_cmd_clearUserMessage, LogTagChat, "clear error", ""};
const remoteOp kLimitHistory{net_cmd_setLimitHistoryMessage, LogTagChat,
                             "setLimitHistory error", ""};

}  // namespace

int chatLogic::delDelayMessage(void* request, void* response) {
  auto* req = static_cast<req_delDelayMsg*>(request);
  _cache->withStore(eMessage, req->targetID,
                    [&](DataStore& store) { return store.delData(eKeyMsgId, req->msgID); });
  st_deleteDelayMsg param;
  param.messageID = req->msgID;
  com::yox::im::ap::CommonDataResult result;
  runRemote(_plogic, kDelDelay, param, result, static_cast<_sdkrespcmd_base*>(response));
  return 1;
}

int chatLogic::updateDelayMessage(void* request, void* response) {
  auto* req = static_cast<req_updateDelayMsg*>(request);
  st_dbMessageBean row = msgConverter(msgConvert::kDelayRow).toRow(req->msg);
  _cache->withStore(eMessage, req->targetID, [&](DataStore& store) {
    return store.request(eUpdateData, &row, nullptr);
  });
  st_updateDelayMsg param;
  param.mb = msgConverter::toStorage(req->msg);
  com::yox::im::ap::CommonDataResult result;
  runRemote(_plogic, kUpdateDelay, param, result, static_cast<_sdkrespcmd_base*>(response));
  return 1;
}

int chatLogic::delMessage(void* request, void*) {
  auto* req = static_cast<req_delMsg*>(request);
  cacheMsgFiles files(_cache);
  const bool deleted = _cache->onStores([&] {
    return dbMessage::delMessage(&files, req->targetID, req->startTime, req->endTime,
                                 req->idVt);
  });
  if (!deleted) featureLog(_plogic, enlog_warn, LogTagChat, "delMessage: rows not deleted");
  // Only a whole conversation, or everything, is deleted on the server
  // too; chosen ids or a time window stay local.
  const bool whole = req->idVt.empty() && req->endTime == 0;
  com::yox::im::ap::CommonDataResult result;
  if (req->bSyncSrv && whole && req->targetID == 0) {
    com::yox::im::ap::SessionTicket ticket;
    runRemote(_plogic, kClearAll, ticket, result, nullptr);
  } else if (req->bSyncSrv && whole) {
    st_setLimitHistoryMessage param;
    param.targetID = req->targetID;
    runRemote(_plogic, kLimitHistory, param, result, nullptr);
  }
  updateContactFromDelmsg(request);
  // The host hears of rows that could not be deleted (its answer is -1).
  return deleted ? 1 : 0;
}

void chatLogic::updateContactFromDelmsg(void* request) {
  auto* req = static_cast<req_delMsg*>(request);
  _cache->updateRecontact(req->targetID, req->idVt);
}

}  // namespace imsdk

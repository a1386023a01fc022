// chatLogic: the offline-message synchronisation of a login - one cursor per
// conversation, the pages the device has not seen (bounded in pages and
// messages per conversation, syncBounds), their split into unread and
// already-seen messages, the stored rows and the conversation marks.
#include <algorithm>

#include "cacheMgr/cacheMgr.h"
#include "cacheMgr/msgStoreBatch.h"
#include "chatLogic/chatLogic.h"
#include "cmd/cmdTable.h"
#include "cmd/recApp.h"
#include "cmd/serverParams.h"
#include "common/tools.h"
#include "core/IClient.h"
#include "core/IdispatchMgr.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbMsghelper/dbMsghelper.h"
#include "logic/featureFrame.h"
#include "logic/logicMgr.h"
#include "logic/syncBounds.h"
#include "net/netCmd.h"

namespace imsdk {

namespace {

using com::yox::im::service::MessageStorageBean;

// Page size of a pull; negative: the messages after the given id.
const int kPullPage = -30;
const int64 kMentionAll = -1;
// Conversations of the pull stored per commit: bounds what is held in
// memory between the fetch and the store.
const size_t kConversationsPerCommit = 50;

bool mentions(const st_msgBean& msg, int64 myID) {
  const std::vector<int64>& rel = msg.relatedUsers;
  return std::find(rel.begin(), rel.end(), kMentionAll) != rel.end() ||
         std::find(rel.begin(), rel.end(), myID) != rel.end();
}

const remoteOp kCursors{net_cmd_getAllMessageCursors2, LogTagChat,
                        "get getAllMessageCursors error!", ""};
// The caller reads the answer's code.
const remoteOp kMessages{net_cmd_getMessages, LogTagChat, "", ""};

}  // namespace

void chatLogic::updateOfflineMsgs() {
  featureLog(_plogic, enlog_trace, LogTagChat, "enter chatLogic::updateOfflineMsgs");
  dbMsghelper helper(_cache->getDbUtils());
  helper.initialize();

  st_getAllMessageCursors2 param;
  _cache->getGroupIDs(param.groupids);
  com::yox::im::ap::AllMessageCursorResult cursors;
  if (!runRemote(_plogic, kCursors, param, cursors, nullptr).done) return;
  featureLog(_plogic, enlog_trace, LogTagChat, "获取离线消息 cursor_size=%d",
             static_cast<int>(cursors.cursors.size()));

  // The conversations are fetched a batch at a time; each batch is stored
  // in one transaction per file, and only then reported to the host.
  std::vector<int64> unreadGroups;
  const auto& all = cursors.cursors;
  // A logout closes the store these conversations are written to: what was
  // fetched is stored, nothing more is fetched.
  logicMgr* logic = getLogicMgr(_plogic);
  size_t next = 0;
  while (next < all.size() && !logic->syncStopping()) {
    // A batch also ends once it holds a conversation's worth of messages.
    std::vector<pulledConversation> batch;
    size_t held = 0;
    for (; next < all.size() && batch.size() < kConversationsPerCommit &&
           held < syncBounds::kMaxPulledMessages && !logic->syncStopping();
         ++next) {
      pulledConversation c;
      c.targetID = all[next].targetID;
      c.maxCanSetReadedID = helper.getMaxcanSetReaded(c.targetID);
      getOfflineMsgs(all[next], c.maxCanSetReadedID, c.unread, c.device);
      held += c.unread.size() + c.device.size();
      batch.push_back(std::move(c));
    }
    {
      msgStoreBatch commitOnce(*_cache);
      for (pulledConversation& c : batch) {
        if (!c.unread.empty() || !c.device.empty())
          saveMsgtoDb(c.targetID, c.maxCanSetReadedID, c.unread, c.device);
      }
    }
    for (pulledConversation& c : batch) reportOffline(c, unreadGroups);
  }

  for (int64 groupID : unreadGroups) {
    st_double64 refresh;
    refresh.targetID = groupID;
    refresh.sendtoReponse = false;
    refresh.append = 0;
    _plogic->postTask(inner_cmd_getGroupmember, &refresh, sizeof(refresh));
  }
  featureLog(_plogic, enlog_trace, LogTagChat, "exit chatLogic::updateOfflineMsgs");
}

void chatLogic::reportOffline(pulledConversation& c, std::vector<int64>& unreadGroups) {
  struct {
    std::vector<resp_msgBean>* list;
    unsigned short cmd;
    const char* line;
  } const kinds[] = {
      {&c.device, logic_cmd_devicemsgList, "获取离线消息, 对象:%lld 设备消息:%d"},
      {&c.unread, logic_cmd_unReadmsgList, "获取离线消息, 对象:%lld unread消息:%d"},
  };
  for (const auto& kind : kinds) {
    if (kind.list->empty()) continue;
    st_ureadMsgList entry;
    getMaxIDMsg(*kind.list, entry);
    if (entry.msg.messageID <= c.maxCanSetReadedID) continue;
    if (auto* event = takeEvent<resp_msgList>(_plogic, kind.cmd)) {
      event->msglist.push_back(entry);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
      featureLog(_plogic, enlog_trace, LogTagChat, kind.line,
                 static_cast<long long>(c.targetID), entry.unReadCnt);
#pragma GCC diagnostic pop
      postEvent(_plogic, kind.cmd, event, false);
    }
    if (kind.cmd == logic_cmd_unReadmsgList && tools::isGroup(entry.msg.targetID))
      unreadGroups.push_back(entry.msg.targetID);
  }
}

int chatLogic::getOfflineMsgs(com::yox::im::service::MessageStorageCursor cursor,
                              int64& localMaxSetReadedID,
                              std::vector<resp_msgBean>& unReadMsgs,
                              std::vector<resp_msgBean>& deviceMsgs) {
  int64 start = std::max(cursor.maxReadID, localMaxSetReadedID);
  int64 deviceReadID = 0;
  std::vector<MessageStorageBean> collected;
  for (size_t pages = 0; start < cursor.maxUnreadID; ++pages) {
    // The oldest messages are kept; the pull after the next login goes on
    // from the newest of them.
    if (pages == syncBounds::kMaxPullPages ||
        collected.size() >= syncBounds::kMaxPulledMessages) {
      featureLog(_plogic, enlog_warn, LogTagChat,
                 "offline pull of %lld stopped at %zu messages, %zu pages",
                 static_cast<long long>(cursor.targetID), collected.size(), pages);
      break;
    }
    com::yox::im::ap::MessageStorageResult page;
    if (getMsgsFromNet(cursor.targetID, start, kPullPage, page) != 0) break;
    if (page.msgs.messageList.empty()) break;
    deviceReadID = std::max(deviceReadID, page.msgs.maxReadID);
    filterUnreadMsgs(page.msgs, localMaxSetReadedID, collected);
    if (collected.size() > syncBounds::kMaxPulledMessages)
      collected.resize(syncBounds::kMaxPulledMessages);
    if (collected.empty()) break;
    const int64 late = page.msgs.messageIDOfLate;
    // A cursor that does not move forward would ask for the same page for
    // ever.
    if (late == 0 || late <= start) break;
    start = late;
  }
  const int64 myID = _cache->getMyselfID();
  for (const MessageStorageBean& m : collected) {
    bool unread = m.messageID > deviceReadID && m.sendUserID != myID;
    (unread ? unReadMsgs : deviceMsgs).push_back(__set_resp_msgBean(m));
  }
  return 0;
}

int chatLogic::getMsgsFromNet(int64 targetID, int64 messageID, int size,
                              com::yox::im::ap::MessageStorageResult& result) {
  st_getMessages param;
  param.targetID = targetID;
  param.messageID = messageID;
  param.size = size;
  return runRemote(_plogic, kMessages, param, result, nullptr).done ? 0 : -1;
}

int chatLogic::filterUnreadMsgs(const com::yox::im::service::Messages& page, int64 lowerBound,
                                std::vector<MessageStorageBean>& out) {
  for (const MessageStorageBean& m : page.messageList) {
    if (m.messageID > lowerBound && !m.message.empty()) out.push_back(m);
  }
  return static_cast<int>(page.messageList.size());
}

void chatLogic::transMsgVtTagrgetid(std::vector<resp_msgBean>& msgs) {
  const int64 myID = _cache->getMyselfID();
  for (resp_msgBean& r : msgs) {
    st_msgBean& m = r.msg;
    bool ownSide = tools::isGroup(m.receTargetID) || m.sendUserID == myID;
    m.targetID = ownSide ? m.receTargetID : m.sendUserID;
  }
}

void chatLogic::getMaxIDMsg(std::vector<resp_msgBean>& msgs, st_ureadMsgList& entry) {
  entry.unReadCnt = static_cast<int32>(msgs.size());
  const resp_msgBean* newest = nullptr;
  for (const resp_msgBean& r : msgs) {
    if (newest == nullptr || r.msg.messageID > newest->msg.messageID) newest = &r;
  }
  if (newest != nullptr) entry.msg = newest->msg;
}

int64 chatLogic::saveMsgtoDb(DataStore* store, int64& maxId, std::vector<resp_msgBean>& msgs) {
  if (msgs.empty()) return 0;
  transMsgVtTagrgetid(msgs);
  _cache->getChatcache().delMsgFromCache(msgs.front().msg.targetID);
  const int64 myID = _cache->getMyselfID();
  std::vector<st_dbMessageBean> batch;
  size_t newest = 0;
  int64 atMsgID = 0;
  for (resp_msgBean& r : msgs) {
    const st_msgBean& m = r.msg;
    if (m.messageID <= maxId) continue;
    st_dbMessageBean row;
    resp_toDBMsg(r, row);
    batch.push_back(row);
    if (row.msgID > batch[newest].msgID) newest = batch.size() - 1;
    if (atMsgID == 0 && tools::isGroup(m.targetID) && m.sendUserID != myID &&
        mentions(m, myID))
      atMsgID = m.messageID;
  }
  // The insert itself tells which rows are new: the table's key refuses the
  // ids it holds. Only new rows move the recent contact.
  int32 fresh = 0;
  if (store != nullptr && !batch.empty() && store->request(eInsertDatas, &batch, &fresh) &&
      fresh > 0) {
    st_dbReContactBean entry = __set_st_dbRecontact(batch[newest]);
    // A group conversation's entry is a group entry, as on the live path.
    if (tools::isGroup(entry.targetID)) entry.type = 2;
    _cache->setRecontact(entry);
  }
  return atMsgID;
}

void chatLogic::saveMsgtoDb(int64 targetID, int64& maxId,
                            std::vector<resp_msgBean>& unreadMsgs,
                            std::vector<resp_msgBean>& deviceMsgs) {
  DataStore* store = messageStore(targetID);
  int64 canReadID = maxId;
  int64 atMsgID = saveMsgtoDb(store, canReadID, deviceMsgs);
  int64 unreadAt = saveMsgtoDb(store, canReadID, unreadMsgs);
  if (atMsgID == 0) atMsgID = unreadAt;
  int64 maxMsgId = 0;
  if (store != nullptr) store->request(eGetMaxMsgId, &maxMsgId, nullptr);

  dbMsghelper helper(_cache->getDbUtils());
  st_dbMsgHelper row;
  if (!helper.get(targetID, row)) {
    featureLog(_plogic, enlog_trace, LogTagChat, "saveMsgtoDb id = %lld, maxMsgId = %lld\n",
               static_cast<long long>(targetID), static_cast<long long>(maxMsgId));
    row.targetID = targetID;
    row.maxReadedID = 0;
    row.maxCansetReaded = std::max(maxMsgId, canReadID);
    row.lastAtMsgID = atMsgID;
    helper.add(row);
    return;
  }
  if (maxMsgId > canReadID) {
    featureLog(_plogic, enlog_trace, LogTagChat, "saveMsgtoDb canReadID = %lld\n",
               static_cast<long long>(maxMsgId));
  } else {
    featureLog(_plogic, enlog_trace, LogTagChat, "saveMsgtoDb canReadID1 = %lld\n",
               static_cast<long long>(canReadID));
  }
  // The settable mark only moves forward: a table that cannot say its
  // newest id (none, or unreadable) leaves the old mark.
  helper.setMaxcanSetReaded(targetID, std::max(maxMsgId, canReadID));
  // The mention mark stays until the conversation is read: a pull without
  // a mention leaves it, and an older unread mention stays the mark.
  if (atMsgID != 0 && row.lastAtMsgID == 0) helper.setlastAtMsgID(targetID, atMsgID);
}

int chatLogic::pullUnReadMsg(int64& targetID) {
  dbMsghelper helper(_cache->getDbUtils());
  int64 start = helper.getMaxcanSetReaded(targetID);
  for (;;) {
    com::yox::im::ap::MessageStorageResult page;
    if (getMsgsFromNet(targetID, start, kPullPage, page) != 0) return 0;
    const int64 late = page.msgs.messageIDOfLate;
    if (late == 0 || late <= start) return 1;
    start = late;
  }
}

}  // namespace imsdk

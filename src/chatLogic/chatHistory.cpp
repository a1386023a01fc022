// chatLogic: the local message tables as the host reads and writes them -
// history pages, chosen messages, messages of one type, the two searches,
// the import of messages and pinned conversations.
#include <algorithm>
#include <cstdio>

#include "cacheMgr/cacheMgr.h"
#include "chatLogic/chatLogic.h"
#include "chatLogic/msgConverter.h"
#include "common/tools.h"
#include "core/errCode.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbMessage/dbMsgSearch.h"
#include "logic/featureFrame.h"
#include "logic/logicMgr.h"

namespace imsdk {

namespace {

// Equals 2^60 - 1. It replaces a begin id of 0 when paging backwards, so that the condition "msgID
// <= begin" takes in every id up to that value.
const int64 kNewest = 0x0FFFFFFFFFFFFFFFLL;
const int32 kGroupPinned = 0x100;   // group level word
const int32 kBuddyPinned = 0x4000;  // buddy flag word
const int8 kEntryPinned = 0x4;      // recent-contact status

// Appends in row order and does not clear out first, so records already in the response stay ahead
// of the new ones.
void appendRecords(const std::vector<st_dbMessageBean>& rows, const msgConverter& conv,
                   std::vector<st_msgBean>& out) {
  for (const st_dbMessageBean& row : rows) out.push_back(conv.toRecord(row));
}

// Changes only the given bit and keeps the rest of the word: withBit(0x101, 0x100, false) gives
// 0x001. Setting a bit already set changes nothing.
int32 withBit(int32 word, int32 bit, bool on) { return on ? (word | bit) : (word & ~bit); }

}  // namespace

// Reads one page around msgBeginID, in either direction and including that message, so a page
// begun at the last id seen repeats it. Rows come in ascending time both ways. A conversation with
// no table to read is a success with an empty list; only a failed read gives false.
bool chatLogic::getHistoryMsg(void* request, void* response) {
  auto* req = static_cast<req_getHistoryMsg*>(request);
  auto* resp = static_cast<resp_getHistoryMsg*>(response);
  resp->targetID = req->targetID;
  const bool backwards = req->offsetFlag == 0;
  // Only a backwards page treats 0 as "from the newest"; forwards, 0 stays the lower bound of the
  // ids.
  const int64 begin = backwards && req->msgBeginID == 0 ? kNewest : req->msgBeginID;

  std::vector<st_dbMessageBean> rows;
  bool none = false;
  // Choosing the table, counting and selecting stay in one onStores call, because the limit
  // computed from the count fits only the rows that were counted.
  const bool read = _cache->onStores([&] {
    DataStore* work = messageStore(req->targetID);
    DataStore* back = backStore(req->targetID);
    DataStore* table = work;
    // An id below the smallest one in the message table can only be looked for in the back table.
    if (work == nullptr || begin < work->getMin(eKeyMsgId)) table = back;
    none = table == nullptr;
    // Returns true so that a missing table is not taken for a failed read; none tells the two
    // apart afterwards.
    if (none) return true;
    // Only numbers are formatted into the statements.
    char text[256];
    if (backwards) {
      int count = table->count(eKeyMsgId, begin, -1);
      // The message table cannot fill the page, say 12 rows for a page of 20, so the whole page is
      // read from the back table. Rows of the two tables are never merged.
      if (count < req->msgOffset && table != back && back != nullptr) {
        table = back;
        // The page offset counts the rows of the table read.
        count = table->count(eKeyMsgId, begin, -1);
      }
      char cond[64];
      snprintf(cond, sizeof(cond), " msgID <= %lld ", static_cast<long long>(begin));
      // The order is ascending, so the page next to begin lies at the end and the rows before it
      // are skipped: with 50 rows counted and a page of 20 the limit is 30,20. With 5 rows the
      // difference is negative, and max makes the limit 0,20.
      snprintf(text, sizeof(text), "select * from %s where %s order by time_ ASC limit %d,%d ",
               table->getName().c_str(), cond, std::max(0, count - req->msgOffset),
               req->msgOffset);
    } else {
      snprintf(text, sizeof(text),
               "select * from %s where  msgID >= %lld  order by time_ ASC limit 0,%d ",
               table->getName().c_str(), static_cast<long long>(begin), req->msgOffset);
    }
    std::string select(text);
    return table->request(eGetDataBySql, &rows, &select);
  });
  if (none) return true;
  if (!read) {
    featureLog(_plogic, enlog_warn, LogTagChat, "get DbMessage By SQL fail!");
    return false;
  }
  featureLog(_plogic, enlog_trace, LogTagChat, "历史聊天信息条数=%d",
             static_cast<int>(rows.size()));
  appendRecords(rows, msgConverter(msgConvert::kHistoryRecord), resp->_vt);
  featureLog(_plogic, enlog_trace, LogTagChat, "get_History_Msg.........finish");
  return true;
}

// The return value is 1 on both paths; a refused empty id list shows only in the response code.
int chatLogic::getAppointMsg(void* request, void* response) {
  auto* req = static_cast<req_getAppointMsg*>(request);
  auto* resp = static_cast<resp_getAppointMsg*>(response);
  resp->targetID = req->targetID;
  if (req->_vt.empty()) {
    setRespCode(resp, err_sdk_param);
    return 1;
  }
  // However many ids: the store binds them, a chunk per statement.
  std::string ids = tools::int64_To_String(req->_vt, ",");
  std::vector<st_dbMessageBean> rows;
  _cache->withStore(eMessage, req->targetID,
                    [&](DataStore& store) { return store.request(eGetDatas, &rows, &ids); });
  appendRecords(rows, msgConverter(msgConvert::kChosenRecord), resp->_vt);
  setRespCode(resp, 0);
  return 1;
}

void chatLogic::getMsgByType(void* request, void* response) {
  auto* req = static_cast<req_getMsgByType*>(request);
  auto* resp = static_cast<resp_getMsgByType*>(response);
  int8 type = req->msgType;
  std::vector<st_dbMessageBean> rows;
  if (!_cache->withStore(eMessage, req->targetId, [&](DataStore& store) {
        store.request(eGetMsgByType, &rows, &type);
        return true;
      }))
    return;
  appendRecords(rows, msgConverter(msgConvert::kChosenRecord), resp->msgs);
}

// Returns true only when the search is done and target is not negative afterwards. A false result
// can still come with hits and nextTargetId filled in.
bool chatLogic::msgGlobalSearch(void* request, void* response) {
  auto* req = static_cast<req_msgGlobalSearch*>(request);
  auto* resp = static_cast<resp_msgGlobalSearch*>(response);
  resp->localID = req->localID;
  resp->key = req->key;
  std::string key = req->key;
  int64 target = req->targetId;
  int32 count = req->count;
  int64 startTime = req->startTime;
  int64 endTime = req->endTime;
  // The arguments go untyped and by address, so their order and exact types are a contract with
  // the eMsgGlobalSearch handler, and the locals must outlive the request. target is read again
  // after the search as the place to go on from.
  std::vector<void*> args{&key, &target, &count, &startTime, &endTime};
  const cacheMgr::storeRead searched = _cache->readStore(
      eMessageBack, req->targetId,
      [&](DataStore& back) { return back.request(eMsgGlobalSearch, &resp->results, &args); });
  // Without a store the response keeps just localID and key; nextTargetId is not set.
  if (searched == cacheMgr::storeRead::noStore) return false;
  for (st_msgGlobalSearch& hit : resp->results)
    dbMsgSearch::nameFromCaches(*_cache, hit.targetID, hit.info);
  resp->nextTargetId = target;
  return searched == cacheMgr::storeRead::done && target >= 0;
}

bool chatLogic::msgDetailSearch(void* request, void* response) {
  auto* req = static_cast<req_msgDetailSearch*>(request);
  auto* resp = static_cast<resp_msgDetailSearch*>(response);
  resp->localID = req->localID;
  resp->targetId = req->targetId;
  resp->key = req->key;
  std::string key = req->key;
  int64 target = req->targetId;
  int64 msgId = req->msgId;
  int32 count = req->count;
  int64 startTime = req->startTime;
  int64 endTime = req->endTime;
  std::vector<void*> outputs{&resp->msgs, &resp->senderInfos};
  std::vector<void*> args{&key, &target, &msgId, &count, &startTime, &endTime};
  const cacheMgr::storeRead searched = _cache->readStore(
      eMessageBack, req->targetId,
      [&](DataStore& back) { return back.request(eMsgDetailSearch, &outputs, &args); });
  if (searched == cacheMgr::storeRead::noStore) return false;
  // A group's senders are named by its member table.
  if (!tools::isGroup(req->targetId)) {
    for (auto& sender : resp->senderInfos)
      dbMsgSearch::nameFromCaches(*_cache, sender.first, sender.second);
  }
  // The position handed back is read from target, the second search argument, and not from msgId.
  resp->nextMsgId = target;
  return searched == cacheMgr::storeRead::done && target >= 0;
}

// Compares the conversation alone, so messages of one conversation count as equal and their order
// is left to the sort.
bool chatLogic::cmpByTargetId(const st_msgBean& a, const st_msgBean& b) {
  return a.targetID < b.targetID;
}

void chatLogic::msgImport(void* request, void* response) {
  auto* req = static_cast<req_msgImport*>(request);
  // Sorting works on a copy, which leaves the request's own list in its order.
  std::vector<st_msgBean> msgs = req->messages;
  // The loop below needs each conversation's messages side by side; the stable sort also keeps
  // them in the order the host gave.
  std::stable_sort(msgs.begin(), msgs.end(), cmpByTargetId);
  const msgConverter conv(msgConvert::kImportRow);
  // A conversation that cannot be written fails the import; the others are
  // still written.
  bool failed = false;
  size_t from = 0;
  // Each pass takes one run of equal targets: 7, 3, 7 is sorted to 3, 7, 7 and written as [0,1)
  // and [1,3). The inner loop takes at least one message, so from moves forward.
  while (from < msgs.size()) {
    const int64 target = msgs[from].targetID;
    std::vector<st_dbMessageBean> rows;
    size_t to = from;
    for (; to < msgs.size() && msgs[to].targetID == target; ++to)
      rows.push_back(conv.toRow(msgs[to]));
    if (!_cache->withStore(eMessage, target, [&](DataStore& store) {
          return store.request(eSetDatas, &rows, nullptr);
        }))
      failed = true;
    from = to;
  }
  // The response is optional. An empty import writes nothing and answers 0.
  if (response != nullptr)
    setRespCode(static_cast<_sdkrespcmd_base*>(static_cast<_sdkcmd_base*>(response)),
                failed ? -1 : 0);
}

// The pin is kept twice, in the recent contact and in the group's or buddy's own flag word. The
// recent contact is written first, and stays written when the group or buddy is not found.
void chatLogic::chatTop(void* request, void*) {
  auto* req = static_cast<req_chatTop*>(request);
  const bool pin = req->type != 0;
  st_dbReContactBean entry;
  entry.targetID = req->targetId;
  entry.lastMsgid = -1;
  entry.status = pin ? kEntryPinned : 0;
  _cache->setRecontact(entry);
  if (tools::isGroup(req->targetId)) {
    st_dbGroupBean group = _cache->getGroup(req->targetId);
    if (group.groupID == 0) return;
    // The level word is read, changed in one bit and written back, since it holds other bits that
    // must survive.
    group.level = withBit(group.level, kGroupPinned, pin);
    _cache->setGroup(group);
    return;
  }
  st_buddyBean buddy = _cache->getBuddy(req->targetId);
  // A page of -1 is taken as no such buddy, so no record is written for it.
  if (buddy.page == -1) return;
  buddy.isstar = withBit(buddy.isstar, kBuddyPinned, pin);
  _cache->setBuddy(buddy);
}

}  // namespace imsdk

// chatLogic: the file lists of conversations (one page of the file table;
// for a group after its changed pages were fetched from the server), the
// files behind chosen messages, and the file servers of other enterprises.
#include <map>
#include <unordered_set>
#include <vector>

#include "cacheMgr/cacheMgr.h"
#include "chatLogic/chatLogic.h"
#include "cmd/recFile.h"
#include "cmd/serverParams.h"
#include "common/tools.h"
#include "core/errCode.h"
#include "dbMgr/dbFile/dbFileInfo.h"
#include "dbMgr/dbFile/dbFileTsp.h"
#include "dbMgr/dbUser/dbServer.h"
#include "logic/DataMgr.h"
#include "logic/featureFrame.h"
#include "logic/logicMgr.h"
#include "logic/syncBounds.h"
#include "logic/syncWalk.h"
#include "net/netCmd.h"

namespace imsdk {

namespace {

using ::com::yox::im::ap::CommonListResult;
using ::com::yox::im::ap::EnterpriseImagelResult;
using ::com::yox::im::ap::GroupFileQueryResult;

// A backwards page from message 0 starts at the newest file.
const int64 kNewestFile = 0x0FFFFFFFFFFFFFFFLL;
// Rows of the server's group files.
const int32 kGroupFileOper = 0;
const int32 kFileTypeFile = 1;
const int32 kSrcGroupServer = 3;

// On the user's store sequence: the store of kind (and target).
DataStore* storeOf(IlogicMgr* logic, eDataType kind, int64 target) {
  return getLogicMgr(logic)->getDataMgr()->create(kind, target);
}

// On the store sequence: the files' table as its own store.
dbFileInfo* fileTable(IlogicMgr* logic) {
  return dynamic_cast<dbFileInfo*>(static_cast<Database*>(storeOf(logic, eFileInfo, 0)));
}

// The senders of group files by (group, sender): their member names.
using memberNames = std::map<std::pair<int64, int64>, std::string>;

// On the store sequence: the member names of the senders of rows' group
// files.
memberNames namesOfMembers(IlogicMgr* logic, const std::vector<st_dbFileInfoBean>& rows) {
  memberNames names;
  for (const st_dbFileInfoBean& row : rows) {
    if (!tools::isGroup(row.toID)) continue;
    auto key = std::make_pair(row.toID, row.fromID);
    if (names.count(key) != 0) continue;
    DataStore* members = storeOf(logic, eGroupMember, row.toID);
    names[key] = members != nullptr
                     ? members->getDataByType(eKeyUserId, row.fromID, eKeyMainName)
                     : std::string();
  }
  return names;
}

// The name of a file's sender as the conversation knows it: the member
// name in a group, else the buddy's name.
std::string senderName(cacheMgr* cache, const memberNames& members,
                       const st_dbFileInfoBean& row) {
  if (tools::isGroup(row.toID)) {
    auto it = members.find(std::make_pair(row.toID, row.fromID));
    return it != members.end() ? it->second : std::string();
  }
  return cache != nullptr ? cache->getBuddyName(row.fromID) : std::string();
}

st_Fileinfo fileInfoOf(cacheMgr* cache, const memberNames& members,
                       const st_dbFileInfoBean& row) {
  st_Fileinfo info;
  info.fromName = senderName(cache, members, row);
  info.isEncrypt = 1;
  info.fileID = row.msgID;
  info.userID = row.fromID;
  info.targetID = row.toID;
  info.fileSize = row.size;
  info.uploadTime = row.time;
  info.fileName = row.name;
  info.fileUrl = row.rpath;
  info.secretKey = row.secretKey;
  info.filePath = row.path;
  return info;
}

// A file the server lists for a group, as a row of the file table.
st_dbFileInfoBean rowOf(const ::com::yox::im::service::GroupFile& file) {
  st_dbFileInfoBean row;
  row.msgID = file.fileID;
  row.fromID = file.userID;
  row.toID = file.groupID;
  row.operType = kGroupFileOper;
  row.fileType = kFileTypeFile;
  row.name = file.fileName;
  row.size = file.fileSize;
  row.time = file.uploadTime;
  int64 seconds = file.uploadTime / 1000;
  row.y = tools::getYear(seconds);
  row.m = tools::getMonth(seconds);
  row.d = tools::getDay(seconds);
  row.srcType = kSrcGroupServer;
  row.rpath = file.fileUrl;
  row.secretKey = file.secretKey;
  return row;
}

// The first entry of the server's answer for one enterprise; false on a
// failed call, a refusal or no entry.
bool askEnterprise(IlogicMgr* logic, int64 entID, const char* tag,
                   ::com::yox::im::ap::OutSideEntInfo& entry) {
  st_getEnterpriseImages param;
  param.orgids.push_back(entID);
  EnterpriseImagelResult result;
  const remoteOp ask{net_cmd_getEnterpriseImages, tag, "getEntFServer failed!", ""};
  if (!runRemote(logic, ask, param, result, nullptr) || result.entInfos.empty()) return false;
  entry = result.entInfos.front();
  return true;
}

// The group's file pages: the answer's code tells the host, nothing is
// logged.
const remoteOp kPageStamps{net_cmd_getAllGroupFilePagesTimestamp, LogTagFileInfo, "", ""};
const remoteOp kPageFiles{net_cmd_getGroupFiles, LogTagFileInfo, "", ""};

}  // namespace

int chatLogic::getFileList(void* request, void* response) {
  auto* req = static_cast<req_getFileList*>(static_cast<_sdkcmd_base*>(request));
  auto* resp = static_cast<resp_getFileList*>(static_cast<_sdkrespcmd_base*>(response));
  fileListQuery query;
  query.toID = req->targetID;
  query.forwards = req->offsetFlag != 0;
  query.beginID = !query.forwards && req->msgBeginID == 0 ? kNewestFile : req->msgBeginID;
  query.count = req->msgOffset;
  std::vector<st_dbFileInfoBean> rows;
  memberNames names;
  bool opened = false;
  bool listed = false;
  _cache->onStores([&] {
    dbFileInfo* files = fileTable(_plogic);
    opened = files != nullptr;
    listed = opened && files->getFileList(query, rows) != 0;
    if (listed) names = namesOfMembers(_plogic, rows);
    return true;
  });
  if (!opened) return 0;
  if (!listed) {
    featureLog(_plogic, enlog_warn, LogTagFileInfo, " get filelist failed!!! ");
    return 0;
  }
  for (const st_dbFileInfoBean& row : rows)
    resp->_vt.push_back(fileInfoOf(_cache, names, row));
  return 1;
}

int chatLogic::getGroupFileList(void* request, void* response) {
  auto* req = static_cast<req_getFileList*>(static_cast<_sdkcmd_base*>(request));
  auto* resp = static_cast<_sdkrespcmd_base*>(response);
  int64 groupID = req->targetID;

  // What is stored: the page stamps and the ids of the group's files.
  std::vector<st_dbGroupTmstamp> storedStamps;
  std::vector<int64> storedIds;
  _cache->onStores([&] {
    if (DataStore* stamps = storeOf(_plogic, eFileTsp, 0))
      stamps->request(eGetDatas, &storedStamps, &groupID);
    if (DataStore* files = storeOf(_plogic, eFileInfo, 0))
      files->request(eGetFileIdByTarget, &storedIds, &groupID);
    return true;
  });
  std::map<int, int64> stored;
  for (const st_dbGroupTmstamp& s : storedStamps) stored[s.page] = s.timestamp;

  st_getAllGroupFilePagesTimestamp stampParam;
  stampParam.groupID = groupID;
  CommonListResult serverStamps;
  if (!runRemote(_plogic, kPageStamps, stampParam, serverStamps, nullptr).done) {
    setRespCode(resp, -1);
    return 0;
  }

  // A file list of more pages than one synchronisation takes is refused
  // with err_sdk_syncBound; the stored list is answered.
  if (serverStamps.list_i64.size() > syncBounds::kMaxPages) {
    featureLog(_plogic, enlog_warn, LogTagFileInfo,
               "group %lld file list of %zu pages refused: at most %zu pages",
               static_cast<long long>(groupID), serverStamps.list_i64.size(),
               syncBounds::kMaxPages);
    setRespCode(resp, err_sdk_syncBound);
    return getFileList(request, response);
  }
  std::vector<int> changed = pageStampDiff(stored, serverStamps.list_i64).changed;
  std::vector<st_dbGroupTmstamp> updates, inserts;
  std::unordered_set<int64> known(storedIds.begin(), storedIds.end());
  for (int page : changed) {
    st_getGroupFiles pageParam;
    pageParam.groupID = groupID;
    pageParam.page = static_cast<int16>(page + 1);
    GroupFileQueryResult pageFiles;
    remoteOutcome fetched = runRemote(_plogic, kPageFiles, pageParam, pageFiles, nullptr);
    if (!fetched) {
      // Not fetched or refused: the page keeps its rows and its old stamp,
      // so it is fetched again next time; the others go on.
      setRespCode(resp, fetched.code);
      continue;
    }
    std::vector<st_dbFileInfoBean> fresh;
    for (const auto& file : pageFiles.files) {
      if (!known.insert(file.fileID).second) continue;
      fresh.push_back(rowOf(file));
    }
    if (!fresh.empty()) {
      _cache->withStore(eFileInfo, 0, [&](DataStore& files) {
        return files.request(eSetDatas, &fresh, nullptr);
      });
    }
    st_dbGroupTmstamp stamp;
    stamp.groupid = groupID;
    stamp.page = page;
    stamp.timestamp = serverStamps.list_i64[static_cast<size_t>(page)];
    // Each (group, page) keeps one stamp: rewritten when stored, else added.
    (stored.count(page) != 0 ? updates : inserts).push_back(stamp);
  }
  if (!updates.empty() || !inserts.empty()) {
    _cache->withStore(eFileTsp, 0, [&](DataStore& stamps) {
      if (!updates.empty()) stamps.request(eUpdateDatas, &updates, nullptr);
      if (!inserts.empty()) stamps.request(eInsertDatas, &inserts, nullptr);
      return true;
    });
  }
  return getFileList(request, response);
}

int chatLogic::getFileInfos(void* request, void* response) {
  auto* req = static_cast<req_getFileInfos*>(static_cast<_sdkcmd_base*>(request));
  auto* resp = static_cast<resp_getFileInfos*>(static_cast<_sdkrespcmd_base*>(response));
  // A message of several files: each of them.
  std::vector<st_dbFileInfoBean> rows;
  memberNames names;
  bool opened = false;
  _cache->onStores([&] {
    dbFileInfo* files = fileTable(_plogic);
    opened = files != nullptr;
    if (!opened) return true;
    files->getMessageFiles(req->fileMsgIds, rows);
    names = namesOfMembers(_plogic, rows);
    return true;
  });
  if (!opened) return 0;
  for (const st_dbFileInfoBean& row : rows)
    resp->fileInfos[row.msgID] = fileInfoOf(_cache, names, row);
  return 0;
}

bool chatLogic::getSrvInfo(int64 entID, st_dbServerInfo& info) {
  ::com::yox::im::ap::OutSideEntInfo entry;
  if (!askEnterprise(_plogic, entID, LogTagOther, entry)) return false;
  info.serverInfo = entry.serverInfo;
  if (info.serverInfo.empty()) return false;
  info.srvName = entry.entName;
  return true;
}

std::string chatLogic::getEntFServer(int64 entID, bool bName) {
  ::com::yox::im::ap::OutSideEntInfo entry;
  if (!askEnterprise(_plogic, entID, LogTagEnt, entry)) return std::string();
  return bName ? entry.entName : entry.serverInfo;
}

}  // namespace imsdk

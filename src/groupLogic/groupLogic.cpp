// groupLogic: construction and what the group operations share - the cache,
// the stores, the stored stamps, the group row and the head-image checks.
#include "groupLogic/groupLogic.h"

#include "cacheMgr/cacheMgr.h"
#include "core/IClient.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbUtils.h"
#include "groupLogic/groupShared.h"
#include "logic/DataMgr.h"
#include "logic/logicMgr.h"

namespace imsdk {

groupLogic::groupLogic(IlogicMgr* logic) : _plogic(logic) {}

cacheMgr* groupLogic::cache() { return getCacheMgr(_plogic); }

bool groupLogic::onStores(std::function<bool()> task) {
  cacheMgr* c = cache();
  return c != nullptr && c->onStores(std::move(task));
}

DataStore* groupLogic::store(int kind, int64 targetID) {
  DataMgr* data = _plogic->getIClient()->getDataMgr();
  if (data == nullptr) return nullptr;
  // A store over a closed file (no user signed in) counts as none.
  bool members = kind == eGroupMember || kind == eGroupMemTsp;
  dbUtils* db = data->getHandle(members ? eGroupMemHandle : eUserHandle);
  if (db == nullptr || !db->isOpen()) return nullptr;
  return data->create(static_cast<eDataType>(kind), targetID);
}

void groupLogic::readStamps(STAMP_TYPE kind, std::map<std::string, int64>& stamps) {
  int type = kind;
  withStore(eTimestamp, 0, [&](DataStore& s) { return s.request(eGetDatas, &stamps, &type); });
}

bool groupLogic::readGroupRow(int64 groupID, st_dbGroupBean& row) {
  return withStore(eGroup, 0,
                   [&](DataStore& s) { return s.request(eGetData, &row, &groupID); });
}

namespace groupShared {

// The logic manager's head-image checks download into the shared head
// folder.
void checkMemberImage(IlogicMgr* logic, int64 groupID, int64 memberID,
                      const std::string& url) {
  if (logic != nullptr) getLogicMgr(logic)->checkGroupMemberHI_smail(groupID, memberID, url);
}

void checkBackgroundImage(IlogicMgr* logic, int64 groupID, const std::string& url) {
  if (logic != nullptr) getLogicMgr(logic)->checkTargetBkimg(groupID, url);
}

}  // namespace groupShared

}  // namespace imsdk

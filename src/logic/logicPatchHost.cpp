// logicPatchHost: the upgrade's view of the client, forwarded to the logic
// manager and the client's parts.
#include "logic/logicPatchHost.h"

#include "cmd/cmdTable.h"
#include "core/IClient.h"
#include "core/IPluginSlot.h"
#include "core/IlocalData.h"
#include "logic/logicMgr.h"

namespace imsdk {

// Each call goes through m_logic to the logic manager, the client, its local data or its plug-in
// slot, and nothing is cached between calls.
std::string logicPatchHost::getRootpath() { return m_logic->getIClient()->getRootpath(); }

int64 logicPatchHost::getUserId() {
  // Starts at 0, so a lookup that writes nothing yields user 0.
  long long id = 0;
  m_logic->getIClient()->getLData()->getLocalData(ld_userid, id);
  return id;
}

std::string logicPatchHost::getDbKey() {
  return m_logic->getIClient()->getLData()->getLocalData(ld_dbCryptKey);
}

void logicPatchHost::setDbPatch(int flag) { m_logic->setDbPatch(flag != 0); }

void logicPatchHost::notifyDbUpdate(int8 value) {
  void* record = m_logic->getIClient()->getCmdData(logic_cmd_dbUpdateNotifyer, false);
  if (record == nullptr) return;
  // The void pointer is taken as the base first, then cast down, so that any offset between the
  // two types is applied.
  auto* event = static_cast<resp_commonResult*>(static_cast<_sdkcmd_base*>(record));
  event->value_byte = value;
  m_logic->sendResponse(logic_cmd_dbUpdateNotifyer, event, false);
}

bool logicPatchHost::isNeedUpdataPluginDb() {
  // Without a plug-in slot there is nothing to upgrade, so the answer is false.
  IPluginSlot* slot = m_logic->getIClient()->getPluginSlot();
  return slot != nullptr && slot->isNeedUpdataPluginDb();
}

void logicPatchHost::updataPluginDb() {
  if (IPluginSlot* slot = m_logic->getIClient()->getPluginSlot()) slot->updataPluginDb();
}

void logicPatchHost::log(int level, const std::string& line) {
  // Passed as an argument of "%s", so a percent sign in the line is not read as a format.
  m_logic->getIClient()->loglog(static_cast<enlogLvl>(level), enlogm_comm, "other", "%s",
                                line.c_str());
}

}  // namespace imsdk

// netMgr: the network manager's entries without a transport.
#include "net/netMgr.h"

#include "cmd/recConfig.h"
#include "core/IClient.h"
#include "core/sdkPluginSlot.h"
#include "logic/IlogicMgr.h"
#include "net/iFileTrans.h"

namespace imsdk {

netMgr::netMgr(IClient* client)
    : m_client(client),
      m_hostStop(false),
      m_notifyLink(client, m_hostStop, [this](int64 now) { setLastHBTime(now); }),
      m_notifyChannel(&m_notifyLink) {
  iFileTrans::initLibrary();
}

netMgr::~netMgr() {}

bool netMgr::initialize() { return true; }

void netMgr::unInitialize() { m_notifyChannel.stopAndWait(); }

bool netMgr::getPreLoginData(st_preJsonResult&) { return false; }

void netMgr::startNotify() {
  if (m_hostStop.load()) return;
  if (m_client->getLogicMgr()->getLoginMode() != enLogin_onLine) return;
  m_notifyChannel.startNotify();
}

void netMgr::stopNotify() { m_notifyChannel.stopNotify(); }

bool netMgr::isNotifyRun() { return m_notifyChannel.isRun(); }

bool netMgr::sendRequst(unsigned short cmd, void* param, void* result) {
  if (isFileCmd(cmd)) return sendFileCmd(cmd, param, result);
  auto* slot = static_cast<sdkPluginSlot*>(m_client->getPluginSlot());
  bool done = slot->onServer(static_cast<short>(cmd), param, result);
  slot->process(pt_postServer, cmd, result, 0);
  return done;
}

}  // namespace imsdk

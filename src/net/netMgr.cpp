// netMgr: the network manager's entries without a transport.
#include "net/netMgr.h"

#include "cmd/recConfig.h"
#include "core/IClient.h"
#include "core/IlogicMgr.h"

namespace imsdk {

netMgr::netMgr(IClient* client, InetPluginHook* plugins)
    : m_client(client), m_plugins(plugins), m_hostStop(false), m_notifyRun(false) {}

netMgr::~netMgr() {}

bool netMgr::initialize() { return true; }

void netMgr::unInitialize() { stopNotify(); }

bool netMgr::getPreLoginData(st_preJsonResult&) { return false; }

void netMgr::startNotify() {
  if (m_hostStop.load()) return;
  if (m_client->getLogicMgr()->getLoginMode() != enLogin_onLine) return;
  // No notification transport yet: the channel cannot start.
}

void netMgr::stopNotify() { m_notifyRun.store(false); }

bool netMgr::isNotifyRun() { return m_notifyRun.load(); }

bool netMgr::sendRequst(unsigned short cmd, void* param, void* result) {
  bool done = m_plugins->onServer(static_cast<short>(cmd), param, result);
  m_plugins->postServer(cmd, result);
  return done;
}

}  // namespace imsdk

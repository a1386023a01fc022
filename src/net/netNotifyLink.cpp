// netNotifyLink: the request-path calls of the notification channel; see
// netNotifyLink.h.
#include "net/netNotifyLink.h"

#include "common/tools.h"
#include "core/CLockHelper.h"
#include "core/IClient.h"
#include "core/IlocalData.h"
#include "core/errCode.h"

namespace imsdk {

// The switch is kept by reference, so it must outlive the link; isManualStop then sees each later
// change.
netNotifyLink::netNotifyLink(IClient* client, const std::atomic<bool>& manualStop,
                             std::function<void(int64)> heartbeat)
    : m_client(client),
      m_manualStop(manualStop),
      m_heartbeat(std::move(heartbeat)),
      m_req(client),
      m_port(0) {}

netNotifyLink::~netNotifyLink() {}

bool netNotifyLink::pointAtLoginServer() {
  IlocalData* data = m_client->getLData();
  const std::string host = data->getLocalData(ld_login_address);
  long long port = 0;
  data->getLocalData(ld_login_port, port);
  // An unchanged address keeps the existing stack; a new host or port, or a missing stack, goes
  // through setServer.
  if (m_req.hasStack() && host == m_host && port == m_port) return true;
  m_host = host;
  m_port = static_cast<int>(port);
  return m_req.setServer(m_host, m_port);
}

bool netNotifyLink::testConn() {
  CLockHelper guard(&m_req.reqLock(), true);
  return pointAtLoginServer() && m_req.testConnLocked();
}

void netNotifyLink::resetReq() {
  CLockHelper guard(&m_req.reqLock(), true);
  // Without an open socket the stack is left as it is.
  if (m_req.isSocketOpen()) m_req.initThrift();
}

bool netNotifyLink::getNotifyMsgSize(int64 sessionID, const std::string& ticket,
                                     int64 notifyID, int64& count) {
  CLockHelper guard(&m_req.reqLock(), true);
  if (!pointAtLoginServer()) return false;
  // The answer lands in a local first, so a failed call leaves the caller's count untouched.
  int64 answer = 0;
  const reqChannel::callResult result = m_req.call([&](com::yox::im::ap::APServiceClient& c) {
    answer = c.getNotifyMsgSize(sessionID, ticket, notifyID);
  });
  if (result != reqChannel::call_ok) return false;
  count = answer;
  // An answer of -1 still returns true: pullOnly recognises the lost session by the count.
  m_req.setLastCode(answer == -1 ? err_sessionLost : err_ok);
  // Runs with the request lock held, so the callback may only take locks ordered after it, such as
  // m_hbLock.
  if (m_heartbeat) m_heartbeat(tools::get_Startmsec());
  return true;
}

}  // namespace imsdk

// netNotifyLink: the network manager's side of its notification channel
// (notifyHost): the client, the host's switch, and the request-path calls
// the channel makes - the probe before a start, the reset when a listening
// thread ends, and net_cmd_getNotifyMsgSize for the catch-up pull.
//
// The network manager does not carry the request channel yet, so these
// calls run on a request channel of the link's own, pointed at the login
// server of the session's local data (ld_login_address, ld_login_port);
// once it does, they become its testConn, resetReq, sendRequst(84) and
// getlastNetSuccCode. The count call behaves as the request path's row for
// net_cmd_getNotifyMsgSize: the last code becomes 1101 when the server
// answers -1 and 0 otherwise; a completed call stamps the heartbeat.
#ifndef IMSDK_NET_NETNOTIFYLINK_H
#define IMSDK_NET_NETNOTIFYLINK_H

#include <atomic>
#include <functional>
#include <string>

#include "common/imTypes.h"
#include "net/notifyHost.h"
#include "net/reqChannel.h"

namespace imsdk {

class IClient;

class netNotifyLink : public notifyHost {
 public:
  // manualStop is the owner's switch (cfg_notifyStatus); heartbeat is told
  // the time of every completed call. Neither is owned.
  netNotifyLink(IClient* client, const std::atomic<bool>& manualStop,
                std::function<void(int64)> heartbeat);
  virtual ~netNotifyLink();

  IClient* notifyClient() override { return m_client; }
  bool testConn() override;
  void resetReq() override;
  bool getNotifyMsgSize(int64 sessionID, const std::string& ticket, int64 notifyID,
                        int64& count) override;
  int getlastNetSuccCode() override { return m_req.lastCode(); }
  bool isManualStop() override { return m_manualStop.load(); }

  netNotifyLink(const netNotifyLink&) = delete;
  netNotifyLink& operator=(const netNotifyLink&) = delete;

 private:
  // Points the request channel at the session's login server when that
  // changed; false when it has no stack.
  bool pointAtLoginServer() IM_REQUIRES(m_req.reqLock());

  IClient* m_client;
  const std::atomic<bool>& m_manualStop;
  std::function<void(int64)> m_heartbeat;
  reqChannel m_req;
  std::string m_host IM_GUARDED_BY(m_req.reqLock());
  int m_port IM_GUARDED_BY(m_req.reqLock());
};

}  // namespace imsdk

#endif

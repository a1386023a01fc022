// netMgr: a client's network manager. The transports, the login calls and
// the notification channel arrive with the network layer; until then no
// server is reachable: calls that no plug-in serves fail, and the
// notification channel never runs.
#ifndef IMSDK_NET_NETMGR_H
#define IMSDK_NET_NETMGR_H

#include <atomic>

#include "core/InetMgr.h"
#include "net/InetPluginHook.h"

struct st_preJsonResult;

namespace imsdk {

class IClient;

class netMgr : public InetMgr {
 public:
  // plugins is offered every server call first; neither is owned.
  netMgr(IClient* client, InetPluginHook* plugins);
  virtual ~netMgr();

  // Prepares the network manager; false makes the client's start fail.
  bool initialize();
  // Stops the notification channel and closes the transport.
  void unInitialize();

  // Runs one pre-login with the area and mark set in result and fills the
  // rest of result from the answer; false when it fails (always, until the
  // network layer exists).
  bool getPreLoginData(st_preJsonResult& result);

  void startNotify() override;
  void stopNotify() override;
  bool isNotifyRun() override;
  bool sendRequst(unsigned short cmd, void* param, void* result) override;

  // The host-stop mark of cfg_notifyStatus: while set, no notification
  // channel starts.
  void setHostStop(bool stop) { m_hostStop.store(stop); }
  bool isHostStop() { return m_hostStop.load(); }

  netMgr(const netMgr&) = delete;
  netMgr& operator=(const netMgr&) = delete;

 private:
  IClient* m_client;
  InetPluginHook* m_plugins;
  std::atomic<bool> m_hostStop;
  std::atomic<bool> m_notifyRun;
};

}  // namespace imsdk

#endif

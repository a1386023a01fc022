// notifyChannel: a client's channel for the server's pushed notifications.
// It keeps the heartbeat time that the logic manager reads to choose
// between pulling and reconnecting, and tells the host about network
// changes (event logic_cmd_netNotifyer, 109), each change once. The
// long-polling thread and the catch-up pull are not part of it yet: the
// channel never starts, and a pull fetches nothing.
//
// Locking: the heartbeat has a lock of its own, taken after the network
// manager's request lock; the network-state flag is one atomic step, so
// notices from several threads report each change once.
#ifndef IMSDK_NET_NOTIFYCHANNEL_H
#define IMSDK_NET_NOTIFYCHANNEL_H

#include <atomic>

#include "common/imTypes.h"
#include "common/threadSafety.h"
#include "core/CLocker.h"

namespace imsdk {

class InetMgr;

class notifyChannel {
 public:
  // owner is the network manager; not owned.
  explicit notifyChannel(InetMgr* owner);
  virtual ~notifyChannel();

  // Starts the listening thread; false while the channel cannot listen.
  bool startNotify();
  // Tells the listening thread to end; does not wait for it.
  void stopNotify();
  // Asks how many notifications wait and fetches them.
  void pullNotifyMsg();
  bool isRun() const { return m_bRun.load(); }

  // Reports a network change to the host: state 0 up, -1 down, or the type
  // of a transport failure. Only changes are reported: an up notice while
  // the last one said up, or a down notice while it said down (or before
  // any up notice), posts nothing.
  void sendNetNotifer(signed char state);

  int64 getLastHBTime();
  // Stamps the heartbeat with now (a successful request or poll).
  void setLastHBTime(int64 now);

  notifyChannel(const notifyChannel&) = delete;
  notifyChannel& operator=(const notifyChannel&) = delete;

 private:
  std::atomic<bool> m_bRun;
  std::atomic<bool> m_bNetUp;  // the last notice posted said up
  InetMgr* m_pNetMgr;
  CLocker m_hbLock;
  int64 m_lastHBTime IM_GUARDED_BY(m_hbLock);
};

}  // namespace imsdk

#endif

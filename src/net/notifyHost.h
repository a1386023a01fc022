// notifyHost: what the notification channel needs of its owner, the
// network manager: the client, the request server's probe and reset, the
// server's count of waiting notifications, and the host's switch.
#ifndef IMSDK_NET_NOTIFYHOST_H
#define IMSDK_NET_NOTIFYHOST_H

#include <string>

#include "common/imTypes.h"

namespace imsdk {

class IClient;

class notifyHost {
 public:
  virtual IClient* notifyClient() = 0;
  // Whether a connection to the request server can be opened now.
  virtual bool testConn() = 0;
  // Closes and rebuilds the request connection when it is open.
  virtual void resetReq() = 0;
  // Network command net_cmd_getNotifyMsgSize through the request path:
  // true when the call completed, with the server's count of notifications
  // after notifyID in count (-1: the server no longer knows the session).
  virtual bool getNotifyMsgSize(int64 sessionID, const std::string& ticket, int64 notifyID,
                                int64& count) = 0;
  // The request path's last result code (1101 after a lost session).
  virtual int getlastNetSuccCode() = 0;
  // The host has switched notifications off by configuration.
  virtual bool isManualStop() = 0;

 protected:
  notifyHost() = default;
  ~notifyHost() = default;
};

}  // namespace imsdk

#endif

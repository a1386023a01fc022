// InetMgr: a client's network manager as the logic manager, the client
// manager and the plug-in slot see it.
#ifndef IMSDK_CORE_INETMGR_H
#define IMSDK_CORE_INETMGR_H

namespace imsdk {

class InetMgr {
 public:
  // Starts the notification channel, only while signed in online and not
  // stopped by the host.
  virtual void startNotify() = 0;
  virtual void stopNotify() = 0;
  virtual bool isNotifyRun() = 0;
  // Performs network command cmd with the server-parameter record param
  // and fills result; false when the call failed. Plug-ins are offered the
  // call first and see its result afterwards.
  virtual bool sendRequst(unsigned short cmd, void* param, void* result) = 0;

 protected:
  InetMgr() = default;
  ~InetMgr() = default;
};

}  // namespace imsdk

#endif

// InetMgr: a client's network manager as the rest of the engine sees it -
// the logic manager, the client manager, the plug-in slot and the
// notification channel. The slot order of the operations is fixed.
#ifndef IMSDK_CORE_INETMGR_H
#define IMSDK_CORE_INETMGR_H

namespace imsdk {

class IClient;

class InetMgr {
 public:
  // Serves network command cmd with its request record and fills result.
  // True when the call completed (result holds the answer, whose code may
  // still report a failure of the server); false without network, for a
  // number without a route, or when the transport failed. Plug-ins are
  // offered the call first and see every completed call afterwards.
  virtual bool sendRequst(unsigned short cmd, void* request, void* result) = 0;
  // Starts the notification channel, only while signed in online, with no
  // login under way, and not switched off by the host.
  virtual bool startNotify() = 0;
  virtual void stopNotify() = 0;
  // Time of the last heartbeat of the notification channel, in the time
  // base of tools::get_Startmsec.
  virtual long long getLastHBTime() = 0;
  virtual bool isNotifyRun() = 0;
  // Asks the server how many notifications wait and fetches them.
  virtual void pullNotifyMsg() = 0;
  // The result code of the latest request this thread made (each worker
  // reads the outcome of its own calls; a thread that made none reads the
  // latest of any thread): 0 after a successful open, the
  // server's code after a completed call, -1 after a transport failure,
  // err_sdk_srvCertInvalidat after a rejected server.
  virtual int getlastNetSuccCode() = 0;
  // Whether a call is under way and which command passed last (advisory,
  // for log lines).
  virtual bool isReqBusy() = 0;
  virtual short getCurMsg() = 0;
  virtual IClient* getIClient() = 0;
  // Hands out and takes back the notification record of a type.
  virtual void* getNotifyData(unsigned short type) = 0;
  virtual void freeNotifyData(unsigned short type, void* record) = 0;
  // The signed-in session ended or was lost, or a login is about to
  // replace the server's session: the notification channel stops and
  // nothing of it reports or posts any more; with tell the host hears
  // event 109 with type -1, unless -1 is the last it heard (one loss is
  // told once).
  virtual void stopForSessionEnd(bool tell) = 0;
  // The login session numbered session has ended: a server call of its
  // work in flight is cut short (it fails at once), so that nothing of the
  // end waits for the server's answer to it.
  virtual void cutCalls(unsigned int session) = 0;
  // The host's word on the network (cfg_netStatus): while it says there is
  // none, every server call, transfer and catch-up pull is refused without
  // going out (err_net) and the notification channel does not start.
  virtual void setHostNetwork(bool up) = 0;
  virtual bool hostNetworkOff() = 0;

 protected:
  InetMgr() = default;
  ~InetMgr() = default;
};

}  // namespace imsdk

#endif

// IPluginSlot: the services a client offers its plug-ins - channels,
// timers, server calls, logging, command records, paths and session values.
// The slot order of the operations is fixed: plug-ins are built separately
// against this declaration.
#ifndef IMSDK_CORE_IPLUGINSLOT_H
#define IMSDK_CORE_IPLUGINSLOT_H

#include <string>

#include "core/sdkEnums.h"

namespace imsdk {

class IPlugin;

class IPluginSlot {
 public:
  // Accepts a plug-in whose range lies above 160 and overlaps no other.
  // (The older core's slot: above 155, and it has no unregPlugin.)
  virtual bool regPlugin(IPlugin* plugin) = 0;
#ifndef IM_LEGACY
  virtual bool unregPlugin(IPlugin* plugin) = 0;
#endif
  virtual IPlugin* getPlugin(std::string& name) = 0;
  virtual int getMaxCmd() = 0;
  virtual long long getSessionID() = 0;
  virtual std::string getTicket() = 0;
  virtual enNetStat getNetStat() = 0;
  // True when a login port is stored; port is 0 otherwise.
  virtual bool getLoginAddress(std::string& address, unsigned short& port) = 0;
  // Posting to the client's channels; 0 when nothing was posted.
  virtual int sendtoReponse(short cmd, void* data, int len, bool sync) = 0;
  virtual int sendtoOther(short cmd, void* data, int len, bool sync) = 0;
  virtual int sendtoDb(short cmd, void* data, int len, bool sync) = 0;
  virtual int sendtoNet(short cmd, void* data, int len, bool sync) = 0;
  // Timer expiries reach the logic manager, not the plug-in.
  virtual int setTimer(int ms, bool repeat) = 0;
  virtual void killTimer(short id) = 0;
  virtual bool sendToServer(unsigned short cmd, void* param, void* result) = 0;
  // Formats one message and logs it through the client, as text.
  virtual void loglog(enlogLvl lvl, enLogModel model, const char* tag, const char* format, ...)
      __attribute__((format(printf, 5, 6))) = 0;
  // Records of the engine's commands, from and back to the client's pools.
  virtual void* getCommonCmdData(unsigned short cmd, bool bisReq) = 0;
  virtual void freeCommonCmdata(unsigned short cmd, void* record, bool bisReq) = 0;
  // Routed by range to the plug-in that owns cmd.
  virtual bool freeData(unsigned short cmd, void* record) = 0;
  virtual void* transData(unsigned short cmd, void* data, int len) = 0;
  virtual void trans_reqAndroid(void* a, unsigned short cmd, void* b) = 0;
  virtual void trans_respAndroid(void* a, void* b, unsigned short cmd, void* c) = 0;
  virtual std::string getRootPath() = 0;
  virtual std::string getDbPath() = 0;
  virtual std::string getDbKey() = 0;
  virtual bool isNeedUpdataPluginDb() = 0;
  virtual void updataPluginDb() = 0;
  virtual void initPluginDb(bool flag) = 0;
#ifdef IM_LEGACY
  // Asks every registered plug-in to close its database.
  virtual void unInitPluginDb() = 0;
#endif
  virtual int getClientID() = 0;
#ifndef IM_LEGACY
  // A command of the plug-in that its stage could not post on (the
  // channel refused it): the engine answers it as it answers its own in
  // that case - err_sdk_busy while the client runs, err_sdk_cancle once it
  // stops - with the command's answer record and the request's localID,
  // and gives the request record (data: the innerMsg carrying it, or null
  // with len 0) back to the plug-in. Appended: a plug-in built before it
  // never calls it.
  virtual void refuseUnposted(unsigned short cmd, void* data, unsigned int len) = 0;
  // The engine's login session now, never 0: a number that changes when a
  // user's session begins or ends (kPluginSessionEnd). A plug-in whose
  // files were opened in the session now current stamps each command it
  // forwards with it (innerMsg::session), and 0 (sent signed out) when its
  // files are of none; the engine answers a command stamped with a session
  // that has ended as cancelled, before the next login's answer, and a
  // plug-in's push (an answer it posts on its own, localID 0) stamped so
  // never reaches the host after that session's end. Appended, as
  // refuseUnposted.
  virtual unsigned int loginSession() = 0;
#endif

 protected:
  IPluginSlot() = default;
  ~IPluginSlot() = default;
};

}  // namespace imsdk

#endif

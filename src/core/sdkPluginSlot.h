// sdkPluginSlot: a client's plug-in slot. It registers the plug-ins that
// the loader creates for the client, offers them every message of the
// client's channels stage by stage, routes commands to the plug-in whose
// range holds them, implements IPluginSlot over the client, and serves the
// network manager as its InetPluginHook.
#ifndef IMSDK_CORE_SDKPLUGINSLOT_H
#define IMSDK_CORE_SDKPLUGINSLOT_H

#include <map>
#include <string>
#include <vector>

#include "core/CLocker.h"
#include "core/IPlugin.h"
#include "core/IPluginSlot.h"
#include "net/InetPluginHook.h"

namespace imsdk {

class IClient;

// Processing stages, each with its IPlugin operation.
enum processtype {
  pt_net = 0,           // onNetRequest, "net" thread
  pt_db = 1,            // onDb, "dataBase" threads
  pt_notify = 2,        // onNotify, "notify" thread
  pt_request = 3,       // onRequest, "request" thread
  pt_other = 4,         // onOther, "other" threads
  pt_preResponse = 5,   // onpreResponse, as a response is made for the host
  pt_postResponse = 6,  // onpostRespnse, after it, before the release
  pt_postServer = 7,    // onpostServer, after every server call
};

class sdkPluginSlot : public IPluginSlot, public InetPluginHook {
 public:
  explicit sdkPluginSlot(IClient* client);
  virtual ~sdkPluginSlot();

  bool regPlugin(IPlugin* plugin) override;
#ifndef IM_LEGACY
  bool unregPlugin(IPlugin* plugin) override;
#endif
  IPlugin* getPlugin(std::string& name) override;
  int getMaxCmd() override;
  long long getSessionID() override;
  std::string getTicket() override;
  enNetStat getNetStat() override;
  bool getLoginAddress(std::string& address, unsigned short& port) override;
  int sendtoReponse(short cmd, void* data, int len, bool sync) override;
  int sendtoOther(short cmd, void* data, int len, bool sync) override;
  int sendtoDb(short cmd, void* data, int len, bool sync) override;
  int sendtoNet(short cmd, void* data, int len, bool sync) override;
  int setTimer(int ms, bool repeat) override;
  void killTimer(short id) override;
  bool sendToServer(unsigned short cmd, void* param, void* result) override;
  void loglog(enlogLvl lvl, enLogModel model, const char* tag, const char* format,
              ...) override __attribute__((format(printf, 5, 6)));
  void* getCommonCmdData(unsigned short cmd, bool bisReq) override;
  void freeCommonCmdata(unsigned short cmd, void* record, bool bisReq) override;
  bool freeData(unsigned short cmd, void* record) override;
  void* transData(unsigned short cmd, void* data, int len) override;
  void trans_reqAndroid(void* a, unsigned short cmd, void* b) override;
  void trans_respAndroid(void* a, void* b, unsigned short cmd, void* c) override;
  std::string getRootPath() override;
  std::string getDbPath() override;
  std::string getDbKey() override;
  bool isNeedUpdataPluginDb() override;
  void updataPluginDb() override;
  void initPluginDb(bool flag) override;
#ifdef IM_LEGACY
  void unInitPluginDb() override;
#endif
  int getClientID() override;
#ifndef IM_LEGACY
  void refuseUnposted(unsigned short cmd, void* data, unsigned int len) override;
  unsigned int loginSession() override;
#endif

  // The first registered plug-in whose range holds cmd, or null.
  IPlugin* getPlugin(unsigned short cmd);
  // Runs one stage over every registered plug-in, in registration order.
  // Stages 0 to 4: true when at least one plug-in handled the message.
  bool process(processtype stage, unsigned short cmd, void* data, int len);
  // InetPluginHook: offers a server call to the plug-ins (true when one
  // served it); runs the post-server stage over a call's result.
  bool onServer(short cmd, void* param, void* result) override;
  void postServer(unsigned short cmd, void* result) override;
  // Number of registered plug-ins.
  size_t count();
  // Tells every registered plug-in, in registration order, that the login
  // session ended ended (kPluginSessionEnd); returns once each has heard.
  void endSession(unsigned int ended);
#ifndef IM_LEGACY
  // A plug-in's optional entry points, given by the loader after
  // regPlugin (null where the library has none).
  struct entries {
    pluginAnsweredAsFunc answeredAs;
    pluginAnswerRecordFunc answerRecord;
  };
  void setEntries(IPlugin* plugin, const entries& optional);
  // The number under which the answers of cmd go out, as its owner's entry
  // point says; cmd itself when no plug-in owns it or its owner has none.
  unsigned short answeredAs(unsigned short cmd);
  // A new response record of cmd from the plug-in that owns it (given back
  // through freeData), or null when it names none.
  void* answerRecord(unsigned short cmd);
#endif

  sdkPluginSlot(const sdkPluginSlot&) = delete;
  sdkPluginSlot& operator=(const sdkPluginSlot&) = delete;

 private:
  // The i-th registered plug-in, or null past the end. The list may change
  // between two calls (a plug-in registered during a stage is called too).
  IPlugin* at(size_t i);
  // Runs one stage operation on one plug-in.
  static bool runStage(IPlugin* plugin, processtype stage, unsigned short cmd, void* data,
                       unsigned int len);

  IClient* m_client;
  CLocker m_lock;  // never held while a plug-in runs
  std::vector<IPlugin*> m_plugins IM_GUARDED_BY(m_lock);
#ifndef IM_LEGACY
  std::map<IPlugin*, entries> m_entries IM_GUARDED_BY(m_lock);
  // The optional entry points of cmd's owner (none when it has no owner).
  entries entriesOf(unsigned short cmd);
#endif
};

}  // namespace imsdk

#endif

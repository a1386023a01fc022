// logicMgr: a client's logic manager, the end of the "request", "notify",
// "dataBase", "net" and "other" channels. The command handlers arrive with
// the feature logic; until a command has one, the manager answers it once,
// under its own number and localID, with err_sdk_noAchieve.
#ifndef IMSDK_LOGIC_LOGICMGR_H
#define IMSDK_LOGIC_LOGICMGR_H

#include "cmd/recBase.h"
#include "common/imTypes.h"
#include "core/IlogicMgr.h"

namespace imsdk {

class IClient;

class logicMgr : public IlogicMgr {
 public:
  // The first construction in the process fills the command tables, seeds
  // the C library's random generator and builds the pinyin table; it must
  // happen before any client's channels run.
  explicit logicMgr(IClient* client);
  virtual ~logicMgr();

  int onRequest(unsigned short cmd, void* data, unsigned int len, bool bsync) override;
  int onNotify(unsigned short cmd, void* data, unsigned int len, bool bsync) override;
  int onOther(unsigned short cmd, void* data, unsigned int len, bool bsync) override;
  int onDb(unsigned short cmd, void* data, unsigned int len, bool bsync) override;
  int onNetRequest(unsigned short cmd, void* data, unsigned int len, bool bsync) override;
  void onTimer(short id) override;
  std::string getPath(short kind) override;
  enLoginMode getLoginMode() override;
  bool isUpdate() override;
  void* getCmdData(unsigned short cmd, bool bisReq) override;

  // Posts a response record to the "reponse" channel as an innerMsg of the
  // record and its getSize. A null record posts the command alone.
  void sendResponse(unsigned short cmd, _sdkrespcmd_base* resp, bool bsync);
  int32 getDeviceType() { return m_deviceType; }
  int32 getLanguage() { return m_language; }

  logicMgr(const logicMgr&) = delete;
  logicMgr& operator=(const logicMgr&) = delete;

 private:
  // Answers a host command that has no handler with code, then gives its
  // request record back to the pool.
  void answerUnhandled(unsigned short cmd, void* data, unsigned int len, int32 code);

  IClient* m_client;
  int32 m_deviceType;
  int32 m_language;
};

}  // namespace imsdk

#endif

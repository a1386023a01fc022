// IlogicMgr: the logic manager as the client's channel workers, the record
// pools and the C interface see it. Every channel entry takes one message
// (the payload is an innerMsg when len is not 0) and the sender's
// synchronous flag; its result is passed on to the dispatcher, which
// ignores it.
#ifndef IMSDK_CORE_ILOGICMGR_H
#define IMSDK_CORE_ILOGICMGR_H

#include <string>

#include "core/sdkEnums.h"

namespace imsdk {

class IlogicMgr {
 public:
  virtual int onRequest(unsigned short cmd, void* data, unsigned int len, bool bsync) = 0;
  virtual int onNotify(unsigned short cmd, void* data, unsigned int len, bool bsync) = 0;
  virtual int onOther(unsigned short cmd, void* data, unsigned int len, bool bsync) = 0;
  virtual int onDb(unsigned short cmd, void* data, unsigned int len, bool bsync) = 0;
  virtual int onNetRequest(unsigned short cmd, void* data, unsigned int len, bool bsync) = 0;
  // Expiry of one of the client's timers; ids it did not start are ignored.
  virtual void onTimer(short id) = 0;
  // A folder of the signed-in user, in the engine's text coding; "" before
  // a user signed in.
  virtual std::string getPath(short kind) = 0;
  virtual enLoginMode getLoginMode() = 0;
  // True while the post-login data update runs.
  virtual bool isUpdate() = 0;
  // A new record of the command (request when bisReq), owned by the
  // caller, or null.
  virtual void* getCmdData(unsigned short cmd, bool bisReq) = 0;

 protected:
  IlogicMgr() = default;
  ~IlogicMgr() = default;
};

}  // namespace imsdk

#endif

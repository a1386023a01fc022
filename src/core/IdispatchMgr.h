// IdispatchMgr: posting to a client's six worker channels. Each operation
// copies data and length into the channel, so a record travels as an
// innerMsg; the result is 0 when nothing was posted.
#ifndef IMSDK_CORE_IDISPATCHMGR_H
#define IMSDK_CORE_IDISPATCHMGR_H

namespace imsdk {

class IdispatchMgr {
 public:
  virtual int sendtoRequest(short cmd, void* data, int len, bool bsync,
                            int value) = 0;  // "request"
  virtual int sendtoNotifyer(short cmd, void* data, int len, bool bsync,
                             int value) = 0;  // "notify"
  virtual int sendtoReponse(short cmd, void* data, int len, bool bsync,
                            int value) = 0;  // "reponse"
  virtual int sendtoOther(short cmd, void* data, int len, bool bsync,
                          int value) = 0;  // "other"
  virtual int sendtoDb(short cmd, void* data, int len, bool bsync,
                       int value) = 0;  // "dataBase"
  virtual int sendtoNet(short cmd, void* data, int len, bool bsync, int value) = 0;  // "net"

 protected:
  IdispatchMgr() = default;
  ~IdispatchMgr() = default;
};

}  // namespace imsdk

#endif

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

  // "reponse" in two steps, for a sender whose post must stay in order with
  // a lock of its own (a stop that ends what it reports): reponseStage runs
  // the plug-ins' stage, with no lock held; offerReponse then posts only if
  // a slot is free now and never waits, so it may run under that lock.
  // offerReponse: >0 posted; 0 refused for good (a stop), the record stays
  // the caller's; -1 full now, offer again after a pause outside the lock.
  // The defaults suit a "reponse" that never holds a sender back: no stage,
  // and an offer that is a post.
  virtual void reponseStage(short, void*, int) {}
  virtual int offerReponse(short cmd, void* data, int len) {
    return sendtoReponse(cmd, data, len, false, 0);
  }

 protected:
  IdispatchMgr() = default;
  ~IdispatchMgr() = default;
};

}  // namespace imsdk

#endif

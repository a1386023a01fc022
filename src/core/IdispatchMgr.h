// IdispatchMgr: posting to a client's six worker channels. Each operation
// copies data and length into the channel, so a record travels as an
// innerMsg; the result is 0 when nothing was posted.
//
// "reponse", the way to the host, never holds a sender back: what its ring
// cannot take waits in its overflow, in order, and a post to it is always
// asynchronous (bsync is not waited for). The sources that can wait - the
// push listener, the offline pull - hold back while the overflow is above
// its bound (holdWhileHostBehind); a source on a worker that others queue
// behind (a catch-up pull) stops early instead (hostBehind).
#ifndef IMSDK_CORE_IDISPATCHMGR_H
#define IMSDK_CORE_IDISPATCHMGR_H

#include <functional>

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
  // the plug-ins' stage, with no lock held; offerReponse then posts without
  // the stage, and never waits, so it may run under that lock.
  // offerReponse: >0 posted; 0 refused for good (a stop), the record stays
  // the caller's. The defaults: no stage, and an offer that is a post.
  virtual void reponseStage(short, void*, int) {}
  virtual int offerReponse(short cmd, void* data, int len) {
    return sendtoReponse(cmd, data, len, false, 0);
  }
  // Takes the messages still queued on "dataBase", "net" and "other" (whose
  // messages carry the session they were made in) for which pick is true
  // off their channels and hands each to give, on the calling thread, with
  // no lock held. How many.
  virtual int withdrawQueued(const std::function<bool(unsigned short, void*, int)>& pick,
                             const std::function<void(unsigned short, void*, int)>& give) {
    (void)pick;
    (void)give;
    return 0;
  }
  // The login session ended ended: every plug-in hears of it
  // (kPluginSessionEnd), on the calling thread, which holds no engine lock.
  // The default: there are no plug-ins.
  virtual void pluginSessionEnd(unsigned int ended) { (void)ended; }
  // What waits for the host beyond its ring is above its bound.
  virtual bool hostBehind() { return false; }
  // Holds the calling source, holding no engine lock, while what waits for
  // the host beyond its ring is above its bound and still() says it is still
  // wanted; returns at once when the host keeps up. who names the source
  // in the log.
  virtual void holdWhileHostBehind(const char* who, const std::function<bool()>& still) {
    (void)who;
    (void)still;
  }

 protected:
  IdispatchMgr() = default;
  ~IdispatchMgr() = default;
};

}  // namespace imsdk

#endif

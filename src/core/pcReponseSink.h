// pcReponseSink: the response sink of a client of the C interface. It hands
// each response to the synchronous caller waiting for it or to the host's
// callback, and afterwards returns the record to its owner.
#ifndef IMSDK_CORE_PCREPONSESINK_H
#define IMSDK_CORE_PCREPONSESINK_H

#include "common/imTypes.h"
#include "common/threadSafety.h"
#include "core/CLocker.h"
#include "core/IReponseSink.h"

class imMsgCallBack;

namespace imsdk {

class pcReponseSink : public IReponseSink {
 public:
  pcReponseSink();
  virtual ~pcReponseSink();

  void setCallBack(imMsgCallBack* callback);
  // No call into the host starts after this returns (the exit-time stop
  // calls it first). The number of calls still inside the host's code.
  int detach();
  // Delivers one response, to the synchronous caller it answers or to the
  // callback: 1, or 0 when the callback is detached (nothing delivered).
  int onReponse(IClient* client, unsigned short cmd, void* msg, void* a, void* b) override;
  // Returns the record of a delivered response to its owner.
  void releaseReponse(IClient* client, unsigned short cmd, void* msg);

  // Returns a response record to its owner: the client's response pool, or
  // for commands from 161 up the plug-in that owns the command. Records of
  // logic_cmd_reContactList go back only when their flag holds the bit 4
  // (the others are lent from elsewhere). msg is null or an innerMsg.
  static void releaseRecord(IClient* client, unsigned short cmd, void* msg);
  // Logs the answer of a synchronous caller released unanswered, which
  // the waits took and dropped.
  static void logDropped(IClient* client, unsigned short cmd, int64 localID);

  pcReponseSink(const pcReponseSink&) = delete;
  pcReponseSink& operator=(const pcReponseSink&) = delete;

 private:
  // The callback for one call into the host, counted until leaveHost();
  // null once detached.
  imMsgCallBack* enterHost();
  void leaveHost();

  // Never held across anything: only the callback pointer and the count of
  // calls inside the host.
  CLocker m_hostLock;
  imMsgCallBack* call_back IM_GUARDED_BY(m_hostLock);  // not owned
  int m_inHost IM_GUARDED_BY(m_hostLock);
};

}  // namespace imsdk

#endif

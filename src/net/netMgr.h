// netMgr: a client's network manager. The transports and the login calls
// arrive with the network layer; until then calls that no plug-in serves
// fail. The notification channel runs (netMgrNotify.cpp, notifyChannel.h).
#ifndef IMSDK_NET_NETMGR_H
#define IMSDK_NET_NETMGR_H

#include <atomic>
#include <map>

#include "common/imTypes.h"
#include "common/threadSafety.h"
#include "core/CLocker.h"
#include "net/InetMgr.h"
#include "net/fileTaskTable.h"
#include "net/netNotifyLink.h"
#include "net/notifyChannel.h"
#include "net/regetMgr.h"

struct st_preJsonResult;
struct st_recvFileParam;
struct st_recvFileResult;
struct st_sendFilesParam;
struct st_sendFilesResult;
struct st_fileCancle;

namespace imsdk {

class IClient;

class netMgr : public InetMgr {
 public:
  explicit netMgr(IClient* client);
  virtual ~netMgr();

  // Prepares the network manager; false makes the client's start fail.
  bool initialize();
  // Stops the notification channel and closes the transport.
  void unInitialize();

  // Runs one pre-login with the area and mark set in result and fills the
  // rest of result from the answer; false when it fails (always, until the
  // network layer exists).
  bool getPreLoginData(st_preJsonResult& result);

  void startNotify() override;
  void stopNotify() override;
  bool isNotifyRun() override;
  bool sendRequst(unsigned short cmd, void* param, void* result) override;
  bool isReqBusy() override { return false; }
  int getCurMsg() override { return -1; }
  int getlastNetSuccCode() override { return 0; }

  // The host-stop mark of cfg_notifyStatus: while set, no notification
  // channel starts.
  void setHostStop(bool stop) { m_hostStop.store(stop); }
  bool isHostStop() { return m_hostStop.load(); }

  // ---- File transfers (netMgrFile.cpp) ----------------------------------
  // Downloads (171) and uploads (172) run on the calling worker thread,
  // outside every lock of the remote calls; a cancel (174) from another
  // worker reaches them through the task table of their direction (bUp:
  // uploads). Each entry borrows the transfer's cancel flag.
  void addFileTask(bool bUp, int64& localID, std::atomic<bool>* cancel);
  // Removes the entry; the cancel flag it pointed to, false when none.
  bool delFileTask(bool bUp, int64& localID);
  // Sets the running transfer's cancel flag; nothing when none runs.
  void cancleFileTask(bool bUp, int64& localID);
  // The running transfer's cancel flag, or null.
  void* getFileTask(bool bUp, int64& localID);
  bool onRecvFile(st_recvFileParam* param, st_recvFileResult* result);
  bool onSendFile(st_sendFilesParam* param, st_sendFilesResult* result);
  bool onCancleFile(st_fileCancle* param, void* result);

  // Peer-to-peer task ids to local ids (no peer-to-peer transfer is ever
  // started, so the map stays empty in practice).
  void addLocalID(int64 localID, int64 taskID);
  int64 getLocalIDFromTask(int64 taskID);
  int64 getTaskFromLocalID(int64 localID);

  // ---- Notification channel and records (netMgrNotify.cpp) ----------------
  // A fresh record of a notification type's shape, or null for a type
  // without one; the consumer returns it with freeNotifyData.
  void* getNotifyData(unsigned short type);
  void freeNotifyData(int type, void* record) override;
  // The catch-up pull (starts the channel when it is not running).
  void pullNotifyMsg();
  // The heartbeat: the last poll sent or the last completed request.
  int64 getLastHBTime();
  void setLastHBTime(int64 ms);
  notifyChannel& notifier() { return m_notifyChannel; }
  // ---- end of the notification block --------------------------------------

  netMgr(const netMgr&) = delete;
  netMgr& operator=(const netMgr&) = delete;

 private:
  // 171, 172, 174 and 180: served by sendFileCmd, not by the server.
  static bool isFileCmd(unsigned short cmd);
  bool sendFileCmd(unsigned short cmd, void* param, void* result);
  fileTaskTable& tasks(bool bUp) { return bUp ? m_upTasks : m_downTasks; }

  IClient* m_client;
  std::atomic<bool> m_hostStop;

  // Notification channel: the link before the channel, which uses it until
  // its listening threads have ended.
  netNotifyLink m_notifyLink;
  notifyChannel m_notifyChannel;

  // File transfers.
  fileTaskTable m_upTasks;
  fileTaskTable m_downTasks;
  CLocker m_taskLock;
  std::map<int64, int64> m_taskLocalIds IM_GUARDED_BY(m_taskLock);
  regetMgr m_reget;
};

}  // namespace imsdk

#endif

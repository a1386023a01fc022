// netMgr: a client's single gateway to the access server. Every network
// command goes through sendRequst: the file-transfer commands are served on
// the calling thread (netMgrFile.cpp); every other command is offered to
// the plug-ins first, holding no lock, then served by the request channel
// under the request lock. A transport failure rebuilds the channel's stack; a
// failed command numbered 2 or more probes the connection (at most once
// per kProbeSpacingMs after a failed probe) and, when the probe succeeds,
// runs once more - but only when its request provably never reached the
// server, or the call only reads: a change the server may have made is
// never asked for twice. A successful first attempt stamps the notification
// heartbeat; every completed call is shown to the plug-ins afterwards.
//
// It is also the owner its notification channel works through
// (notifyHost): the channel probes the request server before a start,
// resets the request connection when a listening thread ends, and asks
// for the count of waiting notifications (net_cmd_getNotifyMsgSize) with
// sendRequst, like every other call.
//
// Locks, in the order they are taken: m_notifyLock (start and stop of the
// notification channel, and a pull's decisions before and after its calls,
// never across them), the request channel's request lock (the connection's
// turn, held across its one call and nothing else), the notification
// channel's heartbeat lock. Nobody enters a call or a plug-in's stage
// holding any of them. The
// request lock is not re-entrant: a plug-in must not call sendRequst from
// its server hook.
#ifndef IMSDK_NET_NETMGR_H
#define IMSDK_NET_NETMGR_H

#include <atomic>
#include <map>
#include <string>

#include "common/imTypes.h"
#include "common/threadSafety.h"
#include "core/CLocker.h"
#include "core/InetMgr.h"
#include "net/InetPluginHook.h"
#include "net/fileTaskTable.h"
#include "net/notifyChannel.h"
#include "net/notifyHost.h"
#include "net/regetMgr.h"
#include "net/reqChannel.h"

struct st_preJsonResult;
struct st_recvFileParam;
struct st_recvFileResult;
struct st_sendFilesParam;
struct st_sendFilesResult;
struct st_fileCancle;

namespace imsdk {

class IClient;

class netMgr : public InetMgr, public notifyHost {
 public:
  // After a failed probe, no new probe before this many milliseconds.
  static constexpr int64 kProbeSpacingMs = 10000;
  // True when a failed call at now may probe: more than kProbeSpacingMs
  // after the last failed probe (or the initialisation) at lastTest.
  static bool probeDue(int64 now, int64 lastTest) { return now - lastTest > kProbeSpacingMs; }

  // plugins is offered every server call first; neither is owned.
  netMgr(IClient* client, InetPluginHook* plugins);
  virtual ~netMgr();

  // Prepares the network manager; false makes the client's start fail.
  // Before it the notification channel neither starts nor pulls.
  bool initialize();
  // Stops the notification channel (logging "notify closed" once its
  // thread has ended) and closes the request connection. From then on,
  // until the next initialize, the channel neither starts nor pulls: a
  // caller that comes late (a job of the client's last moments, its check
  // timer) finds it closed.
  void unInitialize();

  // The client stops, before its channels drain (the manager says so first):
  // every call from now on is refused at once, so a loop of calls inside a
  // job ends at its next call; the call in flight is released (its reads
  // end within about a second) and running file transfers are cancelled;
  // the notification channel is closed and told to stop, without waiting
  // for its thread - unInitialize waits. Until the next initialize.
  void beginStop() IM_EXCLUDES(m_notifyLock);

  // Runs one pre-login for the client manager's cfg_loginExData with the
  // area and mark set in result, fills the rest of result from the answer
  // and moves the request channel to the server it names; false when the
  // pre-login fails.
  bool getPreLoginData(st_preJsonResult& result);
  // notifyHost: the client; closes and rebuilds the request connection
  // when it is open; probes whether the current server can be reached;
  // the count of notifications after notifyID through sendRequst; the
  // host's switch.
  IClient* notifyClient() override { return m_pClient; }
  void resetReq() override;
  bool testConn() override;
  bool getNotifyMsgSize(int64 sessionID, const std::string& ticket, int64 notifyID,
                        int64& count) IM_EXCLUDES(m_notifyLock) override;
  bool isManualStop() override { return m_ManualStop.load(); }

  // Enters a call to the server: the caller holds none of this manager's
  // locks (nor any other engine lock; the lock ledger checks that).
  bool sendRequst(unsigned short cmd, void* request, void* result)
      IM_EXCLUDES(m_notifyLock, m_reqChannel.reqLock()) override;
  bool startNotify() override;
  void stopNotify() IM_EXCLUDES(m_notifyLock) override;
  void stopForSessionEnd(bool tell) IM_EXCLUDES(m_notifyLock) override;
  void cutCalls(unsigned int session) IM_EXCLUDES(m_flightLock) override;
  void setHostNetwork(bool up) override { m_hostNoNet.store(!up); }
  bool hostNetworkOff() override { return m_hostNoNet.load(); }
  long long getLastHBTime() override;
  bool isNotifyRun() override;
  void pullNotifyMsg() IM_EXCLUDES(m_notifyLock) override;
  int getlastNetSuccCode() override;
  bool isReqBusy() override { return m_bReqBusy.load(); }
  short getCurMsg() override { return m_curMsg.load(); }
  IClient* getIClient() override { return m_pClient; }
  // No notification records are handed out until the notification channel
  // receives them.
  void* getNotifyData(unsigned short type) override;
  void freeNotifyData(unsigned short type, void* record) override;

  // The host-stop mark of cfg_notifyStatus: while set, startNotify refuses.
  void setHostStop(bool stop) { m_ManualStop.store(stop); }
  bool isHostStop() { return m_ManualStop.load(); }

  notifyChannel& getNotifyChannel() { return m_notifyChannel; }

  // ---- File transfers (netMgrFile.cpp) ----------------------------------
  // Downloads (171) and uploads (172) run on the calling worker thread,
  // outside every lock of the remote calls; a cancel (174) from another
  // worker, the end of their login session and the client's stop reach
  // them through the task table of their direction (bUp: uploads), and the
  // transfer aborts within about a second. Each entry borrows the
  // transfer's cancel flag. A transfer registered after the stop began, or
  // after its session ended, is cancelled at once.
  void addFileTask(bool bUp, int64& localID, std::atomic<bool>* cancel,
                   unsigned short hostCmd = 0, unsigned int session = 0);
  // Removes the entry; the cancel flag it pointed to, false when none.
  bool delFileTask(bool bUp, int64& localID);
  // Sets the running transfer's cancel flag when it runs for hostCmd (any
  // when 0); with none running, the transfer of that command announced
  // and not started yet is cancelled as it starts (fileTaskTable).
  void cancleFileTask(bool bUp, int64& localID, unsigned short hostCmd = 0);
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

  // The heartbeat: the last poll sent or the last completed request.
  void setLastHBTime(int64 ms);

  netMgr(const netMgr&) = delete;
  netMgr& operator=(const netMgr&) = delete;

 private:
  // 171, 172, 174 and 180: the file-transfer hook (netMgrFile.cpp), served
  // without the request lock and without the plug-ins.
  static bool isFileCmd(unsigned short cmd);
  // A transfer made in session may run: it is bound to none, or it is the
  // logic manager's current one (or the current one is not known).
  bool sessionLives(unsigned int session);
  bool sendFileCmd(unsigned short cmd, void* request, void* result);

  // What one attempt left behind besides its answer.
  struct attemptOutcome {
    // False only when the request provably never reached the server (no
    // route, no connection, or its write failed): it may go again.
    bool reached = true;
    // The code the calling thread reads for the attempt.
    int code = -1;
  };
  // One attempt of the request channel under the request lock; a failure
  // rebuilds as needed. False when the call failed.
  bool attempt(unsigned short cmd, void* request, void* result, attemptOutcome* outcome)
      IM_REQUIRES(m_reqChannel.reqLock());
  // The code this thread's latest call answered (getlastNetSuccCode).
  void setThreadCode(int code);
  // The code a file command answers: its result's (success for a cancel),
  // -1 for a failure that left none.
  static int fileCode(unsigned short cmd, void* result, bool answer);
  // Logs a failure that escaped the call (format names the kind, with the
  // command and the text), closes and rebuilds the stack.
  void dropStack(const char* format, unsigned short cmd, const char* what)
      IM_REQUIRES(m_reqChannel.reqLock());
  // Rebuilds the request channel's stack when a server is known.
  void rebuild() IM_REQUIRES(m_reqChannel.reqLock());
  // Whether a plug-in served cmd by a way of its own (its code is then the
  // thread's last code), or failed it with an exception (logged, the stack
  // rebuilt, as for a failure of the channel's).
  enum class served { no, yes, failed };
  served servedByPlugin(unsigned short cmd, void* request, void* result)
      IM_EXCLUDES(m_reqChannel.reqLock());
  // A failed first attempt: probes when the spacing allows it. True when
  // the probe succeeded and the call is to run once more.
  // A failed probe sets *reportDown: the caller tells the host once it has
  // released the request lock.
  bool probeForRetry(bool* reportDown) IM_REQUIRES(m_reqChannel.reqLock());
  // Whether the work on this thread may call the server: bound to no
  // session, or to the session the client holds now (workSession,
  // sessionState::isCurrent).
  bool ofCurrentWork();
  // A call made under sign-in signIn completed with the server's word that
  // the session is gone (err_sessionLost, err_forbid): that sign-in, when
  // it still stands online, is lost (IlogicMgr::loseSession).
  void sessionRefused(unsigned short cmd, int code, uint64_t signIn);
  // The call of the request channel about to run, or just run, for the
  // work on this thread: cutCalls reaches it while it runs. True from
  // done when a cut reached it (its connection must not carry another).
  void flightBegins() IM_EXCLUDES(m_flightLock);
  bool flightDone() IM_EXCLUDES(m_flightLock);
  void closeSocket() IM_REQUIRES(m_reqChannel.reqLock());

  std::atomic<bool> m_bReqBusy;
  std::atomic<short> m_curMsg;
  IClient* m_pClient;
  InetPluginHook* m_plugins;
  // Serialises start, stop and pull of the notification channel.
  CLocker m_notifyLock IM_ACQUIRED_BEFORE(m_reqChannel.reqLock());
  // Until initialize and again from unInitialize: no start, no pull.
  bool m_closed IM_GUARDED_BY(m_notifyLock);
  // beginStop closed a manager that was open: unInitialize still reports
  // the close once the channel's thread has ended.
  bool m_openAtStop IM_GUARDED_BY(m_notifyLock);
  // Its listening threads end in resetReq: the destructor waits for them
  // while the request channel still exists.
  notifyChannel m_notifyChannel;
  reqChannel m_reqChannel;
  int64 m_lastTestTime IM_GUARDED_BY(m_reqChannel.reqLock());
  // The session whose work's call is in flight (0: none, or bound to
  // none), and whether the end of that session cut it.
  CLocker m_flightLock IM_ACQUIRED_AFTER(m_reqChannel.reqLock());
  unsigned int m_flight IM_GUARDED_BY(m_flightLock) = 0;
  bool m_flightCut IM_GUARDED_BY(m_flightLock) = false;
  std::atomic<bool> m_ManualStop;
  std::atomic<bool> m_stopping;
  // The host says there is no network (cfg_netStatus 0): nothing goes out.
  std::atomic<bool> m_hostNoNet{false};

  fileTaskTable& tasks(bool bUp) { return bUp ? m_upTasks : m_downTasks; }

  // File transfers.
  fileTaskTable m_upTasks;
  fileTaskTable m_downTasks;
  CLocker m_taskLock;
  std::map<int64, int64> m_taskLocalIds IM_GUARDED_BY(m_taskLock);
  regetMgr m_reget;
};

// The network manager behind a client's InetMgr.
netMgr* getNetMgr(InetMgr* net);

}  // namespace imsdk

#endif

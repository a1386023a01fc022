// sdkClient: one client of the engine - its six worker channels and timer,
// plug-in slot, logic, network and data managers, record pools and session
// values. It implements the three interfaces through which every other part
// of the engine reaches it.
#ifndef IMSDK_CORE_SDKCLIENT_H
#define IMSDK_CORE_SDKCLIENT_H

#include <atomic>
#include <map>
#include <string>

#include "core/CLocker.h"
#include "core/IClient.h"
#include "core/IdispatchMgr.h"
#include "core/IlocalData.h"
#include "core/cmdMemgr.h"
#include "core/dbMgr.h"
#include "core/dispatchMgr.h"
#include "core/sdkPluginSlot.h"
#include "core/sessionState.h"
#include "logic/logicMgr.h"
#include "net/netMgr.h"

namespace imsdk {

class sdkClient : public IClient, public IdispatchMgr, public IlocalData {
 public:
  // Takes the next client id of the process; ids are never reused.
  explicit sdkClient(IClientMgr* mgr);
  virtual ~sdkClient();

  // Starts the dispatcher and the managers and registers the six channels
  // and the timer callback; false when a part fails to start.
  bool initialize();
  // Stops the client, within about two seconds whatever the server does.
  // It says so first: new host commands are refused, the synchronisation
  // gate shuts (a running synchronisation stops at its next step), the
  // network manager refuses new calls and releases the one in flight, and
  // the notification channel is told to stop. Then the channels drain -
  // queued jobs are dropped (host commands answered as cancelled), the
  // "notify" worker finishes at most the notification in hand and leaves
  // the rest - "reponse" last, so that the answers and events of running
  // jobs are delivered, with the newest kStopTail of all that waits for
  // the host, and every record goes back to its pool. Idempotent, and one
  // stop whoever calls it.
  void unInitialize();
  // The process's exit no longer waits for this client's host (a callback
  // that does not return): "reponse" is abandoned - its worker leaves after
  // the message in hand, nothing of the engine runs once that callback has
  // returned, and a stop, under way or to come, no longer waits for it.
  // The client must then never be freed.
  void abandonDelivery();
  bool deliveryAbandoned() const { return m_deliveryAbandoned.load(); }

  // IClient
  InetMgr* getNetMgr() override { return &m_netMgr; }
  IdbMgr* getDbMgr() override { return &m_dbMgr; }
  IlogicMgr* getLogicMgr() override { return &m_logicMgr; }
  IdispatchMgr* getDispatchMgr() override { return this; }
  IlocalData* getLData() override { return this; }
  IPluginSlot* getPluginSlot() override { return &m_pluginSlot; }
  IClientMgr* getCliMgr() override { return m_cliMgr; }
  DataMgr* getDataMgr() override { return m_logicMgr.getDataMgr(); }
  void setLastError(unsigned short err) override { m_lastError = err; }
  unsigned short getLastError() override { return m_lastError; }
  void setReponseSink(IReponseSink* sink) override { m_reponseSink = sink; }
  // Under the log lock: once it returns, no line goes to the former sink.
  void setLogSink(IlogSink* sink) override;
  IlogSink* getLogSink() override;
  IReponseSink* getReponseSink() override { return m_reponseSink; }
  // Pull mode: takes the oldest message of the "reponse" channel, waiting
  // while there is none, and runs it as the channel's worker would (the
  // plug-in stages, the sink with a and b, the release, the synchronous
  // sender's reply): 1. 0 without a sink or a running "reponse" channel,
  // and for a stop's quit message, which is left for the worker it ends.
  int getReponse(void* a, void* b) override;
  int getClientID() override { return m_id; }
  // Whether the calling thread is delivering an event of this client to
  // its host (its "reponse" worker, or a host thread pulling with
  // getReponse): the one thread that could deliver what it would wait for.
  bool deliversOnThisThread() const;
  // The id of the client whose event the calling thread delivers to its
  // host (the innermost, when a callback pulls another client's), 0 when
  // it delivers none.
  static int deliveringHere();
  // unInitialize has begun: the channels take nothing more.
  bool isStopping() const { return m_stopping.load(); }
  void setOnwer(IClient* owner) override { m_owner = owner; }
  IClient* getOwner() override { return m_owner; }
  void vloglog(enlogLvl lvl, enLogModel model, const char* tag, const char* format,
               va_list args) override __attribute__((format(printf, 5, 0)));
  void* getCmdData(unsigned short cmd, bool bisReq) override;
  void freeCmdata(unsigned short cmd, void* record, bool bisReq) override;
  void clearCmdData() override;
  std::string getRootpath() override;
  enNetStat getNetStat() override { return m_session.stat(); }
  sessionState& session() override { return m_session; }
  int setTimer(int ms, bool repeat) override;
  void killTimer(short id) override;
  bool hasHL() override { return m_hasHL.load(); }
  unsigned short answeredAs(unsigned short cmd) override;

  // IdispatchMgr
  int sendtoRequest(short cmd, void* data, int len, bool bsync, int value) override;
  int sendtoNotifyer(short cmd, void* data, int len, bool bsync, int value) override;
  // Never waits: see the definition.
  int sendtoReponse(short cmd, void* data, int len, bool bsync, int value) override;
  int sendtoOther(short cmd, void* data, int len, bool bsync, int value) override;
  int sendtoDb(short cmd, void* data, int len, bool bsync, int value) override;
  int sendtoNet(short cmd, void* data, int len, bool bsync, int value) override;
  void reponseStage(short cmd, void* data, int len) override;
  int offerReponse(short cmd, void* data, int len) override;
  void holdWhileHostBehind(const char* who, const std::function<bool()>& still) override;
  int withdrawQueued(const std::function<bool(unsigned short, void*, int)>& pick,
                     const std::function<void(unsigned short, void*, int)>& give) override;
  void pluginSessionEnd(unsigned int ended) override { m_pluginSlot.endSession(ended); }
  // Answers and events waiting for the host beyond its ring (in the
  // overflow of "reponse") past which the host is behind: the sources that
  // can wait hold back and asynchronous host commands are refused; and how
  // often a held source looks again. The ring and its overflow are what
  // the README calls the client's outbox.
  static constexpr size_t kOverflowBound = 1024;
  static constexpr int kHoldStepMs = 20;
  // What a stop still hands to the host's callback: the newest answers and
  // events waiting for it; the older ones are dropped.
  static constexpr size_t kStopTail = 256;
  // More than kOverflowBound wait for the host beyond its ring.
  bool hostBehind() override;

  // IlocalData
  std::string getLocalData(enLdata key) override;
  void setLocalData(enLdata key, std::string& value) override;
  bool getLocalData(enLdata key, long long& value) override;
  void setLocalData(enLdata key, long long value) override;

  // Engine-side accessors of the client manager.
  netMgr* netManager() { return &m_netMgr; }
  logicMgr* logicManager() { return &m_logicMgr; }
  dispatchMgr* dispatcher() { return &m_dispatch; }
  sdkPluginSlot* pluginSlot() { return &m_pluginSlot; }
  cmdMemgr* recordPools() { return &m_cmdMem; }
  void setHL(bool on) { m_hasHL.store(on); }
  void setLogMask(int mask) { m_logMask.store(mask); }

  // Worker of each channel and the timer callback.
  static bool request_worker(unsigned short cmd, void* data, int len, int sync, void* client);
  static bool notifyer_worker(unsigned short cmd, void* data, int len, int sync, void* client);
  static bool db_worker(unsigned short cmd, void* data, int len, int sync, void* client);
  static bool net_worker(unsigned short cmd, void* data, int len, int sync, void* client);
  static bool response_worker(unsigned short cmd, void* data, int len, int sync, void* client);
  static bool other_worker(unsigned short cmd, void* data, int len, int sync, void* client);
  static void timer_worker(unsigned int id, void* client);
  // The "notify" channel's stop hooks: its worker leaves; a notification
  // is given back unrun.
  static void notify_leave(void* client);
  static bool notify_drop(unsigned short cmd, void* data, int len, int sync, void* client);
  // A job of "request", "dataBase", "net" or "other" that a stop gives
  // back unrun.
  static bool job_drop(unsigned short cmd, void* data, int len, int sync, void* client);

  static constexpr size_t kLogLineSize = 2048;
  static constexpr size_t kLogTimeSize = 64;

  sdkClient(const sdkClient&) = delete;
  sdkClient& operator=(const sdkClient&) = delete;

 private:
  // Hands a response to the synchronous caller waiting for it, after the
  // plug-ins' stage, and gives its record back: true when one was waiting,
  // or when its caller was released unanswered (the answer is dropped).
  bool answerWaiter(short cmd, void* data, int len);

  // Posts a message an outbox held back (reponseOutbox::postFn).
  static void postKept(void* owner, short cmd, void* data, int len, int value);
  // Channel of the "request", "notify", ... table.
  enum { ch_request, ch_notify, ch_dataBase, ch_net, ch_reponse, ch_other, ch_count };

  // A post to "reponse" that it refused (the client stops) is logged with
  // its command.
  void reponseDropped(short cmd);
  // The stop's last step but one: "reponse" takes nothing more, and of what
  // waits for the host only the newest kStopTail stay; the others are
  // dropped, their records given back, and counted in the log.
  void keepTailForHost();
  // Posts (or, when bsync, sends) to a channel; 0 when it has no id.
  int post(int which, short cmd, void* data, int len, bool bsync, int value);
  // The plug-ins' stage, then the logic manager's entry.
  int runChannel(processtype stage, unsigned short cmd, void* data, int len, int sync);
  // runChannel, or, once the client stops, job_drop.
  bool runOrDrop(processtype stage, unsigned short cmd, void* data, int len, int sync);
  // Delivers one host-bound message (steps shared with getReponse).
  int deliver(unsigned short cmd, void* data, int len, void* a, void* b);

  static std::atomic<int> m_nidindex;

  // Members in construction order; destroyed in reverse. The session
  // values, the log lock and the record pools come first: every thread of
  // the managers below uses them, and a manager's destructor may still
  // join such a thread. The logic manager owns the data manager, which
  // outlives the caches built on it.
  CLocker m_textLock;
  std::map<int, std::string> m_textValues;
  CLocker m_numLock;
  std::map<int, int64> m_numValues;
  // Innermost: the store sequence logs too (its line is written under it).
  CLocker m_logLock{lockLedger::innermost};
  cmdMemgr m_cmdMem;
  // The login session, which the logic manager drives and every manager's
  // threads read.
  sessionState m_session;
  sdkPluginSlot m_pluginSlot;
  dbMgr m_dbMgr;
  logicMgr m_logicMgr;
  dispatchMgr m_dispatch;
  netMgr m_netMgr;

  IClientMgr* m_cliMgr;
  int m_id;
  std::atomic<int> m_channels[ch_count];  // for posting; -1 refuses posts
  int m_chIds[ch_count];                  // as the dispatcher gave them
  IReponseSink* m_reponseSink;
  IlogSink* m_logSink IM_GUARDED_BY(m_logLock);
  std::atomic<bool> m_hasHL;
  std::atomic<int> m_logMask;
  unsigned short m_lastError;
  IClient* m_owner;
  std::atomic<bool> m_started;   // initialize succeeded and no stop has begun
  std::atomic<bool> m_stopping;  // unInitialize began
  std::atomic<bool> m_deliveryAbandoned;
};

}  // namespace imsdk

#endif

// notifyChannel: receives the server's pushed notifications by long
// polling, keeps the notification cursor and the heartbeat, tells the host
// about network changes (logic_cmd_netNotifyer) and fetches missed
// notifications on request.
//
// While it runs, one listening thread (notifyListener) polls the push port
// of the login server: each poll opens a new verified TLS connection, sends
// SendEmptyRequest with the session id, the ticket and the cursor, and reads
// one APNotify call, which the handler turns into a record on the "notify"
// channel. Errors back off, a lost session is reported, and the thread
// leaves by one exit path (see notifyListener.h).
//
// Threads and locks:
// - startNotify, stopNotify and stopAndWait are serialised by the control
//   lock; a pull takes it only to read the session before its calls and to
//   start the channel after them, never across a call to the server. startNotify on a running
//   channel restarts it: every older thread, running or stopped and still on its way out, is
//   retired (it leaves within about a second, silently: no notice, no reset of the request
//   connection) and a new one starts. A stop that ends the session (the client is no longer
//   signed in online) retires the thread too and tells the session's end (-1), so the next
//   session's first poll reports it up again. stopNotify returns without waiting;
//   stopAndWait (and the destructor) also wait until every listening thread has ended.
// - Every stop counts as a stop request, seen by a pull in progress between
//   its rounds even before the stop gets the control lock.
// - The cursor is read and written under m_idLock, the heartbeat under
//   m_hbLock; m_runLock orders the writes of the run flag and the
//   generation; m_connLock guards the current thread's socket and a pull's,
//   the objects a stop touches (RdyClose). Lock order: the owner's
//   notification lock, m_ctlLock, the owner's request lock, then m_runLock,
//   m_connLock, m_idLock or m_hbLock (never two of the last four at once).
//   A listener decides and posts its notices under m_runLock, so that
//   nothing of a generation follows the stop or start that ended it.
#ifndef IMSDK_NET_NOTIFYCHANNEL_H
#define IMSDK_NET_NOTIFYCHANNEL_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/imTypes.h"
#include "common/threadSafety.h"
#include "core/CLocker.h"
#include "core/sdkEnums.h"
#ifdef IM_LEGACY
// The older core takes the transports from libtorvane.so: no declaration of
// its own.
#include "net/transport/sdkSslSocket.h"
#endif

namespace imsdk {

class IClient;
class notifyHost;
class notifyChannel;
#ifndef IM_LEGACY
class sdkSslSocket;
#endif

// What a listening thread is started with; owned by the thread.
struct st_listenParam {
  int generation;  // m_threadindex at the start
  int64 sessionID;
  int port;
  std::string ticket;
  std::string host;
  notifyChannel* channel;
  unsigned int loginSession;  // the client's login session at the start
};

// The listening thread's entry: runs the channel's listen with param and
// frees it.
void notify_proc_helper(void* param);

class notifyChannel {
 public:
  static constexpr int kConnectTimeoutMs = 15000;
  static constexpr int kSendTimeoutMs = 10000;
  static constexpr int kRecvTimeoutMs = 120000;
  static constexpr int kPullTimeoutMs = 10000;
  // Most rounds one catch-up pull runs, whatever count the server gives.
  static constexpr int kMaxPullRounds = 100;

  explicit notifyChannel(notifyHost* owner);
  virtual ~notifyChannel();

  // Starts the listening thread, or restarts a running one. False when the
  // request server cannot be reached (the channel is then stopped), when
  // the session has no push port, or when no thread can be made.
  bool startNotify() IM_EXCLUDES(m_ctlLock);
  // startNotify for an owner that probed the request server itself,
  // holding no lock (reachable: the probe's answer).
  bool startProbed(bool reachable) IM_EXCLUDES(m_ctlLock);
  // Tells the listening thread to end; does not wait.
  // True when the stop ended the session's channel: the host is owed the
  // network's end, which the caller reports with sendNetNotifer(-1) once
  // it holds no lock.
  [[nodiscard]] bool stopNotify();
  // stopNotify for the end of the signed-in session, whether or not the
  // client still counts as signed in: the thread is retired too, and the
  // caller tells the host.
  void stopForSessionEnd();
  // Marks a stop as asked for, so that a pull in progress ends: its current
  // round is cut (its connection released) and no other begins; stopNotify
  // and stopAndWait do it themselves, an owner that serialises them under
  // a lock of its own calls it before that lock.
  void requestStop();
  // stopNotify, then waits until every listening thread has ended (at once
  // after a stop: every wait of the thread sees it). The caller holds no
  // lock.
  void stopAndWait();
  // Asks the server how many notifications wait after the cursor and
  // fetches them (at most kMaxPullRounds) on a private connection, then
  // starts the channel when it is not running and neither the host's
  // switch nor a stop request forbids it. Only while the client is signed
  // in online, for the session now current.
  void pullNotifyMsg() IM_EXCLUDES(m_ctlLock, m_runLock);
  // The two halves of pullNotifyMsg for an owner that serialises starts
  // under a lock of its own: pullOnly runs the calls holding no lock and
  // is true when the channel is then to start; startAfterPull starts it
  // unless it runs, the host's switch forbids it or a stop was asked for
  // after stopSeen (stopRequests() read before the pull).
  bool pullOnly(uint64_t stopSeen) IM_EXCLUDES(m_ctlLock, m_runLock);
  // reachable: the request server answered a probe made holding no lock.
  void startAfterPull(uint64_t stopSeen, bool reachable) IM_EXCLUDES(m_ctlLock);
  uint64_t stopRequests() const { return m_stopRequests.load(); }

  bool isRun() const { return m_bRun.load(); }
  // Reports a change to the host: 0 the push channel up (the session's
  // return, once synchronised), -1 the session lost or ended, another
  // state the push connection's failure while the session stands. Only
  // what the session's state calls news is told (sessionState::tell).
  // Runs the plug-ins' stage: the caller holds no lock.
  void sendNetNotifer(signed char state) IM_EXCLUDES(m_ctlLock, m_runLock);

  void setNotifyID(int64 id);

  // One delivery at a time moves the cursor. A handler claims the delivery
  // of an answer before it posts it: granted (for a handler of another
  // session always: it posts but never moves this session's cursor), busy
  // while another handler of this session delivers, delivered when the
  // cursor is no longer *expected, the cursor the answered poll carried -
  // the answer was then delivered by the poll that moved it. null expected
  // compares nothing.
  enum class claim { granted, busy, delivered };
  claim claimDelivery(int64 sessionID, const int64* expected);
  // Ends a granted claim: the cursor moves to *id when it belongs to
  // sessionID (a thread retired by a restart for a new session cannot move
  // the new session's cursor); null id leaves it where it was.
  void endDelivery(int64 sessionID, const int64* id);
  int64 getNoftifyID();
  // Posts through send while current() holds (a listener's generation, a
  // pull's stop count): the test and the post are one step under
  // m_runLock, which a stop takes to end a generation, so nothing a
  // stopped listener or pull receives is posted after its stop. full:
  // send refused (the ring is full or stopped); stale: current() failed.
  enum class offer { posted, full, stale };
  offer offerWhile(const std::function<bool()>& current, const std::function<bool()>& send)
      IM_EXCLUDES(m_runLock);
  int64 getLastHBTime();
  void setLastHBTime(int64 ms);
  IClient* client();

  // The body of the listening thread.
  void listen(const st_listenParam& param);

  notifyChannel(const notifyChannel&) = delete;
  notifyChannel& operator=(const notifyChannel&) = delete;

 private:
  friend class notifyListener;

  struct listenThread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  bool startLocked(bool reachable) IM_REQUIRES(m_ctlLock);
  // Stops a running channel; retire: every listening thread so far, running
  // or on its way out, leaves without the down notice and the request reset
  // (a successor starts right after, or the session ended).
  void stopLocked(bool retire) IM_REQUIRES(m_ctlLock);
  // The client is signed in online: a start, a pull and the session they
  // serve belong to it.
  bool signedIn();
  // Takes the session of the client's local data (id, ticket, push server);
  // a new session id starts the cursor again. False without a push port.
  bool adoptSession() IM_REQUIRES(m_ctlLock);
  // Runs up to rounds polls on one private connection; stops early on a
  // round that delivers nothing or on a stop request after stopSeen.
  // What a pull's calls need, read under m_ctlLock.
  struct pullTarget {
    int64 sessionID = 0;
    std::string ticket;
    std::string host;
    int port = 0;
  };
  bool pullNotifyMsg(const pullTarget& target, int rounds, uint64_t stopSeen);
  void joinFinished() IM_REQUIRES(m_ctlLock);
  std::vector<listenThread> takeThreads() IM_REQUIRES(m_ctlLock);

  // For the listening thread.
  bool stopRequested(int generation) const;
  bool retired(int generation) const { return m_retiredIndex.load() >= generation; }
  void clearRun(int generation);
  // The exit of a listening thread of generation: unless a start or the
  // end of the session retired it, true asks for the request reset (a
  // listener that ends while the session stands tells the host nothing
  // more than the failure it reported). The run flag drops when the
  // generation is still the channel's.
  bool leave(int generation) IM_EXCLUDES(m_ctlLock, m_runLock);
  // The host hears of the network's state (0 up, otherwise down) from a
  // listener of generation, unless that generation was stopped: decided
  // under m_runLock, which a stop takes to end the generation before it
  // reports the network down, so nothing of a stopped listener follows.
  bool reportState(int generation, signed char state) IM_EXCLUDES(m_ctlLock, m_runLock);
  // Tells the host of state while still() holds and the session's state
  // says it is news (sessionState::tell): the check, the count and the
  // post are one step under m_runLock. False when still() failed.
  template <class Still>
  bool announce(signed char state, Still still) IM_EXCLUDES(m_ctlLock, m_runLock);
  void adoptSocket(const std::shared_ptr<sdkSslSocket>& socket);
  void dropSocket(const std::shared_ptr<sdkSslSocket>& socket);
  void setRecvTimeout(int ms) { m_recvTimeout.store(ms); }
  int recvTimeout() const { return m_recvTimeout.load(); }
  bool isPulling() const { return m_bPulling.load(); }
  notifyHost* host() { return m_pHost; }
  void log(enlogLvl level, const char* format, ...) __attribute__((format(printf, 3, 4)));

  notifyHost* m_pHost;
  CLocker m_ctlLock;
  CLocker m_runLock IM_ACQUIRED_AFTER(m_ctlLock);
  std::atomic<bool> m_bRun;
  std::atomic<bool> m_bPulling;
  // Generation of the listening thread: +1 by every stop of a running
  // channel and by every start; the highest generation retired by a start
  // or by the end of a session.
  std::atomic<int> m_threadindex;
  std::atomic<int> m_retiredIndex;
  std::atomic<uint64_t> m_stopRequests;
  std::atomic<int> m_recvTimeout;
  listenThread m_thread IM_GUARDED_BY(m_ctlLock);
  std::vector<listenThread> m_stopped IM_GUARDED_BY(m_ctlLock);
  std::string m_strHost IM_GUARDED_BY(m_ctlLock);
  int m_nPort IM_GUARDED_BY(m_ctlLock);
  std::string m_strTicket IM_GUARDED_BY(m_ctlLock);
  int64 m_sessionID IM_GUARDED_BY(m_ctlLock);
  CLocker m_idLock IM_ACQUIRED_AFTER(m_ctlLock);
  int64 m_notifyID IM_GUARDED_BY(m_idLock);
  int64 m_cursorSession IM_GUARDED_BY(m_idLock);  // the session m_notifyID belongs to
  bool m_delivering IM_GUARDED_BY(m_idLock);      // a claim of that session is open
  CLocker m_hbLock IM_ACQUIRED_AFTER(m_ctlLock);
  int64 m_lastHBTime IM_GUARDED_BY(m_hbLock);
  CLocker m_connLock IM_ACQUIRED_AFTER(m_ctlLock);
  std::shared_ptr<sdkSslSocket> m_socket IM_GUARDED_BY(m_connLock);
  // The connection of a pull in progress, which a stop request releases.
  std::shared_ptr<sdkSslSocket> m_pullSocket IM_GUARDED_BY(m_connLock);
};

}  // namespace imsdk

#endif

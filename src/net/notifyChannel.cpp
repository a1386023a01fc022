// notifyChannel: start, stop and restart of the listening thread, the
// cursor, the heartbeat, the host's network notices and the catch-up pull;
// see notifyChannel.h.
#include "net/notifyChannel.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <system_error>

#include <thrift/transport/TTransportException.h>

#include "APNotify.h"
#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "common/lockLedger.h"
#include "common/tools.h"
#include "core/CLockHelper.h"
#include "core/IClient.h"
#include "core/IdispatchMgr.h"
#include "core/IlocalData.h"
#include "core/IlogicMgr.h"
#include "core/errCode.h"
#include "core/innerMsg.h"
#include "core/sessionState.h"
#include "net/apNotifyClientHandler.h"
#include "net/notifyConnection.h"
#include "net/notifyHost.h"
#include "net/notifyListener.h"
#include "net/transport/transportLog.h"

namespace imsdk {

using apache::thrift::transport::TTransportException;
using com::yox::im::ap::apNotifyClientHandler;
using com::yox::im::ap::APNotifyProcessor;
using com::yox::im::ap::SendEmptyRequestReq;

void notify_proc_helper(void* param) {
  std::unique_ptr<st_listenParam> owned(static_cast<st_listenParam*>(param));
  transportLog::scope toLog(owned->channel->client());
  owned->channel->listen(*owned);
}

notifyChannel::notifyChannel(notifyHost* owner)
    : m_pHost(owner),
      m_bRun(false),
      m_bPulling(false),
      m_threadindex(0),
      m_retiredIndex(-1),
      m_stopRequests(0),
      m_recvTimeout(0),
      m_nPort(0),
      m_sessionID(0),
      m_notifyID(0),
      m_cursorSession(0),
      m_delivering(false),
      m_lastHBTime(0) {}

notifyChannel::~notifyChannel() { stopAndWait(); }

IClient* notifyChannel::client() { return m_pHost->notifyClient(); }

void notifyChannel::log(enlogLvl level, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  client()->loglog(level, enlogm_comm, "other", "%s", text);
}

// ---- start and stop -----------------------------------------------------------

bool notifyChannel::startNotify() { return startProbed(m_pHost->testConn()); }

bool notifyChannel::startProbed(bool reachable) {
  CLockHelper ctl(&m_ctlLock, true);
  return startLocked(reachable);
}

bool notifyChannel::startLocked(bool reachable) {
  joinFinished();
  // The probe ran, holding no lock, while a running thread kept polling:
  // only a start that will have a successor retires it.
  if (!reachable) {
    stopLocked(false);
    return false;
  }
  long long port = 0;
  if (!client()->getLData()->getLocalData(ld_login_pushport, port) || port <= 0) {
    log(enlog_err, "notify no push port");
    stopLocked(false);
    return false;
  }
  stopLocked(true);
  adoptSession();
  int generation;
  {
    CLockHelper run(&m_runLock, true);
    // A generation of its own: no thread of an earlier start, retired
    // above, shares it.
    generation = m_threadindex.fetch_add(1) + 1;
    m_bRun.store(true);
  }
  // What it posts carries the session the client holds now (none while
  // no user's files are open).
  auto* param = new st_listenParam{generation,
                                   m_sessionID,
                                   m_nPort,
                                   m_strTicket,
                                   m_strHost,
                                   this,
                                   client()->session().now().stamp()};
  auto done = std::make_shared<std::atomic<bool>>(false);
  try {
    m_thread.thread = std::thread([param, done] {
      notify_proc_helper(param);
      done->store(true);
    });
    m_thread.done = done;
    return true;
  } catch (const std::system_error& e) {
    delete param;
    log(enlog_err, "notify thread %s", e.what());
    clearRun(generation);
    return false;
  }
}

bool notifyChannel::adoptSession() {
  IlocalData* data = client()->getLData();
  long long session = 0;
  long long port = 0;
  data->getLocalData(ld_sessionid, session);
  if (!data->getLocalData(ld_login_pushport, port) || port <= 0) return false;
  if (session != m_sessionID) {
    m_sessionID = session;
    CLockHelper id(&m_idLock, true);
    m_notifyID = 0;
    m_cursorSession = session;
    m_delivering = false;  // an old session's claim ends without a cursor
  }
  m_strHost = data->getLocalData(ld_login_address);
  m_nPort = static_cast<int>(port);
  m_strTicket = data->getLocalData(ld_ticket);
  return true;
}

bool notifyChannel::signedIn() { return client()->session().mode() == enLogin_onLine; }

bool notifyChannel::stopNotify() {
  requestStop();
  CLockHelper ctl(&m_ctlLock, true);
  // A logout or kick-off left the online mode before it stops the channel:
  // the host hears of the end (from the caller, once it holds no lock), and
  // nothing of the thread follows into the next session.
  const bool endsSession = !signedIn();
  stopLocked(endsSession);
  return endsSession;
}

void notifyChannel::stopForSessionEnd() {
  requestStop();
  CLockHelper ctl(&m_ctlLock, true);
  stopLocked(true);
}

void notifyChannel::requestStop() {
  m_stopRequests.fetch_add(1);
  std::shared_ptr<sdkSslSocket> pulling;
  {
    CLockHelper conn(&m_connLock, true);
    pulling = m_pullSocket;
  }
  if (pulling) pulling->RdyClose();
}

void notifyChannel::stopAndWait() {
  requestStop();
  std::vector<listenThread> threads;
  {
    CLockHelper ctl(&m_ctlLock, true);
    stopLocked(false);
    threads = takeThreads();
  }
  lockLedger::waiting("notifyChannel::stopAndWait");
  for (listenThread& t : threads) {
    if (t.thread.get_id() == std::this_thread::get_id()) {
      t.thread.detach();  // called from the thread itself: it is on its way out
    } else {
      t.thread.join();
    }
  }
}

void notifyChannel::stopLocked(bool retire) {
  if (m_thread.thread.joinable()) m_stopped.push_back(std::move(m_thread));
  m_thread = listenThread();
  if (retire) {
    // Every generation so far, also one that a stop or its own exit ended
    // and that is still on its way out.
    CLockHelper run(&m_runLock, true);
    m_retiredIndex.store(m_threadindex.load());
  }
  if (!m_bRun.load()) return;
  log(enlog_trace, "notifyChannel::stopNotify11");
  {
    CLockHelper run(&m_runLock, true);
    m_bRun.store(false);
    m_threadindex.fetch_add(1);
  }
  std::shared_ptr<sdkSslSocket> socket;
  {
    CLockHelper conn(&m_connLock, true);
    socket = m_socket;
  }
  if (socket) {
    try {
      socket->RdyClose();
    } catch (const TTransportException&) {
    }
  }
  log(enlog_trace, "notifyChannel::stopNotify12");
  log(enlog_trace, "notifyChannel::stopNotify2");
}

void notifyChannel::joinFinished() {
  auto finished = [](listenThread& t) {
    if (!t.done->load()) return false;
    t.thread.join();
    return true;
  };
  m_stopped.erase(std::remove_if(m_stopped.begin(), m_stopped.end(), finished),
                  m_stopped.end());
}

std::vector<notifyChannel::listenThread> notifyChannel::takeThreads() {
  std::vector<listenThread> threads = std::move(m_stopped);
  m_stopped.clear();
  return threads;
}

bool notifyChannel::stopRequested(int generation) const {
  return !m_bRun.load() || m_threadindex.load() != generation;
}

void notifyChannel::clearRun(int generation) {
  CLockHelper run(&m_runLock, true);
  if (m_threadindex.load() == generation) m_bRun.store(false);
}

bool notifyChannel::leave(int generation) {
  // Not a loss of the session: the check timer starts a listener again.
  CLockHelper run(&m_runLock, true);
  if (m_threadindex.load() == generation) m_bRun.store(false);
  return !retired(generation);
}

bool notifyChannel::reportState(int generation, signed char state) {
  return announce(state, [this, generation] { return !stopRequested(generation); });
}

void notifyChannel::adoptSocket(const std::shared_ptr<sdkSslSocket>& socket) {
  CLockHelper conn(&m_connLock, true);
  m_socket = socket;
}

void notifyChannel::dropSocket(const std::shared_ptr<sdkSslSocket>& socket) {
  CLockHelper conn(&m_connLock, true);
  if (m_socket == socket) m_socket.reset();
}

void notifyChannel::listen(const st_listenParam& param) { notifyListener(*this, param).run(); }

// ---- cursor, heartbeat, notices ---------------------------------------------------

void notifyChannel::setNotifyID(int64 id) {
  CLockHelper guard(&m_idLock, true);
  m_notifyID = id;
}

notifyChannel::claim notifyChannel::claimDelivery(int64 sessionID, const int64* expected) {
  CLockHelper guard(&m_idLock, true);
  if (sessionID != m_cursorSession) return claim::granted;
  if (m_delivering) return claim::busy;
  if (expected != nullptr && *expected != m_notifyID) return claim::delivered;
  m_delivering = true;
  return claim::granted;
}

void notifyChannel::endDelivery(int64 sessionID, const int64* id) {
  CLockHelper guard(&m_idLock, true);
  if (sessionID != m_cursorSession) return;
  m_delivering = false;
  if (id != nullptr) m_notifyID = *id;
}

int64 notifyChannel::getNoftifyID() {
  CLockHelper guard(&m_idLock, true);
  return m_notifyID;
}

notifyChannel::offer notifyChannel::offerWhile(const std::function<bool()>& current,
                                               const std::function<bool()>& send) {
  CLockHelper run(&m_runLock, true);
  if (!current()) return offer::stale;
  return send() ? offer::posted : offer::full;
}

int64 notifyChannel::getLastHBTime() {
  CLockHelper guard(&m_hbLock, true);
  return m_lastHBTime;
}

void notifyChannel::setLastHBTime(int64 ms) {
  CLockHelper guard(&m_hbLock, true);
  m_lastHBTime = ms;
}

void notifyChannel::sendNetNotifer(signed char state) {
  announce(state, [] { return true; });
}

template <class Still>
bool notifyChannel::announce(signed char state, Still still) {
  lockLedger::waiting("notifyChannel::announce");
  IClient* c = client();
  void* record = c->getCmdData(logic_cmd_netNotifyer, false);
  if (record == nullptr) return still();
  auto* notice = static_cast<resp_netNotifyer*>(static_cast<_sdkcmd_base*>(record));
  notice->type = state;
  innerMsg msg;
  msg.pData = static_cast<_sdkcmd_base*>(notice);
  msg.len = notice->getSize();
  IdispatchMgr* dispatch = c->getDispatchMgr();
  dispatch->reponseStage(logic_cmd_netNotifyer, &msg, msg.size());
  bool held = true;
  {
    CLockHelper run(&m_runLock, true);
    held = still();
    // The session's state says whether the host is to hear it (one loss
    // told once, the return once synchronised), and counts it told; of
    // two reports of the same change only one reaches the host. The offer
    // never waits: the host's overflow takes what its ring cannot.
    sessionState& session = c->session();
    const int before = session.told();
    if (held && session.tell(state)) {
      if (dispatch->offerReponse(logic_cmd_netNotifyer, &msg, msg.size()) > 0) return true;
      session.untell(state, before);
    }
  }
  c->freeCmdata(logic_cmd_netNotifyer, record, false);
  return held;
}

// ---- catch-up pull -------------------------------------------------------------

void notifyChannel::pullNotifyMsg() {
  const uint64_t stopSeen = stopRequests();
  if (pullOnly(stopSeen)) startAfterPull(stopSeen, m_bRun.load() || m_pHost->testConn());
}

bool notifyChannel::pullOnly(uint64_t stopSeen) {
  pullTarget target;
  {
    CLockHelper ctl(&m_ctlLock, true);
    // After a logout or kick-off there is nobody to fetch for; a new
    // login's pull asks for its own session, not for the last start's.
    if (!signedIn() || !adoptSession()) {
      log(enlog_trace, "pullNotifyMsg: not signed in");
      return false;
    }
    target = pullTarget{m_sessionID, m_strTicket, m_strHost, m_nPort};
  }
  lockLedger::waiting("the catch-up pull");
  m_bPulling.store(true);
  struct pullingFlag {
    std::atomic<bool>& flag;
    ~pullingFlag() { flag.store(false); }
  } clearOnReturn{m_bPulling};

  const long long cursor = getNoftifyID();
  log(enlog_trace, "*****pullNotifyMsg.notifyID = %lld", cursor);
  int64 count = 0;
  if (m_pHost->getNotifyMsgSize(target.sessionID, target.ticket, cursor, count)) {
    log(enlog_trace, "pull_msg_notify_size = %lld", static_cast<long long>(count));
    // The server no longer knows the session: the network manager lost it
    // as it took the answer (a call's refusal of the session).
    if (count == -1) return false;
    if (count > 0) {
      pullNotifyMsg(target, static_cast<int>(std::min<int64>(count, kMaxPullRounds)),
                    stopSeen);
    }
    // The rounds are over: a listening thread, running or started next,
    // polls at once instead of waiting out a pull that no longer runs.
    m_bPulling.store(false);
    log(enlog_trace, "pullNotifyMsg..notifyID1 = %lld",
        static_cast<long long>(getNoftifyID()));
    return true;
  }
  if (m_pHost->getlastNetSuccCode() == err_sessionLost) {
    apNotifyClientHandler handler;
    handler.attach(this, target.sessionID, client());
    handler.stampWith(client()->session().now().stamp());
    // A login that replaced the session stopped the pull first: the loss
    // it reports is then that login's own doing.
    handler.currentWhile([this, stopSeen] { return m_stopRequests.load() == stopSeen; });
    handler.postError(err_sessionLost);
  }
  log(enlog_trace, "fin pullNotifyMsg.notifyID = %lld",
      static_cast<long long>(getNoftifyID()));
  return false;
}

void notifyChannel::startAfterPull(uint64_t stopSeen, bool reachable) {
  {
    CLockHelper ctl(&m_ctlLock, true);
    if (m_bRun.load()) {
      log(enlog_trace, "notify is running.....");
    } else if (m_pHost->isManualStop() || m_stopRequests.load() != stopSeen || !signedIn()) {
      log(enlog_trace, "notify stopped, not started");
    } else {
      log(enlog_trace, "notify starting.....");
      startLocked(reachable);
    }
  }
  log(enlog_trace, "fin pullNotifyMsg.notifyID = %lld",
      static_cast<long long>(getNoftifyID()));
}

bool notifyChannel::pullNotifyMsg(const pullTarget& target, int rounds, uint64_t stopSeen) {
  try {
    notifyConnection conn(target.host, target.port);
    conn.setTimeouts(kPullTimeoutMs, kPullTimeoutMs, kPullTimeoutMs);
    auto handler = std::make_shared<apNotifyClientHandler>();
    handler->attach(this, target.sessionID, client());
    handler->stampWith(client()->session().now().stamp());
    // Until a stop is asked for the rounds post, and a full "notify"
    // channel holds a round.
    handler->currentWhile([this, stopSeen] { return m_stopRequests.load() == stopSeen; });
    handler->leftOutWhen([&conn] { return conn.answerLeftOut(); });
    APNotifyProcessor processor(handler);
    SendEmptyRequestReq req;
    req.__set_sessionID(target.sessionID);
    req.__set_ticket(target.ticket);
    // A stop request releases the connection from now on; one that came
    // before finds no round begun.
    struct published {
      notifyChannel& channel;
      explicit published(notifyChannel& c, const std::shared_ptr<sdkSslSocket>& socket)
          : channel(c) {
        CLockHelper guard(&channel.m_connLock, true);
        channel.m_pullSocket = socket;
      }
      ~published() {
        CLockHelper guard(&channel.m_connLock, true);
        channel.m_pullSocket.reset();
      }
    } release(*this, conn.socket());
    if (m_stopRequests.load() != stopSeen) return true;
    conn.reopen();
    IdispatchMgr* dispatch = client()->getDispatchMgr();
    for (int round = 0; round < rounds && m_stopRequests.load() == stopSeen; ++round) {
      // The pull runs on a worker that others queue behind: while the host
      // is behind it ends, and the server keeps the rest for the listener.
      if (dispatch->hostBehind()) {
        log(enlog_trace, "pullNotifyMsg: the host is behind, %d rounds left", rounds - round);
        break;
      }
      const uint64_t before = handler->posted();
      const int64 cursor = getNoftifyID();
      req.__set_notifyID(cursor);
      handler->expectCursor(cursor);
      conn.poll(req);
      setLastHBTime(tools::get_Startmsec());
      conn.readAnswer(processor);
      if (handler->posted() == before) break;  // nothing more waits
    }
    return true;
  } catch (const std::exception& e) {
    log(enlog_err, "pullNotifyMsg  %s", e.what());
    return false;
  }
}

}  // namespace imsdk

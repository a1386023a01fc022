// netMgr: the serialised request entry with its rebuild, probe and retry
// rules, the pre-login on demand, and the notification channel's entries;
// see netMgr.h.
#include "net/netMgr.h"

#include <curl/curl.h>

#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include <thrift/TApplicationException.h>

#include "cmd/recConfig.h"
#include "common/lockLedger.h"
#include "common/tools.h"
#include "common/workSession.h"
#include "core/CLockHelper.h"
#include "core/IClient.h"
#include "core/IlocalData.h"
#include "core/IlogicMgr.h"
#include "core/errCode.h"
#include "core/sessionState.h"
#include "net/PreloginParam.h"
#include "net/iFileTrans.h"
#include "net/netCmd.h"
#include "net/preLoginwithJson.h"
#include "net/reqCallTable.h"
#include "net/ticketParams.h"

namespace imsdk {

namespace {

// The state event 109 tells when a call's probe found the server
// unreachable: the transport's "not open".
const signed char kServerUnreachable = 1;

// The code of the latest request this thread made, and the manager it went
// through. The "net" and "other" workers call at once, and one's
// session-lost code must not be overwritten by the other's success before
// its handler reads it; every return of sendRequst sets it, so a worker
// never reads the code of a call it did not make.
thread_local const void* t_codeOwner = nullptr;
thread_local int t_lastCode = err_ok;

using apache::thrift::TApplicationException;
using apache::thrift::TException;

const char kAppFailure[] = "netMgr::sendRequst App %d %s";
const char kLibFailure[] = "netMgr::sendRequst T %d %s";
const char kOtherFailure[] = "netMgr::sendRequst E %d %s";

// A call that only reads may run again even when the server may have
// received it.
bool onlyReads(unsigned short cmd) {
  const callRow* row = findCallRow(cmd);
  return row != nullptr && row->reads;
}

// The code a plug-in's served call answers: its result's code when the
// command's result has one, else success.
int servedCode(unsigned short cmd, void* result) {
  const callRow* row = findCallRow(cmd);
  return row != nullptr && row->code != nullptr ? row->code(result) : err_ok;
}

}  // namespace

netMgr::netMgr(IClient* client, InetPluginHook* plugins)
    : m_bReqBusy(false),
      m_curMsg(0),
      m_pClient(client),
      m_plugins(plugins),
      m_closed(true),
      m_openAtStop(false),
      m_notifyChannel(this),
      m_reqChannel(client),
      m_lastTestTime(tools::get_Startmsec()),
      m_ManualStop(false),
      m_stopping(false) {
  iFileTrans::initLibrary();
}

netMgr::~netMgr() { m_notifyChannel.stopAndWait(); }

bool netMgr::initialize() {
  unInitialize();
  IlocalData* local = m_pClient->getLData();
  std::string address;
  long long port = 0;
  if (local != nullptr) {
    address = local->getLocalData(ld_prelogin_address);
    local->getLocalData(ld_prelogin_port, port);
  }
  {
    CLockHelper guard(&m_reqChannel.reqLock(), true);
    if (!m_reqChannel.initialize(address, static_cast<int>(port))) return false;
    m_lastTestTime = tools::get_Startmsec();
  }
  CLockHelper notifyGuard(&m_notifyLock, true);
  m_closed = false;
  m_stopping.store(false);
  return true;
}

void netMgr::beginStop() {
  m_stopping.store(true);
  m_reqChannel.release();
  m_downTasks.cancelAll();
  m_upTasks.cancelAll();
  // The stop request first: a pull that holds the notification lock
  // (waiting for room in the "notify" channel, or between its rounds)
  // lets it go.
  m_notifyChannel.requestStop();
  bool endsSession = false;
  {
    CLockHelper notifyGuard(&m_notifyLock, true);
    m_openAtStop = m_openAtStop || !m_closed;
    m_closed = true;
    endsSession = m_notifyChannel.stopNotify();
  }
  if (endsSession) m_notifyChannel.sendNetNotifer(-1);
}

void netMgr::unInitialize() {
  // Waits for the listening thread holding no lock: neither the request
  // lock, which the thread's last steps may take, nor the notification
  // lock. A start that got the notification lock first is stopped here;
  // any later one finds the manager closed.
  m_notifyChannel.requestStop();
  bool wasOpen = false;
  {
    CLockHelper notifyGuard(&m_notifyLock, true);
    wasOpen = !m_closed || m_openAtStop;
    m_closed = true;
    m_openAtStop = false;
  }
  m_notifyChannel.stopAndWait();
  if (wasOpen) m_pClient->loglog(enlog_trace, enlogm_comm, "other", "notify closed");
  CLockHelper guard(&m_reqChannel.reqLock(), true);
  closeSocket();
}

void netMgr::closeSocket() {
  if (m_reqChannel.isSocketOpen()) m_reqChannel.close();
}

void netMgr::rebuild() {
  if (!m_reqChannel.host().empty()) m_reqChannel.initThrift();
}

void netMgr::resetReq() {
  CLockHelper guard(&m_reqChannel.reqLock(), true);
  if (!m_reqChannel.isSocketOpen()) return;
  m_reqChannel.close();
  rebuild();
}

bool netMgr::testConn() { return m_reqChannel.testConn(); }

bool netMgr::getNotifyMsgSize(int64 sessionID, const std::string& ticket, int64 notifyID,
                              int64& count) {
  st_getNotifyMsgSize request;
  request.sessionID = sessionID;
  request.ticket = ticket;
  request.notifyID = notifyID;
  int64 answer = 0;
  if (!sendRequst(net_cmd_getNotifyMsgSize, &request, &answer)) return false;
  count = answer;
  return true;
}

bool netMgr::getPreLoginData(st_preJsonResult& result) {
  com::yox::im::ap::PreloginParam param;
  param.__set_version("999.999.999");
  param.__set_device(result.mark);
  param.__set_local("");
  param.__set_macaddr("");
  param.__set_uaccount("");
  param.__set_netType("");
  param.__set_uid(0);
  param.__set_loginType(1);
  if (m_stopping.load()) return false;
  const st_netProxy proxy = preLoginwithJson::proxySetting(m_pClient);
  CLockHelper guard(&m_reqChannel.reqLock(), true);
  m_reqChannel.usePreLoginProxy(proxy);
  return m_reqChannel.sendReuest(net_cmd_prelogin, &param, &result) != 0;
}

void netMgr::setThreadCode(int code) {
  t_codeOwner = this;
  t_lastCode = code;
}

bool netMgr::sendRequst(unsigned short cmd, void* request, void* result) {
  // A cancel needs no network and runs while the client stops.
  if (cmd == net_cancle_file) {
    setThreadCode(err_ok);
    return onCancleFile(static_cast<st_fileCancle*>(request), result);
  }
  // The request lock below is the connection's turn, held across its one
  // call; the caller comes with no lock of its own.
  lockLedger::waiting("netMgr::sendRequst");
  if (m_stopping.load() || m_hostNoNet.load()) {
    setThreadCode(err_net);
    return false;
  }
  if (!ofCurrentWork()) {
    setThreadCode(err_sdk_cancle);
    return false;
  }
  m_bReqBusy.store(true);
  m_curMsg.store(static_cast<short>(cmd));
  if (isFileCmd(cmd)) {
    const bool answer = sendFileCmd(cmd, request, result);
    setThreadCode(fileCode(cmd, result, answer));
    m_bReqBusy.store(false);
    return answer;
  }
  // The sign-in the call is made under: a refusal of the session answers
  // that one, not a later sign-in that came while the call ran.
  const uint64_t signIn = m_pClient->session().now().signIn;
  // The pre-login goes through the proxy setting its caller read from the
  // settings file (with what else it read there) before it got here.
  const st_netProxy proxy = cmd == net_cmd_prelogin && result != nullptr
                                ? static_cast<const st_preJsonResult*>(result)->proxy
                                : st_netProxy();
  bool answer = false;
  bool reportDown = false;
  for (int round = 0; round < 2; round++) {
    // The pre-login, the sign-in and a second attempt neither stamp the
    // heartbeat nor probe; a call that sent nothing heard nothing either.
    const bool final = cmd <= net_cmd_login || round == 1;
    // Each attempt is offered to the plug-ins first, holding no lock.
    const served byPlugin = servedByPlugin(cmd, request, result);
    if (byPlugin == served::yes) {
      answer = true;
      if (!final) m_notifyChannel.setLastHBTime(tools::get_Startmsec());
      break;
    }
    CLockHelper guard(&m_reqChannel.reqLock(), true);
    m_reqChannel.usePreLoginProxy(proxy);
    // A plug-in's own way to the server is unknown: what it did may have
    // arrived.
    attemptOutcome outcome;
    outcome.code = err_net;
    answer = byPlugin == served::no && attempt(cmd, request, result, &outcome);
    setThreadCode(outcome.code);
    if (answer) {
      if (!final && outcome.reached) m_notifyChannel.setLastHBTime(tools::get_Startmsec());
      break;
    }
    if (final || m_stopping.load() || !ofCurrentWork() || !probeForRetry(&reportDown)) break;
    // A call the server may have received and acted on is not sent again:
    // its caller learns of the failure once. Only reads are repeated.
    if (outcome.reached && !onlyReads(cmd)) break;
  }
  // The plug-ins' hook and the notice run once the request lock is
  // released: a hook may call the server again, the notice runs the
  // plug-ins' stage.
  if (answer) m_plugins->postServer(cmd, result);
  if (answer) sessionRefused(cmd, t_lastCode, signIn);
  // The server cannot be reached; the session stands (the host hears the
  // kind "not open", as of the push connection).
  if (reportDown) m_notifyChannel.sendNetNotifer(kServerUnreachable);
  m_bReqBusy.store(false);
  return answer;
}

netMgr::served netMgr::servedByPlugin(unsigned short cmd, void* request, void* result) {
  // A plug-in's own way to the server: its hook runs with no engine lock.
  // A failure escaping it is a failed call, as one of the channel's.
  const char* format = nullptr;
  std::string what;
  try {
    if (!m_plugins->onServer(static_cast<short>(cmd), request, result)) return served::no;
    setThreadCode(servedCode(cmd, result));
    return served::yes;
  } catch (const TApplicationException& e) {
    format = kAppFailure;
    what = e.what();
  } catch (const TException& e) {
    format = kLibFailure;
    what = e.what();
  } catch (const std::exception& e) {
    format = kOtherFailure;
    what = e.what();
  }
  CLockHelper guard(&m_reqChannel.reqLock(), true);
  dropStack(format, cmd, what.c_str());
  setThreadCode(err_net);
  return served::failed;
}

bool netMgr::ofCurrentWork() {
  const unsigned int work = workSession::current();
  return work == 0 || m_pClient->session().isCurrent(work);
}

void netMgr::sessionRefused(unsigned short cmd, int code, uint64_t signIn) {
  if (code != err_sessionLost && code != err_forbid) return;
  m_pClient->loglog(enlog_trace, enlogm_comm, "other", "net cmd %d: the session is gone (%d)",
                    static_cast<int>(cmd), code);
  // Only the sign-in the call was made under, signed in online, is lost
  // so: a login under way (whose own refusal is its answer), a lost or
  // ended session, and a sign-in that replaced the one the call carried
  // (a re-login while it ran) stay as they are.
  const sessionState::view now = m_pClient->session().now();
  if (now.stat != enetState_Worker || now.mode != enLogin_onLine || now.signIn != signIn)
    return;
  if (IlogicMgr* logic = m_pClient->getLogicMgr()) logic->loseSession();
}

void netMgr::flightBegins() {
  CLockHelper guard(&m_flightLock, true);
  m_flight = workSession::current();
  m_flightCut = false;
}

bool netMgr::flightDone() {
  CLockHelper guard(&m_flightLock, true);
  m_flight = 0;
  return std::exchange(m_flightCut, false);
}

void netMgr::cutCalls(unsigned int session) {
  if (session == 0) return;
  // Decided and done under the flight lock: a call that ended meanwhile is
  // left alone, and one that ends after the cut still finds it marked.
  CLockHelper guard(&m_flightLock, true);
  if (m_flight != session) return;
  m_pClient->loglog(enlog_trace, enlogm_comm, "other",
                    "the call in flight of session %u is cut short", session);
  m_flightCut = true;
  m_reqChannel.cutCall();
}

bool netMgr::attempt(unsigned short cmd, void* request, void* result,
                     attemptOutcome* outcome) {
  // Until the channel says otherwise, what was sent may have arrived.
  outcome->reached = true;
  outcome->code = err_net;
  // A caller that waited for the lock while the client began to stop sends
  // nothing.
  if (m_stopping.load()) {
    outcome->reached = false;
    return false;
  }
  // Decided in the connection's turn: a call of work whose session ended
  // while it waited for the turn (behind the logout's own call) never goes
  // out after that end.
  if (!ofCurrentWork()) {
    m_pClient->loglog(enlog_warn, enlogm_comm, "other",
                      "net cmd %d of an ended session (%u) not sent", cmd,
                      workSession::current());
    outcome->reached = false;
    outcome->code = err_sdk_cancle;
    return false;
  }
  try {
    flightBegins();
    const bool answer = m_reqChannel.sendReuest(cmd, request, result) != 0;
    // A cut reached the connection: it carries nothing more.
    if (flightDone()) {
      closeSocket();
      rebuild();
    }
    outcome->reached = m_reqChannel.requestWentOut();
    outcome->code = m_reqChannel.lastCode();
    std::string what;
    switch (m_reqChannel.passedOn(&what)) {
      case reqChannel::call_ok: break;
      case reqChannel::call_application:
        dropStack(kAppFailure, cmd, what.c_str());
        return false;
      default: dropStack(kLibFailure, cmd, what.c_str()); return false;
    }
    if (m_reqChannel.lastCode() == err_net && cmd != net_cmd_prelogin) {
      rebuild();
      m_pClient->loglog(enlog_warn, enlogm_comm, "other", "netMgr initThrift  ");
    }
    return answer;
  } catch (const TApplicationException& e) {
    dropStack(kAppFailure, cmd, e.what());
  } catch (const TException& e) {
    dropStack(kLibFailure, cmd, e.what());
  } catch (const std::exception& e) {
    // An allocation failure or any other failure of a call is a failed
    // call, never the end of the process.
    dropStack(kOtherFailure, cmd, e.what());
  }
  flightDone();
  outcome->reached = m_reqChannel.requestWentOut();
  outcome->code = m_reqChannel.lastCode();
  return false;
}

void netMgr::dropStack(const char* format, unsigned short cmd, const char* what) {
  m_pClient->loglog(enlog_warn, enlogm_comm, "other", format, static_cast<int>(cmd), what);
  closeSocket();
  rebuild();
}

bool netMgr::probeForRetry(bool* reportDown) {
  const int64 now = tools::get_Startmsec();
  if (!probeDue(now, m_lastTestTime)) return false;
  if (m_reqChannel.testConnLocked()) return true;
  m_pClient->loglog(enlog_warn, enlogm_comm, "other", "--------connect ");
  *reportDown = true;
  m_lastTestTime = now;
  return false;
}

bool netMgr::startNotify() {
  // The probe of the request server runs first, holding no lock; the
  // checks run under the lock a stop takes: a sign-out that leaves the
  // online mode before it stops the channel is never followed by a start.
  // Without the host's network not even the probe goes out.
  if (m_hostNoNet.load()) return false;
  const bool reachable = testConn();
  CLockHelper guard(&m_notifyLock, true);
  // Only for a session signed in online and synchronised: not while a
  // login runs (it replaces the server's session and retired the channel
  // under this lock), nor for a session lost or ended meanwhile, nor for a
  // sign-in whose synchronisation has not ended.
  const sessionState::view now = m_pClient->session().now();
  if (now.mode != enLogin_onLine || now.stat != enetState_Worker || now.syncing) return false;
  if (m_ManualStop.load()) {
    m_pClient->loglog(enlog_err, enlogm_comm, "other", "m_ManualStop startNotify false");
    return false;
  }
  if (m_closed || m_hostNoNet.load()) return false;
  return m_notifyChannel.startProbed(reachable);
}

void netMgr::stopNotify() {
  // Cuts a pull short even while it holds the notification lock.
  m_notifyChannel.requestStop();
  bool endsSession = false;
  {
    CLockHelper guard(&m_notifyLock, true);
    endsSession = m_notifyChannel.stopNotify();
  }
  if (endsSession) m_notifyChannel.sendNetNotifer(-1);
}

void netMgr::stopForSessionEnd(bool tell) {
  m_notifyChannel.requestStop();
  {
    CLockHelper guard(&m_notifyLock, true);
    m_notifyChannel.stopForSessionEnd();
  }
  if (tell) m_notifyChannel.sendNetNotifer(-1);
}

void netMgr::pullNotifyMsg() {
  // The calls run holding no lock, so a stop never waits behind a round;
  // the start after them is decided under the notification lock again.
  const uint64_t stopSeen = m_notifyChannel.stopRequests();
  {
    CLockHelper guard(&m_notifyLock, true);
    if (m_closed || m_hostNoNet.load()) return;
  }
  if (!m_notifyChannel.pullOnly(stopSeen)) return;
  const bool reachable = m_notifyChannel.isRun() || testConn();
  CLockHelper guard(&m_notifyLock, true);
  if (m_closed) return;
  m_notifyChannel.startAfterPull(stopSeen, reachable);
}

bool netMgr::isNotifyRun() { return m_notifyChannel.isRun(); }

int netMgr::getlastNetSuccCode() {
  return t_codeOwner == this ? t_lastCode : m_reqChannel.lastCode();
}

netMgr* getNetMgr(InetMgr* net) { return static_cast<netMgr*>(net); }

}  // namespace imsdk

// logicMgr: the gates of the "request" channel, forwarding, the entries of
// the other channels, answers, re-login spacing and the timers.
#include "logic/logicMgr.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cmd/cmdCatalog.h"
#include "cmd/cmdTable.h"
#include "cmd/recApp.h"
#include "cmd/recFile.h"
#include "cmd/serverParams.h"
#include "common/tools.h"
#include "common/workSession.h"
#include "core/CLockHelper.h"
#include "core/IClient.h"
#include "core/IPluginSlot.h"
#include "core/InetMgr.h"
#include "core/errCode.h"
#include "core/hostCall.h"
#include "core/innerMsg.h"
#include "core/reponseOutbox.h"
#include "logic/cmdAnswer.h"

namespace imsdk {

namespace {

// Re-logins are posted at most this often.
const int64 kReconnectSpacingMs = 30000;

void* payloadRecord(void* data, unsigned int len) {
  if (len == 0 || data == nullptr) return nullptr;
  return static_cast<innerMsg*>(data)->pData;
}

// The kind of system message that the handlers of these notification
// types take in place of the length; 0 for the other types.
unsigned int sysmsgKind(unsigned short type) {
  switch (type) {
    case net_notify_buddyreqVerBox: return 1;
    case net_notify_respBuddy: return 2;
    case net_notify_reqGroup: return 3;
    case net_notify_respGroup: return 4;
    default: return 0;
  }
}

}  // namespace

logicMgr::logicMgr(IClient* client)
    : m_pCli(client),
      m_cacheMgr(this, client),
      m_reConnTimeiD(-1),
      m_checkTimeID(-1),
      m_lastLoginCode(err_cookie_Expire),
      m_screenStatus(1),
      // The spacing of re-logins counts the engine's own: its first comes at
      // once, however recent the client or the host's login.
      m_lastConnTime(tools::get_Startmsec() - kReconnectSpacingMs),
      m_curNetMsg(-1),
      m_notifyBatch(m_cacheMgr),
      m_bdbPatch(false),
      m_loginStatus(ls_unkown),
      m_deviceType(0),
      m_language(1),
      m_patchHost(this),
      m_reCount(0),
      m_bwakeUp(false),
      m_lastwakeUpTime(m_lastConnTime.load() + kReconnectSpacingMs),
      m_lastFreeDataTime(m_lastwakeUpTime.load()),
      m_reConnDelayID(-1) {
  logicMgrTablesInit();
  m_readedMsgStore.reset(new ReadedMsgStore());
  m_callFrequency.reset(new CallFrequency());
}

logicMgr::~logicMgr() {}

void logicMgr::log(enlogLvl lvl, const char* tag, const char* format, ...) {
  va_list args;
  va_start(args, format);
  m_pCli->vloglog(lvl, enlogm_comm, tag, format, args);
  va_end(args);
}

InetMgr* logicMgr::net() { return m_pCli->getNetMgr(); }

enLoginMode logicMgr::getLoginMode() { return state().mode(); }

bool logicMgr::isUpdate() { return state().syncing(); }

unsigned int logicMgr::loginSession() { return state().number(); }

bool logicMgr::isCurrent(unsigned int session) { return state().isCurrent(session); }

bool logicMgr::syncStopping() {
  if (m_syncGate.stopping()) return true;
  // The sign-in it serves is over: the session was lost, ended or signed
  // in again meanwhile.
  const uint64_t serves = m_syncSignIn.load();
  if (serves == 0) return false;
  const sessionState::view now = state().now();
  return !now.syncing || now.signIn != serves;
}

std::string logicMgr::lastLoginArea() {
  CLockHelper guard(&m_loginParamLock, true);
  return m_lastLoginParam.area;
}

void* logicMgr::getCmdData(unsigned short cmd, bool bisReq) {
  return g_cmdData_func(cmd, bisReq);
}

std::string logicMgr::getPath(short kind) { return m_cacheMgr.getPath(kind); }

// ---- answers ------------------------------------------------------------------

bool logicMgr::isEvent(unsigned short cmd) {
  return cmd < logic_cmd_max && cmdCatalog(cmd).form == host_cmd_refused;
}

bool logicMgr::sendResponse(unsigned short cmd, _sdkrespcmd_base* resp, bool bsync) {
  uint64_t call = 0;
  if (!isEvent(cmd) && hostCall::take(cmd, call)) return postRecord(cmd, resp, bsync, 0, call);
  const unsigned int work = workSession::current();
  if (!isCurrent(work)) {
    // Shown to the next user's host it would be another account's.
    log(enlog_warn, "other", "event %d of an ended session (%u) dropped", cmd, work);
    if (resp != nullptr) m_pCli->freeCmdata(cmd, resp, false);
    return false;
  }
  // The record carries its session to the host's thread, which drops it
  // when it comes behind the mark of its session's end (held in an outbox
  // meanwhile); it answers no call.
  return postRecord(cmd, resp, bsync, work, 0);
}

bool logicMgr::deliverable(unsigned short cmd, const void* data, unsigned int len) {
  if (data == nullptr || len < sizeof(innerMsg)) return cmd != inner_cmd_sessionEnd;
  const unsigned int session = static_cast<const innerMsg*>(data)->session;
  if (cmd == inner_cmd_sessionEnd) {
    unsigned int passed = m_endDelivered.load();
    while (session > passed && !m_endDelivered.compare_exchange_weak(passed, session)) {
    }
    return false;
  }
  const void* record = static_cast<const innerMsg*>(data)->pData;
  // What the engine or a plug-in sends on its own carries the session it
  // was made in, an answer none.
  const bool bound = session != 0;
  if (bound && session <= m_endDelivered.load()) {
    log(enlog_warn, "other", "event %d of an ended session (%u) dropped", cmd, session);
    if (tellsStored(cmd)) m_cacheMgr.toldDropped(record);
    return false;
  }
  // Its messages are left to the next login: the files closed before it
  // got here.
  if (tellsStored(cmd) && !m_cacheMgr.toldHanding(record)) {
    log(enlog_warn, "other", "event %d of files closed since dropped", cmd);
    return false;
  }
  return true;
}

bool logicMgr::tellsStored(unsigned short cmd) {
  return cmd == logic_cmd_msgStore || cmd == logic_cmd_unReadmsgList ||
         cmd == logic_cmd_devicemsgList;
}

void logicMgr::delivered(unsigned short cmd, const void* data, unsigned int len,
                         bool reached) {
  if (!tellsStored(cmd)) return;
  if (data == nullptr || len < sizeof(innerMsg)) return;
  // An event that tells of stored messages: the file takes its told
  // position once the callback returned, so that it never says more than
  // the host got, whatever ends the process.
  const innerMsg* msg = static_cast<const innerMsg*>(data);
  if (!reached) {
    m_cacheMgr.toldDropped(msg->pData);
    return;
  }
  workSession::scope work(msg->session);
  m_cacheMgr.toldDelivered(msg->pData);
}

bool logicMgr::postAnswer(unsigned short cmd, _sdkrespcmd_base* resp, bool bsync) {
  uint64_t call = 0;
  hostCall::take(cmd, call);
  return postRecord(cmd, resp, bsync, 0, call);
}

bool logicMgr::postRecord(unsigned short cmd, _sdkrespcmd_base* resp, bool bsync,
                          unsigned int session, uint64_t call) {
  IdispatchMgr* dispatch = m_pCli->getDispatchMgr();
  short channelCmd = static_cast<short>(cmd);
  if (resp == nullptr) return dispatch->sendtoReponse(channelCmd, nullptr, 0, bsync, 0) != 0;
  // A transfer's command is answered: a cancel sent later is not for it
  // (the transfer that ran took its announcement already).
  if (cmdIsFileTransfer(cmd)) transferStep(file_forget, cmd, resp->localID);
  innerMsg msg;
  msg.pData = static_cast<_sdkcmd_base*>(resp);
  msg.len = resp->getSize();
  msg.session = session;
  msg.call = call;
  if (dispatch->sendtoReponse(channelCmd, &msg, msg.size(), bsync, 0) != 0) return true;
  m_pCli->freeCmdata(cmd, resp, false);
  return false;
}

bool logicMgr::sendError(unsigned short command, long long localID, bool, int code) {
  // Refusals go out as the command's other answers do, a plug-in's command
  // with the record its plug-in answers it with.
  unsigned short cmd = m_pCli->answeredAs(command);
  void* record = m_pCli->getCmdData(cmd, false);
  auto* resp = static_cast<_sdkrespcmd_base*>(static_cast<_sdkcmd_base*>(record));
  if (resp != nullptr) {
    resp->localID = localID;
    resp->setResult(code);
  }
  return postAnswer(cmd, resp, false);
}

bool logicMgr::sendProgress(long long localID, int extra, int progress, const char* info) {
  void* record = m_pCli->getCmdData(logic_cmd_progress, false);
  if (record == nullptr) return false;
  auto* report = static_cast<resp_Progress*>(static_cast<_sdkcmd_base*>(record));
  report->localID = localID;
  report->extra_req = extra;
  report->progess = progress;
  report->info = info != nullptr ? info : "";
  sendResponse(logic_cmd_progress, report, false);
  return true;
}

void logicMgr::releaseRequest(unsigned short cmd, void* data, unsigned int len) {
  void* record = payloadRecord(data, len);
  if (record == nullptr) return;
  if (cmd < logic_cmd_max) {
    m_pCli->freeCmdata(cmd, record, true);
  } else if (IPluginSlot* slot = m_pCli->getPluginSlot()) {
    // A plug-in's request record goes back to the plug-in that made it.
    slot->freeData(cmd, record);
  }
}

int logicMgr::refuse(unsigned short cmd, void* data, unsigned int len, int32 code) {
  int64 localID = requestLocalID(data, len);
  // The refusal answers this command, whichever one the thread runs (the
  // end of a session refuses the queued commands of others).
  hostCall::scope answering(m_pCli->answeredAs(cmd), requestCall(data, len));
  releaseRequest(cmd, data, len);
  sendError(cmd, localID, false, code);
  return 0;
}

void logicMgr::nextSession(unsigned int ended) {
  if (workSession::current() == ended) workSession::release();
  // The host's ring marks the end: the session's events behind the mark
  // (held in an outbox until now) never follow what the end answers. At a
  // stop the ring is gone.
  if (!m_stopping.raised()) {
    innerMsg mark;
    mark.session = ended;
    m_pCli->getDispatchMgr()->sendtoReponse(inner_cmd_sessionEnd, &mark, mark.size(), false,
                                            0);
  }
  // Its transfers abort and answer err_sdk_cancle; a cancel sent for a
  // transfer of it not started yet is forgotten with it.
  endSessionTransfers();
  for (const sessionAnswers::open& a : m_answers.end(ended)) {
    log(enlog_warn, "other", "msg = %d of an ended session (%u) answered as cancelled", a.cmd,
        ended);
    hostCall::scope answering(m_pCli->answeredAs(a.cmd), a.call);
    sendError(a.cmd, a.localID, false, err_sdk_cancle);
  }
  // The session's commands still queued are answered now too, taken off
  // their channels, not when a worker comes to them: before anything of
  // the next session is answered.
  m_pCli->getDispatchMgr()->withdrawQueued(
      [this, ended](unsigned short cmd, void* data, int len) {
        const auto size = static_cast<unsigned int>(len);
        return isHostCommand(cmd, data, size) && sessionOf(false, cmd, data, size) == ended;
      },
      [this, ended](unsigned short cmd, void* data, int len) {
        log(enlog_warn, "other",
            "queued msg = %d of an ended session (%u) answered as cancelled", cmd, ended);
        refuse(cmd, data, static_cast<unsigned int>(len), err_sdk_cancle);
      });
}

unsigned int logicMgr::boundSession() { return state().now().stamp(); }

unsigned int logicMgr::sessionOfCommand(unsigned short cmd, bool record) {
  // A login queued behind a logout or a kick-off is no work of the session
  // they end: it runs as a login once they are done.
  if (!record || cmdBeginsSession(cmd)) return 0;
  return boundSession();
}

namespace {

// The plain payload of each internal task, behind which its owner rides.
size_t taskPayloadSize(unsigned short task) {
  switch (task) {
    case inner_cmd_dlHeadImage:
    case inner_cmd_dlBkimg: return sizeof(st_dlHeadImage);
    case inner_cmd_getGroupmember: return sizeof(st_double64);
    case inner_cmd_updateGMHead: return sizeof(int64);
    case inner_cmd_initEntOrg: return sizeof(st_entIDwTS);
    default: return 0;
  }
}

}  // namespace

bool logicMgr::postTask(unsigned short task, const void* payload, unsigned int len) {
  unsigned int owner = workSession::current();
  if (owner == 0) owner = boundSession();
  std::vector<unsigned char> bytes(len + sizeof(owner));
  if (len != 0) std::memcpy(bytes.data(), payload, len);
  std::memcpy(bytes.data() + len, &owner, sizeof(owner));
  return m_pCli->getDispatchMgr()->sendtoOther(static_cast<short>(task), bytes.data(),
                                               static_cast<int>(bytes.size()), false, 0) != 0;
}

unsigned int logicMgr::sessionOf(bool notification, unsigned short cmd, void* data,
                                 unsigned int len) {
  if (data == nullptr) return 0;
  if (notification || cmd < logic_cmd_max || isPluginCmd(cmd))
    return len >= sizeof(innerMsg) ? static_cast<innerMsg*>(data)->session : 0;
  if (cmd <= inner_cmd_start || cmd >= inner_cmd_max) return 0;
  unsigned int owner = 0;
  const unsigned int size = taskPayloadLength(cmd, len);
  if (size != len)
    std::memcpy(&owner, static_cast<const unsigned char*>(data) + size, sizeof(owner));
  return owner;
}

unsigned int logicMgr::taskPayloadLength(unsigned short task, unsigned int len) {
  const unsigned int owner = sizeof(unsigned int);
  if (len < owner) return len;
  const size_t plain = len - owner;
  if (task == inner_cmd_updateMsg) {
    const bool known = plain == 0 || plain == sizeof(failedBatchPull) ||
                       plain == sizeof(refusedListsPull) || plain == sizeof(st_double64);
    return known ? static_cast<unsigned int>(plain) : len;
  }
  return plain == taskPayloadSize(task) ? static_cast<unsigned int>(plain) : len;
}

void logicMgr::endSessionTransfers() {
  st_fileCancle cancel;
  cancel.liveSession = state().number();
  net()->sendRequst(net_cancle_file, &cancel, nullptr);
}

namespace {

bool isUpload(unsigned short cmd) {
  return cmd == logic_cmd_sendFiles || cmd == logic_cmd_sendImg || cmd == logic_cmd_setHeadImg;
}

}  // namespace

void logicMgr::transferStep(uint8_t step, unsigned short cmd, int64 localID) {
  st_fileCancle named;
  named.bUp = isUpload(cmd);
  named.localID = localID;
  named.hostCmd = cmd;
  named.step = step;
  named.session = boundSession();
  net()->sendRequst(net_cancle_file, &named, nullptr);
}

bool logicMgr::ofCurrentSession(const char* what, unsigned short cmd, void* data,
                                unsigned int len, bool notification) {
  const unsigned int made = sessionOf(notification, cmd, data, len);
  if (isCurrent(made)) return true;
  log(enlog_warn, "other", "%s %d of an ended session (%u, now %u) dropped", what, cmd, made,
      state().number());
  return false;
}

int logicMgr::runCmd(cmdFunc handler, unsigned short cmd, void* data, unsigned int len,
                     bool sync) {
  // What the handler stores goes through the store sequence, which commits
  // the group open first and runs the handler's work apart: a read mark
  // (21) never goes to a message whose batch has not committed, and a
  // batch that fails cannot take back what the host was told is done.
  bool done = (this->*handler)(data, static_cast<int>(len), sync);
  releaseRequest(cmd, data, len);
  return done ? 1 : 0;
}

// ---- the "request" channel ----------------------------------------------------

bool logicMgr::enginePost(const void* data, unsigned int len) {
  if (data == nullptr || len != sizeof(innerMsg)) return false;
  const innerMsg* msg = static_cast<const innerMsg*>(data);
  return msg->pData == nullptr && msg->len == kEnginePostMark;
}

void logicMgr::postReLogin() {
  innerMsg mark;
  mark.len = kEnginePostMark;
  m_pCli->getDispatchMgr()->sendtoRequest(logic_cmd_login, &mark, mark.size(), false, 0);
}

namespace {

// A host command that the host sends with a request record, arriving
// without one: nothing the C interface lets through.
bool lacksItsRecord(unsigned short cmd, void* data, unsigned int len) {
  return cmdCatalog(cmd).form == host_cmd_record && g_cmdData_size(cmd, true) != 0 &&
         payloadRecord(data, len) == nullptr;
}

}  // namespace

bool logicMgr::passesLoginGate(unsigned short cmd, const sessionState::view& now) {
  if (now.stat == enetState_Worker) return true;
  if (g_specMsgMap.count(cmd) != 0) return true;
  // A login can only be cancelled while it is on its way or runs, before
  // anyone is signed in.
  if (cmd == logic_cmd_cancleExec &&
      (now.stat == enetState_loging || m_loginStatus.load() == ls_active))
    return true;
  if (now.loggedOut) {
    log(enlog_warn, "other", "没有登录, 不能执行.");
    return false;
  }
  if (g_specMsgMapEx.count(cmd) != 0) return true;
  log(enlog_warn, "other", "没有登录11, 不能执行.");
  return false;
}

int logicMgr::onRequest(unsigned short cmd, void* data, unsigned int len, bool bsync) {
  // Numbers from 160 up are plug-in commands that no plug-in took.
  if (cmd >= logic_cmd_max) {
    log(enlog_warn, "other", "onRequest msg = %d has no owner", cmd);
    return refuse(cmd, data, len, err_sdk_noAchieve);
  }
  const bool own = enginePost(data, len);
  if (own) {
    // From here on the engine's re-login travels as a login without a
    // record, which the login handler replays from the stored login.
    data = nullptr;
    len = 0;
  } else if (lacksItsRecord(cmd, data, len)) {
    return refuse(cmd, data, len, err_sdk_param);
  }
  // The engine's own re-login is spaced by reConnect, over its own
  // attempts: a host's login just before it does not hold it back.
  if (!own && !m_callFrequency->canCallInClient(cmd)) {
    log(enlog_warn, "other", "发送请求操作过于频繁.msgid = %d", cmd);
    return refuse(cmd, data, len, err_sdk_tooOften);
  }
  log(enlog_trace, "other", "onRequest msg = %d curNet = %d %s", cmd, m_curNetMsg.load(),
      lastLoginArea().c_str());
  // The gate reads the session's state in one step, and the session the
  // command was sent in is judged by that same step: the end of a session
  // is never half seen.
  const sessionState::view now = state().now();
  if (!passesLoginGate(cmd, now)) return own ? 0 : refuse(cmd, data, len, kNotSignedIn);
  const unsigned int sentIn = sessionOf(false, cmd, data, len);
  if (sentIn != 0 && sentIn != now.stamp()) {
    // Sent in a session that has ended since: it ends here.
    log(enlog_warn, "other", "onRequest %d of an ended session (%u, now %u) dropped", cmd,
        sentIn, now.number);
    return refuse(cmd, data, len, err_sdk_cancle);
  }
  if (m_bdbPatch.load()) {
    log(enlog_trace, "other", "数据库升级中.");
    return refuse(cmd, data, len, err_sdk_dbUpdate);
  }
  log(enlog_trace, "other", "onRequest msg = %d start", cmd);
  // A cancel sent from now on is this transfer's, whenever it starts.
  if (cmdIsFileTransfer(cmd)) transferStep(file_announce, cmd, requestLocalID(data, len));
  if (transFunc route = g_logicMgrTransFunc[cmd])
    return (this->*route)(cmd, data, len, bsync) ? 1 : 0;
  return runHere(cmd, data, len, bsync);
}

int logicMgr::runHere(unsigned short cmd, void* data, unsigned int len, bool sync) {
  if (cmdFunc handler = g_logicMgrcmdFunc[cmd]) return runCmd(handler, cmd, data, len, sync);
  return refuse(cmd, data, len, err_sdk_noAchieve);
}

bool logicMgr::forward(int (IdispatchMgr::*post)(short, void*, int, bool, int),
                       unsigned short cmd, void* data, unsigned int len, bool sync) {
  IdispatchMgr* dispatch = m_pCli->getDispatchMgr();
  short channelCmd = static_cast<short>(cmd);
  int posted;
  if (len != 0 && data != nullptr) {
    const innerMsg* in = static_cast<innerMsg*>(data);
    innerMsg msg;
    msg.pData = in->pData;
    msg.len = in->len;
    // The command belongs to the session it was sent in (stamped as it
    // was sent, sessionOfCommand), or to none when nobody was signed in or
    // it begins one.
    msg.session = in->session;
    // Its synchronous caller, if any, waits for the answer there.
    msg.call = in->call;
    posted = (dispatch->*post)(channelCmd, &msg, msg.size(), sync, 0);
  } else {
    posted = (dispatch->*post)(channelCmd, nullptr, 0, sync, 0);
  }
  if (posted != 0) return true;
  refuseUnposted(cmd, data, len);
  return false;
}

void logicMgr::refuseUnposted(unsigned short cmd, void* data, unsigned int len) {
  // The channel is stopped (a cancel), or full while the client runs (the
  // host may send it again later): the command ends here.
  refuse(cmd, data, len, m_stopping.raised() ? err_sdk_cancle : err_sdk_busy);
}

bool logicMgr::transCmdToDb(unsigned short cmd, void* data, unsigned int len, bool sync) {
  log(enlog_trace, "other", ">>>>> transCmdToDb msg = %d", cmd);
  return forward(&IdispatchMgr::sendtoDb, cmd, data, len, sync);
}

bool logicMgr::transCmdToNet(unsigned short cmd, void* data, unsigned int len, bool sync) {
  InetMgr* n = net();
  log(enlog_trace, "other", ">>>>> transCmdToNet msg = %d, isBusy = %d , curMsg = %d", cmd,
      n->isReqBusy() ? 1 : 0, n->getCurMsg());
  // A host's login, with a password or the stored ticket, can be cancelled
  // from now on.
  if ((cmd == logic_cmd_login || cmd == logic_cmd_loginAuto) && len != 0)
    m_loginStatus.store(ls_active);
  return forward(&IdispatchMgr::sendtoNet, cmd, data, len, sync);
}

bool logicMgr::transCmdToOther(unsigned short cmd, void* data, unsigned int len, bool sync) {
  return forward(&IdispatchMgr::sendtoOther, cmd, data, len, sync);
}

bool logicMgr::transCmdCancle(unsigned short cmd, void* data, unsigned int len, bool sync) {
  cmdAnswer answer(this, cmd, data, len, sync);
  auto* request =
      static_cast<req_cancleExec*>(static_cast<_sdkcmd_base*>(payloadRecord(data, len)));
  int type = request != nullptr ? request->cmdType : -1;
  log(enlog_trace, "other", "transCmdCancle msg = %d", type);
  int32 code = err_ok;
  switch (type) {
    case logic_cmd_sendFiles:
    case logic_cmd_sendImg:
    case logic_cmd_setHeadImg:
    case logic_cmd_recvFiles:
    case logic_cmd_recvImg:
    case logic_cmd_downloadFile:
      // The transfer of that command and local id aborts and answers
      // err_sdk_cancle, whether it runs or is still to start; the cancel
      // itself answers 0.
      transferStep(file_cancel, static_cast<unsigned short>(type), request->cmdLocalID);
      break;
    case logic_cmd_login:
    case logic_cmd_loginAuto: {
      // A login that runs finishes and then logs out again; with none on
      // its way there is nothing to cancel, and the host learns so.
      int32 active = ls_active;
      if (!m_loginStatus.compare_exchange_strong(active, ls_cancled)) code = err_sdk_rcNoexsit;
      break;
    }
    default: code = err_sdk_param; break;
  }
  answer.setCode(code);
  releaseRequest(cmd, data, len);
  return answer.send();
}

// ---- the other channels ---------------------------------------------------------

int logicMgr::onDb(unsigned short cmd, void* data, unsigned int len, bool bsync) {
  if (cmd >= logic_cmd_max) return pluginLeft("onDb", cmd, data, len);
  if (!state().filesOpen()) {
    log(enlog_trace, "other", "onDb  m_bgetDB == false ");
    return refuse(cmd, data, len, err_sdk_dbNoAccess);
  }
  log(enlog_trace, "other", "onDb msg = %d", cmd);
  cmdFunc handler = g_logicMgrcmdFunc[cmd];
  if (handler == nullptr) {
    log(enlog_trace, "other", "onDb msg = %d end", cmd);
    return refuse(cmd, data, len, err_sdk_noAchieve);
  }
  // What the handler posts to the host goes once the handler ended.
  reponseOutbox outbox;
  // A command sent before a logout never reaches the next user's files:
  // besides this check, the store sequence refuses another session's work.
  if (!ofCurrentSession("onDb", cmd, data, len)) return refuse(cmd, data, len, err_sdk_cancle);
  int done = runCmd(handler, cmd, data, len, bsync);
  log(enlog_trace, "other", "onDb msg = %d end1", cmd);
  return done;
}

int logicMgr::onNetRequest(unsigned short cmd, void* data, unsigned int len, bool bsync) {
  if (cmd == inner_cmd_screenBlack || cmd == inner_cmd_screenLight) {
    cmd_screen(cmd == inner_cmd_screenLight ? 1 : 0);
    return 1;
  }
  if (cmd == inner_cmd_kickOff) return cmd_kickOff(data, static_cast<int>(len), bsync) ? 1 : 0;
  if (cmd >= logic_cmd_max) return pluginLeft("onNetRequest", cmd, data, len);
  // The command being run, for the "request" log; idle again on every way out.
  struct running {
    std::atomic<short>& cur;
    ~running() { cur.store(-1); }
  } mark{m_curNetMsg};
  m_curNetMsg.store(static_cast<short>(cmd));
  log(enlog_trace, "other", "onNetRequest msg = %d start", cmd);
  if (m_lastLoginCode.load() == err_needChgPassWord)
    log(enlog_trace, "other", "m_lastLoginCode = err_needChgPassWord 需要修改密码");
  cmdFunc handler = g_logicMgrcmdFunc[cmd];
  if (handler == nullptr) return refuse(cmd, data, len, err_sdk_noAchieve);
  if (!ofCurrentSession("onNetRequest", cmd, data, len))
    return refuse(cmd, data, len, err_sdk_cancle);
  int done = runCmd(handler, cmd, data, len, bsync);
  if (len != 0)
    log(enlog_trace, "other", "onNetRequest msg = %d end %d", cmd, static_cast<int>(len));
  else
    log(enlog_trace, "other", "onNetRequest NULL msg = %d end", cmd);
  return len != 0 ? done : 0;
}

void logicMgr::loseSession() {
  // Only a session signed in online is lost; a login under way, a lost
  // session and a signed-out client stay as they are.
  if (state().lose()) {
    m_lastLoginCode.store(err_sessionLost);
    log(enlog_trace, "auth", "session %u lost", state().number());
    // Nothing of the lost session's channel tells the host it is up again
    // before the re-login's synchronisation; the loss is told before the
    // re-login's answer.
    net()->stopForSessionEnd(true);
  }
  if (state().stat() == enetState_ReLogin) reConnect();
}

int logicMgr::onOther(unsigned short cmd, void* data, unsigned int len, bool bsync) {
  if (cmd == inner_cmd_restartNotify) {
    restartNotify();
    return 1;
  }
  // A host command sent before a logout ends there, an engine task made
  // before it is dropped. (Transfers run here for minutes: the files are
  // not held for the run, a logout does not wait; what the run writes or
  // answers after the logout its session refuses.)
  if (!ofCurrentSession("onOther", cmd, data, len))
    return isHostCommand(cmd, data, len) ? refuse(cmd, data, len, err_sdk_cancle) : 0;
  otherFunc handler = cmd < inner_cmd_max ? g_logicMgrotherFunc[cmd] : nullptr;
  if (handler == nullptr) {
    log(enlog_trace, "other", "onOther erro, msg = %d", cmd);
    // A host command forwarded here is answered; the engine's own posts
    // are not.
    if (cmdCatalog(cmd).route == route_other) refuse(cmd, data, len, err_sdk_noAchieve);
    return 0;
  }
  bool done = (this->*handler)(data, len, bsync);
  log(enlog_trace, "other", "onOther msg = %d", cmd);
  // Internal tasks carry plain structures, not records.
  if (cmd < logic_cmd_max) releaseRequest(cmd, data, len);
  return done ? 1 : 0;
}

int logicMgr::pluginLeft(const char* what, unsigned short cmd, void* data, unsigned int len) {
  // The plug-ins never saw a command of an ended session: it ends here.
  if (isPluginCmd(cmd) && !ofCurrentSession(what, cmd, data, len))
    return refuse(cmd, data, len, err_sdk_cancle);
  log(enlog_trace, "other", "%s msg = %d end", what, cmd);
  return 0;
}

bool logicMgr::isHostCommand(unsigned short cmd, void* data, unsigned int len) {
  // A plug-in's command is numbered above every internal task; its record
  // goes back to its plug-in. The internal tasks carry plain structures.
  if (cmd >= logic_cmd_max) return isPluginCmd(cmd);
  // The engine's own posts of a host number (a re-login, the login's
  // synchronisation) come without the record the host sends.
  switch (cmdCatalog(cmd).form) {
    case host_cmd_bare: return true;
    case host_cmd_record: return payloadRecord(data, len) != nullptr;
    default: return false;
  }
}

int logicMgr::dropAtStop(unsigned short cmd, void* data, unsigned int len) {
  log(enlog_trace, "other", "dropped at stop, msg = %d", cmd);
  if (isHostCommand(cmd, data, len)) refuse(cmd, data, len, err_sdk_cancle);
  return 0;
}

int logicMgr::dropNotify(unsigned short type, void* data, unsigned int len) {
  log(enlog_warn, "other", "notify %d dropped at stop", type);
  if (void* record = payloadRecord(data, len)) net()->freeNotifyData(type, record);
  return 0;
}

int logicMgr::onNotify(unsigned short type, void* data, unsigned int len, bool bsync) {
  void* record = payloadRecord(data, len);
  otherFunc handler = type < net_cmd_max ? g_logicMgrnotifyFunc[type] : nullptr;
  if (handler == nullptr) {
    log(enlog_warn, "other", "onNotify erro, msg = %d", type);
    if (record != nullptr) net()->freeNotifyData(type, record);
    return 0;
  }
  unsigned int kind = sysmsgKind(type);
  // What the handler posts to the host goes once the handler ended.
  reponseOutbox outbox;
  // Received for a session that has ended: neither the next user's host
  // nor its files see it; the server keeps it for that user's next pull.
  if (!ofCurrentSession("onNotify", type, data, len, true)) {
    if (record != nullptr) net()->freeNotifyData(type, record);
    return 0;
  }
  bool done = (this->*handler)(data, kind != 0 ? kind : len, bsync);
  log(enlog_trace, "other", "onNotify msg = %d", type);
  if (record != nullptr) net()->freeNotifyData(type, record);
  return done ? 1 : 0;
}

// ---- re-login, timers, screen ---------------------------------------------------

void logicMgr::reConnect() { reConnectSpaced(true); }

void logicMgr::reConnectSpaced(bool spaced) {
  const enNetStat state = this->state().stat();
  if (state == enetState_Worker || state == enetState_loging) {
    log(enlog_trace, "auth", "断线重新连接- return ");
    return;
  }
  // Without the host's network the network's return signs in again.
  if (net()->hostNetworkOff()) {
    log(enlog_trace, "auth", "断线重新连接- no network");
    return;
  }
  log(enlog_trace, "auth", "断线重新连接-->%d start", static_cast<int>(state));
  int64 now = tools::get_Startmsec();
  int64 last = m_lastConnTime.load();
  // One compare-and-swap: of two threads that both see the spacing passed,
  // only one takes the stamp and posts the login. The network's return
  // tries at once, whatever the spacing (a second post finds the login
  // running, or the session signed in, and ends there).
  if (!spaced) m_lastConnTime.store(now);
  if (!spaced || (now - last >= kReconnectSpacingMs &&
                  m_lastConnTime.compare_exchange_strong(last, now))) {
    log(enlog_trace, "auth", "断线重新连接-->time = %lld ", static_cast<long long>(now));
    postReLogin();
    return;
  }
  log(enlog_warn, "auth", "断线重新连接1-->时间间隔太短，不执行。");
  // The refused re-login is tried again once the spacing has passed; one
  // such retry is pending at a time. Its id is kept before the timer can
  // fire: onTimer waits for this lock.
  CLockHelper guard(&m_reConnDelayLock, true);
  if (m_reConnDelayID != -1) return;
  int64 rest = kReconnectSpacingMs - (now - m_lastConnTime.load());
  int id = m_pCli->setTimer(static_cast<int>(rest > 0 ? rest : 1), false);
  m_reConnDelayID = static_cast<short>(id >= 0 ? id : -1);
}

void logicMgr::networkGone() {
  if (net()->hostNetworkOff()) return;
  net()->setHostNetwork(false);
  // An offline session needs no network and goes on as it was.
  if (!state().networkGone()) return;
  log(enlog_trace, "auth", "network gone: nothing goes out until it is back");
  m_networkGonePending.store(true);
  if (m_pCli->getDispatchMgr()->sendtoOther(inner_cmd_restartNotify, nullptr, 0, false, 0) ==
      0)
    m_networkGonePending.store(false);  // the client stops: so does its channel
}

void logicMgr::networkBack() {
  if (!net()->hostNetworkOff()) return;
  net()->setHostNetwork(true);
  // Back before the channel stopped: the re-login below replaces it, and
  // tells the loss first if it was not told yet.
  m_networkGonePending.store(false);
  // As the screen's light: only a session that a logout, a kick-off or a
  // refused login has not ended is signed in again (an offline one goes on
  // as it was).
  if (!state().networkBack()) {
    log(enlog_trace, "auth", "network back: nobody to sign in again");
    return;
  }
  log(enlog_trace, "auth", "network back: signing in again");
  // The session was lost with the network: it is signed in again at once,
  // whatever the spacing of the engine's last attempt.
  reConnectSpaced(false);
}

void logicMgr::onTimer(short id) {
  if (id < 0) return;
  // The repair of messages the files did not take posts its pull when due.
  if (m_cacheMgr.repairTick(id)) return;
  if (owedRetryTick(id)) return;
  if (m_cacheMgr.memberDebtTick(id)) return;
  if (id == m_reConnTimeiD.load()) {
    reConnect();
    return;
  }
  bool delayed;
  {
    CLockHelper guard(&m_reConnDelayLock, true);
    delayed = id == m_reConnDelayID;
    if (delayed) m_reConnDelayID = -1;
  }
  if (delayed) {
    reConnect();
    return;
  }
  if (id != m_checkTimeID.load()) return;
  const sessionState::view now = state().now();
  log(enlog_trace, "other", "定时检测。。。。%d, %d", static_cast<int>(now.stat),
      now.syncing ? 1 : 0);
  if (notifyWanted()) {
    // The start probes the server (up to its connect time-out) and waits
    // for a pull under way: it runs on an "other" worker, one at a time,
    // while this thread keeps the other timers on time.
    if (m_restartQueued.exchange(true)) return;
    if (m_pCli->getDispatchMgr()->sendtoOther(inner_cmd_restartNotify, nullptr, 0, false, 0) ==
        0)
      m_restartQueued.store(false);
  }
}

bool logicMgr::notifyWanted() {
  const sessionState::view now = state().now();
  return now.stat == enetState_Worker && now.mode == enLogin_onLine && !now.syncing &&
         !net()->isNotifyRun();
}

void logicMgr::restartNotify() {
  m_restartQueued.store(false);
  if (m_networkGonePending.exchange(false) && net()->hostNetworkOff()) {
    // No listener of the session polls or posts any more; the host hears
    // the session lost now, even when the channel had told it down before,
    // unless that loss was told already (the network flapping).
    net()->stopForSessionEnd(true);
    return;
  }
  if (!notifyWanted()) return;
  log(enlog_trace, "other", "重新启动......");
  net()->startNotify();
}

// ---- the user's data ------------------------------------------------------------

bool logicMgr::openUserData() {
  // A session of its own: whatever was queued before no longer runs.
  const unsigned int begun = state().begin();
  nextSession(begun - 1 != 0 ? begun - 1 : ~0u);
  bool opened = m_cacheMgr.initCacheMgr();
  // Also after a failure: the "dataBase" handlers then answer from what
  // could be opened.
  state().filesOpened();
  return opened;
}

void logicMgr::closeUserData() {
  state().filesClosed();
  m_syncGate.closeAndWait();
  // What the session could not store is named for the user's next one
  // while its files are still open.
  m_cacheMgr.closeMemberDebt();
  m_cacheMgr.unInitCacheMgr();
  m_cacheMgr.unInitDb();
  // Only once nothing of this client writes them may another client open
  // the user's files.
  m_filesClaim.release();
}

void logicMgr::endUpdate(uint64_t signIn) {
  // The flag drops first, so a message that arrives now is stored directly
  // rather than buffered behind the commit.
  state().syncEnded(signIn);
  m_cacheMgr.commitTmpMsgToDB();
  // The repair of a batch that failed during the synchronisation.
  m_cacheMgr.pullFailedBatch();
}

// ---- free functions -------------------------------------------------------------

logicMgr* getLogicMgr(IlogicMgr* logic) { return static_cast<logicMgr*>(logic); }

cacheMgr* getCacheMgr(IlogicMgr* logic) {
  return logic != nullptr ? getLogicMgr(logic)->getCacheMgr() : nullptr;
}

}  // namespace imsdk

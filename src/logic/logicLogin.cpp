// logicMgr: login, logout, offline login, kick-off, screen and wake-up
// events, the device-token and online-type commands, and the settings rows
// and key file that a login writes. Everything here runs on the single
// "net" thread, so logins (the offline login too), logouts, kick-offs,
// wake-ups and screen events never overlap and run in the order they were
// posted.

#include <algorithm>
#include <vector>

#include "authLogic/authLogic.h"
#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recBuddy.h"
#include "cmd/recProfile.h"
#include "cmd/serverParams.h"
#include "common/tools.h"
#include "core/CLockHelper.h"
#include "core/IClient.h"
#include "core/IlocalData.h"
#include "core/InetMgr.h"
#include "core/errCode.h"
#include "core/innerMsg.h"
#include "core/reponseOutbox.h"
#include "core/torvane.h"
#include "dbMgr/dbPatch/dbPatchMgr.h"
#include "logic/cmdAnswer.h"
#include "logic/featureFrame.h"
#include "logic/handlerTrace.h"
#include "logic/logicConfig.h"
#include "logic/logicMgr.h"
#include "logic/sysConfigRows.h"
#include "net/netCmd.h"

namespace imsdk {

namespace {

const char kKeyFile[] = "pk.db";

const int64 kReLoginTimerMs = 30000;
const int64 kWakeUpSpacingMs = 120000;
const int64 kPoolTrimSpacingMs = 600000;
const int32 kScreenSettleMs = 1000;
// User type of a login with the session ticket in place of the password.
const int8 kTicketLogin = static_cast<int8>(255);

// The login status goes back to "no login forwarded" on every way out of a
// login, so a cancel can never hang over into a later one.
class loginStatusReset {
 public:
  explicit loginStatusReset(std::atomic<int32>& status) : m_status(status) {}
  ~loginStatusReset() { now(); }
  void now() { m_status.store(ls_unkown); }

 private:
  std::atomic<int32>& m_status;
};

}  // namespace

// ---- login ---------------------------------------------------------------------

bool logicMgr::hasLastLogin() {
  CLockHelper guard(&m_loginParamLock, true);
  return m_lastLoginParam.usrid != 0 || !m_lastLoginParam.user.empty();
}

bool logicMgr::isOtherAccount(const req_LoginParamBean& request) {
  CLockHelper guard(&m_loginParamLock, true);
  const req_LoginParamBean& last = m_lastLoginParam;
  if (last.usrid == 0 && last.user.empty()) return false;
  // An account is named by its login name, or, in a record without one, by
  // its id (the remembered login holds the id the server answered with).
  if (!request.user.empty()) return request.user != last.user;
  return request.usrid != last.usrid;
}

void logicMgr::killTimerIn(std::atomic<short>& slot) {
  short id = slot.exchange(-1);
  if (id >= 0) m_pCli->killTimer(id);
}

void logicMgr::retryOwedIn(int ms) {
  if (m_owedTimerID.load() >= 0) return;
  const short id = static_cast<short>(m_pCli->setTimer(ms, false));
  if (id < 0) return;
  short none = -1;
  // Armed meanwhile by another thread: that one stands.
  if (!m_owedTimerID.compare_exchange_strong(none, id)) m_pCli->killTimer(id);
}

bool logicMgr::owedRetryTick(short id) {
  short fired = id;
  if (id < 0 || !m_owedTimerID.compare_exchange_strong(fired, -1)) return false;
  if (sysConfigRows(m_pCli).settleOwed("on a later try")) return true;
  const int next = std::min(m_owedRetryMs.load() * 2, kOwedRetryCeilingMs);
  m_owedRetryMs.store(next);
  retryOwedIn(next);
  return true;
}

void logicMgr::finishWakeUp() {
  if (m_bwakeUp.exchange(false)) sendResponse(logic_cmd_wakeUpfinish, nullptr, false);
}

bool logicMgr::cmd_login(void* data, int len, bool sync) {
  return runLogin(requestOf<req_LoginParamBean>(data, len), logic_cmd_login, data, len, sync);
}

bool logicMgr::cmd_login_auto(void* data, int len, bool sync) {
  auto* request = requestOf<req_LoginParamBean>(data, len);
  if (request == nullptr) return false;
  // The login reads the stored ticket (callLogin).
  request->userType = kTicketLogin;
  request->pwd.clear();
  log(enlog_trace, "auth", "cmd_login_auto userid = %lld  ticket= %s",
      static_cast<long long>(request->usrid), kLogMask);
  return runLogin(request, logic_cmd_loginAuto, data, len, sync);
}

std::string logicMgr::userFolder(int64 user) {
  return m_pCli->getRootpath() + std::to_string(user) + "/";
}

int32 logicMgr::filesInUse(int64 user, std::string& what) {
  what = "the user is signed in on another client, in this process or another";
  log(enlog_warn, "auth", "user %lld signed in on another client: refused",
      static_cast<long long>(user));
  return err_sdk_userFilesInUse;
}

int32 logicMgr::filesUnopenable(std::string& what) {
  // Files that cannot even be opened are the root folder's fault (space,
  // rights), not an upgrade's.
  what = "the user's files cannot be opened: check the root folder";
  log(enlog_err, "auth", "the user's files cannot be opened");
  return err_sdk_openDbFailed;
}

int64 logicMgr::knownUserOf(const req_LoginParamBean& request) {
  // Only a login by user id names the user before the server answers (the
  // stored id when it gives none, as the login sends).
  if (request.userType != -1) return 0;
  if (request.usrid != 0) return request.usrid;
  long long id = 0;
  m_pCli->getLData()->getLocalData(ld_userid, id);
  return id;
}

int32 logicMgr::claimKnownUser(const req_LoginParamBean& request, bool& claimed,
                               std::string& what) {
  claimed = false;
  const int64 user = knownUserOf(request);
  // A folder held already stays as it is until the server has answered:
  // its user's files may be open.
  if (user == 0 || !m_filesClaim.held().empty()) return 0;
  switch (m_filesClaim.take(userFolder(user))) {
    case userFilesClaim::claimed: claimed = true; return 0;
    case userFilesClaim::inUse: return filesInUse(user, what);
    // The opening after the login says why.
    case userFilesClaim::unusable: return 0;
  }
  return 0;
}

int32 logicMgr::openUserDataAfterLogin(std::string& what) {
  // The user's files have one writer, in the process and on the device:
  // the session this client held before ended as the login began
  // (endSession), and the user's folder must be free of every other
  // client's claim, of this process or another.
  long long user = 0;
  m_pCli->getLData()->getLocalData(ld_userid, user);
  switch (m_filesClaim.take(userFolder(user))) {
    case userFilesClaim::claimed: break;
    case userFilesClaim::inUse: return filesInUse(user, what);
    case userFilesClaim::unusable: return filesUnopenable(what);
  }
  // The files may close and reopen for another user below: a
  // synchronisation of the previous session must be out of them.
  m_syncGate.closeAndWait();
  dbPatchMgr patch(getPatchHost());
  if (!patch.update()) {
    if (patch.openFailed()) return filesUnopenable(what);
    what = "本地数据库升级失败";
    log(enlog_err, "auth", "本地数据库升级失败 失败");
    return err_sdk_dbupdateFail;
  }
  return openUserData() ? 0 : err_sdk_openDbFailed;
}

// A login runs through its steps in order: choose the request, call the
// server, settle the state after the answer, publish the state, answer the
// host, then the after-login work. Every way out resets the login status.
bool logicMgr::runLogin(req_LoginParamBean* hostRequest, unsigned short hostCmd, void* data,
                        int len, bool sync) {
  loginStatusReset statusReset(m_loginStatus);
  log(enlog_trace, "other", "cmd_login BEGIN");
  // Whatever the login reads and writes of the settings file until its
  // answer, another process holding it costs the login one bound in all
  // (what it stores after its answer has one of its own: afterLogin).
  dbSysConfig::oneBound settingsBound;
  struct boundLine {
    logicMgr* self;
    const dbSysConfig::oneBound& bound;
    ~boundLine() {
      self->log(enlog_trace, "auth",
                "settings file: %lld ms of the login's until its answer, its bound %d ms",
                static_cast<long long>(bound.spent()), dbSysConfig::kWaitMs);
    }
  } settingsLine{this, settingsBound};
  const sessionState::view now = this->state().now();
  const enNetStat state = now.stat;
  if (state == enetState_Worker || state == enetState_loging) {
    log(enlog_trace, "auth", "正常状态 %d", now.syncing ? 1 : 0);
    // Nothing is left to cancel once the host has this refusal.
    statusReset.now();
    if (hostRequest != nullptr) sendError(hostCmd, hostRequest->localID, sync, err_logined);
    return true;
  }
  req_LoginParamBean replay;
  bool userLogin = false;
  req_LoginParamBean* request = chooseLoginRequest(hostRequest, now, replay, userLogin);
  if (request == nullptr) return true;
  if (!userLogin && net()->hostNetworkOff()) {
    // The lost session's own login, while the host says there is no
    // network: it could not reach the server, and the session stands for
    // the network's return, its queued work with it.
    log(enlog_trace, "auth", "cmd_login: no network, the lost session waits for it");
    statusReset.now();
    if (hostRequest != nullptr) sendError(hostCmd, hostRequest->localID, sync, err_net);
    log(enlog_trace, "other", "cmd_login END");
    return true;
  }
  // The network came back before the host heard of its loss: the loss is
  // told before the re-login's answer (unless it was told already).
  if (!userLogin) net()->stopForSessionEnd(true);
  // A login of its own, whatever it comes to, first ends the session the
  // client still holds (a lost one), as a logout would; another account's
  // login also removes the lost account's ticket, as a logout would (only
  // that account's own re-login may still use it).
  if (userLogin && sessionHeld()) {
    if (isOtherAccount(*request)) forgetTicket(ticketUser());
    endSession(se_login);
  }

  // The answer carries the host record's localID (0 for a re-login of the
  // engine's own). Without a record to answer with the login does not
  // begin, and the state stays as it was.
  cmdAnswer answer(this, hostCmd, hostRequest != nullptr ? data : nullptr,
                   hostRequest != nullptr ? static_cast<unsigned int>(len) : 0, sync);
  auto* response = answer.as<resp_LoginResultBean>();
  if (response == nullptr) return false;
  // The user's folder, when the login names the user, is claimed before the
  // server is called: a login refused for it signs no session in (a server
  // may end the other client's session of that device type for a new one).
  bool claimedEarly = false;
  const int32 inUse = userLogin ? claimKnownUser(*request, claimedEarly, response->what) : 0;
  loginRun run;
  if (inUse != 0) {
    run.code = inUse;
    answer.setCode(inUse);
  } else {
    run = callLogin(*request, *response, userLogin && hostCmd == logic_cmd_login);
    run.claimedEarly = claimedEarly;
    // The answer's code is the login's, also where no server answered.
    answer.setCode(run.code);
  }
  settleLogin(run, answer, response->what);
  // An answer that signs nobody in names nobody: the server may have named
  // the user before the login was refused here (its files in use).
  if (!run.success) response->userid = 0;
  publishLoginState(run);
  answer.send();
  settingsBound.end();
  afterLogin(run);
  log(enlog_trace, "other", "cmd_login END");
  return true;
}

req_LoginParamBean* logicMgr::chooseLoginRequest(req_LoginParamBean* hostRequest,
                                                 const sessionState::view& now,
                                                 req_LoginParamBean& replay, bool& userLogin) {
  const enNetStat state = now.stat;
  // A host's record is a user login unless the session was lost and the
  // login of the same account is remembered to replay; a replay answers the
  // host's record too. Another account's login is a login of its own: the
  // remembered one would answer it with the old account's session.
  // Without the host's network the session is lost as well.
  const bool lost = state == enetState_ReLogin || state == enetState_noNet;
  userLogin = hostRequest != nullptr &&
              (!lost || now.loggedOut || !hasLastLogin() || isOtherAccount(*hostRequest));
  if (userLogin) {
    log(enlog_trace, "auth", "cmd_login重新连接1 %d", static_cast<int>(state));
    // Queued read marks wait for the next login of their user; a login of
    // another account drops them.
    if (isOtherAccount(*hostRequest)) m_readedMsgStore->clear();
    m_reCount.store(0);
    m_pCli->getLData()->setLocalData(ld_domain, hostRequest->area);
    return hostRequest;
  }
  if (now.loggedOut) {
    log(enlog_trace, "auth", "正常状态cmd_login %d", static_cast<int>(state));
    return nullptr;
  }
  {
    CLockHelper guard(&m_loginParamLock, true);
    replay = m_lastLoginParam;
  }
  replay.userType = kTicketLogin;
  replay.pwd = m_pCli->getLData()->getLocalData(ld_ticket);
  replay.localID = 0;
  m_reCount.fetch_add(1);
  log(enlog_trace, "auth", "cmd_login重新连接0");
  return &replay;
}

logicMgr::loginRun logicMgr::callLogin(req_LoginParamBean& request,
                                       resp_LoginResultBean& response, bool passwordAllowed) {
  loginRun run;
  state().loginRuns();
  // The server ends the session a login replaces when it answers: a
  // channel still polling for that session is retired before the call, so
  // that nothing it hears of that end (error 1101) reaches the session
  // signed in now. No channel starts while the login runs.
  net()->stopForSessionEnd(false);
  log(enlog_trace, "auth", "this = %d login2......　area = %s user = %s",
      m_pCli->getClientID(), request.area.c_str(), request.user.c_str());
  m_deviceType.store(request.device_type);
  // Only a password the host typed may become the offline-login verifier.
  run.passwordLogin =
      passwordAllowed && request.userType != kTicketLogin && !request.pwd.empty();
  // Without a password the stored ticket is the password; a ticket the
  // settings file could not show is no empty one: no login goes out.
  std::vector<sysConfigRows::wanted> settings;
  if (!readLoginSettings(request, settings)) {
    run.code = err_sdk_settingsFile;
    response.what = "the settings file could not be read";
  } else {
    run.code = authLogic(this).login(&request, &response, &settings);
  }
  if (run.code != 0) log(enlog_warn, "auth", "登录失败 ： %s", response.what.c_str());
  run.relogin = m_reCount.load() != 0;
  if (!run.relogin) {
    CLockHelper guard(&m_loginParamLock, true);
    m_lastLoginParam = request;
  }
  run.sdkid = request.sdkid;
  return run;
}

void logicMgr::settleLogin(loginRun& run, cmdAnswer& answer, std::string& what) {
  killTimerIn(m_reConnTimeiD);
  // The login's outcome is decided from here on: a cancel that comes later
  // finds no login on its way and is refused, so that none is answered 0
  // for a login that stays signed in.
  const int32 status = m_loginStatus.exchange(ls_unkown);
  run.success = run.code == 0 || run.code == err_needChgPassWord;
  if (run.success) {
    if (status == ls_cancled) {
      // The host gave the login up while it ran: it ends logged out, with
      // nothing of a login done on this side.
      run.success = false;
      run.code = err_sdk_cancle;
      answer.setCode(run.code);
      logoutSession(true, false);
    }
  } else if (run.relogin) {
    if (m_reConnTimeiD.load() == -1)
      m_reConnTimeiD.store(static_cast<short>(m_pCli->setTimer(kReLoginTimerMs, true)));
  } else {
    log(enlog_trace, "auth", "登录 m_blogOut = true");
  }
  if (!run.success || run.relogin) {
    // Nothing of the user's was opened under a claim the login took.
    if (run.claimedEarly && !run.success) m_filesClaim.release();
    return;
  }
  int32 opened = openUserDataAfterLogin(what);
  if (opened != 0) {
    // No session can work without the user's files: the server's ends, the
    // client is signed out, and the next login may try again.
    run.success = false;
    run.code = opened;
    answer.setCode(run.code);
    logoutSession(true, false);
  }
}

void logicMgr::publishLoginState(const loginRun& run) {
  m_lastLoginCode.store(run.code);
  log(enlog_trace, "auth", "登录返回 code = %d", run.code);
  m_loginStatus.store(ls_unkown);
  // The state changes before the answer goes out, so that a host acting on
  // the answer finds the client in the state it reports; a signed-in
  // session synchronises next.
  if (run.success)
    state().signedIn(enLogin_onLine);
  else
    state().loginFailed(!run.relogin);
}

void logicMgr::afterLogin(const loginRun& run) {
  // What the session stores in the settings file (the ticket, the
  // offline-login data) and reads there (the member pages owed) waits for
  // it one bound in all, its own: a file the login's reads waited for in
  // vain may be free again, and what is stored here is what a later login
  // by the ticket or offline needs.
  dbSysConfig::oneBound settingsBound;
  if (!run.success) {
    finishWakeUp();
    return;
  }
  if (!run.relogin) {
    getLocalData();
    fetchOwedMembers();
  }
  int64 sdkid = run.sdkid;
  m_cacheMgr.setSdkID(sdkid);
  log(enlog_trace, "auth", "logic_cmd_login 登录成功");
  recordTicket();
  if (run.passwordLogin && (run.code == 0 || run.code == err_needChgPassWord)) {
    std::string password;
    {
      CLockHelper guard(&m_loginParamLock, true);
      password = m_lastLoginParam.pwd;
    }
    recordOffLoginInfo(password);
  }
  if (m_lastLoginCode.load() == 0) {
    m_syncGate.open();
    m_pCli->getDispatchMgr()->sendtoOther(logic_cmd_login, nullptr, 0, false, 0);
  }
}

bool logicMgr::getLocalData() {
  log(enlog_trace, "other", "getLocalData BEGIN");
  log(enlog_warn, "auth", "sendMySelftoUI start\n");
  m_cacheMgr.sendMySelftoUI(cacheMgr::to_callback);
  log(enlog_warn, "auth", "sendBuddyListtoUI start\n");
  m_cacheMgr.sendBuddyToUI(cacheMgr::to_callback);
  log(enlog_warn, "auth", "sendGroupListtoUI start\n");
  m_cacheMgr.sendGroupListtoUI(cacheMgr::to_callback);
  log(enlog_warn, "auth", "sendContactoUI start\n");
  m_cacheMgr.sendContactoUI();
  if (!m_cacheMgr.initOther()) log(enlog_warn, "auth", "m_cacheMgr.initOther() failed\n");
  log(enlog_trace, "other", "getLocalData END");
  return true;
}

// ---- logout, kick-off ----------------------------------------------------------

bool logicMgr::cmd_login_out(void*, int, bool sync) { return logoutSession(false, sync); }

bool logicMgr::logoutSession(bool bAuto, bool sync) {
  log(enlog_trace, "auth", "m_blogOut m_bgetDB = true %d\n", bAuto ? 1 : 0);
  // The answer of a logout that fails tells how the session was signed in.
  const enLoginMode mode = state().mode();
  // Signed out on the device first, whatever the server makes of it; a
  // ticket the settings file still holds is what the answer says.
  const int32 ticket = endSession(bAuto ? se_autoLogout : se_logout);
  return authLogic(this).logout(bAuto, sync, mode, ticket) == 0;
}

bool logicMgr::sessionHeld() {
  const sessionState::view now = state().now();
  return now.filesOpen || now.held() || !m_filesClaim.held().empty();
}

int32 logicMgr::endSession(enSessionEnd how) {
  // One step, before anything else: from here on nothing is let in, sent
  // or stamped under the session, and a start of the notification channel
  // that comes after (a synchronisation past its last stop check) is
  // refused. A stop leaves the network state as the host last saw it.
  const sessionState::ending ended = state().end(how == se_stop);
  log(enlog_trace, "auth", "session %u ends (%d)", ended.number, static_cast<int>(how));
  // Its call in flight (a synchronisation's, held by the server) ends now,
  // not when the server answers it.
  net()->cutCalls(ended.number);
  // Work the end cuts short stays owed: it is named before the files
  // close (closeUserData).
  m_cacheMgr.membersEnding();
  // The plug-ins first: what of theirs runs finishes, and what it handed on
  // is queued before the queued work of the session is answered.
  m_pCli->getDispatchMgr()->pluginSessionEnd(ended.number);
  // What is still queued for the session runs no more, and what of it runs
  // stops.
  nextSession(ended.number);
  m_lastLoginCode.store(err_cookie_Expire);
  m_reCount.store(0);
  killTimerIn(m_checkTimeID);
  killTimerIn(m_reConnTimeiD);
  // The host hears the end unless nothing of the session was ever told or
  // signed in, or its loss was told already (sessionState::tell).
  if (how != se_stop) net()->stopForSessionEnd(true);
  // A session the host or the server ended leaves no ticket on the device;
  // a lost one, or one a stop leaves, keeps it for its re-login. A stop
  // gives the removals the settings file still owes their last tries.
  int32 ticket = 0;
  if (how == se_logout || how == se_autoLogout || how == se_kickOff)
    ticket = forgetTicket(ticketUser());
  if (ticket != 0) {
    // Owed: tried again on the timer until it lands.
    m_owedRetryMs.store(kOwedFirstRetryMs);
    retryOwedIn(kOwedFirstRetryMs);
  }
  if (how == se_stop) {
    killTimerIn(m_owedTimerID);
    sysConfigRows(m_pCli).settleOwed("at a client's stop");
  }
  // Its synchronisation must not refill the caches, and its files close
  // once what it queued for them has run.
  closeUserData();
  return ticket;
}

void logicMgr::postKickOff(void* owner, short, void*, int, int) {
  auto* logic = static_cast<logicMgr*>(owner);
  logic->m_pCli->getDispatchMgr()->sendtoNet(inner_cmd_kickOff, nullptr, 0, false, 0);
}

bool logicMgr::cmd_kickOff(void*, int, bool) {
  log(enlog_trace, "auth", "cmd_kickOff");
  endSession(se_kickOff);
  return true;
}

bool logicMgr::notify_Present(void* data, unsigned int len, bool sync) {
  static const char* const kDevices[] = {"PC", "手机", "PAD", "网页"};
  static const char* const kStates[] = {"离线", "",     "在线",    "隐身",
                                        "忙碌", "离开", "请勿打扰"};
  if (len == 0 || data == nullptr) return false;
  auto* bean =
      static_cast<com::yox::im::ap::PresentBean*>(static_cast<innerMsg*>(data)->pData);
  if (bean == nullptr) return false;
  // The own id: the cached own record's, or the signed-in user's before
  // that record arrived.
  int64 self = m_cacheMgr.getMyselfID();
  if (self == 0) {
    long long id = 0;
    m_pCli->getLData()->getLocalData(ld_userid, id);
    self = id;
  }
  if (bean->flag >= -1 && bean->flag <= 5 && bean->deviceType >= 1 && bean->deviceType <= 4)
    log(enlog_trace, "auth", "上下线 %lld , %lld, %s %s %s",
        static_cast<long long>(bean->userID), static_cast<long long>(self),
        kDevices[bean->deviceType - 1], kStates[bean->flag + 1], bean->deviceInfo.c_str());
  int32 lastDevice;
  {
    CLockHelper guard(&m_loginParamLock, true);
    lastDevice = m_lastLoginParam.device_type;
  }
  const bool kicked = self != 0 && bean->userID == self && bean->deviceType == lastDevice;
  // The host hears of the presence first: once the kick-off has ended the
  // session, an event of it no longer reaches the host.
  bool told = false;
  if (auto* event = static_cast<resp_present*>(takeEventRecord(this, logic_cmd_present))) {
    event->userID = bean->userID;
    event->deviceType = bean->deviceType;
    event->flag = bean->flag;
    event->deviceInfo = bean->deviceInfo;
    told = sendResponse(logic_cmd_present, event, sync);
  }
  // Serialised with logins and logouts. The presence event may wait in the
  // handler's outbox: the kick-off is posted behind it, so that the end of
  // the session it makes comes after the event in the host's ring.
  if (kicked) {
    if (reponseOutbox* outbox = reponseOutbox::active())
      outbox->keep(&logicMgr::postKickOff, this, inner_cmd_kickOff, nullptr, 0, 0);
    else
      postKickOff(this, inner_cmd_kickOff, nullptr, 0, 0);
  }
  return told;
}

// ---- offline login, captcha ------------------------------------------------------

bool logicMgr::cmd_offLineLogin(void* data, int len, bool sync) {
  cmdAnswer answer(this, logic_cmd_offlineLogin, data, static_cast<unsigned int>(len), sync);
  // It runs in the order of the logins and logouts posted before it (on
  // "net"), so the login gate is asked again now: behind a logout it finds
  // the user logged out.
  const sessionState::view now = state().now();
  if (!passesLoginGate(logic_cmd_offlineLogin, now)) {
    answer.setCode(kNotSignedIn);
    return answer.send();
  }
  auto* request = requestOf<req_offlineLogin>(data, len);
  // A login of its own, whatever it comes to, first ends the session the
  // client still holds, as a logout would.
  if (request != nullptr && sessionHeld()) endSession(se_login);
  bool ok = request != nullptr && answer.record() != nullptr &&
            authLogic(this).offlineLogin(request, answer.record());
  if (request == nullptr) answer.setCode(err_sdk_param);
  if (ok) {
    // The user's data opens as after an online login, without the network.
    std::string what;
    int32 opened = openUserDataAfterLogin(what);
    if (opened != 0) {
      ok = false;
      answer.setCode(opened);
    }
  }
  // A refused offline login leaves the client as the end above left it.
  if (ok) state().signedIn(enLogin_offLine);
  answer.send();
  if (ok) getLocalData();
  return true;
}

bool logicMgr::cmd_Verfiyimg(void* data, int len, bool sync) {
  cmdAnswer answer(this, logic_cmd_verifyImg, data, static_cast<unsigned int>(len), sync);
  auto* request = requestOf<req_verifyImg>(data, len);
  if (!answer.check(request)) return false;
  if (!authLogic(this).getVerifyKey(request, answer.record()))
    log(enlog_trace, "auth", "验证码失败");
  return true;
}

// ---- device token, online type -----------------------------------------------------

namespace {

const remoteOp kQueryOnline{net_cmd_qOnlineS, "auth", "net_cmd_qOnlineS conmunication fail!",
                            "serresp.code = %ld!"};
const remoteOp kSetOLtype{net_cmd_iosSetOnlineType, "auth",
                          "cmd_group_SetOLtype conmunication fail!", "serresp.code = %ld!"};
static_assert(validCodeLine("serresp.code = %ld!"), "one %ld");

}  // namespace

bool logicMgr::cmd_setTokenAndOlState(void* data, int len, bool sync) {
  cmdAnswer answer(this, logic_cmd_setTokenAndOlState, data, static_cast<unsigned int>(len),
                   sync);
  auto* request = requestOf<req_setTokenAndOlState>(data, len);
  if (!answer.check(request, false)) return false;
  st_qOnlineS param;
  param.onlineParam.__set_type(request->type);
  param.onlineParam.__set_appleID(request->appleID);
  param.onlineParam.__set_token(request->token);
  com::yox::im::ap::OnlineRet result;
  return runRemote(this, kQueryOnline, param, result, answer.record());
}

bool logicMgr::cmd_setOLtype(void* data, int len, bool sync) {
  cmdAnswer answer(this, logic_cmd_setOLtype, data, static_cast<unsigned int>(len), sync);
  auto* request = requestOf<req_setOLtype>(data, len);
  if (!answer.check(request, false)) return false;
  st_iosSetOnlineType param;
  param.isCloudOnline = request->type;
  com::yox::im::ap::CommonDataResult result;
  return runRemote(this, kSetOLtype, param, result, answer.record());
}

// ---- screen and wake-up ------------------------------------------------------------

void logicMgr::cmd_screen(int status) {
  m_screenStatus.store(status);
  if (status == 0) return;
  // The network settles after the screen lights; a stop ends the wait and
  // the handler with it.
  if (!m_stopping.pause(kScreenSettleMs)) return;
  const sessionState::view view = state().now();
  const enNetStat state = view.stat;
  log(enlog_trace, "other", "cmd_screen屏幕变亮. netstat =%d %d", static_cast<int>(state),
      view.loggedOut ? 1 : 0);
  if (view.loggedOut || !view.held()) {
    log(enlog_trace, "other", "cmd_screen m_blogOut %d ", view.loggedOut ? 1 : 0);
    return;
  }
  if (state != enetState_Worker && state != enetState_loging) {
    log(enlog_trace, "other", "cmd_screen reConnect ");
    reConnect();
    return;
  }
  long long timeout = 0;
  m_pCli->getLData()->getLocalData(ld_sessiontimeout, timeout);
  int64 now = tools::get_Startmsec();
  int64 lastBeat = net()->getLastHBTime();
  if (now - lastBeat < static_cast<int64>(timeout) * 1000) {
    if (state == enetState_Worker && !view.syncing) {
      log(enlog_trace, "other", "拉取消息...... %lld,%lld", static_cast<long long>(now),
          static_cast<long long>(lastBeat));
      net()->pullNotifyMsg();
    }
    return;
  }
  log(enlog_trace, "other", "cmd_screen sessionTimeOut = %lld ", timeout);
  loseSession();
}

bool logicMgr::cmd_wakeUp(void*, int, bool) {
  log(enlog_trace, "other", "cmd_wakeUp BEGIN");
  struct endLine {
    logicMgr* self;
    ~endLine() { self->log(enlog_trace, "other", "cmd_wakeUp END"); }
  } end{this};
  int64 now = tools::get_Startmsec();
  if (now - m_lastwakeUpTime.load() < kWakeUpSpacingMs) {
    sendResponse(logic_cmd_wakeUpfinish, nullptr, false);
    m_bwakeUp.store(false);
    return true;
  }
  m_lastwakeUpTime.store(now);
  const sessionState::view before = state().now();
  if (before.loggedOut || !before.held()) {
    log(enlog_trace, "other", "cmd_wakeUp m_blogOut %d %d", before.loggedOut ? 1 : 0,
        m_lastLoginCode.load());
    sendResponse(logic_cmd_wakeUpfinish, nullptr, false);
    m_bwakeUp.store(false);
    return true;
  }
  m_bwakeUp.store(true);
  // As the screen's: a stop ends the wait, and the wake-up finishes.
  if (!m_stopping.pause(kScreenSettleMs)) {
    finishWakeUp();
    return true;
  }
  const sessionState::view view = state().now();
  if (m_screenStatus.load() != 0) {
    if (view.stat != enetState_Worker) {
      reConnect();
      return true;
    }
    if (!view.syncing && !net()->isNotifyRun()) net()->pullNotifyMsg();
    finishWakeUp();
    return true;
  }
  wakeUpInTheDark(now, view);
  return true;
}

void logicMgr::wakeUpInTheDark(int64 now, const sessionState::view& view) {
  const enNetStat state = view.stat;
  if (now - m_lastFreeDataTime.load() > kPoolTrimSpacingMs) {
    m_pCli->clearCmdData();
    m_lastFreeDataTime.store(now);
  }
  log(enlog_trace, "other", "cmd_wakeUp屏幕暗. screen =%d ,code= %d , status= %d",
      m_screenStatus.load(), m_lastLoginCode.load(), static_cast<int>(state));
  long long timeout = 0;
  m_pCli->getLData()->getLocalData(ld_sessiontimeout, timeout);
  if (state == enetState_Worker) {
    int64 lastBeat = net()->getLastHBTime();
    if (now - lastBeat < static_cast<int64>(timeout) * 1000) {
      if (!view.syncing) net()->pullNotifyMsg();
    } else if (!view.syncing) {
      log(enlog_trace, "other", "重连%lld,%lld,%d", static_cast<long long>(now),
          static_cast<long long>(lastBeat), static_cast<int>(timeout));
      loseSession();
      return;
    }
    finishWakeUp();
    return;
  }
  if (state == enetState_loging) {
    finishWakeUp();
    return;
  }
  loseSession();
}

// ---- settings rows and key file --------------------------------------------------------

int64 logicMgr::ticketUser() {
  int64 user = m_cacheMgr.getMyselfID();
  if (user == 0) {
    long long id = 0;
    m_pCli->getLData()->getLocalData(ld_userid, id);
    user = id;
  }
  return user;
}

void logicMgr::recordTicket() {
  const int64 user = ticketUser();
  std::string ticket = m_pCli->getLData()->getLocalData(ld_ticket);
  const int32 kept = sysConfigRows(m_pCli).set(user, cfg_lastTicket, ticket);
  log(kept == 0 ? enlog_trace : enlog_warn, "sysConfig", "recordTicket, : %lld, %d : %s%s",
      static_cast<long long>(user), static_cast<int>(cfg_lastTicket), kLogMask,
      kept == 0 ? "" : " (not stored: the settings file did not take it)");
}

int32 logicMgr::forgetTicket(int64 user) {
  if (user == 0) return 0;
  // A removal the file did not take is owed, and logged so, by the rows.
  const int32 gone = sysConfigRows(m_pCli).remove(user, cfg_lastTicket);
  if (gone == 0)
    log(enlog_trace, "sysConfig", "forgetTicket %lld: removed", static_cast<long long>(user));
  return gone;
}

bool logicMgr::readLoginSettings(req_LoginParamBean& request,
                                 std::vector<sysConfigRows::wanted>& settings) {
  // A login without a password signs in by the ticket stored for the user
  // it names (by id: the stored id when it gives none).
  const bool byTicket = request.pwd.empty();
  const int64 user = !byTicket ? 0 : request.usrid != 0 ? request.usrid : knownUserOf(request);
  settings.emplace_back(0, cfg_language);
  if (user != 0) settings.emplace_back(user, cfg_lastTicket);
  authLogic::preLoginRowsTo(settings);
  if (sysConfigRows(m_pCli).readEach(settings) == sysConfigRows::unread) {
    log(enlog_warn, "sysConfig", "the login's settings could not be read%s",
        byTicket ? ": no login by the stored ticket" : "; it goes on without them");
    return !byTicket;
  }
  for (const sysConfigRows::wanted& row : settings) {
    if (row.type == static_cast<int8>(cfg_language)) m_language.store(languageOf(row.value));
    if (row.type == cfg_lastTicket && row.got == sysConfigRows::stored)
      request.pwd = row.value;
  }
  // The settings rows hold secrets: none of them is dumped.
  if (byTicket && request.pwd.empty())
    log(enlog_trace, "sysConfig", "no ticket stored for %lld", static_cast<long long>(user));
  return true;
}

void logicMgr::recordOffLoginInfo(const std::string& password) {
  long long id = 0;
  m_pCli->getLData()->getLocalData(ld_userid, id);
  std::string key = m_pCli->getLData()->getLocalData(ld_dbCryptKey);
  if (id == 0 || password.empty() || key.empty()) return;
  // The key file goes only into this user's open folder.
  std::string folder = m_cacheMgr.getPath(user_rootPath);
  if (folder != m_pCli->getRootpath() + tools::int64_To_Str(id) + "/") return;
  sysConfigRows rows(m_pCli);
  // The identifier is made once per user and device, whatever two
  // processes do at once: the one the file keeps is the one used.
  std::string guid;
  const std::string fresh = tools::getGUID();
  if (fresh.empty() || rows.keepFirst(id, cfg_localUserToken, fresh, guid) != 0) {
    log(enlog_warn, "sysConfig", "recordOffLoginInfo %lld: the identifier was not kept", id);
    return;
  }
  // The verifier and the wrapped key follow the password of the latest
  // password login, so a changed password works offline at once.
  std::string verifier;
  const sysConfigRows::found got = rows.read(id, cfg_p1ForofflineLogin, verifier);
  const bool current =
      got == sysConfigRows::stored && tools::checkP1(password, guid, verifier);
  if (got == sysConfigRows::unread ||
      (!current && rows.set(id, cfg_p1ForofflineLogin, tools::getP1(password, guid)) != 0)) {
    log(enlog_warn, "sysConfig", "recordOffLoginInfo %lld: the verifier was not kept", id);
    return;
  }
  unsigned char stored[tools::kWrappedKeyMax];
  int count = m_cacheMgr.getPK1(stored);
  std::string unwrapped;
  if (count > 0 && tools::getPk(stored, count, password, guid, unwrapped) && unwrapped == key)
    return;
  unsigned char wrapped[tools::kWrappedKeyCapacity];
  int length = tools::getPk1(password, guid, key, wrapped, sizeof(wrapped));
  if (length > 0 && m_cacheMgr.savePK1(wrapped, length))
    log(enlog_trace, "sysConfig", "recordOffLoginInfo %s %lld", kKeyFile, id);
}

}  // namespace imsdk

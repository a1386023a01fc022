// The login state machine through the C interface against the local access
// server, one row per scenario: user login, second login, refused login,
// password-change code, user files that cannot be opened, lost session, re-login spacing,
// logout, offline login, cancel, kick-off, wake-up, screen events, and the
// offline-login data of password and ticket logins. Rules of 30 s and more
// run on the test clock.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "APNotify.h"
#include "cacheMgr/cacheMgr.h"
#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recBuddy.h"
#include "cmd/recConfig.h"
#include "cmd/recFile.h"
#include "cmd/recGroup.h"
#include "cmd/recMessage.h"
#include "cmd/recProfile.h"
#include "cmd/recUser.h"
#include "common/clockOffset.h"
#include "common/cryptPassword.h"
#include "common/tools.h"
#include "core/IdispatchMgr.h"
#include "core/IlocalData.h"
#include "core/InetMgr.h"
#include "core/SyncHelper.h"
#include "core/errCode.h"
#include "core/holdPlugin.h"
#include "core/innerMsg.h"
#include "dbMgr/dbSysConfig/dbSysConfig.h"
#include "logic/sysConfigRows.h"
#include "net/netCmd.h"
#include "support/apServiceHandler.h"
#include "support/loginWorld.h"
#include "support/quietPlugin.h"
#include "support/refusedPort.h"
#include "support/sessionAt.h"
#include "support/waitUntil.h"

namespace logintest {
namespace {

using namespace imsdk;

const int kWaitMs = 10000;
// Long enough for a message posted now to have been handled.
const int kSettleMs = 300;

void settle(int ms = kSettleMs) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool fileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// A signed-in client: the answer, the pushes and the rows of a password
// login.
void expectSignedIn(loginFlow& f, const resp_LoginResultBean& resp, long long localID) {
  EXPECT_EQ(resp.code, 0) << resp.what;
  EXPECT_EQ(resp.localID, localID);
  EXPECT_EQ(resp.userid, f.user);
  EXPECT_EQ(f.state(), enetState_Worker);
  EXPECT_EQ(f.logic()->getLoginMode(), enLogin_onLine);
}

// The pushes of what the caches hold: the group list and the recent
// contacts (n of each so far) always; the own record and the buddy list
// (at least withData of each) once they exist; the synchronisation after
// the login may push the own record again.
void expectPushes(loginFlow& f, size_t n, size_t withData = 0) {
  for (unsigned short cmd : {logic_cmd_getGroups, logic_cmd_reContactList})
    EXPECT_TRUE(f.host.waitFor(cmd, n, kWaitMs)) << "push " << cmd;
  for (unsigned short cmd : {logic_cmd_getMyself, logic_cmd_buddylist}) {
    if (withData > 0) {
      EXPECT_TRUE(f.host.waitFor(cmd, withData, kWaitMs)) << "push " << cmd;
    }
  }
}

// The own record and one buddy in the user's store, as a synchronisation
// would leave them.
void seedUserData(loginFlow& f) {
  cacheMgr* cache = f.logic()->getCacheMgr();
  st_userBean me;
  me.info.userid = f.user;
  me.info.isSet_userid = true;
  me.info._set_name(f.login_);
  me.isSet_info = true;
  cache->setMyself(me, 1);
  st_buddyBean buddy;
  buddy.page = 1;
  buddy.info.userid = f.user + 1000;
  buddy.info.isSet_userid = true;
  buddy.info._set_name("buddy");
  cache->setBuddy(buddy);
}

// A presence notification as the notification channel posts it. The record
// is the channel's when it hands one out, else the test's.
void postPresence(loginFlow& f, com::yox::im::ap::PresentBean& own, int8_t device) {
  void* record = f.client->getNetMgr()->getNotifyData(net_notify_Present);
  auto* bean = record != nullptr ? static_cast<com::yox::im::ap::PresentBean*>(record) : &own;
  bean->userID = f.user;
  bean->deviceType = device;
  bean->flag = 1;
  innerMsg msg;
  msg.pData = bean;
  msg.len = sizeof(*bean);
  f.client->getDispatchMgr()->sendtoNotifyer(net_notify_Present, &msg, msg.size(), false, 0);
}

// Command 13 (a server command that needs a login) is refused by the gate.
void expectRefusedWhileLoggedOut(loginFlow& f, long long localID) {
  req_setMySelf set;
  set.localID = localID;
  resp_commonResult resp;
  clockOffset::advance(1000);
  ASSERT_GT(sendRequest(f.id, logic_cmd_setMyself, &set, sizeof(set), &resp), 0);
  EXPECT_EQ(resp.code, -1);
  EXPECT_EQ(resp.localID, localID);
  EXPECT_GE(f.logged("没有登录, 不能执行."), 1u);
}

// Command 81, whose server call the script can answer.
void postDeviceToken(loginFlow& f, long long localID) {
  req_setTokenAndOlState token;
  token.localID = localID;
  token.type = 1;
  token.token = "device-token";
  f.post(logic_cmd_setTokenAndOlState, token, sizeof(token));
}

// A login with the stored ticket (command 5) of the flow's user, answered
// synchronously.
resp_LoginResultBean ticketLogin(loginFlow& f, long long localID) {
  req_LoginParamBean req = f.request(localID);
  req.userType = -1;
  req.usrid = f.user;
  req.pwd.clear();
  clockOffset::advance(1000);
  resp_LoginResultBean resp;
  EXPECT_GT(sendRequest(f.id, logic_cmd_loginAuto, &req, sizeof(req), &resp), 0);
  EXPECT_TRUE(f.waitLoginsDone());
  return resp;
}

void loginSucceeds(loginFlow& f) {
  resp_LoginResultBean resp = f.login(11);
  expectSignedIn(f, resp, 11);
  EXPECT_TRUE(resp.what.empty());
  EXPECT_GT(resp.sessionTimeout, 0);
  EXPECT_EQ(resp.area, f.request(0).area);
  expectPushes(f, 1);
  EXPECT_TRUE(f.hasRow(f.user, 122));
  EXPECT_TRUE(f.hasRow(f.user, 124));
  EXPECT_TRUE(f.hasRow(f.user, 125));
  EXPECT_TRUE(fileExists(f.keyFile()));
  // The pre-login port and the session values.
  EXPECT_TRUE(f.hasRow(0, 123));
  EXPECT_EQ(f.calls("login_im"), 1u);
  // No secret in the log.
  std::string ticket = f.client->getLData()->getLocalData(ld_ticket);
  ASSERT_FALSE(ticket.empty());
  EXPECT_EQ(f.logged(ticket), 0u);
  EXPECT_EQ(f.logged(cryptPassword(kPassword)), 0u);
  EXPECT_EQ(f.logged(f.client->getLData()->getLocalData(ld_dbCryptKey)), 0u);
  // With its own record and a buddy stored, the next login pushes them too.
  seedUserData(f);
  EXPECT_EQ(f.logout(), 0);
  expectSignedIn(f, f.login(12), 12);
  expectPushes(f, 2, 1);
}

void secondLoginGives113(loginFlow& f) {
  expectSignedIn(f, f.login(1), 1);
  resp_LoginResultBean again = f.login(2);
  EXPECT_EQ(again.code, err_logined);
  EXPECT_EQ(again.localID, 2);
  EXPECT_EQ(f.state(), enetState_Worker);
  EXPECT_EQ(f.calls("login_im"), 1u);
}

void refusedLoginThenCommand13(loginFlow& f) {
  req_LoginParamBean req = f.request(3);
  req.pwd = hostPassword("wrong");
  resp_LoginResultBean resp = f.login(req);
  EXPECT_NE(resp.code, 0);
  EXPECT_NE(resp.code, -1);
  EXPECT_EQ(resp.what, "用户名密码错误");
  EXPECT_EQ(f.state(), enetState_noLogin);
  EXPECT_FALSE(f.hasRow(f.user, 124));
  expectRefusedWhileLoggedOut(f, 4);
}

void passwordChangeCode1303(loginFlow& f) {
  imtest::callRule rule;
  rule.times = 1;
  rule.code = err_needChgPassWord;
  rule.keepResult = true;
  worldServer().script().set("login_im", rule);
  resp_LoginResultBean resp = f.login(5);
  EXPECT_EQ(resp.code, err_needChgPassWord);
  EXPECT_TRUE(resp.what.empty());
  EXPECT_EQ(resp.userid, f.user);
  EXPECT_EQ(f.state(), enetState_Worker);
  EXPECT_EQ(f.logic()->getLoginMode(), enLogin_onLine);
  expectPushes(f, 1);
  EXPECT_TRUE(f.hasRow(f.user, 122));
  // The synchronisation follows only a login answered with 0.
  EXPECT_EQ(f.logged("onOther erro, msg = 2"), 0u);
}

// A login whose user files cannot be opened is answered with the code that
// sends the host to its root folder, with a reason it can show; it ends the
// server's session and leaves the client signed out, refusing what needs a
// session; once the obstacle is cleared the next login goes through.
void expectFilesFailureEndsTheSession(loginFlow& f, const std::function<void()>& clear) {
  resp_LoginResultBean resp = f.login(6);
  EXPECT_EQ(resp.code, err_sdk_openDbFailed);
  EXPECT_EQ(resp.what, "the user's files cannot be opened: check the root folder");
  EXPECT_EQ(f.logged("the user's files cannot be opened"), 1u);
  EXPECT_EQ(f.state(), enetState_noLogin);
  EXPECT_EQ(f.calls("logout"), 1u);
  EXPECT_TRUE(worldServer().state().with(
      [&](imtest::serviceData& d) { return d.sessionsOf(f.user).empty(); }));
  expectRefusedWhileLoggedOut(f, 7);
  clear();
  expectSignedIn(f, f.login(8), 8);
}

void versionFileCannotBeOpened(loginFlow& f) {
  // A folder stands in the version file's place.
  std::string folder = worldRoot() + std::to_string(f.user) + "/db/dbpatch";
  ASSERT_TRUE(tools::createDir(folder.c_str()));
  expectFilesFailureEndsTheSession(f, [&] { ASSERT_EQ(rmdir(folder.c_str()), 0); });
}

void userFolderNotWritable(loginFlow& f) {
  // Nothing can be made inside the user's folder: a regular file stands in
  // its place, which stops the writes of a process run as root too.
  std::string folder = worldRoot() + std::to_string(f.user);
  ASSERT_TRUE(std::ofstream(folder) << "not a folder");
  expectFilesFailureEndsTheSession(f, [&] { ASSERT_EQ(unlink(folder.c_str()), 0); });
}

void sessionLostThenOneRelogin(loginFlow& f) {
  expectSignedIn(f, f.login(7), 7);
  clockOffset::advance(30000);
  worldServer().script().code("qOnlineS", err_sessionLost);
  postDeviceToken(f, 8);
  ASSERT_TRUE(f.host.waitFor(logic_cmd_setTokenAndOlState, 1, kWaitMs));
  EXPECT_EQ(f.host.of(logic_cmd_setTokenAndOlState)[0].code, err_sessionLost);
  ASSERT_TRUE(f.host.waitFor(logic_cmd_login, 1, kWaitMs));
  EXPECT_TRUE(f.waitLoginsDone());
  ASSERT_TRUE(f.waitCalls("login_im", 2));
  settle();
  EXPECT_EQ(f.calls("login_im"), 2u);
  auto relogin = worldServer().log().calls("login_im")[1];
  auto args = relogin.args<com::yox::im::ap::APService_login_im_args>();
  EXPECT_EQ(args.param.userType, -1);
  EXPECT_EQ(args.param.user, std::to_string(f.user));
  std::vector<hostEvent> answers = f.host.of(logic_cmd_login);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].code, 0);
  EXPECT_EQ(answers[0].localID, 0);
  EXPECT_EQ(f.state(), enetState_Worker);
  // A lost session keeps its ticket on the device.
  EXPECT_TRUE(f.hasRow(f.user, 122));
}

void twoReconnectsGiveOneLoginAndTheTimerRetries(loginFlow& f) {
  expectSignedIn(f, f.login(9), 9);
  clockOffset::advance(30000);
  // The "net" thread is busy with a slow call, so both re-logins see the
  // lost session.
  worldServer().script().delay("qOnlineS", 1500);
  postDeviceToken(f, 10);
  ASSERT_TRUE(f.waitCalls("qOnlineS", 1));
  imtest::sessionAt(f.client->session(), enetState_ReLogin);
  f.logic()->reConnect();
  f.logic()->reConnect();
  EXPECT_EQ(f.logged("断线重新连接1-->时间间隔太短，不执行。"), 1u);
  ASSERT_TRUE(f.waitCalls("login_im", 2));
  ASSERT_TRUE(f.host.waitFor(logic_cmd_login, 1, kWaitMs));
  EXPECT_TRUE(f.waitLoginsDone());
  settle();
  EXPECT_EQ(f.calls("login_im"), 2u);
  EXPECT_EQ(f.state(), enetState_Worker);
  // The refused one is retried once the spacing has passed.
  imtest::sessionAt(f.client->session(), enetState_ReLogin);
  clockOffset::advance(30000);
  ASSERT_TRUE(f.waitCalls("login_im", 3));
  ASSERT_TRUE(f.host.waitFor(logic_cmd_login, 2, kWaitMs));
  EXPECT_TRUE(f.waitLoginsDone());
  settle();
  EXPECT_EQ(f.calls("login_im"), 3u);
}

void logoutThenOfflineRefusedAndLoginAccepted(loginFlow& f) {
  expectSignedIn(f, f.login(12), 12);
  EXPECT_EQ(f.logout(), 0);
  EXPECT_EQ(f.state(), enetState_noLogin);
  EXPECT_EQ(f.logic()->getLoginMode(), enLogin_unkown);
  EXPECT_EQ(f.calls("logout"), 1u);
  EXPECT_EQ(f.offlineLogin(13, f.user, hostPassword()), -1);
  EXPECT_GE(f.logged("没有登录, 不能执行."), 1u);
  expectSignedIn(f, f.login(14), 14);
}

void offlineLogin(loginFlow& f) {
  expectSignedIn(f, f.login(15), 15);
  std::string key = f.client->getLData()->getLocalData(ld_dbCryptKey);
  EXPECT_EQ(f.logout(), 0);
  // A new client: nobody logged out on it.
  f.restartClient();
  imtest::localServer& server = worldServer();
  int64_t stranger = server.addAccount(f.login_ + "x", kPassword);
  EXPECT_EQ(f.offlineLogin(16, stranger, hostPassword()), err_sdk_mustNetLogin);
  EXPECT_EQ(f.offlineLogin(17, f.user, hostPassword("wrong")), err_sdk_olLoginPwInvalidat);
  EXPECT_EQ(f.state(), enetState_noLogin);
  // Without its key file.
  std::string kept = f.keyFile() + ".kept";
  ASSERT_EQ(rename(f.keyFile().c_str(), kept.c_str()), 0);
  EXPECT_EQ(f.offlineLogin(18, f.user, hostPassword()), err_sdk_mustNetLogin);
  ASSERT_EQ(rename(kept.c_str(), f.keyFile().c_str()), 0);
  // The right password: the user's data opens without the server.
  size_t before = server.log().calls().size();
  EXPECT_EQ(f.offlineLogin(19, f.user, hostPassword()), 0);
  EXPECT_EQ(f.state(), enetState_Worker);
  EXPECT_EQ(f.logic()->getLoginMode(), enLogin_offLine);
  EXPECT_EQ(f.client->getLData()->getLocalData(ld_dbCryptKey), key);
  expectPushes(f, 1);
  resp_getMyself me;
  clockOffset::advance(1000);
  ASSERT_GT(sendRequest(f.id, logic_cmd_getMyself, nullptr, 0, &me), 0);
  EXPECT_NE(me.code, err_sdk_dbNoAccess);
  EXPECT_EQ(server.log().calls().size(), before);
}

// Posts the host's cancel (105) of the command cmdType.
void postCancel(loginFlow& f, long long localID, unsigned short cmdType) {
  req_cancleExec cancel;
  cancel.localID = localID;
  cancel.cmdType = cmdType;
  f.post(logic_cmd_cancleExec, cancel, sizeof(cancel));
}

void cancelDuringLogin(loginFlow& f) {
  worldServer().script().delay("login_im", 1500);
  req_LoginParamBean req = f.request(20);
  f.post(logic_cmd_login, req, sizeof(req));
  ASSERT_TRUE(f.waitCalls("login_im", 1));
  postCancel(f, 21, logic_cmd_login);
  ASSERT_TRUE(f.host.waitFor(logic_cmd_login, 1, kWaitMs));
  EXPECT_TRUE(f.waitLoginsDone());
  settle();
  std::vector<hostEvent> answers = f.host.of(logic_cmd_login);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].code, err_sdk_cancle);
  EXPECT_EQ(answers[0].localID, 20);
  EXPECT_EQ(f.state(), enetState_noLogin);
  EXPECT_EQ(f.logic()->getLoginMode(), enLogin_unkown);
  // Logged out on the server, nothing of a login done here, no answer 3.
  EXPECT_EQ(f.calls("logout"), 1u);
  EXPECT_TRUE(f.host.of(logic_cmd_logout).empty());
  EXPECT_TRUE(f.host.of(logic_cmd_getMyself).empty());
  EXPECT_TRUE(f.host.of(logic_cmd_buddylist).empty());
  EXPECT_FALSE(f.hasRow(f.user, 124));
  EXPECT_FALSE(f.hasRow(f.user, 122));
  expectRefusedWhileLoggedOut(f, 22);
}

void cancelAfterAnEarlyExitDoesNotHangOver(loginFlow& f) {
  expectSignedIn(f, f.login(23), 23);
  EXPECT_EQ(f.login(24).code, err_logined);
  postCancel(f, 25, logic_cmd_login);
  ASSERT_TRUE(f.host.waitFor(logic_cmd_cancleExec, 1, kWaitMs));
  // No login was on its way: the cancel found nothing to cancel.
  EXPECT_EQ(f.host.of(logic_cmd_cancleExec)[0].code, err_sdk_rcNoexsit);
  EXPECT_EQ(f.host.of(logic_cmd_cancleExec)[0].localID, 25);
  EXPECT_EQ(f.logout(), 0);
  expectSignedIn(f, f.login(26), 26);
}

// A cancel of a login (105, cmdType 2) at each moment of it: while the
// server answers, while the user's files open (the moment held by a
// plug-in of the test's own), and once it is answered. Either the cancel
// cancels - answered 0, the login answered err_sdk_cancle, the client
// signed out - or it is refused (err_sdk_rcNoexsit) and the login stands;
// each is answered once.
void cancelAtEveryMomentOfTheLogin(loginFlow& f) {
  enum when { serverCall, filesOpening, answered };
  struct moment {
    const char* name;
    when at;
    bool cancels;
  } const moments[] = {{"the server's answer", serverCall, true},
                       {"the files' opening", filesOpening, false},
                       {"after the answer", answered, false}};
  long long localID = 70;
  for (const moment& m : moments) {
    SCOPED_TRACE(m.name);
    holdPlugin holder;
    if (m.at == serverCall) worldServer().script().delay("login_im", 1500);
    if (m.at == filesOpening) {
      ASSERT_TRUE(holder.holdFilesOpening(f.client->getPluginSlot()));
    }
    // The host's log spans the flow's clients: this moment's answers follow.
    const size_t cancelsBefore = f.host.count(logic_cmd_cancleExec);
    const size_t loginsBefore = f.host.count(logic_cmd_login);
    const size_t calls = f.calls("login_im");
    req_LoginParamBean req = f.request(++localID);
    clockOffset::advance(1000);
    f.post(logic_cmd_login, req, sizeof(req));
    if (m.at == serverCall) {
      ASSERT_TRUE(f.waitCalls("login_im", calls + 1));
    }
    if (m.at == filesOpening) {
      ASSERT_TRUE(holder.waitFilesHeld());
    }
    if (m.at == answered) {
      ASSERT_TRUE(f.host.waitFor(logic_cmd_login, loginsBefore + 1, kWaitMs));
    }
    postCancel(f, 100 + localID, logic_cmd_login);
    ASSERT_TRUE(f.host.waitFor(logic_cmd_cancleExec, cancelsBefore + 1, kWaitMs));
    holder.release();
    ASSERT_TRUE(f.host.waitFor(logic_cmd_login, loginsBefore + 1, kWaitMs));
    EXPECT_TRUE(f.waitLoginsDone());
    settle();
    std::vector<hostEvent> cancels = f.host.of(logic_cmd_cancleExec);
    std::vector<hostEvent> logins = f.host.of(logic_cmd_login);
    cancels.erase(cancels.begin(), cancels.begin() + static_cast<long>(cancelsBefore));
    logins.erase(logins.begin(), logins.begin() + static_cast<long>(loginsBefore));
    ASSERT_EQ(cancels.size(), 1u);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].localID, localID);
    if (m.cancels) {
      EXPECT_EQ(cancels[0].code, 0);
      EXPECT_EQ(logins[0].code, err_sdk_cancle);
      EXPECT_EQ(f.state(), enetState_noLogin);
    } else {
      EXPECT_EQ(cancels[0].code, err_sdk_rcNoexsit);
      EXPECT_EQ(logins[0].code, 0);
      EXPECT_EQ(f.state(), enetState_Worker);
    }
    worldServer().script().clearAll();
    // A fresh client for the next moment; this one goes before its holder.
    f.restartClient();
  }
}

// The login with the stored ticket (5) is cancelled like a login: answered
// (as a login) with err_sdk_cancle, and the client ends logged out.
void cancelDuringTicketLogin(loginFlow& f) {
  expectSignedIn(f, f.login(60), 60);
  // Left signed in: the ticket stays for the login with it.
  f.restartClient();
  worldServer().script().delay("login_im", 1500);
  req_LoginParamBean req = f.request(61);
  req.userType = -1;
  req.usrid = f.user;
  req.pwd.clear();
  f.post(logic_cmd_loginAuto, req, sizeof(req));
  ASSERT_TRUE(f.waitCalls("login_im", 2));
  postCancel(f, 62, logic_cmd_loginAuto);
  ASSERT_TRUE(f.host.waitFor(logic_cmd_cancleExec, 1, kWaitMs));
  EXPECT_EQ(f.host.of(logic_cmd_cancleExec)[0].code, 0);
  ASSERT_TRUE(f.host.waitFor(logic_cmd_login, 1, kWaitMs));
  EXPECT_TRUE(f.waitLoginsDone());
  std::vector<hostEvent> answers = f.host.of(logic_cmd_login);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].code, err_sdk_cancle);
  EXPECT_EQ(answers[0].localID, 61);
  EXPECT_EQ(f.state(), enetState_noLogin);
}

// A logout of an online session that does not reach the server answers -1;
// the offline-login code is for sessions signed in without it.
void failedLogoutOfAnOnlineSession(loginFlow& f) {
  expectSignedIn(f, f.login(63), 63);
  worldServer().script().fault("logout", imtest::callFault::drop, 10);
  EXPECT_EQ(f.logout(), -1);
  worldServer().script().clear("logout");
  EXPECT_EQ(f.state(), enetState_noLogin);
  EXPECT_EQ(f.logic()->getLoginMode(), enLogin_unkown);
}

// The user's folders are the session's: read while it lasts, none (0)
// from its end on, whether the server took the logout (0) or it never
// reached the server (-1).
void userFoldersEndWithTheSession(loginFlow& f) {
  const int kFolders[] = {cfg_userImgPath, cfg_usercachePath, cfg_userFilePath};
  const struct {
    bool reached;
    int answer;
  } logouts[] = {{true, 0}, {false, -1}};
  long long localID = 64;
  for (const auto& logout : logouts) {
    SCOPED_TRACE(logout.answer);
    expectSignedIn(f, f.login(localID), localID);
    ++localID;
    for (int item : kFolders) {
      std::string folder;
      EXPECT_EQ(getConfig(f.id, item, &folder), 1) << item;
      EXPECT_NE(folder.find("/" + std::to_string(f.user) + "/"), std::string::npos) << folder;
    }
    if (!logout.reached) worldServer().script().fault("logout", imtest::callFault::drop, 10);
    EXPECT_EQ(f.logout(), logout.answer);
    worldServer().script().clear("logout");
    for (int item : kFolders) {
      std::string folder = "untouched";
      EXPECT_EQ(getConfig(f.id, item, &folder), 0) << item;
      EXPECT_EQ(folder, "untouched") << item;
    }
    clockOffset::advance(1000);
  }
}

void kickOff(loginFlow& f) {
  expectSignedIn(f, f.login(27), 27);
  com::yox::im::ap::PresentBean bean;
  postPresence(f, bean, 1);
  ASSERT_TRUE(f.host.waitFor(logic_cmd_present, 1, kWaitMs));
  EXPECT_EQ(f.host.of(logic_cmd_present)[0].code, 0);
  for (int i = 0; i < 100 && f.state() != enetState_noLogin; i++) settle(50);
  EXPECT_EQ(f.state(), enetState_noLogin);
  expectRefusedWhileLoggedOut(f, 28);
  // No automatic re-login follows.
  clockOffset::advance(30000);
  f.logic()->reConnect();
  // The re-connect's login logs that it leaves the signed-out client alone.
  EXPECT_TRUE(f.waitLogged("正常状态cmd_login", 1, kWaitMs));
  EXPECT_EQ(f.calls("login_im"), 1u);
}

void presenceOfAnotherDeviceKeepsTheLogin(loginFlow& f) {
  expectSignedIn(f, f.login(29), 29);
  com::yox::im::ap::PresentBean bean;
  postPresence(f, bean, 2);
  ASSERT_TRUE(f.host.waitFor(logic_cmd_present, 1, kWaitMs));
  settle();
  EXPECT_EQ(f.state(), enetState_Worker);
}

void wakeUpTwiceWithin120s(loginFlow& f) {
  expectSignedIn(f, f.login(30), 30);
  postDeviceToken(f, 42);
  ASSERT_TRUE(f.host.waitFor(logic_cmd_setTokenAndOlState, 1, kWaitMs));
  int dark = 0;
  setConfig(f.id, cfg_screenStatus, &dark);
  clockOffset::advance(120000);
  f.postBare(logic_cmd_wakeUpStart);
  ASSERT_TRUE(f.host.waitFor(logic_cmd_wakeUpfinish, 1, kWaitMs));
  EXPECT_EQ(f.logged("cmd_wakeUp屏幕暗."), 1u);
  f.postBare(logic_cmd_wakeUpStart);
  ASSERT_TRUE(f.host.waitFor(logic_cmd_wakeUpfinish, 2, kWaitMs));
  settle();
  EXPECT_EQ(f.logged("cmd_wakeUp屏幕暗."), 1u);
  EXPECT_EQ(f.host.of(logic_cmd_wakeUpfinish).size(), 2u);
  EXPECT_FALSE(f.host.of(logic_cmd_wakeUpfinish)[0].hasRecord);
  EXPECT_EQ(f.state(), enetState_Worker);
}

void wakeUpWhileLoggedOutOnlyFinishes(loginFlow& f) {
  clockOffset::advance(120000);
  f.postBare(logic_cmd_wakeUpStart);
  ASSERT_TRUE(f.host.waitFor(logic_cmd_wakeUpfinish, 1, kWaitMs));
  EXPECT_EQ(f.logged("cmd_wakeUp m_blogOut"), 1u);
  EXPECT_EQ(f.calls("login_im"), 0u);
}

void screenOffAndOn(loginFlow& f) {
  expectSignedIn(f, f.login(31), 31);
  // A completed call stamps the heartbeat.
  postDeviceToken(f, 32);
  ASSERT_TRUE(f.host.waitFor(logic_cmd_setTokenAndOlState, 1, kWaitMs));
  int dark = 0;
  int light = 1;
  setConfig(f.id, cfg_screenStatus, &dark);
  settle();
  EXPECT_EQ(f.state(), enetState_Worker);
  setConfig(f.id, cfg_screenStatus, &light);
  settle(1500);
  EXPECT_EQ(f.logged("cmd_screen屏幕变亮."), 1u);
  EXPECT_EQ(f.state(), enetState_Worker);
  EXPECT_EQ(f.calls("login_im"), 1u);
  // Past the session time-out the light screen signs in again. The host
  // stops the notification channel first: it would keep the heartbeat fresh.
  size_t quits = f.logged("notify quit!!!!");
  int stopped = 0;
  setConfig(f.id, cfg_notifyStatus, &stopped);
  EXPECT_TRUE(f.waitLogged("notify quit!!!!", quits + 1));
  clockOffset::advance(601000);
  setConfig(f.id, cfg_screenStatus, &light);
  ASSERT_TRUE(f.waitCalls("login_im", 2));
  ASSERT_TRUE(f.host.waitFor(logic_cmd_login, 1, kWaitMs));
  EXPECT_TRUE(f.waitLoginsDone());
  EXPECT_EQ(f.logged("cmd_screen sessionTimeOut"), 1u);
  settle();
  EXPECT_EQ(f.state(), enetState_Worker);
}

void screenLightWhileLoggedOut(loginFlow& f) {
  int light = 1;
  setConfig(f.id, cfg_screenStatus, &light);
  settle(1500);
  EXPECT_EQ(f.logged("cmd_screen m_blogOut"), 1u);
  EXPECT_EQ(f.calls("login_im"), 0u);
}

void ticketLoginWritesNoOfflineData(loginFlow& f) {
  expectSignedIn(f, f.login(33), 33);
  // Left signed in: the ticket stays for the login with it.
  f.restartClient();
  // Stale offline data: no key file, a verifier of no password.
  sysConfigRows rows(f.client);
  ASSERT_EQ(unlink(f.keyFile().c_str()), 0);
  ASSERT_EQ(rows.set(f.user, 125, "stale"), 0);
  // The login with the stored ticket (command 5, answered as 5) leaves it.
  resp_LoginResultBean resp = ticketLogin(f, 34);
  EXPECT_EQ(resp.code, 0) << resp.what;
  EXPECT_EQ(resp.localID, 34);
  EXPECT_EQ(f.state(), enetState_Worker);
  EXPECT_FALSE(fileExists(f.keyFile()));
  std::string verifier;
  EXPECT_EQ(rows.read(f.user, 125, verifier), sysConfigRows::stored);
  EXPECT_EQ(verifier, "stale");
  // The next password login writes both again.
  EXPECT_EQ(f.logout(), 0);
  expectSignedIn(f, f.login(35), 35);
  EXPECT_TRUE(fileExists(f.keyFile()));
  EXPECT_EQ(rows.read(f.user, 125, verifier), sysConfigRows::stored);
  EXPECT_NE(verifier, "stale");
}

// A session left open keeps its ticket for the login with it (5); a
// logout, whatever its answer, and a kick-off leave none on the device: a
// login with the stored ticket after them goes out without one and is
// refused.
void endedSessionLeavesNoTicket(loginFlow& f) {
  expectSignedIn(f, f.login(70), 70);
  f.restartClient();
  EXPECT_TRUE(f.hasRow(f.user, 122));
  expectSignedIn(f, ticketLogin(f, 71), 71);

  EXPECT_EQ(f.logout(), 0);
  EXPECT_FALSE(f.hasRow(f.user, 122));
  resp_LoginResultBean refused = ticketLogin(f, 72);
  EXPECT_EQ(refused.code, imtest::apServiceHandler::kBadCredentials);
  EXPECT_EQ(f.state(), enetState_noLogin);
  auto last = worldServer().log().calls("login_im").back();
  EXPECT_TRUE(last.args<com::yox::im::ap::APService_login_im_args>().param.pwd.empty());

  expectSignedIn(f, f.login(73), 73);
  worldServer().script().fault("logout", imtest::callFault::drop, 10);
  EXPECT_EQ(f.logout(), -1);
  worldServer().script().clear("logout");
  EXPECT_FALSE(f.hasRow(f.user, 122));

  expectSignedIn(f, f.login(74), 74);
  EXPECT_TRUE(f.hasRow(f.user, 122));
  com::yox::im::ap::PresentBean bean;
  postPresence(f, bean, 1);
  for (int i = 0; i < 100 && f.state() != enetState_noLogin; i++) settle(50);
  ASSERT_EQ(f.state(), enetState_noLogin);
  EXPECT_FALSE(f.hasRow(f.user, 122));
  EXPECT_EQ(ticketLogin(f, 75).code, imtest::apServiceHandler::kBadCredentials);
}

void changedPasswordWorksOfflineAtOnce(loginFlow& f) {
  expectSignedIn(f, f.login(36), 36);
  EXPECT_EQ(f.logout(), 0);
  worldServer().state().with([&](imtest::serviceData& d) {
    d.findAccount(f.user)->pwdHash = cryptPassword("changed");
    return 0;
  });
  req_LoginParamBean req = f.request(37);
  req.pwd = hostPassword("changed");
  expectSignedIn(f, f.login(req), 37);
  EXPECT_EQ(f.logout(), 0);
  f.restartClient();
  EXPECT_EQ(f.offlineLogin(38, f.user, hostPassword()), err_sdk_olLoginPwInvalidat);
  EXPECT_EQ(f.offlineLogin(39, f.user, hostPassword("changed")), 0);
}

// A host login of the same account in the lost state replays the
// remembered login with the ticket, answering the host's record.
void hostLoginInLostStateReplaysTheLastLogin(loginFlow& f) {
  expectSignedIn(f, f.login(47), 47);
  imtest::sessionAt(f.client->session(), enetState_ReLogin);
  resp_LoginResultBean resp = f.login(48);
  expectSignedIn(f, resp, 48);
  auto last = worldServer().log().calls("login_im").back();
  auto args = last.args<com::yox::im::ap::APService_login_im_args>();
  EXPECT_EQ(args.param.userType, -1);
  EXPECT_EQ(args.param.user, std::to_string(f.user));
}

// A host login of another account in the lost state is that account's own
// login: answered with its id, its session and files the client's from
// then on - never the old account's replayed session.
void otherAccountInLostStateSignsItIn(loginFlow& f) {
  expectSignedIn(f, f.login(49), 49);
  const std::string otherName = f.login_ + "-other";
  const int64_t other = worldServer().addAccount(otherName, kPassword);
  imtest::sessionAt(f.client->session(), enetState_ReLogin);
  req_LoginParamBean req = f.request(50);
  req.user = otherName;
  resp_LoginResultBean resp = f.login(req);
  EXPECT_EQ(resp.code, 0) << resp.what;
  EXPECT_EQ(resp.localID, 50);
  EXPECT_EQ(resp.userid, other);
  EXPECT_EQ(f.state(), enetState_Worker);
  auto last = worldServer().log().calls("login_im").back();
  auto args = last.args<com::yox::im::ap::APService_login_im_args>();
  EXPECT_EQ(args.param.userType, 0);
  EXPECT_EQ(args.param.user, otherName);
  long long signedIn = 0;
  f.client->getLData()->getLocalData(ld_userid, signedIn);
  EXPECT_EQ(signedIn, other);
  std::string files;
  EXPECT_EQ(getConfig(f.id, cfg_userFilePath, &files), 1);
  EXPECT_NE(files.find("/" + std::to_string(other) + "/"), std::string::npos) << files;
}

// A logout leaves nothing lost to sign in again: the session state has no
// lost session once it ended, and the host's next login is a login of its
// own, with its password, never the replay of the ended session.
void hostLoginWhileLoggedOutInLostState(loginFlow& f) {
  expectSignedIn(f, f.login(40), 40);
  EXPECT_EQ(f.logout(), 0);
  EXPECT_EQ(f.state(), enetState_noLogin);
  resp_LoginResultBean resp = f.login(41);
  expectSignedIn(f, resp, 41);
  auto last = worldServer().log().calls("login_im").back();
  EXPECT_EQ(last.args<com::yox::im::ap::APService_login_im_args>().param.userType, 0);
}

void deviceTokenAndOnlineType(loginFlow& f) {
  expectSignedIn(f, f.login(43), 43);
  req_setOLtype type;
  type.localID = 44;
  type.type = true;
  resp_commonResult resp;
  clockOffset::advance(1000);
  ASSERT_GT(sendRequest(f.id, logic_cmd_setOLtype, &type, sizeof(type), &resp), 0);
  EXPECT_EQ(resp.code, 0);
  EXPECT_EQ(resp.localID, 44);
  auto call = worldServer().log().calls("iosSetOnlineType").back();
  EXPECT_TRUE(call.args<com::yox::im::ap::APService_iosSetOnlineType_args>().isCloudOnline);
  worldServer().script().code("iosSetOnlineType", 1304);
  type.localID = 45;
  clockOffset::advance(1000);
  ASSERT_GT(sendRequest(f.id, logic_cmd_setOLtype, &type, sizeof(type), &resp), 0);
  EXPECT_EQ(resp.code, 1304);
  EXPECT_EQ(f.logged("serresp.code = 1304!"), 1u);
  // Not delivered: the first attempt and the one after the probe fail.
  worldServer().script().fault("qOnlineS", imtest::callFault::drop, 2);
  req_setTokenAndOlState token;
  token.localID = 46;
  token.token = "device-token";
  clockOffset::advance(11000);
  ASSERT_GT(sendRequest(f.id, logic_cmd_setTokenAndOlState, &token, sizeof(token), &resp), 0);
  EXPECT_EQ(resp.code, -1);
  EXPECT_EQ(resp.localID, 46);
  EXPECT_EQ(f.logged("net_cmd_qOnlineS conmunication fail!"), 1u);
  EXPECT_EQ(f.logged("device-token"), 0u);
}

// A page of the conversation with target, asked synchronously: the user's
// files answer it.
resp_getHistoryMsg historyPage(loginFlow& f, long long localID, int64_t target) {
  req_getHistoryMsg history;
  history.localID = localID;
  history.targetID = target;
  history.msgOffset = 20;
  resp_getHistoryMsg page;
  page.code = 12345;
  clockOffset::advance(1000);
  EXPECT_GT(sendRequest(f.id, logic_cmd_getHistoryMsg, &history, sizeof(history), &page), 0);
  return page;
}

// Each user's files have one writer in the process: the same user signed
// in on a second client of the root is refused err_sdk_userFilesInUse (a
// login and an offline login alike), and the server's session that login
// opened is ended; a login by user id is refused before it reaches the
// server (and, refused there, gives the claim back). The first client's
// session stands - signed in, its files answering, its server session
// alive. Once the first logs out, the second signs the user in.
void sameUserOnASecondClientIsRefused(loginFlow& f) {
  expectSignedIn(f, f.login(64), 64);
  ASSERT_TRUE(f.waitSynced());
  const int64_t firstSession = f.sessionID();
  loginFlow second;
  req_LoginParamBean req = second.request(65);
  req.user = f.login_;
  resp_LoginResultBean resp = second.login(req);
  EXPECT_EQ(resp.code, err_sdk_userFilesInUse);
  EXPECT_EQ(resp.localID, 65);
  EXPECT_EQ(resp.userid, 0);
  EXPECT_EQ(second.state(), enetState_noLogin);
  EXPECT_EQ(second.logged("signed in on another client: refused"), 1u);
  std::vector<int64_t> sessions =
      worldServer().state().with([&](imtest::serviceData& d) { return d.sessionsOf(f.user); });
  EXPECT_EQ(sessions, std::vector<int64_t>{firstSession});
  const size_t logins = f.calls("login_im");
  req_LoginParamBean byId = second.request(69);
  byId.userType = -1;
  byId.usrid = f.user;
  EXPECT_EQ(second.login(byId).code, err_sdk_userFilesInUse);
  EXPECT_EQ(f.calls("login_im"), logins);
  EXPECT_EQ(second.state(), enetState_noLogin);
  second.restartClient();
  EXPECT_EQ(second.offlineLogin(66, f.user, hostPassword()), err_sdk_userFilesInUse);
  EXPECT_EQ(second.state(), enetState_noLogin);

  EXPECT_EQ(f.state(), enetState_Worker);
  resp_getHistoryMsg page = historyPage(f, 67, f.user + 1);
  EXPECT_EQ(page.code, 0);
  EXPECT_EQ(page.targetID, f.user + 1);

  EXPECT_EQ(f.logout(), 0);
  // A login by user id that the server refuses gives the folder it
  // claimed back.
  byId.localID = 70;
  const int32_t refused = second.login(byId).code;
  EXPECT_NE(refused, 0);
  EXPECT_NE(refused, err_sdk_userFilesInUse);
  expectSignedIn(f, f.login(71), 71);
  EXPECT_EQ(f.logout(), 0);
  req.localID = 68;
  resp = second.login(req);
  EXPECT_EQ(resp.code, 0) << resp.what;
  EXPECT_EQ(resp.userid, f.user);
  EXPECT_EQ(second.state(), enetState_Worker);
}

// The code of a synchronous 30 (the recent contacts, from the user's
// files).
int recentContactsCode(loginFlow& f) {
  resp_reContactList resp;
  resp.code = 12345;
  EXPECT_GT(sendRequest(f.id, logic_cmd_reContactList, nullptr, 0, &resp), 0);
  return resp.code;
}

// The host says the network went (cfg_netStatus 0) and came back (1): the
// session is lost meanwhile - 28 and 30, which need it, are answered -1 -
// and the engine signs it in again by itself, told as event 2 with localID
// 0, after which both answer 0. Each return of the network tries at once,
// also right after the engine's last attempt (its 30 s spacing counts its
// own retries, not the network's return).
void networkGoneAndBack(loginFlow& f) {
  expectSignedIn(f, f.login(70), 70);
  ASSERT_TRUE(f.waitSynced());
  int off = 0;
  int on = 1;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const size_t logins = f.host.of(logic_cmd_login).size();
    const size_t calls = f.calls("login_im");
    ASSERT_EQ(setConfig(f.id, cfg_netStatus, &off), 1);
    EXPECT_EQ(f.state(), enetState_noNet);
    EXPECT_EQ(userProfileCode(f, 71), err_net);
    EXPECT_EQ(recentContactsCode(f), err_net);
    ASSERT_EQ(setConfig(f.id, cfg_netStatus, &on), 1);
    ASSERT_TRUE(f.host.waitFor(logic_cmd_login, logins + 1, kWaitMs));
    const hostEvent relogin = f.host.of(logic_cmd_login)[logins];
    EXPECT_EQ(relogin.localID, 0);
    EXPECT_EQ(relogin.code, 0);
    EXPECT_TRUE(f.waitLoginsDone());
    EXPECT_EQ(f.calls("login_im"), calls + 1);
    EXPECT_EQ(f.state(), enetState_Worker);
    EXPECT_EQ(userProfileCode(f, 72), 0);
    EXPECT_EQ(recentContactsCode(f), 0);
  }
}

// Signs the flow's account in and waits for the 109 with type 0 that tells
// the synchronisation done.
void signedInAndTold(loginFlow& f, long long localID) {
  expectSignedIn(f, f.login(localID), localID);
  ASSERT_TRUE(f.waitSynced());
  ASSERT_TRUE(imtest::waitUntil(
      [&] {
        std::vector<int> told = toldStates(f);
        return !told.empty() && told.back() == 0;
      },
      kWaitMs));
}

// A logout while signed out - before any login, after a logout, after a
// refused ticket login (5) - is answered err_sdk_offLineLoginStatus on the
// device: no logout reaches the server.
void logoutWhileSignedOut(loginFlow& f) {
  EXPECT_EQ(f.logout(), err_sdk_offLineLoginStatus);
  EXPECT_EQ(f.calls("logout"), 0u);
  expectSignedIn(f, f.login(90), 90);
  EXPECT_EQ(f.logout(), 0);
  EXPECT_EQ(f.calls("logout"), 1u);
  EXPECT_EQ(f.logout(), err_sdk_offLineLoginStatus);
  EXPECT_EQ(ticketLogin(f, 91).code, imtest::apServiceHandler::kBadCredentials);
  EXPECT_EQ(f.logout(), err_sdk_offLineLoginStatus);
  EXPECT_EQ(f.calls("logout"), 1u);
}

// cfg_netStatus 0: the push channel stops at once and the host hears the
// session lost (109, type -1); while the network is off nothing polls, a
// peer's message waits at the server (no 39), and the check timer starts
// nothing.
void networkOffStopsThePushChannel(loginFlow& f) {
  const int64_t peer = worldServer().addAccount(f.login_ + "-peer", kPassword);
  signedInAndTold(f, 95);
  const size_t told = toldStates(f).size();
  int off = 0;
  ASSERT_EQ(setConfig(f.id, cfg_netStatus, &off), 1);
  EXPECT_EQ(f.state(), enetState_noNet);
  ASSERT_TRUE(f.host.waitFor(logic_cmd_netNotifyer, told + 1, kWaitMs));
  EXPECT_EQ(toldStates(f)[told], -1);
  ASSERT_TRUE(
      imtest::waitUntil([&] { return !f.client->getNetMgr()->isNotifyRun(); }, kWaitMs));
  const size_t polls = f.calls("SendEmptyRequest");
  worldServer().push(f.user, "notifySendMessage",
                     &com::yox::im::ap::APNotifyClient::send_notifySendMessage,
                     textMessage(peer, f.user, 9501));
  // The check timer runs twice with the network off.
  const char kCheck[] = "定时检测";
  for (size_t round = 1; round <= 2; ++round) {
    const size_t checks = f.logged(kCheck);
    clockOffset::advance(31000);
    ASSERT_TRUE(f.waitLogged(kCheck, checks + 1, kWaitMs));
  }
  EXPECT_EQ(f.calls("SendEmptyRequest"), polls);
  EXPECT_TRUE(f.host.of(logic_cmd_msgStore).empty());
  EXPECT_EQ(userProfileCode(f, 96), err_net);
  EXPECT_EQ(toldStates(f).size(), told + 1);
}

// cfg_netStatus 0 then 1: the engine signs the session in again at once
// (its spacing counts its own attempts, not the host's login), answered as
// event 2 with localID 0, and once that login's synchronisation is done the
// host hears 109 with type 0, as after its own login.
void networkBackSignsInAtOnceAndTells(loginFlow& f) {
  signedInAndTold(f, 97);
  const size_t logins = f.host.of(logic_cmd_login).size();
  const size_t told = toldStates(f).size();
  int off = 0;
  int on = 1;
  ASSERT_EQ(setConfig(f.id, cfg_netStatus, &off), 1);
  ASSERT_TRUE(f.host.waitFor(logic_cmd_netNotifyer, told + 1, kWaitMs));
  ASSERT_EQ(setConfig(f.id, cfg_netStatus, &on), 1);
  ASSERT_TRUE(f.host.waitFor(logic_cmd_login, logins + 1, kWaitMs));
  const hostEvent relogin = f.host.of(logic_cmd_login)[logins];
  EXPECT_EQ(relogin.localID, 0);
  EXPECT_EQ(relogin.code, 0);
  ASSERT_TRUE(f.host.waitFor(logic_cmd_netNotifyer, told + 2, kWaitMs));
  EXPECT_EQ(toldStates(f)[told], -1);
  EXPECT_EQ(toldStates(f)[told + 1], 0);
  // In that order: the loss, the re-login's answer, the return.
  std::vector<unsigned short> order;
  for (const hostEvent& e : f.host.got())
    if (e.cmd == logic_cmd_login || e.cmd == logic_cmd_netNotifyer) order.push_back(e.cmd);
  const std::vector<unsigned short> tail(order.end() - 3, order.end());
  EXPECT_EQ(tail, (std::vector<unsigned short>{logic_cmd_netNotifyer, logic_cmd_login,
                                               logic_cmd_netNotifyer}));
  EXPECT_EQ(f.state(), enetState_Worker);
  EXPECT_EQ(userProfileCode(f, 98), 0);
}

// A login of the same account while the network is off cannot reach the
// server: it is answered -1 and the lost session stands - no 109 more, its
// queued work not cancelled, its session the same - until the network's
// return signs it in again.
void sameAccountLoginWhileNetworkOff(loginFlow& f) {
  signedInAndTold(f, 99);
  const unsigned int session = f.logic()->loginSession();
  const size_t calls = f.calls("login_im");
  int off = 0;
  int on = 1;
  const size_t before = toldStates(f).size();
  ASSERT_EQ(setConfig(f.id, cfg_netStatus, &off), 1);
  ASSERT_TRUE(f.host.waitFor(logic_cmd_netNotifyer, before + 1, kWaitMs));
  const size_t told = toldStates(f).size();
  resp_LoginResultBean resp = f.login(100);
  EXPECT_EQ(resp.code, err_net);
  EXPECT_EQ(resp.localID, 100);
  EXPECT_EQ(f.calls("login_im"), calls);
  EXPECT_EQ(f.logic()->loginSession(), session);
  EXPECT_EQ(f.state(), enetState_noNet);
  EXPECT_EQ(f.logic()->getLoginMode(), enLogin_onLine);
  EXPECT_EQ(toldStates(f).size(), told);
  const size_t logins = f.host.of(logic_cmd_login).size();
  ASSERT_EQ(setConfig(f.id, cfg_netStatus, &on), 1);
  ASSERT_TRUE(f.host.waitFor(logic_cmd_login, logins + 1, kWaitMs));
  EXPECT_EQ(f.host.of(logic_cmd_login)[logins].code, 0);
  EXPECT_EQ(f.logic()->loginSession(), session);
}

struct scenario {
  const char* name;
  std::function<void(loginFlow&)> run;
};

const scenario kScenarios[] = {
    {"LoginSucceeds", loginSucceeds},
    {"SecondLoginGives113", secondLoginGives113},
    {"RefusedLoginThenCommand13", refusedLoginThenCommand13},
    {"PasswordChangeCode1303", passwordChangeCode1303},
    {"VersionFileCannotBeOpened", versionFileCannotBeOpened},
    {"UserFolderNotWritable", userFolderNotWritable},
    {"SessionLostThenOneRelogin", sessionLostThenOneRelogin},
    {"TwoReconnectsGiveOneLoginAndTheTimerRetries",
     twoReconnectsGiveOneLoginAndTheTimerRetries},
    {"LogoutThenOfflineRefusedAndLoginAccepted", logoutThenOfflineRefusedAndLoginAccepted},
    {"OfflineLogin", offlineLogin},
    {"CancelDuringLogin", cancelDuringLogin},
    {"CancelAfterAnEarlyExitDoesNotHangOver", cancelAfterAnEarlyExitDoesNotHangOver},
    {"CancelDuringTicketLogin", cancelDuringTicketLogin},
    {"FailedLogoutOfAnOnlineSession", failedLogoutOfAnOnlineSession},
    {"UserFoldersEndWithTheSession", userFoldersEndWithTheSession},
    {"KickOff", kickOff},
    {"PresenceOfAnotherDeviceKeepsTheLogin", presenceOfAnotherDeviceKeepsTheLogin},
    {"WakeUpTwiceWithin120s", wakeUpTwiceWithin120s},
    {"WakeUpWhileLoggedOutOnlyFinishes", wakeUpWhileLoggedOutOnlyFinishes},
    {"ScreenOffAndOn", screenOffAndOn},
    {"ScreenLightWhileLoggedOut", screenLightWhileLoggedOut},
    {"TicketLoginWritesNoOfflineData", ticketLoginWritesNoOfflineData},
    {"EndedSessionLeavesNoTicket", endedSessionLeavesNoTicket},
    {"ChangedPasswordWorksOfflineAtOnce", changedPasswordWorksOfflineAtOnce},
    {"HostLoginInLostStateReplaysTheLastLogin", hostLoginInLostStateReplaysTheLastLogin},
    {"OtherAccountInLostStateSignsItIn", otherAccountInLostStateSignsItIn},
    {"CancelAtEveryMomentOfTheLogin", cancelAtEveryMomentOfTheLogin},
    {"HostLoginWhileLoggedOutInLostState", hostLoginWhileLoggedOutInLostState},
    {"DeviceTokenAndOnlineType", deviceTokenAndOnlineType},
    {"SameUserOnASecondClientIsRefused", sameUserOnASecondClientIsRefused},
    {"NetworkGoneAndBack", networkGoneAndBack},
    {"LogoutWhileSignedOut", logoutWhileSignedOut},
    {"NetworkOffStopsThePushChannel", networkOffStopsThePushChannel},
    {"NetworkBackSignsInAtOnceAndTells", networkBackSignsInAtOnceAndTells},
    {"SameAccountLoginWhileNetworkOff", sameAccountLoginWhileNetworkOff},
};

void PrintTo(const scenario& s, std::ostream* os) { *os << s.name; }

class LoginStates : public ::testing::TestWithParam<scenario> {};

TEST_P(LoginStates, EndsAsSpecified) {
  loginFlow flow;
  GetParam().run(flow);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, LoginStates, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<scenario>& info) {
                           return std::string(info.param.name);
                         });

// A plug-in of the test's own that keeps the "notify" worker in its hook at
// the first report of a lost session (162) until letGo(); the engine then
// handles the report as usual.
class lostSessionHold : public imtest::quietPlugin {
 public:
  std::string getName() override { return "lostsessionhold"; }
  void getCmdRange(st_msgRange& range) override { range = {650, 650}; }
  bool onNotify(unsigned short type, void*, unsigned int) override {
    if (type != net_notify_error) return false;
    std::unique_lock<std::mutex> guard(m_lock);
    m_seen = true;
    // A hang check far above the test's own waits.
    m_released.wait_for(guard, std::chrono::seconds(60), [&] { return m_letGo; });
    return false;
  }
  bool seen() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_seen;
  }
  void letGo() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_letGo = true;
    m_released.notify_all();
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_released;
  bool m_seen = false;
  bool m_letGo = false;
};

// What the engine sends on its own - the caches' pushes of 6 (here contacts
// added, flag 6), 14 and 32 - is never a synchronous caller's answer: a
// caller of each, waiting under localID 0 as a host's synchronous call
// without a record does, stays waiting while the push reaches the
// callback.
TEST(SynchronousAnswers, APushOfTheCachesNeverAnswersAWaitingCaller) {
  loginFlow f;
  expectSignedIn(f, f.login(1), 1);
  ASSERT_TRUE(f.waitSynced());
  cacheMgr* cache = f.logic()->getCacheMgr();
  std::vector<st_buddyBean> added(1);
  added[0].info.userid = f.user + 1000;
  added[0].info.name = "added";
  struct pushRow {
    unsigned short cmd;
    std::function<void()> push;
  } rows[] = {
      {logic_cmd_buddylist,
       [&] { cache->sendBuddyToUI(buddy_added, added, cacheMgr::to_callback); }},
      {logic_cmd_getMyself, [&] { cache->sendMySelftoUI(cacheMgr::to_callback); }},
      {logic_cmd_getGroups, [&] { cache->sendGroupListtoUI(cacheMgr::to_callback); }},
  };
  for (const pushRow& row : rows) {
    SCOPED_TRACE(row.cmd);
    resp_buddyList buddies;
    resp_getMyself self;
    resp_getGroupList groups;
    _sdkrespcmd_base* mine =
        row.cmd == logic_cmd_buddylist   ? static_cast<_sdkrespcmd_base*>(&buddies)
        : row.cmd == logic_cmd_getMyself ? static_cast<_sdkrespcmd_base*>(&self)
                                         : static_cast<_sdkrespcmd_base*>(&groups);
    mine->code = 12345;
    const uint64_t call = SyncHelper::instance()->regist(row.cmd, f.id, mine);
    ASSERT_NE(call, 0u);
    const size_t before = f.host.of(row.cmd).size();
    row.push();
    EXPECT_TRUE(f.host.waitFor(row.cmd, before + 1, kWaitMs));
    EXPECT_TRUE(SyncHelper::instance()->awaited(call));
    EXPECT_EQ(mine->code, 12345);
    SyncHelper::instance()->withdraw(call);
  }
  // A synchronous 6 asked now gets its own answer: the whole list.
  resp_buddyList whole;
  ASSERT_GT(sendRequest(f.id, logic_cmd_buddylist, nullptr, 0, &whole), 0);
  EXPECT_EQ(whole.flag, buddy_whole);
}

// The network comes back and the engine signs the lost session in again:
// the server, answering that login, ends the session it replaces, whose
// push listener still polls. Whatever that listener hears of the end must
// not end the new session, also when it is handled after the new session's
// synchronisation: the login's answer is held at the server until the old
// listener has either reported the end or left, and that report is held on
// the "notify" worker until the synchronisation is over.
TEST(NetworkBack, TheReplacedSessionsListenerNeverEndsTheNewSession) {
  lostSessionHold hold;
  loginFlow f;
  struct letGoAtTheEnd {
    lostSessionHold& hold;
    ~letGoAtTheEnd() {
      hold.letGo();
      worldServer().script().clear("login_im");
      worldServer().script().letGo();
    }
  } atTheEnd{hold};
  ASSERT_TRUE(f.client->getPluginSlot()->regPlugin(&hold));
  expectSignedIn(f, f.login(80), 80);
  ASSERT_TRUE(f.waitSynced());
  const size_t logins = f.host.of(logic_cmd_login).size();
  const size_t quits = f.logged("notify quit!!!!");
  imtest::callRule answerLater;
  answerLater.times = 1;
  answerLater.afterRun = true;
  worldServer().script().hold("login_im", answerLater);
  int off = 0;
  int on = 1;
  ASSERT_EQ(setConfig(f.id, cfg_netStatus, &off), 1);
  ASSERT_EQ(setConfig(f.id, cfg_netStatus, &on), 1);
  clockOffset::advance(30000);
  ASSERT_TRUE(imtest::waitUntil(
      [&] { return hold.seen() || f.logged("notify quit!!!!") > quits; }, kWaitMs));
  worldServer().script().letGo();
  ASSERT_TRUE(f.host.waitFor(logic_cmd_login, logins + 1, kWaitMs));
  EXPECT_EQ(f.host.of(logic_cmd_login)[logins].code, 0);
  ASSERT_TRUE(f.waitLoginsDone());
  ASSERT_TRUE(imtest::waitUntil([&] { return !f.logic()->isUpdateData(); }, kWaitMs));
  hold.letGo();
  // Returns once everything queued on "notify" before it has run.
  f.client->getDispatchMgr()->sendtoNotifyer(net_cmd_max - 1, nullptr, 0, true, 0);
  EXPECT_EQ(f.state(), enetState_Worker);
  EXPECT_EQ(userProfileCode(f, 81), 0);
  EXPECT_EQ(recentContactsCode(f), 0);
}

// A server of the test's own, which it may stop and bring back, with the
// accounts alice and bob; a flow's logins address it.
class ownServer {
 public:
  ownServer() {
    EXPECT_TRUE(m_server.start());
    alice = m_server.addAccount("alice", kPassword);
    bob = m_server.addAccount("bob", kPassword);
  }
  imtest::localServer& server() { return m_server; }
  req_LoginParamBean request(loginFlow& f, const std::string& user, long long localID) {
    req_LoginParamBean req = f.request(localID);
    req.user = user;
    req.area = m_server.preLoginAddress();
    return req;
  }
  int64_t alice = 0;
  int64_t bob = 0;

 private:
  imtest::localServer m_server;
};

// Waits for the first event 109 after the first `from` of them whose type
// is (up) or is not (down) 0.
bool waitNetEvent(loginFlow& f, size_t from, bool up) {
  for (size_t n = from + 1; f.host.waitFor(logic_cmd_netNotifyer, n, kWaitMs); n++) {
    std::vector<hostEvent> events = f.host.of(logic_cmd_netNotifyer);
    if ((events[n - 1].netState == 0) == up) return true;
  }
  return false;
}

// Alice signed in, her push channel up, then her server dies: event 109
// says the channel is down.
void signInAliceThenKillTheServer(loginFlow& f, ownServer& own) {
  const size_t netEvents = f.host.count(logic_cmd_netNotifyer);
  req_LoginParamBean req = own.request(f, "alice", 1);
  resp_LoginResultBean resp = f.login(req);
  ASSERT_EQ(resp.code, 0) << resp.what;
  ASSERT_EQ(resp.userid, own.alice);
  ASSERT_TRUE(waitNetEvent(f, netEvents, true));
  const size_t upEvents = f.host.count(logic_cmd_netNotifyer);
  own.server().down();
  ASSERT_TRUE(waitNetEvent(f, upEvents, false));
}

// The server comes back; bob's login signs him in, his the client's
// session from then on.
void bobSignsInOnceTheServerIsBack(loginFlow& f, ownServer& own, long long localID) {
  ASSERT_TRUE(own.server().restart());
  req_LoginParamBean req = own.request(f, "bob", localID);
  resp_LoginResultBean resp = f.login(req);
  EXPECT_EQ(resp.code, 0) << resp.what;
  EXPECT_EQ(resp.localID, localID);
  EXPECT_EQ(resp.userid, own.bob);
  EXPECT_EQ(f.state(), enetState_Worker);
  long long signedIn = 0;
  f.client->getLData()->getLocalData(ld_userid, signedIn);
  EXPECT_EQ(signedIn, own.bob);
}

// While the server cannot be reached the session stands, signed in and
// retrying: a login of another account is refused err_logined at once,
// also 75 s on, and the user's files still answer; a logout, which cannot
// reach the server, answers -1 and signs the client out; once the server is
// back, bob signs in.
TEST(LostSession, AnUnreachableServerLeavesTheSessionSignedInUntilALogout) {
  ownServer own;
  loginFlow f;
  signInAliceThenKillTheServer(f, own);
  for (long long localID : {2, 3}) {
    SCOPED_TRACE(localID);
    req_LoginParamBean req = own.request(f, "bob", localID);
    resp_LoginResultBean resp = f.login(req);
    EXPECT_EQ(resp.code, err_logined);
    EXPECT_EQ(resp.localID, localID);
    EXPECT_EQ(resp.userid, 0);
    EXPECT_EQ(f.state(), enetState_Worker);
    clockOffset::advance(75000);
  }
  EXPECT_EQ(historyPage(f, 4, own.bob).code, 0);
  EXPECT_EQ(f.logout(), -1);
  EXPECT_EQ(f.state(), enetState_noLogin);
  bobSignsInOnceTheServerIsBack(f, own, 5);
}

// A logout while the push channel is already down (the server gone) ends
// in event 109 (type -1) all the same, as every logout does.
TEST(LostSession, ALogoutAfterTheServerDiedEndsInEvent109) {
  ownServer own;
  loginFlow f;
  signInAliceThenKillTheServer(f, own);
  const size_t netEvents = f.host.count(logic_cmd_netNotifyer);
  EXPECT_EQ(f.logout(), -1);
  ASSERT_TRUE(f.host.waitFor(logic_cmd_netNotifyer, netEvents + 1, kWaitMs));
  EXPECT_EQ(f.host.of(logic_cmd_netNotifyer)[netEvents].netState, -1);
}

// A login of another account over a lost session ends that session first:
// the host hears of the end (event 109, type -1) before the login's
// answer, not in the middle of the new session's events.
TEST(LostSession, ALoginOfAnotherAccountTellsTheEndBeforeItsAnswer) {
  ownServer own;
  loginFlow f;
  const size_t netEvents = f.host.count(logic_cmd_netNotifyer);
  req_LoginParamBean alice = own.request(f, "alice", 1);
  ASSERT_EQ(f.login(alice).code, 0);
  ASSERT_TRUE(waitNetEvent(f, netEvents, true));
  const size_t upEvents = f.host.count(logic_cmd_netNotifyer);
  imtest::sessionAt(f.client->session(), enetState_ReLogin);
  req_LoginParamBean bob = own.request(f, "bob", 2);
  f.post(logic_cmd_login, bob, sizeof(bob));
  ASSERT_TRUE(f.host.waitFor(logic_cmd_login, 1, kWaitMs));
  ASSERT_TRUE(waitNetEvent(f, upEvents, false));
  EXPECT_TRUE(f.waitLoginsDone());

  std::vector<hostEvent> got = f.host.got();
  size_t down = got.size();
  size_t answer = got.size();
  size_t netSeen = 0;
  for (size_t i = 0; i < got.size(); i++) {
    if (got[i].cmd == logic_cmd_netNotifyer && ++netSeen > upEvents && down == got.size())
      down = i;
    if (got[i].cmd == logic_cmd_login && got[i].localID == 2) answer = i;
  }
  ASSERT_LT(down, got.size());
  ASSERT_LT(answer, got.size());
  EXPECT_EQ(got[down].netState, -1);
  EXPECT_EQ(got[answer].code, 0);
  EXPECT_EQ(got[answer].userid, own.bob);
  EXPECT_LT(down, answer);
}

// A login of another account over a lost session removes the lost
// account's ticket, as a logout would: a copy of the settings file then
// signs that account in with no ticket; the same account's re-login keeps
// its own.
TEST(LostSession, ALoginOfAnotherAccountRemovesTheLostAccountsTicket) {
  ownServer own;
  loginFlow f;
  req_LoginParamBean alice = own.request(f, "alice", 1);
  ASSERT_EQ(f.login(alice).code, 0);
  ASSERT_TRUE(f.waitLoginsDone());
  ASSERT_TRUE(f.hasRow(own.alice, cfg_lastTicket));
  imtest::sessionAt(f.client->session(), enetState_ReLogin);
  req_LoginParamBean again = own.request(f, "alice", 2);
  ASSERT_EQ(f.login(again).code, 0);
  ASSERT_TRUE(f.waitLoginsDone());
  EXPECT_TRUE(f.hasRow(own.alice, cfg_lastTicket));

  imtest::sessionAt(f.client->session(), enetState_ReLogin);
  req_LoginParamBean bob = own.request(f, "bob", 3);
  ASSERT_EQ(f.login(bob).code, 0);
  ASSERT_TRUE(f.waitLoginsDone());
  EXPECT_FALSE(f.hasRow(own.alice, cfg_lastTicket));
  std::string ticket;
  EXPECT_EQ(sysConfigRows(f.client).read(own.alice, cfg_lastTicket, ticket),
            sysConfigRows::notStored);
  EXPECT_TRUE(f.hasRow(own.bob, cfg_lastTicket));
}

// Past the session time-out without the server, a wake-up with the screen
// dark finds the session lost: the engine's own re-login is answered
// (event 2, localID 0, failed while the server is away), and a login of
// another account then signs that account in afresh.
TEST(LostSession, PastTheSessionTimeOutALoginOfAnotherAccountSignsItIn) {
  ownServer own;
  loginFlow f;
  signInAliceThenKillTheServer(f, own);
  const size_t logins = f.host.count(logic_cmd_login);
  int dark = 0;
  setConfig(f.id, cfg_screenStatus, &dark);
  clockOffset::advance(601000);
  f.postBare(logic_cmd_wakeUpStart);
  ASSERT_TRUE(f.host.waitFor(logic_cmd_login, logins + 1, kWaitMs));
  EXPECT_TRUE(f.waitLoginsDone());
  const hostEvent relogin = f.host.of(logic_cmd_login)[logins];
  EXPECT_EQ(relogin.localID, 0);
  EXPECT_NE(relogin.code, 0);
  EXPECT_NE(f.state(), enetState_Worker);
  bobSignsInOnceTheServerIsBack(f, own, 6);
}

// ---- what a login takes of the settings file ----------------------------------------

// The login's pre-login goes through the proxy the settings hold, read
// with the login's other settings before it sends anything.
TEST(LoginSettings, APreLoginGoesThroughTheStoredProxy) {
  loginFlow f;
  st_netProxy closed;
  closed.type = 1;
  closed.addr = "127.0.0.1";
  closed.port = imtest::refusedPort();
  ASSERT_EQ(setConfig(f.id, cfg_netproxy, &closed), 1);
  const size_t before = worldServer().preLogin().queries().size();
  EXPECT_NE(f.login(1).code, 0);
  EXPECT_EQ(worldServer().preLogin().queries().size(), before);
  st_netProxy none;
  ASSERT_EQ(setConfig(f.id, cfg_netproxy, &none), 1);
  EXPECT_EQ(f.login(2).code, 0);
}

// A login by user id without a password (2) signs in by the ticket the
// device stored for that user, as 5 does.
TEST(LoginSettings, ALoginWithoutAPasswordSignsInByTheStoredTicket) {
  loginFlow f;
  ASSERT_EQ(f.login(1).code, 0);
  ASSERT_TRUE(f.hasRow(f.user, cfg_lastTicket));
  f.restartClient();  // the session a stop ended keeps its ticket
  req_LoginParamBean byTicket = f.request(2);
  byTicket.userType = -1;
  byTicket.usrid = f.user;
  byTicket.user.clear();
  byTicket.pwd.clear();
  const resp_LoginResultBean resp = f.login(byTicket);
  EXPECT_EQ(resp.code, 0) << resp.what;
  EXPECT_EQ(resp.userid, f.user);
}

}  // namespace
}  // namespace logintest

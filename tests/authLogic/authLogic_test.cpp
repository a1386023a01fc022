// authLogic's operations against a scripted network manager: the servers a
// pre-login stores, the settings it reads (the last port, the proxy), the
// session values of a login
// (also a refused one), the re-login's account, logout codes and its local
// shutdown, the offline login's refusals, and the timestamps call.
#include <gtest/gtest.h>

#include "authLogic/authLogic.h"
#include "cmd/recAccount.h"
#include "cmd/recConfig.h"
#include "cmd/serverParams.h"
#include "common/tools.h"
#include "core/errCode.h"
#include "dbMgr/dbTestSupport.h"
#include "logic/scriptNet.h"
#include "logic/sysConfigRows.h"
#include "net/PreloginParam.h"
#include "net/netCmd.h"

using namespace imsdk;
using namespace logictest;
using com::yox::im::ap::CommonDataResult;
using com::yox::im::ap::GetVerifyResult;
using com::yox::im::ap::LoginParam;
using com::yox::im::ap::LoginResult;
using com::yox::im::ap::Timestamp;

namespace {

class AuthLogic : public ::testing::Test {
 protected:
  void SetUp() override { client.root = dir.path() + "/"; }

  IlogicMgr* logic() { return client.logic.get(); }
  long long number(enLdata key) {
    long long value = -12345;
    client.getLocalData(key, value);
    return value;
  }
  // A pre-login that answers with the reply type and the servers below.
  void preLoginAnswers(const std::string& type) {
    client.script.on(net_cmd_prelogin, [type](void*, void* result) {
      auto& r = *static_cast<st_preJsonResult*>(result);
      r.ResType = type;
      r.srvVer = "2.0";
      r.result.login.host.outterip = "10.0.0.1";
      r.result.login.host.Loginport = 443;
      r.result.login.host.Pushport = 8443;
      r.result.login.ImageHost = "img";
      r.result.login.UpUrl = "up";
      r.result.login.DownUrl = "down";
      return true;
    });
  }
  // A login call that answers code with a full session.
  void loginAnswers(int code, LoginParam* seen = nullptr) {
    client.script.on(net_cmd_login, [code, seen](void* param, void* result) {
      if (seen != nullptr) *seen = *static_cast<LoginParam*>(param);
      auto& r = *static_cast<LoginResult*>(result);
      r.code = code;
      r.userID = 4242;
      r.sessionID = 77;
      r.ticket = "T";
      r.privateKey = "K";
      r.area = "A";
      r.sessionTimeout = 600;
      r.serverTime = 123;
      return true;
    });
  }

  dbtest::TempDir dir;
  ScriptClient client;
};

TEST_F(AuthLogic, APreLoginStoresTheServersItNames) {
  preLoginAnswers("Perlogin");
  req_LoginParamBean req;
  req.area = "here";
  req.mark = "m";
  st_preJsonResult result;
  EXPECT_TRUE(authLogic(logic()).prelogin(&req, &result));
  EXPECT_EQ(client.getLocalData(ld_login_address), "10.0.0.1");
  EXPECT_EQ(number(ld_login_port), 443);
  EXPECT_EQ(number(ld_login_pushport), 8443);
  EXPECT_EQ(client.getLocalData(ld_login_imgaddr), "img");
  EXPECT_EQ(client.getLocalData(ld_login_upurl), "up");
  EXPECT_EQ(client.getLocalData(ld_login_downUrl), "down");
  EXPECT_EQ(client.getLocalData(ld_srv_version), "2.0");
}

TEST_F(AuthLogic, APreLoginCarriesTheRequestsIdentity) {
  com::yox::im::ap::PreloginParam seen;
  client.script.on(net_cmd_prelogin, [&](void* param, void*) {
    seen = *static_cast<com::yox::im::ap::PreloginParam*>(param);
    return false;
  });
  req_LoginParamBean req;
  req.device_info = "dev";
  req.local = "zh";
  req.mac = "mac";
  req.version = "1.2";
  req.user = "alice";
  req.net_type = "wifi";
  req.device_type = 3;
  req.usrid = 99;
  st_preJsonResult result;
  EXPECT_FALSE(authLogic(logic()).prelogin(&req, &result));
  EXPECT_EQ(result.err, static_cast<int8>(255));
  EXPECT_EQ(seen.device, "dev");
  EXPECT_EQ(seen.local, "zh");
  EXPECT_EQ(seen.macaddr, "mac");
  EXPECT_EQ(seen.version, "1.2");
  EXPECT_EQ(seen.uaccount, "alice");
  EXPECT_EQ(seen.netType, "wifi");
  EXPECT_EQ(seen.loginType, 3);
  EXPECT_EQ(seen.uid, 99);
  EXPECT_TRUE(seen.__isset.uid);
  EXPECT_FALSE(seen.__isset.cookieT);
}

TEST_F(AuthLogic, ThePreLoginsSettingsBetweenLocalDataAndTheirRows) {
  authLogic auth(logic());
  sysConfigRows rows(&client);
  // The rows read as a login reads them, with others, taken into pre.
  st_preJsonResult pre;
  auto take = [&]() {
    std::vector<sysConfigRows::wanted> settings{sysConfigRows::wanted(0, 28)};
    authLogic::preLoginRowsTo(settings);
    ASSERT_EQ(rows.readEach(settings), sysConfigRows::stored);
    auth.takePreLoginRows(settings, pre);
  };
  // Nothing kept: nothing written.
  ASSERT_EQ(rows.set(0, 123, "80"), 0);
  client.numbers.erase(ld_lastPreLoginPort);
  client.setLocalData(ld_lastPreLoginPort, 0LL);
  auth.recordPort();
  std::string stored;
  ASSERT_EQ(rows.read(0, 123, stored), sysConfigRows::stored);
  EXPECT_EQ(stored, "80");
  // Read from the row while local data holds 0 ...
  take();
  EXPECT_EQ(number(ld_lastPreLoginPort), 80);
  // ... and not while it holds a port.
  ASSERT_EQ(rows.set(0, 123, "10080"), 0);
  take();
  EXPECT_EQ(number(ld_lastPreLoginPort), 80);
  // Written from local data.
  auth.recordPort();
  ASSERT_EQ(rows.read(0, 123, stored), sysConfigRows::stored);
  EXPECT_EQ(stored, "80");
  // No proxy stored: none; a stored one goes with the pre-login.
  pre.proxy.addr = "left over";
  take();
  EXPECT_EQ(pre.proxy.type, 0);
  EXPECT_EQ(pre.proxy.addr, "");
  ASSERT_EQ(
      rows.set(0, 2, R"({"type":"4","port":"1080","addr":"127.0.0.1","user":"","pw":""})"), 0);
  take();
  EXPECT_EQ(pre.proxy.type, 4);
  EXPECT_EQ(pre.proxy.port, 1080);
  EXPECT_EQ(pre.proxy.addr, "127.0.0.1");
  // The settings are the process's: the next test's pre-logins go direct.
  EXPECT_EQ(rows.remove(0, 2), 0);
}

TEST_F(AuthLogic, ARefusedLoginStillStoresTheSessionValues) {
  preLoginAnswers("Perlogin");
  loginAnswers(1301);
  req_LoginParamBean req;
  req.user = "alice";
  req.pwd = "hash";
  req.area = "area-of-request";
  resp_LoginResultBean resp;
  EXPECT_EQ(authLogic(logic()).login(&req, &resp), 1301);
  EXPECT_EQ(resp.code, 1301);
  EXPECT_EQ(resp.what, "用户名密码错误");
  EXPECT_EQ(resp.area, "area-of-request");
  EXPECT_EQ(resp.sessionTimeout, 600);
  EXPECT_EQ(resp.serverTime, 123);
  EXPECT_EQ(number(ld_userid), 4242);
  EXPECT_EQ(client.getLocalData(ld_privatekey), "K");
  EXPECT_EQ(client.getLocalData(ld_dbCryptKey), "K");
  EXPECT_EQ(client.getLocalData(ld_ticket), "T");
  EXPECT_EQ(number(ld_sessionid), 77);
  EXPECT_EQ(client.getLocalData(ld_area), "A");
  EXPECT_EQ(number(ld_sessiontimeout), 600);
  // Only a login that went through sets the cached ticket.
  EXPECT_TRUE(getCacheMgr(logic())->getSessionTicket().ticket.empty());
  EXPECT_EQ(client.logged("ticket = ******"), 1u);
}

TEST_F(AuthLogic, ReloginWithoutUserIdTakesTheStoredOne) {
  preLoginAnswers("Perlogin");
  LoginParam seen;
  loginAnswers(0, &seen);
  client.setLocalData(ld_userid, 5151LL);
  req_LoginParamBean req;
  req.userType = -1;
  req.user = "ignored";
  req.pwd = "previous-ticket";
  resp_LoginResultBean resp;
  EXPECT_EQ(authLogic(logic()).login(&req, &resp), 0);
  EXPECT_EQ(seen.user, "5151");
  EXPECT_EQ(seen.userType, -1);
  EXPECT_EQ(seen.pwd, "previous-ticket");
  EXPECT_EQ(client.logged("userid === 0"), 1u);
  EXPECT_EQ(client.logged("previous-ticket"), 0u);
  EXPECT_EQ(resp.userid, 4242);
  EXPECT_EQ(getCacheMgr(logic())->getSessionTicket().ticket, "T");
  EXPECT_EQ(getCacheMgr(logic())->getSessionTicket().sessionID, 77);
}

TEST_F(AuthLogic, AnEmptyPasswordIsNotSent) {
  preLoginAnswers("Perlogin");
  LoginParam seen;
  loginAnswers(0, &seen);
  req_LoginParamBean req;
  req.user = "alice";
  req.tick = 300;  // narrowed to 8 bits
  req.device_type = 2;
  resp_LoginResultBean resp;
  authLogic(logic()).login(&req, &resp);
  EXPECT_FALSE(seen.__isset.pwd);
  EXPECT_EQ(seen.user, "alice");
  EXPECT_EQ(seen.deviceType, 2);
  EXPECT_EQ(seen.tick, static_cast<int8>(300));
}

TEST_F(AuthLogic, ALoginThatDoesNotReachTheServer) {
  preLoginAnswers("Perlogin");
  client.script.fail<LoginResult>(net_cmd_login);
  req_LoginParamBean req;
  resp_LoginResultBean resp;
  EXPECT_EQ(authLogic(logic()).login(&req, &resp), -1);
  EXPECT_EQ(resp.what, "登录失败（网络请求失败）");
}

// The captcha request gives the account and the device's address to the
// server only: its log line masks both, as the pre-login's do.
TEST_F(AuthLogic, TheCaptchaRequestLogsNeitherAccountNorAddress) {
  st_verifyImage_string sent;
  client.script.on(net_cmd_verifyImageForLogin, [&sent](void* param, void* result) {
    sent = *static_cast<st_verifyImage_string*>(param);
    static_cast<GetVerifyResult*>(result)->code = 0;
    return true;
  });
  req_verifyImg req;
  req.usrName = "alice.account";
  req.macAddr = "02:00:5e:10:00:01";
  resp_verifyImg resp;
  EXPECT_TRUE(authLogic(logic()).getVerifyKey(&req, &resp));
  EXPECT_EQ(sent.user, "alice.account");
  EXPECT_EQ(sent.vp.macaddr, "02:00:5e:10:00:01");
  for (const std::string& line : client.logLines()) {
    EXPECT_EQ(line.find("alice.account"), std::string::npos) << line;
    EXPECT_EQ(line.find("02:00:5e:10:00:01"), std::string::npos) << line;
  }
  EXPECT_EQ(client.logged("user = ****** , mac = ******\n"), 1u);
}

// A login call that was never sent (the network went away after the
// pre-login) leaves its result untouched: the login still fails with -1.
TEST_F(AuthLogic, ALoginNeverSentIsNoLogin) {
  preLoginAnswers("Perlogin");
  client.script.on(net_cmd_login, [](void*, void*) { return false; });
  req_LoginParamBean req;
  resp_LoginResultBean resp;
  EXPECT_EQ(authLogic(logic()).login(&req, &resp), -1);
  EXPECT_EQ(resp.code, -1);
  EXPECT_EQ(resp.what, "登录失败（网络请求失败）");
}

// The server's side of a logout: its code, or what a call that did not
// reach it answers (the client ended the session on the device before,
// logicMgr::endSession).
TEST_F(AuthLogic, LogoutCodes) {
  // mode: how the session was signed in before the logout began.
  struct {
    const char* name;
    bool reaches;
    bool bAuto;
    enLoginMode mode;
    int returned;
    bool answered;
    int code;
  } cases[] = {
      {"server answers", true, false, enLogin_onLine, 0, true, 0},
      {"server refuses", true, false, enLogin_onLine, 1101, true, 1101},
      {"no network, online", false, false, enLogin_onLine, -1, true, -1},
      {"no network, offline", false, false, enLogin_offLine, err_sdk_offLineLoginStatus, true,
       err_sdk_offLineLoginStatus},
      {"no network, never signed in", false, false, enLogin_unkown, err_sdk_offLineLoginStatus,
       true, err_sdk_offLineLoginStatus},
      {"automatic", true, true, enLogin_onLine, 0, false, 0},
  };
  for (const auto& c : cases) {
    ScriptClient each;
    each.root = dir.path() + "/";
    each.setNetStat(enetState_Worker);
    if (c.reaches) each.script.answerCode<CommonDataResult>(net_cmd_logout, c.code);
    EXPECT_EQ(authLogic(each.logic.get()).logout(c.bAuto, false, c.mode), c.returned)
        << c.name;
    std::vector<answer> answers = each.got();
    if (!c.answered) {
      EXPECT_TRUE(answers.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(answers.size(), 1u) << c.name;
    EXPECT_EQ(answers[0].cmd, logic_cmd_logout) << c.name;
    EXPECT_EQ(answers[0].code, c.code) << c.name;
  }
}

TEST_F(AuthLogic, TheOfflineLoginRefusesWithoutChangingTheSession) {
  const int64 user = 777001;
  sysConfigRows rows(&client);
  authLogic auth(logic());
  client.setLocalData(ld_userid, 1LL);
  std::string key = "old-key";
  client.setLocalData(ld_dbCryptKey, key);
  req_offlineLogin req;
  req.userID = user;
  req.pwd = "pw";
  resp_commonResult resp;
  // No identifier row.
  EXPECT_FALSE(auth.offlineLogin(&req, &resp));
  EXPECT_EQ(resp.code, err_sdk_mustNetLogin);
  // An identifier without verifier.
  ASSERT_EQ(rows.set(user, 124, "GUID0123456789GUID0123456789GUID"), 0);
  EXPECT_FALSE(auth.offlineLogin(&req, &resp));
  EXPECT_EQ(resp.code, err_sdk_mustNetLogin);
  // A wrong password.
  ASSERT_EQ(rows.set(user, 125, tools::getP1("other", "GUID0123456789GUID0123456789GUID")), 0);
  EXPECT_FALSE(auth.offlineLogin(&req, &resp));
  EXPECT_EQ(resp.code, err_sdk_olLoginPwInvalidat);
  EXPECT_EQ(number(ld_userid), 1);
  EXPECT_EQ(client.getLocalData(ld_dbCryptKey), "old-key");
  // The right password without a key file.
  ASSERT_EQ(rows.set(user, 125, tools::getP1("pw", "GUID0123456789GUID0123456789GUID")), 0);
  EXPECT_FALSE(auth.offlineLogin(&req, &resp));
  EXPECT_EQ(resp.code, err_sdk_mustNetLogin);
  EXPECT_EQ(client.getLocalData(ld_dbCryptKey), "old-key");
}

TEST_F(AuthLogic, TimestampsAreFilledInPlaceOrLeftAsTheyWere) {
  Timestamp ts;
  ts.myselfID = 5;
  EXPECT_EQ(authLogic(logic()).getAllTimestamps(ts), -1);
  EXPECT_EQ(ts.myselfID, 5);
  client.script.on(net_cmd_getAllTimeStamp, [](void*, void* result) {
    auto& r = *static_cast<Timestamp*>(result);
    r.code = 1101;  // left to the caller
    r.myselfID = 9;
    return true;
  });
  EXPECT_EQ(authLogic(logic()).getAllTimestamps(ts), 0);
  EXPECT_EQ(ts.myselfID, 9);
  EXPECT_EQ(ts.code, 1101);
}

TEST_F(AuthLogic, SaveBufferToFileWritesTheWholeBuffer) {
  authLogic auth(logic());
  const unsigned char bytes[] = {1, 2, 3, 0, 5};
  std::string path = dir.file("out.bin");
  EXPECT_TRUE(auth.saveBufferToFile(path, bytes, 5));
  EXPECT_EQ(tools::getFileSize(path.c_str()), 5);
  EXPECT_FALSE(auth.saveBufferToFile(dir.file("missing/out.bin"), bytes, 5));
}

}  // namespace

// The logic manager behind a client whose channels run at once: the gates
// of the "request" channel, the one answer of every command (refused,
// failed, cancelled, rate-limited or without a handler yet), plug-in
// commands and notifications outside the tables, the cancel command,
// re-login spacing, progress reports, the upgrade's host and the answer
// guard.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "cacheMgr/cacheMgr.h"
#include "cmd/cmdCatalog.h"
#include "cmd/recAccount.h"
#include "cmd/recApp.h"
#include "cmd/recFile.h"
#include "common/clockOffset.h"
#include "core/errCode.h"
#include "dbMgr/dbTestSupport.h"
#include "logic/cmdAnswer.h"
#include "logic/testAccounts.h"
#include "logicTestClient.h"
#include "support/sessionAt.h"

using namespace imsdk;
using namespace logictest;

namespace {

class LogicMgr : public ::testing::Test {
 protected:
  void SetUp() override {
    client.root = dir.path() + "/";
    client.setLocalData(ld_userid, kUser);
  }
  void TearDown() override {
    client.clearAnswers();
    clockOffset::reset();
  }

  logicMgr* logic() { return client.logic.get(); }
  // The user's (plain) databases are open; the pushes of opening are
  // dropped.
  void openUserData() {
    logic()->openUserData();
    client.clearAnswers();
  }
  // Calls an entry directly with a record whose localID is set.
  innerMsg payloadOf(void* record) {
    innerMsg msg;
    msg.pData = record;
    msg.len = 8;
    return msg;
  }

  dbtest::TempDir dir;
  FakeClient client;
};

void expectOneAnswer(const std::vector<answer>& got, unsigned short cmd, int code,
                     long long localID) {
  ASSERT_EQ(got.size(), 1u) << cmd;
  EXPECT_EQ(got[0].cmd, cmd);
  EXPECT_TRUE(got[0].hasRecord) << cmd;
  EXPECT_EQ(got[0].code, code) << cmd;
  EXPECT_EQ(got[0].localID, localID) << cmd;
}

}  // namespace

TEST_F(LogicMgr, BeforeLoginACommandOutsideTheWhitelistsIsRefused) {
  client.request(logic_cmd_setMyself, 71);
  expectOneAnswer(client.got(), logic_cmd_setMyself, -1, 71);
  EXPECT_EQ(client.logged("没有登录11, 不能执行."), 1u);
  EXPECT_EQ(client.released.load(), 1);  // the request record went back
}

TEST_F(LogicMgr, BeforeLoginTheWhitelistedCommandsPass) {
  struct {
    unsigned short cmd;
    int code;
  } cases[] = {
      {logic_cmd_buddylist, err_sdk_dbNoAccess},      // second list, "dataBase", closed
      {logic_cmd_getHistoryMsg, err_sdk_dbNoAccess},  // the same, with a record
      {logic_cmd_reg1, -1},                           // first list, "net": no server to reach
      // both lists, "other": its handler refuses the record's empty path
      {logic_cmd_downloadFile, err_sdk_param},
      {logic_cmd_offlineLogin,
       err_sdk_mustNetLogin},  // run by the gate itself: no offline data
  };
  for (auto& c : cases) {
    client.clearAnswers();
    bool withRecord = g_cmdData_size(c.cmd, true) != 0;
    client.request(c.cmd, 500 + c.cmd, withRecord);
    expectOneAnswer(client.got(), c.cmd, c.code, withRecord ? 500 + c.cmd : 0);
  }
  EXPECT_EQ(client.logged("没有登录11, 不能执行."), 0u);
}

TEST_F(LogicMgr, RateRefusalsAreAnsweredWithAndWithoutRecord) {
  client.request(logic_cmd_reg1, 1);
  client.request(logic_cmd_reg1, 2);
  client.request(logic_cmd_logout, 0, false);
  client.request(logic_cmd_logout, 0, false);
  auto got = client.got();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].code, -1);  // ran: no server to reach
  EXPECT_EQ(got[0].localID, 1);
  EXPECT_EQ(got[1].code, err_sdk_tooOften);
  EXPECT_EQ(got[1].localID, 2);
  EXPECT_EQ(got[2].cmd, logic_cmd_logout);
  // Nobody signed in: answered on the device, no server call.
  EXPECT_EQ(got[2].code, err_sdk_offLineLoginStatus);
  EXPECT_EQ(got[3].cmd, logic_cmd_logout);
  EXPECT_EQ(got[3].code, err_sdk_tooOften);
  EXPECT_EQ(client.logged("发送请求操作过于频繁.msgid = 9"), 1u);
  EXPECT_EQ(client.released.load(), 2);
  // 200 ms after the first accepted one the next one passes.
  clockOffset::advance(200);
  client.clearAnswers();
  client.request(logic_cmd_reg1, 3);
  expectOneAnswer(client.got(), logic_cmd_reg1, -1, 3);
}

// The engine's own re-login travels marked; the rate gate lets it pass
// (reConnect spaces it), the login gate drops it unanswered (nobody waits
// for it). Nothing else passes for it: a host command without its record
// is answered, whichever gate it meets, and a login without a record arms
// no re-login.
TEST_F(LogicMgr, OnlyTheEnginesMarkedReloginMeetsTheGatesUnanswered) {
  enum sentAs { engine, bare, record };
  struct gateCase {
    const char* name;
    unsigned short cmd;
    sentAs as;
    bool answered;
    int code;
  };
  const gateCase cases[] = {
      {"engine's post of a command needing a login", logic_cmd_setMyself, engine, false, 0},
      {"login without its record within the interval", logic_cmd_login, bare, true,
       err_sdk_param},
      {"command needing a login, without its record", logic_cmd_setMyself, bare, true,
       err_sdk_param},
      {"host's logout within its interval", logic_cmd_logout, bare, true, err_sdk_tooOften},
      {"host's command needing a login", logic_cmd_setMyself, record, true, -1},
  };
  auto send = [&](const gateCase& c, long long localID) {
    if (c.as != engine) {
      client.request(c.cmd, localID, c.as == record);
      return;
    }
    innerMsg mark;
    mark.len = logicMgr::kEnginePostMark;
    client.sendtoRequest(static_cast<short>(c.cmd), &mark, mark.size(), false, 0);
  };
  for (const gateCase& c : cases) {
    SCOPED_TRACE(c.name);
    clockOffset::advance(1000);
    client.runRequests = true;
    // The first of two posts in a row passes the rate gate; only the
    // second is looked at.
    if (c.cmd != logic_cmd_setMyself) send(c, 0);
    client.clearAnswers();
    const size_t armed = client.logged("断线重新连接");
    send(c, 41);
    std::vector<answer> got = client.got();
    if (!c.answered) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].cmd, c.cmd);
    EXPECT_EQ(got[0].code, c.code);
    EXPECT_EQ(client.logged("断线重新连接"), armed);
  }
}

// The host's login does not hold the engine's own re-login back: within
// the login's interval after it, the re-login still runs.
TEST_F(LogicMgr, TheEnginesReloginPassesTheHostsInterval) {
  clockOffset::advance(1000);
  client.runRequests = true;
  client.request(logic_cmd_login, 5);
  const size_t logins = client.logged("cmd_login BEGIN");
  innerMsg mark;
  mark.len = logicMgr::kEnginePostMark;
  client.sendtoRequest(logic_cmd_login, &mark, mark.size(), false, 0);
  EXPECT_EQ(client.logged("cmd_login BEGIN"), logins + 1);
  EXPECT_EQ(client.logged("发送请求操作过于频繁.msgid = 2"), 0u);
}

TEST_F(LogicMgr, TheUpgradeGateRefusesEvenLogin) {
  IDbPatchHost* host = logic()->getPatchHost();
  host->setDbPatch(1);
  client.request(logic_cmd_login, 5);
  client.request(logic_cmd_logout, 0, false);
  auto got = client.got();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].code, err_sdk_dbUpdate);
  EXPECT_EQ(got[0].localID, 5);
  EXPECT_EQ(got[1].code, err_sdk_dbUpdate);
  EXPECT_EQ(client.logged("数据库升级中."), 2u);
  host->setDbPatch(0);
  clockOffset::advance(500);
  client.clearAnswers();
  client.request(logic_cmd_login, 6);
  // Through the gate: answered once by the login, whatever it gives.
  auto after = client.got();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].cmd, logic_cmd_login);
  EXPECT_EQ(after[0].localID, 6);
  EXPECT_NE(after[0].code, err_sdk_dbUpdate);
}

// Every routed command whose handler does not exist yet is answered once,
// under its own number and localID, and its record goes back.
TEST_F(LogicMgr, RoutedCommandsWithoutHandlerAreAnsweredOnce) {
  client.setNetStat(enetState_Worker);
  openUserData();
  int sent = 0, withRecord = 0, handled = 0;
  for (unsigned short cmd = 0; cmd < logic_cmd_max; cmd++) {
    const cmdFacts& row = cmdCatalog(cmd);
    if (row.route == route_none || cmd == logic_cmd_cancleExec) continue;
    if (g_logicMgrcmdFunc[cmd] != nullptr || g_logicMgrotherFunc[cmd] != nullptr) {
      handled++;
      continue;
    }
    client.clearAnswers();
    bool record = g_cmdData_size(cmd, true) != 0;
    client.request(cmd, 10000 + cmd, record);
    sent++;
    withRecord += record ? 1 : 0;
    auto got = client.got();
    ASSERT_EQ(got.size(), 1u) << cmd;
    EXPECT_EQ(got[0].cmd, cmd);
    if (g_cmdData_size(cmd, false) == 0) {
      EXPECT_FALSE(got[0].hasRecord) << cmd;  // answered by its number alone
      continue;
    }
    EXPECT_EQ(got[0].code, err_sdk_noAchieve) << cmd;
    EXPECT_EQ(got[0].localID, record ? 10000 + cmd : 0) << cmd;
  }
  EXPECT_EQ(sent + handled, 112);
  EXPECT_EQ(client.released.load(), withRecord);
}

TEST_F(LogicMgr, CommandsWithoutRouteAreNotAchieved) {
  client.setNetStat(enetState_Worker);
  for (unsigned short cmd : {logic_cmd_progress, logic_cmd_msgStore, logic_cmd_bkImgUpdate}) {
    client.clearAnswers();
    client.request(cmd, 0, false);
    expectOneAnswer(client.got(), cmd, err_sdk_noAchieve, 0);
  }
  // No record of either direction: the answer is the number alone.
  client.clearAnswers();
  client.request(logic_cmd_transferMessage, 0, false);
  auto got = client.got();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].cmd, logic_cmd_transferMessage);
  EXPECT_FALSE(got[0].hasRecord);
}

TEST_F(LogicMgr, TheDatabaseChannelWaitsForTheUsersFiles) {
  client.setNetStat(enetState_Worker);
  client.request(logic_cmd_getFileInfos, 3);
  expectOneAnswer(client.got(), logic_cmd_getFileInfos, err_sdk_dbNoAccess, 3);
  EXPECT_EQ(client.logged("onDb  m_bgetDB == false "), 1u);
  openUserData();
  clockOffset::advance(200);
  client.request(logic_cmd_getFileInfos, 4);
  expectOneAnswer(client.got(), logic_cmd_getFileInfos, 0, 4);
  logic()->closeUserData();
  clockOffset::advance(200);
  client.clearAnswers();
  client.request(logic_cmd_getFileInfos, 5);
  expectOneAnswer(client.got(), logic_cmd_getFileInfos, err_sdk_dbNoAccess, 5);
}

// A channel that takes nothing: full while the client runs (busy, to be
// sent again), closed once it stops (cancelled).
TEST_F(LogicMgr, ACommandThatCannotBeForwardedIsAnsweredBusyOrCancelled) {
  client.setNetStat(enetState_Worker);
  client.open = false;
  const struct {
    const char* name;
    bool stopping;
    int code;
  } cases[] = {{"full", false, err_sdk_busy}, {"stopping", true, err_sdk_cancle}};
  long long localID = 4;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    client.clearAnswers();
    if (c.stopping) logic()->beginStop();
    const long long first = localID;
    for (unsigned short cmd :
         {logic_cmd_setMyself, logic_cmd_getBuddyInfo, logic_cmd_sendImg}) {
      clockOffset::advance(1000);
      client.request(cmd, localID++);
    }
    auto got = client.got();
    ASSERT_EQ(got.size(), 3u);
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_EQ(got[i].code, c.code);
      EXPECT_EQ(got[i].localID, first + static_cast<long long>(i));
    }
  }
  EXPECT_EQ(client.released.load(), 6);
}

TEST_F(LogicMgr, FailureAnswersReadAsFailedInEveryResultField) {
  client.keepRecords = true;
  // Without its handler the command is not achieved.
  logicMgr::cmdFunc handler = g_logicMgrcmdFunc[logic_cmd_getPwRule];
  g_logicMgrcmdFunc[logic_cmd_getPwRule] = nullptr;
  client.request(logic_cmd_getPwRule, 8);
  g_logicMgrcmdFunc[logic_cmd_getPwRule] = handler;
  ASSERT_EQ(client.kept.size(), 1u);
  auto* rule =
      static_cast<resp_pwRuleResult*>(static_cast<_sdkcmd_base*>(client.kept[0].second));
  EXPECT_EQ(rule->code, err_sdk_noAchieve);
  EXPECT_EQ(static_cast<_sdkrespcmd_base*>(rule)->code, err_sdk_noAchieve);
  EXPECT_EQ(rule->localID, 8);
}

TEST_F(LogicMgr, PluginCommandsNoPluginTookAreRefused) {
  client.setNetStat(enetState_Worker);
  auto* request = new plugReq();
  request->localID = 9;
  innerMsg msg = payloadOf(static_cast<_sdkcmd_base*>(request));
  logic()->onRequest(11000, &msg, msg.size(), false);
  EXPECT_EQ(client.slot.freed, (std::vector<unsigned short>{11000}));
  EXPECT_EQ(client.released.load(), 0);
  auto got = client.got();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].cmd, 11000);
  EXPECT_FALSE(got[0].hasRecord);
  logic()->onRequest(160, nullptr, 0, false);
  EXPECT_EQ(client.got().size(), 2u);
  EXPECT_EQ(client.slot.freed.size(), 1u);
}

TEST_F(LogicMgr, NotificationsWithoutHandlerGiveTheirRecordBack) {
  int record = 0;
  innerMsg msg = payloadOf(&record);
  for (unsigned short type : {161, 159, 186, 187, 60000})
    logic()->onNotify(type, &msg, msg.size(), false);
  logic()->onNotify(163, nullptr, 0, false);
  EXPECT_EQ(client.net.freed, (std::vector<int>{161, 159, 186, 187, 60000}));
  EXPECT_EQ(client.logged("onNotify erro, msg = 187"), 1u);
  EXPECT_EQ(client.logged("onNotify erro, msg = 163"), 1u);
  EXPECT_TRUE(client.got().empty());
}

// A lit screen waits a moment for the network to settle before it looks at
// the connection; a stop ends that wait, and the handler with it.
TEST_F(LogicMgr, AStopEndsTheLitScreensPause) {
  logic()->beginStop();
  logic()->onNetRequest(inner_cmd_screenLight, nullptr, 0, false);
  for (const std::string& line : client.logLines())
    EXPECT_EQ(line.find("cmd_screen"), std::string::npos) << line;
}

TEST_F(LogicMgr, TheOtherChannelAnswersOnlyHostCommands) {
  logic()->onOther(inner_cmd_dlHeadImage, nullptr, 0, false);
  logic()->onOther(inner_cmd_initEntOrg, nullptr, 0, false);
  logic()->onOther(inner_cmd_screenLight, nullptr, 0, false);  // a "net" task
  logic()->onOther(60000, nullptr, 0, false);
  EXPECT_TRUE(client.got().empty());
  EXPECT_EQ(client.logged("onOther erro, msg = 170"), 1u);
}

// Task 166 has three payloads, told apart by length (none, a failed
// batch's pull, a conversation's gap): each carries its session behind it,
// and a bare one carries none.
TEST_F(LogicMgr, EachPayloadOfTheMessagePullCarriesItsSessionBehindIt) {
  struct Case {
    const char* name;
    unsigned int plain;
  };
  const Case cases[] = {{"no payload", 0},
                        {"failed batch", static_cast<unsigned int>(sizeof(failedBatchPull))},
                        {"gap", static_cast<unsigned int>(sizeof(st_double64))}};
  const unsigned int owner = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> bytes(c.plain + sizeof(owner), 0);
    std::memcpy(bytes.data() + c.plain, &owner, sizeof(owner));
    const unsigned int len = static_cast<unsigned int>(bytes.size());
    EXPECT_EQ(logicMgr::taskPayloadLength(inner_cmd_updateMsg, len), c.plain);
    EXPECT_EQ(logic()->sessionOf(false, inner_cmd_updateMsg, bytes.data(), len), owner);
  }
  std::vector<unsigned char> bare(sizeof(st_double64), 0);
  const unsigned int bareLen = static_cast<unsigned int>(bare.size());
  EXPECT_EQ(logicMgr::taskPayloadLength(inner_cmd_updateMsg, bareLen), bareLen);
  EXPECT_EQ(logic()->sessionOf(false, inner_cmd_updateMsg, bare.data(), bareLen), 0u);
}

TEST_F(LogicMgr, CancelAnswersEveryKindOfTarget) {
  client.setNetStat(enetState_Worker);
  client.keepRecords = false;
  struct {
    int16 type;
    int code;
  } cases[] = {{99, err_sdk_param},
               // The transfers: three uploads, three downloads.
               {logic_cmd_sendFiles, 0},
               {logic_cmd_sendImg, 0},
               {logic_cmd_setHeadImg, 0},
               {logic_cmd_recvFiles, 0},
               {logic_cmd_recvImg, 0},
               {logic_cmd_downloadFile, 0},
               // No login on its way: nothing to cancel.
               {logic_cmd_login, err_sdk_rcNoexsit},
               {logic_cmd_loginAuto, err_sdk_rcNoexsit}};
  long long id = 40;
  for (auto& c : cases) {
    client.clearAnswers();
    auto* req = static_cast<req_cancleExec*>(
        static_cast<_sdkcmd_base*>(g_cmdData_func(logic_cmd_cancleExec, true)));
    req->localID = ++id;
    req->cmdType = c.type;
    req->cmdLocalID = 7000 + id;
    innerMsg msg;
    msg.pData = static_cast<_sdkcmd_base*>(req);
    msg.len = g_cmdData_size(logic_cmd_cancleExec, true);
    client.sendtoRequest(logic_cmd_cancleExec, &msg, msg.size(), false, 0);
    expectOneAnswer(client.got(), logic_cmd_cancleExec, c.code, id);
    clockOffset::advance(200);
  }
  // Each names its transfer by direction, local id and command.
  ASSERT_EQ(client.net.cancels.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const st_fileCancle& sent = client.net.cancels[i];
    EXPECT_EQ(sent.bUp, i < 3);
    EXPECT_EQ(sent.localID, 7042 + static_cast<long long>(i));
    EXPECT_EQ(sent.hostCmd, static_cast<uint16_t>(cases[i + 1].type));
    EXPECT_EQ(sent.liveSession, 0u);
  }
  EXPECT_EQ(client.released.load(), 9);
  EXPECT_EQ(client.logged("transCmdCancle msg = 99"), 1u);
}

// A session that ends takes its transfers with it: the network layer is
// told to end those of every session but the new current one.
TEST_F(LogicMgr, LogoutAndKickOffEndTheSessionsTransfers) {
  client.setNetStat(enetState_Worker);
  client.keepRecords = false;
  struct {
    const char* name;
    bool (logicMgr::*end)(void*, int, bool);
  } cases[] = {{"logout", &logicMgr::cmd_login_out}, {"kick-off", &logicMgr::cmd_kickOff}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    client.net.cancels.clear();
    const unsigned int ended = logic()->loginSession();
    (logic()->*c.end)(nullptr, 0, false);
    ASSERT_EQ(client.net.cancels.size(), 1u);
    EXPECT_EQ(client.net.cancels[0].liveSession, logic()->loginSession());
    EXPECT_NE(client.net.cancels[0].liveSession, ended);
  }
}

// The spacing counts the engine's own attempts only: the first comes at
// once, however recent the client; the next waits 30 s from it.
TEST_F(LogicMgr, ReloginsAreSpacedByThirtySeconds) {
  client.runRequests = false;
  logic()->reConnect();  // the first: at once
  EXPECT_EQ(client.requests.load(), 1);
  logic()->reConnect();  // too soon after it
  EXPECT_EQ(client.requests.load(), 1);
  EXPECT_EQ(client.logged("断线重新连接1-->时间间隔太短，不执行。"), 1u);
  clockOffset::advance(30000);
  logic()->reConnect();
  logic()->reConnect();
  EXPECT_EQ(client.requests.load(), 2);
  client.setNetStat(enetState_Worker);
  clockOffset::advance(30000);
  logic()->reConnect();
  EXPECT_EQ(client.requests.load(), 2);
  EXPECT_EQ(client.logged("断线重新连接- return "), 1u);
  // Of many threads that find the spacing passed, one posts.
  client.setNetStat(enetState_ReLogin);
  clockOffset::advance(30000);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; i++) threads.emplace_back([this] { logic()->reConnect(); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(client.requests.load(), 3);
}

TEST_F(LogicMgr, TimersItDidNotStartAreIgnored) {
  client.runRequests = false;
  clockOffset::advance(30000);
  for (short id : {-1, 0, 3, 100}) logic()->onTimer(id);
  EXPECT_EQ(client.requests.load(), 0);
  EXPECT_EQ(client.net.started.load(), 0);
}

TEST_F(LogicMgr, ProgressReports) {
  client.keepRecords = true;
  EXPECT_TRUE(logic()->sendProgress(42, 3, 50, "half"));
  ASSERT_EQ(client.kept.size(), 1u);
  EXPECT_EQ(client.kept[0].first, logic_cmd_progress);
  auto* p = static_cast<resp_Progress*>(static_cast<_sdkcmd_base*>(client.kept[0].second));
  EXPECT_EQ(p->localID, 42);
  EXPECT_EQ(p->extra_req, 3);
  EXPECT_EQ(p->progess, 50);
  EXPECT_EQ(p->info, "half");
  client.noRecords = true;
  EXPECT_FALSE(logic()->sendProgress(43, 0, 0, nullptr));
}

TEST_F(LogicMgr, TheUpgradesHostIsTheClient) {
  IDbPatchHost* host = logic()->getPatchHost();
  std::string key = "k1";
  client.setLocalData(ld_dbCryptKey, key);
  EXPECT_EQ(host->getUserId(), kUser);
  EXPECT_EQ(host->getDbKey(), "k1");
  EXPECT_EQ(host->getRootpath(), client.root);
  client.keepRecords = true;
  host->notifyDbUpdate(0);
  host->notifyDbUpdate(1);
  ASSERT_EQ(client.kept.size(), 2u);
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(client.kept[i].first, logic_cmd_dbUpdateNotifyer);
    auto* event =
        static_cast<resp_commonResult*>(static_cast<_sdkcmd_base*>(client.kept[i].second));
    EXPECT_EQ(event->value_byte, i);
  }
  EXPECT_FALSE(host->isNeedUpdataPluginDb());
  client.slot.needUpdate = true;
  EXPECT_TRUE(host->isNeedUpdataPluginDb());
  host->updataPluginDb();
  EXPECT_EQ(client.slot.updated, 1);
  host->log(enPatchLog_err, "update faild, erro = 3");
  EXPECT_EQ(client.logged("update faild, erro = 3"), 1u);
}

TEST_F(LogicMgr, TheAnswerGuardSendsExactlyOnce) {
  auto* req = static_cast<_sdkcmd_base*>(g_cmdData_func(logic_cmd_setMyself, true));
  req->localID = 77;
  innerMsg msg = payloadOf(req);
  {
    cmdAnswer answer(logic(), logic_cmd_setMyself, &msg, msg.size(), false);
    answer.setCode(1304);
  }
  expectOneAnswer(client.got(), logic_cmd_setMyself, 1304, 77);
  client.clearAnswers();
  {
    cmdAnswer answer(logic(), logic_cmd_setMyself, &msg, msg.size(), false);
    EXPECT_TRUE(answer.send());
    EXPECT_FALSE(answer.send());
  }
  expectOneAnswer(client.got(), logic_cmd_setMyself, 0, 77);
  client.clearAnswers();
  {
    cmdAnswer answer(logic(), logic_cmd_setMyself, &msg, msg.size(), false);
    answer.dismiss();
  }
  EXPECT_TRUE(client.got().empty());
  {
    cmdAnswer answer(logic(), logic_cmd_sendErrLog, nullptr, 0, false);
    EXPECT_EQ(answer.record(), nullptr);
  }
  auto got = client.got();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].cmd, logic_cmd_sendErrLog);
  EXPECT_FALSE(got[0].hasRecord);
  g_cmdData_free(logic_cmd_setMyself, req, true);
}

TEST_F(LogicMgr, TheLoginSynchronisationHookStoresBufferedMessages) {
  client.setNetStat(enetState_Worker);
  openUserData();
  imtest::syncBegins(logic()->state());
  EXPECT_TRUE(logic()->isUpdate());
  st_dbMessageBean m;
  m.targetID = 100002;
  m.toUserID = kUser;
  m.fromeUserID = 100002;
  m.msgID = 11;
  m.body = "{}";
  ASSERT_TRUE(logic()->getCacheMgr()->insertMessage(100002, m, nullptr));
  EXPECT_EQ(logic()->getCacheMgr()->tmpMsgCount(), 1u);
  logic()->endUpdate(logic()->state().now().signIn);
  EXPECT_FALSE(logic()->isUpdate());
  EXPECT_EQ(logic()->getCacheMgr()->tmpMsgCount(), 0u);
}

TEST(ReadedMsgStoreTest, QueueOfUnsentReadMarks) {
  ReadedMsgStore store;
  EXPECT_FALSE(store.isunReadMsg());
  store.addMsg(1, 10);
  store.addMsg(2, 20);
  store.addMsg(3, 10);
  EXPECT_TRUE(store.isunReadMsg());
  store.delMsg(10);  // the first mark of that conversation
  auto marks = store.getMsgs();
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].msgID, 2);
  EXPECT_EQ(marks[1].msgID, 3);
  store.delMsg(99);
  EXPECT_EQ(store.getMsgs().size(), 2u);
  store.clear();
  EXPECT_FALSE(store.isunReadMsg());
}

// Clients built on several threads at once share tables filled once.
TEST(LogicMgrTables, BuiltOnceWhenClientsStartTogether) {
  std::vector<std::thread> threads;
  std::atomic<int> built{0};
  for (int i = 0; i < 4; i++)
    threads.emplace_back([&] {
      FakeClient c;
      if (g_logicMgrTransFunc[logic_cmd_login] == &logicMgr::transCmdToNet) built++;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(built.load(), 4);
}

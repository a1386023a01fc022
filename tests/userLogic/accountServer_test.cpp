// Account operations of a signed-in client against the local access server:
// the black list (an empty removal clears it), the hidden-account look-up
// and a registration's pre-login, through the real request channel.
#include <gtest/gtest.h>

#include "APService.h"

#include <string>
#include <vector>

#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recBuddy.h"
#include "cmd/recProfile.h"
#include "common/clockOffset.h"
#include "core/IClient.h"
#include "core/IClientMgr.h"
#include "core/SyncHelper.h"
#include "core/coreTestUtil.h"
#include "core/torvane.h"
#include "logic/logicTestRoot.h"
#include "support/localServer.h"
#include "userLogic/userLogic.h"

using namespace imsdk;

namespace {

using idList = std::vector<int64>;

// Constructed on first use and shared by all tests of the suite, so its accounts outlive a single
// test.
imtest::localServer& server() {
  static imtest::localServer s;
  return s;
}

class AccountServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(server().start()); }
  static void TearDownTestSuite() { server().stop(); }

  // The static counter gives each test a login of its own (acct1, acct2 and so on), so one test's
  // black list or hidden accounts cannot show up in another's.
  void SetUp() override {
    static int accounts = 0;
    login = "acct" + std::to_string(++accounts);
    user = server().addAccount(login, "secret");
    id = initClient(logicTestRoot().c_str(), &callback);
    ASSERT_GT(id, 0);
    client = getClientMgr()->getClient(id);
    // The client's own sink is kept so that TearDown can put it back; until then the engine logs
    // into the fixture's capture.
    hostSink = client->getLogSink();
    client->setLogSink(&log);
  }
  void TearDown() override {
    client->setLogSink(hostSink);  // the interface deletes its own sink
    // This must come after the sink is restored: log is a member of the fixture, and the client
    // must not be left holding it while it shuts down.
    uninitClient(id);
    // The offset is shared by the whole process, so the advances made by a test have to be undone
    // for the next one.
    clockOffset::reset();
  }

  req_LoginParamBean loginRequest() {
    req_LoginParamBean req;
    req.localID = 1;
    req.userType = 0;
    req.device_type = 1;
    req.user = login;
    req.pwd = "secret";
    // Points the client at the local server, from which the pre-login and everything after it
    // follow.
    req.area = server().preLoginAddress();
    req.version = "1.0.0";
    req.mac = "02:00:00:00:00:02";
    req.device_info = "account test";
    req.net_type = "wifi";
    req.local = "zh_CN";
    return req;
  }
  // The ASSERT macros leave only this helper when they fail, not the calling test, which then
  // carries on without a session.
  void signIn() {
    clockOffset::advance(1000);
    req_LoginParamBean req = loginRequest();
    resp_LoginResultBean resp;
    // A placeholder that proves the answer was written: a response nobody filled would not read as
    // 0.
    resp.code = 12345;
    ASSERT_GT(sendRequest(id, logic_cmd_login, &req, sizeof(req), &resp), 0);
    ASSERT_EQ(resp.code, 0) << resp.what;
  }
  // Reads the server's own state instead of asking through the client. The lambda returns the list
  // by value, so the caller gets a copy.
  idList serverBlacklist() {
    return server().state().with(
        [&](imtest::serviceData& d) { return d.findAccount(user)->blacklist; });
  }
  userLogic ops() { return userLogic(client->getLogicMgr()); }

  std::string login;
  int64_t user = 0;
  int id = 0;
  IClient* client = nullptr;
  KeepCallback callback;
  CaptureLog log;
  IlogSink* hostSink = nullptr;
};

// An empty memList means everybody, not nobody. From {100901, 100902, 100903}, removing 100902
// leaves two entries, and the request without entries then removes both. Code that builds such a
// list must not send it when it happens to be empty.
TEST_F(AccountServer, AnEmptyRemovalListClearsTheBlacklist) {
  signIn();
  req_addToBWlist add;
  add.type = 1;
  add.memList = {100901, 100902, 100903};
  resp_commonResult resp;
  EXPECT_EQ(ops().addToBWlist(&add, &resp), 0);
  EXPECT_EQ(serverBlacklist(), (idList{100901, 100902, 100903}));

  req_removeFromBWlist one;
  one.type = 1;
  one.memList = {100902};
  EXPECT_EQ(ops().removeFromBWlist(&one, &resp), 0);
  req_getBWlist get;
  resp_getBWlist list;
  EXPECT_EQ(ops().getBWlist(&get, &list), 0);
  EXPECT_EQ(list.memList, (idList{100901, 100903}));

  req_removeFromBWlist all;
  all.type = 1;
  EXPECT_EQ(ops().removeFromBWlist(&all, &resp), 0);
  EXPECT_EQ(resp.code, 0);
  EXPECT_TRUE(serverBlacklist().empty());
  // Exactly one such call: the removal of a single entry did not use it.
  EXPECT_EQ(server().log().count("clearBlacklist"), 1u);
}

// The own online state (18) travels with its record: the server is told
// the flag and the synchronous caller gets its answer.
TEST_F(AccountServer, TheOnlineStateTravelsWithItsRecord) {
  signIn();
  // Long enough for any loaded machine; short enough that an answer that
  // never comes fails the test rather than its time limit.
  const int before = SyncHelper::instance()->getTimeoutMs();
  SyncHelper::instance()->setTimeoutMs(20000);
  req_onlineState req;
  req.localID = 31;
  req.flag = 3;
  resp_commonResult resp;
  resp.code = 12345;
  clockOffset::advance(1000);
  EXPECT_GT(sendRequest(id, logic_cmd_onlineState, &req, sizeof(req), &resp), 0);
  SyncHelper::instance()->setTimeoutMs(before);
  EXPECT_EQ(resp.code, 0);
  EXPECT_EQ(resp.localID, 31);
  std::vector<imtest::callRecord> calls = server().log().calls("updateOnlineState");
  ASSERT_EQ(calls.size(), 1u);
  // The recorded call is decoded back into its argument struct, which shows the flag as the server
  // received it.
  EXPECT_EQ(calls[0].args<com::yox::im::ap::APService_updateOnlineState_args>().os.flag, 3);
}

// The comparison respects case: "hide-me" finds nothing although "Hide-Me" exists. A password
// without a match is not an error; the call returns 0 with an empty list and flag 0.
TEST_F(AccountServer, HiddenAccountsAreFoundOnlyUnderTheirOwnPassword) {
  signIn();
  req_setHiddenAccountNew hide;
  hide.pwd = "Hide-Me";
  hide.hiddenIDs = {100911, 100912};
  resp_HiddenPWDResult hidden;
  EXPECT_EQ(ops().set_hidden_account_new(&hide, &hidden), 0);
  req_setHiddenAccountNew other;
  other.pwd = "another";
  other.hiddenIDs = {100913};
  EXPECT_EQ(ops().set_hidden_account_new(&other, &hidden), 0);

  const struct {
    const char* pwd;
    idList ids;
    int flag;
  } cases[] = {
      {"Hide-Me", {100911, 100912}, 1},
      {"hide-me", {}, 0},
      {"absent", {}, 0},
      {"another", {100913}, 1},
  };
  for (const auto& c : cases) {
    req_getHiddenAccountNew req;
    req.pwd = c.pwd;
    resp_getHiddenAccountNew resp;
    EXPECT_EQ(ops().get_hidden_account_new(&req, &resp), 0) << c.pwd;
    EXPECT_EQ(resp.hiddenIds, c.ids) << c.pwd;
    EXPECT_EQ(resp.flag, c.flag) << c.pwd;
  }

  // Removing one of two ids under a password leaves the other in place, so 100912 can still be
  // found.
  req_deleteHiddenAccountNew unhide;
  unhide.pwd = "Hide-Me";
  unhide.hiddenIDs = {100911};
  EXPECT_EQ(ops().delete_hidden_account_new(&unhide, &hidden), 0);
  req_getHiddenAccountNew again;
  again.pwd = "Hide-Me";
  resp_getHiddenAccountNew left;
  EXPECT_EQ(ops().get_hidden_account_new(&again, &left), 0);
  EXPECT_EQ(left.hiddenIds, idList{100912});
  // Neither the engine's log nor its request channel shows a password.
  EXPECT_GT(log.lines().size(), 0u);
  EXPECT_EQ(log.count("Hide-Me"), 0u);
  EXPECT_EQ(log.count("another"), 0u);
}

TEST_F(AccountServer, RegistrationAsksThePreloginServerFirst) {
  // Not signed in: the first step finds the servers itself.
  req_regParam1 req;
  req.usertype = 1;
  req.number = "13800000001";
  // The login record has to be filled in here, as its area gives the address the pre-login goes
  // to.
  req.login = loginRequest();
  resp_regResult1 resp;
  resp.code = 12345;
  EXPECT_EQ(ops().reg_param1(&req, &resp), 0);
  EXPECT_EQ(resp.code, 0);
  EXPECT_EQ(server().log().count("regiestry1"), 1u);
}

}  // namespace

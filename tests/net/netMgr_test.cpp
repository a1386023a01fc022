// The network manager against the local server: the network-state gate,
// plug-ins first, the heartbeat and post-server stage, failures that
// escape a call, the rebuild after a transport failure, the probe and its
// spacing on the test clock, the network notices, the pre-login on demand,
// the notification entries and the file-transfer hook.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <thrift/TApplicationException.h>

#include "cmd/serverParams.h"
#include "common/tools.h"
#include "core/coreTestUtil.h"
#include "core/errCode.h"
#include "core/torvane.h"
#include "net/netServerTest.h"
#include "support/waitUntil.h"

namespace imtest {
namespace {

using namespace com::yox::im::ap;

class netMgrTest : public netServerTest {
 protected:
  // getClientKey through the manager: its answer.
  bool clientKey(CommonDataResult* out = nullptr) {
    SessionTicket st;
    CommonDataResult result;
    const bool ok = net.sendRequst(82, &st, &result);
    if (out != nullptr) *out = result;
    return ok;
  }
  size_t calls(const std::string& name) { return server.log().count(name); }
  // A call of cmd with request, its result of type Result: the manager's
  // answer, with the result's code in *code.
  template <class Result, class Request>
  std::function<bool(int*)> sender(unsigned short cmd, const Request& request) {
    return [this, cmd, request](int* code) {
      Request sent = request;
      Result result;
      const bool ok = net.sendRequst(cmd, &sent, &result);
      *code = result.code;
      return ok;
    };
  }
};

TEST_F(netMgrTest, WithoutNetworkEveryNumberFailsAtOnceAndNothingChanges) {
  ASSERT_TRUE(preLogin());
  ASSERT_TRUE(clientKey());
  ASSERT_EQ(net.getCurMsg(), 82);
  net.setHostNetwork(false);
  server.log().clear();
  const size_t offered = plugins.offered().size();
  for (unsigned short cmd : {0, 1, 2, 82, 126, 171, 172, 174, 180, 200}) {
    CommonDataResult result;
    result.code = 55;
    EXPECT_FALSE(net.sendRequst(cmd, nullptr, &result)) << cmd;
    EXPECT_EQ(result.code, 55) << cmd;
    EXPECT_FALSE(net.isReqBusy());
  }
  EXPECT_EQ(net.getCurMsg(), 82);
  EXPECT_EQ(plugins.offered().size(), offered);
  EXPECT_TRUE(server.log().calls().empty());
}

TEST_F(netMgrTest, SuccessfulCallStampsTheHeartbeatAndIsShownToThePlugins) {
  ASSERT_TRUE(preLogin());
  EXPECT_EQ(net.getLastHBTime(), 0);  // the pre-login never stamps
  signIn();
  EXPECT_EQ(net.getLastHBTime(), 0);  // nor does the sign-in
  const long long before = imsdk::tools::get_Startmsec();
  ASSERT_TRUE(clientKey());
  EXPECT_GE(net.getLastHBTime(), before);
  EXPECT_LE(net.getLastHBTime(), imsdk::tools::get_Startmsec());
  EXPECT_EQ(plugins.offered(), (std::vector<short>{0, 1, 82}));
  EXPECT_EQ(plugins.shown(), (std::vector<unsigned short>{0, 1, 82}));
  EXPECT_FALSE(net.isReqBusy());
  EXPECT_EQ(net.getCurMsg(), 82);
}

TEST_F(netMgrTest, CallServedByAPlugInGoesNowhereAndCountsAsSuccessful) {
  plugins.serve([](short cmd, void*, void* result) {
    if (cmd != 126) return false;
    static_cast<CommonListResult*>(result)->code = 12;
    return true;
  });
  SessionTicket st;
  CommonListResult result;
  EXPECT_TRUE(net.sendRequst(126, &st, &result));  // even before a pre-login
  EXPECT_EQ(result.code, 12);
  EXPECT_GT(net.getLastHBTime(), 0);
  EXPECT_EQ(plugins.shown(), (std::vector<unsigned short>{126}));
  EXPECT_TRUE(server.log().calls().empty());
}

TEST_F(netMgrTest, FailedCallIsNotShownToThePlugins) {
  ASSERT_TRUE(preLogin());
  server.script().fault("getClientKey", callFault::drop);
  EXPECT_FALSE(clientKey());
  EXPECT_EQ(plugins.shown(), (std::vector<unsigned short>{0}));
  EXPECT_EQ(net.getLastHBTime(), 0);
}

// Two workers call at once: each reads the code of its own latest call, so a
// session lost on one is not hidden by the other's success in between; a
// thread that made no call reads the latest of any.
TEST_F(netMgrTest, EachThreadReadsTheCodeOfItsOwnLatestCall) {
  ASSERT_TRUE(preLogin());
  server.script().code("getClientKey", imsdk::err_sessionLost);
  CommonDataResult result;
  ASSERT_TRUE(clientKey(&result));
  ASSERT_EQ(result.code, imsdk::err_sessionLost);
  server.script().code("getClientKey", 0);
  std::thread other([this] {
    ASSERT_TRUE(clientKey());
    EXPECT_EQ(net.getlastNetSuccCode(), 0);
  });
  other.join();
  EXPECT_EQ(net.getlastNetSuccCode(), imsdk::err_sessionLost);
  int seenElsewhere = -2;
  std::thread idle([&] { seenElsewhere = net.getlastNetSuccCode(); });
  idle.join();
  EXPECT_EQ(seenElsewhere, 0);
}

// Every return of sendRequst sets the calling thread's code: a worker whose
// call was refused for want of network, served as a file command or by a
// plug-in never reads a session lost on another worker's call.
TEST_F(netMgrTest, EveryWayOutOfACallSetsTheThreadsCode) {
  struct codeCase {
    const char* name;
    std::function<bool()> call;
    int code;
  };
  const codeCase cases[] = {
      {"no network",
       [this] {
         net.setHostNetwork(false);
         const bool ok = clientKey();
         net.setHostNetwork(true);
         return ok;
       },
       -1},
      {"the peer-to-peer user list",
       [this] {
         st_p2pUsers users;
         return net.sendRequst(180, nullptr, &users);
       },
       imsdk::err_sdk_notHasp2p},
      {"a transfer's cancel",
       [this] {
         st_fileCancle cancel;
         return net.sendRequst(174, &cancel, nullptr);
       },
       0},
      {"a call a plug-in served",
       [this] {
         plugins.serve([](short, void*, void* result) {
           static_cast<CommonDataResult*>(result)->code = 12;
           return true;
         });
         const bool ok = clientKey();
         plugins.serve(nullptr);
         return ok;
       },
       12},
  };
  ASSERT_TRUE(preLogin());
  for (const codeCase& c : cases) {
    SCOPED_TRACE(c.name);
    server.script().code("getClientKey", imsdk::err_sessionLost);
    ASSERT_TRUE(clientKey());
    ASSERT_EQ(net.getlastNetSuccCode(), imsdk::err_sessionLost);
    int seen = 0;
    std::thread worker([&] {
      c.call();
      seen = net.getlastNetSuccCode();
    });
    worker.join();
    EXPECT_EQ(seen, c.code);
  }
}

TEST_F(netMgrTest, TransportFailureRebuildsTheStackAndTheNextCallWorks) {
  ASSERT_TRUE(preLogin());
  server.script().fault("getClientKey", callFault::drop);
  CommonDataResult result;
  EXPECT_FALSE(clientKey(&result));
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(net.getlastNetSuccCode(), -1);
  EXPECT_TRUE(client.logged("netMgr initThrift  "));
  ASSERT_TRUE(clientKey(&result));
  EXPECT_EQ(net.getlastNetSuccCode(), result.code);  // the server's answer, no more -1
}

// Failures that no row handles: the manager logs them with the command,
// drops and rebuilds the stack, and answers false; the next call works.
TEST_F(netMgrTest, FailuresEscapingTheCallAreFailedCallsAndTheStackIsRebuilt) {
  struct escapeCase {
    const char* name;
    std::function<void()> arrange;
    const char* logLine;
  };
  const escapeCase cases[] = {
      {"exception reply",
       [this] { server.script().fault("sendMessage", callFault::exception); },
       "netMgr::sendRequst App 30 "},
      {"list beyond the protocol's limit",
       [this] { server.script().fault("sendMessage", callFault::hugeList); },
       "netMgr::sendRequst T 30 "},
      {"plug-in raising an application exception",
       [this] {
         plugins.serve([](short, void*, void*) -> bool {
           throw apache::thrift::TApplicationException("plug");
         });
       },
       "netMgr::sendRequst App 30 plug"},
      {"plug-in running out of memory",
       [this] { plugins.serve([](short, void*, void*) -> bool { throw std::bad_alloc(); }); },
       "netMgr::sendRequst E 30 "},
      {"plug-in failing otherwise",
       [this] {
         plugins.serve([](short, void*, void*) -> bool { throw std::runtime_error("odd"); });
       },
       "netMgr::sendRequst E 30 odd"},
  };
  ASSERT_TRUE(preLogin());
  for (const escapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    st_sendMessage request;
    SendMessageResult result;
    EXPECT_FALSE(net.sendRequst(30, &request, &result));
    EXPECT_TRUE(client.logged(c.logLine));
    EXPECT_FALSE(net.isReqBusy());
    plugins.serve(nullptr);
    EXPECT_TRUE(net.sendRequst(30, &request, &result));
  }
}

TEST_F(netMgrTest, FailedPreLoginNeitherRebuildsNorProbes) {
  server.script().fault("pre", callFault::http500, 2);
  imsdk::clockOffset::advance(60000);
  EXPECT_FALSE(preLogin());
  EXPECT_FALSE(client.logged("netMgr initThrift"));
  EXPECT_FALSE(client.logged("--------connect"));
  EXPECT_EQ(server.preLogin().queries().size(), 2u);
}

TEST_F(netMgrTest, FailedSignInNeverProbes) {
  ASSERT_TRUE(preLogin());
  server.stop();
  imsdk::clockOffset::advance(60000);
  LoginParam param;
  LoginResult result;
  EXPECT_FALSE(net.sendRequst(1, &param, &result));
  EXPECT_EQ(result.code, -1);
  EXPECT_FALSE(client.logged("--------connect"));
  EXPECT_FALSE(client.logged("testConn"));
}

TEST(netMgrProbeSpacing, ProbeIsDueOnlyMoreThanTheSpacingAfterTheLastFailedProbe) {
  const long long last = 500000;
  const long long spacing = imsdk::netMgr::kProbeSpacingMs;
  EXPECT_FALSE(imsdk::netMgr::probeDue(last, last));
  EXPECT_FALSE(imsdk::netMgr::probeDue(last + spacing - 1, last));
  EXPECT_FALSE(imsdk::netMgr::probeDue(last + spacing, last));
  EXPECT_TRUE(imsdk::netMgr::probeDue(last + spacing + 1, last));
  EXPECT_FALSE(imsdk::netMgr::probeDue(last - 1, last));  // the clock never runs back past it
}

// The probe and the retry, on the test clock. The manager was initialised
// when the test began; only a failed probe moves the spacing's start.
TEST_F(netMgrTest, FailedCallProbesOnlyAfterTheSpacingAndRetriesOnceWhenTheProbeSucceeds) {
  struct probeCase {
    const char* name;
    long long advanceMs;  // clock moved before the failing call
    bool retried;
  };
  const probeCase cases[] = {
      {"within the spacing", 0, false},
      {"after the spacing", imsdk::netMgr::kProbeSpacingMs + 1, true},
      {"again, the probe having succeeded", 0, true},
  };
  ASSERT_TRUE(preLogin());
  for (const probeCase& c : cases) {
    SCOPED_TRACE(c.name);
    imsdk::clockOffset::advance(c.advanceMs);
    server.log().clear();
    server.script().fault("getClientKey", callFault::drop);
    const long long heartbeat = net.getLastHBTime();
    const size_t shown = plugins.shown().size();
    EXPECT_EQ(clientKey(), c.retried);
    EXPECT_EQ(calls("getClientKey"), c.retried ? 2u : 1u);
    // A second attempt's success is not a heartbeat, but the plug-ins see it.
    EXPECT_EQ(net.getLastHBTime(), heartbeat);
    EXPECT_EQ(plugins.shown().size(), shown + (c.retried ? 1 : 0));
  }
  EXPECT_FALSE(client.logged("--------connect"));
}

// A failed first attempt goes again after a successful probe only when the
// server cannot have received it, or when the call only reads: a change the
// server may have made (a send answered after the bound, a connection that
// dropped once the request was out) is answered as failed, once.
TEST_F(netMgrTest, OnlyACallThatNeverReachedTheServerOrOnlyReadsGoesAgain) {
  enum fault { heldPastTheBound, dropped, noRoute };
  struct retryCase {
    const char* name;
    std::function<bool(int*)> send;  // the call; fills in its result's code
    const char* call;                // the service method ("" for no route)
    fault how;
    bool answered;
    size_t attempts;  // offers to the plug-ins
    size_t received;  // calls the server saw
  };
  ASSERT_TRUE(preLogin());
  const SessionTicket st = signIn();
  st_sendMessage send;
  send.st = st;
  st_changePwd change;
  change.st = st;
  const retryCase cases[] = {
      {"a send answered after the bound", sender<SendMessageResult>(30, send), "sendMessage",
       heldPastTheBound, false, 1, 1},
      {"a send whose connection dropped once it went", sender<SendMessageResult>(30, send),
       "sendMessage", dropped, false, 1, 1},
      {"a password change whose connection dropped", sender<CommonDataResult>(21, change),
       "changePwd", dropped, false, 1, 1},
      {"a read whose connection dropped", sender<CommonDataResult>(82, st), "getClientKey",
       dropped, true, 2, 2},
      {"a command that never went out", sender<CommonDataResult>(200, st), "", noRoute, false,
       2, 0},
  };
  for (const retryCase& c : cases) {
    SCOPED_TRACE(c.name);
    imsdk::clockOffset::advance(imsdk::netMgr::kProbeSpacingMs + 1);  // the probe is due
    server.log().clear();
    callRule once;
    once.times = 1;
    if (c.how == heldPastTheBound) server.script().hold(c.call, once);
    if (c.how == dropped) server.script().fault(c.call, callFault::drop);
    const size_t offered = plugins.offered().size();
    bool answer = !c.answered;
    int code = 0;
    std::thread caller([&] { answer = c.send(&code); });
    if (c.how == heldPastTheBound) {
      // The reader gives up once the engine's clock has passed its bound.
      EXPECT_TRUE(waitUntil([&] { return calls(c.call) == 1; }, 20000));
      imsdk::clockOffset::advance(imsdk::reqChannel::kRecvTimeoutMs + 1000);
    }
    caller.join();
    server.script().letGo();
    EXPECT_EQ(answer, c.answered);
    EXPECT_EQ(plugins.offered().size() - offered, c.attempts);
    if (c.how != noRoute) {
      EXPECT_EQ(calls(c.call), c.received);
      if (!c.answered) {
        EXPECT_EQ(code, -1);
      }
    }
    server.script().clearAll();
  }
}

// The connection kept from the call before is gone when the server closed
// it in between: it restarted, or it closes idle connections sooner than the
// engine's reuse window. The next call sees that before it writes and goes
// over a new connection: received once and answered. (A connection that
// drops once the call is out is answered -1 and never repeated, above.)
TEST_F(netMgrTest, ACallOnAConnectionTheServerClosedMeanwhileReachesItOnce) {
  enum closer { restarted, idleClosed };
  struct callCase {
    const char* name;
    std::function<bool(int*)> send;
    const char* call;
  };
  for (closer how : {restarted, idleClosed}) {
    SCOPED_TRACE(how == restarted ? "the server restarted" : "the server closed it idle");
    if (how == idleClosed) {
      server.setServiceKeepAlive(1);
      ASSERT_TRUE(server.restart());
    }
    ASSERT_TRUE(preLogin());
    const SessionTicket st = signIn();
    const int64_t bob = server.addAccount("bob" + std::to_string(how), "secret");
    server.addContact(alice, bob);
    st_sendMessage send;
    send.st = st;
    send.mb.__set_targetID(bob);
    send.mb.__set_message("after the gap");
    st_changePwd change;
    change.st = st;
    change.rp.__set_oldPwd("secret");
    change.rp.__set_newPwd("secret");
    const callCase cases[] = {
        {"a send", sender<SendMessageResult>(30, send), "sendMessage"},
        {"a password change", sender<CommonDataResult>(21, change), "changePwd"},
        {"a read", sender<CommonDataResult>(82, st), "getClientKey"},
    };
    for (const callCase& c : cases) {
      SCOPED_TRACE(c.name);
      if (how == restarted) {
        ASSERT_TRUE(server.restart());
      } else {
        ASSERT_TRUE(waitUntil([&] { return server.serviceConnections() == 0; }, 30000));
      }
      server.log().clear();
      int code = -1;
      EXPECT_TRUE(c.send(&code));
      EXPECT_EQ(code, 0);
      EXPECT_EQ(calls(c.call), 1u);
      std::printf("[ figures  ] %s, %s: received %zu, answered %d\n",
                  how == restarted ? "restart" : "idle close", c.name, calls(c.call), code);
    }
  }
}

TEST_F(netMgrTest, FailedProbeIsReportedOnceAndSpacesTheNextProbe) {
  ASSERT_TRUE(preLogin());
  net.getNotifyChannel().sendNetNotifer(0);  // the network was reported up
  server.stop();
  imsdk::clockOffset::advance(imsdk::netMgr::kProbeSpacingMs + 1);
  EXPECT_FALSE(clientKey());
  EXPECT_EQ(client.loggedCount("--------connect "), 1u);
  // The server is unreachable, the session stands: "not open", never -1.
  EXPECT_EQ(client.dispatch.notices(), (std::vector<int>{0, 1}));

  imsdk::clockOffset::advance(5000);
  EXPECT_FALSE(clientKey());
  EXPECT_EQ(client.loggedCount("--------connect "), 1u);

  imsdk::clockOffset::advance(imsdk::netMgr::kProbeSpacingMs + 1 - 5000);
  EXPECT_FALSE(clientKey());
  EXPECT_EQ(client.loggedCount("--------connect "), 2u);
  EXPECT_EQ(client.dispatch.notices(), (std::vector<int>{0, 1}));  // still down: no new notice
}

TEST_F(netMgrTest, NetworkNoticesArePostedOnChangesOnly) {
  struct noticeCase {
    const char* name;
    std::vector<int> states;
    std::vector<int> posted;
  };
  const noticeCase cases[] = {
      {"lost before any up: the session signed in", {-1, -1}, {-1}},
      {"up once", {0, 0, 0}, {0}},
      {"up, lost once, up", {0, -1, -1, 0}, {0, -1, 0}},
      {"a failure, then a loss, each told once", {0, 3, -1, 0, 1}, {0, 3, -1, 0, 1}},
      {"a failure only right after up", {3, 0, 3, 1, 0, -1, 2}, {0, 3, 0, -1}},
  };
  for (const noticeCase& c : cases) {
    SCOPED_TRACE(c.name);
    netTestClient owner;
    fakePluginHook none;
    imsdk::netMgr manager(&owner, &none);
    for (int state : c.states)
      manager.getNotifyChannel().sendNetNotifer(static_cast<signed char>(state));
    EXPECT_EQ(owner.dispatch.notices(), c.posted);
  }
}

TEST_F(netMgrTest, PreLoginOnDemandSendsTheFixedQueryAndMovesToTheServer) {
  st_preJsonResult result;
  result.area = server.preLoginAddress();
  result.mark = "a b&c";
  ASSERT_TRUE(net.getPreLoginData(result));
  const auto queries = server.preLogin().queries();
  ASSERT_EQ(queries.size(), 1u);
  EXPECT_EQ(
      queries[0].target,
      "/pre?UID=0&AcCount=&LoginType=1&Version=999.999.999&Device=a%20b%26c&NetType=&MacAddr=&Local="
      "&Mark=a%20b%26c");
  EXPECT_EQ(result.ResType, "Perlogin");
  EXPECT_EQ(result.result.login.host.Loginport, server.servicePort());
  EXPECT_FALSE(result.oriJson.empty());
  EXPECT_TRUE(clientKey());  // the request channel now serves the named server
  EXPECT_TRUE(plugins.offered().size() ==
              1u);  // the pre-login on demand bypasses the plug-ins
}

// The pre-login's proxy setting lives in the settings file other processes
// share, which may be waited for: it is read holding no lock (not the
// request lock) - by command 0's caller, by the pre-login on demand itself
// - and both ways go through what was read.
TEST_F(netMgrTest, PreLoginsGoThroughTheProxySetting) {
  st_netProxy none;
  st_netProxy closed;
  closed.type = 1;
  closed.addr = "127.0.0.1";
  closed.port = refusedPort();
  // Command 0 goes through the proxy its caller read with the login's
  // other settings and put into its record.
  size_t before = server.preLogin().queries().size();
  EXPECT_TRUE(preLogin(nullptr, none));
  EXPECT_FALSE(preLogin(nullptr, closed));
  EXPECT_EQ(server.preLogin().queries().size(), before + 1);  // none through the proxy
  // The pre-login on demand reads the setting itself, holding no lock.
  auto onDemand = [this] {
    st_preJsonResult result;
    result.area = server.preLoginAddress();
    return net.getPreLoginData(result);
  };
  client.cliMgr.proxy = none;
  client.cliMgr.locksAtProxyRead.store(-1);
  before = server.preLogin().queries().size();
  EXPECT_TRUE(onDemand());
  EXPECT_EQ(client.cliMgr.locksAtProxyRead.load(), 0);
  client.cliMgr.proxy = closed;
  EXPECT_FALSE(onDemand());
  EXPECT_EQ(server.preLogin().queries().size(), before + 1);
}

TEST_F(netMgrTest, NotificationStartRequiresOnlineModeAndNoHostStop) {
  client.logic.mode = imsdk::enLogin_offLine;
  EXPECT_FALSE(net.startNotify());
  EXPECT_FALSE(client.logged("m_ManualStop startNotify false"));
  client.logic.mode = imsdk::enLogin_onLine;
  net.setHostStop(true);
  EXPECT_FALSE(net.startNotify());
  EXPECT_TRUE(client.logged("m_ManualStop startNotify false"));
  net.setHostStop(false);
  EXPECT_FALSE(net.isNotifyRun());
  net.stopNotify();
  net.pullNotifyMsg();
  EXPECT_FALSE(net.isNotifyRun());
}

// Once closed, the manager neither starts nor pulls until it is initialised
// again: a job of a stopping client that comes after the close would
// otherwise leave a listening thread behind the client.
TEST_F(netMgrTest, AClosedManagerNeitherStartsNorPullsTheNotificationChannel) {
  ASSERT_TRUE(preLogin());
  const SessionTicket st = signIn();
  std::string address = "127.0.0.1";
  client.local.setLocalData(imsdk::ld_login_address, address);
  client.local.setLocalData(imsdk::ld_login_port, server.servicePort());
  client.local.setLocalData(imsdk::ld_login_pushport, server.pushPort());
  client.local.setText(imsdk::ld_ticket, st.ticket);
  client.local.setLocalData(imsdk::ld_sessionid, st.sessionID);
  ASSERT_TRUE(net.startNotify());
  net.unInitialize();
  EXPECT_FALSE(net.isNotifyRun());
  EXPECT_TRUE(client.logged("notify closed"));

  EXPECT_FALSE(net.startNotify());
  const size_t pulls = calls("getNotifyMsgSize");
  net.pullNotifyMsg();
  EXPECT_EQ(calls("getNotifyMsgSize"), pulls);
  EXPECT_FALSE(net.isNotifyRun());

  ASSERT_TRUE(net.initialize());
  EXPECT_TRUE(net.startNotify());
}

TEST_F(netMgrTest, PeerToPeerUserListIsNotSupportedAndFileCommandsBypassTheRequestLock) {
  st_p2pUsers users;
  EXPECT_TRUE(net.sendRequst(180, nullptr, &users));
  EXPECT_EQ(users.code, imsdk::err_sdk_notHasp2p);
  EXPECT_TRUE(plugins.offered().empty());
  EXPECT_FALSE(net.isReqBusy());
  EXPECT_EQ(net.getCurMsg(), 180);

  // Transfers and their cancel are served by the engine itself, never
  // offered to the plug-ins.
  st_fileCancle cancel;
  EXPECT_TRUE(net.sendRequst(174, &cancel, nullptr));
  EXPECT_TRUE(plugins.offered().empty());
  EXPECT_FALSE(net.isReqBusy());
  EXPECT_EQ(net.getLastHBTime(), 0);
}

TEST_F(netMgrTest, UnInitializeClosesTheConnectionAndTheNextCallReopensIt) {
  ASSERT_TRUE(preLogin());
  ASSERT_TRUE(clientKey());
  net.unInitialize();
  ASSERT_TRUE(net.initialize());
  EXPECT_TRUE(clientKey());
  EXPECT_EQ(calls("getClientKey"), 2u);
}

// The host's way to the pre-login on demand: the configuration item
// cfg_loginExData of the C interface.
class hostCallback : public imMsgCallBack {
 public:
  int onMsg(unsigned short, void*, int) override { return 1; }
};

TEST_F(netMgrTest, HostReadsThePreLoginAnswerThroughTheConfigurationItem) {
  RootDir root;
  ASSERT_FALSE(root.path().empty());
  hostCallback callback;
  const int id = initClient(root.path().c_str(), &callback);
  ASSERT_GT(id, 0);
  st_loginExData ex{};
  ex.area = server.preLoginAddress();
  ex.mark = "comm";
  EXPECT_EQ(getConfig(id, cfg_loginExData, &ex), 1);
  uninitClient(id);
  const auto queries = server.preLogin().queries();
  ASSERT_EQ(queries.size(), 1u);
  EXPECT_EQ(
      queries[0].target,
      "/pre?UID=0&AcCount=&LoginType=1&Version=999.999.999&Device=comm&NetType=&MacAddr=&Local=&Mark=comm");
  EXPECT_EQ(ex.eName, "local");
  EXPECT_EQ(ex.bReg, 1);
  EXPECT_EQ(ex.oriJson, server.preLogin().replyText());
}

}  // namespace
}  // namespace imtest

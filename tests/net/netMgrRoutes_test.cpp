// The network manager as the owner of its notification channel and as the
// one bound of a call, against the local server: the catch-up count goes
// out through sendRequst (the plug-ins see it), a listening thread that
// ends on a dropped connection leaves the manager's request connection
// fresh for the next call, calls that send nothing stamp no heartbeat, and
// a server that trickles its reply cannot hold a call past the receive
// time-out.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "core/errCode.h"
#include "net/netCmd.h"
#include "net/netServerTest.h"
#include "net/reqChannel.h"
#include "support/waitUntil.h"

namespace imtest {
namespace {

using namespace com::yox::im::ap;

class netMgrRoutes : public netServerTest {
 protected:
  // Signed in, with the session's values where the channel reads them.
  void signInSession() {
    ASSERT_TRUE(preLogin());
    const SessionTicket st = signIn();
    client.local.setText(imsdk::ld_login_address, "127.0.0.1");
    client.local.setLocalData(imsdk::ld_login_port, server.servicePort());
    client.local.setLocalData(imsdk::ld_login_pushport, server.pushPort());
    client.local.setText(imsdk::ld_ticket, st.ticket);
    client.local.setLocalData(imsdk::ld_sessionid, st.sessionID);
    client.local.setLocalData(imsdk::ld_sessiontimeout, 600);
  }
  bool clientKey() {
    SessionTicket st;
    CommonDataResult result;
    return net.sendRequst(net_cmd_getClientKey, &st, &result);
  }
  template <class T>
  static bool has(const std::vector<T>& list, int value) {
    for (T v : list)
      if (static_cast<int>(v) == value) return true;
    return false;
  }
};

TEST_F(netMgrRoutes, TheCatchUpCountIsACallOfTheManagerThatThePlugInsSee) {
  signInSession();
  ASSERT_TRUE(net.startNotify());  // the channel learns the session
  net.stopNotify();
  server.log().clear();
  net.pullNotifyMsg();
  EXPECT_EQ(server.log().count("getNotifyMsgSize"), 1u);
  EXPECT_TRUE(has(plugins.offered(), net_cmd_getNotifyMsgSize));
  EXPECT_TRUE(has(plugins.shown(), net_cmd_getNotifyMsgSize));
  EXPECT_TRUE(client.logged("pull_msg_notify_size = 0"));
  EXPECT_TRUE(net.isNotifyRun());  // nothing waited: the channel started
}

TEST_F(netMgrRoutes, ADroppedPollLeavesTheNextCallAFreshConnection) {
  signInSession();
  ASSERT_TRUE(clientKey());  // the request connection is open and kept
  // The server goes away and back: the kept connection is dead, though
  // nothing has told the manager so.
  ASSERT_TRUE(server.restart());
  server.script().fault("SendEmptyRequest", callFault::drop);
  ASSERT_TRUE(net.getNotifyChannel().startNotify());
  // The listener waits after the dropped poll.
  ASSERT_TRUE(waitUntil([&] { return client.loggedCount("notify other error") > 0; }));
  const size_t rebuilds = client.loggedCount("netMgr initThrift  ");
  EXPECT_TRUE(clientKey());
  // The first attempt went through: nothing failed and was rebuilt.
  EXPECT_EQ(client.loggedCount("netMgr initThrift  "), rebuilds);
}

TEST_F(netMgrRoutes, CallsThatSendNothingDoNotStampTheHeartbeat) {
  ASSERT_TRUE(preLogin());
  signIn();
  for (unsigned short cmd : {net_cmd_getRecommendContact, net_cmd_reportErrorLog}) {
    SCOPED_TRACE(cmd);
    CommonDataResult result;
    EXPECT_TRUE(net.sendRequst(cmd, nullptr, &result));
    EXPECT_EQ(result.code, imsdk::err_sdk_noAchieve);
    EXPECT_EQ(net.getLastHBTime(), 0);
  }
  ASSERT_TRUE(clientKey());  // a call that went out does
  EXPECT_GT(net.getLastHBTime(), 0);
}

TEST_F(netMgrRoutes, AReplyTrickledByteByByteFailsTheCallAtTheReceiveTimeOut) {
  ASSERT_TRUE(preLogin());
  callRule trickle;
  trickle.times = 1;
  trickle.trickleMs = 100;
  server.script().set("getClientKey", trickle);
  // The calling thread reads its own call's code.
  std::future<std::pair<bool, int>> call = std::async(std::launch::async, [this] {
    const bool ok = clientKey();
    return std::make_pair(ok, net.getlastNetSuccCode());
  });
  ASSERT_TRUE(server.log().waitFor("getClientKey", 1, 5000));
  // Well within the probe spacing: the failed call is not tried again.
  imsdk::clockOffset::advance(imsdk::reqChannel::kRecvTimeoutMs + 1000);
  ASSERT_EQ(call.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  const std::pair<bool, int> outcome = call.get();
  EXPECT_FALSE(outcome.first);
  EXPECT_EQ(outcome.second, -1);
}

}  // namespace
}  // namespace imtest

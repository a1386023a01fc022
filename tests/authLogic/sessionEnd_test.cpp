// The end and the loss of a login session as a demanding host meets them,
// through the C interface against the local access server with real
// sign-ins: synchronous callers running through a logout send nothing of
// the ended session once the logout is answered; an offline login posted
// behind a logout runs after it; a session the server ends during its
// synchronisation is never told up; the network flapping ends told up;
// every end of a session that signed in is told (109 -1) once, an offline
// one and one ended during its synchronisation too, and a logout then
// does not wait for the synchronisation's call; a push connection closed
// without an answer polls again after its 10 s wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "APNotify.h"
#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recProfile.h"
#include "cmd/recUser.h"
#include "common/clockOffset.h"
#include "core/dispatchMgr.h"
#include "core/errCode.h"
#include "core/sdkClient.h"
#include "core/torvane.h"
#include "support/callRule.h"
#include "support/loginWorld.h"
#include "support/serviceData.h"
#include "support/waitUntil.h"

namespace logintest {
namespace {

using namespace imsdk;

const int kEndWaitMs = 10000;

// Waits until the last 109 the host got has type state.
bool lastTold(loginFlow& f, int state, int ms = kEndWaitMs) {
  return imtest::waitUntil(
      [&] {
        const std::vector<int> told = toldStates(f);
        return !told.empty() && told.back() == state;
      },
      ms);
}

// A scripted answer of the local server, taken back at the end of a test
// whatever it left.
class scripted {
 public:
  scripted(const std::string& name, imtest::callRule rule, bool held = false) : m_name(name) {
    if (held)
      worldServer().script().hold(name, rule);
    else
      worldServer().script().set(name, rule);
  }
  ~scripted() {
    worldServer().script().letGo();
    worldServer().script().clear(m_name);
  }
  scripted(const scripted&) = delete;
  scripted& operator=(const scripted&) = delete;

 private:
  std::string m_name;
};

// Holds one of the client's worker channels until resumed (or the end of
// the test).
class heldChannel {
 public:
  heldChannel(loginFlow& f, const char* channel)
      : m_dispatch(static_cast<sdkClient*>(f.client)->dispatcher()),
        m_id(m_dispatch->regMsgchannle(channel, nullptr, nullptr, 0)) {
    m_dispatch->pauseChannel(m_id, true);
  }
  ~heldChannel() { resume(); }
  void resume() { m_dispatch->pauseChannel(m_id, false); }
  heldChannel(const heldChannel&) = delete;
  heldChannel& operator=(const heldChannel&) = delete;

 private:
  dispatchMgr* m_dispatch;
  int m_id;
};

// Host threads call 28 synchronously, over and over, while the host logs
// out, the server slowed so that their calls queue behind the logout:
// once the logout is answered no call of the ended session reaches the
// server, and no caller is answered with the server's word on an ended
// session (1101) - a caller whose command the end cancelled and who sends
// again at once is refused on the device.
TEST(SessionEnd, SynchronousCallersRunningThroughALogoutSendNothingOfTheEndedSession) {
  loginFlow f;
  signInAndWaitTold(f, 1);
  imtest::callRule slow;
  slow.delayMs = 20;
  scripted slowed("getUser", slow);
  std::atomic<bool> stop{false};
  std::atomic<int> afterLogout{0};
  std::atomic<bool> loggedOut{false};
  std::atomic<int> sessionLost{0};
  std::vector<std::thread> callers;
  for (int i = 0; i < 24; ++i) {
    callers.emplace_back([&, i] {
      for (long long n = 0; !stop.load(); ++n) {
        const int code = userProfileCode(f, 1000 * (i + 1) + n);
        if (code == err_sessionLost) sessionLost.fetch_add(1);
        if (loggedOut.load()) afterLogout.fetch_add(1);
      }
    });
  }
  ASSERT_TRUE(f.waitCalls("getUser", 24));
  EXPECT_EQ(f.logout(), 0);
  loggedOut.store(true);
  const size_t logoutsAt = f.calls("logout");
  // The callers go on past the logout's answer.
  EXPECT_TRUE(imtest::waitUntil([&] { return afterLogout.load() >= 40; }));
  stop.store(true);
  for (std::thread& t : callers) t.join();

  EXPECT_EQ(sessionLost.load(), 0);
  EXPECT_EQ(logoutsAt, 1u);
  const std::vector<std::string> names = worldServer().log().names();
  size_t logoutAt = names.size();
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == "logout") logoutAt = i;
  ASSERT_LT(logoutAt, names.size());
  for (size_t i = logoutAt + 1; i < names.size(); ++i) EXPECT_NE(names[i], "getUser") << i;
}

// An offline login (7) posted right behind a logout (3), both while the
// "net" worker is busy: the logout runs first and reaches the server, and
// the offline login, which then finds the user logged out, is answered -1
// after it.
TEST(SessionEnd, AnOfflineLoginPostedBehindALogoutRunsAfterIt) {
  loginFlow f;
  signInAndWaitTold(f, 1);
  const size_t logouts = f.calls("logout");
  {
    heldChannel net(f, "net");
    clockOffset::advance(1000);
    ASSERT_GT(sendRequest(f.id, logic_cmd_logout, nullptr, 0, nullptr), 0);
    req_offlineLogin offline;
    offline.localID = 7;
    offline.userID = f.user;
    offline.pwd = hostPassword();
    f.post(logic_cmd_offlineLogin, offline, sizeof(offline));
    // The offline login does not overtake the logout while it waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(f.host.of(logic_cmd_offlineLogin).empty());
  }
  ASSERT_TRUE(f.host.waitFor(logic_cmd_offlineLogin, 1, kEndWaitMs));
  ASSERT_EQ(f.host.of(logic_cmd_logout).size(), 1u);
  EXPECT_EQ(f.host.of(logic_cmd_logout).front().code, 0);
  EXPECT_EQ(f.calls("logout"), logouts + 1);
  EXPECT_EQ(f.host.of(logic_cmd_offlineLogin).front().code, -1);
  std::vector<unsigned short> order;
  for (const hostEvent& e : f.host.got())
    if (e.cmd == logic_cmd_logout || e.cmd == logic_cmd_offlineLogin) order.push_back(e.cmd);
  EXPECT_EQ(order, (std::vector<unsigned short>{logic_cmd_logout, logic_cmd_offlineLogin}));
  EXPECT_EQ(f.state(), enetState_noLogin);
}

// The server ends the session while the login's synchronisation waits for
// its timestamps, then refuses them (1101): the synchronisation failed, so
// the host never hears that session up; it hears it lost, and then the
// engine's own re-login comes up once, synchronised.
TEST(SessionEnd, ASessionTheServerEndsDuringItsSynchronisationIsNeverToldUp) {
  loginFlow f;
  imtest::callRule hold;
  hold.times = 1;
  scripted held("getAllTimeStamp", hold, true);
  const resp_LoginResultBean resp = f.login(1);
  ASSERT_EQ(resp.code, 0) << resp.what;
  ASSERT_TRUE(f.waitCalls("getAllTimeStamp", 1));
  const int64_t ended = f.sessionID();
  worldServer().state().with([&](imtest::serviceData& d) {
    d.closeSession(ended);
    return 0;
  });
  worldServer().script().letGo();
  ASSERT_TRUE(lastTold(f, 0));
  EXPECT_EQ(toldStates(f), (std::vector<int>{-1, 0}));
  EXPECT_NE(f.sessionID(), ended);
  EXPECT_EQ(f.state(), enetState_Worker);
}

// Twenty switches of the host's network 30 ms apart, ending on: the engine
// signs in again at once - whatever the spacing of its last attempt - and
// the host hears the session up within seconds; every 0 it heard before
// was followed by the loss that came after it.
TEST(SessionEnd, AFlappingNetworkEndsToldUp) {
  loginFlow f;
  networkSwitch network(f.id);
  signInAndWaitTold(f, 1);
  for (int i = 1; i <= 20; ++i) {
    network.set(i % 2 == 0 ? 1 : 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  // Far below the 30 s spacing of the engine's own attempts.
  ASSERT_TRUE(lastTold(f, 0, 20000)) << ::testing::PrintToString(toldStates(f));
  EXPECT_TRUE(f.waitLoginsDone());
  // Ups and losses alternate: no 0 stands before a loss untold.
  std::vector<int> changes;
  for (int type : toldStates(f))
    if (type == 0 || type == -1) changes.push_back(type);
  for (size_t i = 1; i < changes.size(); ++i)
    EXPECT_NE(changes[i], changes[i - 1]) << ::testing::PrintToString(toldStates(f));
  EXPECT_EQ(f.state(), enetState_Worker);
}

// A session that was signed in and never told up still ends told: an
// offline session's logout, and a logout while the login's synchronisation
// waits for the server - which is answered without waiting for that call.
TEST(SessionEnd, EveryEndOfASignedInSessionIsToldOnce) {
  loginFlow f;
  signInAndWaitTold(f, 1);
  EXPECT_EQ(f.logout(), 0);
  ASSERT_TRUE(lastTold(f, -1));
  {
    SCOPED_TRACE("an offline session");
    // A fresh client: after a logout the offline login is refused.
    f.restartClient();
    const size_t told = toldStates(f).size();
    ASSERT_EQ(f.offlineLogin(2, f.user, hostPassword()), 0);
    EXPECT_EQ(f.logout(), err_sdk_offLineLoginStatus);
    ASSERT_TRUE(f.host.waitFor(logic_cmd_netNotifyer, told + 1, kEndWaitMs));
    EXPECT_EQ(toldStates(f).back(), -1);
  }
  {
    SCOPED_TRACE("a logout during the synchronisation");
    imtest::callRule hold;
    hold.times = 1;
    scripted held("getAllTimeStamp", hold, true);
    const size_t told = toldStates(f).size();
    const size_t logouts = f.calls("logout");
    ASSERT_EQ(f.login(3).code, 0);
    ASSERT_TRUE(f.waitCalls("getAllTimeStamp", 1));
    std::atomic<bool> answered{false};
    int code = 12345;
    std::thread logout([&] {
      code = f.logout();
      answered.store(true);
    });
    // Answered while the synchronisation's call is still held.
    const bool inTime = imtest::waitUntil([&] { return answered.load(); }, 20000);
    worldServer().script().letGo();
    logout.join();
    EXPECT_TRUE(inTime);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(f.calls("logout"), logouts + 1);
    ASSERT_TRUE(f.host.waitFor(logic_cmd_netNotifyer, told + 1, kEndWaitMs));
    const std::vector<int> all = toldStates(f);
    EXPECT_EQ(std::vector<int>(all.begin() + static_cast<long>(told), all.end()),
              std::vector<int>{-1});
  }
}

// A poll the server closes without an answer is told as the connection's
// end (3), and the listener polls again after its 10 s wait, on the
// engine's clock - not at the 30 s check.
TEST(SessionEnd, APushConnectionClosedWithoutAnAnswerPollsAgainAfterTenSeconds) {
  loginFlow f;
  const int64_t peer = worldServer().addAccount(f.login_ + "-peer", kPassword);
  signInAndWaitTold(f, 1);
  imtest::callRule drop;
  drop.times = 1;
  drop.fault = imtest::callFault::drop;
  {
    scripted dropped("SendEmptyRequest", drop);
    // The poll in progress ends at the server's idle time; the next is
    // dropped. A message pushed now ends the held one at once.
    worldServer().push(f.user, "notifySendMessage",
                       &com::yox::im::ap::APNotifyClient::send_notifySendMessage,
                       textMessage(peer, f.user, 9501));
    ASSERT_TRUE(lastTold(f, 3));
  }
  const size_t after = f.calls("SendEmptyRequest");
  // The listener may begin its wait just after the clock moved: once more
  // then, 22 s in all, still short of the 30 s check.
  bool polled = false;
  for (int i = 0; i < 2 && !polled; ++i) {
    clockOffset::advance(11000);
    polled = f.waitCalls("SendEmptyRequest", after + 1, 5000);
  }
  EXPECT_TRUE(polled);
  EXPECT_TRUE(lastTold(f, 0));
}

}  // namespace
}  // namespace logintest

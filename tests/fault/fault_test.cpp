// Fault injection: a signed-in client meets a server that restarts during
// a call or a poll, drops the connection, answers garbage, a list of 2^31
// elements, HTTP 500 or an exception, answers slowly (within the engine's
// answer bound or past it), shows a foreign certificate, refuses the login, or ends the
// session while the client synchronises after a login (1101 on the calls). In every case the
// engine neither crashes nor hangs, answers every command exactly once, and ends signed in
// again once the server behaves (or cleanly signed out when the login was
// refused).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "APNotify.h"
#include "cmd/cmdTable.h"
#include "cmd/recMessage.h"
#include "cmd/recProfile.h"
#include "common/clockOffset.h"
#include "core/torvane.h"
#include "net/netMgr.h"
#include "net/reqChannel.h"
#include "support/loginWorld.h"
#include "support/serviceState.h"
#include "support/waitUntil.h"

namespace logintest {
namespace {

using namespace imsdk;

const int kWaitMs = 20000;
// The call behind the command the suite sends (the online type).
const char* const kCall = "iosSetOnlineType";

// Posts the online-type command without waiting; its answer reaches the
// host callback.
void post(loginFlow& f, long long localID) {
  req_setOLtype req;
  req.localID = localID;
  req.type = 1;
  clockOffset::advance(1000);  // past the command's minimum interval
  ASSERT_GT(sendRequest(f.id, logic_cmd_setOLtype, &req, sizeof(req), nullptr), 0);
}

// The host's answers to the command posted with localID.
size_t answersTo(loginFlow& f, long long localID) {
  size_t n = 0;
  for (const hostEvent& e : f.host.of(logic_cmd_setOLtype))
    if (e.localID == localID) n++;
  return n;
}

// Waits for the answer to localID, then a little longer to see that no
// second one follows.
void expectOneAnswer(loginFlow& f, long long localID) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (answersTo(f, localID) == 0 && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(answersTo(f, localID), 1u) << "answers to " << localID;
}

// Once the server behaves again a command succeeds and the client is signed
// in: the engine probes, re-connects or signs in again on its own. Each
// attempt moves the engine's clock past the probe and re-login spacing;
// how many attempts the engine's own work takes depends on the machine's
// load, so the attempts go on until one succeeds (kWaitMs only ends a hang).
void expectRecovered(loginFlow& f) {
  int code = -1;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  for (int attempt = 0; code != 0 && std::chrono::steady_clock::now() < limit; attempt++) {
    clockOffset::advance(31000);
    req_setOLtype req;
    req.localID = 900 + attempt;
    req.type = 1;
    resp_commonResult resp;
    ASSERT_GT(sendRequest(f.id, logic_cmd_setOLtype, &req, sizeof(req), &resp), 0);
    code = resp.code;
    if (code != 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(f.waitLoginsDone());
  EXPECT_EQ(f.state(), enetState_Worker);
}

// Whether the push channel polls the server n times in all. The check
// timer restarts a channel whose listener has stopped, and the listener
// stops once it noticed its lost connection, which on a loaded machine may
// come after any given tick: the engine's clock moves a check period on at
// a time until the poll comes (kWaitMs only ends a hang).
bool pollsAgain(loginFlow& f, size_t n) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (std::chrono::steady_clock::now() < limit) {
    clockOffset::advance(31000);
    if (f.waitCalls("SendEmptyRequest", n, 500)) return true;
  }
  return false;
}

// One scripted fault on the call behind a posted command.
void faultyCall(loginFlow& f, imtest::callFault fault) {
  worldServer().script().fault(kCall, fault);
  post(f, 11);
  expectOneAnswer(f, 11);
  EXPECT_NE(f.host.of(logic_cmd_setOLtype).back().code, 0);
  worldServer().script().clearAll();
  expectRecovered(f);
}

// The server holds the answer to a posted command while the engine's clock
// moves on by slowMs from the call's arrival, then lets it go; the command
// is answered once. The slowness runs on the engine's clock, which also
// bounds the answer, so no real wait of the server's counts against the
// bound. Past the bound the reader gives up at the end of its round; the
// command changes a setting, so the engine never sends it again.
void answerOnceTheClockMoved(loginFlow& f, long long localID, int slowMs) {
  imtest::callRule held;
  held.times = 1;
  worldServer().script().hold(kCall, held);
  const size_t before = f.calls(kCall);
  post(f, localID);
  ASSERT_TRUE(f.waitCalls(kCall, before + 1));
  clockOffset::advance(slowMs);
  if (slowMs > reqChannel::kRecvTimeoutMs) {
    ASSERT_TRUE(imtest::waitUntil([&] { return answersTo(f, localID) > 0; }, kWaitMs));
  }
  worldServer().script().letGo();
  expectOneAnswer(f, localID);
  EXPECT_EQ(f.calls(kCall), before + 1);
}

// A message whose send the server holds past the engine's answer bound: the
// server receives it once (the engine never sends it again, even with the
// probe due and the server reachable), and the host hears of one failure.
void sendAnsweredPastTheBound(loginFlow& f) {
  const int64_t peer = worldServer().addAccount(f.login_ + "-to", kPassword);
  imtest::callRule once;
  once.times = 1;
  worldServer().script().hold("sendMessage", once);
  const size_t before = f.calls("sendMessage");
  clockOffset::advance(netMgr::kProbeSpacingMs + 1);
  req_sendMessage req;
  req.localID = 31;
  req.targetID = peer;
  req.message = "once";
  req.messageType = MSG_TEXT;
  ASSERT_GT(sendRequest(f.id, logic_cmd_sendMessage, &req, sizeof(req), nullptr), 0);
  ASSERT_TRUE(f.waitCalls("sendMessage", before + 1));
  clockOffset::advance(reqChannel::kRecvTimeoutMs + 1000);
  ASSERT_TRUE(f.host.waitFor(logic_cmd_sendMessage, 1, kWaitMs));
  worldServer().script().letGo();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // room for a second one
  EXPECT_EQ(f.calls("sendMessage"), before + 1);
  const std::vector<hostEvent> answers = f.host.of(logic_cmd_sendMessage);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].localID, 31);
  EXPECT_NE(answers[0].code, 0);
  expectRecovered(f);
}

// The server ends the client's session while the synchronisation after a
// second login waits on the offline-message cursors: the rest of the
// synchronisation meets 1101, the push channel's first poll too, and the
// client signs in again on its own. A message stored before is kept, the
// command posted meanwhile is answered once.
void sessionLostDuringTheSync(loginFlow& f) {
  const int64_t peer = worldServer().addAccount(f.login_ + "-peer", kPassword);
  ASSERT_TRUE(f.waitSynced());
  ASSERT_EQ(worldServer().push(f.user, "notifySendMessage",
                               &com::yox::im::ap::APNotifyClient::send_notifySendMessage,
                               textMessage(peer, f.user, 6161)),
            1);
  ASSERT_TRUE(f.host.waitFor(logic_cmd_msgStore, 1));
  ASSERT_EQ(f.logout(), 0);

  // The cursors' answer is held until the session has ended, so that the
  // rest of the synchronisation runs after it however slow the machine.
  imtest::callRule once;
  once.times = 1;
  worldServer().script().hold("getAllMessageCursors2", once);
  const size_t cursors = f.calls("getAllMessageCursors2");
  ASSERT_EQ(f.login(15).code, 0);
  ASSERT_TRUE(f.waitCalls("getAllMessageCursors2", cursors + 1));
  // Counted before the session ends: the engine may sign in again before
  // the posted command's answer arrives.
  const size_t logins = f.calls("login_im");
  worldServer().state().with([&](imtest::serviceData& d) {
    for (int64_t session : d.sessionsOf(f.user)) d.closeSession(session);
  });
  worldServer().script().letGo();
  post(f, 16);
  expectOneAnswer(f, 16);
  // The server answers that command without looking at the session; the
  // push channel's first poll meets the ended one, and the engine leaves
  // the signed-in state to sign in again. A recovery check before that
  // would find the client signed in on the old session.
  ASSERT_TRUE(imtest::waitUntil(
      [&] { return f.state() != enetState_Worker || f.calls("login_im") > logins; }, kWaitMs));
  expectRecovered(f);
  EXPECT_GT(f.calls("login_im"), logins);
  EXPECT_TRUE(storedMessage(f, peer, 6161));
}

struct scenario {
  const char* name;
  std::function<void(loginFlow&)> run;
};

const scenario kScenarios[] = {
    {"DroppedConnection", [](loginFlow& f) { faultyCall(f, imtest::callFault::drop); }},
    {"GarbageReply", [](loginFlow& f) { faultyCall(f, imtest::callFault::garbage); }},
    {"HugeList", [](loginFlow& f) { faultyCall(f, imtest::callFault::hugeList); }},
    {"Http500", [](loginFlow& f) { faultyCall(f, imtest::callFault::http500); }},
    {"ExceptionReply", [](loginFlow& f) { faultyCall(f, imtest::callFault::exception); }},
    {"ServerRestartedDuringACall",
     [](loginFlow& f) {
       worldServer().script().delay(kCall, 5000);
       post(f, 12);
       ASSERT_TRUE(f.waitCalls(kCall, 1));
       ASSERT_TRUE(worldServer().restart());
       expectOneAnswer(f, 12);
       expectRecovered(f);
     }},
    {"ServerRestartedDuringAPoll",
     [](loginFlow& f) {
       ASSERT_TRUE(f.waitCalls("SendEmptyRequest", 1));
       const size_t before = f.calls("SendEmptyRequest");
       ASSERT_TRUE(worldServer().restart());
       expectRecovered(f);
       EXPECT_TRUE(pollsAgain(f, before + 1));
     }},
    {"SlowServer",
     [](loginFlow& f) {
       answerOnceTheClockMoved(f, 13, reqChannel::kRecvTimeoutMs / 2);
       EXPECT_EQ(f.host.of(logic_cmd_setOLtype).back().code, 0);
       EXPECT_EQ(f.state(), enetState_Worker);
     }},
    {"ServerSlowerThanTheAnswerBound",
     [](loginFlow& f) {
       answerOnceTheClockMoved(f, 17, reqChannel::kRecvTimeoutMs + 1000);
       EXPECT_NE(f.host.of(logic_cmd_setOLtype).back().code, 0);
       expectRecovered(f);
     }},
    {"SessionLostDuringTheSync", sessionLostDuringTheSync},
    {"SendAnsweredPastTheBound", sendAnsweredPastTheBound},
    {"ForeignCertificate",
     [](loginFlow& f) {
       const std::string certs = IMTEST_CERT_DIR;
       ASSERT_TRUE(worldServer().switchCertificate(certs + "/other-leaf.pem",
                                                   certs + "/other-leaf.key"));
       post(f, 14);
       expectOneAnswer(f, 14);
       EXPECT_NE(f.host.of(logic_cmd_setOLtype).back().code, 0);
       ASSERT_TRUE(
           worldServer().switchCertificate(certs + "/server.pem", certs + "/server.key"));
       expectRecovered(f);
     }},
};

class Faults : public ::testing::TestWithParam<scenario> {};

TEST_P(Faults, EveryCommandAnsweredOnceAndTheClientRecovers) {
  loginFlow f;
  resp_LoginResultBean resp = f.login(10);
  ASSERT_EQ(resp.code, 0) << resp.what;
  GetParam().run(f);
  worldServer().script().clearAll();
}

INSTANTIATE_TEST_SUITE_P(Server, Faults, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<scenario>& info) {
                           return std::string(info.param.name);
                         });

TEST(FaultsAtLogin, ARefusedLoginLeavesTheClientSignedOut) {
  loginFlow f;
  worldServer().script().code("login_im", 1001);
  resp_LoginResultBean resp = f.login(20);
  EXPECT_EQ(resp.code, 1001);
  EXPECT_EQ(resp.localID, 20);
  EXPECT_TRUE(f.waitLoginsDone());
  EXPECT_NE(f.state(), enetState_Worker);
  // A command of a signed-in user is refused, answered once.
  post(f, 21);
  expectOneAnswer(f, 21);
  EXPECT_EQ(f.host.of(logic_cmd_setOLtype).back().code, -1);
  EXPECT_EQ(f.calls(kCall), 0u);
}

}  // namespace
}  // namespace logintest

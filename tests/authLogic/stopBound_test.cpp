// A host frees its client whatever the server does: uninitClient returns
// once the jobs still running have ended at their next step or call, with
// nothing left waiting on the server:
// - about 3 s into the large account's synchronisation, against a server
//   that holds every answer a second and against one that trickles its
//   bodies;
// - while a catch-up pull waits for room in the full "notify" channel;
// - with host commands queued on "other" (dropped and answered), and
//   queued behind a held call while the host's ring is full (each
//   answered once before the stop returns);
// - while a command's call is in flight (it is answered once, and never
//   sent again);
// - signed in and idle (with the process's CPU time while idle);
// - in the waits that only a stop can end - a TLS record stalled in the
//   middle of a call's answer and of a poll's, a pre-login to an address
//   that drops SYNs, a burst of pushed messages queued behind a held
//   callback, a name lookup that does not answer for the pre-login, a
//   download, an upload, the push listener's connect (also when the
//   channel starts again after its connection ended) and a call's connect
//   - by uninitClient and by the exit of a host's process;
// - fifty times during name lookups that do not answer (what the stops
//   leave behind keeps its bound);
// - while a wake-up waits for the network to settle.
// Each case prints how long uninitClient took; the cases themselves wait on
// events and assert what the stop leaves behind, never a time.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "APNotify.h"
#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recMessage.h"
#include "cmd/recProfile.h"
#include "common/clockOffset.h"
#include "core/dispatchMgr.h"
#include "core/errCode.h"
#include "core/sdkClient.h"
#include "core/torvane.h"
#include "dbMgr/dbTestSupport.h"
#include "net/reqChannel.h"
#include "net/transport/nameLookup.h"
#include "support/childProcess.h"
#include "support/hostFileRequest.h"
#include "support/loginWorld.h"
#include "support/seedGenerator.h"
#include "support/stalledLookup.h"
#include "support/synDrop.h"
#include "support/tcpRelay.h"
#include "support/todaysLog.h"
#include "support/waitUntil.h"

namespace logintest {
namespace {

using namespace imsdk;

// Only ends a hang: a stop that is not bounded takes many minutes.
const int kHangMs = 120000;
const int kStopWaitMs = 20000;

size_t serverCalls() { return worldServer().log().calls().size(); }

// uninitClient of a flow's client on a thread of its own.
class stopper {
 public:
  explicit stopper(loginFlow& f)
      : m_began(std::chrono::steady_clock::now()), m_thread([this, &f] {
          f.stopClient();
          std::lock_guard<std::mutex> g(m_lock);
          m_tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - m_began)
                         .count();
          m_done = true;
          m_returned.notify_all();
        }) {}
  ~stopper() {
    // A stop that hangs is left behind: the case has failed already.
    if (returned(0)) {
      m_thread.join();
    } else {
      m_thread.detach();
    }
  }
  stopper(const stopper&) = delete;
  stopper& operator=(const stopper&) = delete;

  // True once uninitClient returned (waiting at most timeoutMs).
  bool returned(int timeoutMs) {
    std::unique_lock<std::mutex> g(m_lock);
    return m_returned.wait_for(g, std::chrono::milliseconds(timeoutMs),
                               [&] { return m_done; });
  }
  long long tookMs() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_tookMs;
  }
  // Reports the time uninitClient took under the case's name.
  void report(const char* what) {
    std::lock_guard<std::mutex> g(m_lock);
    std::printf("[ stop ] %s: uninitClient returned after %lld ms\n", what,
                static_cast<long long>(m_tookMs));
    ::testing::Test::RecordProperty("uninitClientMs", std::to_string(m_tookMs));
  }

 private:
  std::chrono::steady_clock::time_point m_began;
  std::mutex m_lock;
  std::condition_variable m_returned;
  bool m_done = false;
  long long m_tookMs = 0;
  std::thread m_thread;
};

// ---- the large account's synchronisation --------------------------------------------

// The server holds each answer a second until the synchronisation is past
// its first steps; from then on it answers every call as rule says, and
// the client stops once the first such call arrived.
struct slowServer {
  const char* name;
  imtest::callRule rule;
};

imtest::callRule heldASecond() {
  imtest::callRule r;
  r.delayMs = 1000;
  return r;
}

imtest::callRule trickled() {
  imtest::callRule r;
  r.trickleMs = 100;
  return r;
}

const slowServer kSlowServers[] = {
    {"HoldsEachAnswerASecond", heldASecond()},
    {"TricklesEachAnswer", trickled()},
};

class stopDuringTheSync : public ::testing::TestWithParam<slowServer> {};

TEST_P(stopDuringTheSync, EndsTheSyncAtItsNextCall) {
  loginFlow f;
  const std::string login = f.login_ + "-large";
  const imtest::seedResult seeded = worldServer().state().with([&](imtest::serviceData& d) {
    return imtest::seedGenerator(d).seed(imtest::seedGenerator::large(login, kPassword));
  });
  ASSERT_NE(seeded.userID, 0);
  f.login_ = login;
  f.user = seeded.userID;
  ASSERT_EQ(f.login(1).code, 0);
  worldServer().script().set("*", heldASecond());
  const size_t atLogin = serverCalls();
  ASSERT_TRUE(imtest::waitUntil([&] { return serverCalls() >= atLogin + 3; }, kStopWaitMs));
  worldServer().script().set("*", GetParam().rule);
  const size_t atRule = serverCalls();
  ASSERT_TRUE(imtest::waitUntil([&] { return serverCalls() > atRule; }, kStopWaitMs));
  ASSERT_TRUE(f.logic()->isUpdateData());  // the synchronisation still runs

  const size_t atStop = serverCalls();
  stopper stop(f);
  ASSERT_TRUE(stop.returned(kHangMs));
  stop.report(GetParam().name);
  // At most the call in flight and one that began before the stop was said:
  // the loops of the synchronisation made no call after it.
  EXPECT_LE(serverCalls(), atStop + 2);
  worldServer().script().clearAll();
}

INSTANTIATE_TEST_SUITE_P(Servers, stopDuringTheSync, ::testing::ValuesIn(kSlowServers),
                         [](const ::testing::TestParamInfo<slowServer>& info) {
                           return std::string(info.param.name);
                         });

// ---- a catch-up pull --------------------------------------------------------------------

// The "notify" worker stands still and the listener has filled its
// channel; the host switches the listener off and the wake-up's catch-up
// pull (on "net") fetches what the server still keeps: it waits for room
// in the full channel. The stop ends that wait (the server keeps the
// notification) instead of letting it last while the channels stop; what
// the stopped channel held is given back.
TEST(stopDuringAPull, APullWaitingForRoomInTheNotifyChannelEnds) {
  loginFlow f;
  const int64_t peer = worldServer().addAccount(f.login_ + "-peer", kPassword);
  ASSERT_EQ(f.login(1).code, 0);
  ASSERT_TRUE(f.waitSynced());
  ASSERT_TRUE(imtest::waitUntil([&] { return !f.logic()->isUpdateData(); }, kStopWaitMs));
  dispatchMgr* d = static_cast<sdkClient*>(f.client)->dispatcher();
  d->pauseChannel(d->regMsgchannle("notify", nullptr, nullptr, 0), true);
  for (int64_t id = 1; id <= dispatchMgr::kRingSize + 2; id++) {
    worldServer().push(f.user, "notifySendMessage",
                       &com::yox::im::ap::APNotifyClient::send_notifySendMessage,
                       textMessage(peer, f.user, 7000 + id));
  }
  const char* const full = "notify channel full, waiting for a slot";
  ASSERT_TRUE(f.waitLogged(full, 1, kHangMs));
  int off = 0;
  ASSERT_EQ(setConfig(f.id, cfg_notifyStatus, &off), 1);
  ASSERT_TRUE(
      imtest::waitUntil([&] { return !f.client->getNetMgr()->isNotifyRun(); }, kStopWaitMs));
  clockOffset::advance(121000);  // past the spacing of wake-ups
  f.postBare(logic_cmd_wakeUpStart);
  ASSERT_TRUE(f.waitLogged(full, 2, kStopWaitMs));

  stopper stop(f);
  ASSERT_TRUE(stop.returned(kHangMs));
  stop.report("PullWaitingForRoom");
  EXPECT_GE(f.logged("not posted"), 2u);
  EXPECT_GE(f.logged("dropped at stop"), static_cast<size_t>(dispatchMgr::kRingSize));
}

// ---- jobs queued on "other" ------------------------------------------------------------

// Host commands queued on "other" when the client stops (its workers stand
// still) are dropped, not run: each is answered once, with err_sdk_cancle,
// and its record goes back.
TEST(stopWithQueuedJobs, QueuedCommandsOfOtherAreAnsweredAsCancelled) {
  loginFlow f;
  ASSERT_EQ(f.login(1).code, 0);
  ASSERT_TRUE(f.waitSynced());
  ASSERT_TRUE(imtest::waitUntil([&] { return !f.logic()->isUpdateData(); }, kStopWaitMs));
  dispatchMgr* d = static_cast<sdkClient*>(f.client)->dispatcher();
  d->pauseChannel(d->regMsgchannle("other", nullptr, nullptr, 0), true);
  const long long kFirst = 61;
  const long long kLast = 63;
  for (long long localID = kFirst; localID <= kLast; localID++) {
    req_msgGlobalSearch req;
    req.localID = localID;
    req.key = "queued";
    clockOffset::advance(1000);
    ASSERT_GT(sendRequest(f.id, logic_cmd_msgGlobalSearch, &req, sizeof(req), nullptr), 0);
  }
  // On their way through the "request" channel, which stops before "other"
  // does: each reaches "other" before the stop does.
  ASSERT_TRUE(f.waitLogged("onRequest msg = 121 start", 3, kStopWaitMs));

  stopper stop(f);
  ASSERT_TRUE(stop.returned(kHangMs));
  const std::vector<hostEvent> answers = f.host.of(logic_cmd_msgGlobalSearch);
  ASSERT_EQ(answers.size(), static_cast<size_t>(kLast - kFirst + 1));
  for (size_t i = 0; i < answers.size(); i++) {
    EXPECT_EQ(answers[i].localID, kFirst + static_cast<long long>(i));
    EXPECT_EQ(answers[i].code, static_cast<int>(err_sdk_cancle));
  }
  EXPECT_EQ(f.logged("dropped at stop, msg = 121"), 3u);
}

// The host holds its callback and its ring is full when the client stops
// with commands queued behind a call the server holds: every command is
// answered once before uninitClient returns - the call in flight as it
// ends, the queued ones as cancelled - none lost for want of a slot.
TEST(stopWithQueuedJobs, CommandsQueuedWhenAStopMeetsAFullRingAreAnsweredBeforeItReturns) {
  const int kQueued = 200;
  loginFlow f;
  ASSERT_EQ(f.login(1).code, 0);
  ASSERT_TRUE(f.waitSynced());
  ASSERT_TRUE(imtest::waitUntil([&] { return !f.logic()->isUpdateData(); }, kStopWaitMs));
  imtest::callRule held;
  held.times = 1;
  worldServer().script().hold("getNoDisturbMode", held);
  f.host.hold();
  auto* client = static_cast<sdkClient*>(f.client);
  for (int i = 0; i < dispatchMgr::kRingSize + 1; ++i)
    ASSERT_GT(client->offerReponse(logic_cmd_wakeUpfinish, nullptr, 0), 0);
  for (int i = 0; i <= kQueued; ++i) {
    _sdkcmd_base req;
    req.localID = 5000 + i;
    ASSERT_GT(sendRequest(f.id, logic_cmd_getNoDisturbMode, &req, sizeof(req), nullptr), 0);
  }
  ASSERT_TRUE(f.waitCalls("getNoDisturbMode", 1, kStopWaitMs));
  ASSERT_TRUE(f.waitLogged("transCmdToNet msg = 95", kQueued + 1, kStopWaitMs));

  stopper stop(f);
  // The queued commands come to their end while the host still holds its
  // callback (dropped by the stop, or run and their answers refused); the
  // stop delivers what it holds once the host goes on.
  const bool ended = imtest::waitUntil(
      [&] {
        return f.logged("dropped at stop, msg = 95") +
                   f.logged("reponse msg = 95 dropped: the client is stopping") >=
               static_cast<size_t>(kQueued);
      },
      kStopWaitMs);
  f.host.letGo();
  ASSERT_TRUE(ended);
  ASSERT_TRUE(stop.returned(kHangMs));
  worldServer().script().letGo();
  std::map<long long, std::vector<int>> answers;
  for (const hostEvent& e : f.host.of(logic_cmd_getNoDisturbMode))
    answers[e.localID].push_back(e.code);
  ASSERT_EQ(answers.size(), static_cast<size_t>(kQueued + 1));
  for (int i = 0; i <= kQueued; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(answers[5000 + i].size(), 1u);
    if (i != 0) {
      EXPECT_EQ(answers[5000 + i][0], static_cast<int>(err_sdk_cancle));
    }
  }
  EXPECT_EQ(f.logged("dropped: the client is stopping"), 0u);
  worldServer().script().clearAll();
}

// ---- a wake-up's pause -----------------------------------------------------------------

// A wake-up waits a moment for the network to settle before it looks at the
// connection: the stop ends that wait, and the wake-up finishes there
// without looking further.
TEST(stopDuringAWakeUp, TheStopEndsTheWakeUpsPause) {
  loginFlow f;
  ASSERT_EQ(f.login(1).code, 0);
  ASSERT_TRUE(f.waitSynced());
  ASSERT_TRUE(imtest::waitUntil([&] { return !f.logic()->isUpdateData(); }, kStopWaitMs));
  int dark = 0;
  ASSERT_EQ(setConfig(f.id, cfg_screenStatus, &dark), 1);
  clockOffset::advance(121000);  // past the spacing of wake-ups
  f.postBare(logic_cmd_wakeUpStart);
  ASSERT_TRUE(f.waitLogged("cmd_wakeUp BEGIN", 1, kStopWaitMs));

  stopper stop(f);
  ASSERT_TRUE(stop.returned(kHangMs));
  stop.report("WakeUpPause");
  EXPECT_EQ(f.logged("cmd_wakeUp END"), 1u);
  EXPECT_EQ(f.logged("cmd_wakeUp屏幕暗"), 0u);
}

// ---- a call in flight -----------------------------------------------------------------

// The call behind the online-type command, held by the server: the stop
// releases it, the command is answered once and the call is neither
// retried nor probed for, though a probe would be due.
TEST(stopDuringACall, TheCallInFlightIsReleasedAndNeverSentAgain) {
  const char* const call = "iosSetOnlineType";
  loginFlow f;
  ASSERT_EQ(f.login(1).code, 0);
  ASSERT_TRUE(f.waitSynced());
  imtest::callRule held;
  worldServer().script().hold(call, held);
  const size_t before = f.calls(call);
  clockOffset::advance(11000);  // past the spacing of probes
  req_setOLtype req;
  req.localID = 41;
  req.type = 1;
  ASSERT_GT(sendRequest(f.id, logic_cmd_setOLtype, &req, sizeof(req), nullptr), 0);
  ASSERT_TRUE(f.waitCalls(call, before + 1, kStopWaitMs));

  stopper stop(f);
  ASSERT_TRUE(stop.returned(kHangMs));
  stop.report("CallInFlight");
  worldServer().script().letGo();
  EXPECT_EQ(f.calls(call), before + 1);
  size_t answers = 0;
  for (const hostEvent& e : f.host.of(logic_cmd_setOLtype)) answers += e.localID == 41 ? 1 : 0;
  EXPECT_EQ(answers, 1u);
  worldServer().script().clearAll();
}

// ---- waits that only the stop can end ---------------------------------------------------

// The names the pre-login names the servers by (each stands for
// 127.0.0.1), which a case makes stall (stalledLookup); the pre-login
// server's own name, under which a login finds it.
const char kServerName[] = "localhost";
const char kFileName[] = "files.lookup.test";
const char kPreLoginName[] = "prelogin.lookup.test";

// Where the stops below find their client: the service and push ports are
// reached through relays that can stall the server's bytes in the middle of
// a TLS record, and a port whose SYNs go unanswered stands in for a silent
// pre-login server. The pre-login names the relays, the server by name and
// an upload address, while the rig lives.
struct stopRig {
  stopRig() : service(worldServer().servicePort()), push(worldServer().pushPort()) {
    std::string body = worldServer().preLogin().replyText();
    replacePort(body, "LoginPort", worldServer().servicePort(), service.port());
    replacePort(body, "PushPort", worldServer().pushPort(), push.port());
    replaceAll(body, "\"OutterIP\":\"127.0.0.1\"",
               std::string("\"OutterIP\":\"") + kServerName + "\"");
    replaceAll(body, "\"UpURL\":\"\"", "\"UpURL\":\"" + fileBase() + "\"");
    worldServer().preLogin().setBody(body);
  }
  ~stopRig() {
    worldServer().preLogin().setBody(std::nullopt);
    imtest::stalledLookup::letGo();
  }
  static void replacePort(std::string& body, const char* key, int from, int to) {
    const std::string was = std::string("\"") + key + "\":\"" + std::to_string(from) + "\"";
    const size_t at = body.find(was);
    ASSERT_NE(at, std::string::npos) << body;
    body.replace(at, was.size(),
                 std::string("\"") + key + "\":\"" + std::to_string(to) + "\"");
  }
  static void replaceAll(std::string& body, const std::string& from, const std::string& to) {
    size_t replaced = 0;
    for (size_t at = body.find(from); at != std::string::npos; at = body.find(from, at)) {
      body.replace(at, from.size(), to);
      at += to.size();
      ++replaced;
    }
    ASSERT_NE(replaced, 0u) << body;
  }
  // A file server's address under its name. Nothing is fetched from it:
  // the lookup of its name stalls first.
  static std::string fileBase() {
    return std::string("http://") + kFileName + ":" +
           std::to_string(worldServer().preLoginPort());
  }
  stopRig(const stopRig&) = delete;
  stopRig& operator=(const stopRig&) = delete;

  imtest::tcpRelay service;
  imtest::tcpRelay push;
  imtest::synDrop silent;
};

// What a scenario asks of the host it stops: a client of this process
// (stopped by uninitClient) or a host process of its own (stopped by its
// exit).
class stopHostDriver {
 public:
  virtual ~stopHostDriver() = default;
  virtual int64_t user() = 0;
  virtual void call(int64_t userID) = 0;
  // Posts a login whose pre-login goes to area.
  virtual void login(const std::string& area) = 0;
  // Posts a download of url (118), an upload of a file of its own (37).
  virtual void download(const std::string& url) = 0;
  virtual void upload() = 0;
  virtual void pauseNotify(bool on) = 0;
  virtual void hold(bool on) = 0;
  // Lookups of name stall from now on, once the next passing of them have
  // passed; true once one stalls.
  virtual void stallLookups(const std::string& name, int passing) = 0;
  virtual bool lookupStalls() = 0;
  // Moves the engine's clock on.
  virtual void advanceClock(int ms) = 0;
  // Lines of the host's log that contain text.
  virtual size_t logged(const std::string& text) = 0;
};

// An account of its own for each use, also when the cases run in one
// process.
std::string freshLogin(const std::string& prefix) {
  static std::atomic<int> next{0};
  return prefix + "-" + std::to_string(next++);
}

// Notifications the server still holds for the user's sessions.
int64_t pendingFor(int64_t user) {
  const std::vector<int64_t> sessions =
      worldServer().state().with([&](imtest::serviceData& d) { return d.sessionsOf(user); });
  int64_t pending = 0;
  for (int64_t s : sessions)
    pending += worldServer().hub().pending(s, worldServer().hub().lastCursor(s));
  return pending;
}

// Polls of the user's sessions that the server holds now.
int heldPolls(int64_t user) {
  const std::vector<int64_t> sessions =
      worldServer().state().with([&](imtest::serviceData& d) { return d.sessionsOf(user); });
  int held = 0;
  for (int64_t s : sessions) held += worldServer().hub().held(s);
  return held;
}

// Bytes of a stalled answer the relay passes on: a record's header and the
// start of its body.
const size_t kPartOfARecord = 9;
// The pause between the bytes of a trickled answer, and the bytes that
// pass so before the stop: the engine reads inside the record by then.
const int kDripMs = 1000;
const int kDrips = 2;
// Messages queued on the "notify" channel when a stop comes.
const int kQueuedMessages = 300;

// The push connection ends and the listener leaves; past the check
// timer's period (30 s) the channel starts again, while lookups of the
// server stall once passing of them have passed. True once one stalls.
bool reachPushRestart(stopRig& rig, stopHostDriver& host, int passing) {
  if (!imtest::waitUntil([&] { return heldPolls(host.user()) > 0; }, kStopWaitMs))
    return false;
  // The push server goes away: the held poll is cut, and the listener's
  // try after its wait is refused, so it leaves for the check to restart.
  const size_t errors = host.logged("notify other error");
  const size_t quits = host.logged("notify quit!!!!");
  rig.push.refuse();
  rig.push.cutAll();
  if (!imtest::waitUntil([&] { return host.logged("notify other error") > errors; },
                         kStopWaitMs))
    return false;
  host.advanceClock(11000);
  if (!imtest::waitUntil([&] { return host.logged("notify quit!!!!") > quits; }, kStopWaitMs))
    return false;
  host.stallLookups(kServerName, passing);
  host.advanceClock(31000);
  return host.lookupStalls();
}

struct stopScenario {
  const char* name;
  bool signIn;
  // Brings the host to the wait the stop must end; false when it did not
  // get there.
  bool (*reach)(stopRig& rig, stopHostDriver& host);
  // After the stop: what shows that the stop ended the wait, rather than
  // the wait its own time-out (beside the bound the stop returned within).
  void (*check)(stopRig& rig, stopHostDriver& host);
};

const stopScenario kStopScenarios[] = {
    {"CallStalledInARecord", true,
     [](stopRig& rig, stopHostDriver& host) {
       // A byte now and then: no single read waits as long as the
       // call's own time-out.
       rig.service.stallAfter(kPartOfARecord, kDripMs);
       host.call(host.user());
       return imtest::waitUntil([&] { return rig.service.dripped() >= kDrips; }, kStopWaitMs);
     },
     [](stopRig&, stopHostDriver&) {}},
    {"PollStalledInARecord", true,
     [](stopRig& rig, stopHostDriver& host) {
       // The stall cuts the answer of a poll the server holds, not a
       // handshake.
       if (!imtest::waitUntil([&] { return heldPolls(host.user()) > 0; }, kStopWaitMs))
         return false;
       rig.push.stallAfter(kPartOfARecord, kDripMs);
       const int64_t peer = worldServer().addAccount(freshLogin("stalled-peer"), kPassword);
       worldServer().push(host.user(), "notifySendMessage",
                          &com::yox::im::ap::APNotifyClient::send_notifySendMessage,
                          textMessage(peer, host.user(), 8801));
       return imtest::waitUntil([&] { return rig.push.dripped() >= kDrips; }, kStopWaitMs);
     },
     [](stopRig&, stopHostDriver& host) { EXPECT_EQ(host.logged("notify timeout"), 0u); }},
    {"PreLoginToASilentAddress", false,
     [](stopRig& rig, stopHostDriver& host) {
       host.login(rig.silent.address());
       const std::string url = "url = http://" + rig.silent.address();
       return imtest::waitUntil([&] { return host.logged(url) > 0; }, kStopWaitMs);
     },
     [](stopRig& rig, stopHostDriver& host) {
       // The first attempt ended at the stop: no second one began.
       EXPECT_EQ(host.logged("url = http://" + rig.silent.address()), 1u);
     }},
    {"HeldCallbackDuringAPushBurst", true,
     [](stopRig&, stopHostDriver& host) {
       host.hold(true);
       host.pauseNotify(true);
       const int64_t peer = worldServer().addAccount(freshLogin("burst-peer"), kPassword);
       for (int i = 0; i < kQueuedMessages; ++i)
         worldServer().push(host.user(), "notifySendMessage",
                            &com::yox::im::ap::APNotifyClient::send_notifySendMessage,
                            textMessage(peer, host.user(), 8900 + i));
       const bool queued =
           imtest::waitUntil([&] { return pendingFor(host.user()) == 0; }, kHangMs);
       // The host goes on, the "notify" worker stays behind its burst: the
       // stop finds the burst still queued, whatever the schedule.
       host.hold(false);
       return queued;
     },
     [](stopRig&, stopHostDriver& host) {
       // The stop dropped the burst instead of storing it first.
       EXPECT_GE(host.logged("dropped at stop"), 1u);
     }},
    // A resolver that does not answer: libcurl's lookups (pre-login,
    // download, upload) and the TLS socket's (the push listener's connect,
    // a call's connect) stall far longer than the stop's bound.
    {"PreLoginLookupStalled", false,
     [](stopRig&, stopHostDriver& host) {
       host.stallLookups(kPreLoginName, 0);
       host.login(std::string(kPreLoginName) + ":" +
                  std::to_string(worldServer().preLoginPort()));
       return host.lookupStalls();
     },
     [](stopRig&, stopHostDriver& host) {
       // The first attempt ended at the stop: no second one began.
       EXPECT_EQ(host.logged(std::string("url = http://") + kPreLoginName), 1u);
     }},
    {"DownloadLookupStalled", true,
     [](stopRig& rig, stopHostDriver& host) {
       host.stallLookups(kFileName, 0);
       host.download(rig.fileBase() + "/pub/stalled.txt");
       return host.lookupStalls();
     },
     [](stopRig&, stopHostDriver&) {}},
    {"UploadLookupStalled", true,
     [](stopRig&, stopHostDriver& host) {
       host.stallLookups(kFileName, 0);
       host.upload();
       return host.lookupStalls();
     },
     [](stopRig&, stopHostDriver&) {}},
    {"PushConnectLookupStalled", true,
     [](stopRig&, stopHostDriver& host) {
       // The held poll ends with a push; the listener's next connect
       // looks the server up.
       if (!imtest::waitUntil([&] { return heldPolls(host.user()) > 0; }, kStopWaitMs))
         return false;
       host.stallLookups(kServerName, 0);
       const int64_t peer = worldServer().addAccount(freshLogin("lookup-peer"), kPassword);
       worldServer().push(host.user(), "notifySendMessage",
                          &com::yox::im::ap::APNotifyClient::send_notifySendMessage,
                          textMessage(peer, host.user(), 8701));
       return host.lookupStalls();
     },
     [](stopRig&, stopHostDriver&) {}},
    // The push connection ends (the server drops it) and the listener
    // leaves; the check timer starts the channel again: the start's probe
    // of the server, or (once the probe has passed) the new listener's
    // connect, looks the server up.
    {"PushRestartProbeLookupStalled", true,
     [](stopRig& rig, stopHostDriver& host) { return reachPushRestart(rig, host, 0); },
     [](stopRig&, stopHostDriver&) {}},
    {"PushRestartConnectLookupStalled", true,
     [](stopRig& rig, stopHostDriver& host) { return reachPushRestart(rig, host, 1); },
     [](stopRig&, stopHostDriver& host) {
       // The stop cut the new listener's connect.
       EXPECT_GE(host.logged("notify other error 4 connect: stopped"), 1u);
     }},
    {"CallConnectLookupStalled", true,
     [](stopRig&, stopHostDriver& host) {
       // Past the idle time (120 s) the call opens a new connection.
       host.stallLookups(kServerName, 0);
       host.advanceClock(121000);
       host.call(host.user());
       return host.lookupStalls();
     },
     [](stopRig&, stopHostDriver&) {}},
};

std::string scenarioName(const ::testing::TestParamInfo<stopScenario>& info) {
  return info.param.name;
}

// A client of this process.
class flowDriver : public stopHostDriver {
 public:
  explicit flowDriver(loginFlow& f) : m_flow(f) {}
  int64_t user() override { return m_flow.user; }
  void call(int64_t userID) override {
    req_getUserFromID req;
    req.localID = 7;
    req.userid = userID;
    m_flow.post(logic_cmd_getUser, req, sizeof(req));
  }
  void login(const std::string& area) override {
    req_LoginParamBean req = m_flow.request(8);
    req.area = area;
    m_flow.post(logic_cmd_login, req, sizeof(req));
  }
  void download(const std::string& url) override {
    req_downloadFile req = imtest::hostDownloadRequest(9, url, m_files.file("download.txt"));
    m_flow.post(logic_cmd_downloadFile, req, sizeof(req));
  }
  void upload() override {
    const std::string source = m_files.file("upload.txt");
    std::ofstream(source) << "upload";
    req_sendFiles send = imtest::hostUploadRequest(10, source);
    m_flow.post(logic_cmd_sendFiles, send, sizeof(send));
  }
  void pauseNotify(bool on) override {
    dispatchMgr* d = static_cast<sdkClient*>(m_flow.client)->dispatcher();
    d->pauseChannel(d->regMsgchannle("notify", nullptr, nullptr, 0), on);
  }
  void hold(bool on) override {
    if (on)
      m_flow.host.hold();
    else
      m_flow.host.letGo();
  }
  size_t logged(const std::string& text) override { return m_flow.logged(text); }
  void stallLookups(const std::string& name, int passing) override {
    imtest::stalledLookup::stall(name, passing);
  }
  bool lookupStalls() override {
    return imtest::waitUntil([] { return imtest::stalledLookup::stalled() > 0; }, kStopWaitMs);
  }
  void advanceClock(int ms) override { clockOffset::advance(ms); }

 private:
  loginFlow& m_flow;
  dbtest::TempDir m_files;
};

class stopEndsEveryWait : public ::testing::TestWithParam<stopScenario> {};

// uninitClient ends the wait within its bound: it returns while the relay
// still stalls and the silent address still answers nothing.
TEST_P(stopEndsEveryWait, UninitClientEndsIt) {
  const stopScenario& s = GetParam();
  loginFlow f;  // (it resets the pre-login's reply)
  stopRig rig;
  flowDriver host(f);
  if (s.signIn) {
    ASSERT_EQ(f.login(1).code, 0);
    ASSERT_TRUE(f.waitSynced());
    ASSERT_TRUE(imtest::waitUntil([&] { return !f.logic()->isUpdateData(); }, kStopWaitMs));
  }
  ASSERT_TRUE(s.reach(rig, host));
  stopper stop(f);
  ASSERT_TRUE(stop.returned(kStopWaitMs));
  stop.report(s.name);
  s.check(rig, host);
  rig.service.resume();
  rig.push.resume();
}

// A host process of its own, told what to do line by line (stopHost); its
// log is the day file of its own root.
class childDriver : public stopHostDriver {
 public:
  // The host signs in at area (signIn).
  childDriver(const std::string& root, const std::string& area, const std::string& login,
              int64_t user, bool signIn)
      : m_root(root),
        m_user(user),
        m_child({IMTEST_STOP_HOST, root, area, login, kPassword, signIn ? "yes" : "no"}) {}
  bool ready() { return m_child.started() && m_child.waitLine("ready", kHangMs); }
  int64_t user() override { return m_user; }
  void call(int64_t userID) override { ask("call " + std::to_string(userID), "posted"); }
  void login(const std::string& area) override { ask("login " + area, "posted"); }
  void download(const std::string& url) override {
    ask("download " + url + " " + m_root + "download.txt", "posted");
  }
  void upload() override { ask("upload " + m_root + "upload.txt", "posted"); }
  void pauseNotify(bool on) override {
    ask(on ? "pause" : "resume", on ? "paused" : "resumed");
  }
  void hold(bool on) override { ask(on ? "hold" : "letgo", on ? "held" : "let go"); }
  void stallLookups(const std::string& name, int passing) override {
    ask("stall " + name + " " + std::to_string(passing), "stalling");
  }
  bool lookupStalls() override {
    return m_child.tell("stalled?") && m_child.waitLine("stalled", kHangMs);
  }
  void advanceClock(int ms) override { ask("advance " + std::to_string(ms), "advanced"); }
  size_t logged(const std::string& text) override {
    size_t n = 0;
    std::string line;
    std::ifstream in(dayFile());
    while (std::getline(in, line)) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  // Tells the child to return from main; true when it ended within ms with
  // status 0.
  bool exitWithin(int ms) {
    m_child.tell("exit");
    int status = 0;
    if (!m_child.waitExit(ms, &status)) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  const std::string& last() const { return m_child.last; }

 private:
  void ask(const std::string& line, const std::string& answer) {
    ASSERT_TRUE(m_child.tell(line));
    ASSERT_TRUE(m_child.waitLine(answer, kHangMs)) << m_child.last;
  }
  std::string dayFile() const { return imtest::todaysLog(m_root); }

  std::string m_root;
  int64_t m_user;
  imtest::childProcess m_child;
};

// The process's exit ends the wait within its bound as well: the host
// returns from main while the relay still stalls and the silent address
// still answers nothing, and its process ends, cleanly.
TEST_P(stopEndsEveryWait, TheProcessExitEndsIt) {
  const stopScenario& s = GetParam();
  stopRig rig;
  dbtest::TempDir root;
  const std::string login = freshLogin(std::string("exit-") + s.name);
  const int64_t user = worldServer().addAccount(login, kPassword);
  childDriver host(root.path() + "/", worldServer().preLoginAddress(), login, user, s.signIn);
  ASSERT_TRUE(host.ready()) << host.last();
  ASSERT_TRUE(s.reach(rig, host));
  const auto began = std::chrono::steady_clock::now();
  ASSERT_TRUE(host.exitWithin(kStopWaitMs)) << host.last();
  std::printf("[ exit ] %s: the host's process ended %lld ms after main returned\n", s.name,
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - began)
                                         .count()));
  s.check(rig, host);
  rig.service.resume();
  rig.push.resume();
}

INSTANTIATE_TEST_SUITE_P(Waits, stopEndsEveryWait, ::testing::ValuesIn(kStopScenarios),
                         scenarioName);

// ---- stops during name lookups that do not answer ---------------------------------------

// Entries of a folder of /proc/self: the process's threads ("task"), its
// open descriptors ("fd").
size_t entriesOf(const char* folder) {
  size_t n = 0;
  if (DIR* dir = opendir(folder)) {
    while (const dirent* e = readdir(dir)) n += e->d_name[0] != '.' ? 1 : 0;
    closedir(dir);
  }
  return n - (std::string(folder) == "/proc/self/fd" ? 1 : 0);  // the one read here
}

// What each round of the case below posts on a fresh client: a request
// whose first step looks a name up, and the name.
struct lookupStep {
  const char* name;
  const char* stalled;
  void (*post)(loginFlow& f, int round, const std::string& folder);
};

const lookupStep kLookupSteps[] = {
    // The login's call of the service, its name named by the pre-login.
    {"LoginCall", kServerName,
     [](loginFlow& f, int round, const std::string&) {
       req_LoginParamBean req = f.request(100 + round);
       f.post(logic_cmd_login, req, sizeof(req));
     }},
    // The pre-login's request, to the pre-login server by name.
    {"PreLogin", kPreLoginName,
     [](loginFlow& f, int round, const std::string&) {
       req_LoginParamBean req = f.request(100 + round);
       req.area =
           std::string(kPreLoginName) + ":" + std::to_string(worldServer().preLoginPort());
       f.post(logic_cmd_login, req, sizeof(req));
     }},
    // A download (it runs signed out) from a file server by name.
    {"Download", kFileName,
     [](loginFlow& f, int round, const std::string& folder) {
       req_downloadFile req = imtest::hostDownloadRequest(
           100 + round, stopRig::fileBase() + "/pub/stalled.txt", folder + "download.txt");
       f.post(logic_cmd_downloadFile, req, sizeof(req));
     }},
};

std::string lookupStepName(const ::testing::TestParamInfo<lookupStep>& info) {
  return info.param.name;
}

class stopDuringALookup : public ::testing::TestWithParam<lookupStep> {};

// Clients one after the other post a request whose first step looks a name
// up while the resolver answers nothing, and are stopped during that
// lookup (or its wait for a lookup thread). Every stop leaves its lookup
// behind, yet the process keeps at most nameLookup::kThreads more threads
// and descriptors than before, however many stops came, whoever looked
// the name up; once the resolver answers, they end.
TEST_P(stopDuringALookup, StopsLeaveAtMostTheBoundOfLookupsBehind) {
  const lookupStep& step = GetParam();
  const int kStops = 50;
  loginFlow f;
  stopRig rig;
  dbtest::TempDir files;
  // Each round's client is made as this one was: a round leaves only what
  // its stop left behind.
  f.restartClient();
  const size_t threads = entriesOf("/proc/self/task");
  const size_t descriptors = entriesOf("/proc/self/fd");
  imtest::stalledLookup::stall(step.stalled);
  for (int i = 0; i < kStops; ++i) {
    const int stalled = imtest::stalledLookup::stalled();
    step.post(f, i, files.path() + "/");
    ASSERT_TRUE(imtest::waitUntil(
        [&] {
          return imtest::stalledLookup::stalled() > stalled || nameLookup::waiting() > 0;
        },
        kStopWaitMs))
        << "stop " << i;
    f.restartClient();
  }
  const auto within = [&] {
    return entriesOf("/proc/self/task") <= threads + nameLookup::kThreads &&
           entriesOf("/proc/self/fd") <= descriptors + nameLookup::kThreads;
  };
  // What a stop lets go ends at its next step; the lookups stay.
  const bool bounded = imtest::waitUntil(within, kStopWaitMs);
  std::printf("[ lookups ] %s: %d stops during a lookup: %zd threads, %zd descriptors more\n",
              step.name, kStops, static_cast<ssize_t>(entriesOf("/proc/self/task") - threads),
              static_cast<ssize_t>(entriesOf("/proc/self/fd") - descriptors));
  EXPECT_TRUE(bounded);
  EXPECT_LE(imtest::stalledLookup::stalled(), nameLookup::kThreads);
  imtest::stalledLookup::letGo();
  EXPECT_TRUE(imtest::waitUntil([] { return nameLookup::running() == 0; }, kStopWaitMs));
}

INSTANTIATE_TEST_SUITE_P(Steps, stopDuringALookup, ::testing::ValuesIn(kLookupSteps),
                         lookupStepName);

// ---- a login behind a name lookup that does not answer ------------------------------------

// The pre-login names the service by a name whose lookup does not answer:
// the login waits for it no longer than the connect time-out, on the
// engine's clock, and is answered -1 (no server reached), as when the name
// does not resolve; the lookup is left behind.
TEST(loginBehindALookup, IsAnsweredOnceTheConnectTimeOutHasPassed) {
  loginFlow f;
  stopRig rig;
  imtest::stalledLookup::stall(kServerName);
  req_LoginParamBean req = f.request(31);
  f.post(logic_cmd_login, req, sizeof(req));
  ASSERT_TRUE(
      imtest::waitUntil([] { return imtest::stalledLookup::stalled() > 0; }, kStopWaitMs));
  clockOffset::advance(reqChannel::kConnectTimeoutMs);
  // A hang check far below the resolver's own time (stalledLookup::kStallMs).
  ASSERT_TRUE(f.host.waitFor(logic_cmd_login, 1, kStopWaitMs));
  const hostEvent answer = f.host.of(logic_cmd_login)[0];
  EXPECT_EQ(answer.localID, 31);
  EXPECT_EQ(answer.code, err_net);
  EXPECT_EQ(answer.userid, 0);
  EXPECT_TRUE(f.waitLoginsDone());
  EXPECT_EQ(f.state(), enetState_noLogin);
  EXPECT_EQ(imtest::stalledLookup::stalled(), 1);
}

// ---- an idle client ---------------------------------------------------------------------

// CPU time (user and system) the process has used, in milliseconds.
long long processCpuMs() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  const auto ms = [](const timeval& t) {
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_usec / 1000;
  };
  return ms(use.ru_utime) + ms(use.ru_stime);
}

// A signed-in client with nothing to do: the listener waits in its held
// poll, the timers wait for their time. The CPU the process spends in a few
// idle seconds and the time uninitClient then takes go to the output; the
// stop must only end well within the deadline that separates a stop from a
// hang. The server closes idle service connections after a second here: a
// connection it keeps open costs its own thread a look every 10 ms, which
// would hide the client's figure (the client opens a new connection when it
// next calls).
TEST(stopWhenIdle, AnIdleSignedInClientStopsWithoutWaitingForARound) {
  const int kRounds = 5;
  const int kIdleMs = 3000;
  const int kStopDeadlineMs = 10000;
  worldServer().setServiceKeepAlive(1);
  ASSERT_TRUE(worldServer().restart());
  std::vector<long long> took;
  for (int round = 0; round < kRounds; ++round) {
    loginFlow f;
    ASSERT_EQ(f.login(1).code, 0);
    ASSERT_TRUE(f.waitSynced());
    ASSERT_TRUE(imtest::waitUntil([&] { return !f.logic()->isUpdateData(); }, kStopWaitMs));
    ASSERT_TRUE(
        imtest::waitUntil([&] { return f.client->getNetMgr()->isNotifyRun(); }, kStopWaitMs));
    if (round == 0) {
      ASSERT_TRUE(imtest::waitUntil([] { return worldServer().serviceConnections() == 0; },
                                    kStopWaitMs));
      const long long cpu = processCpuMs();
      std::this_thread::sleep_for(std::chrono::milliseconds(kIdleMs));
      const long long used = processCpuMs() - cpu;
      std::printf("[ idle ] signed in and idle: %lld ms of CPU in %d ms (%.1f ms/s)\n", used,
                  kIdleMs, used * 1000.0 / kIdleMs);
      ::testing::Test::RecordProperty("idleCpuMsPerSecond",
                                      std::to_string(used * 1000 / kIdleMs));
    } else {
      // Into the listener's read round, wherever the stop finds it.
      std::this_thread::sleep_for(std::chrono::milliseconds(100 + 173 * round));
    }
    stopper stop(f);
    ASSERT_TRUE(stop.returned(kStopDeadlineMs));
    stop.report("IdleSignedIn");
    took.push_back(stop.tookMs());
  }
  worldServer().setServiceKeepAlive(imtest::localServerOptions().serviceKeepAliveSec);
  ASSERT_TRUE(worldServer().restart());
  std::sort(took.begin(), took.end());
  std::printf("[ stop ] idle signed-in client: uninitClient median %lld ms, longest %lld ms\n",
              took[took.size() / 2], took.back());
}

}  // namespace
}  // namespace logintest

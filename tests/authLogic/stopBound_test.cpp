// A host frees its client whatever the server does: uninitClient returns
// once the jobs still running have ended at their next step or call, with
// nothing left waiting on the server:
// - about 3 s into the large account's synchronisation, against a server
//   that holds every answer a second and against one that trickles its
//   bodies;
// - while a catch-up pull waits for room in the full "notify" channel;
// - with host commands queued on "other" (dropped and answered);
// - while a command's call is in flight (it is answered once, and never
//   sent again);
// - signed in and idle (with the process's CPU time while idle).
// Each case prints how long uninitClient took; the cases themselves wait on
// events and assert what the stop leaves behind, never a time.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "APNotify.h"
#include "cmd/recAccount.h"
#include "cmd/recMessage.h"
#include "cmd/recProfile.h"
#include "common/clockOffset.h"
#include "core/dispatchMgr.h"
#include "core/errCode.h"
#include "core/sdkClient.h"
#include "core/torvane.h"
#include "support/loginWorld.h"
#include "support/seedGenerator.h"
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

// A host that posts far more commands than the client's channels hold while
// the server holds the first answer: each command is answered exactly once,
// the ones that found a channel full with err_sdk_busy (returned at once for
// the full "request" channel, answered for the full "net" one; the host may
// send them again), never as cancelled and never as if the client did not
// exist.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

#include "cmd/cmdTable.h"
#include "cmd/recBase.h"
#include "core/errCode.h"
#include "core/torvane.h"
#include "support/loginWorld.h"

namespace logintest {
namespace {

using namespace imsdk;

// Far more than the "request" and "net" channels hold together (1,024
// each): the fewest commands posted.
const int kPosted = 5000;
const int kAnswersMs = 120000;
// A read that goes to the server and is answered once.
const unsigned short kCmd = logic_cmd_getNoDisturbMode;

TEST(fullChannel, CommandsBeyondAFullChannelAreAnsweredBusy) {
  loginFlow f;
  ASSERT_EQ(f.login(1).code, 0);
  ASSERT_TRUE(f.waitSynced());
  // The first read stays on the wire until every command is posted.
  imtest::callRule held;
  held.times = 1;
  worldServer().script().hold("getNoDisturbMode", held);
  // Posts at least kPosted, and on until the full "net" channel has
  // answered one busy: a refusal at once (the "request" channel is full)
  // gives its worker the time to move commands on, however the host's
  // thread and the worker share the cores.
  std::map<int, int> returned;
  int posted = 0;
  bool busyAnswered = false;
  for (int waitedMs = 0; (posted < kPosted || !busyAnswered) && waitedMs < kAnswersMs;) {
    _sdkcmd_base req;
    req.localID = 1000 + posted;
    const int r = sendRequest(f.id, kCmd, &req, sizeof(req), nullptr);
    ++posted;
    ++returned[r > 0 ? 1 : r];
    if (r != err_sdk_busy) continue;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++waitedMs;
    for (const hostEvent& e : f.host.of(kCmd))
      busyAnswered = busyAnswered || e.code == err_sdk_busy;
  }
  ASSERT_TRUE(busyAnswered);
  worldServer().script().letGo();
  ASSERT_TRUE(f.host.waitFor(kCmd, static_cast<size_t>(returned[1]), kAnswersMs));
  std::map<int, int> codes;
  for (const hostEvent& e : f.host.of(kCmd)) ++codes[e.code];
  std::printf(
      "[ busy ] %d posted: %d taken, %d refused busy at once; answers: %d ok, %d busy\n",
      posted, returned[1], returned[err_sdk_busy], codes[0], codes[err_sdk_busy]);
  // Never "no such client" while it runs.
  EXPECT_EQ(returned[0], 0);
  EXPECT_EQ(returned[1] + returned[err_sdk_busy], posted);
  // Each taken one answered once; none a cancel; some busy.
  EXPECT_EQ(f.host.of(kCmd).size(), static_cast<size_t>(returned[1]));
  EXPECT_EQ(codes[err_sdk_cancle], 0);
  EXPECT_GT(codes[err_sdk_busy], 0);
  EXPECT_EQ(codes[0] + codes[err_sdk_busy], returned[1]);
}

}  // namespace
}  // namespace logintest

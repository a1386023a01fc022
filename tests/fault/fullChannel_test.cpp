// A host that posts far more commands than the client's channels hold while
// the server holds the first answer: each command is answered exactly once,
// the ones that found a channel full with err_sdk_busy (returned at once for
// the full "request" channel, answered for the full "net" one; the host may
// send them again), never as cancelled and never as if the client did not
// exist.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "cmd/cmdTable.h"
#include "cmd/recBase.h"
#include "core/errCode.h"
#include "core/torvane.h"
#include "support/loginWorld.h"

namespace logintest {
namespace {

using namespace imsdk;

// Far more than the "request" and "net" channels hold together (1,024
// each).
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
  std::map<int, int> returned;
  for (int i = 0; i < kPosted; ++i) {
    _sdkcmd_base req;
    req.localID = 1000 + i;
    const int r = sendRequest(f.id, kCmd, &req, sizeof(req), nullptr);
    ++returned[r > 0 ? 1 : r];
  }
  worldServer().script().letGo();
  ASSERT_TRUE(f.host.waitFor(kCmd, static_cast<size_t>(returned[1]), kAnswersMs));
  std::map<int, int> codes;
  for (const hostEvent& e : f.host.of(kCmd)) ++codes[e.code];
  std::printf(
      "[ busy ] %d posted: %d taken, %d refused busy at once; answers: %d ok, %d busy\n",
      kPosted, returned[1], returned[err_sdk_busy], codes[0], codes[err_sdk_busy]);
  // Never "no such client" while it runs.
  EXPECT_EQ(returned[0], 0);
  EXPECT_EQ(returned[1] + returned[err_sdk_busy], kPosted);
  // Each taken one answered once; none a cancel; some busy.
  EXPECT_EQ(f.host.of(kCmd).size(), static_cast<size_t>(returned[1]));
  EXPECT_EQ(codes[err_sdk_cancle], 0);
  EXPECT_GT(codes[err_sdk_busy], 0);
  EXPECT_EQ(codes[0] + codes[err_sdk_busy], returned[1]);
}

}  // namespace
}  // namespace logintest

// The push channel of a signed-in client of the C interface, on the
// client's own network manager against the local access server: when a
// poll of its listening thread is dropped, the next host command
// goes through at once on a fresh request connection; after a kick-off no
// start of the channel is accepted and no catch-up pull runs.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "cmd/cmdTable.h"
#include "cmd/recProfile.h"
#include "common/clockOffset.h"
#include "core/IdispatchMgr.h"
#include "core/InetMgr.h"
#include "core/torvane.h"
#include "support/loginWorld.h"

namespace logintest {
namespace {

using namespace imsdk;

// The online-type command, synchronously: its answer's code.
int onlineType(loginFlow& f, long long localID) {
  req_setOLtype req;
  req.localID = localID;
  req.type = 1;
  resp_commonResult resp;
  resp.code = 12345;
  clockOffset::advance(1000);  // past the command's minimum interval
  EXPECT_GT(sendRequest(f.id, logic_cmd_setOLtype, &req, sizeof(req), &resp), 0);
  return resp.code;
}

void setNotifications(loginFlow& f, int on) { setConfig(f.id, cfg_notifyStatus, &on); }

void theNextCommandAfterADroppedPollGoesThroughAtOnce(loginFlow& f) {
  ASSERT_EQ(f.login(1).code, 0);
  ASSERT_TRUE(f.waitSynced());
  setNotifications(f, 0);
  ASSERT_TRUE(f.waitLogged("notify quit!!!!", 1));
  ASSERT_EQ(onlineType(f, 2), 0);  // the request connection is open and kept
  // The server goes away and back: the kept connection is dead, though
  // nothing has told the client so. The next poll is dropped.
  ASSERT_TRUE(worldServer().restart());
  worldServer().script().fault("SendEmptyRequest", imtest::callFault::drop);
  const size_t errors = f.logged("notify other error");
  setNotifications(f, 1);
  // The listener waits after the dropped poll.
  ASSERT_TRUE(f.waitLogged("notify other error", errors + 1));
  const size_t rebuilds = f.logged("netMgr initThrift  ");
  EXPECT_EQ(onlineType(f, 3), 0);
  // The first attempt went through: nothing failed and was rebuilt.
  EXPECT_EQ(f.logged("netMgr initThrift  "), rebuilds);
}

void noStartAfterAKickOff(loginFlow& f) {
  ASSERT_EQ(f.login(4).code, 0);
  ASSERT_TRUE(f.waitSynced());
  f.client->getDispatchMgr()->sendtoNet(inner_cmd_kickOff, nullptr, 0, false, 0);
  ASSERT_TRUE(f.waitLogged("notify quit!!!!", 1));
  EXPECT_EQ(f.state(), enetState_noLogin);
  EXPECT_NE(f.logic()->getLoginMode(), enLogin_onLine);
  // What a synchronisation past its last stop check would do now.
  EXPECT_FALSE(f.client->getNetMgr()->startNotify());
  EXPECT_FALSE(f.client->getNetMgr()->isNotifyRun());
  // Nor does a catch-up pull ask for the ended session, or start a channel.
  const size_t counts = f.calls("getNotifyMsgSize");
  f.client->getNetMgr()->pullNotifyMsg();
  EXPECT_EQ(f.calls("getNotifyMsgSize"), counts);
  EXPECT_FALSE(f.client->getNetMgr()->isNotifyRun());
}

struct pushScenario {
  const char* name;
  std::function<void(loginFlow&)> run;
};

const pushScenario kPushScenarios[] = {
    {"TheNextCommandAfterADroppedPollGoesThroughAtOnce",
     theNextCommandAfterADroppedPollGoesThroughAtOnce},
    {"NoStartAfterAKickOff", noStartAfterAKickOff},
};

void PrintTo(const pushScenario& s, std::ostream* os) { *os << s.name; }

class PushChannelSession : public ::testing::TestWithParam<pushScenario> {};

TEST_P(PushChannelSession, EndsAsSpecified) {
  loginFlow flow;
  GetParam().run(flow);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, PushChannelSession, ::testing::ValuesIn(kPushScenarios),
                         [](const ::testing::TestParamInfo<pushScenario>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace logintest

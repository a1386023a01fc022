// Command handlers end to end: a signed-in client of the C interface sends
// commands to the local access server and receives each answer once.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "cmd/recBuddy.h"
#include "cmd/recMessage.h"
#include "core/torvane.h"
#include "support/loginWorld.h"

namespace logintest {
namespace {

using namespace imsdk;

class handlerWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    resp_LoginResultBean resp = flow.login(1);
    ASSERT_EQ(resp.code, 0) << resp.what;
  }
  void TearDown() override { flow.logout(); }

  // The host's answers of cmd, after a time in which a second one would
  // have arrived.
  std::vector<hostEvent> settledAnswersOf(unsigned short cmd) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return flow.host.of(cmd);
  }

  loginFlow flow;
};

TEST_F(handlerWorld, LinkPreviewReachesItsServerCall) {
  req_getUrlInfo req;
  req.localID = 72;
  req.url = "http://127.0.0.1/page";
  resp_getUrlInfo resp;
  resp.code = 12345;
  EXPECT_GT(sendRequest(flow.id, logic_cmd_getUrlInfo, &req, sizeof(req), &resp), 0);
  EXPECT_EQ(resp.code, 0);
  EXPECT_EQ(resp.localID, 72);
  EXPECT_EQ(flow.calls("get_weburl_info"), 1u);

  // Sent without waiting: one answer reaches the host's callback.
  req.localID = 73;
  flow.post(logic_cmd_getUrlInfo, req, sizeof(req));
  ASSERT_TRUE(flow.host.waitFor(logic_cmd_getUrlInfo, 1));
  std::vector<hostEvent> got = settledAnswersOf(logic_cmd_getUrlInfo);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].localID, 73);
  EXPECT_EQ(got[0].code, 0);
  EXPECT_EQ(flow.calls("get_weburl_info"), 2u);
}

TEST_F(handlerWorld, VerificationTypeAsksTheSwitch) {
  req_getBuddyVerifyType req;
  req.localID = 61;
  req.userid = flow.user;
  resp_getBuddyVerifyType resp;
  resp.code = 12345;
  EXPECT_GT(sendRequest(flow.id, logic_cmd_getBuddyVerifyType, &req, sizeof(req), &resp), 0);
  EXPECT_EQ(resp.code, 0);
  EXPECT_EQ(resp.localID, 61);
  EXPECT_EQ(resp.userid, flow.user);
  EXPECT_EQ(flow.calls("getPersonDataSwitch"), 1u);
}

TEST_F(handlerWorld, LocalAnswersComeOnceEach) {
  req_delReContact del;
  del.localID = 104;
  del.targetID = 123456;
  resp_commonResult done;
  done.code = 12345;
  EXPECT_GT(sendRequest(flow.id, logic_cmd_delReContact, &del, sizeof(del), &done), 0);
  EXPECT_EQ(done.code, 0);
  EXPECT_EQ(done.localID, 104);
  del.localID = 105;
  flow.post(logic_cmd_delReContact, del, sizeof(del));
  ASSERT_TRUE(flow.host.waitFor(logic_cmd_delReContact, 1));
  std::vector<hostEvent> got = settledAnswersOf(logic_cmd_delReContact);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].localID, 105);

  resp_commonResult key;
  key.code = 12345;
  EXPECT_GT(sendRequest(flow.id, logic_cmd_getClientKey, nullptr, 0, &key), 0);
  EXPECT_EQ(key.code, 0);
}

}  // namespace
}  // namespace logintest

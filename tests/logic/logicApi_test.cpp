// The logic manager through the C interface, without a server: refusals
// before login, the rate limit, the closed local store, commands without a
// handler, the cancel command, answers that carry the request's localID,
// configuration items, and clients started on two threads at once.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recFile.h"
#include "cmd/recMessage.h"
#include "cmd/recProfile.h"
#include "common/clockOffset.h"
#include "core/IClient.h"
#include "core/IClientMgr.h"
#include "core/IdispatchMgr.h"
#include "core/cliMgr.h"
#include "core/coreTestUtil.h"
#include "core/errCode.h"
#include "core/torvane.h"
#include "logicTestRoot.h"
#include "support/sessionAt.h"

using namespace imsdk;

namespace {

// Waits until the callback saw n deliveries (at most a few seconds).
bool waitFor(KeepCallback& cb, size_t n) {
  // At most 500 rounds of 10 ms, about five seconds; the loop ends as soon as enough deliveries
  // are there.
  for (int i = 0; i < 500 && cb.got().size() < n; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Counts once more, so a delivery during the last sleep is not missed.
  return cb.got().size() >= n;
}

// Returns the first match, or null. The pointer leads into the caller's vector, which has to stay
// alive and unchanged while the pointer is used.
const delivery* find(const std::vector<delivery>& got, long long localID) {
  for (const delivery& d : got)
    if (d.localID == localID) return &d;
  return nullptr;
}

// Gives each test a fresh client that has not signed in, with its log captured in m_log. Answers
// to requests sent without a result record are collected in m_callback.
class LogicApi : public ::testing::Test {
 protected:
  void SetUp() override {
    m_id = initClient(logicTestRoot().c_str(), &m_callback);
    ASSERT_GT(m_id, 0);
    m_client = getClientMgr()->getClient(m_id);
    // Kept for TearDown, which must put it back before the client ends: m_log is a member of the
    // fixture and must not be deleted by the interface.
    m_hostLog = m_client->getLogSink();
    m_client->setLogSink(&m_log);
  }
  void TearDown() override {
    m_client->setLogSink(m_hostLog);  // the interface deletes its own sink
    uninitClient(m_id);
    // The clock offset is shared by the whole process, so time advanced in one test would
    // otherwise reach the next.
    clockOffset::reset();
  }

  int m_id = 0;
  IClient* m_client = nullptr;
  IlogSink* m_hostLog = nullptr;
  CaptureLog m_log;
  KeepCallback m_callback;
};

}  // namespace

TEST_F(LogicApi, BeforeLoginACommandOutsideTheWhitelistsGetsMinusOne) {
  req_setMySelf req;
  req.localID = 71;
  // A positive return only means that the request was taken; the refusal itself arrives later
  // through the callback, because no result record is given.
  ASSERT_GT(sendRequest(m_id, logic_cmd_setMyself, &req, sizeof(req), nullptr), 0);
  ASSERT_TRUE(waitFor(m_callback, 1));
  auto got = m_callback.got();
  EXPECT_EQ(got[0].cmd, logic_cmd_setMyself);
  EXPECT_EQ(got[0].code, -1);
  EXPECT_EQ(got[0].localID, 71);
  EXPECT_EQ(m_log.count("<sdklog_warn><comm><other> 没有登录11, 不能执行."), 1u);
}

TEST_F(LogicApi, ASecondCommandWithinItsIntervalIsTooOften) {
  req_regParam1 first, second;
  first.localID = 1;
  second.localID = 2;
  ASSERT_GT(sendRequest(m_id, logic_cmd_reg1, &first, sizeof(first), nullptr), 0);
  ASSERT_GT(sendRequest(m_id, logic_cmd_reg1, &second, sizeof(second), nullptr), 0);
  ASSERT_TRUE(waitFor(m_callback, 2));
  // The two answers may arrive in either order, so they are looked up by localID and not by
  // position.
  auto got = m_callback.got();
  ASSERT_NE(find(got, 1), nullptr);
  ASSERT_NE(find(got, 2), nullptr);
  EXPECT_NE(find(got, 1)->code, static_cast<int>(0xFF00000B));  // ran (and failed: no server)
  // The literal is unsigned and too large for an int; the cast turns it into the negative value
  // that the code field holds, here -16777205.
  EXPECT_EQ(find(got, 2)->code, static_cast<int>(0xFF00000B));
  // Synchronous, 200 ms after the first accepted one: passes.
  clockOffset::advance(200);
  req_regParam1 third;
  third.localID = 3;
  resp_regResult1 result;
  ASSERT_GT(sendRequest(m_id, logic_cmd_reg1, &third, sizeof(third), &result), 0);
  EXPECT_NE(result.code, static_cast<int>(0xFF00000B));
  EXPECT_EQ(result.localID, 3);
}

TEST_F(LogicApi, TheLocalStoreIsClosedBeforeLogin) {
  // Sent without a request record, so there is no localID to compare. The history request below
  // has one and also takes the synchronous way.
  ASSERT_GT(sendRequest(m_id, logic_cmd_buddylist, nullptr, 0, nullptr), 0);
  ASSERT_TRUE(waitFor(m_callback, 1));
  auto got = m_callback.got();
  EXPECT_EQ(got[0].cmd, logic_cmd_buddylist);
  EXPECT_EQ(got[0].code, static_cast<int>(0xFF000006));
  req_getHistoryMsg req;
  req.localID = 12;
  resp_getHistoryMsg result;
  ASSERT_GT(sendRequest(m_id, logic_cmd_getHistoryMsg, &req, sizeof(req), &result), 0);
  EXPECT_EQ(result.code, err_sdk_dbNoAccess);
  EXPECT_EQ(result.localID, 12);
}

TEST_F(LogicApi, SignedInCommandsWithoutHandlerAndTheCancel) {
  // Puts the session in the working state without a server, so that the refusals for a missing
  // login do not come first.
  imtest::sessionAt(m_client->session(), enetState_Worker);
  // 20 cannot come from the host; posted on the channel it is answered,
  // by its number alone (it has no response record).
  EXPECT_EQ(sendRequest(m_id, logic_cmd_transferMessage, nullptr, 0, nullptr),
            err_sdk_erroCmd);
  // Goes round sendRequest, which refuses this command, and posts it on the channel directly.
  m_client->getDispatchMgr()->sendtoRequest(logic_cmd_transferMessage, nullptr, 0, false, 0);
  ASSERT_TRUE(waitFor(m_callback, 1));
  EXPECT_EQ(m_callback.got()[0].cmd, logic_cmd_transferMessage);
  EXPECT_FALSE(m_callback.got()[0].hasRecord);
  // Cancel of an unknown kind of command.
  req_cancleExec cancel;
  cancel.localID = 5;
  cancel.cmdType = 99;
  ASSERT_GT(sendRequest(m_id, logic_cmd_cancleExec, &cancel, sizeof(cancel), nullptr), 0);
  // The count includes the earlier delivery, so two are awaited and the cancel's answer is picked
  // by its localID.
  ASSERT_TRUE(waitFor(m_callback, 2));
  // Held in a named copy because find() returns a pointer into it.
  const std::vector<delivery> got = m_callback.got();
  const delivery* answer = find(got, 5);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->cmd, logic_cmd_cancleExec);
  EXPECT_EQ(answer->code, static_cast<int>(0xFF000004));
  // The same synchronously, and a cancel of a login that does not run.
  clockOffset::advance(200);
  cancel.localID = 6;
  resp_commonResult result;
  ASSERT_GT(sendRequest(m_id, logic_cmd_cancleExec, &cancel, sizeof(cancel), &result), 0);
  EXPECT_EQ(result.code, err_sdk_param);
  EXPECT_EQ(result.localID, 6);
  clockOffset::advance(200);
  cancel.localID = 7;
  // A login is a kind of command that can be cancelled, unlike 99, so the answer changes from a
  // parameter error to nothing found.
  cancel.cmdType = logic_cmd_login;
  ASSERT_GT(sendRequest(m_id, logic_cmd_cancleExec, &cancel, sizeof(cancel), &result), 0);
  EXPECT_EQ(result.code, err_sdk_rcNoexsit);  // nothing to cancel
  EXPECT_EQ(result.localID, 7);
}

// Each refusal carries the localID of the request it answers.
TEST_F(LogicApi, EveryRefusalCarriesItsLocalId) {
  const long long kBase = 9000;
  // The last two entries are the same command, so only the localID tells their answers apart.
  std::vector<unsigned short> cmds = {
      logic_cmd_setMyself,     logic_cmd_changePw,  logic_cmd_getBuddyInfo, logic_cmd_sendImg,
      logic_cmd_getHistoryMsg, logic_cmd_getPwRule, logic_cmd_getPwRule};
  for (size_t i = 0; i < cmds.size(); i++) {
    void* req = g_cmdData_func(cmds[i], true);
    static_cast<_sdkcmd_base*>(req)->localID = kBase + static_cast<long long>(i);
    EXPECT_GT(sendRequest(m_id, cmds[i], req, g_cmdData_size(cmds[i], true), nullptr), 0);
    // Freed as soon as sendRequest returns, although the answer may come later; the request must
    // not be read from this record after the call.
    g_cmdData_free(cmds[i], req, true);
  }
  ASSERT_TRUE(waitFor(m_callback, cmds.size()));
  auto got = m_callback.got();
  ASSERT_EQ(got.size(), cmds.size());
  std::set<long long> ids;
  for (const delivery& d : got) {
    EXPECT_NE(d.code, 0);
    ids.insert(d.localID);
  }
  // A repeated localID would shrink the set. Seven distinct values, the smallest being 9000, fit
  // the range 9000 to 9006 that was sent.
  EXPECT_EQ(ids.size(), cmds.size());
  EXPECT_EQ(*ids.begin(), kBase);
}

TEST_F(LogicApi, ConfigurationItemsReachTheStore) {
  int language = 2;
  EXPECT_EQ(setConfig(m_id, cfg_language, &language), 1);
  // Overwritten so that the 2 read back can only come from the store.
  language = 0;
  EXPECT_EQ(getConfig(m_id, cfg_language, &language), 1);
  EXPECT_EQ(language, 2);
  std::string head;
  EXPECT_EQ(getConfig(m_id, cfg_headImgpath, &head), 1);
  EXPECT_EQ(head, logicTestRoot() + "public/head/");
  // The root is fixed once the client has started: the new value is refused with 0 and the old one
  // is still read.
  std::string other = "/tmp/other/";
  EXPECT_EQ(setConfig(m_id, cfg_rootpath, &other), 0);
  std::string root;
  EXPECT_EQ(getConfig(m_id, cfg_rootpath, &root), 1);
  EXPECT_EQ(root, logicTestRoot());
  // With no user signed in there is no user folder; the call returns 0 and leaves the caller's
  // string as it was.
  std::string folder = "unchanged";
  EXPECT_EQ(getConfig(m_id, cfg_userFilePath, &folder), 0);
  EXPECT_EQ(folder, "unchanged");
}

// Both clients share one root folder and one callback, which is declared first so that it outlives
// them. Each thread writes its own slot of ids, read only after both joins.
TEST(LogicStart, TwoClientsStartedAtOnce) {
  KeepCallback cb;
  int ids[2] = {0, 0};
  std::thread a([&] { ids[0] = initClient(logicTestRoot().c_str(), &cb); });
  std::thread b([&] { ids[1] = initClient(logicTestRoot().c_str(), &cb); });
  a.join();
  b.join();
  ASSERT_GT(ids[0], 0);
  ASSERT_GT(ids[1], 0);
  EXPECT_NE(ids[0], ids[1]);
  // Each client has to answer for itself, and the differing localIDs, 100 and 101, would show an
  // answer that went to the wrong one.
  for (int i = 0; i < 2; i++) {
    req_getHistoryMsg req;
    req.localID = 100 + i;
    resp_getHistoryMsg result;
    ASSERT_GT(sendRequest(ids[i], logic_cmd_getHistoryMsg, &req, sizeof(req), &result), 0);
    EXPECT_EQ(result.code, err_sdk_dbNoAccess);
    EXPECT_EQ(result.localID, 100 + i);
  }
  // Shutting down is done on two threads as well; afterwards neither number may lead to a client.
  std::thread c([&] { uninitClient(ids[0]); });
  std::thread d([&] { uninitClient(ids[1]); });
  c.join();
  d.join();
  EXPECT_EQ(getClientMgr()->getClient(ids[0]), nullptr);
  EXPECT_EQ(getClientMgr()->getClient(ids[1]), nullptr);
}

// Client and client manager: limits and ids, session values, the log line,
// configuration items, the channels' tear-down and the logic manager's
// answer to commands it does not handle yet.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "core/IReponseSink.h"
#include "core/cliMgr.h"
#include "core/errCode.h"
#include "core/innerMsg.h"
#include "core/sdkClient.h"
#include "core/torvane.h"
#include "coreTestUtil.h"
#include "support/sessionAt.h"
#include "support/waitUntil.h"

using namespace imsdk;

namespace {

// Counts responses and gives their records back like the host's sink.
class CountingSink : public IReponseSink {
 public:
  int onReponse(IClient* client, unsigned short cmd, void* msg, void*, void*) override {
    if (msg != nullptr) {
      auto* r = static_cast<_sdkrespcmd_base*>(static_cast<innerMsg*>(msg)->pData);
      codes.push_back(r->code);
      localIDs.push_back(r->localID);
    }
    (void)client;
    (void)cmd;
    n++;
    return 1;
  }
  std::atomic<int> n{0};
  std::vector<int> codes;
  std::vector<long long> localIDs;
};

class Clients : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string root = m_root.path();
    getClientMgr()->setRootPath(root);
  }
  void TearDown() override { getClientMgr()->clear(); }

  sdkClient* build() { return static_cast<sdkClient*>(getClientMgr()->buildClient()); }

  RootDir m_root;
};

}  // namespace

TEST_F(Clients, AtMostFiveAndIdsAreNeverReused) {
  IM_RUN_ALONE_IN_A_PROCESS();
  std::vector<int> ids;
  for (int i = 0; i < cliMgr::MAX_CLI_CNT; i++) {
    IClient* c = build();
    ASSERT_NE(c, nullptr);
    ids.push_back(c->getClientID());
  }
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(build(), nullptr);
  getClientMgr()->freeClient(3);
  EXPECT_EQ(getClientMgr()->getClient(3), nullptr);
  getClientMgr()->freeClient(3);  // gone already: nothing happens
  IClient* next = build();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->getClientID(), 6);
}

TEST_F(Clients, RootPathIsSetOnceAndItsFoldersMade) {
  IM_RUN_ALONE_IN_A_PROCESS();
  std::string other = "/tmp/elsewhere/";
  getClientMgr()->setRootPath(other);
  EXPECT_EQ(getClientMgr()->getRootpath(), m_root.path());
  for (const char* sub : {"public/temp", "public/head", "public/coreDump"})
    EXPECT_EQ(access((m_root.path() + sub).c_str(), F_OK), 0) << sub;
  std::string got;
  EXPECT_EQ(getClientMgr()->getConfig(0, cfg_rootpath, &got), 1);
  EXPECT_EQ(got, m_root.path());
}

TEST_F(Clients, SessionValuesKeepTextAndNumbersApart) {
  sdkClient* c = build();
  ASSERT_NE(c, nullptr);
  long long v = 5;
  EXPECT_EQ(c->getLocalData(ld_ticket), "");
  EXPECT_FALSE(c->getLocalData(ld_ticket, v));
  EXPECT_EQ(v, 5);
  std::string text = "t1";
  c->setLocalData(ld_ticket, text);
  EXPECT_FALSE(c->getLocalData(ld_ticket, v));
  c->setLocalData(ld_ticket, 77LL);
  EXPECT_TRUE(c->getLocalData(ld_ticket, v));
  EXPECT_EQ(v, 77);
  EXPECT_EQ(c->getLocalData(ld_ticket), "t1");
}

TEST_F(Clients, LogLineFormatMaskAndLength) {
  sdkClient* c = build();
  ASSERT_NE(c, nullptr);
  c->loglog(enlog_err, enlogm_comm, "tag", "dropped without a sink");
  CaptureLog log;
  c->setLogSink(&log);
  c->loglog(enlog_err, enlogm_comm, "app", "hello %d", 5);
  c->loglog(enlog_debug, enlogm_zuj, "z", "plug");
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_TRUE(std::regex_match(
      log.lines()[0], std::regex(R"(\d\d:\d\d:\d\d\.\d\d\d<sdklog_err><comm><app> hello 5)")))
      << log.lines()[0];
  EXPECT_NE(log.lines()[1].find("<sdklog_debug><zuj><z> plug"), std::string::npos);

  int mask = 16;
  ASSERT_EQ(setConfig(c->getClientID(), cfg_setLogFlag, &mask), 1);
  for (int lvl = enlog_debug; lvl < enlog_count; lvl++)
    c->loglog(static_cast<enlogLvl>(lvl), enlogm_comm, "m", "level %d", lvl);
  ASSERT_EQ(log.lines().size(), 3u);
  EXPECT_NE(log.lines()[2].find("level 4"), std::string::npos);
  mask = 0;
  setConfig(c->getClientID(), cfg_setLogFlag, &mask);
  c->loglog(enlog_err, enlogm_comm, "m", "silent");
  EXPECT_EQ(log.lines().size(), 3u);

  mask = -1;
  setConfig(c->getClientID(), cfg_setLogFlag, &mask);
  std::string big(5000, 'x');
  c->loglog(enlog_trace, enlogm_comm, "long", "%s", big.c_str());
  EXPECT_EQ(log.lines().back().size(), 2047u);
  c->setLogSink(nullptr);
}

TEST_F(Clients, ConfigurationItemsOfTheManager) {
  sdkClient* a = build();
  sdkClient* b = build();
  ASSERT_TRUE(a && b);
  imtest::sessionAt(b->session(), enetState_Worker);
  int on = 1, off = 0;
  EXPECT_EQ(setConfig(0, cfg_netStatus, &off), 1);
  EXPECT_EQ(a->getNetStat(), enetState_noNet);
  EXPECT_EQ(b->getNetStat(), enetState_noNet);
  imtest::sessionAt(b->session(), enetState_Worker);
  EXPECT_EQ(setConfig(0, cfg_netStatus, &on), 1);
  // a was never signed in: it waits for a login.
  EXPECT_EQ(a->getNetStat(), enetState_noLogin);
  EXPECT_EQ(b->getNetStat(), enetState_Worker);

  EXPECT_EQ(setConfig(99, cfg_InterConnect, &off), 0);
  EXPECT_EQ(setConfig(a->getClientID(), cfg_InterConnect, &off), 1);
  EXPECT_FALSE(a->hasHL());
  EXPECT_TRUE(b->hasHL());
  EXPECT_EQ(setConfig(99, cfg_setLogFlag, &off), 0);

  st_loginAddress address{"pre.example.test", 80};
  EXPECT_EQ(setConfig(a->getClientID(), cfg_loginAddress, &address), 1);
  long long port = 0;
  EXPECT_TRUE(b->getLocalData(ld_prelogin_port, port));
  EXPECT_EQ(port, 80);
  EXPECT_EQ(b->getLocalData(ld_prelogin_address), "pre.example.test");
  EXPECT_EQ(b->getLocalData(ld_login_address), "");
  EXPECT_EQ(a->getLocalData(ld_login_address), "pre.example.test");

  IPluginSlot* slot = reinterpret_cast<IPluginSlot*>(0x1);
  EXPECT_EQ(getConfig(99, cfg_getPluginSlot, &slot), 0);  // no such client
  EXPECT_EQ(slot, reinterpret_cast<IPluginSlot*>(0x1));
  EXPECT_EQ(getConfig(a->getClientID(), cfg_getPluginSlot, &slot), 1);
  EXPECT_EQ(slot, a->getPluginSlot());
  EXPECT_EQ(setConfig(0, cfg_screenStatus, &on), 1);
  st_loginExData ex{};
  ex.area = "127.0.0.1:1";  // no pre-login server listens there
  EXPECT_EQ(getConfig(99, cfg_loginExData, &ex), 0);
  EXPECT_EQ(getConfig(a->getClientID(), cfg_loginExData, &ex), 0);
  EXPECT_EQ(ex.area, "127.0.0.1:1");
}

// Every item that setConfig reads a value of refuses a null one (0) and
// changes nothing: a null cfg_netStatus is no "no network" for every client.
TEST_F(Clients, ANullValueIsRefusedByEveryItemThatReadsOne) {
  sdkClient* a = build();
  ASSERT_NE(a, nullptr);
  imtest::sessionAt(a->session(), enetState_Worker);
  for (int item : {cfg_lastLogininfo, cfg_netproxy, cfg_netStatus, cfg_loginAddress,
                   cfg_setLogFlag, cfg_screenStatus, cfg_textCoding, cfg_InterConnect,
                   cfg_notifyStatus, cfg_subserverInfo, cfg_language}) {
    SCOPED_TRACE(item);
    EXPECT_EQ(setConfig(a->getClientID(), item, nullptr), 0);
  }
  EXPECT_EQ(a->getNetStat(), enetState_Worker);
  EXPECT_TRUE(a->hasHL());
}

TEST_F(Clients, NotifyStatusNeedsAWorkingClient) {
  sdkClient* c = build();
  ASSERT_NE(c, nullptr);
  CaptureLog log;
  c->setLogSink(&log);
  int start = 1, stop = 0;
  EXPECT_EQ(setConfig(99, cfg_notifyStatus, &start), 0);
  c->netManager()->setHostStop(true);
  EXPECT_EQ(setConfig(c->getClientID(), cfg_notifyStatus, &start), 0);
  EXPECT_FALSE(c->netManager()->isHostStop());
  EXPECT_EQ(log.count("<sysConfig> setConfig cfg_notifyStatus stat = 1"), 1u);
  imtest::sessionAt(c->session(), enetState_Worker);
  EXPECT_EQ(setConfig(c->getClientID(), cfg_notifyStatus, &start), 1);
  EXPECT_EQ(log.count("<sysConfig> scfg startN"), 1u);
  EXPECT_EQ(setConfig(c->getClientID(), cfg_notifyStatus, &stop), 0);
  EXPECT_EQ(log.count("setConfig cfg_notifyStatus notify not run"), 1u);
  c->setLogSink(nullptr);
}

TEST_F(Clients, HandledAndUnhandledCommandsAreAnsweredOnce) {
  sdkClient* c = build();
  ASSERT_NE(c, nullptr);
  CountingSink sink;
  c->setReponseSink(&sink);
  auto* req = static_cast<_sdkcmd_base*>(c->getCmdData(logic_cmd_getPwRule, true));
  req->localID = 31;
  innerMsg msg;
  msg.pData = req;
  msg.len = req->getSize();
  EXPECT_GT(c->sendtoRequest(logic_cmd_getPwRule, &msg, msg.size(), true, 0), 0);
  imtest::sessionAt(
      c->session(),
      enetState_Worker);  // a command without record nor route, past the login gate
  EXPECT_GT(c->sendtoRequest(logic_cmd_bkImgUpdate, nullptr, 0, true, 0), 0);
  c->unInitialize();  // runs what the channels hold
  ASSERT_EQ(sink.n.load(), 2);
  // The first failed to reach a server; the second has no handler.
  EXPECT_EQ(sink.codes, (std::vector<int>{-1, err_sdk_noAchieve}));
  EXPECT_EQ(sink.localIDs, (std::vector<long long>{31, 0}));
  // The request record went back to its pool.
  EXPECT_EQ(c->getCmdData(logic_cmd_getPwRule, true), req);
  c->freeCmdata(logic_cmd_getPwRule, req, true);
}

TEST_F(Clients, StoppingDeliversTheResponsesOfQueuedJobs) {
  sdkClient* c = build();
  ASSERT_NE(c, nullptr);
  CountingSink sink;
  c->setReponseSink(&sink);
  // As many as a stop still hands to the host.
  const int kJobs = static_cast<int>(sdkClient::kStopTail);
  for (int i = 0; i < kJobs; i++)
    ASSERT_GT(c->sendtoRequest(logic_cmd_logout, nullptr, 0, false, 0), 0);
  c->unInitialize();
  EXPECT_EQ(sink.n.load(), kJobs);
  EXPECT_EQ(c->sendtoRequest(logic_cmd_logout, nullptr, 0, false, 0), 0);
  EXPECT_EQ(c->sendtoDb(1, nullptr, 0, false, 0), 0);
  EXPECT_EQ(c->sendtoNet(1, nullptr, 0, false, 0), 0);
  // What the host's channel no longer takes is dropped with a word.
  CaptureLog log;
  c->setLogSink(&log);
  EXPECT_EQ(c->sendtoReponse(1, nullptr, 0, false, 0), 0);
  c->setLogSink(nullptr);
  EXPECT_EQ(log.count("reponse msg = 1 dropped: the client is stopping"), 1u);
}

TEST_F(Clients, ResponsesWithoutSinkStillReturnTheirRecords) {
  sdkClient* c = build();
  ASSERT_NE(c, nullptr);
  void* record = c->getCmdData(logic_cmd_login, false);
  innerMsg msg;
  msg.pData = record;
  msg.len = static_cast<_sdkcmd_base*>(record)->getSize();
  EXPECT_GT(c->sendtoReponse(logic_cmd_login, &msg, msg.size(), false, 0), 0);
  c->unInitialize();  // "reponse" delivers what it holds
  EXPECT_EQ(c->getCmdData(logic_cmd_login, false), record);
  c->freeCmdata(logic_cmd_login, record, false);
}

// "reponse" never holds a sender back: with its worker standing still, a
// sender keeps posting past the ring's 1,024 slots (the rest waits in the
// overflow) and is never made to wait, not even for a synchronous post;
// once the worker goes on, every message reaches the sink once, in order.
TEST_F(Clients, TheHostsOverflowTakesWhatItsRingCannot) {
  sdkClient* c = build();
  ASSERT_NE(c, nullptr);
  CountingSink sink;
  c->setReponseSink(&sink);
  dispatchMgr* d = c->dispatcher();
  const int channel = d->regMsgchannle("reponse", nullptr, nullptr, 0);
  d->pauseChannel(channel, true);
  const int kPosted = dispatchMgr::kRingSize + sdkClient::kOverflowBound + 10;
  for (int i = 0; i < kPosted; ++i) {
    auto* r = static_cast<_sdkrespcmd_base*>(c->getCmdData(logic_cmd_login, false));
    r->localID = i;
    innerMsg msg;
    msg.pData = r;
    msg.len = r->getSize();
    ASSERT_GT(c->sendtoReponse(logic_cmd_login, &msg, msg.size(), i % 2 == 0, 0), 0) << i;
  }
  EXPECT_EQ(d->overflowed(channel), static_cast<size_t>(kPosted - dispatchMgr::kRingSize));
  EXPECT_TRUE(c->hostBehind());
  // A source that may wait is held while the host is behind, and lets go
  // when it is no longer wanted.
  int asked = 0;
  c->holdWhileHostBehind("a test source", [&asked] { return ++asked < 3; });
  EXPECT_EQ(asked, 3);
  d->pauseChannel(channel, false);
  const bool delivered = imtest::waitUntil([&] { return sink.n.load() == kPosted; });
  c->unInitialize();
  ASSERT_TRUE(delivered);
  ASSERT_EQ(sink.localIDs.size(), static_cast<size_t>(kPosted));
  for (int i = 0; i < kPosted; ++i) EXPECT_EQ(sink.localIDs[i], i);
  EXPECT_FALSE(c->hostBehind());
}

// The pull mode takes the oldest message of the "reponse" channel (its
// worker paused here, so the pull is the only reader) and delivers it as
// the worker would: the sink sees it, its record goes back to the pool, a
// synchronous sender is released.
TEST_F(Clients, PullModeTakesTheOldestResponse) {
  sdkClient* c = build();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->getReponse(nullptr, nullptr), 0);  // no sink
  CountingSink sink;
  c->setReponseSink(&sink);
  dispatchMgr* d = c->dispatcher();
  const int channel = d->regMsgchannle("reponse", nullptr, nullptr, 0);  // its id
  ASSERT_GE(channel, 0);
  d->pauseChannel(channel, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::vector<void*> records;
  auto post = [&](long long localID, bool sync) {
    auto* r = static_cast<_sdkrespcmd_base*>(c->getCmdData(logic_cmd_login, false));
    records.push_back(r);
    r->localID = localID;
    r->setResult(7);
    innerMsg msg;
    msg.pData = r;
    msg.len = r->getSize();
    return c->sendtoReponse(logic_cmd_login, &msg, msg.size(), sync, 0);
  };
  ASSERT_GT(post(1, false), 0);
  ASSERT_GT(post(2, false), 0);
  EXPECT_EQ(c->getReponse(nullptr, nullptr), 1);
  EXPECT_EQ(sink.localIDs, (std::vector<long long>{1}));
  EXPECT_EQ(c->getReponse(nullptr, nullptr), 1);
  EXPECT_EQ(sink.localIDs, (std::vector<long long>{1, 2}));
  EXPECT_EQ(sink.codes, (std::vector<int>{7, 7}));
  // Both records went back to the pool: it hands them out again.
  void* one = c->getCmdData(logic_cmd_login, false);
  void* two = c->getCmdData(logic_cmd_login, false);
  EXPECT_TRUE((one == records[0] && two == records[1]) ||
              (one == records[1] && two == records[0]));
  c->freeCmdata(logic_cmd_login, two, false);
  c->freeCmdata(logic_cmd_login, one, false);
  d->pauseChannel(channel, false);
  c->unInitialize();
  EXPECT_EQ(c->getReponse(nullptr, nullptr), 0);  // no running channel
}

// A synchronous send to the channel returns once the pull ran its message;
// the pull waits for a message that is not there yet. The channel's worker went to
// sleep before the pause and the sender sends only once both the worker and
// the pull are asleep: the sender's one wake-up may reach the paused worker,
// which must pass it on to the pull.
TEST_F(Clients, PullModeWaitsForASynchronousSender) {
  sdkClient* c = build();
  ASSERT_NE(c, nullptr);
  CountingSink sink;
  c->setReponseSink(&sink);
  dispatchMgr* d = c->dispatcher();
  const int channel = d->regMsgchannle("reponse", nullptr, nullptr, 0);
  ASSERT_GE(channel, 0);
  dispatchMgr::tag_Channel* ch = d->getChannel(channel);
  auto idleReaders = [&](int n) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ch->m_idle.load() != n && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ch->m_idle.load() == n;
  };
  ASSERT_TRUE(idleReaders(1));  // the worker sleeps
  d->pauseChannel(channel, true);
  std::atomic<int> sent{-1};
  std::thread sender([&] {
    auto* r = static_cast<_sdkrespcmd_base*>(c->getCmdData(logic_cmd_login, false));
    r->localID = 3;
    innerMsg msg;
    msg.pData = r;
    msg.len = r->getSize();
    idleReaders(2);  // the pull sleeps too
    sent = d->sendMessage(channel, logic_cmd_login, &msg, msg.size());
  });
  EXPECT_EQ(c->getReponse(nullptr, nullptr), 1);
  sender.join();
  EXPECT_EQ(sent.load(), 1);
  ASSERT_EQ(sink.localIDs.size(), 1u);
  EXPECT_EQ(sink.localIDs.back(), 3);
  d->pauseChannel(channel, false);
  c->unInitialize();
}

TEST_F(Clients, TimersReachTheClient) {
  sdkClient* c = build();
  ASSERT_NE(c, nullptr);
  int id = c->setTimer(10, false);
  EXPECT_GE(id, 0);
  c->killTimer(static_cast<short>(id));
}

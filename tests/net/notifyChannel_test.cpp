// The notification channel against the local access server: delivery in
// order with the cursor carried, one new verified connection per poll, the
// fault table (posts, network events and the next poll of every fault),
// restarts with the same and with a new session, the probe, and the host's
// network notices.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/errCode.h"
#include "net/notifyListener.h"
#include "net/notifyTestRig.h"

namespace notifytest {
namespace {

using com::yox::im::ap::APHold_SendEmptyRequest_args;
using com::yox::im::ap::APNotifyClient;
using com::yox::im::service::MessageStorageBean;
using imtest::callFault;
using imtest::callRule;
using clk = std::chrono::steady_clock;

class notifyChannelTest : public notifyFixture {
 protected:
  void start() { ASSERT_TRUE(channel->startNotify()); }

  // The record of a post, as type T.
  template <class T>
  static const T& recordOf(const notifyPost& post) {
    return *static_cast<const T*>(post.record);
  }

  // Runs once on the first record posted.
  void onFirstPost(std::function<void()> action) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    client.onPost = [done, action](const notifyPost&) {
      if (!done->exchange(true)) action();
    };
  }
};

// A full "notify" channel holds the listener: no poll acknowledges what was
// not posted, and the server keeps it.
class notifyFullTest : public notifyChannelTest {
 protected:
  // Queues three messages and starts the channel into a full "notify"
  // channel; returns once the listener waits for a slot.
  void startFull() {
    client.accept = [this] { return room.load(); };
    ids = {queueMessage("one"), queueMessage("two"), queueMessage("three")};
    start();
    ASSERT_TRUE(waitUntil([&] { return client.logged("notify channel full"); }));
    EXPECT_EQ(polls().size(), 1u);
    EXPECT_EQ(channel->getNoftifyID(), 0);
    EXPECT_EQ(server->hub().pending(session.sessionID, 0), 3);
  }
  void TearDown() override {
    notifyChannelTest::TearDown();
    client.accept = nullptr;
  }

  std::atomic<bool> room{false};
  std::vector<int64> ids;
};

// Once a slot frees the rest follows in order, each poll carrying the
// last posted notification.
TEST_F(notifyFullTest, TheRestFollowsOnceASlotFrees) {
  startFull();
  if (HasFatalFailure()) return;
  room.store(true);
  ASSERT_TRUE(waitPosts(3));
  ASSERT_TRUE(waitPolls(4));
  EXPECT_EQ(pollCursor(1), ids[0]);
  EXPECT_EQ(pollCursor(3), ids[2]);
  EXPECT_EQ(client.posts()[2].cursor, ids[1]);
}

// A stop while the listener waits drops the record with a line and leaves
// the cursor: the server still has every notification.
TEST_F(notifyFullTest, AStopWhileFullLeavesTheCursor) {
  startFull();
  if (HasFatalFailure()) return;
  channel->stopAndWait();
  EXPECT_TRUE(client.posts().empty());
  EXPECT_TRUE(client.logged("not posted"));
  EXPECT_EQ(channel->getNoftifyID(), 0);
  EXPECT_EQ(server->hub().pending(session.sessionID, 0), 3);
}

TEST_F(notifyChannelTest, PushedNotificationsArriveInOrderAndEachPollCarriesTheLastCursor) {
  const std::vector<int64> ids = {queueMessage("one"), queueMessage("two"),
                                  queueMessage("three")};
  start();
  ASSERT_TRUE(waitPosts(3));
  ASSERT_TRUE(waitPolls(4));
  channel->stopAndWait();

  const std::vector<notifyPost> posts = client.posts();
  ASSERT_EQ(posts.size(), 3u);
  const char* texts[] = {"one", "two", "three"};
  for (size_t i = 0; i < posts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(posts[i].type, net_notify_msgStore);
    EXPECT_EQ(posts[i].len, static_cast<int>(sizeof(MessageStorageBean)));
    EXPECT_EQ(recordOf<MessageStorageBean>(posts[i]).message, texts[i]);
    // The cursor moves past a notification only once it was posted.
    EXPECT_EQ(posts[i].cursor, i == 0 ? 0 : ids[i - 1]);
  }
  const auto all = polls();
  ASSERT_GE(all.size(), 4u);
  const std::vector<int64> carried = {0, ids[0], ids[1], ids[2]};
  for (size_t i = 0; i < carried.size(); ++i) {
    const auto req = all[i].args<APHold_SendEmptyRequest_args>().req;
    EXPECT_EQ(req.notifyID, carried[i]) << "poll " << i;
    EXPECT_EQ(req.sessionID, session.sessionID);
    EXPECT_EQ(req.ticket, session.ticket);
  }
  EXPECT_EQ(relay->connections(),
            static_cast<int>(all.size()));  // one new connection per poll
  // The stop is no loss of the session: its owner tells the session's end.
  EXPECT_EQ(client.events(), (std::vector<int>{0}));
  EXPECT_EQ(host.probes.load(), 1);
  for (const std::string& line : client.logLines()) {
    EXPECT_EQ(line.find(session.ticket), std::string::npos) << line;
  }
}

// ---- the fault table ----------------------------------------------------------

class notifyFaultTest;

struct faultCase {
  const char* name;
  // Arranges the fault, starts the channel and returns when the thread has
  // reacted (left, or polled again).
  std::function<void(notifyFaultTest&)> drive;
  std::vector<unsigned short> postTypes;
  std::vector<int32_t> errorCodes;  // values of the net_notify_error posts
  std::vector<int> events;          // network notices to the host, in order
  bool running;                     // the channel still polls
  int resets;                       // request connection resets
  size_t polls;                     // polls that reached the server (at least, while running)
  const char* logLine;              // a line the channel logged
};

class notifyFaultTest : public notifyChannelTest,
                        public ::testing::WithParamInterface<faultCase> {
 public:
  // Test bodies of the table reach the fixture through these.
  void startChannel() { start(); }
  using notifyChannelTest::advanceUntil;
  using notifyChannelTest::channel;
  using notifyChannelTest::client;
  using notifyChannelTest::host;
  using notifyChannelTest::onFirstPost;
  using notifyChannelTest::polls;
  using notifyChannelTest::queueMessage;
  using notifyChannelTest::relay;
  using notifyChannelTest::server;
  using notifyChannelTest::session;
  using notifyChannelTest::waitPolls;
  using notifyChannelTest::waitPosts;
  using notifyChannelTest::waitQuit;
};

std::string cert(const char* name) { return imtest::loopbackTlsServer::certPath(name); }

// A good round delivers a message, then the action runs on the listening
// thread before the next poll.
void afterAGoodRound(notifyFaultTest& t, std::function<void()> action) {
  t.queueMessage("hello");
  t.onFirstPost(std::move(action));
  t.startChannel();
  ASSERT_TRUE(t.waitPosts(1));
}

void untilQuit(notifyFaultTest& t) {
  ASSERT_TRUE(t.advanceUntil(notifyListener::kErrorWaitMs + 1,
                             [&] { return t.client.logged("notify quit!!!!"); }));
}

const std::vector<faultCase>& faultCases() {
  static const std::vector<faultCase> cases = {
      {"AnswersAMessage",
       [](notifyFaultTest& t) {
         t.queueMessage("hi");
         t.startChannel();
         ASSERT_TRUE(t.waitPosts(1));
         ASSERT_TRUE(t.waitPolls(2));
       },
       {net_notify_msgStore},
       {},
       {0},
       true,
       0,
       2,
       "notify session = ******. m_strTicket = ******"},
      {"NoticeReplyMovesTheCursorOnly",
       [](notifyFaultTest& t) {
         const int64 id = t.server->hub().queue(
             t.session.sessionID, "noticeReply",
             [](APNotifyClient& c, int64_t n) { c.send_noticeReply(n); });
         t.startChannel();
         ASSERT_TRUE(waitUntil([&] { return t.channel->getNoftifyID() == id; }));
         ASSERT_TRUE(t.waitPolls(2));
       },
       {},
       {},
       {0},
       true,
       0,
       2,
       "notify设置超时"},
      {"HoldsWithoutAnswering",
       [](notifyFaultTest& t) {
         t.server->script().delay("SendEmptyRequest", 600000);
         t.startChannel();
         ASSERT_TRUE(t.waitPolls(1));
         // The receive time-out is 120 s of the engine's clock: the long
         // poll expires and the next one follows at once.
         ASSERT_TRUE(t.advanceUntil(notifyChannel::kRecvTimeoutMs + 1000,
                                    [&] { return t.polls().size() >= 2; }));
       },
       {},
       {},
       {0},
       true,
       0,
       2,
       "notify timeout"},
      {"ClosesWithoutAnswering",
       [](notifyFaultTest& t) {
         t.server->script().fault("SendEmptyRequest", callFault::drop);
         t.startChannel();
         ASSERT_TRUE(waitUntil([&] { return t.client.logged("notify other error 0"); }));
         // A failure like any other: polls again after its wait.
         ASSERT_TRUE(t.advanceUntil(notifyListener::kErrorWaitMs + 1,
                                    [&] { return t.polls().size() >= 2; }));
       },
       {},
       {},
       {0, 3, 0},
       true,
       0,
       2,
       "notify other error 0 connection ended"},
      {"Http500",
       [](notifyFaultTest& t) {
         t.server->script().fault("SendEmptyRequest", callFault::http500);
         t.startChannel();
         ASSERT_TRUE(waitUntil([&] { return t.client.logged("notify other error 0"); }));
         // A failure like any other: polls again after its wait.
         ASSERT_TRUE(t.advanceUntil(notifyListener::kErrorWaitMs + 1,
                                    [&] { return t.polls().size() >= 2; }));
       },
       {},
       {},
       {0, 3, 0},
       true,
       0,
       2,
       "notify other error 0 Bad Status"},
      {"PortRefusedAfterAGoodRound",
       [](notifyFaultTest& t) {
         afterAGoodRound(t, [&t] { t.relay->refuse(); });
         ASSERT_TRUE(waitUntil([&] { return t.client.logged("notify other error 1"); }));
         EXPECT_FALSE(t.client.logged("notify quit!!!!"));  // waits, then tries once more
         untilQuit(t);
       },
       {net_notify_msgStore},
       {},
       {0, 1},
       false,
       1,
       1,
       "notify other error 1"},
      {"PortRefusedBeyondTheSessionTimeout",
       [](notifyFaultTest& t) {
         afterAGoodRound(t, [&t] {
           t.relay->refuse();
           clockOffset::advance(600 * 1000 + 1);
         });
         ASSERT_TRUE(t.waitQuit());
       },
       {net_notify_msgStore, net_notify_error},
       {err_sessionLost},
       {0, 1},
       false,
       1,
       1,
       "biger than sessionTimeout"},
      {"TlsFailureAfterAGoodRound",
       [](notifyFaultTest& t) {
         afterAGoodRound(t, [&t] {
           ASSERT_TRUE(
               t.server->switchCertificate(cert("other-leaf.pem"), cert("other-leaf.key")));
         });
         ASSERT_TRUE(waitUntil([&] { return t.client.logged("notify other error 7"); }));
         EXPECT_FALSE(t.client.logged("notify quit!!!!"));  // waits 10 s like any error
         untilQuit(t);
       },
       {net_notify_msgStore},
       {},
       {0, 7},
       false,
       1,
       1,
       "notify other error 7"},
      {"TlsFailureOnTheFirstPoll",
       [](notifyFaultTest& t) {
         ASSERT_TRUE(
             t.server->switchCertificate(cert("other-leaf.pem"), cert("other-leaf.key")));
         t.startChannel();
         ASSERT_TRUE(t.waitQuit());
       },
       {},
       {},
       {},
       false,
       1,
       0,
       "SSL_connect"},
      {"MalformedAnswer",
       [](notifyFaultTest& t) {
         t.server->script().fault("SendEmptyRequest", callFault::garbage);
         t.startChannel();
         ASSERT_TRUE(waitUntil([&] { return t.client.logged("notify answer error"); }));
         ASSERT_TRUE(t.advanceUntil(notifyListener::kErrorWaitMs + 1,
                                    [&] { return t.polls().size() >= 2; }));
       },
       {},
       {},
       {0},
       true,
       0,
       2,
       "notify answer error"},
      {"MalformedAnswerAfterTheHeartbeatWentStale",
       [](notifyFaultTest& t) {
         callRule rule;
         rule.times = 1;
         rule.delayMs = 1500;
         rule.fault = callFault::garbage;
         t.server->script().set("SendEmptyRequest", rule);
         t.startChannel();
         ASSERT_TRUE(t.waitPolls(1));
         // The answer is due within the receive time-out of the poll, so
         // only the heartbeat (stamped after the poll went out) is moved.
         std::this_thread::sleep_for(std::chrono::milliseconds(700));
         t.channel->setLastHBTime(tools::get_Startmsec() - notifyChannel::kRecvTimeoutMs -
                                  1000);
         ASSERT_TRUE(t.waitPosts(1));
         ASSERT_TRUE(t.waitPolls(2));  // at once, without the 10 s wait
       },
       {net_notify_error},
       {err_net},
       {0},
       true,
       0,
       2,
       "notify answer error"},
      {"HostSwitchesNotificationsOffDuringABlockedRead",
       [](notifyFaultTest& t) {
         t.server->setPushIdle(60000);
         t.startChannel();
         ASSERT_TRUE(t.waitPolls(1));
         std::this_thread::sleep_for(std::chrono::milliseconds(200));
         t.host.manualStop.store(true);
         const auto began = clk::now();
         (void)t.channel->stopNotify();  // no host here to owe the notice to
         EXPECT_FALSE(t.channel->isRun());
         // Released at once; the deadline only tells a stop from a hang.
         ASSERT_TRUE(t.waitQuit(10000));
         std::printf(
             "[ figures  ] the listener left %lld ms after the stop\n",
             static_cast<long long>(
                 std::chrono::duration_cast<std::chrono::milliseconds>(clk::now() - began)
                     .count()));
         // A pull afterwards does not start what the host switched off.
         t.channel->pullNotifyMsg();
         EXPECT_FALSE(t.channel->isRun());
       },
       {},
       {},
       {0},
       false,
       1,
       1,
       "notifyChannel::stopNotify11"},
  };
  return cases;
}

TEST_P(notifyFaultTest, EndsAsTheRulesSay) {
  const faultCase& c = GetParam();
  c.drive(*this);
  if (HasFatalFailure()) return;
  if (!c.running) {
    // Whatever the thread still had to do, it did before its last line.
    ASSERT_TRUE(waitQuit());
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * kIdleMs));
  }
  EXPECT_EQ(channel->isRun(), c.running);
  EXPECT_EQ(client.events(), c.events);
  EXPECT_EQ(host.resets.load(), c.resets);
  EXPECT_TRUE(client.logged(c.logLine)) << c.logLine;

  const std::vector<notifyPost> posts = client.posts();
  std::vector<unsigned short> types;
  std::vector<int32_t> codes;
  for (const notifyPost& p : posts) {
    types.push_back(p.type);
    if (p.type == net_notify_error) {
      codes.push_back(*static_cast<int32_t*>(p.record));
      // The channel's own errors come last and leave the cursor where the
      // last delivery put it.
      EXPECT_EQ(p.cursor, channel->getNoftifyID());
    }
  }
  EXPECT_EQ(types, c.postTypes);
  EXPECT_EQ(codes, c.errorCodes);

  const auto all = polls();
  if (c.running) {
    EXPECT_GE(all.size(), c.polls);
    // The next poll carries the cursor.
    EXPECT_TRUE(waitUntil([&] {
      const auto now = polls();
      return now.back().args<APHold_SendEmptyRequest_args>().req.notifyID ==
             channel->getNoftifyID();
    }));
  } else {
    EXPECT_EQ(all.size(), c.polls);  // no poll after the thread left
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, notifyFaultTest, ::testing::ValuesIn(faultCases()),
                         [](const ::testing::TestParamInfo<faultCase>& info) {
                           return info.param.name;
                         });

// ---- restarts, probe, notices ----------------------------------------------------

TEST_F(notifyChannelTest,
       ARestartWithTheSameSessionKeepsTheCursorAndRetiresTheOldThreadSilently) {
  const int64 id = queueMessage("kept");
  start();
  ASSERT_TRUE(waitPosts(1));
  ASSERT_TRUE(waitPolls(2));
  start();  // restart
  EXPECT_TRUE(channel->isRun());
  ASSERT_TRUE(waitQuit());  // the old thread left
  const size_t before = polls().size();
  ASSERT_TRUE(waitPolls(before + 2));
  EXPECT_EQ(pollCursor(polls().size() - 1), id);
  EXPECT_TRUE(channel->isRun());
  EXPECT_EQ(client.countLogged("notify quit!!!!"), 1);
  EXPECT_EQ(client.events(), (std::vector<int>{0}));  // no down notice from the retired thread
  EXPECT_EQ(host.resets.load(), 0);
}

TEST_F(notifyChannelTest, ANewSessionStartsTheCursorAgain) {
  queueMessage("old session");
  start();
  ASSERT_TRUE(waitPosts(1));
  EXPECT_NE(channel->getNoftifyID(), 0);
  signIn();
  start();
  EXPECT_EQ(channel->getNoftifyID(), 0);
  ASSERT_TRUE(waitUntil([&] {
    for (const auto& p : polls()) {
      const auto req = p.args<APHold_SendEmptyRequest_args>().req;
      if (req.sessionID == session.sessionID) return true;
    }
    return false;
  }));
  for (const auto& p : polls()) {
    const auto req = p.args<APHold_SendEmptyRequest_args>().req;
    if (req.sessionID != session.sessionID) continue;
    EXPECT_EQ(req.notifyID, 0);
    EXPECT_EQ(req.ticket, session.ticket);
    break;
  }
}

TEST_F(notifyChannelTest, AFailedProbeStartsNothing) {
  client.setLocalData(ld_login_port, 1);  // nothing listens there
  EXPECT_FALSE(channel->startNotify());
  EXPECT_FALSE(channel->isRun());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(polls().empty());
  EXPECT_TRUE(client.events().empty());
}

TEST_F(notifyChannelTest, WithoutAPushPortNothingStarts) {
  notifyTestClient bare;
  bare.setText(ld_login_address, "127.0.0.1");
  bare.setLocalData(ld_login_port, server->servicePort());
  notifyChannel* none = nullptr;
  countingHost bareHost(&bare, &none);
  notifyChannel ch(&bareHost);
  EXPECT_FALSE(ch.startNotify());
  EXPECT_FALSE(ch.isRun());
  EXPECT_TRUE(bare.logged("notify no push port"));
}

// 0: the channel up; -1: the session lost or ended, told once (also
// before any up: the session signed in); another state: the push
// connection failed while the session stands, told only right after 0.
TEST_F(notifyChannelTest, OnlyChangesOfTheNetworkReachTheHost) {
  channel->sendNetNotifer(-1);  // lost before any up
  channel->sendNetNotifer(-1);  // still lost: nothing
  channel->sendNetNotifer(3);   // a failure before any up: nothing
  channel->sendNetNotifer(0);
  channel->sendNetNotifer(0);  // still up: nothing
  channel->sendNetNotifer(3);
  channel->sendNetNotifer(1);   // a second failure: nothing
  channel->sendNetNotifer(-1);  // the session lost after the failure
  channel->sendNetNotifer(-1);  // still lost: nothing
  channel->sendNetNotifer(2);   // a failure while lost: nothing
  channel->sendNetNotifer(0);
  EXPECT_EQ(client.events(), (std::vector<int>{-1, 0, 3, -1, 0}));
}

TEST_F(notifyChannelTest, StopAndWaitReturnsOnlyAfterTheThreadLeft) {
  server->setPushIdle(60000);
  start();
  ASSERT_TRUE(waitPolls(1));
  channel->stopAndWait();
  EXPECT_TRUE(client.logged("notify quit!!!!"));
  EXPECT_FALSE(channel->isRun());
  EXPECT_EQ(client.events(), (std::vector<int>{0}));  // no loss of the session
}

}  // namespace
}  // namespace notifytest

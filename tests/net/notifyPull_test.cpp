// The catch-up pull against the local access server: the count and the
// rounds on one private connection, the start afterwards (not when the host
// switched notifications off or a stop came in), a lost session, the cap
// and the early end of the rounds, a stop between rounds, and a pull whose
// connection fails.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "net/notifyListener.h"
#include "net/notifyTestRig.h"

namespace notifytest {
namespace {

using com::yox::im::service::MessageStorageBean;

class notifyPullTest : public notifyFixture {
 protected:
  // Runs the channel once, so that it knows the session, and stops it.
  void knowSession() {
    ASSERT_TRUE(channel->startNotify());
    ASSERT_TRUE(waitPolls(1));
    channel->stopAndWait();
    m_pollsBefore = polls().size();
    m_connectionsBefore = relay->connections();
  }
  size_t newPolls() { return polls().size() - m_pollsBefore; }
  int newConnections() { return relay->connections() - m_connectionsBefore; }

  size_t m_pollsBefore = 0;
  int m_connectionsBefore = 0;
};

TEST_F(notifyPullTest, WaitingNotificationsComeOnOnePrivateConnectionThenTheChannelStarts) {
  knowSession();
  const int64 cursor = channel->getNoftifyID();
  const std::vector<int64> ids = {queueMessage("a"), queueMessage("b"), queueMessage("c")};
  channel->pullNotifyMsg();
  EXPECT_TRUE(channel->isRun());
  EXPECT_TRUE(client.logged("pull_msg_notify_size = 3"));
  EXPECT_TRUE(client.logged("notify starting....."));
  ASSERT_TRUE(waitPolls(m_pollsBefore + 4));
  channel->stopAndWait();

  const std::vector<notifyPost> posts = client.posts();
  ASSERT_EQ(posts.size(), 3u);
  for (size_t i = 0; i < posts.size(); ++i) {
    EXPECT_EQ(posts[i].type, net_notify_msgStore);
    EXPECT_EQ(posts[i].cursor, i == 0 ? cursor : ids[i - 1]);  // moved after each post
  }
  // The pull's three rounds carried the moving cursor, then the listening
  // thread polled with the last one, one connection per poll.
  ASSERT_GE(newPolls(), 4u);
  EXPECT_EQ(pollCursor(m_pollsBefore), cursor);
  EXPECT_EQ(pollCursor(m_pollsBefore + 1), ids[0]);
  EXPECT_EQ(pollCursor(m_pollsBefore + 2), ids[1]);
  EXPECT_EQ(pollCursor(m_pollsBefore + 3), ids[2]);
  EXPECT_EQ(newConnections(), 1 + static_cast<int>(newPolls() - 3));
}

// The thread the pull starts polls while the pull is still on its way out
// (held here at its last log line): it does not take the ended pull for one
// under way and wait out the error wait before its first poll.
TEST_F(notifyPullTest, TheThreadAPullStartsPollsBeforeThePullReturns) {
  knowSession();
  queueMessage("a");
  std::atomic<bool> polledMeanwhile{false};
  client.setOnLog([&](const std::string& line) {
    if (line.find("fin pullNotifyMsg") == std::string::npos) return;
    polledMeanwhile.store(waitPolls(m_pollsBefore + 2, 20000));
  });
  channel->pullNotifyMsg();
  client.setOnLog(nullptr);
  EXPECT_TRUE(client.logged("notify starting....."));
  EXPECT_TRUE(polledMeanwhile.load());
}

TEST_F(notifyPullTest, WithNotificationsSwitchedOffThePullFetchesButStartsNothing) {
  knowSession();
  queueMessage("a");
  queueMessage("b");
  host.manualStop.store(true);
  channel->pullNotifyMsg();
  EXPECT_FALSE(channel->isRun());
  EXPECT_EQ(client.posts().size(), 2u);
  EXPECT_EQ(newPolls(), 2u);
  EXPECT_EQ(newConnections(), 1);
}

TEST_F(notifyPullTest, ALostSessionAsksForALoginAndThePullingFlagIsCleared) {
  ASSERT_TRUE(channel->startNotify());
  ASSERT_TRUE(waitPolls(1));
  server->script().code("getNotifyMsgSize", -1);
  channel->pullNotifyMsg();
  EXPECT_TRUE(client.logged("pull_msg_notify_size = -1"));
  EXPECT_EQ(client.logic.losses.load(), 1);
  EXPECT_EQ(host.getlastNetSuccCode(), 1101);
  // The listening thread polls on: it waits only while a pull runs.
  const size_t before = polls().size();
  EXPECT_TRUE(advanceUntil(notifyListener::kErrorWaitMs + 1,
                           [&] { return polls().size() >= before + 2; }));
}

TEST_F(notifyPullTest, ALostSessionWhileLoggingInChangesNothing) {
  knowSession();
  client.setNetStat(enetState_loging);
  server->script().code("getNotifyMsgSize", -1);
  channel->pullNotifyMsg();
  EXPECT_EQ(client.getNetStat(), enetState_loging);
  EXPECT_EQ(client.logic.losses.load(), 0);
  EXPECT_FALSE(channel->isRun());
  EXPECT_TRUE(client.posts().empty());
}

TEST_F(notifyPullTest, RoundsEndOnARoundThatDeliversNothing) {
  knowSession();
  host.manualStop.store(true);
  queueMessage("a");
  queueMessage("b");
  server->script().code("getNotifyMsgSize", 500);  // the server claims more than it has
  channel->pullNotifyMsg();
  EXPECT_EQ(client.posts().size(), 2u);
  EXPECT_EQ(newPolls(), 3u);  // the third was answered idle
}

TEST_F(notifyPullTest, RoundsAreCappedPerPull) {
  knowSession();
  host.manualStop.store(true);
  for (int i = 0; i < notifyChannel::kMaxPullRounds + 20; ++i) queueMessage("m");
  server->script().code("getNotifyMsgSize", 100000);
  channel->pullNotifyMsg();
  EXPECT_EQ(client.posts().size(), static_cast<size_t>(notifyChannel::kMaxPullRounds));
  EXPECT_EQ(newConnections(), 1);
}

TEST_F(notifyPullTest, AStopBetweenRoundsEndsThePullAndStartsNothing) {
  knowSession();
  for (int i = 0; i < 5; ++i) queueMessage("m");
  std::thread stopper;
  client.onPost = [&](const notifyPost&) {
    if (stopper.joinable()) return;
    stopper = std::thread([&] { (void)channel->stopNotify(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the stop is asked for
  };
  channel->pullNotifyMsg();
  stopper.join();
  EXPECT_EQ(client.posts().size(), 1u);
  EXPECT_FALSE(channel->isRun());
}

TEST_F(notifyPullTest, APullWhoseConnectionFailsFetchesNothing) {
  knowSession();
  host.manualStop.store(true);
  queueMessage("a");
  relay->refuse();
  channel->pullNotifyMsg();
  EXPECT_TRUE(client.logged("pullNotifyMsg  "));
  EXPECT_TRUE(client.posts().empty());
  EXPECT_TRUE(client.logged("fin pullNotifyMsg.notifyID"));
}

}  // namespace
}  // namespace notifytest

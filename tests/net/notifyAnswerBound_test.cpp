// The listening thread against a push server that trickles its answer one
// byte at a time: the receive time-out bounds the whole answer, so the
// poll ends there as a poll without news would, and the next poll takes
// the notification whole.
#include <gtest/gtest.h>

#include "net/notifyTestRig.h"

namespace notifytest {
namespace {

TEST_F(notifyFixture, ATrickledPollAnswerEndsAtTheReceiveTimeOutAndTheNextPollTakesIt) {
  imtest::callRule trickle;
  trickle.times = 1;
  trickle.trickleMs = 100;
  server->script().set("SendEmptyRequest", trickle);
  const int64 id = queueMessage("slowly");
  ASSERT_TRUE(channel->startNotify());
  ASSERT_TRUE(waitPolls(1));
  clockOffset::advance(notifyChannel::kRecvTimeoutMs + 1000);
  EXPECT_TRUE(waitUntil([&] { return client.logged("notify timeout"); }, 10000));
  ASSERT_TRUE(waitPosts(1));
  EXPECT_EQ(client.posts()[0].cursor, 0);  // the cursor moves after the post
  EXPECT_TRUE(waitUntil([&] { return channel->getNoftifyID() == id; }, 10000));
  ASSERT_GE(polls().size(), 2u);
  EXPECT_EQ(pollCursor(1), pollCursor(0));  // the first answer was not taken
}

}  // namespace
}  // namespace notifytest

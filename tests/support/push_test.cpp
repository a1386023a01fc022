// Tests of the local server's push endpoint through a plain libthrift long
// poll: idle answers, held polls answered by a sent message, queued pushes
// of any notification call, cursors, unknown tickets and stopping.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include <thrift/TApplicationException.h>

#include "support/localServer.h"
#include "support/rawPoller.h"
#include "support/rawServiceClient.h"

namespace imtest {
namespace {

using namespace com::yox::im::ap;
namespace svc = com::yox::im::service;

// Short, so that polls expected to end idle don't slow the tests down; tests that need a poll to
// stay held raise the idle time themselves.
constexpr int kShortIdleMs = 300;

// Each test starts with its own server, two accounts that are contacts, and one logged-in session
// for each: a for alice and b for bob.
class PushTest : public ::testing::Test {
 protected:
  void SetUp() override {
    localServerOptions options;
    options.pushIdleMs = kShortIdleMs;
    server = std::make_unique<localServer>(options);
    ASSERT_TRUE(server->start());
    alice = server->addAccount("alice", "secret");
    bob = server->addAccount("bob", "hunter2");
    server->addContact(alice, bob);
    aliceClient = std::make_unique<rawServiceClient>(server->servicePort());
    bobClient = std::make_unique<rawServiceClient>(server->servicePort());
    a = aliceClient->login("alice", "secret");
    b = bobClient->login("bob", "hunter2");
  }

  // Waits until bob's session has a poll held.
  void waitForHeldPoll() {
    // Gives up after 1000 rounds of 5 ms, about five seconds, so a poll that never arrives fails
    // the test and doesn't hang it.
    for (int i = 0; i < 1000 && server->hub().held(b.sessionID) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Tests call this before they act. Otherwise the message, logout or stop could come before the
    // poll, and the test would no longer exercise a held one.
    ASSERT_EQ(server->hub().held(b.sessionID), 1);
  }

  int64_t sendToBob(const std::string& text) {
    svc::MessageBean mb;
    mb.userID = alice;
    mb.targetID = bob;
    mb.message = text;
    SendMessageResult sent;
    (*aliceClient)->sendMessage(sent, a, mb);
    // EXPECT and not ASSERT, since gtest's fatal assertions can't be used in a function that
    // returns a value.
    EXPECT_EQ(sent.code, 0);
    return sent.messageID;
  }

  // Declared before the clients, so it is destroyed after them.
  std::unique_ptr<localServer> server;
  std::unique_ptr<rawServiceClient> aliceClient;
  std::unique_ptr<rawServiceClient> bobClient;
  int64_t alice = 0;
  int64_t bob = 0;
  SessionTicket a;
  SessionTicket b;
};

TEST_F(PushTest, AnIdlePollIsAnsweredWithNoticeReplyAndItsOwnCursor) {
  rawPoller poller(server->pushPort());
  // 77 lies far below kFirstNotifyID and therefore acknowledges nothing; it only has to come back
  // unchanged.
  const pollRecorder got = poller.poll(b.sessionID, b.ticket, 77);
  EXPECT_EQ(got.name, "noticeReply");
  EXPECT_EQ(got.cursor, 77);
  EXPECT_EQ(server->hub().lastCursor(b.sessionID), 77);
  const auto polls = server->log().calls("SendEmptyRequest");
  ASSERT_EQ(polls.size(), 1u);
  EXPECT_EQ(polls[0].endpoint, "push");
  // Decodes the logged request body again, which shows that the cursor arrived as sent and was not
  // just echoed.
  EXPECT_EQ(polls[0].args<APHold_SendEmptyRequest_args>().req.notifyID, 77);
}

TEST_F(PushTest, AHeldPollIsAnsweredByAMessageSentToTheSession) {
  // With 30 seconds of idle time, the answer must come from the message and not from the timeout.
  server->setPushIdle(30000);
  rawPoller poller(server->pushPort());
  // poll() blocks until it is answered, so it runs on another thread while this one sends the
  // message.
  auto held =
      std::async(std::launch::async, [&] { return poller.poll(b.sessionID, b.ticket, 0); });
  waitForHeldPoll();
  const int64_t id = sendToBob("hi bob");
  const pollRecorder got = held.get();
  EXPECT_EQ(got.name, "notifySendMessage");
  // The cursor is an id of the hub's own counter, separate from the message id checked on the next
  // line.
  EXPECT_GE(got.cursor, pushHub::kFirstNotifyID);
  EXPECT_EQ(got.message.messageID, id);
  EXPECT_EQ(got.message.sendUserID, alice);
  EXPECT_EQ(got.message.message, "hi bob");
  EXPECT_EQ(got.message.senderSessionID, a.sessionID);

  // Back to the short time first, because the next poll is expected to run into its idle limit.
  server->setPushIdle(kShortIdleMs);
  EXPECT_EQ(poller.poll(b.sessionID, b.ticket, got.cursor).name,
            "noticeReply");  // acknowledged
}

TEST_F(PushTest, ANotificationStaysQueuedUntilACursorCoversIt) {
  sendToBob("one");
  sendToBob("two");
  // Cursor 0 covers nothing, so both messages count.
  EXPECT_EQ((*bobClient)->getNotifyMsgSize(b.sessionID, b.ticket, 0), 2);
  rawPoller poller(server->pushPort());
  const pollRecorder first = poller.poll(b.sessionID, b.ticket, 0);
  EXPECT_EQ(first.message.message, "one");
  EXPECT_EQ(poller.poll(b.sessionID, b.ticket, 0).message.message,
            "one");  // answer lost: sent again
  // Sending the first cursor drops "one" from the queue, so "two" is now the oldest entry.
  const pollRecorder second = poller.poll(b.sessionID, b.ticket, first.cursor);
  EXPECT_EQ(second.message.message, "two");
  // No poll has acknowledged "two" yet, but the count takes only notifications newer than the
  // given cursor, so it is already zero.
  EXPECT_EQ((*bobClient)->getNotifyMsgSize(b.sessionID, b.ticket, second.cursor), 0);
  EXPECT_EQ((*aliceClient)->getNotifyMsgSize(a.sessionID, a.ticket, 0),
            0);  // the sender's own session
}

TEST_F(PushTest, AnyNotificationCallCanBeQueued) {
  // The expected result is 1 because bob has one open session. Carol, further down, has an account
  // but never logs in, so her push reaches nobody and gives 0.
  EXPECT_EQ(server->push(bob, "noticePullOutSideGroupInfo",
                         &APNotifyClient::send_noticePullOutSideGroupInfo, int64_t{5000}),
            1);
  PresentBean present;
  server->push(bob, "notifyPresent", &APNotifyClient::send_notifyPresent, present);
  EXPECT_EQ(server->push(bob, "notifyError", &APNotifyClient::send_notifyError, 1304), 1);
  EXPECT_EQ(server->push(server->addAccount("carol", "x"), "noticeReply",
                         &APNotifyClient::send_noticeReply),
            0);

  rawPoller poller(server->pushPort());
  pollRecorder got = poller.poll(b.sessionID, b.ticket, 0);
  EXPECT_EQ(got.name, "noticePullOutSideGroupInfo");
  EXPECT_EQ(got.groupID, 5000);
  // Each poll passes the cursor of the previous answer, which acknowledges it and brings up the
  // next push in the order of queueing.
  got = poller.poll(b.sessionID, b.ticket, got.cursor);
  EXPECT_EQ(got.name, "notifyPresent");
  got = poller.poll(b.sessionID, b.ticket, got.cursor);
  EXPECT_EQ(got.name, "notifyError");
  EXPECT_EQ(got.code, 1304);
}

TEST_F(PushTest, APollWithAnUnknownTicketGetsNotifyError1101) {
  rawPoller poller(server->pushPort());
  // The session id is real and only the ticket is wrong, so this shows that the id alone is not
  // enough. The cursor 5 is still returned.
  const pollRecorder got = poller.poll(b.sessionID, "not the ticket", 5);
  EXPECT_EQ(got.name, "notifyError");
  EXPECT_EQ(got.code, 1101);
  EXPECT_EQ(got.cursor, 5);
}

TEST_F(PushTest, LogoutEndsAHeldPoll) {
  server->setPushIdle(30000);
  rawPoller poller(server->pushPort());
  auto held =
      std::async(std::launch::async, [&] { return poller.poll(b.sessionID, b.ticket, 3); });
  waitForHeldPoll();
  CommonDataResult r;
  (*bobClient)->logout(r, b);
  // Logging out closes the session in the hub, so the waiting poll ends as if idle. The next poll
  // no longer finds a live session and gets the error instead.
  EXPECT_EQ(held.get().name, "noticeReply");
  EXPECT_EQ(poller.poll(b.sessionID, b.ticket, 3).name, "notifyError");
}

TEST_F(PushTest, StopReleasesAHeldPoll) {
  // Far longer than the 20 seconds allowed below, so the time check can pass only if stop()
  // released the poll and not the idle limit.
  server->setPushIdle(60000);
  rawPoller poller(server->pushPort());
  auto held = std::async(std::launch::async, [&] {
    // Stopping may let the idle answer through or cut the connection first. Both are accepted, so
    // the exception is turned into a plain string.
    try {
      return poller.poll(b.sessionID, b.ticket, 0).name;
    } catch (const apache::thrift::TException&) {
      return std::string("cut");
    }
  });
  waitForHeldPoll();
  const auto started = std::chrono::steady_clock::now();
  server->stop();
  const std::string answer = held.get();
  EXPECT_TRUE(answer == "noticeReply" || answer == "cut") << answer;
  // Checked after held.get(), so the measured time covers both stop() and the end of the poll.
  EXPECT_LT(std::chrono::steady_clock::now() - started,
            std::chrono::seconds(20));  // guards against a hang
}

TEST_F(PushTest, ScriptedPollFaults) {
  // The fault applies to one poll only: the first poll throws because its connection is dropped,
  // and the second on the same poller is answered normally.
  server->script().fault("SendEmptyRequest", callFault::drop);
  rawPoller poller(server->pushPort());
  EXPECT_THROW(poller.poll(b.sessionID, b.ticket, 0), apache::thrift::TException);
  EXPECT_EQ(poller.poll(b.sessionID, b.ticket, 0).name, "noticeReply");
}

}  // namespace
}  // namespace imtest

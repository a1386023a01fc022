// The notification handler behind the generated push processor: each of
// the 27 calls, as it comes off the wire, posts its type with a complete
// copy of its argument (presence flags included) and only then moves the
// cursor; noticeReply only moves the cursor; a full channel holds the call
// while its owner runs, and a stopping owner leaves the cursor; an answer
// another poll has delivered is dropped; a handler without a channel
// ignores everything; the channel's own errors leave the cursor alone.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include "net/apNotifyClientHandler.h"
#include "net/notifyTestRig.h"

namespace notifytest {
namespace {

using namespace com::yox::im::ap;
namespace svc = com::yox::im::service;
using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::transport::TMemoryBuffer;

// One call of the table: how to send it, the type it posts (0: none), and
// whether a posted record equals what was sent.
struct callRow {
  const char* call;
  unsigned short type;
  std::function<void(APNotifyClient&, int64_t)> send;
  // Compares a posted record, whose concrete type the row alone knows, with what was sent. Null in
  // the row whose type is 0, so it must not be called there.
  std::function<bool(const void*)> matches;
};

// A structure's wire form.
template <class Bean>
std::string wire(const Bean& bean) {
  // The bytes stand in for a field-by-field comparison, so one helper serves every structure of
  // the table. Two structures with the same bytes can still differ in presence flags that the
  // writer does not consult, which is why those flags have a test of their own further down.
  auto buffer = std::make_shared<TMemoryBuffer>();
  TBinaryProtocol protocol(buffer);
  bean.write(&protocol);
  return buffer->getBufferAsString();
}

// The structure as the receiving side decodes it (presence flags raised for
// every field on the wire).
template <class Bean>
Bean decoded(const Bean& sent) {
  // One memory buffer serves both directions: what write appends, read then consumes from the
  // front.
  auto buffer = std::make_shared<TMemoryBuffer>();
  TBinaryProtocol protocol(buffer);
  sent.write(&protocol);
  Bean bean;
  bean.read(&protocol);
  return bean;
}

// Every field of what the handler was given.
template <class Bean>
bool sameBean(const void* record, const Bean& sent) {
  // The sent structure is passed through the wire once too, so both sides have been decoded before
  // they are written out again. The cast is unchecked: a row has to name the structure that the
  // handler posts for its type.
  return wire(*static_cast<const Bean*>(record)) == wire(decoded(sent));
}

// Builds a row for a call that carries a structure. Bean is deduced from both the send method and
// the value, so a row that pairs a method with the wrong structure does not compile.
template <class Bean>
callRow beanRow(const char* call, unsigned short type,
                void (APNotifyClient::*send)(int64_t, const Bean&), Bean value) {
  // Both lambdas hold their own copy of the value, because the row is returned and run long after
  // the arguments of this call are gone.
  return {call, type, [send, value](APNotifyClient& c, int64_t id) { (c.*send)(id, value); },
          [value](const void* record) { return sameBean(record, value); }};
}

// Lets a filled structure be written as an expression inside the table. Bean has to be named by
// the caller, since it appears only in the return type; Fill is deduced from the lambda.
template <class Bean, class Fill>
Bean made(Fill fill) {
  Bean bean;
  fill(bean);
  return bean;
}

// Calls that share a structure are given different contents, so a record that reached the wrong
// call would not match: the two face-join calls carry room-65 and room-68, for example, and the
// two message calls carry hello and forwarded. A new call needs a row here and a new count in the
// test that checks the table's size.
std::vector<callRow> callTable() {
  svc::MessageStorageBean message;
  message.__set_messageID(901);
  message.__set_message("hello");
  // Copied after the id is set, so both messages have id 901 and differ in their text alone.
  svc::MessageStorageBean transferred = message;
  transferred.__set_message("forwarded");
  svc::GroupMemberInfo member;
  member.__set_userID(31);
  return {
      beanRow("notifySendMessage", net_notify_msgStore,
              &APNotifyClient::send_notifySendMessage, message),
      beanRow("notifyPresent", net_notify_Present, &APNotifyClient::send_notifyPresent,
              made<PresentBean>([](PresentBean& b) {
                b.__set_userID(46);
                b.__set_deviceType(2);
              })),
      beanRow("notifyReqBuddy", net_notify_buddyreqVerBox,
              &APNotifyClient::send_notifyReqBuddy,
              made<BuddyReqVerifyboxBean>(
                  [](BuddyReqVerifyboxBean& b) { b.__set_timestamp(47); })),
      beanRow("notifyRespBuddy", net_notify_respBuddy, &APNotifyClient::send_notifyRespBuddy,
              made<BuddyRespVerifyboxBean>(
                  [](BuddyRespVerifyboxBean& b) { b.__set_timestamp(48); })),
      beanRow("notifyPushMessage", net_notify_pushMessage,
              &APNotifyClient::send_notifyPushMessage,
              made<PushMessageBean>([](PushMessageBean& b) { b.__set_previousMsgID(49); })),
      beanRow("notifyOperateBuddy", net_notify_operateBuddy,
              &APNotifyClient::send_notifyOperateBuddy,
              made<OperateBuddyInfo>([](OperateBuddyInfo& b) { b.__set_operType(3); })),
      beanRow("notifyOperateUser", net_notify_operateUser,
              &APNotifyClient::send_notifyOperateUser,
              made<OperateUserInfo>([](OperateUserInfo& b) { b.__set_timestamp(51); })),
      beanRow("notifyReqGroup", net_notify_reqGroup, &APNotifyClient::send_notifyReqGroup,
              made<GroupReqBean>([](GroupReqBean& b) { b.__set_timestamp(52); })),
      beanRow("notifyRespGroup", net_notify_respGroup, &APNotifyClient::send_notifyRespGroup,
              made<GroupRespBean>([](GroupRespBean& b) { b.__set_timestamp(53); })),
      beanRow("noticeAdminRespGroupDone", net_notify_adminRespGroupDone,
              &APNotifyClient::send_noticeAdminRespGroupDone,
              made<GroupRespDoneBean>([](GroupRespDoneBean& b) { b.__set_timestamp(54); })),
      beanRow("notifyGroupRefresh", net_notify_groupRefresh,
              &APNotifyClient::send_notifyGroupRefresh,
              made<GroupRefreshBean>([](GroupRefreshBean& b) { b.__set_timestamp(55); })),
      beanRow("notifyTransferGroup", net_notify_transferGroup,
              &APNotifyClient::send_notifyTransferGroup,
              made<GroupTransferBean>([](GroupTransferBean& b) {
                // The value sits one level down, in a nested structure, so the comparison also
                // covers members that are structures themselves.
                svc::SmallUserBean user;
                user.__set_userID(56);
                b.__set_userInfo(user);
              })),
      beanRow("notifyGroupMemberInfoRefresh", net_notify_groupMemberInfoRefresh,
              &APNotifyClient::send_notifyGroupMemberInfoRefresh,
              made<GroupMemberInfoRefreshBean>([](GroupMemberInfoRefreshBean& b) {
                svc::SmallUserBean user;
                user.__set_userID(57);
                b.__set_userInfo(user);
              })),
      beanRow("notifyGroupMembersRefresh", net_notify_groupMembersRefresh,
              &APNotifyClient::send_notifyGroupMembersRefresh,
              made<GroupMembersRefreshBean>([member](GroupMembersRefreshBean& b) {
                b.__set_operType(1);
                // The list holds two entries so that the comparison covers the elements of a
                // container and their number, not just the plain fields beside it.
                b.__set_GroupMemberInfoList({member, member});
              })),
      beanRow("notifyEnterpriseRegisterMessage", net_notify_enterpriseRegisterMessage,
              &APNotifyClient::send_notifyEnterpriseRegisterMessage,
              made<EnterpriseRegisterBean>(
                  [](EnterpriseRegisterBean& b) { b.__set_message("welcome"); })),
      beanRow("notifyTransferMessage", net_notify_transferMessage,
              &APNotifyClient::send_notifyTransferMessage, transferred),
      beanRow("notifyReqResource", net_notify_reqResource,
              &APNotifyClient::send_notifyReqResource,
              made<ResourceBean>([](ResourceBean& b) { b.__set_appID(61); })),
      {"notifyError", net_notify_error,
       [](APNotifyClient& c, int64_t id) { c.send_notifyError(id, 1304); },
       [](const void* record) { return *static_cast<const int32_t*>(record) == 1304; }},
      {"noticePullOutSideGroupInfo", net_notify_PullOutSideGroupInfo,
       [](APNotifyClient& c, int64_t id) { c.send_noticePullOutSideGroupInfo(id, 5000); },
       [](const void* record) { return *static_cast<const int64_t*>(record) == 5000; }},
      {"noticeReply", 0, [](APNotifyClient& c, int64_t id) { c.send_noticeReply(id); },
       nullptr},
      beanRow("notifyMessageStatusStatsInfo", net_notify_MessageStatusStatsInfo,
              &APNotifyClient::send_notifyMessageStatusStatsInfo,
              made<MessageStatusStatsBean>([](MessageStatusStatsBean& b) {
                b.__set_messageID(64);
                b.__set_statusMap({{1, 10}, {2, 20}});
              })),
      beanRow(
          "notifyFaceJoinGroup", net_notify_faceJoinGroup,
          &APNotifyClient::send_notifyFaceJoinGroup,
          made<FaceJoinGroupBean>([](FaceJoinGroupBean& b) { b.__set_roomID("room-65"); })),
      beanRow("notifyExitFaceJoinGroup", net_notify_exitFaceJoinGroup,
              &APNotifyClient::send_notifyExitFaceJoinGroup,
              made<ExitFaceJoinGroupBean>([](ExitFaceJoinGroupBean& b) {
                b.__set_roomID("room-66");
                b.__set_userID(66);
              })),
      beanRow("notifyCreateFaceGroupSuccess", net_notify_createFaceGroupSuccess,
              &APNotifyClient::send_notifyCreateFaceGroupSuccess,
              made<CreateFaceGroupSuccessBean>(
                  [](CreateFaceGroupSuccessBean& b) { b.__set_groupID(67); })),
      beanRow(
          "notifyFaceAddBuddy", net_notify_faceAddBuddy,
          &APNotifyClient::send_notifyFaceAddBuddy,
          made<FaceJoinGroupBean>([](FaceJoinGroupBean& b) { b.__set_roomID("room-68"); })),
      beanRow(
          "notifyExitFaceAddBuddy", net_notify_exitFaceAddBuddy,
          &APNotifyClient::send_notifyExitFaceAddBuddy,
          made<ExitFaceJoinGroupBean>([](ExitFaceJoinGroupBean& b) { b.__set_userID(69); })),
      beanRow("notifyFaceAddBuddyConfirm", net_notify_faceAddBuddyConfirmp,
              &APNotifyClient::send_notifyFaceAddBuddyConfirm,
              made<CreateFaceGroupSuccessBean>(
                  [](CreateFaceGroupSuccessBean& b) { b.__set_roomID("room-70"); })),
  };
}

// Owns a channel with its host and client, and sends calls to it through the real generated
// processor. The channel starts in session 0, which is the session that the tests pass to attach
// for a current handler.
class apNotifyClientHandlerTest : public ::testing::Test {
 protected:
  apNotifyClientHandlerTest() : host(&client, &none), channel(&host) {
    // Gives the client a way to read the channel's cursor, so that a post can carry the cursor as
    // it stood when the post arrived. It is set in the body because the channel is the last member
    // to be constructed.
    client.cursorNow = [this] { return channel.getNoftifyID(); };
  }

  // Writes one call as the server does and lets the processor hand it to a
  // handler given the channel (or no channel).
  void deliver(const std::function<void(APNotifyClient&, int64_t)>& send, int64_t id,
               bool attached = true) {
    auto buffer = std::make_shared<TMemoryBuffer>();
    auto protocol = std::make_shared<TBinaryProtocol>(buffer);
    APNotifyClient writer(protocol);
    send(writer, id);
    // A new handler for each call, so nothing carries over from one call to the next except what
    // the channel and the client keep. It is shared because the processor keeps a shared pointer
    // to it.
    auto handler = std::make_shared<apNotifyClientHandler>();
    if (attached) handler->attach(&channel, 0, &client);
    APNotifyProcessor processor(handler);
    // True says that the call was read and dispatched, not that it was posted: it is expected for
    // a handler without a channel as well. Callers have to look at the client's posts and the
    // cursor.
    EXPECT_TRUE(processor.process(protocol, protocol, nullptr));
  }

  // The order of the members matters: the host is given the addresses of client and none, and the
  // channel the address of the host, so each comes after what it points to and is destroyed before
  // it.
  notifyTestClient client;
  notifyChannel* none = nullptr;
  countingHost host;
  notifyChannel channel;
};

// Ids rise by one from 1001 while the client's posts pile up over the whole table. noticeReply is
// the twentieth row: it moves the cursor to 1020 and leaves the 19 posts made so far. The last row
// ends at cursor 1027 with 26 posts.
TEST_F(apNotifyClientHandlerTest, EachOfThe27CallsMovesTheCursorAndPostsItsRecord) {
  const std::vector<callRow> table = callTable();
  ASSERT_EQ(table.size(), 27u);
  int64_t id = 1000;
  size_t expectedPosts = 0;
  for (const callRow& row : table) {
    SCOPED_TRACE(row.call);
    // Read before the delivery, because afterwards the cursor already equals the new id and could
    // not show the order of post and move.
    const int64_t before = channel.getNoftifyID();
    deliver(row.send, ++id);
    EXPECT_EQ(channel.getNoftifyID(), id);
    const std::vector<notifyPost> posts = client.posts();
    if (row.type == 0) {
      EXPECT_EQ(posts.size(), expectedPosts);  // nothing posted
      // The row has no matcher, and calling an empty std::function would throw, so the record
      // checks below have to be skipped.
      continue;
    }
    // An assertion rather than an expectation: back() on an empty list is undefined, so the test
    // has to stop here if nothing was posted.
    ASSERT_EQ(posts.size(), ++expectedPosts);
    const notifyPost& post = posts.back();
    EXPECT_EQ(post.type, row.type);
    EXPECT_EQ(post.len, notifyRecords::length(row.type));
    EXPECT_EQ(post.cursor, before);  // moved only after the post
    EXPECT_TRUE(row.matches(post.record));
  }
}

// A full channel: the call waits in steps while the owner runs, and is
// posted once a slot frees; when the owner stops first, nothing is posted,
// the cursor stays (the server delivers it again) and a line says so.
TEST_F(apNotifyClientHandlerTest, AFullChannelHoldsTheCallWhileTheOwnerRuns) {
  struct Case {
    const char* name;
    int refusals;     // posts the channel refuses before it takes one
    int ownerChecks;  // keep-waiting answers true this often, then false
    bool posted;
  };
  // In the first case the channel refuses attempts one to three and takes the fourth, well within
  // the 100 checks allowed. In the second the owner answers true twice and then false, long before
  // 100 refusals are used up. In the third a single refusal is enough to give the call up.
  const Case cases[] = {
      {"a slot frees", 3, 100, true},
      {"the owner stops", 100, 2, false},
      {"no waiting allowed", 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set back for every case, since a posted call leaves 41 behind and the next case could not
    // tell a moved cursor from an old one.
    channel.setNotifyID(40);
    int refused = 0;
    // The counter is raised on each attempt: with refusals at 3 it answers false for 0, 1 and 2,
    // then true at 3.
    client.accept = [&] { return refused++ >= c.refusals; };
    int checks = 0;
    // The client keeps posts and log lines from the earlier cases, so both are checked as
    // differences.
    const size_t postsBefore = client.posts().size();
    const int linesBefore = client.countLogged("not posted");
    // Set up by hand instead of through deliver, because the waiting condition has to be given
    // before the call and slotWaits read after it.
    auto handler = std::make_shared<apNotifyClientHandler>();
    handler->attach(&channel, 0, &client);
    // Left unset when no checks are allowed, so the third case covers a handler that was never
    // given a condition: it does not wait at all.
    if (c.ownerChecks > 0) handler->currentWhile([&] { return checks++ < c.ownerChecks; });
    APNotifyProcessor processor(handler);
    auto buffer = std::make_shared<TMemoryBuffer>();
    auto protocol = std::make_shared<TBinaryProtocol>(buffer);
    APNotifyClient writer(protocol);
    svc::MessageStorageBean m;
    m.__set_messageID(41);
    writer.send_notifySendMessage(41, m);
    EXPECT_TRUE(processor.process(protocol, protocol, nullptr));
    EXPECT_EQ(client.posts().size() - postsBefore, c.posted ? 1u : 0u);
    EXPECT_EQ(channel.getNoftifyID(), c.posted ? 41 : 40);
    // One line for the dropped call, however many times it was tried.
    EXPECT_EQ(client.countLogged("not posted") - linesBefore, c.posted ? 0 : 1);
    if (c.posted) {
      EXPECT_EQ(handler->slotWaits(), static_cast<uint64_t>(c.refusals));
    }
    // The function refers to locals of this pass of the loop, so it has to be removed before they
    // go out of scope.
    client.accept = nullptr;
  }
}

// The answer to a poll whose cursor another handler has moved since was
// delivered through that handler's poll: dropped, once, with a trace line.
TEST_F(apNotifyClientHandlerTest, AnAnswerAnotherPollDeliveredIsDropped) {
  channel.setNotifyID(7);
  apNotifyClientHandler handler;
  handler.attach(&channel, 0, &client);
  // The handler's poll was sent at cursor 5 while the channel is already at 7. Both calls with id
  // 6 are dropped, and the cursor does not fall back to 6.
  handler.expectCursor(5);
  handler.notifyError(6, 1304);
  handler.noticeReply(6);
  EXPECT_TRUE(client.posts().empty());
  EXPECT_EQ(channel.getNoftifyID(), 7);
  EXPECT_EQ(client.countLogged("already delivered"), 2);
  // With the expected cursor equal to the channel's, the same handler delivers again, and the
  // cursor goes from 7 to 8.
  handler.expectCursor(7);
  handler.notifyError(8, 1304);
  EXPECT_EQ(client.posts().size(), 1u);
  EXPECT_EQ(channel.getNoftifyID(), 8);
}

// Deliveries of one session are claimed one at a time; a claim of another
// session is always granted and never moves this session's cursor.
TEST_F(apNotifyClientHandlerTest, ClaimsOfOneSessionAreOneAtATime) {
  channel.setNotifyID(3);
  const int64 three = 3;
  EXPECT_EQ(channel.claimDelivery(0, &three), notifyChannel::claim::granted);
  EXPECT_EQ(channel.claimDelivery(0, &three), notifyChannel::claim::busy);
  // Without an expected cursor the claim is still busy: the open delivery blocks it, not a cursor
  // mismatch.
  EXPECT_EQ(channel.claimDelivery(0, nullptr), notifyChannel::claim::busy);
  EXPECT_EQ(channel.claimDelivery(777, &three), notifyChannel::claim::granted);
  const int64 other = 99;
  // Ends the other session's claim with 99, which must not reach this channel's cursor. The claim
  // of session 0 stays open meanwhile.
  channel.endDelivery(777, &other);
  EXPECT_EQ(channel.getNoftifyID(), 3);
  const int64 four = 4;
  // Ending with a cursor moves it and releases the session's claim in one step.
  channel.endDelivery(0, &four);
  EXPECT_EQ(channel.getNoftifyID(), 4);
  // Nothing is claimed now, so the stale cursor decides: 3 was expected, the channel is at 4, and
  // no claim is taken that would have to be ended.
  EXPECT_EQ(channel.claimDelivery(0, &three), notifyChannel::claim::delivered);
  // A null cursor skips the comparison, and ending with null releases the claim while the cursor
  // stays at 4.
  EXPECT_EQ(channel.claimDelivery(0, nullptr), notifyChannel::claim::granted);
  channel.endDelivery(0, nullptr);
  EXPECT_EQ(channel.getNoftifyID(), 4);
}

TEST_F(apNotifyClientHandlerTest, TheRecordKeepsThePresenceFlagsAsRead) {
  PresentBean sent;
  sent.__set_userID(46);
  deliver([&](APNotifyClient& c, int64_t id) { c.send_notifyPresent(id, sent); }, 7);
  ASSERT_EQ(client.posts().size(), 1u);
  const PresentBean& got = *static_cast<const PresentBean*>(client.posts()[0].record);
  // Compared with the decoded form and not with sent, where only userID was set by hand: reading
  // raises the flags of the other fields too.
  const PresentBean expected = decoded(sent);  // every field is on the wire
  EXPECT_EQ(got.__isset.userID, expected.__isset.userID);
  EXPECT_EQ(got.__isset.deviceType, expected.__isset.deviceType);
  EXPECT_EQ(got.__isset.flag, expected.__isset.flag);
  EXPECT_EQ(got.__isset.deviceInfo, expected.__isset.deviceInfo);
  // Rules out that the comparisons above passed merely because every flag was lost on both sides.
  EXPECT_TRUE(got.__isset.userID);
}

TEST_F(apNotifyClientHandlerTest, AHandlerWithoutAChannelIgnoresEveryCall) {
  channel.setNotifyID(5);
  for (const callRow& row : callTable()) {
    SCOPED_TRACE(row.call);
    // Id 99 differs from the cursor's 5, so a cursor moved by any row, noticeReply included, would
    // show.
    deliver(row.send, 99, /*attached=*/false);
  }
  EXPECT_EQ(channel.getNoftifyID(), 5);
  EXPECT_TRUE(client.posts().empty());
}

TEST_F(apNotifyClientHandlerTest, TheChannelsOwnErrorLeavesTheCursor) {
  channel.setNotifyID(42);
  apNotifyClientHandler handler;
  handler.attach(&channel, 0, &client);
  // Takes no notification id, so there is nothing to move the cursor to. The code is posted under
  // the same type as a notifyError from the server, as a 32-bit integer.
  handler.postError(1101);
  ASSERT_EQ(client.posts().size(), 1u);
  EXPECT_EQ(client.posts()[0].type, net_notify_error);
  EXPECT_EQ(*static_cast<int32_t*>(client.posts()[0].record), 1101);
  EXPECT_EQ(channel.getNoftifyID(), 42);
  EXPECT_EQ(handler.posted(), 1u);
}

TEST_F(apNotifyClientHandlerTest, AHandlerOfAnotherSessionPostsButLeavesTheCursor) {
  channel.setNotifyID(42);
  apNotifyClientHandler handler;
  handler.attach(&channel, 777, &client);  // a thread retired for an older session
  // The handler's session 777 is not the channel's 0, so id 43 does not become the cursor, though
  // the error itself still reaches the client.
  handler.notifyError(43, 5);
  EXPECT_EQ(channel.getNoftifyID(), 42);
  EXPECT_EQ(client.posts().size(), 1u);
}

}  // namespace
}  // namespace notifytest

// APNotify push processor: every push reaches the handler with its decoded
// arguments and nothing is written back; unknown names, wrong message types,
// throwing handlers and cut-off messages behave as the push path expects.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <thrift/transport/TTransportException.h>

#include "APNotify.h"
#include "idl/apWireBytes.h"
#include "net/limitedProtocol.h"

using namespace com::yox::im::ap;
using apache::thrift::transport::TTransportException;
using imtest::wire;

namespace {

using namespace imtest::typeCodes;

// Used both for what the handler received and, in MissingOrMistypedFieldsArriveAsZero, for what it
// should have received. Both uses fill it by position in a brace list, so the order name, cursor,
// argument has to stay.
struct pushRecord {
  std::string name;
  int64_t cursor;
  std::string arg;  // the argument as its own bytes (numbers as decimal text)
};

// Records every operation it receives; throws once when asked to.
class recordingHandler : public APNotifyIf {
 public:
  // In order of arrival. A push whose handler call throws is listed too, because take stores the
  // record first.
  std::vector<pushRecord> seen;
  // Works once: take clears it, so only the next push fails and the one after it is handled
  // normally.
  bool throwNext = false;

// The stored name comes from the method itself through #op, so a push dispatched to the wrong
// method shows up as a wrong name. Serializing the decoded bean again lets one string field hold
// any bean type and lets a test compare all its written fields at once. The override keyword stops
// the build if an operation or its argument type no longer matches APNotifyIf.
#define IM_PUSH(op, T) \
  void op(const int64_t c, const T& a) override { take(#op, c, imtest::serialize(a)); }
  IM_PUSH(notifySendMessage, com::yox::im::service::MessageStorageBean)
  IM_PUSH(notifyPresent, PresentBean)
  IM_PUSH(notifyReqBuddy, BuddyReqVerifyboxBean)
  IM_PUSH(notifyRespBuddy, BuddyRespVerifyboxBean)
  IM_PUSH(notifyPushMessage, PushMessageBean)
  IM_PUSH(notifyOperateBuddy, OperateBuddyInfo)
  IM_PUSH(notifyOperateUser, OperateUserInfo)
  IM_PUSH(notifyReqGroup, GroupReqBean)
  IM_PUSH(notifyRespGroup, GroupRespBean)
  IM_PUSH(noticeAdminRespGroupDone, GroupRespDoneBean)
  IM_PUSH(notifyGroupRefresh, GroupRefreshBean)
  IM_PUSH(notifyTransferGroup, GroupTransferBean)
  IM_PUSH(notifyGroupMemberInfoRefresh, GroupMemberInfoRefreshBean)
  IM_PUSH(notifyGroupMembersRefresh, GroupMembersRefreshBean)
  IM_PUSH(notifyEnterpriseRegisterMessage, EnterpriseRegisterBean)
  IM_PUSH(notifyTransferMessage, com::yox::im::service::MessageStorageBean)
  IM_PUSH(notifyReqResource, ResourceBean)
  IM_PUSH(notifyMessageStatusStatsInfo, MessageStatusStatsBean)
  IM_PUSH(notifyFaceJoinGroup, FaceJoinGroupBean)
  IM_PUSH(notifyExitFaceJoinGroup, ExitFaceJoinGroupBean)
  IM_PUSH(notifyCreateFaceGroupSuccess, CreateFaceGroupSuccessBean)
  IM_PUSH(notifyFaceAddBuddy, FaceJoinGroupBean)
  IM_PUSH(notifyExitFaceAddBuddy, ExitFaceJoinGroupBean)
  IM_PUSH(notifyFaceAddBuddyConfirm, CreateFaceGroupSuccessBean)
#undef IM_PUSH
  void notifyError(const int64_t c, const int32_t code) override {
    // A code of -3 is stored as "-3", the same text the notifyError entry in pushCases gives as
    // its expected argument.
    take("notifyError", c, std::to_string(code));
  }
  void noticePullOutSideGroupInfo(const int64_t c, const int64_t groupID) override {
    take("noticePullOutSideGroupInfo", c, std::to_string(groupID));
  }
  // This push carries a cursor and nothing else, so the recorded argument is the empty string.
  void noticeReply(const int64_t c) override { take("noticeReply", c, ""); }

 private:
  // The overrides all end here. The record is stored before the possible throw, which is why
  // ThrowingHandlerDoesNotStopProcessing finds two records for its two pushes.
  void take(const char* name, int64_t cursor, std::string arg) {
    seen.push_back({name, cursor, std::move(arg)});
    if (throwNext) {
      // Has to come before the throw, as nothing after it runs; otherwise later pushes would fail
      // as well.
      throwNext = false;
      throw std::runtime_error("handler failure");
    }
  }
};

// A processor reading pushes from `in`; anything it answers lands in `out`.
struct processorRig {
  // Declared before processor because members are initialized in declaration order and processor
  // is built from this pointer. Both share the one handler, so a test reads here what the
  // processor delivered.
  std::shared_ptr<recordingHandler> handler = std::make_shared<recordingHandler>();
  APNotifyProcessor processor{handler};
  // Lives as long as the rig, so output from several process calls adds up and an empty buffer at
  // the end covers all of them.
  std::shared_ptr<imtest::countingBuffer> out = std::make_shared<imtest::countingBuffer>();

  // Each call wraps its bytes in a new input buffer, so bytes one message leaves unread cannot run
  // into the next. The result is the processor's own: true when the message was dealt with, even
  // by an exception answer, and false when its type was refused. An exception raised while reading
  // passes through to the test.
  bool process(const std::string& bytes) {
    auto in = std::make_shared<imtest::countingBuffer>(bytes);
    return processor.process(imsdk::limitedProtocolFactory::make(in),
                             imsdk::limitedProtocolFactory::make(out), nullptr);
  }
};

// Pairs a way to send one push with the name and argument text recordingHandler must end up with.
// The cursor is not part of the case; whoever calls send picks it.
struct pushCase {
  std::string name;
  std::function<void(APNotifyClient&, int64_t)> send;
  std::string arg;
};

// T appears only in the parameter-free part of the call, so callers must name it, while F is
// deduced from the lambda. The lambdas use the __set_ methods, which set a value together with its
// __isset flag; an optional field whose flag is down would not be written.
template <class T, class F>
T make(F fill) {
  T v;
  fill(v);
  return v;
}

// A push of a structure argument, sent through the generated client.
template <class T>
pushCase push(const char* name, void (APNotifyClient::*op)(const int64_t, const T&),
              T sample) {
  // The method pointer and the sample are captured by value because the case is run after push has
  // returned. The same sample yields both the bean that is sent and the expected bytes, so the two
  // cannot drift apart.
  return {name, [op, sample](APNotifyClient& c, int64_t cur) { (c.*op)(cur, sample); },
          imtest::serialize(sample)};
}

// The order matters in one place: CutOffMessageRaisesAndCallsNothing takes element 1 as
// notifyPresent. Three operations carry a plain number or only the cursor, so push() does not fit
// them and their entries are written out, with decimal or empty text as recordingHandler stores
// it.
std::vector<pushCase> pushCases() {
  using C = APNotifyClient;
  using com::yox::im::service::MessageStorageBean;
  return {
      push("notifySendMessage", &C::notifySendMessage,
           make<MessageStorageBean>([](MessageStorageBean& b) {
             b.__set_messageID(31);
             b.__set_message("hi");
             b.__set_relatedUsers({3, 1});
           })),
      push("notifyPresent", &C::notifyPresent, make<PresentBean>([](PresentBean& b) {
             b.__set_userID(7);
             b.__set_deviceType(2);
             b.__set_deviceInfo("dev");
           })),
      push("notifyReqBuddy", &C::notifyReqBuddy,
           make<BuddyReqVerifyboxBean>(
               [](BuddyReqVerifyboxBean& b) { b.__set_timestamp(11); })),
      push("notifyRespBuddy", &C::notifyRespBuddy,
           make<BuddyRespVerifyboxBean>(
               [](BuddyRespVerifyboxBean& b) { b.__set_timestamp(12); })),
      push("notifyPushMessage", &C::notifyPushMessage,
           make<PushMessageBean>([](PushMessageBean& b) { b.__set_previousMsgID(13); })),
      push("notifyOperateBuddy", &C::notifyOperateBuddy,
           make<OperateBuddyInfo>([](OperateBuddyInfo& b) {
             b.__set_operType(1);
             b.__set_timestamp(14);
           })),
      push("notifyOperateUser", &C::notifyOperateUser,
           make<OperateUserInfo>([](OperateUserInfo& b) { b.__set_timestamp(15); })),
      push("notifyReqGroup", &C::notifyReqGroup,
           make<GroupReqBean>([](GroupReqBean& b) { b.__set_timestamp(16); })),
      push("notifyRespGroup", &C::notifyRespGroup,
           make<GroupRespBean>([](GroupRespBean& b) { b.__set_timestamp(17); })),
      push("noticeAdminRespGroupDone", &C::noticeAdminRespGroupDone,
           make<GroupRespDoneBean>([](GroupRespDoneBean& b) { b.__set_reqID(18); })),
      push("notifyGroupRefresh", &C::notifyGroupRefresh,
           make<GroupRefreshBean>([](GroupRefreshBean& b) {
             b.__set_operType(2);
             b.__set_timestamp(19);
           })),
      push("notifyTransferGroup", &C::notifyTransferGroup,
           make<GroupTransferBean>([](GroupTransferBean& b) {
             b.__set_groupPageTimeStampMap({{0, 6}, {-1, 5}});
           })),
      push("notifyGroupMemberInfoRefresh", &C::notifyGroupMemberInfoRefresh,
           make<GroupMemberInfoRefreshBean>([](GroupMemberInfoRefreshBean& b) {
             b.__set_page(3);
             b.__set_groupID(20);
           })),
      push("notifyGroupMembersRefresh", &C::notifyGroupMembersRefresh,
           make<GroupMembersRefreshBean>([](GroupMembersRefreshBean& b) {
             b.__set_operType(1);
             b.__set_groupPageTimeStampMap({{1, 2}});
           })),
      push("notifyEnterpriseRegisterMessage", &C::notifyEnterpriseRegisterMessage,
           make<EnterpriseRegisterBean>([](EnterpriseRegisterBean& b) {
             b.__set_code(1);
             b.__set_message("ok");
             b.__set_registerUserID(21);
           })),
      push("notifyTransferMessage", &C::notifyTransferMessage,
           make<MessageStorageBean>([](MessageStorageBean& b) { b.__set_sendUserID(32); })),
      push("notifyReqResource", &C::notifyReqResource, make<ResourceBean>([](ResourceBean& b) {
             b.__set_appID(22);
             b.__set_resourceType(1);
           })),
      {"notifyError", [](C& c, int64_t cur) { c.notifyError(cur, -3); }, "-3"},
      {"noticePullOutSideGroupInfo",
       [](C& c, int64_t cur) { c.noticePullOutSideGroupInfo(cur, 99); }, "99"},
      {"noticeReply", [](C& c, int64_t cur) { c.noticeReply(cur); }, ""},
      push("notifyMessageStatusStatsInfo", &C::notifyMessageStatusStatsInfo,
           make<MessageStatusStatsBean>([](MessageStatusStatsBean& b) {
             b.__set_messageID(23);
             b.__set_statusMap({{2, 3}, {-1, 1}});
           })),
      push("notifyFaceJoinGroup", &C::notifyFaceJoinGroup,
           make<FaceJoinGroupBean>([](FaceJoinGroupBean& b) { b.__set_roomID("r1"); })),
      push("notifyExitFaceJoinGroup", &C::notifyExitFaceJoinGroup,
           make<ExitFaceJoinGroupBean>([](ExitFaceJoinGroupBean& b) {
             b.__set_roomID("r2");
             b.__set_userID(24);
             b.__set_deleteRoom(1);
           })),
      push("notifyCreateFaceGroupSuccess", &C::notifyCreateFaceGroupSuccess,
           make<CreateFaceGroupSuccessBean>([](CreateFaceGroupSuccessBean& b) {
             b.__set_roomID("r3");
             b.__set_groupID(25);
           })),
      push("notifyFaceAddBuddy", &C::notifyFaceAddBuddy,
           make<FaceJoinGroupBean>([](FaceJoinGroupBean& b) { b.__set_roomID("r4"); })),
      push("notifyExitFaceAddBuddy", &C::notifyExitFaceAddBuddy,
           make<ExitFaceJoinGroupBean>([](ExitFaceJoinGroupBean& b) { b.__set_userID(26); })),
      push("notifyFaceAddBuddyConfirm", &C::notifyFaceAddBuddyConfirm,
           make<CreateFaceGroupSuccessBean>(
               [](CreateFaceGroupSuccessBean& b) { b.__set_joinFlag(1); })),
  };
}

// The bytes the generated client writes for one push, with the message type
// byte replaced: the server may send a push as a call (1) or one-way (4).
std::string pushBytes(const pushCase& c, int64_t cursor, uint8_t msgType) {
  auto buf = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
  APNotifyClient client(imtest::binaryOver(buf));
  c.send(client, cursor);
  std::string b = buf->getBufferAsString();
  // A versioned binary header opens with four bytes that hold the version and the message type,
  // the type in the last one. With msgType 4 the message starts 80 01 00 04. The index would be
  // wrong for an unversioned header, which opens with the length of the name.
  b[3] = static_cast<char>(msgType);
  return b;
}

// Sends the whole table once per message type, since a call and a one-way message must have the
// same effect. Silence on the output matters most for type 1, where a caller could normally expect
// a reply.
TEST(APNotifyProcessor, EveryPushReachesTheHandlerDecodedAndNothingIsWrittenBack) {
  const std::vector<pushCase> cases = pushCases();
  // The loop below would pass quietly if an entry were lost from the table, so the number is
  // pinned. An operation added to the table needs this changed too.
  ASSERT_EQ(cases.size(), 27u);
  for (uint8_t msgType : {uint8_t(4), uint8_t(1)}) {
    // Raised before use, so the cursors run from 1001 to 1027 in each round and no two pushes of a
    // round share one.
    int64_t cursor = 1000;
    for (const pushCase& c : cases) {
      SCOPED_TRACE(c.name + " as message type " + std::to_string(msgType));
      // A new rig for each push makes the size check below mean exactly one delivery of this push.
      processorRig rig;
      ASSERT_TRUE(rig.process(pushBytes(c, ++cursor, msgType)));
      ASSERT_EQ(rig.handler->seen.size(), 1u);
      EXPECT_EQ(rig.handler->seen[0].name, c.name);
      EXPECT_EQ(rig.handler->seen[0].cursor, cursor);
      // Serialized beans contain zero and unprintable bytes; as hex, a failed comparison can be
      // read.
      EXPECT_EQ(imtest::hex(rig.handler->seen[0].arg), imtest::hex(c.arg));
      EXPECT_EQ(rig.out->getBufferAsString(), "");
      // Checked apart from the bytes, because flushing an empty buffer would leave no trace in its
      // contents.
      EXPECT_EQ(rig.out->flushes, 0);
    }
  }
}

// The generated reader skips a field whose id or type it does not expect and does not insist on
// those that are absent. The handler is still called, with the default left in place of what was
// not read.
TEST(APNotifyProcessor, MissingOrMistypedFieldsArriveAsZero) {
  struct lenientCase {
    const char* what;
    std::string bytes;
    pushRecord expect;
  };
  // In the first case field 2 holds 77 but is marked i64 where an i32 is expected, so it is
  // skipped and the code arrives as 0, while cursor 5 is kept. Without its bean, the last push
  // delivers a default-constructed one, hence the serialized empty FaceJoinGroupBean as the
  // expected argument.
  const std::vector<lenientCase> cases = {
      {"notifyError with code as i64",
       wire().msg("notifyError", 4, 0).field(T_I64, 1).i64(5).field(T_I64, 2).i64(77).stop(),
       {"notifyError", 5, "0"}},
      {"noticeReply with an extra field 2",
       wire()
           .msg("noticeReply", 4, 0)
           .field(T_I64, 1)
           .i64(6)
           .field(T_STRING, 2)
           .str("x")
           .stop(),
       {"noticeReply", 6, ""}},
      {"push without a cursor",
       wire().msg("noticePullOutSideGroupInfo", 4, 0).field(T_I64, 2).i64(8).stop(),
       {"noticePullOutSideGroupInfo", 0, "8"}},
      {"push without its bean",
       wire().msg("notifyFaceJoinGroup", 4, 0).field(T_I64, 1).i64(9).stop(),
       {"notifyFaceJoinGroup", 9, imtest::serialize(FaceJoinGroupBean())}},
  };
  for (const lenientCase& c : cases) {
    SCOPED_TRACE(c.what);
    processorRig rig;
    ASSERT_TRUE(rig.process(c.bytes));
    ASSERT_EQ(rig.handler->seen.size(), 1u);
    EXPECT_EQ(rig.handler->seen[0].name, c.expect.name);
    EXPECT_EQ(rig.handler->seen[0].cursor, c.expect.cursor);
    EXPECT_EQ(rig.handler->seen[0].arg, c.expect.arg);
  }
}

// This is the one situation in these tests where the processor writes, and it does so even though
// the message is one-way. Names are matched exactly: NotifyPresent differs from a known push only
// in its first letter and is still unknown.
TEST(APNotifyProcessor, UnknownNameGetsInvalidMethodException) {
  for (const char* name : {"notifyUnknown", "NotifyPresent"}) {
    SCOPED_TRACE(name);
    processorRig rig;
    ASSERT_TRUE(rig.process(wire().msg(name, 4, 9).field(T_I64, 1).i64(1).stop()));
    EXPECT_TRUE(rig.handler->seen.empty());
    // An exception message (type 3) that repeats the received name and sequence id 9, then carries
    // the text in field 1 and the exception type in field 2. Type 1 is Thrift's UNKNOWN_METHOD.
    const std::string expected = wire()
                                     .msg(name, 3, 9)
                                     .field(T_STRING, 1)
                                     .str(std::string("Invalid method name: '") + name + "'")
                                     .field(T_I32, 2)
                                     .i32(1)
                                     .stop();
    EXPECT_EQ(imtest::hex(rig.out->getBufferAsString()), imtest::hex(expected));
    EXPECT_EQ(rig.out->writeEnds, 1);
    EXPECT_EQ(rig.out->flushes, 1);
  }
}

// Types 2 and 3 are answers, which a processor does not accept. It returns false on the header
// alone, so even the known name notifyError reaches no handler and no exception message goes out.
TEST(APNotifyProcessor, ReplyOrExceptionMessageIsRefused) {
  for (uint8_t type : {uint8_t(2), uint8_t(3)}) {
    processorRig rig;
    EXPECT_FALSE(
        rig.process(wire().msg("notifyError", type, 0).field(T_I64, 1).i64(1).stop()));
    EXPECT_TRUE(rig.handler->seen.empty());
    EXPECT_EQ(rig.out->getBufferAsString(), "");
  }
}

// Both pushes go through the same rig, so the second shows that the processor still works after
// the failure. The exception stays inside process, which returns true, and is not reported to the
// sender.
TEST(APNotifyProcessor, ThrowingHandlerDoesNotStopProcessing) {
  processorRig rig;
  rig.handler->throwNext = true;
  EXPECT_TRUE(rig.process(
      wire().msg("notifyError", 4, 0).field(T_I64, 1).i64(1).field(T_I32, 2).i32(4).stop()));
  EXPECT_TRUE(rig.process(
      wire().msg("notifyError", 4, 0).field(T_I64, 1).i64(2).field(T_I32, 2).i32(5).stop()));
  // The failed push counts as well, since it was recorded before the throw; index 1 is therefore
  // the second push, with cursor 2.
  ASSERT_EQ(rig.handler->seen.size(), 2u);
  EXPECT_EQ(rig.handler->seen[1].cursor, 2);
  EXPECT_EQ(rig.out->getBufferAsString(), "");
}

TEST(APNotifyProcessor, CutOffMessageRaisesAndCallsNothing) {
  const pushCase c = pushCases()[1];  // notifyPresent
  std::string bytes = pushBytes(c, 1, 4);
  // The last two bytes are the stop bytes of the bean and of the argument structure. Removing four
  // also cuts into the bean's last field, so the reader runs out of input inside the bean.
  bytes.resize(bytes.size() - 4);
  processorRig rig;
  // Arguments are read in full before the handler is called, so a failure while reading leaves
  // seen empty.
  EXPECT_THROW(rig.process(bytes), TTransportException);
  EXPECT_TRUE(rig.handler->seen.empty());
}

}  // namespace

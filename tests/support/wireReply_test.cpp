// Tests of the hand-written replies: codes put into real replies keep every
// other field, code-only replies read as the call's result, and bytes that
// are no reply pass through.
#include <gtest/gtest.h>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include "APService.h"
#include "support/wireReply.h"

namespace imtest {
namespace {

using namespace com::yox::im::ap;
using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::transport::TMemoryBuffer;

// The reply message of name carrying result, as the processor writes it.
template <class PResult, class Value>
std::string replyOf(const std::string& name, Value& result) {
  // The message is written in wire order: head, result struct, end. The sequence id 3 is
  // arbitrary, since readReply reads the id back but never compares it.
  auto buffer = std::make_shared<TMemoryBuffer>();
  TBinaryProtocol p(buffer);
  p.writeMessageBegin(name, apache::thrift::protocol::T_REPLY, 3);
  typename std::remove_const_t<PResult> presult;  // the _result form holds the value itself
  presult.success = result;
  // Assigning success does not raise its flag, and the generated write skips a result field whose
  // flag is down, so without this line the reply would carry an empty result.
  presult.__isset.success = true;
  presult.write(&p);
  p.writeMessageEnd();
  return buffer->getBufferAsString();
}

// The reverse of replyOf. The _presult form holds a pointer instead of the value, so reading it
// fills the local value through that pointer.
template <class PResult, class Value>
Value readReply(const std::string& bytes) {
  // OBSERVE makes the buffer read straight from bytes without copying or owning them, so bytes has
  // to outlive the reading. The const_cast only satisfies the constructor's parameter type.
  auto buffer = std::make_shared<TMemoryBuffer>(
      reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data())),
      static_cast<uint32_t>(bytes.size()), TMemoryBuffer::OBSERVE);
  TBinaryProtocol p(buffer);
  std::string name;
  apache::thrift::protocol::TMessageType type;
  int32_t seqid = 0;
  p.readMessageBegin(name, type, seqid);
  EXPECT_EQ(type, apache::thrift::protocol::T_REPLY);
  // Value-initialised so that a plain int64_t result starts at 0 even when the reply holds no
  // success field.
  Value value{};
  PResult presult;
  presult.success = &value;
  presult.read(&p);
  EXPECT_TRUE(presult.__isset.success);
  return value;
}

// The original reply has code 0 and no what, so the overwrite must both replace an existing field
// and add a missing one while ticket and sessionID survive.
TEST(WireReply, OverwriteKeepsEveryOtherFieldOfTheResult) {
  LoginResult login;
  login.code = 0;
  login.__set_ticket("t");
  login.__set_sessionID(9);
  const std::string reply = replyOf<APService_login_im_result>("login_im", login);
  const LoginResult r = readReply<APService_login_im_presult, LoginResult>(
      wireReply::overwriteCode(reply, 1303, std::string("changed")));
  EXPECT_EQ(r.code, 1303);
  EXPECT_EQ(r.what, "changed");
  EXPECT_EQ(r.ticket, "t");
  EXPECT_EQ(r.sessionID, 9);
}

// Both ways of setting a code are covered here, because each has to pick field 202 by the call's
// name instead of field 1.
TEST(WireReply, TheTimestampCodeLivesInField202) {
  Timestamp ts;
  ts.myselfID = 5;
  ts.buddysID = {1, 2};
  const std::string reply = replyOf<APService_getAllTimeStamp_result>("getAllTimeStamp", ts);
  const Timestamp r = readReply<APService_getAllTimeStamp_presult, Timestamp>(
      wireReply::overwriteCode(reply, 1101, std::nullopt));
  EXPECT_EQ(r.code, 1101);
  EXPECT_EQ(r.myselfID, 5);
  EXPECT_EQ(r.buddysID, (std::vector<int64_t>{1, 2}));
  const Timestamp coded = readReply<APService_getAllTimeStamp_presult, Timestamp>(
      wireReply::codeOnly("getAllTimeStamp", 1, 1304, std::nullopt));
  EXPECT_EQ(coded.code, 1304);
}

TEST(WireReply, TheNotifyCountIsTheResultItself) {
  int64_t count = 4;
  const std::string reply =
      replyOf<APService_getNotifyMsgSize_result>("getNotifyMsgSize", count);
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // arguments.
  EXPECT_EQ((readReply<APService_getNotifyMsgSize_presult, int64_t>(
                wireReply::overwriteCode(reply, -1, std::nullopt))),
            -1);
  EXPECT_EQ((readReply<APService_getNotifyMsgSize_presult, int64_t>(
                wireReply::codeOnly("getNotifyMsgSize", 1, -1, std::nullopt))),
            -1);
}

// The flag of tub shows that the field is absent from the reply, not merely empty.
TEST(WireReply, CodeOnlyReadsAsTheCallsResult) {
  const GetBuddyResult r = readReply<APService_getBuddy_presult, GetBuddyResult>(
      wireReply::codeOnly("getBuddy", 2, 1101, std::string("gone")));
  EXPECT_EQ(r.code, 1101);
  EXPECT_EQ(r.what, "gone");
  EXPECT_FALSE(r.__isset.tub);
}

TEST(WireReply, NonRepliesPassThroughAndHeadsAreRead) {
  const std::string exception = wireReply::exception("getBuddy", 1, 6, "x");
  EXPECT_EQ(wireReply::overwriteCode(exception, 5, std::nullopt), exception);
  EXPECT_EQ(wireReply::overwriteCode("noise", 5, std::nullopt), "noise");

  std::string name;
  int32_t seqid = 0;
  EXPECT_FALSE(wireReply::readHead(exception, name, seqid));  // not a call
  EXPECT_FALSE(wireReply::readHead("", name, seqid));
  auto buffer = std::make_shared<TMemoryBuffer>();
  TBinaryProtocol p(buffer);
  // Only the head is written, with no arguments after it, so readHead must manage without a
  // complete message.
  p.writeMessageBegin("logout", apache::thrift::protocol::T_CALL, 12);
  EXPECT_TRUE(wireReply::readHead(buffer->getBufferAsString(), name, seqid));
  EXPECT_EQ(name, "logout");
  EXPECT_EQ(seqid, 12);
}

}  // namespace
}  // namespace imtest

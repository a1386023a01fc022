// APService client: golden call messages, the reply matrix of the receive
// step, bare-i64 and head-at-202 results, and the reading limits of the
// engine's protocol factory.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <thrift/TApplicationException.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TTransportException.h>

#include "APService.h"
#include "idl/apWireBytes.h"
#include "net/limitedProtocol.h"

using namespace com::yox::im::ap;
using apache::thrift::TApplicationException;
using apache::thrift::protocol::TProtocolException;
using apache::thrift::transport::TTransportException;
using imtest::wire;

namespace {

using namespace imtest::typeCodes;

// A client whose replies come from `in` and whose calls go to `out`, both
// through the engine's own protocol factory.
struct clientRig {
  // Must hold the reply before a full call such as login_im is made: the call sends and then reads
  // at once, and an empty buffer would end in a transport exception.
  std::shared_ptr<imtest::countingBuffer> in = std::make_shared<imtest::countingBuffer>();
  std::shared_ptr<imtest::countingBuffer> out = std::make_shared<imtest::countingBuffer>();
  // The first protocol is the one read from, the second the one written to. Keeping them apart
  // means the recorded call bytes are not mixed with the prepared reply.
  APServiceClient client{imsdk::limitedProtocolFactory::make(in),
                         imsdk::limitedProtocolFactory::make(out)};
};

// Going through the setters raises both __isset flags, so both fields are written. A plain
// SessionTicket() writes none, as unsetTicket in sendCases shows.
SessionTicket ticket(int64_t sid, const std::string& t) {
  SessionTicket st;
  st.__set_sessionID(sid);
  st.__set_ticket(t);
  return st;
}

TEST(APServiceCall, LoginImWritesGoldenMessageWithOneWriteEndAndOneFlush) {
  clientRig rig;
  // The smallest useful reply: field 0 holds a LoginResult with code 0. The first stop ends that
  // structure and the second ends the result structure around it.
  rig.in->write(
      wire().msg("login_im", 2, 0).field(T_STRUCT, 0).field(T_I32, 1).i32(0).stop().stop());

  LoginParam p;
  p.__set_userType(1);
  p.__set_user("u");
  p.__set_pwd("p");
  p.__set_macAddr("m");
  p.__set_deviceType(2);
  p.__set_tick(3);
  p.__set_ip("1.2.3.4");
  LoginResult r;
  rig.client.login_im(r, p);

  // Put together by hand instead of by the generated writer, so a changed field id, type or order
  // is noticed. The ids jump from 5 to 16 and then to 200, and the three small numbers travel as
  // single bytes, not as i32.
  const std::string golden = wire()
                                 .msg("login_im", 1, 0)
                                 .field(T_STRUCT, 1)
                                 .field(T_BYTE, 1)
                                 .u8(1)
                                 .field(T_STRING, 2)
                                 .str("u")
                                 .field(T_STRING, 3)
                                 .str("p")
                                 .field(T_STRING, 4)
                                 .str("m")
                                 .field(T_BYTE, 5)
                                 .u8(2)
                                 .field(T_BYTE, 16)
                                 .u8(3)
                                 .field(T_STRING, 200)
                                 .str("1.2.3.4")
                                 .stop()
                                 .stop();
  EXPECT_EQ(imtest::hex(rig.out->getBufferAsString()), imtest::hex(golden));
  // Counts the ends and flushes on the output side only; the message must leave as one unit, not
  // in pieces.
  EXPECT_EQ(rig.out->writeEnds, 1);
  EXPECT_EQ(rig.out->flushes, 1);
}

// ---- Receive step: one table of replies to login_im ----

enum class outcome { ok, appException, transportException };

// The two exception members are compared only when a TApplicationException is caught; the other
// rows fill them with 0 and an empty text.
struct replyCase {
  const char* what;
  std::string reply;
  outcome expect;
  int exType;          // for appException
  const char* exText;  // for appException; empty: the reply carried no text
};

// Carries its own stop byte, so a caller adds just one more for the structure around it. It leaves
// userID out, on which LoginImReplyMatrix relies.
std::string loginResultBody() {
  return wire().field(T_I32, 1).i32(0).field(T_STRING, 8).str("tk").stop();
}

// The sequence id is a parameter because the client does not compare it with the one it sent:
// replies numbered 0 and 7 are both accepted.
std::string okReply(int32_t seq) {
  return wire().msg("login_im", 2, seq).field(T_STRUCT, 0).raw(loginResultBody()).stop();
}

// An unversioned header starts with the name's length, here 8, where a versioned one starts with a
// set high bit, so the reader can tell them apart. A message of call type has its body skipped and
// reading then goes on, so that row puts a second body behind the first without a new header. A
// reply with another name is skipped in the same way, but there nothing follows, and the read
// fails in the transport.
std::vector<replyCase> replyCases() {
  // Already ends with its stop byte, so the row that uses it adds none.
  std::string exBody = wire().field(T_STRING, 1).str("boom").field(T_I32, 2).i32(6).stop();
  return {
      {"normal reply", okReply(0), outcome::ok, 0, ""},
      {"non-zero sequence id", okReply(7), outcome::ok, 0, ""},
      {"unversioned header (lenient read)",
       wire().str("login_im").u8(2).i32(0).field(T_STRUCT, 0).raw(loginResultBody()).stop(),
       outcome::ok, 0, ""},
      {"fields beside field 0 are skipped",
       wire()
           .msg("login_im", 2, 0)
           .field(T_STRUCT, 0)
           .raw(loginResultBody())
           .field(T_I32, 1)
           .i32(9)
           .field(T_LIST, 2)
           .u8(T_I64)
           .i32(1)
           .i64(5)
           .stop(),
       outcome::ok, 0, ""},
      {"call-type message skipped, next body read",
       wire()
           .msg("login_im", 1, 0)
           .field(T_I32, 0)
           .i32(1)
           .stop()
           .field(T_STRUCT, 0)
           .raw(loginResultBody())
           .stop(),
       outcome::ok, 0, ""},
      {"exception reply", wire().msg("login_im", 3, 0).raw(exBody), outcome::appException, 6,
       "boom"},
      {"empty exception reply", wire().msg("login_im", 3, 0).stop(), outcome::appException, 0,
       ""},
      {"stop-only body", wire().msg("login_im", 2, 0).stop(), outcome::appException,
       TApplicationException::MISSING_RESULT, "login_im failed: unknown result"},
      {"field 0 of another type", wire().msg("login_im", 2, 0).field(T_I32, 0).i32(1).stop(),
       outcome::appException, TApplicationException::MISSING_RESULT,
       "login_im failed: unknown result"},
      {"reply named after another call, nothing after it",
       wire().msg("logout", 2, 0).field(T_STRUCT, 0).raw(loginResultBody()).stop(),
       outcome::transportException, 0, ""},
  };
}

// Each reply gets its own client, and the result is filled in before the call to show what the
// receive step leaves alone.
TEST(APServiceCall, LoginImReplyMatrix) {
  for (const replyCase& c : replyCases()) {
    SCOPED_TRACE(c.what);
    clientRig rig;
    rig.in->write(c.reply);
    LoginResult r;
    // The receive step reads into the caller's object without clearing it first, so 42 and its
    // flag must survive in all rows, also when the call throws.
    r.__set_userID(42);  // a field the reply never carries
    LoginParam p;
    // Stays ok unless one of the two handlers below changes it. Any other exception type is not
    // caught here and fails the test.
    outcome got = outcome::ok;
    try {
      rig.client.login_im(r, p);
    } catch (const TApplicationException& e) {
      got = outcome::appException;
      EXPECT_EQ(e.getType(), c.exType);
      if (*c.exText) {  // otherwise what() is the library's own default text
        EXPECT_STREQ(e.what(), c.exText);
      }
    } catch (const TTransportException&) {
      got = outcome::transportException;
    }
    // Compared as int so that a failure prints readable numbers; a scoped enum does not convert by
    // itself.
    EXPECT_EQ(static_cast<int>(got), static_cast<int>(c.expect));
    EXPECT_EQ(r.userID, 42);
    EXPECT_TRUE(r.__isset.userID);
    if (c.expect == outcome::ok) {
      EXPECT_EQ(r.ticket, "tk");
      EXPECT_TRUE(r.__isset.code);
    } else if (c.expect == outcome::appException &&
               c.exType != TApplicationException::MISSING_RESULT) {
      // An exception reply is read into the exception object, not into the result, so neither
      // field of a normal reply may be marked as set.
      EXPECT_FALSE(r.__isset.ticket);
      EXPECT_FALSE(r.__isset.code);
    }
  }
}

// In Timestamp, field 1 is the i64 myselfID, so the i32 sent under that id has the wrong type and
// is skipped. The code therefore comes out as 7, not 99, and myselfID keeps its 0 with the flag
// down.
TEST(APServiceCall, TimestampTakesCodeFromField202) {
  clientRig rig;
  rig.in->write(wire()
                    .msg("getAllTimeStamp", 2, 0)
                    .field(T_STRUCT, 0)
                    .field(T_I32, 1)
                    .i32(99)  // a head in the usual place: myselfID is i64
                    .field(T_I32, 202)
                    .i32(7)
                    .field(T_STRING, 203)
                    .str("w")
                    .stop()
                    .stop());
  Timestamp ts;
  rig.client.getAllTimeStamp(ts, SessionTicket());
  EXPECT_EQ(ts.code, 7);
  EXPECT_EQ(ts.what, "w");
  EXPECT_EQ(ts.myselfID, 0);
  EXPECT_FALSE(ts.__isset.myselfID);
}

// The result is a plain number in field 0, returned by value instead of through an output
// parameter. The value -1 also shows that the sign survives.
TEST(APServiceCall, GetNotifyMsgSizeReturnsBareI64) {
  clientRig rig;
  rig.in->write(wire().msg("getNotifyMsgSize", 2, 0).field(T_I64, 0).i64(-1).stop());
  EXPECT_EQ(rig.client.getNotifyMsgSize(5, "", 9), -1);
  // The session id, ticket and third number are top-level arguments 1 to 3 here, not wrapped in a
  // SessionTicket structure. The empty string is still written, as a length of 0.
  EXPECT_EQ(imtest::hex(rig.out->getBufferAsString()),
            imtest::hex(wire()
                            .msg("getNotifyMsgSize", 1, 0)
                            .field(T_I64, 1)
                            .i64(5)
                            .field(T_STRING, 2)
                            .str("")
                            .field(T_I64, 3)
                            .i64(9)
                            .stop()));

  // Field 0 is present but holds an empty structure. The reader skips it because of its type,
  // which leaves the result unset, the same as if the field were absent.
  clientRig wrongType;
  wrongType.in->write(wire().msg("getNotifyMsgSize", 2, 0).field(T_STRUCT, 0).stop().stop());
  try {
    wrongType.client.getNotifyMsgSize(5, "", 9);
    // Reached only if the call returns normally; without it the test would pass when no exception
    // is raised.
    ADD_FAILURE() << "a field 0 that is not an i64 must not be converted";
  } catch (const TApplicationException& e) {
    EXPECT_EQ(e.getType(), TApplicationException::MISSING_RESULT);
    EXPECT_STREQ(e.what(), "getNotifyMsgSize failed: unknown result");
  }
}

// ---- Send step: golden call messages ----

struct sendCase {
  const char* what;
  // Calls a send_ step directly, so only the request is written and no reply has to be prepared.
  std::function<void(APServiceClient&)> send;
  std::string golden;
};

// The rows fix argument ids, order and widths. An unset SessionTicket is reduced to its stop byte,
// but an unset SettingList still writes its byte field 1 as 0, so a default-constructed argument
// is not always empty on the wire.
std::vector<sendCase> sendCases() {
  // Argument 1 as a structure without fields: three bytes of field header and the stop byte that
  // ends the ticket. The stop of the argument list is added by each row.
  const std::string unsetTicket = wire().field(T_STRUCT, 1).stop();
  // Listed as 7, -1, 3 on purpose of order: std::map sorts its keys, so the golden message has -1,
  // 3, 7, and the empty lists of 3 and 7 are still written with element type and size 0.
  std::map<int64_t, std::vector<int64_t>> verify{{7, {}}, {-1, {4}}, {3, {}}};
  return {
      {"getServerTime: no arguments", [](APServiceClient& c) { c.send_getServerTime(); },
       wire().msg("getServerTime", 1, 0).stop()},
      {"get_password_stipulate: no arguments",
       [](APServiceClient& c) { c.send_get_password_stipulate(); },
       wire().msg("get_password_stipulate", 1, 0).stop()},
      {"getGroups with an unset ticket",
       [](APServiceClient& c) { c.send_getGroups(SessionTicket()); },
       wire().msg("getGroups", 1, 0).raw(unsetTicket).stop()},
      {"logout with a ticket", [](APServiceClient& c) { c.send_logout(ticket(5, "t")); },
       wire()
           .msg("logout", 1, 0)
           .field(T_STRUCT, 1)
           .field(T_I64, 1)
           .i64(5)
           .field(T_STRING, 2)
           .str("t")
           .stop()
           .stop()},
      {"getBuddy page 3", [](APServiceClient& c) { c.send_getBuddy(SessionTicket(), 3); },
       wire().msg("getBuddy", 1, 0).raw(unsetTicket).field(T_I16, 2).i16(3).stop()},
      {"getMembersOnline with an empty list",
       [](APServiceClient& c) { c.send_getMembersOnline(SessionTicket(), {}); },
       wire()
           .msg("getMembersOnline", 1, 0)
           .raw(unsetTicket)
           .field(T_LIST, 2)
           .u8(T_I64)
           .i32(0)
           .stop()},
      {"getGroupRequestForUserID writes -1 as one byte",
       [](APServiceClient& c) { c.send_getGroupRequestForUserID(SessionTicket(), -1); },
       wire()
           .msg("getGroupRequestForUserID", 1, 0)
           .raw(unsetTicket)
           .field(T_BYTE, 2)
           .u8(0xFF)
           .stop()},
      {"transferMessage writes type -1 as the byte FF",
       [](APServiceClient& c) {
         // The -1 is sent in two's complement in a single byte, hence FF in the golden message.
         c.send_transferMessage(SessionTicket(), -1, com::yox::im::service::MessageBean());
       },
       wire()
           .msg("transferMessage", 1, 0)
           .raw(unsetTicket)
           .field(T_BYTE, 2)
           .u8(0xFF)
           .field(T_STRUCT, 3)
           .raw(imtest::serialize(com::yox::im::service::MessageBean()))
           .stop()},
      {"iosSetOnlineType writes a bool",
       [](APServiceClient& c) { c.send_iosSetOnlineType(SessionTicket(), true); },
       wire().msg("iosSetOnlineType", 1, 0).raw(unsetTicket).field(T_BOOL, 2).u8(1).stop()},
      {"groupRequestForRead: map in ascending key order",
       [verify](APServiceClient& c) {
         // Uses the lambda's own copy of the map, since the local one is gone by the time the
         // returned cases run.
         c.send_groupRequestForRead(SessionTicket(), {}, verify);
       },
       wire()
           .msg("groupRequestForRead", 1, 0)
           .raw(unsetTicket)
           .field(T_LIST, 2)
           .u8(T_I64)
           .i32(0)
           .field(T_MAP, 3)
           .u8(T_I64)
           .u8(T_LIST)
           .i32(3)
           .i64(-1)
           .u8(T_I64)
           .i32(1)
           .i64(4)
           .i64(3)
           .u8(T_I64)
           .i32(0)
           .i64(7)
           .u8(T_I64)
           .i32(0)
           .stop()},
      {"getSonOrg: organisation before enterprise",
       [](APServiceClient& c) { c.send_getSonOrg(SessionTicket(), 1, 2); },
       wire()
           .msg("getSonOrg", 1, 0)
           .raw(unsetTicket)
           .field(T_I64, 2)
           .i64(1)
           .field(T_I64, 3)
           .i64(2)
           .stop()},
      {"batch_add_list writes SettingList before the ids",
       [](APServiceClient& c) { c.send_batch_add_list(SessionTicket(), SettingList(), {}); },
       wire()
           .msg("batch_add_list", 1, 0)
           .raw(unsetTicket)
           .field(T_STRUCT, 2)
           .field(T_BYTE, 1)
           .u8(0)
           .stop()
           .field(T_LIST, 3)
           .u8(T_I64)
           .i32(0)
           .stop()},
  };
}

TEST(APServiceCall, SendStepsWriteGoldenMessages) {
  for (const sendCase& c : sendCases()) {
    SCOPED_TRACE(c.what);
    // The input buffer stays empty, so a send step that tried to read a reply would fail here.
    clientRig rig;
    c.send(rig.client);
    EXPECT_EQ(imtest::hex(rig.out->getBufferAsString()), imtest::hex(c.golden));
    EXPECT_EQ(rig.out->flushes, 1);
  }
}

// A message without arguments takes 13 bytes plus its name: 4 for version and type, 4 for the name
// length, 4 for the sequence id and 1 stop. That gives 13 + 13 = 26 for getServerTime and 22 + 13
// = 35 for get_password_stipulate. getGroups has 9 + 13 = 22, and its empty ticket adds a 3-byte
// field header and a stop, 26 again.
TEST(APServiceCall, FixedSizesOfArgumentlessAndTicketOnlyCalls) {
  // Three rigs, because output in one buffer would add up and hide the single sizes.
  clientRig a, b, c;
  a.client.send_getServerTime();
  b.client.send_get_password_stipulate();
  c.client.send_getGroups(SessionTicket());
  EXPECT_EQ(a.out->getBufferAsString().size(), 26u);
  EXPECT_EQ(b.out->getBufferAsString().size(), 35u);
  EXPECT_EQ(c.out->getBufferAsString().size(), 26u);
}

// ---- Reading limits ----

struct limitCase {
  const char* what;
  // Breaks off right after the announced size, with no elements, characters or stop bytes behind
  // it.
  std::string resultBody;  // a CommonMapResult body that announces too much
};

TEST(APServiceCall, HugeAnnouncedSizesRaiseProtocolExceptionAndClientStaysUsable) {
  // The limit has to act on the size alone. A reader that accepted it and went on would run out of
  // input and raise a transport exception, which the check for TProtocolException does not accept.
  // The string row announces one byte more than kMaxStringBytes.
  const std::vector<limitCase> cases = {
      {"list of 50,000,000 elements",
       wire().field(T_I32, 1).i32(0).field(T_LIST, 3).u8(T_I64).i32(50000000)},
      {"map of 50,000,000 entries",
       wire().field(T_I32, 1).i32(0).field(T_MAP, 4).u8(T_I64).u8(T_I64).i32(50000000)},
      {"string above the string limit",
       wire()
           .field(T_I32, 1)
           .i32(0)
           .field(T_STRING, 2)
           .i32(imsdk::limitedProtocolFactory::kMaxStringBytes + 1)},
  };
  for (const limitCase& c : cases) {
    SCOPED_TRACE(c.what);
    clientRig rig;
    rig.in->write(
        wire().msg("getEntOrgsTimestamp", 2, 0).field(T_STRUCT, 0).raw(c.resultBody));
    CommonMapResult r;
    EXPECT_THROW(rig.client.getEntOrgsTimestamp(r, SessionTicket(), 1), TProtocolException);

    // The same client and protocol serve the next call normally.
    rig.in->resetBuffer();
    rig.in->write(wire()
                      .msg("getEntOrgsTimestamp", 2, 0)
                      .field(T_STRUCT, 0)
                      .field(T_I32, 1)
                      .i32(3)
                      .field(T_MAP, 4)
                      .u8(T_I64)
                      .u8(T_I64)
                      .i32(1)
                      .i64(10)
                      .i64(20)
                      .stop()
                      .stop());
    // A new object, because the failed call may already have filled part of r, such as the code
    // that precedes the oversized field.
    CommonMapResult ok;
    rig.client.getEntOrgsTimestamp(ok, SessionTicket(), 1);
    // Reading a small map through the same protocol shows that the earlier refusal left no state
    // that blocks later reads.
    EXPECT_EQ(ok.code, 3);
    EXPECT_EQ(ok.map_i64_i64.at(10), 20);
  }
}

}  // namespace

// The emoticon-set call and its holders: the call message, the receive
// step's outcomes, the reading of EmotRet, and holders that own nothing.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <thrift/TApplicationException.h>

#include "APService.h"
#include "idl/apWireBytes.h"
#include "net/limitedProtocol.h"

using namespace com::yox::im::ap;
using apache::thrift::TApplicationException;
using com::yox::im::service::Emoticon;
using com::yox::im::service::EmoticonPackagePage;
using imtest::wire;

namespace {

using namespace imtest::typeCodes;

// Holds a client wired to two separate buffers: replies are read from in, requests land in out.
// Both buffers are declared before client because members are initialised in declaration order and
// the client's initialiser uses them.
struct emotRig {
  std::shared_ptr<imtest::countingBuffer> in = std::make_shared<imtest::countingBuffer>();
  std::shared_ptr<imtest::countingBuffer> out = std::make_shared<imtest::countingBuffer>();
  APServiceClient client{imsdk::limitedProtocolFactory::make(in),
                         imsdk::limitedProtocolFactory::make(out)};
};

// Wraps an EmotRet body as the success value of a reply: message type 2, sequence number 0, then
// field 0 as a struct. The body must bring its own stop byte; the stop added here closes the
// surrounding result structure.
std::string okReply(const std::string& emotRetBody) {
  return wire().msg("qEmotS", 2, 0).field(T_STRUCT, 0).raw(emotRetBody).stop();
}

// With no field flagged, both arguments still go out, as a struct header followed at once by a
// stop. The third stop in the expected bytes closes the argument structure itself.
TEST(qEmotS, EmptyParameterIsWrittenAsABareStop) {
  emotRig rig;
  // The reply has to be in the buffer before the call, since qEmotS sends its request and then
  // reads the answer in the same call, with no other thread to supply it.
  rig.in->write(okReply(wire().field(T_I32, 1).i32(0).stop()));
  EmotRet r;
  rig.client.qEmotS(r, SessionTicket(), EmotParam());
  EXPECT_EQ(imtest::hex(rig.out->getBufferAsString()), imtest::hex(wire()
                                                                       .msg("qEmotS", 1, 0)
                                                                       .field(T_STRUCT, 1)
                                                                       .stop()
                                                                       .field(T_STRUCT, 2)
                                                                       .stop()
                                                                       .stop()));
  // One call must end one message and flush it once; a second flush would hand the transport an
  // extra, empty send.
  EXPECT_EQ(rig.out->writeEnds, 1);
  EXPECT_EQ(rig.out->flushes, 1);
}

// The setters run in the order emoticon, type, value_str_1, page, while the expected bytes carry
// ids 1 to 4 as type, value_str_1, page, emoticon. The order of the setters therefore has no
// effect on the wire.
TEST(qEmotS, ParameterFieldsAreWrittenInIdOrderWhenFlagged) {
  emotRig rig;
  rig.in->write(okReply(wire().field(T_I32, 1).i32(0).stop()));
  EmotParam p;
  // An Emoticon with nothing set is still flagged here, so field 4 appears as a header and a bare
  // stop, unlike in the unflagged case above.
  p.__set_emoticon(Emoticon());
  // The type travels as one signed byte, so -2 is expected as 0xFE (256 - 2 = 254).
  p.__set_type(-2);
  p.__set_value_str_1("v");
  // Just pageNum is set, yet the expected page also holds field 6 as a 64-bit zero: that field is
  // written whether or not it was set.
  EmoticonPackagePage page;
  page.__set_pageNum(3);
  p.__set_page(page);
  SessionTicket st;
  st.__set_sessionID(9);
  st.__set_ticket("t");
  EmotRet r;
  rig.client.qEmotS(r, st, p);
  EXPECT_EQ(imtest::hex(rig.out->getBufferAsString()), imtest::hex(wire()
                                                                       .msg("qEmotS", 1, 0)
                                                                       .field(T_STRUCT, 1)
                                                                       .field(T_I64, 1)
                                                                       .i64(9)
                                                                       .field(T_STRING, 2)
                                                                       .str("t")
                                                                       .stop()
                                                                       .field(T_STRUCT, 2)
                                                                       .field(T_BYTE, 1)
                                                                       .u8(0xFE)
                                                                       .field(T_STRING, 2)
                                                                       .str("v")
                                                                       .field(T_STRUCT, 3)
                                                                       .field(T_I32, 1)
                                                                       .i32(3)
                                                                       .field(T_I64, 6)
                                                                       .i64(0)
                                                                       .stop()
                                                                       .field(T_STRUCT, 4)
                                                                       .stop()
                                                                       .stop()
                                                                       .stop()));
}

TEST(qEmotS, ReplyFillsEveryFieldWithItsFlagAndSkipsTheRest) {
  emotRig rig;
  // The list header gives the element type and a count of 2. The first element has field 1 set to
  // "a" and the second is a bare stop, which still counts as an element. The two fields after the
  // list must be skipped by their wire type, or the reader would lose its place before the final
  // stop.
  rig.in->write(okReply(wire()
                            .field(T_I32, 1)
                            .i32(7)
                            .field(T_STRING, 2)
                            .str("w")
                            .field(T_STRUCT, 3)
                            .field(T_I32, 1)
                            .i32(1)
                            .stop()
                            .field(T_STRUCT, 4)
                            .field(T_STRING, 8)
                            .str("pkg")
                            .stop()
                            .field(T_STRUCT, 5)
                            .field(T_I16, 2)
                            .i16(20)
                            .stop()
                            .field(T_LIST, 6)
                            .u8(T_STRUCT)
                            .i32(2)
                            .field(T_STRING, 1)
                            .str("a")
                            .stop()
                            .stop()
                            .field(T_I32, 2)
                            .i32(5)  // known id, another wire type
                            .field(T_I64, 99)
                            .i64(1)  // unknown id
                            .stop()));
  EmotRet r;
  rig.client.qEmotS(r, SessionTicket(), EmotParam());
  EXPECT_EQ(r.code, 7);
  // Field 2 arrives twice, first as the string "w" and later as an i32. The second one is skipped,
  // so it neither replaces nor clears the first.
  EXPECT_EQ(r.what, "w");
  EXPECT_EQ(r.result.resultCode, 1);
  EXPECT_EQ(r.emotPkg.name, "pkg");
  EXPECT_EQ(r.page.pageSize, 20);
  // A fatal check, because the next line indexes the list.
  ASSERT_EQ(r.listEmotion.size(), 2u);
  EXPECT_EQ(r.listEmotion[0].mdCode, "a");
  EXPECT_TRUE(r.__isset.code && r.__isset.what && r.__isset.result && r.__isset.emotPkg &&
              r.__isset.page && r.__isset.listEmotion);
}

// One reply that must make the call throw: what labels the trace, reply is the whole message, and
// type and message are what the caught exception must report.
struct failureCase {
  const char* what;
  std::string reply;
  int type;
  const char* message;
};

TEST(qEmotS, FailedRepliesThrowTheApplicationException) {
  // In the first case the server's own exception arrives, so its text and type 6 must come through
  // unchanged. In the other two the client raises the exception itself: a field 0 that is not a
  // struct is skipped, which leaves the result as unset as if the field were absent.
  const std::vector<failureCase> cases = {
      {"exception reply",
       wire()
           .msg("qEmotS", 3, 0)
           .field(T_STRING, 1)
           .str("refused")
           .field(T_I32, 2)
           .i32(6)
           .stop(),
       6, "refused"},
      {"result without field 0", wire().msg("qEmotS", 2, 0).stop(),
       TApplicationException::MISSING_RESULT, "qEmotS failed: unknown result"},
      {"field 0 of another type", wire().msg("qEmotS", 2, 0).field(T_I32, 0).i32(1).stop(),
       TApplicationException::MISSING_RESULT, "qEmotS failed: unknown result"},
  };
  for (const failureCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new rig for each case keeps unread bytes of one reply from being taken as the start of the
    // next.
    emotRig rig;
    rig.in->write(c.reply);
    EmotRet r;
    try {
      rig.client.qEmotS(r, SessionTicket(), EmotParam());
      // Reached just when the call returns normally. The failure is recorded without leaving the
      // loop, so the remaining cases still run.
      ADD_FAILURE() << "qEmotS must throw";
    } catch (const TApplicationException& e) {
      EXPECT_EQ(e.getType(), c.type);
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// The holders store plain pointers to objects owned by the caller. Here those objects live on the
// stack, so a holder that deleted its pointers would corrupt memory.
TEST(qEmotS, HoldersReleaseNothingOfTheCaller) {
  SessionTicket st;
  st.__set_ticket("kept");
  EmotParam p;
  p.__set_value_str_1("kept too");
  EmotRet r;
  r.__set_what("result kept");
  {
    // Created with new so that delete runs the destructor at a known point, while st, p and r are
    // still alive to be checked afterwards.
    auto* args = new APService_qEmotS_pargs();
    args->st = &st;
    args->param = &p;
    delete args;
    auto* result = new APService_qEmotS_presult();
    result->success = &r;
    delete result;
  }
  EXPECT_EQ(st.ticket, "kept");
  EXPECT_EQ(p.value_str_1, "kept too");
  EXPECT_EQ(r.what, "result kept");
}

}  // namespace

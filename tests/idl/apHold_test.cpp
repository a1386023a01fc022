// Long-poll call: the exact poll message and that the poll reads nothing.
#include <string>

#include <gtest/gtest.h>

#include "idl/apWireBytes.h"
#include "net/limitedProtocol.h"
#include "net/pollClient.h"

using namespace com::yox::im::ap;
using imtest::wire;

namespace {

using namespace imtest::typeCodes;

std::string pollMessage(int64_t sid, const std::string& ticket, int64_t notifyID) {
  return wire()
      .msg("SendEmptyRequest", 1, 0)
      .field(T_STRUCT, 1)
      .field(T_I64, 1)
      .i64(sid)
      .field(T_STRING, 2)
      .str(ticket)
      .field(T_I64, 3)
      .i64(notifyID)
      .stop()
      .stop();
}

TEST(APHoldPoll, WritesTheWholeRequestAndReadsNothingBack) {
  struct pollCase {
    int64_t sid;
    const char* ticket;
    int64_t notifyID;
    size_t size;
  };
  for (const pollCase& c : {pollCase{0, "", 0, 62}, pollCase{77, "abc", -5, 65}}) {
    SCOPED_TRACE(c.ticket);
    // One buffer as both input and output, as the notification channel uses
    // it; it already holds an answer, which the poll must leave unread.
    const std::string answer = wire().msg("noticeReply", 4, 0).stop();
    auto buf = std::make_shared<imtest::countingBuffer>(answer);
    imsdk::pollClient client(imsdk::limitedProtocolFactory::make(buf));

    SendEmptyRequestReq req;  // flags down: every field is written anyway
    req.sessionID = c.sid;
    req.ticket = c.ticket;
    req.notifyID = c.notifyID;
    client.SendEmptyRequest(req);

    const std::string all = buf->getBufferAsString();
    ASSERT_EQ(all.substr(0, answer.size()), answer);
    const std::string sent = all.substr(answer.size());
    EXPECT_EQ(imtest::hex(sent), imtest::hex(pollMessage(c.sid, c.ticket, c.notifyID)));
    EXPECT_EQ(sent.size(), c.size);
    EXPECT_EQ(buf->writeEnds, 1);
    EXPECT_EQ(buf->flushes, 1);
  }
}

}  // namespace

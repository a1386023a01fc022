// HTTP client transport and reading limits, without a network: the request
// head byte for byte, the body's length as the message size (a short reply
// or push announcing a huge list fails before anything is reserved), a body
// far above the budget refused before it is read, one above it read without
// its long texts, a request too large to come back refused unsent, and the
// end of the connection reported as the library's UNKNOWN transport error.
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <thrift/TConfiguration.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TTransportException.h>
#include <thrift/transport/TVirtualTransport.h>

#include "APNotify.h"
#include "APService.h"
#include "idl/apWireBytes.h"
#include "net/limitedProtocol.h"
#include "net/transport/sdkHttpClient.h"

// ---- Largest single allocation while armed ----
namespace {
// Tests arm the tracker just around the call they measure, so blocks taken while building
// requests, replies and rigs don't count. Both globals are atomic because the replaced operator
// new serves the whole process, whichever thread allocates.
std::atomic<bool> g_armed{false};
// Size of the largest single request, not a running total: many small blocks leave it low, while
// one reserve for an announced count shows at once.
std::atomic<size_t> g_largest{0};
}  // namespace

namespace {
// Shared by both forms of operator new. Returns null when malloc fails, so each caller decides how
// to report that.
void* trackedAlloc(std::size_t size) {
  if (g_armed.load(std::memory_order_relaxed)) {
    size_t seen = g_largest.load(std::memory_order_relaxed);
    // A failed exchange reloads seen with the current maximum, so the loop ends either when this
    // size is stored or when another thread has already recorded one at least as large.
    while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
    }
  }
  // malloc(0) may return null, which operator new would take for exhausted memory; one byte gives
  // a unique block instead.
  return std::malloc(size == 0 ? 1 : size);
}
}  // namespace

// The standard library's default array form calls this one, so arrays made with new[] are tracked
// along with single objects and container storage.
void* operator new(std::size_t size) {
  if (void* p = trackedAlloc(size)) return p;
  throw std::bad_alloc();
}

// Both forms are replaced: a block from the library's own nothrow form
// would come back to the replaced delete below.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // A failure goes back as null, as the nothrow form requires; throwing out of a noexcept function
  // would end the process.
  return trackedAlloc(size);
}

// The replaced operator new takes its blocks from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
// The size is not needed, since free finds the block's extent itself.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// Called when a constructor throws inside a nothrow new expression.
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using apache::thrift::transport::TMemoryBuffer;
using apache::thrift::transport::TTransportException;
using apache::thrift::transport::TVirtualTransport;
using imtest::wire;

using namespace imtest::typeCodes;

// Reads what the peer sent (`in`), keeps what is written (`out`).
class pipeTransport : public TVirtualTransport<pipeTransport> {
 public:
  // The whole peer side is loaded before the client sends anything, so several replies can be
  // queued by joining their strings.
  explicit pipeTransport(const std::string& reply) { in.write(reply); }
  bool isOpen() const override { return true; }
  // read and write are not virtual here: TVirtualTransport forwards the base class's virtual calls
  // to them.
  uint32_t read(uint8_t* buf, uint32_t len) { return in.read(buf, len); }
  void write(const uint8_t* buf, uint32_t len) { out.write(buf, len); }
  imtest::countingBuffer in;
  imtest::countingBuffer out;
};

// Content-Length is the body's true size, even when the message inside breaks off. In the tests
// that use it the false figure is therefore the one inside the message, never the one in the HTTP
// head.
std::string httpReply(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
         body;
}

// Client stack over a canned reply. Members are initialised in the order they are declared, and
// each one is built from the one before, so pipe, http, proto and client must keep this order.
struct httpRig {
  explicit httpRig(const std::string& reply)
      : pipe(std::make_shared<pipeTransport>(reply)),
        http(std::make_shared<imsdk::sdkHttpClient>(pipe, "127.0.0.1", "/")),
        proto(imsdk::limitedProtocolFactory::over(http)),
        client(proto) {}
  // Kept beside the client so that a test can look at the bytes sent.
  std::shared_ptr<pipeTransport> pipe;
  // Kept for the state the generated client doesn't expose, such as textsLeftOut() and
  // requestRefused().
  std::shared_ptr<imsdk::sdkHttpClient> http;
  std::shared_ptr<imsdk::limitedProtocolT<imsdk::sdkHttpClient>> proto;
  com::yox::im::ap::APServiceClient client;
};

// Runs fn with allocation tracking; true when it threw a TException.
template <class Fn>
bool throwsWhileTracking(Fn fn, size_t& largest) {
  // The maximum is cleared before arming, so a figure from an earlier case can't leak into this
  // one.
  g_largest.store(0);
  g_armed.store(true);
  bool threw = false;
  try {
    fn();
  } catch (const apache::thrift::TException&) {
    threw = true;
  }
  g_armed.store(false);
  // Read after disarming, so what the test's own checks allocate later doesn't change the result.
  largest = g_largest.load();
  return threw;
}

TEST(sdkHttpClient, WritesTheRequestHeadByteForByte) {
  // The call reads its answer too, so a valid reply must be waiting. Field 0 carries the result
  // struct, here empty; the first stop ends it and the second ends the reply. Without field 0 the
  // generated client would report a missing result.
  httpRig rig(httpReply(wire().msg("getServerTime", 2, 0).field(T_STRUCT, 0).stop().stop()));
  com::yox::im::ap::CommonDataResult r;
  rig.client.getServerTime(r);
  // Message type 1 is a call, and a method without arguments sends just a stop. The size is 4
  // (version) + 4 (name length) + 13 (name) + 4 (sequence id) + 1 (stop) = 26.
  const std::string body = wire().msg("getServerTime", 1, 0).stop();
  EXPECT_EQ(rig.pipe->out.getBufferAsString(),
            "POST / HTTP/1.1\r\n"
            "Host: 127.0.0.1\r\n"
            "Content-Type: yox imsdk\r\n"
            "Content-Length: 26\r\n"
            "Accept: yox imsdk\r\n"
            "User-Agent: yox/0.9.1 (yox imsdk)\r\n"
            "\r\n" +
                body);
  // Ties the literal Content-Length above to the body actually built.
  EXPECT_EQ(body.size(), 26u);
}

struct announceCase {
  const char* what;
  int32_t count;
};

// Below the element limit the body length alone must refuse the list.
const std::vector<announceCase> kAnnounced = {
    {"1,000,000 elements (above the element limit)", 1000000},
    {"90,000 elements (within the limit, far beyond the body)", 90000},
};

TEST(readLimits, ShortReplyAnnouncingManyStructuresFailsBeforeReserving) {
  for (const announceCase& c : kAnnounced) {
    SCOPED_TRACE(c.what);
    // The body ends right after the element count: 42 bytes of message head, 3 for the result
    // field, 3 for the list field, 1 for the element type and 4 for the count make 53. Not one
    // element follows.
    const std::string body = wire()
                                 .msg("getOutsideGroupNoticeForUnread", 2, 0)
                                 .field(T_STRUCT, 0)
                                 .field(T_LIST, 3)
                                 .u8(T_STRUCT)
                                 .i32(c.count);
    ASSERT_EQ(body.size(), 53u);
    httpRig rig(httpReply(body));
    com::yox::im::ap::OutSideGroupNoticeResult r;
    size_t largest = 0;
    EXPECT_TRUE(throwsWhileTracking(
        [&] {
          rig.client.getOutsideGroupNoticeForUnread(r, com::yox::im::ap::SessionTicket());
        },
        largest));
    // Capacity rather than size: it would show storage that was reserved and then left empty by
    // the failure.
    EXPECT_EQ(r.notices.capacity(), 0u);
    // The bound tells the two outcomes apart even for the smaller case: 90,000 elements of a
    // single byte each would already exceed 65,536.
    EXPECT_LT(largest, 64u * 1024u);
  }
}

// The same check on the receiving side, where a processor instead of a client reads the message.
// Type 4 is a one-way call, so the arguments start directly after the head with no result field
// around them.
TEST(readLimits, ShortPushAnnouncingManyRecordsFailsBeforeReserving) {
  for (const announceCase& c : kAnnounced) {
    SCOPED_TRACE(c.what);
    const std::string body = wire()
                                 .msg("notifyGroupMembersRefresh", 4, 0)
                                 .field(T_I64, 1)
                                 .i64(7)
                                 .field(T_STRUCT, 2)
                                 .field(T_LIST, 2)
                                 .u8(T_STRUCT)
                                 .i32(c.count);
    // 37 bytes of head, 3 + 8 for the i64 argument, 3 for the struct argument, then 3 + 1 + 4 for
    // the list up to its count.
    ASSERT_EQ(body.size(), 59u);
    auto pipe = std::make_shared<pipeTransport>(httpReply(body));
    auto http = std::make_shared<imsdk::sdkHttpClient>(pipe, "127.0.0.1", "/");
    auto proto = imsdk::limitedProtocolFactory::over(http);
    com::yox::im::ap::APNotifyProcessor processor(
        std::make_shared<com::yox::im::ap::APNotifyNull>());
    size_t largest = 0;
    EXPECT_TRUE(
        throwsWhileTracking([&] { processor.process(proto, proto, nullptr); }, largest));
    EXPECT_LT(largest, 64u * 1024u);
  }
}

TEST(readLimits, ShortMessageAnnouncingALongTextFailsBeforeReserving) {
  const int32_t announced = 16 * 1024 * 1024;  // within the string limit
  // Three routes by which a string length reaches the reader: a known member, an unknown field 99
  // that is skipped, and the message name. In the last, the body starts with a positive word; the
  // strict head starts with a negative version word, so a positive one is taken as the length of
  // the name.
  const std::vector<std::pair<const char*, std::string>> bodies = {
      {"reply member", wire()
                           .msg("getServerTime", 2, 0)
                           .field(T_STRUCT, 0)
                           .field(T_STRING, 2)
                           .i32(announced)
                           .raw("ok")},
      {"skipped member", wire()
                             .msg("getServerTime", 2, 0)
                             .field(T_STRUCT, 0)
                             .field(T_STRING, 99)
                             .i32(announced)},
      {"message name of the old head", wire().i32(announced).raw("getServerTime")},
  };
  for (const auto& body : bodies) {
    SCOPED_TRACE(body.first);
    httpRig rig(httpReply(body.second));
    com::yox::im::ap::CommonDataResult r;
    size_t largest = 0;
    EXPECT_TRUE(throwsWhileTracking([&] { rig.client.getServerTime(r); }, largest));
    EXPECT_LT(largest, 64u * 1024u);
  }
}

// Comparing the count alone with the bytes left would let this list through, since 10 is less than
// 72. It has to be refused at its head, although nine elements could be decoded.
TEST(readLimits, ListsOfFixedSizeElementsCountTheirSize) {
  // 10 i64 elements need 80 bytes; the body holds 9 of them.
  const std::string body = wire()
                               .msg("getGroupPages", 2, 0)
                               .field(T_STRUCT, 0)
                               .field(T_LIST, 3)
                               .u8(T_I64)
                               .i32(10)
                               .i64(1)
                               .i64(2)
                               .i64(3)
                               .i64(4)
                               .i64(5)
                               .i64(6)
                               .i64(7)
                               .i64(8)
                               .i64(9);
  httpRig rig(httpReply(body));
  com::yox::im::ap::CommonListResult r;
  EXPECT_THROW(rig.client.getGroupPages(r, com::yox::im::ap::SessionTicket(), 1),
               TTransportException);
  EXPECT_EQ(r.list_i64.capacity(), 0u);
}

// The counterpart to the refusals: 3 elements need 24 bytes and 26 remain, the last two being the
// stops.
TEST(readLimits, ListThatFitsTheBodyIsRead) {
  const std::string body = wire()
                               .msg("getGroupPages", 2, 0)
                               .field(T_STRUCT, 0)
                               .field(T_I32, 1)
                               .i32(0)
                               .field(T_LIST, 3)
                               .u8(T_I64)
                               .i32(3)
                               .i64(1)
                               .i64(2)
                               .i64(3)
                               .stop()
                               .stop();
  httpRig rig(httpReply(body));
  com::yox::im::ap::CommonListResult r;
  rig.client.getGroupPages(r, com::yox::im::ap::SessionTicket(), 1);
  EXPECT_EQ(r.list_i64, (std::vector<int64_t>{1, 2, 3}));
}

TEST(readLimits, BodyLargerThanTheLargestMessageIsRefusedUnread) {
  const int max = apache::thrift::TConfiguration::DEFAULT_MAX_MESSAGE_SIZE;
  // Just two body bytes follow the head. A client that tried to read the body would meet the end
  // of the connection and report UNKNOWN, so CORRUPTED_DATA below shows that the announced length
  // alone decided.
  httpRig rig("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(max + 1) + "\r\n\r\nxx");
  com::yox::im::ap::CommonDataResult r;
  try {
    rig.client.getServerTime(r);
    ADD_FAILURE() << "an oversized body must be refused";
  } catch (const TTransportException& e) {
    EXPECT_EQ(e.getType(), TTransportException::CORRUPTED_DATA);
  }
}

// A reply of getServerTime whose text `what` has size bytes.
std::string serverTimeWith(size_t size) {
  // Field 1 is read back as code and field 2 as what, so a test can tell a dropped text from a
  // reply that was lost altogether.
  return wire()
      .msg("getServerTime", 2, 0)
      .field(T_STRUCT, 0)
      .field(T_I32, 1)
      .i32(0)
      .field(T_STRING, 2)
      .str(std::string(size, 'w'))
      .stop()
      .stop();
}

TEST(readLimits, BodyAboveTheBudgetIsReadWithoutItsLongTexts) {
  const size_t text = 5 * 1024 * 1024;
  // Both replies sit in one stream. Bytes of the first body left unread would be taken for the
  // head of the second reply.
  httpRig rig(httpReply(serverTimeWith(text)) + httpReply(serverTimeWith(3)));
  com::yox::im::ap::CommonDataResult r;
  g_largest.store(0);
  // Armed by hand because this call must succeed, and only after the rig is built, since the
  // canned reply itself takes blocks of over 5 MiB.
  g_armed.store(true);
  rig.client.getServerTime(r);
  g_armed.store(false);
  const size_t largest = g_largest.load();
  // Members around the dropped text still arrive.
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.what.empty());
  EXPECT_EQ(rig.http->textsLeftOut(), 1u);
  // Passed over, never held.
  EXPECT_LT(largest, 256u * 1024);
  // The connection goes on with the next reply, read whole.
  rig.client.getServerTime(r);
  EXPECT_EQ(r.what, "www");
  // The count belongs to the latest reply; it doesn't add up over the connection.
  EXPECT_EQ(rig.http->textsLeftOut(), 0u);
}

TEST(readLimits, BodyAboveTheBudgetThatHoldsNoMessageIsRefused) {
  // The first four bytes make the word 0x0c0c0c0c, which is positive and so no strict version
  // word. As a name length it would be 202,116,108, far more than the 5,242,880 bytes of the body.
  const std::string junk(5 * 1024 * 1024, '\x0c');
  httpRig rig(httpReply(junk));
  com::yox::im::ap::CommonDataResult r;
  try {
    rig.client.getServerTime(r);
    ADD_FAILURE() << "the reply must be refused";
  } catch (const TTransportException& e) {
    EXPECT_EQ(e.getType(), TTransportException::CORRUPTED_DATA);
  }
}

TEST(sdkHttpClient, ARequestTooLargeToComeBackIsRefusedUnsent) {
  httpRig rig(httpReply(serverTimeWith(0)));
  com::yox::im::service::MessageBean mb;
  // The text alone takes up the whole limit, so the message head, the ticket and the field headers
  // push the request over it.
  mb.__set_message(std::string(imsdk::sdkHttpClient::kMaxRequestBytes, 'm'));
  try {
    // Just the sending half of the call, so no reply is awaited and the exception can only come
    // from the request.
    rig.client.send_sendMessage(com::yox::im::ap::SessionTicket(), mb);
    ADD_FAILURE() << "the request must be refused";
  } catch (const TTransportException& e) {
    EXPECT_EQ(e.getType(), TTransportException::BAD_ARGS);
  }
  EXPECT_TRUE(rig.http->requestRefused());
  // Not even the HTTP head may have gone out, or the peer would be left waiting for a body.
  EXPECT_EQ(rig.pipe->out.available_read(), 0u);
  // One that fits goes out whole, and the next call works.
  mb.__set_message(std::string(imsdk::sdkHttpClient::kMaxRequestBytes - 1024, 'm'));
  rig.client.send_sendMessage(com::yox::im::ap::SessionTicket(), mb);
  // The mark describes the latest request, so one that fits clears it.
  EXPECT_FALSE(rig.http->requestRefused());
  EXPECT_GT(rig.pipe->out.available_read(),
            static_cast<uint32_t>(imsdk::sdkHttpClient::kMaxRequestBytes) - 1024);
}

TEST(sdkHttpClient, ConnectionEndingMidReplyIsAnUnknownTransportError) {
  // One break for each stage of reading a reply. The two bytes in the last case are a valid start
  // of a strict message, so the failure comes from the missing 38 bytes and not from their
  // content.
  const std::vector<std::string> replies = {
      "",                                                       // nothing at all
      "HTTP/1.1 200 OK\r\nContent-Le",                          // inside the head
      "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n\x80\x01",  // inside the body
  };
  for (const std::string& reply : replies) {
    SCOPED_TRACE(reply);
    httpRig rig(reply);
    com::yox::im::ap::CommonDataResult r;
    try {
      rig.client.getServerTime(r);
      ADD_FAILURE() << "the call must fail";
    } catch (const TTransportException& e) {
      EXPECT_EQ(e.getType(), TTransportException::UNKNOWN);
    }
  }
}

}  // namespace

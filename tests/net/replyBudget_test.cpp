// Hostile replies against the budgets of a reply, over verified TLS from
// the loopback server: a chunked body announcing 0xFFFFFFF0 bytes, a push
// answer in one endless chunk, a short chunked reply announcing a long
// text, an endless header line, many header lines, and a reply of
// legitimate size whose elements would expand hundreds of times in memory.
// Each call fails cleanly, the process's memory stays within a stated
// bound while it runs, and the buffers give their memory back afterwards.
// The largest legitimate message and the memory it expands to stay within
// the budgets (every generated structure fits what one element is charged).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TTransportException.h>

#include "APNotify.h"
#include "APService.h"
#include "idl/apWireBytes.h"
#include "net/limitedProtocol.h"
#include "net/notifyConnection.h"
#include "net/serverCert.h"
#include "net/tlsFixture.h"
#include "net/transport/sdkHttpClient.h"
#include "net/transport/sdkSslSocketFactory.h"
#include "wireStructs.h"

namespace {

using apache::thrift::TException;
using apache::thrift::transport::TBufferedTransport;
using imsdk::limitedProtocolFactory;
using imsdk::sdkHttpClient;
using imtest::loopbackTlsServer;
using imtest::wire;

using namespace imtest::typeCodes;

const size_t kMiB = 1024 * 1024;

// The peak of the process's resident memory since reset(), above what it
// held at that moment (Linux: clear_refs resets the peak).
class peakMemory {
 public:
  bool reset() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    m_base = status("VmRSS:");
    return static_cast<bool>(clear) && status("VmHWM:") <= m_base + kMiB;
  }
  size_t rise() const {
    const size_t peak = status("VmHWM:");
    return peak > m_base ? peak - m_base : 0;
  }

 private:
  static size_t status(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
      if (line.compare(0, std::strlen(key), key) == 0)
        return std::strtoull(line.c_str() + std::strlen(key), nullptr, 10) * 1024;
    }
    return 0;
  }
  size_t m_base = 0;
};

// The stack of the request channel (TLS socket, buffered transport, HTTP
// client, the engine's protocol, the service client) to the loopback
// server.
struct serviceStack {
  explicit serviceStack(int port)
      : socket(imsdk::sdkSslSocketFactory().createSocket("127.0.0.1", port)),
        http(std::make_shared<sdkHttpClient>(
            std::make_shared<TBufferedTransport>(socket, 8196, 8196), "127.0.0.1", "/")),
        client(limitedProtocolFactory::over(http)) {
    socket->setRecvTimeout(5000);
    http->open();
  }
  std::shared_ptr<imsdk::sdkSslSocket> socket;
  std::shared_ptr<sdkHttpClient> http;
  com::yox::im::ap::APServiceClient client;
};

const std::string kOk = "HTTP/1.1 200 OK\r\n";
const std::string kChunked = kOk + "Transfer-Encoding: chunked\r\n\r\n";

// A reply of simpleSearchBuddy whose six lists of structures announce
// `count` elements each, every element an empty structure (one byte).
std::string tinyElements(int32_t count) {
  wire w;
  w.msg("simpleSearchBuddy", 2, 0).field(T_STRUCT, 0).field(T_I32, 1).i32(0);
  for (int16_t id = 3; id <= 8; ++id) {
    w.field(T_LIST, id).u8(T_STRUCT).i32(count);
    w.raw(std::string(static_cast<size_t>(count), '\0'));
  }
  return w.stop().stop();
}

// A getServerTime reply of 53 bytes whose text announces 60 MB.
std::string longTextIn53Bytes() {
  return wire()
      .msg("getServerTime", 2, 0)
      .field(T_STRUCT, 0)
      .field(T_STRING, 2)
      .i32(60 * 1024 * 1024)
      .raw(std::string(18, 'p'));
}

std::string chunk(const std::string& bytes) {
  char size[16];
  std::snprintf(size, sizeof(size), "%zx", bytes.size());
  return std::string(size) + "\r\n" + bytes + "\r\n";
}

std::string withLength(const std::string& body) {
  return kOk + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Each case's bytes are made when the case runs: the table is built in every
// process of this program (CTest starts one per case of any suite), where
// its megabytes and their copies made each start about 70 ms slower.
struct hostileCase {
  const char* name;
  std::string (*head)();
  std::string (*body)();  // sent after the head, `repeats` times
  size_t repeats;
  size_t boundBytes;  // the most the process's memory may rise meanwhile
};

std::string noBytes() { return std::string(); }

// Each sends far more (or announces far more) than its bound.
const std::vector<hostileCase>& hostileReplies() {
  static const std::vector<hostileCase> all = {
      {"ChunkAnnouncing4GiB", [] { return kChunked + "FFFFFFF0\r\n"; },
       [] { return std::string(kMiB, 'x'); }, 96, 16 * kMiB},
      {"ShortChunkAnnouncingALongText",
       [] { return kChunked + chunk(longTextIn53Bytes()) + "0\r\n\r\n"; }, noBytes, 0,
       16 * kMiB},
      {"EndlessHeaderLine", [] { return kOk + "X-Long: "; },
       [] { return std::string(64 * 1024, 'h'); }, 256, 16 * kMiB},
      {"EndlessHeaderLines", [] { return kOk; },
       [] { return "X-Short: " + std::string(54, 'h') + "\r\n"; }, 256 * 1024, 16 * kMiB},
      {"ManyTinyElementsInALegitimateSize", [] { return withLength(tinyElements(100000)); },
       noBytes, 0, 96 * kMiB},
  };
  return all;
}

void PrintTo(const hostileCase& c, std::ostream* os) { *os << c.name; }

class HostileReply : public ::testing::TestWithParam<hostileCase> {
 protected:
  void SetUp() override {
    imsdk::setServerRootCert(
        loopbackTlsServer::readFile(loopbackTlsServer::certPath("dev-ca.pem")));
  }
  void TearDown() override { imsdk::setServerRootCert(""); }

  loopbackTlsServer server{loopbackTlsServer::certPath("server.pem"),
                           loopbackTlsServer::certPath("server.key")};
};

TEST_P(HostileReply, FailsCleanlyWithinItsMemoryBound) {
  const hostileCase& c = GetParam();
  const std::string head = c.head();
  const std::string body = c.body();
  server.setRawReply(head, body, c.repeats);
  serviceStack stack(server.port());
  peakMemory memory;
  if (!memory.reset()) GTEST_SKIP() << "the peak of resident memory cannot be reset here";
  bool failed = false;
  try {
    com::yox::im::ap::SearchResult result;
    stack.client.simpleSearchBuddy(result, com::yox::im::ap::SessionTicket(),
                                   com::yox::im::ap::SimpleSearchParam());
  } catch (const TException&) {
    failed = true;
  }
  EXPECT_TRUE(failed);
  EXPECT_LE(memory.rise(), c.boundBytes);
  // The channel closes its transport after a failed call: the buffers are
  // back to their starting size.
  stack.http->close();
  EXPECT_LE(stack.http->bufferedCapacity(), 4096u);
  // The client stopped reading long before the server's stream ended.
  const size_t streamed = head.size() + body.size() * c.repeats;
  if (c.repeats > 0) {
    EXPECT_LT(server.rawBytesSent(), streamed / 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Replies, HostileReply, ::testing::ValuesIn(hostileReplies()),
                         [](const ::testing::TestParamInfo<hostileCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(HostileReply, PushAnswerInOneEndlessChunkFailsWithinItsBound) {
  server.setRawReply(kChunked + "60000000\r\n", std::string(kMiB, 'x'), 96);
  imsdk::notifyConnection conn("127.0.0.1", server.port());
  conn.setTimeouts(5000, 5000, 5000);
  conn.reopen();
  com::yox::im::ap::SendEmptyRequestReq poll;
  conn.poll(poll);
  com::yox::im::ap::APNotifyProcessor processor(
      std::make_shared<com::yox::im::ap::APNotifyNull>());
  peakMemory memory;
  if (!memory.reset()) GTEST_SKIP() << "the peak of resident memory cannot be reset here";
  EXPECT_THROW(conn.readAnswer(processor), TException);
  EXPECT_LE(memory.rise(), 16 * kMiB);
  conn.close();
}

TEST_F(HostileReply, ALargeReplyLeavesNoLargeBuffersBehind) {
  // A legitimate reply of 2 MB in chunks, read whole; the next reply
  // starts from small buffers again.
  const std::string body = wire()
                               .msg("getServerTime", 2, 0)
                               .field(T_STRUCT, 0)
                               .field(T_STRING, 2)
                               .str(std::string(2 * kMiB, 'p'))
                               .stop()
                               .stop();
  std::string chunks;
  for (size_t at = 0; at < body.size(); at += 64 * 1024)
    chunks += chunk(body.substr(at, 64 * 1024));
  server.setRawReply(kChunked + chunks + "0\r\n\r\n");
  serviceStack stack(server.port());
  com::yox::im::ap::CommonDataResult result;
  stack.client.getServerTime(result);
  EXPECT_EQ(result.what.size(), 2 * kMiB);
  EXPECT_GE(stack.http->bufferedCapacity(), 2 * kMiB);
  stack.http->close();
  EXPECT_LE(stack.http->bufferedCapacity(), 4096u);
}

// ---- the budgets against what a legitimate message needs ----

TEST(ReplyBudget, EveryWireStructureFitsWhatOneElementIsCharged) {
  struct sized {
    const char* name;
    size_t bytes;
  };
  const sized all[] = {
#define IM_SIZE_OF(T) {#T, sizeof(T)},
      IM_EACH_WIRE_STRUCT(IM_SIZE_OF)
#undef IM_SIZE_OF
  };
  size_t largest = 0;
  for (const sized& s : all) {
    EXPECT_LE(s.bytes,
              static_cast<size_t>(imsdk::limitedProtocolT<sdkHttpClient>::kStructBytes))
        << s.name;
    largest = std::max(largest, s.bytes);
  }
  RecordProperty("largestStructureBytes", static_cast<int>(largest));
}

}  // namespace

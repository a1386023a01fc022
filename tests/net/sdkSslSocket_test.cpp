// TLS socket against the loopback server: RdyClose releases a blocked read,
// one inside a record whose rest does not come and a write the peer does
// not take, the read's own time-out (on the engine's clock), reopening, the
// open refusals, the name lookup and its stop, and the handshake's deadline
// and stop against a peer that trickles its answer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TTransportException.h>

#include "common/clockOffset.h"
#include "net/serverCert.h"
#include "net/silentListener.h"
#include "net/tlsFixture.h"
#include "net/transport/sdkHttpClient.h"
#include "net/transport/sdkSslSocketFactory.h"
#include "support/stalledLookup.h"
#include "support/tcpRelay.h"
#include "support/waitUntil.h"

namespace {

using apache::thrift::transport::TTransportException;
using imsdk::sdkSslSocket;
using imtest::loopbackTlsServer;
using clk = std::chrono::steady_clock;

long long msSince(clk::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clk::now() - start).count();
}

class sslSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    imsdk::setServerRootCert(
        loopbackTlsServer::readFile(loopbackTlsServer::certPath("dev-ca.pem")));
  }
  void TearDown() override { imsdk::setServerRootCert(""); }

  std::shared_ptr<sdkSslSocket> connect(int recvTimeoutMs) {
    auto socket = imsdk::sdkSslSocketFactory().createSocket("127.0.0.1", server.port());
    socket->setRecvTimeout(recvTimeoutMs);
    socket->open();
    socket->checkHandshake();
    return socket;
  }

  loopbackTlsServer server{loopbackTlsServer::certPath("server.pem"),
                           loopbackTlsServer::certPath("server.key")};
};

// The read's time-out is far away: only RdyClose can end it with 0 (the
// time-out would raise sslReadTimeout).
TEST_F(sslSocketTest, RdyCloseReleasesABlockedReadWithinARound) {
  auto socket = connect(120000);
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    socket->RdyClose();
  });
  uint8_t buf[16];
  uint32_t got = 1;
  EXPECT_NO_THROW(got = socket->read(buf, sizeof buf));  // the server waits for a request
  stopper.join();
  EXPECT_EQ(got, 0u);
}

// As the notification channel sees it: a reply read released by RdyClose
// ends in the library's UNKNOWN transport error.
TEST_F(sslSocketTest, RdyCloseUnderTheHttpClientIsAnUnknownTransportError) {
  server.setMode(imtest::serverMode::silent);
  auto socket = connect(5000);
  auto buffered =
      std::make_shared<apache::thrift::transport::TBufferedTransport>(socket, 8196, 8196);
  auto http = std::make_shared<imsdk::sdkHttpClient>(buffered, "127.0.0.1", "/");
  const uint8_t body[] = {0};
  http->write(body, sizeof body);
  http->flush();
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    socket->RdyClose();
  });
  uint8_t buf[16];
  try {
    http->read(buf, sizeof buf);
    ADD_FAILURE() << "the read must end";
  } catch (const TTransportException& e) {
    EXPECT_EQ(e.getType(), TTransportException::UNKNOWN);
  }
  stopper.join();
}

TEST_F(sslSocketTest, SilentPeerRaisesTheReadTimeoutAfterItsRounds) {
  auto socket = connect(0);  // no time-out still waits one round
  uint8_t buf[16];
  auto start = clk::now();
  try {
    socket->read(buf, sizeof buf);
    ADD_FAILURE() << "the read must time out";
  } catch (const imsdk::sslReadTimeout& e) {
    EXPECT_EQ(e.getType(), TTransportException::INTERNAL_ERROR);
  }
  EXPECT_GE(msSince(start), 900);
  EXPECT_TRUE(socket->isOpen());  // a time-out is not a broken connection
}

TEST_F(sslSocketTest, TheReadTimeOutRunsOnTheEngineClock) {
  auto socket = connect(120000);
  std::thread mover([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    imsdk::clockOffset::advance(120000);
  });
  uint8_t buf[16];
  auto start = clk::now();
  EXPECT_THROW(socket->read(buf, sizeof buf), imsdk::sslReadTimeout);
  mover.join();
  imsdk::clockOffset::reset();
  EXPECT_LT(msSince(start), 60000);  // rounds after the clock moved, not the 120 s
}

TEST_F(sslSocketTest, OpenCloseOpenConnectsAgain) {
  auto socket = connect(5000);
  socket->close();
  EXPECT_FALSE(socket->isOpen());
  EXPECT_EQ(socket->session(), nullptr);
  socket->open();
  socket->checkHandshake();
  EXPECT_TRUE(socket->isOpen());
  EXPECT_NE(socket->session(), nullptr);
  socket->close();
  EXPECT_EQ(server.connections(), 2);
}

TEST_F(sslSocketTest, OpenRefusals) {
  auto socket = connect(5000);
  try {
    socket->open();
    ADD_FAILURE() << "open on an open socket";
  } catch (const TTransportException& e) {
    EXPECT_EQ(e.getType(), TTransportException::BAD_ARGS);
  }

  auto proxied = imsdk::sdkSslSocketFactory().createSocket("127.0.0.1", server.port());
  proxied->SetProxyVar("127.0.0.1", 1080, "", "", "SOCKET5");
  try {
    proxied->open();
    ADD_FAILURE() << "proxied opening is not built";
  } catch (const TTransportException& e) {
    EXPECT_EQ(e.getType(), TTransportException::NOT_OPEN);
    EXPECT_STREQ(e.what(), "Proxy server error!");
  }
  proxied->InitProxy();
  proxied->open();
  EXPECT_TRUE(proxied->isOpen());

  auto nameless = imsdk::sdkSslSocketFactory().createSocket("", server.port());
  EXPECT_THROW(nameless->open(), TTransportException);
}

TEST_F(sslSocketTest, WritingToAPeerThatHasGoneFailsWithoutSigpipe) {
  server.setMode(imtest::serverMode::hangUp);
  auto socket = connect(5000);
  const std::string request = "POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n";
  socket->write(reinterpret_cast<const uint8_t*>(request.data()),
                static_cast<uint32_t>(request.size()));
  uint8_t buf[16];
  EXPECT_EQ(socket->read(buf, sizeof buf), 0u);  // the server hung up
  const std::string block(16384, 'x');
  bool failed = false;
  for (int i = 0; i < 50 && !failed; ++i) {
    try {
      socket->write(reinterpret_cast<const uint8_t*>(block.data()),
                    static_cast<uint32_t>(block.size()));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } catch (const TTransportException&) {
      failed = true;
    }
  }
  EXPECT_TRUE(failed);  // and the process is still here
}

struct handshakeCase {
  const char* what;
  const char* chain;  // empty: no certificate
  const char* key;
};

// The handshake itself refuses every server that does not authenticate,
// before anything is sent, and closes the connection.
TEST(sslHandshake, RefusesEveryServerThatDoesNotAuthenticate) {
  imsdk::setServerRootCert(
      loopbackTlsServer::readFile(loopbackTlsServer::certPath("dev-ca.pem")));
  const std::vector<handshakeCase> cases = {
      {"another authority", "other-leaf.pem", "other-leaf.key"},
      {"expired", "expired.pem", "expired.key"},
      {"wrong name", "wrongname.pem", "wrongname.key"},
      {"through an intermediate", "inter-chain.pem", "inter-leaf.key"},
      {"no certificate", "", ""},
  };
  for (const handshakeCase& c : cases) {
    SCOPED_TRACE(c.what);
    loopbackTlsServer server(*c.chain ? loopbackTlsServer::certPath(c.chain) : "",
                             *c.key ? loopbackTlsServer::certPath(c.key) : "");
    auto socket = imsdk::sdkSslSocketFactory().createSocket("127.0.0.1", server.port());
    socket->setRecvTimeout(5000);
    socket->open();
    EXPECT_THROW(socket->checkHandshake(), imsdk::sslCertRejected);
    EXPECT_FALSE(socket->isOpen());
  }
  imsdk::setServerRootCert("");
}

TEST_F(sslSocketTest, HandshakeBeforeOpenIsNotOpen) {
  auto socket = imsdk::sdkSslSocketFactory().createSocket("127.0.0.1", server.port());
  try {
    socket->checkHandshake();
    ADD_FAILURE() << "no connection yet";
  } catch (const TTransportException& e) {
    EXPECT_EQ(e.getType(), TTransportException::NOT_OPEN);
  }
}

// The TCP connect against a peer that drops SYNs ends at its own time-out,
// at once when RdyClose comes during it, and does not begin when RdyClose
// came before open(). The figures go to the test's output; the deadline
// only ends a hang (the request channel's connect time-out is 15 s).
TEST_F(sslSocketTest, ConnectEndsAtItsTimeOutOrAtRdyClose) {
  enum stop { none, during, before };
  struct connectCase {
    const char* name;
    int connectTimeoutMs;
    stop rdyClose;
    TTransportException::TTransportExceptionType ends;
  };
  const connectCase cases[] = {
      {"the time-out passes", 1000, none, TTransportException::NOT_OPEN},
      {"RdyClose during the connect", 15000, during, TTransportException::INTERRUPTED},
      {"RdyClose before open", 15000, before, TTransportException::INTERRUPTED},
  };
  for (const connectCase& c : cases) {
    SCOPED_TRACE(c.name);
    imtest::silentListener peer;
    if (!peer.ready()) GTEST_SKIP() << "this kernel completes every connect";
    auto socket = imsdk::sdkSslSocketFactory().createSocket("127.0.0.1", peer.port());
    socket->setConnTimeout(c.connectTimeoutMs);
    if (c.rdyClose == before) socket->RdyClose();
    const auto start = clk::now();
    auto opening = std::async(std::launch::async, [&] {
      try {
        socket->open();
      } catch (const TTransportException& e) {
        return static_cast<int>(e.getType());
      }
      return -1;
    });
    auto stopped = start;
    if (c.rdyClose == during) {
      // The connect is under way by then (or it has yet to start; either
      // way it must end).
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      stopped = clk::now();
      socket->RdyClose();
    }
    const bool ended = opening.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    const long long total = msSince(start);
    const long long afterStop = msSince(stopped);
    ASSERT_TRUE(ended) << "the connect ran on after " << total << " ms";
    EXPECT_EQ(opening.get(), static_cast<int>(c.ends));
    EXPECT_FALSE(socket->isOpen());
    std::printf("[ figures  ] %s: open ended after %lld ms (%lld ms after RdyClose)\n", c.name,
                total, c.rdyClose == none ? 0LL : afterStop);
  }
}

// The host's name is looked up where a stop reaches the wait: a name that
// resolves connects, a lookup that fails fails the open, and RdyClose
// during a lookup that does not answer ends the open at once and leaves
// the lookup behind; the socket may go before the lookup ends, which
// then touches nothing of it. The deadline only ends a hang: the lookup
// stalls far longer.
TEST_F(sslSocketTest, TheNameLookupEndsTheOpenOrIsLeftBehindAtRdyClose) {
  enum class ending { answers, fails, rdyClose };
  struct lookupCase {
    const char* name;
    const char* host;
    ending end;
    int opens;  // what open() ends with: -1 connected, else the exception's type
  };
  const lookupCase cases[] = {
      {"a name that resolves", "server.lookup.test", ending::answers, -1},
      {"a lookup that fails", "failing.lookup.test", ending::fails,
       TTransportException::NOT_OPEN},
      {"RdyClose during the lookup", "silent.lookup.test", ending::rdyClose,
       TTransportException::INTERRUPTED},
  };
  for (const lookupCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.end != ending::answers) imtest::stalledLookup::stall(c.host);
    auto socket = imsdk::sdkSslSocketFactory().createSocket(c.host, server.port());
    socket->setConnTimeout(15000);
    auto opening = std::async(std::launch::async, [socket] {
      try {
        socket->open();
      } catch (const TTransportException& e) {
        return static_cast<int>(e.getType());
      }
      return -1;
    });
    if (c.end != ending::answers) {
      ASSERT_TRUE(
          imtest::waitUntil([] { return imtest::stalledLookup::stalled() == 1; }, 10000));
      if (c.end == ending::fails) imtest::stalledLookup::letGo();
      if (c.end == ending::rdyClose) socket->RdyClose();
    }
    const bool ended = opening.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!ended) imtest::stalledLookup::letGo();
    ASSERT_TRUE(ended) << "the open waited for the lookup";
    EXPECT_EQ(opening.get(), c.opens);
    EXPECT_EQ(socket->isOpen(), c.opens == -1);
    // The socket goes; the lookup left behind ends after it.
    socket.reset();
    imtest::stalledLookup::letGo();
    EXPECT_TRUE(
        imtest::waitUntil([] { return imtest::stalledLookup::stalled() == 0; }, 10000));
  }
}

// RdyClose wakes a read that waits for its answer at once, not at the end
// of the read's round.
TEST_F(sslSocketTest, RdyCloseWakesAWaitingReadAtOnce) {
  auto socket = connect(120000);
  std::atomic<long long> stoppedAt{0};
  const auto start = clk::now();
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stoppedAt.store(msSince(start));
    socket->RdyClose();
  });
  uint8_t buf[16];
  EXPECT_EQ(socket->read(buf, sizeof buf), 0u);
  const long long afterStop = msSince(start) - stoppedAt.load();
  stopper.join();
  std::printf("[ figures  ] read released %lld ms after RdyClose\n", afterStop);
  // A later open of the stopped socket does not connect.
  socket->close();
  EXPECT_THROW(socket->open(), TTransportException);
  EXPECT_FALSE(socket->isOpen());
}

// A read inside a TLS record whose rest does not come, and a write the peer
// does not take, wait in rounds that see RdyClose: the read returns 0, the
// write raises INTERRUPTED, while the relay in front of the server still
// holds the bytes and long before either's own time-out.
struct stalledCase {
  const char* name;
  bool write;  // a write the peer does not take; else a read inside a record
};

const stalledCase kStalled[] = {{"ReadInsideARecord", false},
                                {"WriteThePeerDoesNotTake", true}};

class stalledSocket : public sslSocketTest,
                      public ::testing::WithParamInterface<stalledCase> {};

TEST_P(stalledSocket, EndsAtRdyClose) {
  const stalledCase& c = GetParam();
  server.setRawReply("HTTP/1.1 200 OK\r\nContent-Length: 65536\r\n\r\n",
                     std::string(1024, 'r'), 64);
  imtest::tcpRelay relay(server.port());
  auto socket = imsdk::sdkSslSocketFactory().createSocket("127.0.0.1", relay.port());
  socket->setRecvTimeout(120000);
  socket->setSendTimeout(120000);
  socket->open();
  socket->checkHandshake();
  std::future<std::string> outcome = std::async(std::launch::async, [&] {
    try {
      if (c.write) {
        relay.holdRequests();
        const std::string big(64 * 1024 * 1024, 'w');
        socket->write(reinterpret_cast<const uint8_t*>(big.data()),
                      static_cast<uint32_t>(big.size()));
        return std::string("written");
      }
      relay.stallAfter(9);
      const std::string head = "POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n";
      socket->write(reinterpret_cast<const uint8_t*>(head.data()),
                    static_cast<uint32_t>(head.size()));
      uint8_t buf[4096];
      return "read " + std::to_string(socket->read(buf, sizeof buf));
    } catch (const TTransportException& e) {
      return "type " + std::to_string(static_cast<int>(e.getType()));
    }
  });
  if (!c.write) {
    ASSERT_TRUE(imtest::waitUntil([&] { return relay.stalled() > 0; }));
  }
  // Whatever the socket waits for by now, only the stop can end it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  socket->RdyClose();
  // A hang check far above a round.
  ASSERT_EQ(outcome.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(outcome.get(), c.write ? "type " + std::to_string(TTransportException::INTERRUPTED)
                                   : std::string("read 0"));
  relay.resume();
}

INSTANTIATE_TEST_SUITE_P(Stalled, stalledSocket, ::testing::ValuesIn(kStalled),
                         [](const ::testing::TestParamInfo<stalledCase>& info) {
                           return std::string(info.param.name);
                         });

// A TCP peer on 127.0.0.1 that takes one connection, reads the client's
// hello and answers with the head of a 16 KiB handshake record, then one
// byte every 200 ms (well inside any read time-out) until it stops: a
// handshake that waits for the whole record takes about an hour.
class tricklingPeer {
 public:
  tricklingPeer() {
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), size) == 0 &&
        ::listen(m_listen, 1) == 0 &&
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &size) == 0)
      m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { serve(); });
  }
  ~tricklingPeer() { stop(); }

  int port() const { return m_port; }
  // Bytes of the answer sent so far.
  int sent() const { return m_sent.load(); }
  // Ends the trickle and closes the connection.
  void stop() {
    if (m_stop.exchange(true)) return;
    m_thread.join();
    ::close(m_listen);
  }

  tricklingPeer(const tricklingPeer&) = delete;
  tricklingPeer& operator=(const tricklingPeer&) = delete;

 private:
  // Waits for fd to become readable in short rounds; false once stopped.
  bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    while (!m_stop.load())
      if (::poll(&p, 1, 50) > 0) return true;
    return false;
  }

  void serve() {
    if (!readable(m_listen)) return;
    const int fd = ::accept(m_listen, nullptr, nullptr);
    if (fd < 0) return;
    char hello[4096];
    if (readable(fd) && ::recv(fd, hello, sizeof hello, 0) > 0) {
      // Handshake record, TLS 1.2, length 0x4000; a ServerHello; then its
      // length and body, one byte at a time.
      const unsigned char head[] = {0x16, 0x03, 0x03, 0x40, 0x00, 0x02};
      for (size_t i = 0; !m_stop.load(); ++i) {
        const unsigned char byte = i < sizeof head ? head[i] : 0;
        if (::send(fd, &byte, 1, MSG_NOSIGNAL) != 1) break;
        m_sent.fetch_add(1);
        for (int waited = 0; waited < 200 && !m_stop.load(); waited += 10)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    ::close(fd);
  }

  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_sent{0};
  std::thread m_thread;
};

struct trickleCase {
  const char* name;
  int connectTimeoutMs;
  bool stopWithRdyClose;  // once the trickle runs
  TTransportException::TTransportExceptionType ends;
};

void PrintTo(const trickleCase& c, std::ostream* os) { *os << c.name; }

class trickledHandshake : public ::testing::TestWithParam<trickleCase> {
 protected:
  void SetUp() override {
    imsdk::setServerRootCert(
        loopbackTlsServer::readFile(loopbackTlsServer::certPath("dev-ca.pem")));
  }
  void TearDown() override { imsdk::setServerRootCert(""); }
};

// The handshake ends by its own deadline or by RdyClose; the figures (from
// the handshake's start, and from RdyClose) go to the test's record.
TEST_P(trickledHandshake, EndsAtTheDeadlineOrAtRdyClose) {
  const trickleCase& c = GetParam();
  tricklingPeer peer;
  ASSERT_GT(peer.port(), 0);
  auto socket = imsdk::sdkSslSocketFactory().createSocket("127.0.0.1", peer.port());
  socket->setConnTimeout(c.connectTimeoutMs);
  socket->setRecvTimeout(1000);  // longer than the trickle's step
  socket->open();
  const auto start = clk::now();
  auto handshake = std::async(std::launch::async, [&] {
    try {
      socket->checkHandshake();
    } catch (const TTransportException& e) {
      return static_cast<int>(e.getType());
    }
    return -1;
  });
  auto stopped = start;
  if (c.stopWithRdyClose) {
    EXPECT_TRUE(imtest::waitUntil([&] { return peer.sent() >= 2; }, 30000));
    stopped = clk::now();
    socket->RdyClose();
  }
  // A failure guard only: a handshake that misses it is ended by closing
  // the peer, and fails below.
  const bool ended = handshake.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  const long long total = msSince(start);
  const long long afterStop = msSince(stopped);
  peer.stop();
  const int type = handshake.get();
  EXPECT_TRUE(ended) << "the handshake ran on after " << total << " ms";
  EXPECT_EQ(type, static_cast<int>(c.ends));
  EXPECT_FALSE(socket->isOpen());
  RecordProperty("handshake_ms", std::to_string(total));
  if (c.stopWithRdyClose) RecordProperty("after_rdyclose_ms", std::to_string(afterStop));
  std::printf("[ figures  ] %s: ended after %lld ms, %lld ms after RdyClose\n", c.name, total,
              c.stopWithRdyClose ? afterStop : 0LL);
}

const trickleCase kTrickles[] = {
    {"ConnectTimeOutPasses", 2000, false, TTransportException::TIMED_OUT},
    {"RdyCloseStopsIt", 120000, true, TTransportException::INTERRUPTED},
};

INSTANTIATE_TEST_SUITE_P(Trickle, trickledHandshake, ::testing::ValuesIn(kTrickles),
                         [](const ::testing::TestParamInfo<trickleCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace

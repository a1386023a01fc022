// TLS socket against the loopback server: RdyClose releases a blocked read,
// the read's own time-out (on the engine's clock), reopening, and the open
// refusals.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TTransportException.h>

#include "common/clockOffset.h"
#include "net/serverCert.h"
#include "net/tlsFixture.h"
#include "net/transport/sdkHttpClient.h"
#include "net/transport/sdkSslSocketFactory.h"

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

}  // namespace

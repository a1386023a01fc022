// Request channel against the loopback server: a remote call over verified
// TLS with the exact head, the server certificate table, a large reply, a
// silent server, the idle rule on the test clock, high descriptors,
// reopening after close, the probe, the release of every probe running at
// once, and the channel without a server.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/clockOffset.h"
#include "core/CLockHelper.h"
#include "core/errCode.h"
#include "net/reqChannel.h"
#include "net/serverCert.h"
#include "net/silentListener.h"
#include "net/tlsFixture.h"
#include "support/stalledLookup.h"
#include "support/stubClient.h"
#include "support/waitUntil.h"

namespace {

using com::yox::im::ap::APServiceClient;
using com::yox::im::ap::CommonDataResult;
using imsdk::reqChannel;
using imtest::loopbackTlsServer;
using imtest::serverMode;
using clk = std::chrono::steady_clock;

std::string cert(const std::string& name) { return loopbackTlsServer::certPath(name); }

class reqChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    imsdk::setServerRootCert(loopbackTlsServer::readFile(cert("dev-ca.pem")));
  }
  void TearDown() override {
    imsdk::setServerRootCert("");
    imsdk::clockOffset::reset();
  }

  // One getServerTime through the channel, under its request lock.
  reqChannel::callResult serverTime(reqChannel& ch, CommonDataResult& r,
                                    std::string* what = nullptr) {
    imsdk::CLockHelper guard(&ch.reqLock(), true);
    return ch.call([&r](APServiceClient& c) { c.getServerTime(r); }, what);
  }

  bool pointAt(reqChannel& ch, const std::string& host, int port) {
    imsdk::CLockHelper guard(&ch.reqLock(), true);
    return ch.setServer(host, port);
  }

  bool socketOpen(reqChannel& ch) {
    imsdk::CLockHelper guard(&ch.reqLock(), true);
    return ch.isSocketOpen();
  }

  imsdk::stubClient log;
};

TEST_F(reqChannelTest, CallReachesTheServerWithTheExactHeadAndFillsItsResult) {
  loopbackTlsServer server(cert("server.pem"), cert("server.key"));
  reqChannel ch(&log);
  ASSERT_TRUE(pointAt(ch, "127.0.0.1", server.port()));
  CommonDataResult r;
  ASSERT_EQ(serverTime(ch, r), reqChannel::call_ok);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.value_i64, 1234567);
  EXPECT_EQ(ch.lastCode(), 0);
  EXPECT_EQ(server.lastHead(),
            "POST / HTTP/1.1\r\n"
            "Host: 127.0.0.1\r\n"
            "Content-Type: yox imsdk\r\n"
            "Content-Length: 26\r\n"
            "Accept: yox imsdk\r\n"
            "User-Agent: yox/0.9.1 (yox imsdk)\r\n"
            "\r\n");

  // A burst of calls shares the connection.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(serverTime(ch, r), reqChannel::call_ok);
  EXPECT_EQ(server.connections(), 1);
  EXPECT_EQ(server.requests(), 6);
}

TEST_F(reqChannelTest, HostNameInTheCertificateIsAccepted) {
  loopbackTlsServer server(cert("server.pem"), cert("server.key"));
  reqChannel ch(&log);
  ASSERT_TRUE(pointAt(ch, "localhost", server.port()));
  CommonDataResult r;
  // localhost may resolve to ::1 first, where nothing listens; the socket
  // tries each address.
  ASSERT_EQ(serverTime(ch, r), reqChannel::call_ok);
  EXPECT_NE(server.lastHead().find("Host: localhost\r\n"), std::string::npos);
}

struct certCase {
  const char* what;
  const char* chain;  // empty: no certificate
  const char* key;
};

TEST_F(reqChannelTest, EveryBadServerCertificateIsRejectedAndTheConnectionClosed) {
  const std::vector<certCase> cases = {
      {"another authority", "other-leaf.pem", "other-leaf.key"},
      {"expired", "expired.pem", "expired.key"},
      {"wrong name", "wrongname.pem", "wrongname.key"},
      {"through an intermediate", "inter-chain.pem", "inter-leaf.key"},
      {"no certificate", "", ""},
  };
  for (const certCase& c : cases) {
    SCOPED_TRACE(c.what);
    loopbackTlsServer server(*c.chain ? cert(c.chain) : "", *c.key ? cert(c.key) : "");
    reqChannel ch(&log);
    ASSERT_TRUE(pointAt(ch, "127.0.0.1", server.port()));
    CommonDataResult r;
    EXPECT_EQ(serverTime(ch, r), reqChannel::call_openFailed);
    EXPECT_EQ(ch.lastCode(), imsdk::err_sdk_srvCertInvalidat);
    EXPECT_FALSE(socketOpen(ch));
    EXPECT_EQ(server.requests(), 0);

    // The next attempt connects and checks again.
    EXPECT_EQ(serverTime(ch, r), reqChannel::call_openFailed);
    EXPECT_EQ(ch.lastCode(), imsdk::err_sdk_srvCertInvalidat);
    EXPECT_EQ(server.connections(), 2);
  }
}

TEST_F(reqChannelTest, RootSettingDecidesWhichServerPasses) {
  loopbackTlsServer server(cert("other-leaf.pem"), cert("other-leaf.key"));
  imsdk::setServerRootCert(loopbackTlsServer::readFile(cert("other-ca.pem")));
  reqChannel ch(&log);
  ASSERT_TRUE(pointAt(ch, "127.0.0.1", server.port()));
  CommonDataResult r;
  EXPECT_EQ(serverTime(ch, r), reqChannel::call_ok);
}

// The server keeps the connection open and silent after its answer: the
// last records of the reply are decrypted before the reader asks for them,
// and a reader that waited on the socket for bytes the TLS library already
// holds would wait for ever, so the call would fail at the answer bound.
TEST_F(reqChannelTest, ReplyLargerThanManyRecordsIsReadWholeAtOnce) {
  loopbackTlsServer server(cert("server.pem"), cert("server.key"));
  server.setReplyPadding(200 * 1024);
  reqChannel ch(&log);
  ASSERT_TRUE(pointAt(ch, "127.0.0.1", server.port()));
  CommonDataResult r;
  ASSERT_EQ(serverTime(ch, r), reqChannel::call_ok);
  EXPECT_EQ(r.what, std::string(200 * 1024, 'p'));
  EXPECT_EQ(server.connections(), 1);
}

// The server ends the TLS session right behind its answer and keeps the
// TCP connection: its close notify may have been read with the answer, so
// the next call must find it there as well as on the socket, and go out on
// a new connection rather than into the closed session.
TEST_F(reqChannelTest, ACloseNotifyReadWithTheAnswerEndsTheKeptConnection) {
  loopbackTlsServer server(cert("server.pem"), cert("server.key"));
  server.setMode(serverMode::answerThenNotify);
  reqChannel ch(&log);
  ASSERT_TRUE(pointAt(ch, "127.0.0.1", server.port()));
  CommonDataResult r;
  for (int call = 1; call <= 3; ++call) {
    ASSERT_EQ(serverTime(ch, r), reqChannel::call_ok) << "call " << call;
    EXPECT_EQ(r.value_i64, 1234567);
    EXPECT_EQ(server.connections(), call);
  }
}

TEST_F(reqChannelTest, SilentServerFailsTheCallAfterTheReceiveTimeOut) {
  loopbackTlsServer server(cert("server.pem"), cert("server.key"));
  server.setMode(serverMode::silent);
  reqChannel ch(&log);
  ASSERT_TRUE(pointAt(ch, "127.0.0.1", server.port()));
  CommonDataResult r;
  std::string what;
  auto start = clk::now();
  EXPECT_EQ(serverTime(ch, r, &what), reqChannel::call_transport);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clk::now() - start).count();
  EXPECT_GE(ms, 4500);  // (load only lengthens it: no upper bound)
  EXPECT_EQ(what, "TLS read timed out");
  EXPECT_EQ(ch.lastCode(), imsdk::err_net);
  EXPECT_FALSE(socketOpen(ch));
}

TEST_F(reqChannelTest, ServerHangingUpIsATransportFailure) {
  loopbackTlsServer server(cert("server.pem"), cert("server.key"));
  server.setMode(serverMode::hangUp);
  reqChannel ch(&log);
  ASSERT_TRUE(pointAt(ch, "127.0.0.1", server.port()));
  CommonDataResult r;
  std::string what;
  EXPECT_EQ(serverTime(ch, r, &what), reqChannel::call_transport);
  EXPECT_EQ(what, "connection ended");
  EXPECT_EQ(ch.lastCode(), imsdk::err_net);

  server.setMode(serverMode::answer);
  EXPECT_EQ(serverTime(ch, r), reqChannel::call_ok);
  EXPECT_EQ(server.connections(), 2);
}

TEST(reqChannelIdle, MoreThan120000MsIsIdleExactly120000IsNot) {
  const int64 last = 5000000;
  EXPECT_FALSE(reqChannel::isIdleTooLong(last + 120000, last));
  EXPECT_TRUE(reqChannel::isIdleTooLong(last + 120001, last));
  EXPECT_FALSE(reqChannel::isIdleTooLong(last, last));
  EXPECT_TRUE(reqChannel::isIdleTooLong(last, 0));  // never opened, or forgotten
}

// The test clock moves on by itself while a call runs, so the calls keep a
// margin of a second around the 120000 ms boundary.
TEST_F(reqChannelTest, IdleConnectionIsReopenedAndTheIdleTimeCountsFromTheLastCall) {
  loopbackTlsServer server(cert("server.pem"), cert("server.key"));
  reqChannel ch(&log);
  ASSERT_TRUE(pointAt(ch, "127.0.0.1", server.port()));
  CommonDataResult r;
  ASSERT_EQ(serverTime(ch, r), reqChannel::call_ok);

  imsdk::clockOffset::advance(119000);
  ASSERT_EQ(serverTime(ch, r), reqChannel::call_ok);
  imsdk::clockOffset::advance(119000);  // 238 s after the first call, 119 s after the last
  ASSERT_EQ(serverTime(ch, r), reqChannel::call_ok);
  EXPECT_EQ(server.connections(), 1);

  imsdk::clockOffset::advance(121000);
  ASSERT_EQ(serverTime(ch, r), reqChannel::call_ok);
  EXPECT_EQ(server.connections(), 2);

  // Forgetting the open time reconnects at once.
  {
    imsdk::CLockHelper guard(&ch.reqLock(), true);
    ch.forgetOpenTime();
  }
  ASSERT_EQ(serverTime(ch, r), reqChannel::call_ok);
  EXPECT_EQ(server.connections(), 3);
}

TEST_F(reqChannelTest, WorksWithDescriptorsAbove1024) {
  rlimit lim{};
  getrlimit(RLIMIT_NOFILE, &lim);
  if (lim.rlim_cur < 2048) {
    if (lim.rlim_max < 2048) GTEST_SKIP() << "descriptor limit below 2048";
    rlimit raised = lim;
    raised.rlim_cur = 2048;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);
  }
  std::vector<int> fillers;
  while (fillers.empty() || fillers.back() < 1100) {
    int fd = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    fillers.push_back(fd);
  }
  {
    loopbackTlsServer server(cert("server.pem"), cert("server.key"));
    reqChannel ch(&log);
    ASSERT_TRUE(pointAt(ch, "127.0.0.1", server.port()));
    CommonDataResult r;
    EXPECT_EQ(serverTime(ch, r), reqChannel::call_ok);
    server.setReplyPadding(100 * 1024);
    EXPECT_EQ(serverTime(ch, r), reqChannel::call_ok);
    EXPECT_EQ(r.what.size(), 100u * 1024u);
  }
  for (int fd : fillers) ::close(fd);
  setrlimit(RLIMIT_NOFILE, &lim);
}

TEST_F(reqChannelTest, OpenCloseOpenWorks) {
  loopbackTlsServer server(cert("server.pem"), cert("server.key"));
  reqChannel ch(&log);
  ASSERT_TRUE(pointAt(ch, "127.0.0.1", server.port()));
  imsdk::CLockHelper guard(&ch.reqLock(), true);
  ASSERT_TRUE(ch.openChannle());
  EXPECT_TRUE(ch.isSocketOpen());
  ch.close();
  EXPECT_FALSE(ch.isSocketOpen());
  ASSERT_TRUE(ch.openChannle());
  EXPECT_TRUE(ch.isSocketOpen());
  CommonDataResult r;
  ch.client()->getServerTime(r);
  EXPECT_EQ(r.value_i64, 1234567);
  EXPECT_EQ(server.connections(), 2);
}

TEST_F(reqChannelTest, RebuildClosesTheOpenSocketAndDefersConnecting) {
  loopbackTlsServer server(cert("server.pem"), cert("server.key"));
  reqChannel ch(&log);
  ASSERT_TRUE(pointAt(ch, "127.0.0.1", server.port()));
  imsdk::CLockHelper guard(&ch.reqLock(), true);
  ASSERT_TRUE(ch.openChannle());
  ASSERT_TRUE(ch.initThrift());
  EXPECT_FALSE(ch.isSocketOpen());
  EXPECT_EQ(server.connections(), 1);
  ASSERT_TRUE(ch.openChannle());
  EXPECT_EQ(server.connections(), 2);
}

TEST_F(reqChannelTest, ProbeUsesItsOwnSocket) {
  loopbackTlsServer server(cert("server.pem"), cert("server.key"));
  reqChannel ch(&log);
  ASSERT_TRUE(pointAt(ch, "127.0.0.1", server.port()));
  EXPECT_TRUE(ch.testConn());
  {
    imsdk::CLockHelper guard(&ch.reqLock(), true);
    EXPECT_FALSE(ch.isSocketOpen());
    EXPECT_TRUE(ch.testConnLocked());
    EXPECT_EQ(ch.lastCode(), 0);
  }
  // The server counts a connection when it accepts it (its accepting thread
  // may be slow to run on a busy machine: ten seconds only end a hang).
  for (int i = 0; i < 500 && server.connections() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(server.connections(), 2);
}

TEST_F(reqChannelTest, ProbeAndCallOfAClosedPortFailAndLog) {
  int port;
  {
    loopbackTlsServer gone(cert("server.pem"), cert("server.key"));
    port = gone.port();
  }
  reqChannel ch(&log);
  ASSERT_TRUE(pointAt(ch, "127.0.0.1", port));
  EXPECT_FALSE(ch.testConn());
  CommonDataResult r;
  EXPECT_EQ(serverTime(ch, r), reqChannel::call_openFailed);
  EXPECT_EQ(ch.lastCode(), imsdk::err_net);
  // The channel's own lines; the connect is the socket's own (in rounds
  // that see a release), so the transport library reports nothing of it,
  // and any line of the library's would reach the client's log, not
  // standard error.
  std::vector<std::string> lines;
  size_t libraryLines = 0;
  for (const std::string& line : log.logLines()) {
    if (line.rfind("TSocket::open()", 0) == 0) {
      ++libraryLines;
    } else {
      lines.push_back(line);
    }
  }
  EXPECT_EQ(libraryLines, 0u);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("testConn ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("openChannle ", 0), 0u) << lines[1];
}

// Against a peer that drops SYNs, a release ends a call or a probe that is
// still connecting, and a release made before either stands: neither runs
// the 15 s connect time-out. The deadline only ends a hang.
TEST_F(reqChannelTest, ReleaseEndsAConnectAndAnEarlierReleaseStands) {
  struct releaseCase {
    const char* name;
    bool probe;   // testConn instead of a call
    bool before;  // released before it began, else during its connect
  };
  const releaseCase cases[] = {
      {"a call released during its connect", false, false},
      {"a call released before", false, true},
      {"a probe released during its connect", true, false},
      {"a probe released before", true, true},
  };
  for (const releaseCase& c : cases) {
    SCOPED_TRACE(c.name);
    imtest::silentListener peer;
    if (!peer.ready()) GTEST_SKIP() << "this kernel completes every connect";
    reqChannel ch(&log);
    ASSERT_TRUE(pointAt(ch, "127.0.0.1", peer.port()));
    if (c.before) ch.release();
    const auto start = clk::now();
    auto attempt = std::async(std::launch::async, [&] {
      if (c.probe) return ch.testConn();
      CommonDataResult r;
      return serverTime(ch, r) == reqChannel::call_ok;
    });
    if (!c.before) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      ch.release();
    }
    ASSERT_EQ(attempt.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const long long took =
        std::chrono::duration_cast<std::chrono::milliseconds>(clk::now() - start).count();
    EXPECT_FALSE(attempt.get());
    if (!c.probe) {
      EXPECT_EQ(ch.lastCode(), imsdk::err_net);
    }
    std::printf("[ figures  ] %s: ended after %lld ms\n", c.name, took);
  }
}

// Probes run at once (the listener's before a start, a pull's, a failed
// call's): a release reaches every one of them, here while each waits for
// its name lookup. The lookups stall far longer than the deadline, which
// only ends a hang.
TEST_F(reqChannelTest, ReleaseReachesEveryProbeRunningAtOnce) {
  const int kProbes = 3;
  const std::string host = "silent.lookup.test";
  imtest::stalledLookup::stall(host);
  reqChannel ch(&log);
  ASSERT_TRUE(pointAt(ch, host, 443));
  std::vector<std::future<bool>> probes;
  for (int i = 0; i < kProbes; i++)
    probes.push_back(std::async(std::launch::async, [&ch] { return ch.testConn(); }));
  const bool waiting =
      imtest::waitUntil([] { return imtest::stalledLookup::stalled() == kProbes; }, 10000);
  ch.release();
  bool ended = true;
  for (auto& p : probes)
    ended = ended && p.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  imtest::stalledLookup::letGo();
  ASSERT_TRUE(waiting);
  ASSERT_TRUE(ended) << "a probe waited for its lookup after the release";
  for (auto& p : probes) EXPECT_FALSE(p.get());
}

TEST_F(reqChannelTest, WithoutAServerNothingIsSent) {
  reqChannel ch(&log);
  EXPECT_TRUE(ch.initialize("127.0.0.1", 1));
  imsdk::CLockHelper guard(&ch.reqLock(), true);
  EXPECT_FALSE(ch.hasStack());
  EXPECT_EQ(ch.client(), nullptr);
  EXPECT_FALSE(ch.openChannle());
  bool ran = false;
  EXPECT_EQ(ch.call([&ran](APServiceClient&) { ran = true; }), reqChannel::call_noServer);
  EXPECT_FALSE(ran);
  EXPECT_FALSE(ch.isSocketOpen());
}

TEST_F(reqChannelTest, ExceptionsOfTheCallBecomeResults) {
  loopbackTlsServer server(cert("server.pem"), cert("server.key"));
  reqChannel ch(&log);
  ASSERT_TRUE(pointAt(ch, "127.0.0.1", server.port()));
  imsdk::CLockHelper guard(&ch.reqLock(), true);
  std::string what;
  EXPECT_EQ(ch.call([](APServiceClient&) { throw std::bad_alloc(); }, &what),
            reqChannel::call_other);
  EXPECT_EQ(what, "std::bad_alloc");
  EXPECT_FALSE(ch.isSocketOpen());
  EXPECT_EQ(ch.call(
                [](APServiceClient&) {
                  throw apache::thrift::TApplicationException(
                      apache::thrift::TApplicationException::MISSING_RESULT, "x");
                },
                &what),
            reqChannel::call_application);
  EXPECT_EQ(what, "x");
}

}  // namespace

// The push connection's TLS sessions: a reopened connection resumes the
// session of the one before (the server certificate having been checked on
// that session's full handshake), can be told not to, and a kept session
// lets no server through that the check would refuse.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "net/apNotifyClientHandler.h"
#include "net/notifyConnection.h"
#include "net/serverCert.h"
#include "net/tlsFixture.h"
#include "support/localServer.h"
#include "support/rawServiceClient.h"

namespace {

using imtest::loopbackTlsServer;

class notifyConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    imsdk::setServerRootCert(
        loopbackTlsServer::readFile(loopbackTlsServer::certPath("dev-ca.pem")));
    ASSERT_TRUE(server.start());
    server.addAccount("bob", "hunter2");
    session = imtest::rawServiceClient(server.servicePort()).login("bob", "hunter2");
    com::yox::im::service::MessageStorageBean mb;
    mb.__set_message("resumed");
    // Every poll is answered at once with this notification (nothing
    // acknowledges it).
    server.hub().queue(session.sessionID, "notifySendMessage",
                       [mb](com::yox::im::ap::APNotifyClient& c, int64_t id) {
                         c.send_notifySendMessage(id, mb);
                       });
  }
  void TearDown() override { imsdk::setServerRootCert(""); }

  // One poll round on conn, as the listening thread runs it.
  void pollOnce(imsdk::notifyConnection& conn) {
    conn.reopen();
    com::yox::im::ap::SendEmptyRequestReq req;
    req.__set_sessionID(session.sessionID);
    req.__set_ticket(session.ticket);
    req.__set_notifyID(0);
    conn.poll(req);
    auto handler = std::make_shared<com::yox::im::ap::apNotifyClientHandler>();
    com::yox::im::ap::APNotifyProcessor processor(handler);
    conn.readAnswer(processor);
  }

  imtest::localServer server;
  com::yox::im::ap::SessionTicket session;
};

TEST_F(notifyConnectionTest, EachPollAfterTheFirstResumesTheSession) {
  struct Case {
    const char* name;
    bool resume;
    bool resumedAfterFirst;
  };
  const Case cases[] = {{"resumption on", true, true}, {"resumption off", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    imsdk::notifyConnection conn("127.0.0.1", server.pushPort());
    conn.resumeSessions(c.resume);
    pollOnce(conn);
    EXPECT_FALSE(conn.resumed());  // the full handshake, with the check
    for (int i = 0; i < 3; ++i) {
      pollOnce(conn);
      EXPECT_EQ(conn.resumed(), c.resumedAfterFirst) << "poll " << i;
    }
  }
}

TEST_F(notifyConnectionTest, AKeptSessionLetsNoForeignCertificateThrough) {
  imsdk::notifyConnection conn("127.0.0.1", server.pushPort());
  pollOnce(conn);
  pollOnce(conn);
  ASSERT_TRUE(conn.resumed());
  // The same port now answers with a certificate of another authority: a
  // full handshake, refused.
  ASSERT_TRUE(server.switchCertificate(loopbackTlsServer::certPath("other-leaf.pem"),
                                       loopbackTlsServer::certPath("other-leaf.key")));
  EXPECT_THROW(pollOnce(conn), imsdk::sslCertRejected);
  ASSERT_TRUE(server.switchCertificate(loopbackTlsServer::certPath("server.pem"),
                                       loopbackTlsServer::certPath("server.key")));
  pollOnce(conn);
  EXPECT_FALSE(conn.resumed());  // checked again in full
  pollOnce(conn);
  EXPECT_TRUE(conn.resumed());
}

}  // namespace

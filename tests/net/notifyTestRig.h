// The fixture of the push tests: the local access server (push port behind
// a counting relay), a signed-in account, the recording client and host of
// notifyTestClient.h, and a channel pointed at the server.
#ifndef IMSDK_TESTS_NET_NOTIFYTESTRIG_H
#define IMSDK_TESTS_NET_NOTIFYTESTRIG_H

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "APHold.h"
#include "APNotify.h"
#include "common/clockOffset.h"
#include "common/tools.h"
#include "net/notifyTestClient.h"
#include "net/serverCert.h"
#include "net/tlsFixture.h"
#include "support/localServer.h"
#include "support/rawServiceClient.h"
#include "support/tcpRelay.h"

namespace notifytest {

using namespace imsdk;

class notifyFixture : public ::testing::Test {
 protected:
  static constexpr int kIdleMs = 300;

  void SetUp() override { SetUpWith(imtest::localServerOptions()); }

  void SetUpWith(imtest::localServerOptions options) {
    setServerRootCert(imtest::loopbackTlsServer::readFile(
        imtest::loopbackTlsServer::certPath("dev-ca.pem")));
    options.pushIdleMs = kIdleMs;
    server = std::make_unique<imtest::localServer>(options);
    ASSERT_TRUE(server->start());
    bob = server->addAccount("bob", "hunter2");
    relay = std::make_unique<imtest::tcpRelay>(server->pushPort());
    ASSERT_GT(relay->port(), 0);
    signIn();
    client.setText(ld_login_address, "127.0.0.1");
    client.setLocalData(ld_login_port, server->servicePort());
    client.setLocalData(ld_login_pushport, relay->port());
    client.setLocalData(ld_sessiontimeout, 600);
    channel = std::make_unique<notifyChannel>(&host);
    channelPtr = channel.get();
    client.cursorNow = [this] { return channel->getNoftifyID(); };
    // As the request path stamps it after the sign-in's calls.
    channel->setLastHBTime(tools::get_Startmsec());
  }

  void TearDown() override {
    if (channel) channel->stopAndWait();
    channelPtr = nullptr;
    channel.reset();
    relay.reset();
    server.reset();
    clockOffset::reset();
    setServerRootCert("");
  }

  // A new session of bob; the client's session values follow it.
  void signIn() {
    imtest::rawServiceClient service(server->servicePort());
    session = service.login("bob", "hunter2");
    ASSERT_NE(session.sessionID, 0);
    client.setText(ld_ticket, session.ticket);
    client.setLocalData(ld_sessionid, session.sessionID);
  }

  // Queues one message for bob's session; the notification's id.
  int64 queueMessage(const std::string& text) {
    com::yox::im::service::MessageStorageBean mb;
    mb.__set_message(text);
    mb.__set_messageID(++m_messageIDs);
    return server->hub().queue(session.sessionID, "notifySendMessage",
                               [mb](com::yox::im::ap::APNotifyClient& c, int64_t id) {
                                 c.send_notifySendMessage(id, mb);
                               });
  }

  std::vector<imtest::callRecord> polls() { return server->log().calls("SendEmptyRequest"); }
  int64 pollCursor(size_t i) {
    return polls()[i].args<com::yox::im::ap::APHold_SendEmptyRequest_args>().req.notifyID;
  }
  bool waitPolls(size_t n, int ms = 5000) {
    return waitUntil([&] { return polls().size() >= n; }, ms);
  }
  bool waitPosts(size_t n, int ms = 5000) {
    return waitUntil([&] { return client.posts().size() >= n; }, ms);
  }
  // Waits until the channel's thread has left (its last log line).
  bool waitQuit(int ms = 10000) {
    return waitUntil([&] { return client.logged("notify quit!!!!"); }, ms);
  }
  // Moves the test clock by ms until pred holds (the listening thread
  // samples the clock in its own steps).
  bool advanceUntil(int64 ms, const std::function<bool()>& pred, int tries = 20) {
    for (int i = 0; i < tries; ++i) {
      if (pred()) return true;
      clockOffset::advance(ms);
      waitUntil(pred, 300);
    }
    return pred();
  }

  notifyTestClient client;
  notifyChannel* channelPtr = nullptr;
  countingHost host{&client, &channelPtr};
  std::unique_ptr<imtest::localServer> server;
  std::unique_ptr<imtest::tcpRelay> relay;
  std::unique_ptr<notifyChannel> channel;
  int64_t bob = 0;
  com::yox::im::ap::SessionTicket session;

 private:
  int64 m_messageIDs = 0;
};

}  // namespace notifytest

#endif

// netServerTest: a network manager of a test client, with the local access
// server running and the development authority as the trusted root. The
// manager is initialised; preLogin() points it at the server, signIn()
// signs alice in. Helpers count the calls the server saw and decode how
// many arguments a call carried; refusedPort() gives a port nothing
// listens on.
#ifndef IMSDK_TESTS_NET_NETSERVERTEST_H
#define IMSDK_TESTS_NET_NETSERVERTEST_H

#include <gtest/gtest.h>

#include <string>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include "common/clockOffset.h"
#include "common/cryptPassword.h"
#include "net/PreloginParam.h"
#include "net/netMgr.h"
#include "net/netTestClient.h"
#include "net/serverCert.h"
#include "net/tlsFixture.h"
#include "support/localServer.h"
#include "support/refusedPort.h"

namespace imtest {

class netServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    imsdk::setServerRootCert(
        loopbackTlsServer::readFile(loopbackTlsServer::certPath("dev-ca.pem")));
    ASSERT_TRUE(server.start());
    alice = server.addAccount("alice", "secret");
    ASSERT_TRUE(net.initialize());
  }
  void TearDown() override {
    net.unInitialize();
    server.stop();
    imsdk::setServerRootCert("");
    imsdk::clockOffset::reset();
  }

  // Command 0 against the local server's pre-login endpoint, through proxy.
  bool preLogin(st_preJsonResult* out = nullptr, const st_netProxy& proxy = st_netProxy()) {
    st_preJsonResult answer;
    answer.area = server.preLoginAddress();
    answer.mark = "comm";
    answer.proxy = proxy;
    com::yox::im::ap::PreloginParam param;
    param.__set_version("1.0.0");
    const bool ok = net.sendRequst(0, &param, &answer);
    if (out != nullptr) *out = answer;
    return ok;
  }

  com::yox::im::ap::SessionTicket signIn() {
    com::yox::im::ap::LoginParam param;
    param.__set_user("alice");
    param.__set_pwd(imsdk::cryptPassword("secret"));
    com::yox::im::ap::LoginResult result;
    EXPECT_TRUE(net.sendRequst(1, &param, &result));
    EXPECT_EQ(result.code, 0);
    com::yox::im::ap::SessionTicket st;
    st.__set_sessionID(result.sessionID);
    st.__set_ticket(result.ticket);
    return st;
  }

  size_t serviceCalls() {
    size_t n = 0;
    for (const callRecord& c : server.log().calls())
      if (c.endpoint == "service") n++;
    return n;
  }

  // Number of argument fields in the call's message.
  static int argCount(const callRecord& call) {
    using apache::thrift::transport::TMemoryBuffer;
    namespace proto = apache::thrift::protocol;
    auto buffer = std::make_shared<TMemoryBuffer>(
        reinterpret_cast<uint8_t*>(const_cast<char*>(call.body.data())),
        static_cast<uint32_t>(call.body.size()), TMemoryBuffer::OBSERVE);
    proto::TBinaryProtocolT<TMemoryBuffer> p(buffer);
    std::string name;
    proto::TMessageType type;
    int32_t seqid = 0;
    p.readMessageBegin(name, type, seqid);
    p.readStructBegin(name);
    int fields = 0;
    for (;;) {
      proto::TType fieldType;
      int16_t id = 0;
      p.readFieldBegin(name, fieldType, id);
      if (fieldType == proto::T_STOP) break;
      p.skip(fieldType);
      p.readFieldEnd();
      fields++;
    }
    return fields;
  }

  localServer server;
  int64_t alice = 0;
  netTestClient client;
  fakePluginHook plugins;
  imsdk::netMgr net{&client, &plugins};
};

}  // namespace imtest

#endif

// rawServiceClient: a plain libthrift client of the local server's service
// endpoint for tests (not the engine): TLS socket trusting the development
// authority, buffered transport, HTTP client posting to "/", binary
// protocol, generated APServiceClient. One keep-alive connection.
#ifndef IMTEST_SUPPORT_RAWSERVICECLIENT_H
#define IMTEST_SUPPORT_RAWSERVICECLIENT_H

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/THttpClient.h>
#include <thrift/transport/TSSLSocket.h>

#include <memory>
#include <string>

#include "APService.h"
#include "common/cryptPassword.h"

namespace imtest {

class rawServiceClient {
 public:
  explicit rawServiceClient(int port,
                            const std::string& caFile = std::string(IMTEST_CERT_DIR) +
                                                        "/dev-ca.pem")
      : m_factory(std::make_shared<apache::thrift::transport::TSSLSocketFactory>()) {
    using namespace apache::thrift;
    m_factory->authenticate(true);
    m_factory->loadTrustedCertificates(caFile.c_str());
    m_socket = m_factory->createSocket("127.0.0.1", port);
    m_socket->setRecvTimeout(20000);
    auto buffered = std::make_shared<transport::TBufferedTransport>(m_socket, 8192, 8192);
    m_http = std::make_shared<transport::THttpClient>(buffered, "127.0.0.1", "/");
    auto protocol = std::make_shared<protocol::TBinaryProtocol>(m_http);
    m_client = std::make_unique<com::yox::im::ap::APServiceClient>(protocol);
    m_http->open();
  }
  ~rawServiceClient() { close(); }

  com::yox::im::ap::APServiceClient* operator->() { return m_client.get(); }
  // Closing flushes what a failed call left buffered, which may fail again.
  void close() {
    try {
      if (m_http && m_http->isOpen()) m_http->close();
    } catch (const apache::thrift::TException&) {
    }
  }

  // Signs in with a password; the session ticket, or one with sessionID 0
  // when the sign-in is refused. result receives the whole answer.
  com::yox::im::ap::SessionTicket login(const std::string& user, const std::string& password,
                                        com::yox::im::ap::LoginResult* result = nullptr) {
    com::yox::im::ap::LoginParam p;
    p.userType = 1;
    p.user = user;
    p.pwd = imsdk::cryptPassword(password);
    com::yox::im::ap::LoginResult r;
    m_client->login_im(r, p);
    if (result != nullptr) *result = r;
    com::yox::im::ap::SessionTicket st;
    if (r.code == 0) {
      st.__set_sessionID(r.sessionID);
      st.__set_ticket(r.ticket);
    }
    return st;
  }

 private:
  // The factory must outlive its sockets.
  std::shared_ptr<apache::thrift::transport::TSSLSocketFactory> m_factory;
  std::shared_ptr<apache::thrift::transport::TSSLSocket> m_socket;
  std::shared_ptr<apache::thrift::transport::THttpClient> m_http;
  std::unique_ptr<com::yox::im::ap::APServiceClient> m_client;
};

}  // namespace imtest

#endif

// rawPoller: a plain libthrift long poll of the local server's push
// endpoint for tests, made as the engine makes it: a fresh TLS connection,
// one SendEmptyRequest (session id, ticket, cursor) through the generated
// APHoldClient, then one APNotify call read through the generated
// APNotifyProcessor into a pollRecorder.
#ifndef IMTEST_SUPPORT_RAWPOLLER_H
#define IMTEST_SUPPORT_RAWPOLLER_H

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/THttpClient.h>
#include <thrift/transport/TSSLSocket.h>

#include <memory>
#include <string>

#include "APHold.h"
#include "APNotify.h"
#include "support/pollRecorder.h"

namespace imtest {

class rawPoller {
 public:
  explicit rawPoller(int port)
      : m_port(port),
        m_factory(std::make_shared<apache::thrift::transport::TSSLSocketFactory>()) {
    m_factory->authenticate(true);
    m_factory->loadTrustedCertificates((std::string(IMTEST_CERT_DIR) + "/dev-ca.pem").c_str());
  }

  // One poll; throws the library's exceptions when the connection fails.
  pollRecorder poll(int64_t sessionID, const std::string& ticket, int64_t cursor) {
    using namespace apache::thrift;
    auto socket = m_factory->createSocket("127.0.0.1", m_port);
    socket->setRecvTimeout(30000);
    auto buffered = std::make_shared<transport::TBufferedTransport>(socket, 8192, 8192);
    auto http = std::make_shared<transport::THttpClient>(buffered, "127.0.0.1", "/");
    auto protocol = std::make_shared<protocol::TBinaryProtocol>(http);
    http->open();
    com::yox::im::ap::SendEmptyRequestReq req;
    req.sessionID = sessionID;
    req.ticket = ticket;
    req.notifyID = cursor;
    com::yox::im::ap::APHoldClient(protocol).send_SendEmptyRequest(req);
    auto recorder = std::make_shared<pollRecorder>();
    com::yox::im::ap::APNotifyProcessor processor(recorder);
    processor.setEventHandler(recorder);
    processor.process(protocol, protocol, nullptr);
    http->close();
    return *recorder;
  }

 private:
  int m_port;
  std::shared_ptr<apache::thrift::transport::TSSLSocketFactory> m_factory;
};

}  // namespace imtest

#endif

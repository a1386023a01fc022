// notifyConnection: the push connection's stack, its verified opening, the
// poll and the answer; see notifyConnection.h.
#include "net/notifyConnection.h"

#include <thrift/transport/TBufferTransports.h>

#include "net/serverCert.h"
#include "net/transport/sdkSslSocketFactory.h"

namespace imsdk {

using apache::thrift::transport::TBufferedTransport;

notifyConnection::notifyConnection(const std::string& host, int port) : m_resume(true) {
  m_socket = sdkSslSocketFactory().createSocket(host, port);
  m_socket->setSessionReuse(m_resume);
  auto buffered = std::make_shared<TBufferedTransport>(m_socket, kBufferBytes, kBufferBytes);
  m_transport = std::make_shared<sdkHttpClient>(buffered, host, "/");
  m_protocol = limitedProtocolFactory::over(m_transport);
  m_hold = std::make_unique<pollClient>(m_protocol);
}

notifyConnection::~notifyConnection() { close(); }

void notifyConnection::setTimeouts(int connectMs, int sendMs, int recvMs) {
  m_socket->setConnTimeout(connectMs);
  m_socket->setSendTimeout(sendMs);
  m_socket->setRecvTimeout(recvMs);
}

void notifyConnection::resumeSessions(bool on) {
  m_resume = on;
  m_socket->setSessionReuse(on);
}

void notifyConnection::reopen() {
  close();
  m_transport->open();
  m_socket->checkHandshake();
  std::string why;
  if (!__checkSCert(m_socket->session(), &why)) {
    // The session of a server that failed the check is not kept.
    m_socket->setSessionReuse(false);
    close();
    m_socket->setSessionReuse(m_resume);
    throw sslCertRejected(why);
  }
}

void notifyConnection::close() {
  try {
    if (m_transport->isOpen()) m_transport->close();
  } catch (const std::exception&) {
    // Writing out what was left failed; the socket still has to go.
  }
  m_socket->close();
}

void notifyConnection::poll(const com::yox::im::ap::SendEmptyRequestReq& req) {
  m_hold->SendEmptyRequest(req);
}

void notifyConnection::readAnswer(com::yox::im::ap::APNotifyProcessor& processor) {
  processor.process(m_protocol, m_protocol, nullptr);
}

}  // namespace imsdk

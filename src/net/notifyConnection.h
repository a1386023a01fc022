// notifyConnection: one connection of the push path to the server's push
// port: TLS socket made by sdkSslSocketFactory (verified exactly as the
// request channel's: handshake against the server root with the host name,
// then the certificate check), buffered transport (8192 bytes each way),
// HTTP client posting to "/", the engine's binary protocol, and the poll
// client over it. The listening thread reopens it for every poll; the
// catch-up pull keeps it open for all its rounds. A reopened connection
// resumes the TLS session of the one before (see sdkSslSocket), whose full
// handshake and certificate check it passed; a connection whose server
// fails the check leaves no session to resume.
//
// Used by one thread; only the socket's RdyClose may be called from
// another (through the shared pointer socket() gives).
#ifndef IMSDK_NET_NOTIFYCONNECTION_H
#define IMSDK_NET_NOTIFYCONNECTION_H

#include <memory>
#include <string>

#include "APNotify.h"
#include "aphold_types.h"
#include "net/limitedProtocol.h"
#include "net/pollClient.h"
#include "net/transport/sdkHttpClient.h"
#include "net/transport/sdkSslSocket.h"

namespace imsdk {

class notifyConnection {
 public:
  static constexpr uint32_t kBufferBytes = 8192;

  // Builds the stack for host and port; nothing connects yet. Raises the
  // library's TSSLException when no TLS context can be made.
  notifyConnection(const std::string& host, int port);
  ~notifyConnection();

  void setTimeouts(int connectMs, int sendMs, int recvMs);
  // Whether a reopened connection resumes the previous TLS session (on by
  // default).
  void resumeSessions(bool on);
  bool resumed() const { return m_socket->resumed(); }
  // Closes the connection when open, connects again and completes the TLS
  // handshake with the server check. Raises TTransportException (NOT_OPEN
  // when the port refuses, TIMED_OUT ...) or sslCertRejected when the
  // server does not authenticate; the connection is then closed.
  void reopen();
  // Closes the connection when open; failures while closing are dropped.
  void close();
  // Sends one poll (SendEmptyRequest) and returns after the flush.
  void poll(const com::yox::im::ap::SendEmptyRequestReq& req);
  // Reads the poll's answer, one APNotify call, and hands it to the
  // processor's handler.
  void readAnswer(com::yox::im::ap::APNotifyProcessor& processor);
  // The answer being read came without its long texts.
  bool answerLeftOut() const { return m_transport->textsLeftOut() > 0; }

  const std::shared_ptr<sdkSslSocket>& socket() const { return m_socket; }

  notifyConnection(const notifyConnection&) = delete;
  notifyConnection& operator=(const notifyConnection&) = delete;

 private:
  std::shared_ptr<sdkSslSocket> m_socket;
  std::shared_ptr<sdkHttpClient> m_transport;
  std::shared_ptr<limitedProtocolT<sdkHttpClient>> m_protocol;
  std::unique_ptr<pollClient> m_hold;
  bool m_resume;
};

}  // namespace imsdk

#endif

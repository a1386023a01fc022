// sdkSslSocket: the TLS client socket of every service connection.
//
// - RdyClose (from any thread) asks the socket to stop for good: whatever
//   wait the socket is in - the name lookup, the TCP connect, the
//   handshake, a read - ends at once (a wake descriptor beside the socket
//   in every poll), and the
//   stop stands for the socket's life: an open() after it, even one made
//   before the connect began, raises INTERRUPTED without connecting.
// - open resolves the host (nameLookup, within the connect time-out on
//   the engine's clock, or the resolver's own time-outs when none is set;
//   a stop or the time-out leaves it behind; at most nameLookup::kThreads
//   run in the process, a lookup beyond them waits for one to end) and
//   connects TCP in rounds of at most a second that see RdyClose, within
//   the connect time-out (none when it is 0); a host that does not
//   resolve in time, or a connect that fails
//   or passes its time-out, raises NOT_OPEN, as the library's socket does.
//   The TLS handshake follows lazily (first read or write, or
//   checkHandshake). The whole handshake has one deadline, the connect
//   time-out (the answer bound when none is set) on the connect's own
//   clock (real time, not the engine's), however the peer spreads its
//   bytes, and it waits in rounds that see RdyClose. The handshake verifies
//   the server as its factory's context says (sdkSslSocketFactory): the
//   certificate must be issued directly by the server root and name the
//   socket's host or address. A peer that fails to authenticate ends the
//   connection with sslCertRejected.
// - The receive time-out (in whole seconds, at least one) bounds a whole
//   answer, not each read: every write starts it again, and the reads
//   that follow share it, however the peer spreads its bytes. Time runs on
//   the engine's monotonic clock (tools::get_Startmsec); a read before any
//   write has the time-out of its own.
// - read waits in rounds of at most a second until that bound has passed;
//   after RdyClose it returns 0 at once, as it does when the peer closed.
//   What the TLS library holds already (it reads ahead) is read without
//   waiting.
//   When the bound passes before the data the read raises sslReadTimeout,
//   which the notification channel tells apart from a broken connection.
// - write writes everything or raises the TLS exception "SSL_write: ...";
//   while the socket takes no more it waits in rounds that see RdyClose
//   (INTERRUPTED) within the send time-out (TIMED_OUT); writing to a peer
//   that has gone never raises SIGPIPE.
// - The socket never blocks in the kernel: from the connect on it is
//   non-blocking, and a TLS record cut short by a stalled network (a read
//   in the middle of a record, a write the peer does not take) waits in
//   poll rounds on the socket and the stop's wake descriptor.
// - closePending tells, without waiting, whether a connection kept open
//   between requests can still carry one: not when the peer has closed it
//   (or sent anything unasked) or a stop was asked.
// - close ends the TLS session (close notify) and closes the socket.
// - With session reuse on (setSessionReuse), the TLS session of the last
//   connection is offered again when the socket reopens, so that a server
//   that accepts it completes a resumed handshake. The server certificate
//   was verified on the full handshake that made the session, for the same
//   host and port; a handshake that fails forgets the session.
// Only RdyClose may be called from another thread than the one using the
// socket.
#ifndef IMSDK_NET_TRANSPORT_SDKSSLSOCKET_H
#define IMSDK_NET_TRANSPORT_SDKSSLSOCKET_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <netdb.h>
#include <openssl/ssl.h>
#include <thrift/transport/TSSLSocket.h>

#include "net/transport/sdkSocket.h"

#include "common/takenByLegacy.h"

#ifdef IM_LEGACY
#pragma push_macro("imsdk")
#undef imsdk
#endif
namespace imsdk {

// The receive time-out passed without data. Of the library's transport
// exception type INTERNAL_ERROR, like a TLS failure, but a type of its own.
class IM_TAKEN_BY_LEGACY sslReadTimeout
    : public apache::thrift::transport::TTransportException {
 public:
  sslReadTimeout()
      : TTransportException(TTransportException::INTERNAL_ERROR, "TLS read timed out") {}
};

// The server did not authenticate: its certificate failed verification, or
// the TLS library refused the handshake (no certificate, no acceptable
// protocol or cipher). The connection is closed.
class IM_TAKEN_BY_LEGACY sslCertRejected : public apache::thrift::transport::TSSLException {
 public:
  explicit sslCertRejected(const std::string& message) : TSSLException(message) {}
};

class nameLookup;

class IM_TAKEN_BY_LEGACY sdkSslSocket : public sdkSocket {
 public:
  sdkSslSocket(std::shared_ptr<SSL_CTX> ctx, const std::string& host, int port);
  ~sdkSslSocket() override;

  bool isOpen() const override;
  bool peek() override;
  // BAD_ARGS when already open; NOT_OPEN without a host.
  void open() override;
  void close() override;
  uint32_t read(uint8_t* buf, uint32_t len) override;
  void write(const uint8_t* buf, uint32_t len) override;
  uint32_t write_partial(const uint8_t* buf, uint32_t len) override;
  void RdyClose() override;
  // Whether RdyClose was called.
  bool stopAsked() const { return m_stopAsked.load(); }
  // True when the open connection, idle between requests, cannot carry
  // another: the peer closed it or sent something nobody asked for, a stop
  // was asked, or it is not open. Never waits.
  bool closePending();

  // Performs the TLS handshake unless done on this connection. NOT_OPEN when
  // the TCP socket is not open; sslCertRejected when the server does not
  // authenticate; TTransportException TIMED_OUT when the deadline passed,
  // INTERRUPTED when RdyClose stopped it, TSSLException for I/O failures.
  // Any failure closes the connection.
  void checkHandshake();
  bool handshakeDone() const { return m_handshakeDone; }
  // Offer the previous connection's TLS session at the next handshakes.
  void setSessionReuse(bool on);
  // Whether the last completed handshake resumed a session.
  bool resumed() const { return m_resumed; }
  // The TLS session after the handshake; null before.
  SSL* session() const { return m_handshakeDone ? m_ssl : nullptr; }

 private:
  // One TLS read: bytes read, 0 when the peer closed, -1 when no
  // application data was ready after all (wanted: what to wait for,
  // POLLIN or POLLOUT).
  int realRead(uint8_t* buf, uint32_t len, short& wanted);
  // How a handshake ended.
  enum class handshakeEnd { done, failed, stopped, late, pollFailed };

  // The TLS session of this connection, verifying the socket's host.
  void newSession();
  // The handshake's rounds until it ends; the last TLS and system error.
  handshakeEnd handshakeRounds(int& sslError, int& sysErrno);
  // The handshake's deadline from its start.
  int64_t handshakeBoundMs() const;
  // poll for readability: 1 readable, 0 time passed, -1 failure.
  int waitReadable(int ms);
  // poll fd for events, waking at once on RdyClose (1 ready, 0 time passed
  // or a stop asked, -1 failure).
  int waitFor(int fd, short events, int ms);
  int waitFor(short events, int ms) { return waitFor(socket_, events, ms); }
  // The TCP connect of open(), in rounds that see RdyClose, after the
  // host's name lookup.
  void connectRounds();
  // Waits for the lookup (or for a thread to run it) in rounds that see
  // RdyClose, at most the connect time-out on the engine's clock:
  // INTERRUPTED when a stop comes first, NOT_OPEN when the time-out
  // passes; either leaves the lookup behind.
  void awaitLookup(nameLookup& lookup);
  // One address of the host: the connected descriptor, or -1 with errno
  // (ETIMEDOUT when the deadline passed, EINTR when a stop was asked).
  int connectTo(const addrinfo& address, int64_t deadlineMs);
  // Applies the socket's options to a descriptor just connected.
  void adopt(int fd, const addrinfo& address);
  void endSession();
  // The receive time-out in whole seconds, at least one, in milliseconds.
  int64_t answerBoundMs() const;
  // The send time-out (the answer bound when none is set): how long a
  // write may wait for the socket to take its bytes.
  int64_t sendBoundMs() const;
  // A request goes out: the answer to it is due within the bound.
  void startAnswer();

  // Keeps the session of a connection that completed its handshake, for
  // the next one.
  void keepSession();
  void forgetSession();

  std::shared_ptr<SSL_CTX> m_ctx;
  SSL* m_ssl;
  bool m_handshakeDone;
  // Set by RdyClose, never cleared.
  std::atomic<bool> m_stopAsked;
  // Readable once a stop was asked; -1 when none could be made (the waits
  // then see the stop at the end of their round).
  int m_wakeFd;
  bool m_reuse;
  bool m_resumed;
  SSL_SESSION* m_saved;  // owned; null when none is kept
  // When the answer to the last write is due; 0 before any write.
  int64_t m_answerDue;
};

// The older core uses these from libtorvane.so.
IM_TAKEN_INTO_LEGACY(sslReadTimeout)
IM_TAKEN_INTO_LEGACY(sslCertRejected)
IM_TAKEN_INTO_LEGACY(sdkSslSocket)
}  // namespace imsdk
#ifdef IM_LEGACY
#pragma pop_macro("imsdk")
#endif

#endif

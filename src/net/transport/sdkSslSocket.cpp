// sdkSslSocket: the TCP connect and the TLS handshake in stoppable rounds,
// stoppable reads, writes, the kept connection's check and the close order;
// see sdkSslSocket.h.
#include "net/transport/sdkSslSocket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include "common/lockLedger.h"
#include "common/tools.h"
#include "net/transport/nameLookup.h"

namespace imsdk {

using apache::thrift::transport::TSSLException;
using apache::thrift::transport::TTransportException;

namespace {

// The socket BIO of the TLS sessions: the library's socket BIO, except that
// it writes with MSG_NOSIGNAL, so that writing to a peer that has gone
// fails with EPIPE instead of raising SIGPIPE in the host process.
int sendNoSignal(BIO* bio, const char* data, int length) {
  int fd = -1;
  BIO_get_fd(bio, &fd);
  errno = 0;
  int sent = static_cast<int>(::send(fd, data, static_cast<size_t>(length), MSG_NOSIGNAL));
  BIO_clear_retry_flags(bio);
  if (sent <= 0 && BIO_sock_should_retry(sent)) BIO_set_retry_write(bio);
  return sent;
}

const BIO_METHOD* socketMethod() {
  static BIO_METHOD* method = [] {
    const BIO_METHOD* plain = BIO_s_socket();
    BIO_METHOD* m = BIO_meth_new(
        BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR, "sdk socket");
    BIO_meth_set_write(m, sendNoSignal);
    BIO_meth_set_read(m, BIO_meth_get_read(plain));
    BIO_meth_set_puts(m, BIO_meth_get_puts(plain));
    BIO_meth_set_ctrl(m, BIO_meth_get_ctrl(plain));
    BIO_meth_set_create(m, BIO_meth_get_create(plain));
    BIO_meth_set_destroy(m, BIO_meth_get_destroy(plain));
    return m;
  }();
  return method;
}

// The TLS library's queued errors (or the system error) as one text.
std::string tlsErrorText(int sslError, int sysErrno) {
  std::string text;
  char buf[256];
  for (unsigned long e = ERR_get_error(); e != 0; e = ERR_get_error()) {
    ERR_error_string_n(e, buf, sizeof buf);
    if (!text.empty()) text += ", ";
    text += buf;
  }
  if (text.empty() && sysErrno != 0) text = std::strerror(sysErrno);
  if (text.empty()) text = "TLS error " + std::to_string(sslError);
  return text;
}

bool isWait(int sslError) {
  return sslError == SSL_ERROR_WANT_READ || sslError == SSL_ERROR_WANT_WRITE;
}

// The longest wait between two looks at the stop flag.
const int64_t kRoundMs = 1000;

// Real time in milliseconds, for the connect's deadline.
int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

sdkSslSocket::sdkSslSocket(std::shared_ptr<SSL_CTX> ctx, const std::string& host, int port)
    : sdkSocket(host, port),
      m_ctx(std::move(ctx)),
      m_ssl(nullptr),
      m_handshakeDone(false),
      m_stopAsked(false),
      m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      m_reuse(false),
      m_resumed(false),
      m_saved(nullptr),
      m_answerDue(0) {}

sdkSslSocket::~sdkSslSocket() {
  close();
  forgetSession();
  if (m_wakeFd >= 0) ::close(m_wakeFd);
}

void sdkSslSocket::setSessionReuse(bool on) {
  m_reuse = on;
  if (!on) forgetSession();
}

void sdkSslSocket::keepSession() {
  if (!m_reuse || !m_handshakeDone) return;
  SSL_SESSION* session = SSL_get1_session(m_ssl);
  if (session == nullptr) return;
  // A copy: the library marks the connection's own session unusable when
  // the close below cuts the peer's close notify short.
  SSL_SESSION* copy =
      SSL_SESSION_is_resumable(session) == 1 ? SSL_SESSION_dup(session) : nullptr;
  SSL_SESSION_free(session);
  if (copy == nullptr) return;
  forgetSession();
  m_saved = copy;
}

void sdkSslSocket::forgetSession() {
  if (m_saved != nullptr) SSL_SESSION_free(m_saved);
  m_saved = nullptr;
}

bool sdkSslSocket::isOpen() const {
  if (!TSocket::isOpen()) return false;
  if (m_ssl == nullptr) return true;  // connected, handshake pending
  int shut = SSL_get_shutdown(m_ssl);
  return !((shut & SSL_RECEIVED_SHUTDOWN) && (shut & SSL_SENT_SHUTDOWN));
}

bool sdkSslSocket::peek() {
  if (!isOpen()) return false;
  checkHandshake();
  if (SSL_pending(m_ssl) > 0) return true;
  if (SSL_has_pending(m_ssl) == 0 && waitReadable(0) <= 0) return false;
  uint8_t byte;
  ERR_clear_error();
  return SSL_peek(m_ssl, &byte, 1) > 0;
}

void sdkSslSocket::open() {
  if (isOpen()) throw TTransportException(TTransportException::BAD_ARGS);
  if (host_.empty())
    throw TTransportException(TTransportException::NOT_OPEN, "no server host");
  if (hasProxy())
    throw TTransportException(TTransportException::NOT_OPEN, "Proxy server error!");
  m_answerDue = 0;
  connectRounds();
}

void sdkSslSocket::connectRounds() {
  if (m_stopAsked.load())
    throw TTransportException(TTransportException::INTERRUPTED, "connect: stopped");
  nameLookup lookup(host_, port_);
  awaitLookup(lookup);
  const addrinfo* found = lookup.addresses();
  if (lookup.result() != 0 || found == nullptr)
    throw TTransportException(TTransportException::NOT_OPEN,
                              "Could not resolve host for client socket.");
  // The connect time-out runs on real time, as the handshake's does.
  const int64_t deadline = connTimeout_ > 0 ? steadyMs() + connTimeout_ : 0;
  int lastErrno = 0;
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const int fd = connectTo(*a, deadline);
    if (fd >= 0) {
      adopt(fd, *a);
      return;
    }
    lastErrno = errno;
    if (lastErrno == EINTR)
      throw TTransportException(TTransportException::INTERRUPTED, "connect: stopped");
    if (lastErrno == ETIMEDOUT) break;
  }
  throw TTransportException(TTransportException::NOT_OPEN,
                            lastErrno == ETIMEDOUT ? "open() timed out" : "connect() failed",
                            lastErrno);
}

void sdkSslSocket::awaitLookup(nameLookup& lookup) {
  if (lookup.queued())
    apache::thrift::GlobalOutput.printf(
        "name lookup of %s waits: %d lookups of the process still run", host_.c_str(),
        nameLookup::kThreads);
  // The lookup has the connect time-out of its own, on the engine's clock:
  // a resolver that does not answer fails the open as a name that does
  // not resolve, and the lookup is left behind.
  const int64_t due = connTimeout_ > 0 ? tools::get_Startmsec() + connTimeout_ : 0;
  while (!lookup.settle()) {
    if (m_stopAsked.load())
      throw TTransportException(TTransportException::INTERRUPTED, "connect: stopped");
    int64_t wait = kRoundMs;
    if (due != 0) {
      const int64_t left = due - tools::get_Startmsec();
      if (left <= 0)
        throw TTransportException(TTransportException::NOT_OPEN,
                                  "Could not resolve host for client socket: timed out.");
      wait = std::min(wait, left);
    }
    if (waitFor(lookup.readyFd(), POLLIN, static_cast<int>(wait)) < 0)
      throw TTransportException(TTransportException::NOT_OPEN, "connect: poll failed");
  }
}

int sdkSslSocket::connectTo(const addrinfo& address, int64_t deadlineMs) {
  const int fd =
      ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
               address.ai_protocol);
  if (fd < 0) return -1;
  int result = ::connect(fd, address.ai_addr, address.ai_addrlen);
  int error = result == 0 ? 0 : errno;
  while (error == EINPROGRESS) {
    int64_t wait = kRoundMs;
    if (deadlineMs > 0) wait = std::min<int64_t>(wait, deadlineMs - steadyMs());
    if (m_stopAsked.load()) {
      error = EINTR;
    } else if (wait <= 0) {
      error = ETIMEDOUT;
    } else {
      const int ready = waitFor(fd, POLLOUT, static_cast<int>(wait));
      socklen_t size = sizeof error;
      if (ready < 0) {
        error = errno;
      } else if (ready > 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
        error = errno;
      }
    }
  }
  if (error == 0) return fd;
  ::close(fd);
  errno = error;
  return -1;
}

void sdkSslSocket::adopt(int fd, const addrinfo& address) {
  // The socket stays non-blocking for its life: every TLS read, write and
  // handshake waits in poll rounds that also see RdyClose, never in the
  // kernel, where a stop could not reach it.
  socket_ = fd;
  // The library's setters apply each option to the open socket.
  setLinger(lingerOn_, lingerVal_);
  setNoDelay(noDelay_);
  setKeepAlive(keepAlive_);
  setSendTimeout(sendTimeout_);
  setRecvTimeout(recvTimeout_);
  setCachedAddress(address.ai_addr, static_cast<socklen_t>(address.ai_addrlen));
}

void sdkSslSocket::close() {
  endSession();
  sdkSocket::close();
}

bool sdkSslSocket::closePending() {
  if (m_stopAsked.load() || !isOpen()) return true;
  if (m_ssl == nullptr || !m_handshakeDone) return false;  // fresh: nothing was sent yet
  if (SSL_pending(m_ssl) > 0) return true;
  // Bytes the library read ahead are looked at as the socket's would be.
  if (SSL_has_pending(m_ssl) == 0) {
    pollfd fd{socket_, POLLIN | POLLRDHUP, 0};
    if (::poll(&fd, 1, 0) <= 0) return false;
    if ((fd.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0) return true;
  }
  // Readable: a record without application data (a late session ticket)
  // leaves the connection usable; anything else - the peer's close notify,
  // its end of stream, bytes nobody asked for - does not.
  uint8_t byte;
  ERR_clear_error();
  const int got = SSL_peek(m_ssl, &byte, 1);
  const bool usable = got <= 0 && SSL_get_error(m_ssl, got) == SSL_ERROR_WANT_READ;
  ERR_clear_error();
  return !usable;
}

void sdkSslSocket::endSession() {
  if (m_ssl == nullptr) return;
  // Taken before the shutdown: a session ticket that came with the answer
  // has been read by now.
  keepSession();
  if (m_handshakeDone) {
    ERR_clear_error();
    if (SSL_shutdown(m_ssl) == 0) {
      // Our close notify is out; the peer's has not arrived. Shut the TCP
      // socket down so that the second shutdown cannot wait for it.
      ::shutdown(socket_, SHUT_RDWR);
      ERR_clear_error();
      SSL_shutdown(m_ssl);
    }
  }
  ERR_clear_error();
  SSL_free(m_ssl);
  m_ssl = nullptr;
  m_handshakeDone = false;
}

void sdkSslSocket::RdyClose() {
  m_stopAsked.store(true);
  if (m_wakeFd < 0) return;
  const uint64_t one = 1;
  // Never read back: every later wait of this socket wakes at once too.
  const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
  (void)written;
}

void sdkSslSocket::checkHandshake() {
  if (!TSocket::isOpen()) throw TTransportException(TTransportException::NOT_OPEN);
  if (m_handshakeDone) return;
  if (m_ssl == nullptr) newSession();
  int sslError = SSL_ERROR_NONE;
  int sysErrno = 0;
  const handshakeEnd end = handshakeRounds(sslError, sysErrno);
  if (end == handshakeEnd::done) {
    m_handshakeDone = true;
    m_resumed = SSL_session_reused(m_ssl) == 1;
    return;
  }
  // A session that did not lead to a verified connection is not offered
  // again.
  forgetSession();
  long verified = SSL_get_verify_result(m_ssl);
  std::string text = tlsErrorText(sslError, sysErrno);
  if (verified != X509_V_OK)
    text += std::string(" (") + X509_verify_cert_error_string(verified) + ")";
  close();
  switch (end) {
    case handshakeEnd::stopped:
      throw TTransportException(TTransportException::INTERRUPTED, "SSL_connect: stopped");
    case handshakeEnd::late:
      throw TTransportException(TTransportException::TIMED_OUT, "SSL_connect: timed out");
    case handshakeEnd::pollFailed:
      throw TTransportException(TTransportException::NOT_OPEN, "SSL_connect: poll failed");
    default: break;
  }
  if (sslError == SSL_ERROR_SSL) throw sslCertRejected("SSL_connect: " + text);
  throw TSSLException("SSL_connect: " + text);
}

void sdkSslSocket::newSession() {
  m_ssl = SSL_new(m_ctx.get());
  if (m_ssl == nullptr) throw TSSLException("SSL_new: " + tlsErrorText(0, 0));
  // The certificate must name the host or address the socket was made for.
  X509_VERIFY_PARAM* param = SSL_get0_param(m_ssl);
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  if (X509_VERIFY_PARAM_set1_ip_asc(param, host_.c_str()) != 1) {
    X509_VERIFY_PARAM_set1_host(param, host_.c_str(), 0);
    SSL_set_tlsext_host_name(m_ssl, host_.c_str());
  }
  BIO* bio = BIO_new(socketMethod());
  if (bio == nullptr) throw TSSLException("BIO_new: " + tlsErrorText(0, 0));
  BIO_set_fd(bio, socket_, BIO_NOCLOSE);
  SSL_set_bio(m_ssl, bio, bio);
  if (m_reuse && m_saved != nullptr) SSL_set_session(m_ssl, m_saved);
}

sdkSslSocket::handshakeEnd sdkSslSocket::handshakeRounds(int& sslError, int& sysErrno) {
  // The connect time-out's clock: the handshake ends the connect.
  using clock = std::chrono::steady_clock;
  const clock::time_point deadline =
      clock::now() + std::chrono::milliseconds(handshakeBoundMs());
  for (;;) {
    ERR_clear_error();
    errno = 0;
    const int result = SSL_connect(m_ssl);
    sysErrno = errno;
    sslError = SSL_get_error(m_ssl, result);
    if (result == 1) return handshakeEnd::done;
    if (!isWait(sslError)) return handshakeEnd::failed;
    if (m_stopAsked.load()) return handshakeEnd::stopped;
    const int64_t left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    if (left <= 0) return handshakeEnd::late;
    const short events = sslError == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN;
    if (waitFor(events, static_cast<int>(std::min<int64_t>(left, kRoundMs))) < 0)
      return handshakeEnd::pollFailed;
  }
}

int64_t sdkSslSocket::handshakeBoundMs() const {
  return connTimeout_ > 0 ? int64_t{connTimeout_} : answerBoundMs();
}

int sdkSslSocket::waitReadable(int ms) { return waitFor(POLLIN, ms); }

int sdkSslSocket::waitFor(int fd, short events, int ms) {
  // A wait of a call to the server: nothing but the connection's turn may
  // be held.
  if (ms != 0) lockLedger::waitingUnderTurn("a socket wait");
  pollfd fds[2] = {{fd, events, 0}, {m_wakeFd, POLLIN, 0}};
  const nfds_t count = m_wakeFd >= 0 ? 2 : 1;
  for (;;) {
    const int ready = ::poll(fds, count, ms);
    if (ready >= 0) return fds[0].revents != 0 ? 1 : 0;
    if (errno != EINTR) return -1;
  }
}

int64_t sdkSslSocket::sendBoundMs() const {
  return sendTimeout_ > 0 ? int64_t{sendTimeout_} : answerBoundMs();
}

int64_t sdkSslSocket::answerBoundMs() const {
  return std::max<int64_t>(1000, recvTimeout_ / 1000 * int64_t{1000});
}

void sdkSslSocket::startAnswer() { m_answerDue = tools::get_Startmsec() + answerBoundMs(); }

uint32_t sdkSslSocket::read(uint8_t* buf, uint32_t len) {
  checkHandshake();
  const int64_t deadline =
      m_answerDue != 0 ? m_answerDue : tools::get_Startmsec() + answerBoundMs();
  // The library reads ahead: what it holds already (decrypted or not) is
  // read at once, and the socket is waited for only when the read wants it.
  for (;;) {
    if (m_stopAsked.load()) return 0;
    short wanted = POLLIN;
    const int got = realRead(buf, len, wanted);
    if (got >= 0) return static_cast<uint32_t>(got);
    const int64_t left = deadline - tools::get_Startmsec();
    if (left <= 0) throw sslReadTimeout();
    if (waitFor(wanted, static_cast<int>(std::min<int64_t>(left, kRoundMs))) < 0)
      throw TTransportException(TTransportException::NOT_OPEN, "poll failed");
  }
}

int sdkSslSocket::realRead(uint8_t* buf, uint32_t len, short& wanted) {
  const int asked = static_cast<int>(std::min<uint32_t>(len, 1u << 30));
  for (int tries = 0;; ++tries) {
    ERR_clear_error();
    errno = 0;
    int n = SSL_read(m_ssl, buf, asked);
    if (n > 0) return n;
    int sysErrno = errno;
    int sslError = SSL_get_error(m_ssl, n);
    if (sslError == SSL_ERROR_ZERO_RETURN) return 0;
    // A record without application data (a session ticket), or the rest of
    // a record still on its way: wait again, for what the library needs.
    if (isWait(sslError)) {
      wanted = sslError == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN;
      return -1;
    }
    if (sslError == SSL_ERROR_SYSCALL && sysErrno == EINTR && tries < maxRecvRetries_)
      continue;
    throw TSSLException("SSL_read: " + tlsErrorText(sslError, sysErrno));
  }
}

void sdkSslSocket::write(const uint8_t* buf, uint32_t len) {
  checkHandshake();
  startAnswer();
  const int64_t deadline = tools::get_Startmsec() + sendBoundMs();
  uint32_t written = 0;
  while (written < len) {
    if (m_stopAsked.load())
      throw TTransportException(TTransportException::INTERRUPTED, "SSL_write: stopped");
    const int chunk = static_cast<int>(std::min<uint32_t>(len - written, 1u << 30));
    ERR_clear_error();
    errno = 0;
    int n = SSL_write(m_ssl, buf + written, chunk);
    if (n > 0) {
      written += static_cast<uint32_t>(n);
      continue;
    }
    int sysErrno = errno;
    int sslError = SSL_get_error(m_ssl, n);
    if (!isWait(sslError))
      throw TSSLException("SSL_write: " + tlsErrorText(sslError, sysErrno));
    // The same bytes go again once the socket takes them.
    const int64_t left = deadline - tools::get_Startmsec();
    if (left <= 0)
      throw TTransportException(TTransportException::TIMED_OUT, "SSL_write: timed out");
    const short events = sslError == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT;
    if (waitFor(events, static_cast<int>(std::min<int64_t>(left, kRoundMs))) < 0)
      throw TTransportException(TTransportException::NOT_OPEN, "poll failed");
  }
}

uint32_t sdkSslSocket::write_partial(const uint8_t* buf, uint32_t len) {
  checkHandshake();
  startAnswer();
  ERR_clear_error();
  errno = 0;
  int n = SSL_write(m_ssl, buf, static_cast<int>(std::min<uint32_t>(len, 1u << 30)));
  if (n > 0) return static_cast<uint32_t>(n);
  int sysErrno = errno;
  int sslError = SSL_get_error(m_ssl, n);
  if (isWait(sslError)) return 0;
  throw TSSLException("SSL_write: " + tlsErrorText(sslError, sysErrno));
}

}  // namespace imsdk

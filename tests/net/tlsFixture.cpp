// loopbackTlsServer: accept loop, one thread per connection, HTTP framing
// by Content-Length and the service processor; see tlsFixture.h.
#include "net/tlsFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include "APService.h"
#include "core/CLockHelper.h"

namespace imtest {

using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::transport::TMemoryBuffer;
using com::yox::im::ap::APServiceNull;
using com::yox::im::ap::APServiceProcessor;
using com::yox::im::ap::CommonDataResult;

namespace {

// The service: getServerTime answers code 0, a fixed time and the
// server's current padding.
class testService : public APServiceNull {
 public:
  explicit testService(const std::atomic<size_t>& padding) : m_padding(padding) {}
  void getServerTime(CommonDataResult& r) override {
    r.__set_code(0);
    r.__set_value_i64(1234567);
    size_t padding = m_padding.load();
    if (padding > 0) r.__set_what(std::string(padding, 'p'));
  }

 private:
  // A reference to the server's own counter, so a new padding applies from the next call even on
  // an open connection. The server joins its connection threads before it goes away, which keeps
  // the reference valid.
  const std::atomic<size_t>& m_padding;
};

// Throws if the context or the certificate files cannot be loaded; otherwise the caller owns the
// result.
SSL_CTX* makeContext(const std::string& certFile, const std::string& keyFile) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (ctx == nullptr) throw std::runtime_error("SSL_CTX_new");
  // Without auto-retry, SSL_read returns after a record that carries no application data instead
  // of blocking for the next one, so readSome gets back to its stop check.
  SSL_CTX_clear_mode(ctx, SSL_MODE_AUTO_RETRY);
  if (certFile.empty()) {
    // TLS 1.3 has no anonymous ciphers, and OpenSSL's security levels above 0 shut them out, so
    // both limits are needed for the aNULL list to work. The automatic DH parameters serve the
    // anonymous DH suites.
    SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_security_level(ctx, 0);
    SSL_CTX_set_cipher_list(ctx, "aNULL");
    SSL_CTX_set_dh_auto(ctx, 1);
  } else if (SSL_CTX_use_certificate_chain_file(ctx, certFile.c_str()) != 1 ||
             SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
    SSL_CTX_free(ctx);
    throw std::runtime_error("cannot load " + certFile);
  }
  return ctx;
}

}  // namespace

std::string loopbackTlsServer::certPath(const std::string& name) {
  return std::string(IM_TEST_CERT_DIR) + "/" + name;
}

// A file that cannot be opened gives an empty string, not an error.
std::string loopbackTlsServer::readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

loopbackTlsServer::loopbackTlsServer(const std::string& certFile, const std::string& keyFile)
    : m_ctx(makeContext(certFile, keyFile)), m_listen(-1), m_port(0) {
  m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
  int on = 1;
  setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(m_listen, 64) != 0 ||
      ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(m_listen);
    // The destructor does not run when a constructor throws, so the socket and the context are
    // released here.
    SSL_CTX_free(m_ctx);
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  m_port = ntohs(addr.sin_port);
  // Started last, because the thread uses the listening socket and the other members at once.
  m_acceptor = std::thread([this] { acceptLoop(); });
}

// Joining the acceptor first means no worker can be added after the swap. The workers are joined
// outside the lock because they take m_lock themselves, in readRequest and sendRaw; joining while
// holding it could deadlock.
loopbackTlsServer::~loopbackTlsServer() {
  m_stop.store(true);
  m_acceptor.join();
  std::vector<std::thread> workers;
  {
    imsdk::CLockHelper guard(&m_lock, true);
    workers.swap(m_workers);
  }
  for (std::thread& t : workers) t.join();
  ::close(m_listen);
  SSL_CTX_free(m_ctx);
}

void loopbackTlsServer::setRawReply(std::string head, std::string body, size_t repeats) {
  {
    imsdk::CLockHelper guard(&m_lock, true);
    m_rawHead = std::move(head);
    m_rawBody = std::move(body);
    m_rawRepeats = repeats;
  }
  // The mode changes only after the reply is stored, so a connection that sees raw also finds the
  // new text.
  m_mode.store(serverMode::raw);
}

// Works on a copy, so a slow client does not hold the lock during the writes. The counter grows by
// whole pieces once written: a 20-byte head and a 1000-byte body repeated 3 times add up to 3020.
void loopbackTlsServer::sendRaw(SSL* ssl) {
  std::string head;
  std::string body;
  size_t repeats = 0;
  {
    imsdk::CLockHelper guard(&m_lock, true);
    head = m_rawHead;
    body = m_rawBody;
    repeats = m_rawRepeats;
  }
  if (!writeAll(ssl, head)) return;
  m_rawSent.fetch_add(head.size());
  for (size_t i = 0; i < repeats && !m_stop.load(); ++i) {
    if (!writeAll(ssl, body)) return;
    m_rawSent.fetch_add(body.size());
  }
}

std::string loopbackTlsServer::lastHead() {
  imsdk::CLockHelper guard(&m_lock, true);
  return m_lastHead;
}

void loopbackTlsServer::acceptLoop() {
  // A client that went away must not end the test process through a write
  // of the server's; connection threads inherit this mask.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  while (!m_stop.load()) {
    pollfd p{m_listen, POLLIN, 0};
    // Waits at most 50 ms, so the destructor's join is not held up by a listener without clients.
    if (::poll(&p, 1, 50) <= 0) continue;
    int fd = ::accept(m_listen, nullptr, nullptr);
    if (fd < 0) continue;
    // Counted before the TLS handshake, so connections whose handshake fails are included.
    m_connections.fetch_add(1);
    imsdk::CLockHelper guard(&m_lock, true);
    m_workers.emplace_back([this, fd] { serve(fd); });
  }
}

void loopbackTlsServer::serve(int fd) {
  // Five seconds for each blocking receive or send. A client that connects and then says nothing
  // makes SSL_accept fail instead of blocking this thread, and with it the destructor, for good.
  timeval limit{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  SSL* ssl = SSL_new(m_ctx);
  SSL_set_fd(ssl, fd);
  if (SSL_accept(ssl) == 1) {
    APServiceProcessor processor(std::make_shared<testService>(m_padding));
    std::string body;
    while (readRequest(ssl, fd, body)) {
      // Read anew after each request, so setMode also affects connections already open. Only the
      // answer mode goes round the loop again; the others end the connection after one request.
      serverMode mode = m_mode.load();
      if (mode == serverMode::hangUp) break;
      if (mode == serverMode::raw) {
        sendRaw(ssl);
        break;
      }
      if (mode == serverMode::silent) {
        drain(ssl, fd);
        break;
      }
      if (mode == serverMode::answerThenNotify) {
        answerWithNotify(ssl, fd, answer(processor, body));
        break;
      }
      if (!writeAll(ssl, answer(processor, body))) break;
    }
    SSL_shutdown(ssl);
  }
  SSL_free(ssl);
  ::close(fd);
}

// The answer and the close notify leave in one flush of the socket, so
// the notify is there when the client has read the answer, however late
// this thread runs after its write.
void loopbackTlsServer::answerWithNotify(SSL* ssl, int fd, const std::string& reply) {
  int on = 1;
  // Corking holds back partial segments, so a short answer waits in the kernel for the close
  // notify until the cork is removed below.
  setsockopt(fd, IPPROTO_TCP, TCP_CORK, &on, sizeof on);
  const bool written = writeAll(ssl, reply);
  // Sends the close notify without waiting for the client's; the TCP connection stays open for the
  // drain.
  if (written) SSL_shutdown(ssl);
  int off = 0;
  setsockopt(fd, IPPROTO_TCP, TCP_CORK, &off, sizeof off);
  if (written) drain(ssl, fd);
}

void loopbackTlsServer::drain(SSL* ssl, int fd) {
  char sink[512];
  while (readSome(ssl, fd, sink, sizeof sink) > 0) {
  }
}

// Returns the number of bytes read, or 0 when the server stops, the client leaves or the session
// fails. A receive that times out shows up as WANT_READ and leads to another round.
int loopbackTlsServer::readSome(SSL* ssl, int fd, char* buf, int len) {
  for (;;) {
    if (m_stop.load()) return 0;
    // Bytes OpenSSL has already decrypted do not make the socket readable. After a 512-byte read
    // from a 16384-byte record, 15872 bytes wait inside the session, and polling for them could
    // wait for data that never comes.
    if (SSL_pending(ssl) == 0) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
    }
    int n = SSL_read(ssl, buf, len);
    if (n > 0) return n;
    if (SSL_get_error(ssl, n) != SSL_ERROR_WANT_READ) return 0;
  }
}

// Reads one whole request; false means the connection ended before it was complete. Nothing is
// recorded in that case.
bool loopbackTlsServer::readRequest(SSL* ssl, int fd, std::string& body) {
  std::string data;
  size_t headEnd;
  char buf[16384];
  while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
    int n = readSome(ssl, fd, buf, sizeof buf);
    if (n <= 0) return false;
    data.append(buf, static_cast<size_t>(n));
  }
  std::string head = data.substr(0, headEnd + 4);
  size_t length = 0;
  size_t at = head.find("Content-Length: ");
  // 16 is the length of "Content-Length: ". Without that header the length stays 0 and the request
  // counts as having no further body to wait for.
  if (at != std::string::npos) length = std::strtoul(head.c_str() + at + 16, nullptr, 10);
  // The read that completed the head may already hold part of the body: with a length of 5 and
  // "hel" after the empty line, the loop below waits for two more bytes.
  body = data.substr(headEnd + 4);
  while (body.size() < length) {
    int n = readSome(ssl, fd, buf, sizeof buf);
    if (n <= 0) return false;
    body.append(buf, static_cast<size_t>(n));
  }
  {
    imsdk::CLockHelper guard(&m_lock, true);
    m_lastHead = head;
  }
  // Raised after the head is stored, so a test that sees the new count gets this request's head,
  // or a later one, from lastHead().
  m_requests.fetch_add(1);
  return true;
}

// An empty string succeeds without calling SSL_write, so an empty raw head or body is fine.
bool loopbackTlsServer::writeAll(SSL* ssl, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    int n = SSL_write(ssl, bytes.data() + done, static_cast<int>(bytes.size() - done));
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Runs one call in memory: the processor decodes the request from in and writes its reply to out.
// The input buffer only refers to body's bytes, so body must stay unchanged until process returns.
// Content-Length is the size of the encoded reply, which lets the client find its end on a
// connection that stays open.
std::string loopbackTlsServer::answer(APServiceProcessor& processor, const std::string& body) {
  auto in = std::make_shared<TMemoryBuffer>(
      reinterpret_cast<uint8_t*>(const_cast<char*>(body.data())),
      static_cast<uint32_t>(body.size()));
  auto out = std::make_shared<TMemoryBuffer>();
  auto inProt = std::make_shared<TBinaryProtocol>(in);
  auto outProt = std::make_shared<TBinaryProtocol>(out);
  processor.process(inProt, outProt, nullptr);
  std::string reply = out->getBufferAsString();
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(reply.size()) + "\r\n\r\n" +
         reply;
}

}  // namespace imtest

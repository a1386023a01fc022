// loopbackTlsServer: a small HTTPS service endpoint on 127.0.0.1 (port
// chosen by the system) for the transport tests and the channel benchmark.
// It presents a chosen certificate (or none), keeps connections alive,
// records the raw head of every request, and per request either answers
// through the generated APServiceProcessor (and may end the TLS session
// right after), stays silent, hangs up, or sends scripted raw bytes (a
// hostile reply).
#ifndef IMSDK_TESTS_NET_TLSFIXTURE_H
#define IMSDK_TESTS_NET_TLSFIXTURE_H

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <openssl/ssl.h>

#include "APService.h"

#include "common/threadSafety.h"
#include "core/CLocker.h"

namespace imtest {

// What a connection does with each request it has read.
enum class serverMode {
  answer,  // runs the body through the service processor and replies
  silent,  // never answers; holds the connection until the server stops
  hangUp,  // closes the connection
  raw,     // sends the raw reply (see setRawReply), then closes the connection
  // answers, then sends its close notify at once and keeps the TCP
  // connection until the client leaves
  answerThenNotify,
};

class loopbackTlsServer {
 public:
  // certFile holds the certificate the server presents, followed by any
  // chain it sends along; keyFile its key. Both empty: the server has no
  // certificate and offers only anonymous TLS 1.2 ciphers.
  loopbackTlsServer(const std::string& certFile, const std::string& keyFile);
  ~loopbackTlsServer();

  int port() const { return m_port; }
  void setMode(serverMode mode) { m_mode.store(mode); }
  // getServerTime answers carry this many padding bytes in `what`.
  void setReplyPadding(size_t bytes) { m_padding.store(bytes); }
  // From now on every request is answered with head, then body repeated
  // `repeats` times, as raw bytes, whatever was asked; sending stops early
  // when the client goes away.
  void setRawReply(std::string head, std::string body = "", size_t repeats = 0);
  // Bytes of raw replies written so far.
  size_t rawBytesSent() const { return m_rawSent.load(); }
  // TCP connections accepted, requests read so far.
  int connections() const { return m_connections.load(); }
  int requests() const { return m_requests.load(); }
  // The raw head (up to and including the empty line) of the latest request.
  std::string lastHead();

  // A file of the test certificate folder made at configure time.
  static std::string certPath(const std::string& name);
  // The whole content of a file.
  static std::string readFile(const std::string& path);

  loopbackTlsServer(const loopbackTlsServer&) = delete;
  loopbackTlsServer& operator=(const loopbackTlsServer&) = delete;

 private:
  void acceptLoop();
  void serve(int fd);
  bool readRequest(SSL* ssl, int fd, std::string& body);
  int readSome(SSL* ssl, int fd, char* buf, int len);
  // Writes the answer and the close notify in one flush, then drains.
  void answerWithNotify(SSL* ssl, int fd, const std::string& reply);
  // Reads and drops whatever comes until the client leaves or the server
  // stops.
  void drain(SSL* ssl, int fd);
  bool writeAll(SSL* ssl, const std::string& bytes);
  std::string answer(com::yox::im::ap::APServiceProcessor& processor, const std::string& body);
  void sendRaw(SSL* ssl);

  SSL_CTX* m_ctx;
  int m_listen;
  int m_port;
  std::atomic<bool> m_stop{false};
  std::atomic<serverMode> m_mode{serverMode::answer};
  std::atomic<size_t> m_padding{0};
  std::atomic<int> m_connections{0};
  std::atomic<int> m_requests{0};
  std::atomic<size_t> m_rawSent{0};
  std::string m_rawHead IM_GUARDED_BY(m_lock);
  std::string m_rawBody IM_GUARDED_BY(m_lock);
  size_t m_rawRepeats IM_GUARDED_BY(m_lock) = 0;
  imsdk::CLocker m_lock;
  std::string m_lastHead IM_GUARDED_BY(m_lock);
  std::vector<std::thread> m_workers IM_GUARDED_BY(m_lock);
  std::thread m_acceptor;
};

}  // namespace imtest

#endif

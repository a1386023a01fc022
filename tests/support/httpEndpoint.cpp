// httpEndpoint: an HTTP or HTTPS listener on 127.0.0.1 with clean shutdown.
#include "support/httpEndpoint.h"

#include <openssl/ssl.h>
#include <sys/socket.h>

#include <chrono>
#include <utility>

#include "support/connectionThreads.h"
#include "support/httpWarmUp.h"

namespace imtest {
namespace {

// Runs a cpp-httplib server, plain or TLS, on a thread of its own and builds it afresh at each
// start(). Routes are collected in m_routes and registered during that build, so one added while
// the server runs takes effect at the next start(). start() binds, launches the thread and waits
// for the accept loop; when a step fails, it takes down what it had set up.
constexpr size_t kMaxRequestsPerConnection = size_t{1} << 30;
constexpr size_t kMaxBodyBytes = size_t{64} << 20;
constexpr auto kStartLimit = std::chrono::seconds(10);

}  // namespace

httpEndpoint::httpEndpoint(std::string certFile, std::string keyFile, int keepAliveSeconds)
    : m_certFile(std::move(certFile)),
      m_keyFile(std::move(keyFile)),
      m_keepAliveSeconds(keepAliveSeconds) {}

httpEndpoint::~httpEndpoint() { stop(); }

void httpEndpoint::get(const std::string& pattern, route handler) {
  m_routes.push_back(routeEntry{false, pattern, std::move(handler)});
}

void httpEndpoint::post(const std::string& pattern, route handler) {
  m_routes.push_back(routeEntry{true, pattern, std::move(handler)});
}

std::unique_ptr<httplib::Server> httpEndpoint::makeServer() {
  std::unique_ptr<httplib::Server> server;
  if (tls()) {
    m_tls = std::make_unique<tlsConnections>();
    tlsConnections* tracker = m_tls.get();
    // The library calls this back from within the constructor, so the captured references are
    // still valid.
    server = std::make_unique<httplib::SSLServer>(
        [&, tracker](SSL_CTX& ctx) { return tracker->prepare(ctx, m_certFile, m_keyFile); });
  } else {
    server = std::make_unique<httplib::Server>();
  }
  // A TLS server is invalid when its context could not be set up, for example when prepare()
  // fails.
  if (!server->is_valid()) return nullptr;
  // The library takes ownership of the queue and deletes it.
  server->new_task_queue = [] { return new connectionThreads(); };
  // Head and body go out in separate writes; without this the body waits
  // for the client's delayed acknowledgement.
  server->set_tcp_nodelay(true);
  server->set_keep_alive_max_count(kMaxRequestsPerConnection);
  server->set_keep_alive_timeout(m_keepAliveSeconds);
  server->set_payload_max_length(kMaxBodyBytes);
  for (const auto& r : m_routes) {
    if (r.isPost) {
      server->Post(r.pattern, r.handler);
    } else {
      server->Get(r.pattern, r.handler);
    }
  }
  return server;
}

bool httpEndpoint::start(int port) {
  // Starting a running endpoint ends it first, so the call also serves as a restart.
  stop();
  warmUpHttpLibrary();
  m_server = makeServer();
  if (!m_server) {
    m_tls.reset();
    return false;
  }
  const bool bound = port == 0 ? (m_port = m_server->bind_to_any_port("127.0.0.1")) > 0
                               : m_server->bind_to_port("127.0.0.1", port);
  if (!bound) {
    m_server.reset();
    m_tls.reset();
    m_port = -1;
    return false;
  }
  if (port != 0) m_port = port;
  // Shared with the thread, which still writes it long after start() has returned. It lets the
  // wait end early if listening fails at once.
  auto ended = std::make_shared<std::atomic<bool>>(false);
  httplib::Server* server = m_server.get();
  m_thread = std::thread([server, ended] {
    server->listen_after_bind();
    ended->store(true);
  });
  if (waitUntilServing(*ended)) return true;
  stop();
  return false;
}

// The library ignores stop() until its accept loop runs, so start() returns
// only once it does.
bool httpEndpoint::waitUntilServing(const std::atomic<bool>& ended) {
  const auto limit = std::chrono::steady_clock::now() + kStartLimit;
  while (!m_server->is_running()) {
    if (ended.load() || std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void httpEndpoint::stop() {
  if (m_server) m_server->stop();
  // Comes before the join, since the serving thread ends only when its connections have. Each step
  // checks for what exists, so stop() also suits a half-finished start.
  if (m_tls) m_tls->cutAll();
  if (m_thread.joinable()) m_thread.join();
  m_server.reset();
  m_tls.reset();
  m_port = -1;
}

// Over TLS the socket is shut down beneath the session, so not even the headers get through.
// Otherwise the one announced byte is never delivered, and the failing provider makes the library
// close the connection.
void httpEndpoint::cut(const httplib::Request& req, httplib::Response& res) {
  if (req.ssl != nullptr) {
    const int fd = SSL_get_fd(req.ssl);
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
  }
  res.set_content_provider(1, "application/octet-stream",
                           [](size_t, size_t, httplib::DataSink&) { return false; });
}

}  // namespace imtest

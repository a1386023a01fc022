// httpEndpoint: one HTTP or HTTPS listener of the local server, on 127.0.0.1
// with a port the system picks. Routes are given before start(); stop()
// closes the listener, cuts the connections still open and joins every
// thread, so no thread and no bound port outlives it.
#ifndef IMTEST_SUPPORT_HTTPENDPOINT_H
#define IMTEST_SUPPORT_HTTPENDPOINT_H

#include <httplib.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/tlsConnections.h"

namespace imtest {

class httpEndpoint {
 public:
  using route = std::function<void(const httplib::Request&, httplib::Response&)>;

  // Plain HTTP when certFile is empty; HTTPS with that PEM certificate chain
  // and key otherwise. keepAliveSeconds bounds how long an idle connection
  // stays open (a plain endpoint cannot cut idle connections at stop, so it
  // should keep this short).
  httpEndpoint(std::string certFile, std::string keyFile, int keepAliveSeconds);
  ~httpEndpoint();
  httpEndpoint(const httpEndpoint&) = delete;
  httpEndpoint& operator=(const httpEndpoint&) = delete;

  void get(const std::string& pattern, route handler);
  void post(const std::string& pattern, route handler);

  // Binds 127.0.0.1 on the given port (0: one the system picks) and serves
  // on a thread of its own. False when the certificate does not load, the
  // port cannot be bound or the server does not come up.
  bool start(int port = 0);
  void stop();
  // The bound port; -1 when not running.
  int port() const { return m_port; }
  bool tls() const { return !m_certFile.empty(); }
  // How long an idle connection stays open, from the next start().
  void setKeepAlive(int seconds) { m_keepAliveSeconds = seconds; }
  // TLS connections open now (0 for plain HTTP).
  size_t liveConnections() const { return m_tls ? m_tls->live() : 0; }
  // The certificate chain and key of the next start() of a TLS endpoint.
  void setCertificate(std::string certFile, std::string keyFile) {
    m_certFile = std::move(certFile);
    m_keyFile = std::move(keyFile);
  }

  // Drops the connection that carries req without an answer (TLS: the
  // socket is shut down; plain HTTP: the connection closes after the status
  // line and head, before any byte of the body).
  static void cut(const httplib::Request& req, httplib::Response& res);

 private:
  struct routeEntry {
    bool isPost;
    std::string pattern;
    route handler;
  };

  std::unique_ptr<httplib::Server> makeServer();
  bool waitUntilServing(const std::atomic<bool>& ended);

  std::string m_certFile;
  std::string m_keyFile;
  int m_keepAliveSeconds;
  std::vector<routeEntry> m_routes;
  // Declared before the server: the server's TLS context points at it.
  std::unique_ptr<tlsConnections> m_tls;
  std::unique_ptr<httplib::Server> m_server;
  std::thread m_thread;
  int m_port = -1;
};

}  // namespace imtest

#endif

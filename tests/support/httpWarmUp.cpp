// httpWarmUp: one request on a throwaway server, once per process (see the
// header for why).
#include "support/httpWarmUp.h"

#include <httplib.h>

#include <chrono>
#include <thread>

namespace imtest {

namespace {

constexpr auto kStartLimit = std::chrono::seconds(10);

// The throwaway server's whole life: bound, serving one request that
// parses a range as well as the request line, stopped and joined.
bool serveOneRequest() {
  httplib::Server server;
  server.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("warm", "text/plain");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) return false;
  std::thread serving([&server] { server.listen_after_bind(); });
  // stop() takes effect only once the accepting loop runs.
  const auto limit = std::chrono::steady_clock::now() + kStartLimit;
  while (!server.is_running() && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  bool answered = false;
  if (server.is_running()) {
    httplib::Client client("127.0.0.1", port);
    answered = static_cast<bool>(client.Get("/", {{"Range", "bytes=0-1"}}));
  }
  server.stop();
  serving.join();
  return answered;
}

}  // namespace

void warmUpHttpLibrary() {
  // A magic static: later callers wait for the first and are ordered after
  // it, in code the sanitizer sees.
  static const bool warmed = serveOneRequest();
  (void)warmed;
}

}  // namespace imtest

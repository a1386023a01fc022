// tcpRelay: accept loop and byte pumps; see tcpRelay.h.
#include "net/tcpRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace imtest {

namespace {

// Longest wait of one poll, in milliseconds. Both loops look at their flags between polls, so this
// bounds how long an idle thread takes to notice a stop.
constexpr int kStepMs = 50;

sockaddr_in loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

}  // namespace

// If any socket step fails, the port stays -1 and no thread starts; the destructor and refuse()
// therefore check joinable() first.
tcpRelay::tcpRelay(int targetPort) : m_target(targetPort) {
  m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = loopback(0);
  socklen_t len = sizeof addr;
  if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(m_listen, 64) != 0 ||
      ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    return;
  }
  m_port = ntohs(addr.sin_port);
  m_acceptor = std::thread([this] { acceptLoop(); });
}

// The acceptor is joined first, so no pipe can be added after the list is swapped out.
tcpRelay::~tcpRelay() {
  m_stop.store(true);
  if (m_acceptor.joinable()) m_acceptor.join();
  if (m_listen >= 0) ::close(m_listen);
  std::vector<std::thread> pipes;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    pipes.swap(m_pipes);
  }
  for (std::thread& t : pipes) t.join();
}

// The acceptor must have ended before the socket it polls is closed. Setting m_listen to -1 keeps
// the destructor from closing it again. Pipes watch only m_stop, so they carry on.
void tcpRelay::refuse() {
  m_refuse.store(true);
  if (m_acceptor.joinable()) m_acceptor.join();
  if (m_listen >= 0) ::close(m_listen);
  m_listen = -1;
}

void tcpRelay::acceptLoop() {
  while (!m_stop.load() && !m_refuse.load()) {
    pollfd fd{m_listen, POLLIN, 0};
    if (::poll(&fd, 1, kStepMs) <= 0) continue;
    int client = ::accept(m_listen, nullptr, nullptr);
    if (client < 0) continue;
    int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = loopback(m_target);
    if (server < 0 ||
        ::connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(client);
      if (server >= 0) ::close(server);
      continue;
    }
    // Counted only once the target is connected too; a client dropped above leaves the count
    // unchanged.
    m_connections.fetch_add(1);
    std::lock_guard<std::mutex> guard(m_lock);
    m_pipes.emplace_back([this, client, server] { relay(client, server); });
  }
}

// Owns both sockets and closes them together: an end or error on either side ends both directions.
void tcpRelay::relay(int client, int server) {
  char buf[16384];
  pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
  bool open = true;
  while (open && !m_stop.load()) {
    if (::poll(fds, 2, kStepMs) <= 0) continue;
    for (int i = 0; i < 2 && open; ++i) {
      // Hang-ups and errors also set revents, and recv then reports them as n <= 0.
      if (fds[i].revents == 0) continue;
      ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
      if (n <= 0) {
        open = false;
        break;
      }
      // send may take only part: if 10000 of 16384 bytes go out, the next round sends the
      // remaining 6384 from offset 10000. MSG_NOSIGNAL turns a write to a closed peer into an
      // error instead of a process-ending signal.
      for (ssize_t sent = 0; sent < n && open;) {
        ssize_t w =
            ::send(fds[1 - i].fd, buf + sent, static_cast<size_t>(n - sent), MSG_NOSIGNAL);
        if (w <= 0)
          open = false;
        else
          sent += w;
      }
    }
  }
  ::close(client);
  ::close(server);
}

}  // namespace imtest

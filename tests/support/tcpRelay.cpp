// tcpRelay: accept loop and byte pumps; see tcpRelay.h.
#include "support/tcpRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace imtest {

namespace {

// Each poll waits at most this many milliseconds, so the loops notice a changed flag soon without
// being woken.
constexpr int kStepMs = 50;

// Port 0 lets the system choose; the constructor reads the chosen port back with getsockname.
sockaddr_in loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

// Sends all n bytes; false when the peer has gone.
bool sendAll(int fd, const char* data, ssize_t n) {
  for (ssize_t sent = 0; sent < n;) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error here; without it SIGPIPE could end
    // the test process.
    ssize_t w = ::send(fd, data + sent, static_cast<size_t>(n - sent), MSG_NOSIGNAL);
    if (w <= 0) return false;
    sent += w;
  }
  return true;
}

}  // namespace

tcpRelay::tcpRelay(int targetPort) : m_target(targetPort) {
  m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = loopback(0);
  socklen_t len = sizeof addr;
  if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(m_listen, 64) != 0 ||
      ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    return;
  }
  // The thread starts only once listening works. After a failed set-up m_port stays -1 and
  // m_acceptor is not joinable, which refuse() and the destructor check.
  m_port = ntohs(addr.sin_port);
  m_acceptor = std::thread([this] { acceptLoop(); });
}

tcpRelay::~tcpRelay() {
  m_stop.store(true);
  // The acceptor goes first: after its join nothing adds to m_pipes, so the list swapped out below
  // is complete. The relay threads use this object's members and must end before those do.
  if (m_acceptor.joinable()) m_acceptor.join();
  if (m_listen >= 0) ::close(m_listen);
  std::vector<std::thread> pipes;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    pipes.swap(m_pipes);
  }
  for (std::thread& t : pipes) t.join();
}

void tcpRelay::refuse() {
  m_refuse.store(true);
  // Joined before the close, so that the acceptor never polls a closed or reused descriptor. The
  // -1 below keeps the destructor from closing it again.
  if (m_acceptor.joinable()) m_acceptor.join();
  if (m_listen >= 0) ::close(m_listen);
  m_listen = -1;
}

void tcpRelay::stallAfter(size_t bytes, int dripMs) {
  m_share.store(bytes);
  m_dripMs.store(dripMs);
  m_stalled.store(0);
  m_dripped.store(0);
  // The new round is set before the stall is switched on, so a connection that sees a fresh stall
  // also sees its round and counts its share from zero.
  m_stallRound.fetch_add(1);
  m_stalling.store(true);
}

void tcpRelay::resume() {
  m_stalling.store(false);
  m_holdRequests.store(false);
}

void tcpRelay::acceptLoop() {
  while (!m_stop.load() && !m_refuse.load()) {
    pollfd fd{m_listen, POLLIN, 0};
    if (::poll(&fd, 1, kStepMs) <= 0) continue;
    int client = ::accept(m_listen, nullptr, nullptr);
    if (client < 0) continue;
    int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = loopback(m_target);
    // A client whose server side cannot be reached is closed and not counted in connections().
    if (server < 0 ||
        ::connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(client);
      if (server >= 0) ::close(server);
      continue;
    }
    m_connections.fetch_add(1);
    std::lock_guard<std::mutex> guard(m_lock);
    m_pipes.emplace_back([this, client, server] { relay(client, server); });
  }
}

// One thread serves both directions: index 0 is the client, 1 the server, and 1 - i the side to
// write to. It alone closes the two sockets.
void tcpRelay::relay(int client, int server) {
  char buf[16384];
  pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
  // The server's side during a stall: what passed since it began.
  unsigned round = m_stallRound.load();
  size_t passed = 0;
  bool counted = false;
  auto lastDrip = std::chrono::steady_clock::now();
  // What the server's side may pass on now.
  auto room = [&]() -> size_t {
    if (!m_stalling.load()) return sizeof buf;
    if (m_stallRound.load() != round) {
      round = m_stallRound.load();
      passed = 0;
      counted = false;
    }
    return allowed(sizeof buf, &passed, &counted, &lastDrip);
  };
  bool open = true;
  // Connections compare the count with the one they began with, so cutAll() ends the earlier ones
  // and leaves later ones running.
  const unsigned cuts = m_cuts.load();
  while (open && !m_stop.load() && m_cuts.load() == cuts) {
    // A held side is not read: its bytes wait in the kernel.
    fds[0].events = m_holdRequests.load() ? 0 : POLLIN;
    // With events at 0, poll still reports a hang-up or an error, which is how a held side that
    // has gone is noticed.
    fds[1].events = room() != 0 ? POLLIN : 0;
    if (::poll(fds, 2, kStepMs) <= 0) continue;
    for (int i = 0; i < 2 && open; ++i) {
      if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      // Asked again: a stall may have begun while the poll waited.
      const size_t want = i == 1 ? room() : m_holdRequests.load() ? 0 : sizeof buf;
      if (want == 0) {
        // A held side that has gone ends the connection.
        if ((fds[i].revents & (POLLHUP | POLLERR)) != 0) open = false;
        continue;
      }
      ssize_t n = ::recv(fds[i].fd, buf, want, 0);
      if (n <= 0) {
        open = false;
        break;
      }
      if (i == 1) {
        // Once the connection is counted as stalled, what still passes is the drip, one byte a
        // time.
        if (m_stalling.load() && counted) m_dripped.fetch_add(static_cast<int>(n));
        passed += static_cast<size_t>(n);
        lastDrip = std::chrono::steady_clock::now();
      }
      open = sendAll(fds[1 - i].fd, buf, n);
    }
  }
  ::close(client);
  ::close(server);
}

// With a share of 100 and 60 bytes passed, 40 may still go. At 100 the connection is counted once,
// and from then on the answer is 0, or 1 when dripMs is set and has elapsed since the last byte.
size_t tcpRelay::allowed(size_t n, const size_t* passed, bool* counted,
                         const std::chrono::steady_clock::time_point* lastDrip) {
  const size_t share = m_share.load();
  const size_t left = *passed < share ? share - *passed : 0;
  if (left != 0) return std::min(n, left);
  if (!*counted) {
    *counted = true;
    m_stalled.fetch_add(1);
  }
  // The next drop follows the last byte passed on by dripMs.
  const int drip = m_dripMs.load();
  const auto since = std::chrono::steady_clock::now() - *lastDrip;
  return drip > 0 && since >= std::chrono::milliseconds(drip) ? 1 : 0;
}

}  // namespace imtest

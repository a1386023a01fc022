// silentListener: a TCP port on 127.0.0.1 whose connects never complete.
// It listens with the smallest backlog and never accepts; connections made
// by the listener itself fill the queue, after which the kernel drops every
// further SYN, as a peer behind a filter that drops packets does. ready()
// says whether a connect now hangs (checked with a connect of its own).
#ifndef IMSDK_TESTS_NET_SILENTLISTENER_H
#define IMSDK_TESTS_NET_SILENTLISTENER_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace imtest {

class silentListener {
 public:
  silentListener() {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = loopback(0);
    socklen_t size = sizeof addr;
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), size) != 0 ||
        ::listen(m_listen, 0) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &size) != 0)
      return;
    m_port = ntohs(addr.sin_port);
    // Fill the queue until a connect stays pending.
    for (int i = 0; i < 16 && !m_ready; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (fd < 0) break;
      m_fillers.push_back(fd);
      sockaddr_in to = loopback(m_port);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) continue;
      pollfd p{fd, POLLOUT, 0};
      m_ready = ::poll(&p, 1, 300) == 0;
    }
  }
  ~silentListener() {
    for (int fd : m_fillers) ::close(fd);
    if (m_listen >= 0) ::close(m_listen);
  }
  silentListener(const silentListener&) = delete;
  silentListener& operator=(const silentListener&) = delete;

  int port() const { return m_port; }
  bool ready() const { return m_ready; }

 private:
  static sockaddr_in loopback(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    return addr;
  }

  int m_listen = -1;
  int m_port = 0;
  bool m_ready = false;
  std::vector<int> m_fillers;
};

}  // namespace imtest

#endif

// synDrop: the full listening queue; see synDrop.h.
#include "support/synDrop.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace imtest {

// A step that fails returns early and leaves m_port at -1, which is how a caller can tell that the
// set-up did not succeed; sockets opened by then stay in their members for the destructor to
// close.
synDrop::synDrop() {
  m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // A queue of one: the filler's connection takes it.
  if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(m_listen, 0) != 0 ||
      ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    return;
  }
  m_filler = ::socket(AF_INET, SOCK_STREAM, 0);
  // This connect completes though nobody accepts, since the kernel does the handshake for the
  // listening socket.
  if (m_filler < 0 ||
      ::connect(m_filler, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    return;
  m_port = ntohs(addr.sin_port);
}

synDrop::~synDrop() {
  if (m_filler >= 0) ::close(m_filler);
  if (m_listen >= 0) ::close(m_listen);
}

std::string synDrop::address() const { return "127.0.0.1:" + std::to_string(m_port); }

}  // namespace imtest

// tcpRelay: a TCP relay on 127.0.0.1 (port chosen by the system) in front
// of another local port, for the push tests: it counts the connections the
// engine opens, and can refuse new ones while the server behind it runs on.
#ifndef IMSDK_TESTS_NET_TCPRELAY_H
#define IMSDK_TESTS_NET_TCPRELAY_H

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace imtest {

class tcpRelay {
 public:
  explicit tcpRelay(int targetPort);
  ~tcpRelay();

  int port() const { return m_port; }
  // Connections accepted so far.
  int connections() const { return m_connections.load(); }
  // Closes the listening socket: from now on connecting is refused;
  // connections already relayed go on.
  void refuse();

  tcpRelay(const tcpRelay&) = delete;
  tcpRelay& operator=(const tcpRelay&) = delete;

 private:
  void acceptLoop();
  void relay(int client, int server);

  int m_target;
  int m_listen = -1;
  int m_port = -1;
  std::atomic<bool> m_refuse{false};
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_connections{0};
  std::mutex m_lock;
  std::vector<std::thread> m_pipes;  // guarded by m_lock
  std::thread m_acceptor;
};

}  // namespace imtest

#endif

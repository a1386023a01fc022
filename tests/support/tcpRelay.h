// tcpRelay: a TCP relay on 127.0.0.1 (port chosen by the system) in front
// of another local port: it counts the connections the engine opens, can
// refuse new ones while the server behind it runs on, and can stall what
// the server sends in the middle of a TLS record, so that the engine waits
// for bytes that do not come while the connection stays open, and can end
// the connections it relays.
#ifndef IMTEST_SUPPORT_TCPRELAY_H
#define IMTEST_SUPPORT_TCPRELAY_H

#include <atomic>
#include <chrono>
#include <cstddef>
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
  // From now on every connection, open or still to come, passes on at
  // most bytes more of what the server sends and then holds the rest:
  // the engine reads the start of a record and waits for its end. With
  // dripMs, one more byte passes every dripMs after that, so that no
  // single wait for the next byte lasts long. resume() passes on what was
  // held and ends the stall.
  void stallAfter(size_t bytes, int dripMs = 0);
  void resume();
  // From now on nothing the client sends is read: it waits in the kernel,
  // and once the buffers are full the client's writes wait too. resume()
  // ends it.
  void holdRequests() { m_holdRequests.store(true); }
  // Ends every connection relayed so far (both sides closed), as a server
  // that drops them would; new ones are relayed as before.
  void cutAll() { m_cuts.fetch_add(1); }
  // Connections that passed on their share and now hold the server's bytes.
  int stalled() const { return m_stalled.load(); }
  // Bytes passed on one at a time since the shares were used up.
  int dripped() const { return m_dripped.load(); }

  tcpRelay(const tcpRelay&) = delete;
  tcpRelay& operator=(const tcpRelay&) = delete;

 private:
  void acceptLoop();
  void relay(int client, int server);
  // How many of n bytes from the server a connection may pass on now that
  // passed on *passed since the stall began, the last of them at
  // *lastDrip; the connection is counted as stalled once (*counted).
  size_t allowed(size_t n, const size_t* passed, bool* counted,
                 const std::chrono::steady_clock::time_point* lastDrip);

  int m_target;
  int m_listen = -1;
  int m_port = -1;
  std::atomic<bool> m_refuse{false};
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_connections{0};
  std::atomic<int> m_stalled{0};
  std::atomic<int> m_dripped{0};
  // The stall's share per connection, and a count of stalls begun, so that
  // a connection starts its share again at each one.
  std::atomic<bool> m_stalling{false};
  std::atomic<bool> m_holdRequests{false};
  std::atomic<size_t> m_share{0};
  std::atomic<int> m_dripMs{0};
  std::atomic<unsigned> m_stallRound{0};
  std::atomic<unsigned> m_cuts{0};
  std::mutex m_lock;
  std::vector<std::thread> m_pipes;  // guarded by m_lock
  std::thread m_acceptor;
};

}  // namespace imtest

#endif

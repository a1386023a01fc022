// nameLookup: the addresses of a host for a client socket, found so that
// the socket that waits for them can stop waiting.
//
// A numeric address is converted at once, on the calling thread. A name is
// resolved by getaddrinfo on a thread of its own, which nobody waits for
// but the socket, and only while it wants to: a socket that stops (or a
// lookup that is destroyed unfinished) leaves the lookup behind. The
// thread owns a share of the answer and touches nothing else, so an
// abandoned lookup that ends later frees what it found and never reaches
// the socket, its owner or the process's statics; nothing joins it, at a
// stop or at the process's exit.
#ifndef IMSDK_NET_TRANSPORT_NAMELOOKUP_H
#define IMSDK_NET_TRANSPORT_NAMELOOKUP_H

#include <memory>
#include <string>

#include <netdb.h>

namespace imsdk {

class nameLookup {
 public:
  // Starts the lookup of host and port for stream sockets (addresses of the
  // families the machine has configured). When no thread can be started,
  // the lookup has failed at once.
  nameLookup(const std::string& host, int port);
  ~nameLookup();

  // Whether the answer is there; it never changes back.
  bool done() const;
  // A descriptor that is readable once the answer is there (poll it beside
  // the stop); -1 when none could be made (look at done() after each wait
  // then).
  int readyFd() const;
  // After done(): getaddrinfo's result, and the addresses it found (null
  // after a failure), owned by the lookup.
  int result() const;
  const addrinfo* addresses() const;

  nameLookup(const nameLookup&) = delete;
  nameLookup& operator=(const nameLookup&) = delete;

 private:
  struct answer;
  std::shared_ptr<answer> m_answer;
};

}  // namespace imsdk

#endif

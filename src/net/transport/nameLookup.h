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
//
// At most kThreads such threads run in the process at once, those left
// behind included, so that stops during a resolver that does not answer
// leave at most kThreads threads (and their descriptors) behind, however
// many there are. A lookup beyond them waits, without a thread, until one
// of them ends (settle()); a socket that stops meanwhile leaves nothing
// behind. The wait is bounded as the lookups ahead are: by the resolver's
// own time-outs.
#ifndef IMSDK_NET_TRANSPORT_NAMELOOKUP_H
#define IMSDK_NET_TRANSPORT_NAMELOOKUP_H

#include <memory>
#include <string>

#include <netdb.h>

#include "common/takenByLegacy.h"

#ifdef IM_LEGACY
#pragma push_macro("imsdk")
#undef imsdk
#endif
namespace imsdk {

class IM_TAKEN_BY_LEGACY nameLookup {
 public:
  // Lookup threads of the process at once.
  static constexpr int kThreads = 8;

  // Starts the lookup of host and port for stream sockets (addresses of the
  // families the machine has configured), or queues it while kThreads run.
  // When no thread can be started, the lookup has failed at once.
  nameLookup(const std::string& host, int port);
  ~nameLookup();

  // Starts a queued lookup when a thread is free; whether the answer is
  // there (it never changes back). Call it after each wait on readyFd().
  bool settle();
  // Whether the lookup waits for a thread.
  bool queued() const;
  // A descriptor that is readable once the answer is there or a thread
  // may have become free (poll it beside the stop); -1 when none could be
  // made (settle() after each wait then).
  int readyFd() const;
  // After settle() was true: getaddrinfo's result, and the addresses it
  // found (null after a failure), owned by the lookup.
  int result() const;
  const addrinfo* addresses() const;

  // Lookup threads of the process running now, those left behind
  // included, and lookups waiting for one.
  static int running();
  static int waiting();

  nameLookup(const nameLookup&) = delete;
  nameLookup& operator=(const nameLookup&) = delete;

 private:
  struct answer;
  bool done() const;
  // Starts the thread when fewer than kThreads run; false when it must wait.
  bool tryStart();

  std::string m_host;
  std::string m_service;
  std::shared_ptr<answer> m_answer;
  bool m_queued;
};

// The older core's lookups count against the same bound: it uses this class
// from libtorvane.so.
IM_TAKEN_INTO_LEGACY(nameLookup)
}  // namespace imsdk
#ifdef IM_LEGACY
#pragma pop_macro("imsdk")
#endif

#endif

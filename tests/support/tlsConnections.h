// tlsConnections: the TLS side of a local server endpoint. It prepares the
// endpoint's TLS context (certificate chain, key, TLS 1.2 or newer) and
// keeps the socket of every live TLS connection made from that context, so
// that stopping the endpoint can cut connections that sit idle in HTTP
// keep-alive instead of waiting for their time-out.
//
// A connection is tracked from the start of its handshake until its TLS
// session is freed; the HTTP library frees the session before it closes the
// socket, and both happen under this object's lock, so a cut never reaches a
// socket number that has been reused.
#ifndef IMTEST_SUPPORT_TLSCONNECTIONS_H
#define IMTEST_SUPPORT_TLSCONNECTIONS_H

#include <openssl/ssl.h>

#include <set>
#include <string>

#include "support/testMutex.h"

namespace imtest {

class tlsConnections {
 public:
  tlsConnections() = default;
  tlsConnections(const tlsConnections&) = delete;
  tlsConnections& operator=(const tlsConnections&) = delete;

  // Loads the PEM certificate chain and key into ctx, requires TLS 1.2 or
  // newer and tracks the connections made from ctx. The context must not
  // outlive this object. False when the files do not load or do not match.
  bool prepare(SSL_CTX& ctx, const std::string& certFile, const std::string& keyFile);

  // Shuts down the socket of every tracked connection; connections that
  // start later are shut down as soon as their handshake begins.
  void cutAll();

  // Number of connections tracked now.
  size_t live();

 private:
  static void onInfo(const SSL* ssl, int where, int ret);
  static void onFree(void* parent, void* ptr, CRYPTO_EX_DATA* data, int index, long argl,
                     void* argp);
  void track(SSL* ssl);
  void forget(int fd);

  testMutex m_mutex;
  std::set<int> m_fds IM_GUARDED_BY(m_mutex);
  bool m_cut IM_GUARDED_BY(m_mutex) = false;
};

}  // namespace imtest

#endif

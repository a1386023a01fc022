// sdkSslSocketFactory: the one client TLS set-up of the engine, and the
// sockets made with it.
//
// The context allows TLS 1.2 or newer and verifies the server during every
// handshake against the server root alone (serverCert.h): the server's
// certificate must be issued by the root itself - the rest of the chain the
// server sends is not offered to the verifier - must be valid now, and must
// name the host or address the socket connects to. A failed verification
// fails the handshake.
#ifndef IMSDK_NET_TRANSPORT_SDKSSLSOCKETFACTORY_H
#define IMSDK_NET_TRANSPORT_SDKSSLSOCKETFACTORY_H

#include <memory>
#include <string>

#include <openssl/ssl.h>

#include "net/transport/sdkSslSocket.h"

#include "common/takenByLegacy.h"

#ifdef IM_LEGACY
#pragma push_macro("imsdk")
#undef imsdk
#endif
namespace imsdk {

class IM_TAKEN_BY_LEGACY sdkSslSocketFactory {
 public:
  // Builds the context with the trust anchor in force now. Raises the
  // library's TSSLException when the TLS library cannot make a context.
  sdkSslSocketFactory();

  std::shared_ptr<sdkSslSocket> createSocket(const std::string& host, int port);

 private:
  std::shared_ptr<SSL_CTX> m_ctx;
};

// The older core uses these from libtorvane.so.
IM_TAKEN_INTO_LEGACY(sdkSslSocketFactory)
}  // namespace imsdk
#ifdef IM_LEGACY
#pragma pop_macro("imsdk")
#endif

#endif

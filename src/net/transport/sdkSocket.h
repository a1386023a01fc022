// sdkSocket: the library's TCP socket transport with the engine's additions:
// proxy settings and RdyClose, the one operation another thread may call to
// release a blocked read (a no-op for a plain socket).
//
// Proxied opening is not built: nothing sets the proxy fields, and a socket
// whose proxy host is set refuses to open rather than bypass the proxy.
#ifndef IMSDK_NET_TRANSPORT_SDKSOCKET_H
#define IMSDK_NET_TRANSPORT_SDKSOCKET_H

#include <cstdint>
#include <string>

#include <thrift/transport/TSocket.h>

#include "common/takenByLegacy.h"

#ifdef IM_LEGACY
#pragma push_macro("imsdk")
#undef imsdk
#endif
namespace imsdk {

class IM_TAKEN_BY_LEGACY sdkSocket : public apache::thrift::transport::TSocket {
 public:
  sdkSocket();
  sdkSocket(const std::string& host, int port);
  ~sdkSocket() override;

  // Connects (when not yet open). Raises TTransportException NOT_OPEN
  // "Proxy server error!" when a proxy is set.
  void open() override;

  // Releases a read blocked on another thread; the plain socket has nothing
  // to release.
  virtual void RdyClose();

  // Clears the proxy settings; every constructor ends with it.
  void InitProxy();
  // Proxy host (empty: none), port, credentials and type ("SOCKET5" for
  // SOCKS5, anything else HTTP).
  void SetProxyVar(const std::string& host, uint32_t port, const std::string& user,
                   const std::string& password, const std::string& type);
  bool hasProxy() const { return !m_proxyHost.empty(); }

 private:
  std::string m_proxyHost;
  uint32_t m_proxyPort;
  std::string m_proxyUser;
  std::string m_proxyPassword;
  std::string m_proxyType;
};

// The older core uses these from libtorvane.so.
IM_TAKEN_INTO_LEGACY(sdkSocket)
}  // namespace imsdk
#ifdef IM_LEGACY
#pragma pop_macro("imsdk")
#endif

#endif

// sdkSocket: proxy settings and the release hook; see sdkSocket.h.
#include "net/transport/sdkSocket.h"

#include <thrift/transport/TTransportException.h>

namespace imsdk {

using apache::thrift::transport::TSocket;
using apache::thrift::transport::TTransportException;

sdkSocket::sdkSocket() : TSocket(), m_proxyPort(0) { InitProxy(); }

sdkSocket::sdkSocket(const std::string& host, int port) : TSocket(host, port), m_proxyPort(0) {
  InitProxy();
}

sdkSocket::~sdkSocket() = default;

void sdkSocket::open() {
  // An already open socket returns before the proxy check, so proxy settings made after connecting
  // matter only at the next open; sdkSslSocket::open raises BAD_ARGS here instead.
  if (isOpen()) return;
  if (hasProxy()) {
    throw TTransportException(TTransportException::NOT_OPEN, "Proxy server error!");
  }
  TSocket::open();
}

// Empty, so a caller holding an sdkSocket can call it on either kind; sdkSslSocket overrides it to
// set its stop flag and wake its polls.
void sdkSocket::RdyClose() {}

void sdkSocket::InitProxy() {
  // hasProxy looks at the host alone, so this line is what lets open connect again.
  m_proxyHost.clear();
  m_proxyPort = 0;
  m_proxyUser.clear();
  m_proxyPassword.clear();
  m_proxyType.clear();
}

void sdkSocket::SetProxyVar(const std::string& host, uint32_t port, const std::string& user,
                            const std::string& password, const std::string& type) {
  m_proxyHost = host;
  m_proxyPort = port;
  m_proxyUser = user;
  m_proxyPassword = password;
  m_proxyType = type;
}

}  // namespace imsdk

// fileEndpointOf: plugs any file server with start(), port() and stop() into
// the local server's fileEndpoint slot, for example
//   server.setFileEndpoint(std::make_unique<fileEndpointOf<fileServer>>(files));
// The file server is borrowed and must outlive the local server's use of it.
// A start() without a result counts as successful when a port is bound.
#ifndef IMTEST_SUPPORT_FILEENDPOINTOF_H
#define IMTEST_SUPPORT_FILEENDPOINTOF_H

#include <type_traits>

#include "support/fileEndpoint.h"

namespace imtest {

template <class Server>
class fileEndpointOf : public fileEndpoint {
 public:
  explicit fileEndpointOf(Server& server) : m_server(server) {}

  bool start() override {
    if constexpr (std::is_void_v<decltype(m_server.start())>) {
      m_server.start();
      return port() > 0;
    } else {
      return static_cast<bool>(m_server.start()) && port() > 0;
    }
  }
  int port() const override { return static_cast<int>(m_server.port()); }
  void stop() override { m_server.stop(); }

 private:
  Server& m_server;
};

}  // namespace imtest

#endif

// serviceEndpoint: the local server's HTTPS service endpoint, POST "/" with
// HTTP/1.1 keep-alive (an idle connection is closed after the keep-alive
// time the server is made with). Each body is one APService call, logged, checked
// against the script and then run through the generated APServiceProcessor;
// the answer carries the call's name and sequence id. A body that is no
// call, or a call cut short, is answered with status 400; an unknown method
// with the processor's exception reply.
#ifndef IMTEST_SUPPORT_SERVICEENDPOINT_H
#define IMTEST_SUPPORT_SERVICEENDPOINT_H

#include <httplib.h>

#include <memory>
#include <string>

#include "APService.h"
#include "support/callLog.h"
#include "support/callScript.h"
#include "support/httpEndpoint.h"

namespace imtest {

class serviceEndpoint {
 public:
  serviceEndpoint(std::shared_ptr<com::yox::im::ap::APServiceIf> handler, callScript& script,
                  callLog& log, std::string certFile, std::string keyFile,
                  int keepAliveSeconds);

  bool start(int port = 0) { return m_http.start(port); }
  void stop() { m_http.stop(); }
  int port() const { return m_http.port(); }
  size_t liveConnections() const { return m_http.liveConnections(); }
  void setKeepAlive(int seconds) { m_http.setKeepAlive(seconds); }
  void setCertificate(std::string certFile, std::string keyFile) {
    m_http.setCertificate(std::move(certFile), std::move(keyFile));
  }

 private:
  void onCall(const httplib::Request& req, httplib::Response& res);
  // Runs one call through the processor; false when it cannot be read.
  bool run(const std::string& body, std::string& reply);

  com::yox::im::ap::APServiceProcessor m_processor;
  callScript& m_script;
  callLog& m_log;
  httpEndpoint m_http;
};

}  // namespace imtest

#endif

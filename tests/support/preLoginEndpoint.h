// preLoginEndpoint: the local server's plain-HTTP pre-login endpoint,
// GET "/pre". It records every query and answers the JSON the engine reads:
// by default a "Perlogin" reply whose "Serverhost" names 127.0.0.1 with the
// service and push ports, and whose file addresses name the file endpoint.
// On request it answers "ForceUp", "AdviceUp", "Maintenance", a malformed
// text or a text of the test's choosing. The script applies under the name
// "pre" (delay, drop, HTTP 500, garbage).
#ifndef IMTEST_SUPPORT_PRELOGINENDPOINT_H
#define IMTEST_SUPPORT_PRELOGINENDPOINT_H

#include <httplib.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/callScript.h"
#include "support/httpEndpoint.h"
#include "support/testMutex.h"

namespace imtest {

enum class preLoginReply { perlogin, forceUp, adviceUp, maintenance, malformed };

class preLoginEndpoint {
 public:
  // Where the reply sends the engine.
  struct servers {
    int loginPort = -1;
    int pushPort = -1;
    int filePort = -1;  // -1: no file endpoint; the file addresses stay empty
  };

  struct query {
    std::string target;                              // path and query as received
    std::multimap<std::string, std::string> params;  // decoded query keys
  };

  preLoginEndpoint(callScript& script, std::function<servers()> where);

  bool start(int port = 0) { return m_http.start(port); }
  void stop() { m_http.stop(); }
  int port() const { return m_http.port(); }

  void setReply(preLoginReply kind);
  // Answers exactly body from now on; nullopt returns to the kind's reply.
  void setBody(std::optional<std::string> body);
  std::vector<query> queries();
  // The text the endpoint answers now.
  std::string replyText();

 private:
  void onGet(const httplib::Request& req, httplib::Response& res);

  callScript& m_script;
  std::function<servers()> m_where;
  testMutex m_mutex;
  preLoginReply m_kind IM_GUARDED_BY(m_mutex) = preLoginReply::perlogin;
  std::optional<std::string> m_body IM_GUARDED_BY(m_mutex);
  std::vector<query> m_queries IM_GUARDED_BY(m_mutex);
  httpEndpoint m_http;
};

}  // namespace imtest

#endif

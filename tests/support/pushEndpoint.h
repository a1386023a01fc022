// pushEndpoint: the local server's HTTPS push endpoint. Each request is one
// SendEmptyRequest poll (session id, ticket, cursor): a poll of a live
// session is held until a notification for that session is queued or the
// idle time passes, and is then answered with one APNotify call
// (noticeReply with the poll's own cursor when idle); a poll whose session
// and ticket match no live session is answered at once with notifyError
// 1101. The script applies under the name "SendEmptyRequest".
#ifndef IMTEST_SUPPORT_PUSHENDPOINT_H
#define IMTEST_SUPPORT_PUSHENDPOINT_H

#include <httplib.h>

#include <atomic>
#include <string>

#include "support/callLog.h"
#include "support/callScript.h"
#include "support/httpEndpoint.h"
#include "support/pushHub.h"
#include "support/serviceState.h"

namespace imtest {

class pushEndpoint {
 public:
  static constexpr int32_t kSessionLost = 1101;

  pushEndpoint(serviceState& state, pushHub& hub, callScript& script, callLog& log,
               std::string certFile, std::string keyFile, int idleMs);

  bool start(int port = 0) { return m_http.start(port); }
  void stop() { m_http.stop(); }
  int port() const { return m_http.port(); }
  void setCertificate(std::string certFile, std::string keyFile) {
    m_http.setCertificate(std::move(certFile), std::move(keyFile));
  }
  void setIdle(int idleMs) { m_idleMs.store(idleMs); }

 private:
  void onPoll(const httplib::Request& req, httplib::Response& res);
  std::string answer(const callRecord& poll);

  serviceState& m_state;
  pushHub& m_hub;
  callScript& m_script;
  callLog& m_log;
  std::atomic<int> m_idleMs;
  httpEndpoint m_http;
};

}  // namespace imtest

#endif

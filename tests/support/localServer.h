// localServer: the access server that tests, benchmarks and the demo run on
// 127.0.0.1. It brings up, on ports the system picks, the plain-HTTP
// pre-login endpoint, the HTTPS service endpoint, the HTTPS push endpoint and,
// when one is plugged in, the plain-HTTP file endpoint; it keeps the service
// state in memory, logs every call, answers as the test scripts, and queues
// pushes. stop() (also run by the destructor) ends every held poll and
// delayed answer, closes every connection and joins every thread.
//
//   imtest::localServer server;
//   ASSERT_TRUE(server.start());
//   int64_t alice = server.addAccount("alice", "secret");
//   ... point the engine at server.preLoginAddress() ...
#ifndef IMTEST_SUPPORT_LOCALSERVER_H
#define IMTEST_SUPPORT_LOCALSERVER_H

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "APNotify.h"
#include "support/apServiceHandler.h"
#include "support/callLog.h"
#include "support/callScript.h"
#include "support/fileEndpoint.h"
#include "support/preLoginEndpoint.h"
#include "support/pushEndpoint.h"
#include "support/pushHub.h"
#include "support/serviceEndpoint.h"
#include "support/serviceState.h"

namespace imtest {

struct localServerOptions {
  // Certificate chain and key of both TLS endpoints (another certificate:
  // other-leaf, expired, wrongname, inter-leaf with inter-chain ...).
  std::string certFile = std::string(IMTEST_CERT_DIR) + "/server.pem";
  std::string keyFile = std::string(IMTEST_CERT_DIR) + "/server.key";
  int pushIdleMs = 30000;  // how long a poll is held without news
  // How long the service endpoint keeps an idle connection open. The
  // default outlasts the engine's own reuse window (120 s); a shorter one
  // closes connections the engine still holds for its next call.
  int serviceKeepAliveSec = 300;
  int sessionTimeoutSec = 600;  // the session time-out a sign-in reports
};

class localServer {
 public:
  explicit localServer(localServerOptions options = localServerOptions());
  ~localServer();
  localServer(const localServer&) = delete;
  localServer& operator=(const localServer&) = delete;

  // Starts every endpoint; false, with nothing left running, when one fails.
  bool start();
  void stop();
  // The server goes down as stop() leaves it and comes back on the same
  // ports with its accounts and data (a restarted server process); the file
  // endpoint, if any, is not touched. False when a port cannot be bound
  // again (nothing is left running then).
  bool restart();
  // The server goes down as stop() leaves it (a killed server process),
  // keeping its ports for a restart() that brings it back; the file
  // endpoint, if any, is not touched.
  void down();
  // Serves both TLS endpoints with another certificate chain and key from
  // now on, on the same ports: connections and held polls of the old
  // certificate are cut. False when the new certificate does not serve
  // (both TLS endpoints are then down).
  bool switchCertificate(const std::string& certFile, const std::string& keyFile);

  int preLoginPort() const { return m_preLogin.port(); }
  int servicePort() const { return m_service.port(); }
  int pushPort() const { return m_push.port(); }
  // Service connections open now.
  size_t serviceConnections() const { return m_service.liveConnections(); }
  // The service endpoint's keep-alive (localServerOptions), from the next
  // start() or restart().
  void setServiceKeepAlive(int seconds) { m_service.setKeepAlive(seconds); }
  int filePort() const;
  // "127.0.0.1:PORT" of the pre-login endpoint: the engine's area text.
  std::string preLoginAddress() const;

  serviceState& state() { return m_state; }
  callScript& script() { return m_script; }
  callLog& log() { return m_log; }
  pushHub& hub() { return m_hub; }
  preLoginEndpoint& preLogin() { return m_preLogin; }
  void setPushIdle(int idleMs) { m_push.setIdle(idleMs); }

  // Plugs the file endpoint in; before start().
  void setFileEndpoint(std::unique_ptr<fileEndpoint> files) { m_files = std::move(files); }

  // Shorthands over state(): a new account (its id) and mutual contacts.
  int64_t addAccount(const std::string& login, const std::string& password,
                     const std::string& name = "");
  void addContact(int64_t a, int64_t b);

  // Stores a message of `from` as sent now by none of its sessions, of any
  // size (what an engine refuses to send too), and pushes it to every live
  // session of its receivers; its id, 0 when the target is neither a user
  // nor a group of the sender.
  int64_t deliver(int64_t from, const com::yox::im::service::MessageBean& mb);
  // Queues one APNotify call for every live session of userID; the number
  // of sessions reached. The writer receives the notification's id, which
  // it passes as the call's first argument.
  int push(int64_t userID, const std::string& name, pushHub::writer write);
  // The same for one of the 27 send steps of APNotifyClient, for example
  //   push(bob, "notifyError", &APNotifyClient::send_notifyError, 1304);
  template <class... Params, class... Values>
  int push(int64_t userID, const std::string& name,
           void (com::yox::im::ap::APNotifyClient::*send)(int64_t, Params...),
           Values... values) {
    return push(userID, name, [=](com::yox::im::ap::APNotifyClient& c, int64_t id) {
      (c.*send)(id, values...);
    });
  }

 private:
  preLoginEndpoint::servers where() const;
  // Stops the endpoints and the scripted waits, remembering the ports.
  void stopKeepingPorts();

  localServerOptions m_options;
  serviceState m_state;
  pushHub m_hub;
  callScript m_script;
  callLog m_log;
  std::unique_ptr<fileEndpoint> m_files;
  // The ports of the last start (pre-login, service, push), for restart().
  int m_ports[3] = {-1, -1, -1};
  // Endpoints last: they are destroyed (and stopped) before what they use.
  serviceEndpoint m_service;
  pushEndpoint m_push;
  preLoginEndpoint m_preLogin;
};

}  // namespace imtest

#endif

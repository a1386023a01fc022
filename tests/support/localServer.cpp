// localServer: the local access server's endpoints, state and scripting.
#include "support/localServer.h"

namespace imtest {

// Ties one in-memory state, push hub, script and log to the service, push and pre-login endpoints,
// which hold references to them. Starting arms the script and the hub before an endpoint serves;
// stopping first releases both, then joins the endpoints, so waiting calls do not hold up the
// join. The pre-login endpoint asks for the other ports through a callback when it needs them,
// because they are not bound yet at construction. Pushes go from the state's session list to the
// hub, one entry per session.
localServer::localServer(localServerOptions options)
    : m_options(std::move(options)),
      m_service(
          std::make_shared<apServiceHandler>(m_state, m_hub, m_options.sessionTimeoutSec),
          m_script, m_log, m_options.certFile, m_options.keyFile,
          m_options.serviceKeepAliveSec),
      m_push(m_state, m_hub, m_script, m_log, m_options.certFile, m_options.keyFile,
             m_options.pushIdleMs),
      m_preLogin(m_script, [this] { return where(); }) {}

localServer::~localServer() { stop(); }

bool localServer::start() {
  stop();
  m_script.arm();
  m_hub.arm();
  // The pre-login endpoint starts last, when the ports it hands out are already bound. The first
  // failure skips the remaining starts, and stop() takes down those that came up.
  const bool ok = (!m_files || m_files->start()) && m_service.start() && m_push.start() &&
                  m_preLogin.start();
  if (!ok) stop();
  return ok;
}

void localServer::stop() {
  stopKeepingPorts();
  if (m_files) m_files->stop();
}

void localServer::stopKeepingPorts() {
  // A stopped endpoint reports -1, so a second stop, as in down() followed by restart(), keeps the
  // ports saved by the first.
  if (m_service.port() > 0) m_ports[1] = m_service.port();
  if (m_push.port() > 0) m_ports[2] = m_push.port();
  if (m_preLogin.port() > 0) m_ports[0] = m_preLogin.port();
  m_script.release();
  m_hub.shutdown();
  m_preLogin.stop();
  m_push.stop();
  m_service.stop();
}

void localServer::down() { stopKeepingPorts(); }

bool localServer::restart() {
  stopKeepingPorts();
  m_script.arm();
  m_hub.arm();
  if (m_service.start(m_ports[1]) && m_push.start(m_ports[2]) && m_preLogin.start(m_ports[0]))
    return true;
  stop();
  return false;
}

bool localServer::switchCertificate(const std::string& certFile, const std::string& keyFile) {
  // The ports must be read before the stops, which reset them to -1.
  const int servicePort = m_service.port();
  const int pushPort = m_push.port();
  m_hub.shutdown();
  m_push.stop();
  m_service.stop();
  m_hub.arm();
  m_service.setCertificate(certFile, keyFile);
  m_push.setCertificate(certFile, keyFile);
  m_options.certFile = certFile;
  m_options.keyFile = keyFile;
  if (m_service.start(servicePort) && m_push.start(pushPort)) return true;
  m_push.stop();
  m_service.stop();
  return false;
}

int localServer::filePort() const { return m_files ? m_files->port() : -1; }

std::string localServer::preLoginAddress() const {
  return "127.0.0.1:" + std::to_string(preLoginPort());
}

preLoginEndpoint::servers localServer::where() const {
  return preLoginEndpoint::servers{servicePort(), pushPort(), filePort()};
}

int64_t localServer::addAccount(const std::string& login, const std::string& password,
                                const std::string& name) {
  return m_state.with([&](serviceData& d) { return d.addAccount(login, password, name); });
}

void localServer::addContact(int64_t a, int64_t b) {
  m_state.with([&](serviceData& d) { d.addContact(a, b); });
}

int64_t localServer::deliver(int64_t from, const com::yox::im::service::MessageBean& mb) {
  serviceData::message stored;
  std::vector<int64_t> users;
  m_state.with([&](serviceData& d) {
    // On 0 nothing is copied out: the user list stays empty, no push is queued, and the default
    // message's id is returned.
    if (d.storeMessage(from, 0, mb) == 0) return;
    stored = d.conversation(from, mb.targetID)->back();
    users = d.receiversOf(from, mb.targetID);
  });
  for (int64_t u : users) {
    push(u, "notifySendMessage", [stored](com::yox::im::ap::APNotifyClient& c, int64_t id) {
      c.send_notifySendMessage(id, stored);
    });
  }
  return stored.messageID;
}

int localServer::push(int64_t userID, const std::string& name, pushHub::writer write) {
  const auto sessions = m_state.with([&](serviceData& d) { return d.sessionsOf(userID); });
  int reached = 0;
  // Only sessions for which the hub returns a nonzero value count: two sessions with one refused
  // give 1.
  for (int64_t s : sessions) reached += m_hub.queue(s, name, write) != 0 ? 1 : 0;
  return reached;
}

}  // namespace imtest

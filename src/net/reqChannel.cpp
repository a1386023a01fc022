// reqChannel: stack building, opening with the server check, the probe and
// the failure handling of one call; see reqChannel.h.
#include "net/reqChannel.h"

#include <thrift/transport/TBufferTransports.h>

#include "common/tools.h"
#include "core/CLockHelper.h"
#include "core/IClient.h"
#include "core/errCode.h"
#include "net/serverCert.h"
#include "net/transport/transportLog.h"

namespace imsdk {

using apache::thrift::TApplicationException;
using apache::thrift::transport::TBufferedTransport;
using apache::thrift::transport::TTransportException;
using com::yox::im::ap::APServiceClient;

reqChannel::reqChannel(IClient* client)
    : m_iclient(client),
      m_reqLock(true),
      m_nPort(0),
      m_nLastCode(err_ok),
      m_lastOpenTime(0),
      m_requestOut(false),
      m_passed(call_ok) {}

reqChannel::~reqChannel() {
  CLockHelper guard(&m_reqLock, true);
  dropStack();
}

bool reqChannel::initialize(const std::string&, int) {
  m_reach.reset();
  return true;
}

bool reqChannel::setServer(const std::string& host, int port) {
  m_strHost = host;
  m_nPort = port;
  return initThrift();
}

bool reqChannel::initThrift() {
  close();
  try {
    m_factory = std::make_shared<sdkSslSocketFactory>();
    buildStack();
    return true;
  } catch (const std::exception& e) {
    logError("initThrift %s", e.what());
    m_factory.reset();
    dropStack();
    m_nLastCode.store(err_net);
    return false;
  }
}

void reqChannel::buildStack() {
  auto socket = m_factory->createSocket(m_strHost, m_nPort);
  socket->setConnTimeout(kConnectTimeoutMs);
  socket->setSendTimeout(kSendTimeoutMs);
  socket->setRecvTimeout(kRecvTimeoutMs);
  auto buffered = std::make_shared<TBufferedTransport>(socket, kBufferBytes, kBufferBytes);
  auto transport = std::make_shared<sdkHttpClient>(buffered, m_strHost, "/");
  auto protocol = limitedProtocolFactory::over(transport);
  m_client = std::make_shared<APServiceClient>(protocol);
  m_protocol = protocol;
  m_transport = transport;
  m_socket = socket;
  m_socketEntry = m_reach.enlist(m_socket);
}

void reqChannel::dropStack() {
  // Released in the reverse order of the stack.
  m_client.reset();
  m_protocol.reset();
  m_transport.reset();
  m_socketEntry = releaseList::entry();
  m_socket.reset();
}

void reqChannel::release() { m_reach.releaseAll(); }

void reqChannel::cutCall() { m_reach.interrupt(); }

bool reqChannel::openChannle() {
  const int64 now = tools::get_Startmsec();
  m_nLastCode.store(err_net);
  if (!m_transport) return false;
  try {
    if (!keptConnectionUsable(now)) {
      // A fresh stack over a fresh connection: nothing of an earlier,
      // possibly half-read exchange is carried over.
      closeTransport();
      buildStack();
      // The new socket is on the list: a release stops its open at once.
      if (m_reach.released()) throw released();
      m_transport->open();
    }
    if (!m_socket->handshakeDone()) {
      m_socket->checkHandshake();
      std::string why;
      if (!__checkSCert(m_socket->session(), &why)) throw sslCertRejected(why);
    }
    if (m_reach.released()) {
      closeTransport();
      throw released();
    }
    m_nLastCode.store(err_ok);
    m_lastOpenTime = now;
    return true;
  } catch (const sslCertRejected& e) {
    closeTransport();
    logError("openChannle server rejected: %s", e.what());
    m_nLastCode.store(err_sdk_srvCertInvalidat);
  } catch (const TTransportException& e) {
    logError("openChannle %s", e.what());
  } catch (const TApplicationException& e) {
    logError("openChannleApp %s", e.what());
  } catch (const std::exception& e) {
    logError("openChannle %s", e.what());
  }
  if (m_nLastCode.load() != err_sdk_srvCertInvalidat) m_nLastCode.store(err_net);
  return false;
}

bool reqChannel::keptConnectionUsable(int64 now) {
  if (!m_transport->isOpen() || isIdleTooLong(now, m_lastOpenTime)) return false;
  // A request written into a connection the server has already closed is
  // written whole and lost; it is never sent again, so the close has to be
  // seen before the write.
  if (!m_socket->closePending()) return true;
  if (m_iclient != nullptr)
    m_iclient->loglog(enlog_trace, enlogm_comm, "other",
                      "openChannle: the kept connection was closed, a new one is opened");
  return false;
}

TTransportException reqChannel::released() {
  return TTransportException(TTransportException::INTERRUPTED, "released: the client stops");
}

void reqChannel::close() {
  if (m_socket && m_socket->isOpen()) m_socket->close();
}

void reqChannel::closeTransport() {
  if (!m_transport) return;
  try {
    m_transport->close();
  } catch (const std::exception&) {
    // Writing out what was left failed; the socket still has to go.
  }
  if (m_socket) m_socket->close();
}

void reqChannel::forgetOpenTime() { m_lastOpenTime = 0; }

bool reqChannel::isSocketOpen() { return m_socket && m_socket->isOpen(); }

reqChannel::callResult reqChannel::failed(callResult kind, const std::exception& e,
                                          std::string* what) {
  if (what != nullptr) *what = e.what();
  closeTransport();
  if (kind == call_transport) m_nLastCode.store(err_net);
  return kind;
}

bool reqChannel::testConn() {
  std::string host;
  int port;
  {
    CLockHelper guard(&m_reqLock, true);
    host = m_strHost;
    port = m_nPort;
  }
  return probe(host, port);
}

bool reqChannel::testConnLocked() { return probe(m_strHost, m_nPort); }

bool reqChannel::probe(const std::string& host, int port) {
  transportLog::scope toLog(m_iclient);
  std::shared_ptr<sdkSslSocket> socket;
  // Every probe that runs at once is on the list until it ends.
  releaseList::entry reached;
  try {
    socket = sdkSslSocketFactory().createSocket(host, port);
    socket->setConnTimeout(kConnectTimeoutMs);
    socket->setSendTimeout(kProbeTimeoutMs);
    socket->setRecvTimeout(kProbeTimeoutMs);
    reached = m_reach.enlist(socket);
    if (m_reach.released()) throw released();
    socket->open();
    socket->close();
    return true;
  } catch (const TTransportException& e) {
    logError("testConn %s", e.what());
  } catch (const TApplicationException& e) {
    logError("testConnApp %s", e.what());
  } catch (const std::exception& e) {
    logError("testConn %s", e.what());
  }
  if (socket) socket->close();
  return false;
}

void reqChannel::logError(const char* format, const char* text) {
  if (m_iclient != nullptr) m_iclient->loglog(enlog_err, enlogm_comm, "other", format, text);
}

}  // namespace imsdk

// reqChannel: a client's one connection to the access server for
// request-and-answer calls, the request lock that serialises its use, and
// the network commands it serves (sendReuest): the pre-login over HTTP
// (command 0) and one remote call per row of the remote-call table
// (reqCallTable.h).
//
// The stack: TLS socket (sdkSslSocket), buffered transport (8196 bytes each
// way), HTTP client posting to "/" (sdkHttpClient), the engine's binary
// protocol (limitedProtocol.h) and the generated APServiceClient. setServer
// (after a pre-login) or initThrift builds it without connecting; each
// openChannle connects when the connection is closed, has been idle for
// more than 120000 ms or was closed by the server while it was kept (so
// that a request never goes into a connection that is already gone), and
// every new connection verifies the server during
// its handshake and checks its certificate again (serverCert.h) before any
// request passes. Time-outs: connect 15000 ms, send and receive 5000 ms.
//
// Locking: every member marked IM_REQUIRES(m_reqLock) is called with the
// request lock held (CLockHelper over reqLock()), the connection's turn: the
// call's own socket and libcurl waits happen under it, nothing else does; the client object
// that client() returns is used under it and only until the next openChannle, which may
// replace it. lastCode() and testConn() take no lock of the caller's.
#ifndef IMSDK_NET_REQCHANNEL_H
#define IMSDK_NET_REQCHANNEL_H

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include <thrift/TApplicationException.h>
#include <thrift/transport/TTransportException.h>

#include "APService.h"
#include "cmd/recConfig.h"
#include "common/imTypes.h"
#include "common/threadSafety.h"
#include "core/CLocker.h"
#include "net/limitedProtocol.h"
#include "net/releaseList.h"
#include "net/reqCallTable.h"
#include "net/transport/sdkHttpClient.h"
#include "net/transport/sdkSslSocket.h"
#include "net/transport/sdkSslSocketFactory.h"

namespace imsdk {

class IClient;

class reqChannel {
 public:
  // Outcome of one remote call run through call().
  enum callResult {
    call_ok,           // the call completed and filled its result
    call_noServer,     // no stack yet (no pre-login): nothing was sent
    call_openFailed,   // no usable connection; lastCode() says why (-1, or the certificate
                       // code)
    call_transport,    // the connection failed during the call; last code -1
    call_application,  // the server answered with an exception or without a result
    call_other,        // malformed reply or any other failure while reading
    call_tooLarge,     // the request was larger than the largest reply: nothing was sent
  };

  static constexpr int64 kIdleReopenMs = 120000;
  static constexpr int kConnectTimeoutMs = 15000;
  static constexpr int kSendTimeoutMs = 5000;
  static constexpr int kRecvTimeoutMs = 5000;
  static constexpr int kProbeTimeoutMs = 10000;
  static constexpr uint32_t kBufferBytes = 8196;

  // client is used for logging only and may be null.
  explicit reqChannel(IClient* client);
  virtual ~reqChannel();

  CLocker& reqLock() IM_RETURN_CAPABILITY(m_reqLock) { return m_reqLock; }

  // Accepts and keeps nothing: the server becomes known through setServer.
  bool initialize(const std::string& host, int port);
  // The server a pre-login named; rebuilds the stack for it.
  bool setServer(const std::string& host, int port) IM_REQUIRES(m_reqLock);
  // Closes an open connection and builds a new, unconnected stack for the
  // current server; false (last code -1, logged) when no TLS context can be
  // made, and the channel then has no stack.
  bool initThrift() IM_REQUIRES(m_reqLock);
  // Makes the connection usable for one call. False when it cannot: last
  // code -1 after a connect, handshake or I/O failure, err_sdk_srvCertInvalidat
  // when the server does not authenticate (the connection is then closed).
  bool openChannle() IM_REQUIRES(m_reqLock);
  // Closes the connection (socket and TLS session) when open.
  void close() IM_REQUIRES(m_reqLock);
  // From any thread, without the request lock (the client stops): the call
  // in flight is released - its socket's name lookup, connect, handshake or
  // read ends at once, as does every probe's - and every later openChannle
  // and probe fails, until initialize.
  void release();
  // From any thread, without the request lock: the call in flight, if
  // any, ends at once (a failed call); later calls are not touched, but
  // the connection the cut reached is not to be used again (the caller
  // rebuilds the stack under the request lock).
  void cutCall();
  // True when a connection last opened (or used) at lastOpen has been idle
  // too long at now: more than kIdleReopenMs; exactly that still counts.
  static bool isIdleTooLong(int64 now, int64 lastOpen) {
    return now - lastOpen > kIdleReopenMs;
  }
  // Forgets the last open time, so that the next openChannle reconnects.
  void forgetOpenTime() IM_REQUIRES(m_reqLock);
  bool hasStack() IM_REQUIRES(m_reqLock) { return m_client != nullptr; }
  // The server the stack is built for (empty and 0 before a pre-login).
  const std::string& host() IM_REQUIRES(m_reqLock) { return m_strHost; }
  int port() IM_REQUIRES(m_reqLock) { return m_nPort; }
  bool isSocketOpen() IM_REQUIRES(m_reqLock);
  // The service client of the current stack, null without one.
  com::yox::im::ap::APServiceClient* client() IM_REQUIRES(m_reqLock) { return m_client.get(); }

  // Opens the channel and runs fn(APServiceClient&) as one remote call.
  // Every exception becomes the result (its text in *what when given); any
  // failure closes the connection, a transport failure also sets the last
  // code -1. The caller records the server's code with setLastCode. Whether
  // the request went out whole is kept for requestWentOut, whether the reply
  // came without its long texts for replyLeftOut. A request too large to
  // come back in a reply is not sent (call_tooLarge); the connection stays.
  template <class Fn>
  callResult call(Fn&& fn, std::string* what = nullptr) IM_REQUIRES(m_reqLock);

  // The result code of the latest request: 0 after a successful open, the
  // server's code once recorded, -1 after a transport failure,
  // err_sdk_srvCertInvalidat after a rejected server.
  int lastCode() const { return m_nLastCode.load(); }
  void setLastCode(int code) { m_nLastCode.store(code); }

  // Probes whether a connection to the current server can be opened, on a
  // socket of its own (connect 15000 ms, send and receive 10000 ms); the
  // stack, the last code and the open time are not touched. testConn reads
  // the server under the request lock and probes without it; testConnLocked
  // is for a caller that holds the lock.
  bool testConn() IM_EXCLUDES(m_reqLock);
  bool testConnLocked() IM_REQUIRES(m_reqLock);

  // Serves network command cmd: 1 when the call completed (result holds
  // the server's answer, whose code may still report a failure), 0 when
  // the command has no route, no server is known yet, the connection
  // cannot be opened or the call failed. Command 0 runs the pre-login
  // (request a PreloginParam, result a st_preJsonResult) unless result
  // already holds an answer, and moves the stack to the server the answer
  // names; it answers 1 when the pre-login succeeded and any server it
  // named was taken.
  int sendReuest(unsigned short cmd, void* request, void* result) IM_REQUIRES(m_reqLock);
  // Whether the latest sendReuest wrote its request whole. False when it
  // failed before that - no route, no server yet, a connection that could
  // not be opened, or a write that failed - so that the server cannot have
  // received the request.
  bool requestWentOut() IM_REQUIRES(m_reqLock) { return m_requestOut; }
  // Whether the latest call's reply was above the reading budget and was
  // read without its long texts (sdkHttpClient::textsLeftOut).
  bool replyLeftOut() IM_REQUIRES(m_reqLock) { return m_replyLeftOut; }
  // The failure that ended the latest sendReuest when no row handles it
  // itself - an exception reply (call_application) or a malformed reply or
  // other failure while reading (call_other) - with its text in *what;
  // call_ok otherwise. The connection is already closed; the caller logs
  // it and rebuilds the stack.
  callResult passedOn(std::string* what) IM_REQUIRES(m_reqLock);
  // The pre-login of command 0: finds the pre-login address, fetches and
  // parses the answer into the st_preJsonResult result through the proxy
  // last given to usePreLoginProxy (none before) and records the port that
  // answered (ld_lastPreLoginPort). False, with result unchanged, when no
  // attempt succeeded.
  bool on_preLogin(void* request, void* result) IM_REQUIRES(m_reqLock);
  // The proxy of the pre-logins that follow: the client's setting, which
  // was read before the request lock was taken (command 0's caller put it
  // into its record; the pre-login on demand reads
  // preLoginwithJson::proxySetting).
  void usePreLoginProxy(const st_netProxy& proxy) IM_REQUIRES(m_reqLock) {
    m_preLoginProxy = proxy;
  }

  reqChannel(const reqChannel&) = delete;
  reqChannel& operator=(const reqChannel&) = delete;

 private:
  void buildStack() IM_REQUIRES(m_reqLock);
  // Drops the stack (no stack: no call until the next rebuild).
  void dropStack() IM_REQUIRES(m_reqLock);
  // Whether the open connection can carry the next request as it is: open,
  // not idle too long, and not closed by the server in the meantime.
  bool keptConnectionUsable(int64 now) IM_REQUIRES(m_reqLock);
  // The failure of a call or probe made after release().
  static apache::thrift::transport::TTransportException released();
  void closeTransport() IM_REQUIRES(m_reqLock);
  callResult failed(callResult kind, const std::exception& e, std::string* what)
      IM_REQUIRES(m_reqLock);
  bool probe(const std::string& host, int port);
  void logError(const char* format, const char* text);
  // Command 0 once the answer is known.
  int preLoginAndSwitch(void* request, void* result) IM_REQUIRES(m_reqLock);
  int runRow(const callRow& row, void* request, void* result) IM_REQUIRES(m_reqLock);
  int runLogin(const callRow& row, void* request, void* result) IM_REQUIRES(m_reqLock);
  int runNotifySize(const callRow& row, void* request, void* result) IM_REQUIRES(m_reqLock);
  // Keeps an exception that the caller has to handle.
  int passOn(callResult kind, std::string what) IM_REQUIRES(m_reqLock);

  IClient* m_iclient;
  CLocker m_reqLock;
  std::string m_strHost IM_GUARDED_BY(m_reqLock);
  int m_nPort IM_GUARDED_BY(m_reqLock);
  std::atomic<int> m_nLastCode;
  int64 m_lastOpenTime IM_GUARDED_BY(m_reqLock);
  std::shared_ptr<sdkSslSocketFactory> m_factory IM_GUARDED_BY(m_reqLock);
  // Released in the reverse order: client, protocol, transport, socket.
  std::shared_ptr<sdkSslSocket> m_socket IM_GUARDED_BY(m_reqLock);
  std::shared_ptr<sdkHttpClient> m_transport IM_GUARDED_BY(m_reqLock);
  std::shared_ptr<limitedProtocolT<sdkHttpClient>> m_protocol IM_GUARDED_BY(m_reqLock);
  std::shared_ptr<com::yox::im::ap::APServiceClient> m_client IM_GUARDED_BY(m_reqLock);
  bool m_requestOut IM_GUARDED_BY(m_reqLock);
  bool m_replyLeftOut IM_GUARDED_BY(m_reqLock) = false;
  // The sockets release() reaches: the stack's (m_socketEntry) and each
  // probe's. Its own lock is taken after the request lock, or alone.
  releaseList m_reach;
  releaseList::entry m_socketEntry IM_GUARDED_BY(m_reqLock);
  callResult m_passed IM_GUARDED_BY(m_reqLock);
  std::string m_passedWhat IM_GUARDED_BY(m_reqLock);
  st_netProxy m_preLoginProxy IM_GUARDED_BY(m_reqLock);
};

template <class Fn>
reqChannel::callResult reqChannel::call(Fn&& fn, std::string* what) {
  if (!m_client) return call_noServer;
  if (!openChannle()) return call_openFailed;
  const std::shared_ptr<sdkHttpClient> transport = m_transport;
  const uint64_t written = transport->requestsWritten();
  callResult result = call_ok;
  try {
    fn(*m_client);
  } catch (const apache::thrift::transport::TTransportException& e) {
    result = transport->requestRefused() ? call_tooLarge : failed(call_transport, e, what);
  } catch (const apache::thrift::TApplicationException& e) {
    result = failed(call_application, e, what);
  } catch (const std::exception& e) {
    result = failed(call_other, e, what);
  }
  m_requestOut = transport->requestsWritten() != written;
  m_replyLeftOut = result == call_ok && transport->textsLeftOut() > 0;
  return result;
}

}  // namespace imsdk

#endif

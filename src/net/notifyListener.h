// notifyListener: one listening thread of the notification channel, with
// the connection, handler and processor it built for itself.
//
// run() polls until the channel stops or retires it:
// - each poll reopens the verified TLS connection, reports the network as
//   up, sends the cursor, stamps the heartbeat and reads one APNotify call;
//   the next poll follows 5 ms after an answer, once the handler has posted
//   it (a full "notify" channel holds the thread while the channel runs);
// - the transport's own read time-out (sslReadTimeout, 120 s) just polls
//   again; every other transport error T (TLS failures included) is
//   reported to the host as state T (T 0, of no known kind, as 3: the
//   connection ended), then: a stop (its release of the read) ends the
//   thread; no successful poll for longer than
//   the session time-out posts net_notify_error 1101 and ends it; a second
//   error without an opened connection in between ends it; otherwise the
//   thread waits 10 s (in 100 ms steps) and polls again;
// - any other failure (an exception answer, a malformed answer) closes the
//   connection and waits 10 s; when the heartbeat is older than the receive
//   time-out it first posts net_notify_error -1 and polls at once.
// The exit path closes the connection, clears the channel's run flag while
// the generation is still its own, and resets the request connection; it
// tells the host nothing more (the session stands: the check timer starts
// a listener again). A thread retired by a later start or by the end of
// its session skips the reset.
// Every record the thread posts carries the login session the channel was
// started in, and is posted only while the thread's generation is the
// channel's: nothing a stopped or retired thread receives (the end of a
// session a login replaced) reaches the "notify" worker.
#ifndef IMSDK_NET_NOTIFYLISTENER_H
#define IMSDK_NET_NOTIFYLISTENER_H

#include <exception>
#include <memory>

#include <thrift/transport/TTransportException.h>

#include "APNotify.h"
#include "aphold_types.h"
#include "common/imTypes.h"
#include "net/apNotifyClientHandler.h"
#include "net/notifyChannel.h"
#include "net/notifyConnection.h"

namespace imsdk {

class notifyListener {
 public:
  static constexpr int64 kErrorWaitMs = 10000;
  static constexpr int kWaitStepMs = 100;
  static constexpr int kNextPollMs = 5;

  notifyListener(notifyChannel& channel, const st_listenParam& param);
  ~notifyListener();

  void run();

  notifyListener(const notifyListener&) = delete;
  notifyListener& operator=(const notifyListener&) = delete;

 private:
  enum class next { poll, pollNow, wait, quit };

  next pollRound();
  next onTransportError(const apache::thrift::transport::TTransportException& e);
  next onAnswerError();
  // Waits kErrorWaitMs; false when the thread must leave instead.
  bool waitBeforePoll();
  void quit();
  bool stopped() const { return m_channel.stopRequested(m_param.generation); }

  notifyChannel& m_channel;
  st_listenParam m_param;
  std::unique_ptr<notifyConnection> m_conn;
  std::shared_ptr<com::yox::im::ap::apNotifyClientHandler> m_handler;
  std::unique_ptr<com::yox::im::ap::APNotifyProcessor> m_processor;
  com::yox::im::ap::SendEmptyRequestReq m_req;
  int64 m_sessionTimeoutMs;
  bool m_opened;
};

}  // namespace imsdk

#endif

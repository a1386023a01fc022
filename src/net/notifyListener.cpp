// notifyListener: the polling loop, its error rules, the wait and the exit
// path; see notifyListener.h.
#include "net/notifyListener.h"

#include <chrono>
#include <thread>

#include <thrift/TApplicationException.h>

#include "cmd/recScheme.h"
#include "common/lockLedger.h"
#include "common/tools.h"
#include "core/IClient.h"
#include "core/IdispatchMgr.h"
#include "core/IlocalData.h"
#include "core/errCode.h"
#include "net/notifyHost.h"

namespace imsdk {

using apache::thrift::TApplicationException;
using apache::thrift::transport::TTransportException;
using com::yox::im::ap::apNotifyClientHandler;
using com::yox::im::ap::APNotifyProcessor;

namespace {

void sleepMs(int ms) {
  lockLedger::waiting("the notification listener's pause");
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

notifyListener::notifyListener(notifyChannel& channel, const st_listenParam& param)
    : m_channel(channel),
      m_param(param),
      m_handler(std::make_shared<apNotifyClientHandler>()),
      m_sessionTimeoutMs(0),
      m_opened(false) {
  m_handler->attach(&channel, param.sessionID, channel.client());
  m_handler->stampWith(param.loginSession);
  // The thread posts only while its generation is the channel's, and a
  // full "notify" channel holds it (and with it the next poll) as long.
  m_handler->currentWhile([this] { return !stopped(); });
  m_handler->leftOutWhen([this] { return m_conn && m_conn->answerLeftOut(); });
  m_processor = std::make_unique<APNotifyProcessor>(m_handler);
  m_req.__set_sessionID(param.sessionID);
  m_req.__set_ticket(param.ticket);
  long long seconds = 0;
  IlocalData* data = channel.client()->getLData();
  if (data != nullptr) data->getLocalData(ld_sessiontimeout, seconds);
  m_sessionTimeoutMs = seconds * 1000;
}

notifyListener::~notifyListener() {}

void notifyListener::run() {
  try {
    m_conn = std::make_unique<notifyConnection>(m_param.host, m_param.port);
  } catch (const std::exception& e) {
    m_channel.log(enlog_err, "notify initListenThrift %s", e.what());
    quit();
    return;
  }
  m_channel.adoptSocket(m_conn->socket());
  m_conn->setTimeouts(notifyChannel::kConnectTimeoutMs, notifyChannel::kSendTimeoutMs,
                      notifyChannel::kRecvTimeoutMs);
  m_channel.setRecvTimeout(notifyChannel::kRecvTimeoutMs);
  m_channel.log(enlog_warn, "notify设置超时");
  m_channel.log(enlog_trace, "notify session = %s. m_strTicket = %s", rec::kMask, rec::kMask);
  for (;;) {
    if (!m_channel.isRun()) break;
    if (m_channel.m_threadindex.load() != m_param.generation) {
      m_channel.log(enlog_trace, "m_threadindex...");
      break;
    }
    // The server keeps what it is not asked for while the host is behind.
    m_channel.client()->getDispatchMgr()->holdWhileHostBehind("the push listener",
                                                              [this] { return !stopped(); });
    if (stopped()) break;
    next step = m_channel.isPulling() ? next::wait : pollRound();
    if (step == next::quit) break;
    if (step == next::wait) {
      if (!waitBeforePoll()) break;
    } else if (step == next::poll) {
      sleepMs(kNextPollMs);
    }
  }
  quit();
}

notifyListener::next notifyListener::pollRound() {
  lockLedger::waiting("the notification poll");
  try {
    m_conn->reopen();
    m_opened = true;
    // A stop that came before this connection existed released nothing.
    if (!m_channel.reportState(m_param.generation, 0)) return next::quit;
    const int64 cursor = m_channel.getNoftifyID();
    m_req.__set_notifyID(cursor);
    m_handler->expectCursor(cursor);
    m_conn->poll(m_req);
    m_channel.setLastHBTime(tools::get_Startmsec());
    m_conn->readAnswer(*m_processor);
    return next::poll;
  } catch (const sslReadTimeout&) {
    // The long poll expired without news.
    m_channel.log(enlog_warn, "notify timeout");
    return next::poll;
  } catch (const TTransportException& e) {
    return onTransportError(e);
  } catch (const TApplicationException& e) {
    m_channel.log(enlog_warn, "notify app error %s", e.what());
    return onAnswerError();
  } catch (const std::exception& e) {
    m_channel.log(enlog_warn, "notify answer error %s", e.what());
    return onAnswerError();
  }
}

notifyListener::next notifyListener::onTransportError(const TTransportException& e) {
  const int type = static_cast<int>(e.getType());
  // The error's kind is the state the host hears: the push connection
  // failed, the session stands. One of no known kind (0: the server closed
  // the connection or answered no call) is told as the connection's end,
  // since 0 reads as the channel coming up. A stopped listener's error is
  // its stop's own cut and no news.
  const int told =
      type == TTransportException::UNKNOWN ? TTransportException::END_OF_FILE : type;
  m_channel.reportState(m_param.generation, static_cast<signed char>(told));
  m_conn->close();
  m_channel.log(enlog_warn, "notify other error %d %s, %s:%d", type, e.what(),
                m_conn->socket()->getHost().c_str(), m_conn->socket()->getPort());
  // A stop ends the connect or the read it finds, and nothing follows it.
  // A connection the server closed without an answer is a failure like
  // any other: the listener polls again after its wait.
  if (stopped()) return next::quit;
  if (tools::get_Startmsec() - m_channel.getLastHBTime() > m_sessionTimeoutMs) {
    m_channel.log(enlog_warn, "biger than sessionTimeout");
    m_handler->postError(err_sessionLost);
    return next::quit;
  }
  if (!m_opened) return next::quit;
  m_opened = false;
  return next::wait;
}

notifyListener::next notifyListener::onAnswerError() {
  m_conn->close();
  if (tools::get_Startmsec() - m_channel.getLastHBTime() > m_channel.recvTimeout()) {
    m_handler->postError(err_net);
    return next::pollNow;
  }
  return next::wait;
}

bool notifyListener::waitBeforePoll() {
  const int64 start = tools::get_Startmsec();
  for (;;) {
    sleepMs(kWaitStepMs);
    if (stopped()) {
      sleepMs(kNextPollMs);
      return false;
    }
    if (tools::get_Startmsec() - start > kErrorWaitMs) {
      sleepMs(kNextPollMs);
      return true;
    }
  }
}

void notifyListener::quit() {
  if (m_conn) {
    m_conn->close();
    m_channel.dropSocket(m_conn->socket());
  }
  if (m_channel.leave(m_param.generation)) {
    m_channel.log(enlog_trace, "notify quit: the request connection is reset");
    m_channel.host()->resetReq();
  }
  m_channel.log(enlog_trace, "notify quit!!!!");
}

}  // namespace imsdk

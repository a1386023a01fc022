// pushEndpoint: long polls answered with one APNotify call each.
#include "support/pushEndpoint.h"

#include <thrift/TApplicationException.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include <memory>
#include <utility>

#include "APHold.h"
#include "APNotify.h"
#include "support/scriptedAnswer.h"
#include "support/wireReply.h"

namespace imtest {
namespace {

using apache::thrift::transport::TMemoryBuffer;

// A push connection carries one poll; a short keep-alive suffices.
constexpr int kKeepAliveSeconds = 30;

}  // namespace

// The state, hub, script and log are held by reference and must outlive the endpoint. m_idleMs is
// atomic because setIdle may change it while requests are being handled.
pushEndpoint::pushEndpoint(serviceState& state, pushHub& hub, callScript& script, callLog& log,
                           std::string certFile, std::string keyFile, int idleMs)
    : m_state(state),
      m_hub(hub),
      m_script(script),
      m_log(log),
      m_idleMs(idleMs),
      m_http(std::move(certFile), std::move(keyFile), kKeepAliveSeconds) {
  m_http.post(
      "/", [this](const httplib::Request& req, httplib::Response& res) { onPoll(req, res); });
}

void pushEndpoint::onPoll(const httplib::Request& req, httplib::Response& res) {
  callRecord poll{"push", "", 0, req.body};
  // readHead fills in the name and sequence id, so the record is logged after it. Logging comes
  // before the isCall check, so bodies that are no call are logged as well.
  const bool isCall = wireReply::readHead(req.body, poll.name, poll.seqid);
  m_log.add(poll);
  if (!isCall) {
    res.status = 400;
    return;
  }
  if (poll.name != "SendEmptyRequest") {
    res.set_content(wireReply::exception(poll.name, poll.seqid,
                                         apache::thrift::TApplicationException::UNKNOWN_METHOD,
                                         "Invalid method name: '" + poll.name + "'"),
                    scriptedAnswer::kThriftType);
    return;
  }
  // Taken only once the method name is accepted, so a call to an unknown method doesn't use up a
  // scripted rule.
  const std::optional<callRule> rule = m_script.take(poll.name);
  if (rule && !m_script.waitFor(*rule)) {
    httpEndpoint::cut(req, res);  // stopping
    return;
  }
  // Faults are settled before answer() runs, so a faulted poll never reaches the hub: its cursor
  // is not recorded and acknowledges nothing.
  if (rule && (scriptedAnswer::transportFault(*rule, req, res) ||
               scriptedAnswer::replyFault(*rule, poll.name, poll.seqid, res))) {
    return;
  }
  try {
    // answer() may block here for the whole idle time. Decoding the poll's arguments also happens
    // inside it, so a truncated body throws and ends as a 400.
    scriptedAnswer::deliver(rule, answer(poll), m_script, res);
  } catch (const std::exception&) {  // a poll cut short
    res.status = 400;
  }
}

std::string pushEndpoint::answer(const callRecord& poll) {
  const auto req = poll.args<com::yox::im::ap::APHold_SendEmptyRequest_args>().req;
  // Only a bool leaves the callback, so no account pointer is kept across the long wait below.
  const bool live = m_state.with([&](serviceData& d) {
    return d.accountOfSession(req.sessionID, req.ticket) != nullptr;
  });
  // The generated client writes into memory: its send_ methods only serialize a call, and those
  // bytes become the HTTP reply body.
  auto buffer = std::make_shared<TMemoryBuffer>();
  com::yox::im::ap::APNotifyClient client(
      std::make_shared<apache::thrift::protocol::TBinaryProtocolT<TMemoryBuffer>>(buffer));
  if (!live) {
    // The idle time is read once, when the hold begins, so a later setIdle doesn't change a poll
    // that is already waiting.
    client.send_notifyError(req.notifyID, kSessionLost);
  } else if (auto next = m_hub.hold(req.sessionID, req.notifyID, m_idleMs.load())) {
    // The notification's id goes out as the cursor; the client acknowledges it by sending that id
    // in its next poll.
    next->write(client, next->id);
  } else {
    client.send_noticeReply(req.notifyID);
  }
  return buffer->getBufferAsString();
}

}  // namespace imtest

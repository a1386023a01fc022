// serviceEndpoint: APService calls over HTTPS through the generated processor.
#include "support/serviceEndpoint.h"

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include <utility>

#include "support/scriptedAnswer.h"
#include "support/wireReply.h"

namespace imtest {
namespace {

using apache::thrift::transport::TMemoryBuffer;
using wire = apache::thrift::protocol::TBinaryProtocolT<TMemoryBuffer>;

}  // namespace

// Takes each POST through a fixed order: read the call's head, log it, look up the script's rule,
// then wait, fault, run the processor or rewrite its reply as the rule says, and deliver. The
// script and log are held by reference and the route captures this, so both must outlive the
// endpoint, which must stay where it was built.
serviceEndpoint::serviceEndpoint(std::shared_ptr<com::yox::im::ap::APServiceIf> handler,
                                 callScript& script, callLog& log, std::string certFile,
                                 std::string keyFile, int keepAliveSeconds)
    : m_processor(std::move(handler)),
      m_script(script),
      m_log(log),
      m_http(std::move(certFile), std::move(keyFile), keepAliveSeconds) {
  m_http.post(
      "/", [this](const httplib::Request& req, httplib::Response& res) { onCall(req, res); });
}

void serviceEndpoint::onCall(const httplib::Request& req, httplib::Response& res) {
  callRecord call{"service", "", 0, req.body};
  const bool isCall = wireReply::readHead(req.body, call.name, call.seqid);
  // Logged before the check, so a body that is no call leaves a record too.
  m_log.add(call);
  if (!isCall) {
    res.status = 400;
    return;
  }
  const std::optional<callRule> rule = m_script.take(call.name);
  if (rule && !rule->afterRun && !m_script.waitFor(*rule)) {
    httpEndpoint::cut(req, res);  // stopping
    return;
  }
  // A fault answers before run(), so the handler never sees the call.
  if (rule && (scriptedAnswer::transportFault(*rule, req, res) ||
               scriptedAnswer::replyFault(*rule, call.name, call.seqid, res))) {
    return;
  }
  std::string reply;
  // Without keepResult the handler is skipped and the reply holds just the code; with it the call
  // runs, its effects stay, and the code is written over the real reply.
  if (rule && rule->code && !rule->keepResult) {
    reply = wireReply::codeOnly(call.name, call.seqid, *rule->code, rule->what);
  } else if (!run(req.body, reply)) {
    res.status = 400;
    return;
  } else if (rule && rule->code) {
    reply = wireReply::overwriteCode(reply, *rule->code, rule->what);
  }
  // The handler has already run here, so its changes stand even when the connection is cut.
  if (rule && rule->afterRun && !m_script.waitFor(*rule)) {
    httpEndpoint::cut(req, res);  // stopping
    return;
  }
  scriptedAnswer::deliver(rule, std::move(reply), m_script, res);
}

bool serviceEndpoint::run(const std::string& body, std::string& reply) {
  const auto size = static_cast<int32_t>(body.size());
  // OBSERVE reads the body in place without a copy, so body must outlive the buffer.
  auto in = std::make_shared<TMemoryBuffer>(
      reinterpret_cast<uint8_t*>(const_cast<char*>(body.data())),
      static_cast<uint32_t>(body.size()), TMemoryBuffer::OBSERVE);
  auto out = std::make_shared<TMemoryBuffer>();
  // The body's size caps string and container lengths: a 40-byte body claiming a 1000-byte string
  // throws instead of allocating. Non-strict reading also accepts messages without a version
  // header.
  auto input = std::make_shared<wire>(in, size, size, false, true);
  auto output = std::make_shared<wire>(out);
  try {
    if (!m_processor.process(input, output, nullptr)) return false;
  } catch (const std::exception&) {  // the library's exceptions and allocation failures
    return false;
  }
  reply = out->getBufferAsString();
  return true;
}

}  // namespace imtest

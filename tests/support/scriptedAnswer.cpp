// scriptedAnswer: scripted faults as HTTP answers.
#include "support/scriptedAnswer.h"

#include <memory>
#include <utility>

#include <thrift/TApplicationException.h>

#include "support/httpEndpoint.h"
#include "support/wireReply.h"

namespace imtest {
namespace {

// Bytes that no binary-protocol reader takes for a message head: a version
// word of another protocol version, then noise.
const std::string& noise() {
  // The zero byte inside the literal would end a plain C-string copy early. Taking sizeof keeps
  // the bytes behind it, and the minus one drops only the closing terminator.
  static const char raw[] = "\x80\x02\x00\x02garbage\x00\xff\xfe\x13\x37not a reply";
  static const std::string bytes(raw, sizeof raw - 1);
  return bytes;
}

}  // namespace

bool scriptedAnswer::transportFault(const callRule& rule, const httplib::Request& req,
                                    httplib::Response& res) {
  switch (rule.fault) {
    case callFault::drop: httpEndpoint::cut(req, res); return true;
    case callFault::http500: res.status = 500; return true;
    case callFault::garbage:
      res.set_content(rule.body.empty() ? noise() : rule.body, kThriftType);
      return true;
    default: return false;
  }
}

bool scriptedAnswer::replyFault(const callRule& rule, const std::string& name, int32_t seqid,
                                httplib::Response& res) {
  switch (rule.fault) {
    case callFault::hugeList:
      res.set_content(wireReply::hugeList(name, seqid, rule.listField), kThriftType);
      return true;
    case callFault::exception:
      res.set_content(wireReply::exception(
                          name, seqid, apache::thrift::TApplicationException::INTERNAL_ERROR,
                          "scripted failure"),
                      kThriftType);
      return true;
    default: return false;
  }
}

void scriptedAnswer::deliver(const std::optional<callRule>& rule, std::string reply,
                             callScript& script, httplib::Response& res) {
  if (!rule || rule->trickleMs <= 0) {
    res.set_content(reply, kThriftType);
    return;
  }
  // httplib calls the provider after this function has returned, so the lambda shares ownership of
  // the body. script is held by reference only and must outlive the response.
  auto body = std::make_shared<std::string>(std::move(reply));
  const int pauseMs = rule->trickleMs;
  res.set_content_provider(
      body->size(), kThriftType,
      [body, pauseMs, &script](size_t offset, size_t, httplib::DataSink& sink) {
        // The first byte goes out at once and each later one waits first, so 5 bytes with a pause
        // of 100 ms take about 400 ms. A pause that reports false ends the answer early.
        if (offset > 0 && !script.pause(pauseMs)) return false;  // stopping
        // Hands over a single byte per call; httplib comes back with the next offset until the
        // announced size is reached.
        return sink.write(body->data() + offset, 1);
      });
}

}  // namespace imtest

// scriptedAnswer: the faults of a callRule turned into an HTTP answer. Used
// by every endpoint of the local server; the reply faults only by those
// that speak the binary protocol.
#ifndef IMTEST_SUPPORT_SCRIPTEDANSWER_H
#define IMTEST_SUPPORT_SCRIPTEDANSWER_H

#include <httplib.h>

#include <cstdint>
#include <optional>
#include <string>

#include "support/callRule.h"
#include "support/callScript.h"

namespace imtest {

class scriptedAnswer {
 public:
  static constexpr const char* kThriftType = "application/x-thrift";

  // drop, http500, garbage: answers res and returns true; false otherwise.
  static bool transportFault(const callRule& rule, const httplib::Request& req,
                             httplib::Response& res);
  // hugeList, exception: a reply to the call name/seqid; false otherwise.
  static bool replyFault(const callRule& rule, const std::string& name, int32_t seqid,
                         httplib::Response& res);
  // Answers res with reply: at once, or trickled as the rule (when there is
  // one) says, each pause a pause of script.
  static void deliver(const std::optional<callRule>& rule, std::string reply,
                      callScript& script, httplib::Response& res);
};

}  // namespace imtest

#endif

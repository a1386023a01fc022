// callRule: how the local server answers a call whose name a test scripted
// (see callScript). The fields combine: a rule may delay and then fail.
#ifndef IMTEST_SUPPORT_CALLRULE_H
#define IMTEST_SUPPORT_CALLRULE_H

#include <cstdint>
#include <optional>
#include <string>

namespace imtest {

// What goes wrong with the answer, if anything.
enum class callFault {
  none,
  drop,       // the connection closes without an answer
  http500,    // HTTP status 500 with an empty body
  garbage,    // status 200 with bytes that are no reply (body, or fixed noise)
  hugeList,   // a reply whose result announces a list of 2^31-1 elements and ends
  exception,  // an exception reply: internal error with the message "scripted failure"
};

struct callRule {
  int times = -1;   // calls it answers before it is used up; -1: every call
  int delayMs = 0;  // wait before answering (cut short when the server stops)
  // The answer waits, after any delay, until the test lets held answers go
  // (callScript::letGo), or is cut short when the server stops.
  bool held = false;
  // The delay and the hold come after the call has run: the server has done
  // what was asked (stored a message), only its answer waits.
  bool afterRun = false;
  // > 0: the reply's body goes out one byte at a time, this many
  // milliseconds apart (cut short when the server stops).
  int trickleMs = 0;
  callFault fault = callFault::none;
  // The result code the reply carries. Without keepResult the call does not
  // run and its result holds only code (and what); with keepResult the call
  // runs and only code and what of its result are overwritten.
  std::optional<int32_t> code;
  std::optional<std::string> what;
  bool keepResult = false;
  int16_t listField = 4;  // hugeList: the result field that announces the list
  std::string body;       // garbage: the bytes to send instead of the noise
};

}  // namespace imtest

#endif

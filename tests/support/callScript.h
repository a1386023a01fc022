// callScript: the rules a test sets for the answers of the local server,
// keyed by call name ("login_im", "SendEmptyRequest", "pre" for the
// pre-login request, "*" for any call without a rule of its own). Also owns
// the waits of delayed and held answers, which stop() cuts short.
#ifndef IMTEST_SUPPORT_CALLSCRIPT_H
#define IMTEST_SUPPORT_CALLSCRIPT_H

#include <condition_variable>
#include <map>
#include <optional>
#include <string>

#include "support/callRule.h"
#include "support/testMutex.h"

namespace imtest {

class callScript {
 public:
  void set(const std::string& name, callRule rule);
  // Shorthands: answer the next `times` calls of name with a result code, or
  // with a fault.
  void code(const std::string& name, int32_t code, int times = 1);
  void fault(const std::string& name, callFault fault, int times = 1);
  void delay(const std::string& name, int delayMs, int times = 1);
  // Sets rule for name with its answers held until letGo().
  void hold(const std::string& name, callRule rule);
  // Lets every held answer go, now and until the next hold().
  void letGo();
  void clear(const std::string& name);
  void clearAll();

  // The rule that answers this call of name, used up by one.
  std::optional<callRule> take(const std::string& name);

  // Waits delayMs; false when the server stopped first.
  bool pause(int delayMs);
  // Waits as rule says (its delay, then its hold); false when the server
  // stopped first.
  bool waitFor(const callRule& rule);
  // Ends every pause, now and later (the server is stopping).
  void release();
  // Allows pauses again (the server starts).
  void arm();

 private:
  std::optional<callRule> takeFrom(const std::string& key) IM_REQUIRES(m_mutex);

  testMutex m_mutex;
  std::condition_variable_any m_released;
  std::map<std::string, callRule> m_rules IM_GUARDED_BY(m_mutex);
  bool m_stopping IM_GUARDED_BY(m_mutex) = false;
  bool m_holding IM_GUARDED_BY(m_mutex) = false;
};

}  // namespace imtest

#endif

// callScript: per-call answer rules and interruptible delays and holds.
#include "support/callScript.h"

#include <chrono>
#include <utility>

#include "support/testLock.h"

namespace imtest {

// Keeps one answer rule per call name and runs the waits those rules ask for. take() hands out a
// copy of the rule and uses up one of its calls; waitFor() works from such a copy. letGo() and
// release() change a flag and wake the one condition shared by the waits, which recheck their own
// flags.
void callScript::set(const std::string& name, callRule rule) {
  testLock lock(m_mutex);
  m_rules[name] = std::move(rule);
}

void callScript::code(const std::string& name, int32_t code, int times) {
  callRule rule;
  rule.code = code;
  rule.times = times;
  set(name, std::move(rule));
}

void callScript::fault(const std::string& name, callFault fault, int times) {
  callRule rule;
  rule.fault = fault;
  rule.times = times;
  set(name, std::move(rule));
}

void callScript::delay(const std::string& name, int delayMs, int times) {
  callRule rule;
  rule.delayMs = delayMs;
  rule.times = times;
  set(name, std::move(rule));
}

void callScript::hold(const std::string& name, callRule rule) {
  rule.held = true;
  {
    testLock lock(m_mutex);
    // Raised before the rule is stored, so a call that takes the rule at once does not find the
    // hold open.
    m_holding = true;
  }
  set(name, std::move(rule));
}

void callScript::letGo() {
  {
    testLock lock(m_mutex);
    m_holding = false;
  }
  m_released.notify_all();
}

void callScript::clear(const std::string& name) {
  testLock lock(m_mutex);
  m_rules.erase(name);
}

void callScript::clearAll() {
  // Held answers wait on the flag with their own rule copy, so erasing the rules alone would not
  // free them.
  letGo();
  testLock lock(m_mutex);
  m_rules.clear();
}

std::optional<callRule> callScript::take(const std::string& name) {
  testLock lock(m_mutex);
  if (auto rule = takeFrom(name)) return rule;
  return takeFrom("*");
}

std::optional<callRule> callScript::takeFrom(const std::string& key) {
  auto it = m_rules.find(key);
  if (it == m_rules.end()) return std::nullopt;
  if (it->second.times == 0) {
    m_rules.erase(it);
    return std::nullopt;
  }
  callRule rule = it->second;
  // With times = 2 the first call leaves 1, the second reaches 0 and erases the rule; -1 is not
  // counted down.
  if (it->second.times > 0 && --it->second.times == 0) m_rules.erase(it);
  return rule;
}

bool callScript::pause(int delayMs) {
  testLock lock(m_mutex);
  // letGo() wakes this wait too, but only m_stopping ends a delay early.
  return !m_released.wait_for(lock, std::chrono::milliseconds(delayMs),
                              [this]() IM_NO_THREAD_SAFETY_ANALYSIS { return m_stopping; });
}

bool callScript::waitFor(const callRule& rule) {
  if (rule.delayMs > 0 && !pause(rule.delayMs)) return false;
  if (!rule.held) return true;
  testLock lock(m_mutex);
  m_released.wait(lock,
                  [this]() IM_NO_THREAD_SAFETY_ANALYSIS { return m_stopping || !m_holding; });
  return !m_stopping;
}

void callScript::release() {
  {
    testLock lock(m_mutex);
    m_stopping = true;
  }
  m_released.notify_all();
}

void callScript::arm() {
  testLock lock(m_mutex);
  m_stopping = false;
}

}  // namespace imtest

// callLog: ordered, thread-safe log of received calls.
#include "support/callLog.h"

#include <chrono>
#include <utility>

#include "support/testLock.h"

namespace imtest {

// Appends received calls to one mutex-guarded list and hands readers copies, so their results stay
// valid while other threads add more. add() wakes waitFor(), which recounts the matching names
// under the same lock.
void callLog::add(callRecord record) {
  // Stamped before the lock is taken, so two threads adding at once can end up in the list in the
  // opposite order of their times.
  record.arrived = std::chrono::steady_clock::now();
  {
    testLock lock(m_mutex);
    m_calls.push_back(std::move(record));
  }
  m_added.notify_all();
}

void callLog::clear() {
  testLock lock(m_mutex);
  std::vector<callRecord>().swap(m_calls);  // its memory too (the soak measures it)
}

std::vector<callRecord> callLog::calls() {
  testLock lock(m_mutex);
  return m_calls;
}

std::vector<callRecord> callLog::calls(const std::string& name) {
  testLock lock(m_mutex);
  std::vector<callRecord> out;
  for (const auto& c : m_calls) {
    if (c.name == name) out.push_back(c);
  }
  return out;
}

size_t callLog::count(const std::string& name) {
  testLock lock(m_mutex);
  return countLocked(name);
}

std::vector<std::string> callLog::names() {
  testLock lock(m_mutex);
  std::vector<std::string> out;
  out.reserve(m_calls.size());
  for (const auto& c : m_calls) out.push_back(c.name);
  return out;
}

size_t callLog::size() {
  testLock lock(m_mutex);
  return m_calls.size();
}

bool callLog::waitFor(const std::string& name, size_t n, int timeoutMs) {
  testLock lock(m_mutex);
  // The count is checked before the first sleep, so calls logged earlier satisfy it: with two
  // there and n = 2 it returns at once.
  return m_added.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [&]()
                              IM_NO_THREAD_SAFETY_ANALYSIS { return countLocked(name) >= n; });
}

size_t callLog::countLocked(const std::string& name) {
  size_t n = 0;
  for (const auto& c : m_calls) n += c.name == name ? 1 : 0;
  return n;
}

}  // namespace imtest

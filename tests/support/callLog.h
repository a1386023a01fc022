// callLog: the ordered log of every call the local server received, on the
// service and push endpoints alike. Thread-safe; tests read copies.
#ifndef IMTEST_SUPPORT_CALLLOG_H
#define IMTEST_SUPPORT_CALLLOG_H

#include <condition_variable>
#include <cstddef>
#include <string>
#include <vector>

#include "support/callRecord.h"
#include "support/testMutex.h"

namespace imtest {

class callLog {
 public:
  void add(callRecord record);
  void clear();

  std::vector<callRecord> calls();
  // The calls of one name, in order.
  std::vector<callRecord> calls(const std::string& name);
  size_t count(const std::string& name);
  // Names of all calls, in order.
  std::vector<std::string> names();
  // Calls logged so far (nothing copied).
  size_t size();

  // Waits until at least n calls of the name were logged; false when
  // timeoutMs passed first.
  bool waitFor(const std::string& name, size_t n, int timeoutMs);

 private:
  size_t countLocked(const std::string& name) IM_REQUIRES(m_mutex);

  testMutex m_mutex;
  std::condition_variable_any m_added;
  std::vector<callRecord> m_calls IM_GUARDED_BY(m_mutex);
};

}  // namespace imtest

#endif

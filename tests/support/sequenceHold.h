// sequenceHold: a task that holds a user's store sequence until the test
// lets it go, so that what is queued behind it is neither run nor decided
// meanwhile. A hang check ends it after far longer than any test waits.
#ifndef IMSDK_TESTS_SUPPORT_SEQUENCEHOLD_H
#define IMSDK_TESTS_SUPPORT_SEQUENCEHOLD_H

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "dbMgr/storeSequence.h"

namespace imtest {

class sequenceHold {
 public:
  bool hold(imsdk::storeSequence& sequence) {
    return sequence.post([this] {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_holding = true;
      m_changed.notify_all();
      m_timedOut =
          !m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_go; });
      m_holding = false;
      return true;
    });
  }
  void letGo() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_go = true;
    m_changed.notify_all();
  }
  // Waits, bounded by the hang check, until the task runs; then whether it
  // runs and has not been let go. A posted hold may still be queued behind
  // earlier tasks when the test asks.
  bool holding() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_holding || m_go; });
    return m_holding && !m_go;
  }
  bool timedOut() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_timedOut;
  }
  ~sequenceHold() { letGo(); }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_holding = false;
  bool m_go = false;
  bool m_timedOut = false;
};

}  // namespace imtest

#endif  // IMSDK_TESTS_SUPPORT_SEQUENCEHOLD_H

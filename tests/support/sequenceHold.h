// sequenceHold: a task that holds a user's store sequence until the test
// lets it go, so that what is queued behind it is neither run nor decided
// meanwhile. A hang check ends it after far longer than any test waits.
// The task shares its state with the object, so a hold that outlives the
// object (a case that ended early) is let go and touches nothing freed.
#ifndef IMSDK_TESTS_SUPPORT_SEQUENCEHOLD_H
#define IMSDK_TESTS_SUPPORT_SEQUENCEHOLD_H

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "dbMgr/storeSequence.h"

namespace imtest {

class sequenceHold {
 public:
  sequenceHold() : m_state(std::make_shared<state>()) {}
  ~sequenceHold() { letGo(); }

  bool hold(imsdk::storeSequence& sequence) {
    std::shared_ptr<state> s = m_state;
    return sequence.post([s] {
      std::unique_lock<std::mutex> lock(s->mutex);
      s->holding = true;
      s->changed.notify_all();
      s->timedOut =
          !s->changed.wait_for(lock, std::chrono::seconds(30), [&] { return s->go; });
      s->holding = false;
      return true;
    });
  }
  void letGo() {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->go = true;
    m_state->changed.notify_all();
  }
  // Waits, bounded by the hang check, until the task runs; then whether it
  // runs and has not been let go. A posted hold may still be queued behind
  // earlier tasks when the test asks.
  bool holding() {
    std::unique_lock<std::mutex> lock(m_state->mutex);
    m_state->changed.wait_for(lock, std::chrono::seconds(30),
                              [this] { return m_state->holding || m_state->go; });
    return m_state->holding && !m_state->go;
  }
  bool timedOut() {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->timedOut;
  }

  sequenceHold(const sequenceHold&) = delete;
  sequenceHold& operator=(const sequenceHold&) = delete;

 private:
  struct state {
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool go = false;
    bool timedOut = false;
  };
  std::shared_ptr<state> m_state;
};

}  // namespace imtest

#endif  // IMSDK_TESTS_SUPPORT_SEQUENCEHOLD_H

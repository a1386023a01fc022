// syncGate: keeps the user's files open while the synchronisation after a
// login uses them. The synchronisation runs between enter() and leave();
// whoever closes the files calls closeAndWait() first, which asks the
// running synchronisation to stop at its next step and waits until it has
// left. A synchronisation that has not entered when the files close does
// not start: the gate stays shut until the next login opens it. A new
// gate is open. A client that stops shuts it for good without waiting
// (shutForStop): the running synchronisation stops at its next step while
// the client's channels drain, and no later login opens it again.
#ifndef IMSDK_LOGIC_SYNCGATE_H
#define IMSDK_LOGIC_SYNCGATE_H

#include <condition_variable>
#include <thread>

#include "common/threadSafety.h"
#include "core/CLocker.h"

namespace imsdk {

class syncGate {
 public:
  syncGate() = default;
  syncGate(const syncGate&) = delete;
  syncGate& operator=(const syncGate&) = delete;

  // A login whose files are open lets the next synchronisation in.
  void open();
  // True when the calling thread may synchronise now; it must leave().
  bool enter();
  void leave();
  // True while a synchronisation runs and the files are to close: it stops
  // at its next step. False outside a synchronisation.
  bool stopping();
  // Shuts the gate and waits for a running synchronisation to leave. From
  // the synchronising thread itself it only shuts the gate.
  void closeAndWait();
  // Shuts the gate for good and returns at once; closeAndWait still waits
  // for a running synchronisation.
  void shutForStop();

  // enter() and leave() over a scope.
  class pass {
   public:
    explicit pass(syncGate& gate) : m_gate(gate), m_entered(gate.enter()) {}
    ~pass() {
      if (m_entered) m_gate.leave();
    }
    bool entered() const { return m_entered; }
    pass(const pass&) = delete;
    pass& operator=(const pass&) = delete;

   private:
    syncGate& m_gate;
    bool m_entered;
  };

 private:
  CLocker m_lock;
  std::condition_variable_any m_left;
  bool m_open IM_GUARDED_BY(m_lock) = true;
  bool m_stopped IM_GUARDED_BY(m_lock) = false;
  bool m_running IM_GUARDED_BY(m_lock) = false;
  std::thread::id m_runner IM_GUARDED_BY(m_lock);
};

}  // namespace imsdk

#endif

// stopSignal: the client's stop as the logic manager's handlers see it: a
// flag raised once and never lowered, and a pause that ends as soon as it
// is raised, so that a handler that waits out a moment of its own never
// holds the stop back.
#ifndef IMSDK_LOGIC_STOPSIGNAL_H
#define IMSDK_LOGIC_STOPSIGNAL_H

#include <atomic>
#include <condition_variable>

#include "common/imTypes.h"
#include "core/CLocker.h"

namespace imsdk {

class stopSignal {
 public:
  stopSignal() = default;
  stopSignal(const stopSignal&) = delete;
  stopSignal& operator=(const stopSignal&) = delete;

  // From any thread; ends every pause under way.
  void raise();
  bool raised() const { return m_raised.load(); }
  // Waits ms milliseconds of real time, holding no engine lock; false (at
  // once) when the stop is raised before or during the wait.
  bool pause(int32 ms);

 private:
  CLocker m_lock;
  std::condition_variable_any m_wake;
  // Raised under m_lock, so that a pause cannot miss it between its look
  // and its wait; read without it.
  std::atomic<bool> m_raised{false};
};

}  // namespace imsdk

#endif

// waitUntil: the tests' bounded wait for an event that another thread
// brings about.
#ifndef IMTEST_SUPPORT_WAITUNTIL_H
#define IMTEST_SUPPORT_WAITUNTIL_H

#include <chrono>
#include <functional>
#include <thread>

namespace imtest {

// Polls pred every 10 ms for up to ms milliseconds (real time); pred's
// last answer.
inline bool waitUntil(const std::function<bool()>& pred, int ms = 10000) {
  for (int waited = 0; waited < ms; waited += 10) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pred();
}

}  // namespace imtest

#endif

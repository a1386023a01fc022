// holdPlugin: a plug-in of the tests' own, registered with a client's slot
// directly, that holds the client's "request" worker so that its ring
// fills: command kHold stays in onRequest until release(); kTake is taken
// and dropped. Neither has a record.
#ifndef IMSDK_TESTS_CORE_HOLDPLUGIN_H
#define IMSDK_TESTS_CORE_HOLDPLUGIN_H

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "core/IPluginSlot.h"
#include "core/dispatchMgr.h"
#include "core/torvane.h"
#include "support/quietPlugin.h"

class holdPlugin : public imtest::quietPlugin {
 public:
  static constexpr unsigned short kHold = 600, kTake = 601;

  std::string getName() override { return "holdtestplugin"; }
  bool onRequest(unsigned short cmd, void*, unsigned int) override {
    if (cmd == kTake) return true;
    if (cmd != kHold) return false;
    std::unique_lock<std::mutex> g(m_lock);
    m_holding = true;
    m_changed.notify_all();
    m_changed.wait(g, [&] { return m_released; });
    return true;
  }
  void getCmdRange(imsdk::st_msgRange& range) override { range = {kHold, kTake}; }

  // Registers with the slot of client id and holds its "request" worker:
  // true once it holds.
  bool regAndHold(imsdk::IPluginSlot* slot, int id) {
    return slot->regPlugin(this) && sendRequest(id, kHold, nullptr, 0, nullptr) > 0 &&
           waitHolding();
  }
  // regAndHold, then fills the ring behind the worker: true when the ring
  // is full.
  bool holdFull(imsdk::IPluginSlot* slot, int id) {
    if (!regAndHold(slot, id)) return false;
    int queued = 0;
    while (sendRequest(id, kTake, nullptr, 0, nullptr) > 0) queued++;
    return queued == imsdk::dispatchMgr::kRingSize;
  }
  bool waitHolding() {
    std::unique_lock<std::mutex> g(m_lock);
    return m_changed.wait_for(g, std::chrono::seconds(10), [&] { return m_holding; });
  }
  void release() {
    {
      std::lock_guard<std::mutex> g(m_lock);
      m_released = true;
    }
    m_changed.notify_all();
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_holding = false;
  bool m_released = false;
};

#endif

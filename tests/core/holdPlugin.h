// holdPlugin: a plug-in of the tests' own, registered with a client's slot
// directly, that holds the client's workers where a test needs them to
// stand still: command kHold stays in the "request" worker's onRequest
// until release(), so that its ring fills; kHoldDb goes on to "dataBase"
// and stays in that worker's onDb until release(); once holdFilesOpening()
// was called, the opening of a user's files (the slot's initPluginDb)
// stays until release(). kTake is taken and dropped. None has a record.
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
  static constexpr unsigned short kHold = 600, kTake = 601, kHoldDb = 602;

  std::string getName() override { return "holdtestplugin"; }
  void setPlugSlot(imsdk::IPluginSlot* slot) override { m_slot = slot; }
  bool onRequest(unsigned short cmd, void*, unsigned int) override {
    if (cmd == kTake) return true;
    if (cmd == kHoldDb) {
      m_slot->sendtoDb(static_cast<short>(kHoldDb), nullptr, 0, false);
      return true;
    }
    if (cmd != kHold) return false;
    holdHere(m_holding);
    return true;
  }
  bool onDb(unsigned short cmd, void*, unsigned int) override {
    if (cmd != kHoldDb) return false;
    holdHere(m_holdingDb);
    return true;
  }
  void initPluginDb(bool) override {
    bool hold;
    {
      std::lock_guard<std::mutex> g(m_lock);
      hold = m_holdFiles;
    }
    if (hold) holdHere(m_holdingFiles);
  }
  void getCmdRange(imsdk::st_msgRange& range) override { range = {kHold, kHoldDb}; }

  // Registers with the slot of client id and holds its "request" worker:
  // true once it holds.
  bool regAndHold(imsdk::IPluginSlot* slot, int id) {
    return slot->regPlugin(this) && sendRequest(id, kHold, nullptr, 0, nullptr) > 0 &&
           waitHolding(m_holding, 1);
  }
  // regAndHold, then fills the ring behind the worker: true when the ring
  // is full.
  bool holdFull(imsdk::IPluginSlot* slot, int id) {
    if (!regAndHold(slot, id)) return false;
    int queued = 0;
    while (sendRequest(id, kTake, nullptr, 0, nullptr) > 0) queued++;
    return queued == imsdk::dispatchMgr::kRingSize;
  }
  // Registers with the slot of client id and holds its "dataBase" workers
  // (workers of them): true once they all hold.
  bool regAndHoldDb(imsdk::IPluginSlot* slot, int id, int workers) {
    if (!slot->regPlugin(this)) return false;
    for (int i = 0; i < workers; i++)
      if (sendRequest(id, kHoldDb, nullptr, 0, nullptr) <= 0) return false;
    return waitHolding(m_holdingDb, workers);
  }
  // Registers with the slot: the next opening of a user's files holds.
  bool holdFilesOpening(imsdk::IPluginSlot* slot) {
    std::lock_guard<std::mutex> g(m_lock);
    m_holdFiles = true;
    return slot->regPlugin(this);
  }
  // Waits (10 s at most) until the opening of a user's files holds.
  bool waitFilesHeld() { return waitHolding(m_holdingFiles, 1); }
  void release() {
    {
      std::lock_guard<std::mutex> g(m_lock);
      m_released = true;
    }
    m_changed.notify_all();
  }

 private:
  void holdHere(int& count) {
    std::unique_lock<std::mutex> g(m_lock);
    count++;
    m_changed.notify_all();
    m_changed.wait(g, [&] { return m_released; });
  }
  bool waitHolding(int& count, int n) {
    std::unique_lock<std::mutex> g(m_lock);
    return m_changed.wait_for(g, std::chrono::seconds(10), [&] { return count >= n; });
  }

  imsdk::IPluginSlot* m_slot = nullptr;
  std::mutex m_lock;
  std::condition_variable m_changed;
  int m_holding = 0;
  int m_holdingDb = 0;
  int m_holdingFiles = 0;
  bool m_holdFiles = false;
  bool m_released = false;
};

#endif

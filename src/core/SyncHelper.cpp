// SyncHelper: the registry of synchronous waits. The copy into a waiter's
// record happens under the lock, so a waiter that timed out and returned
// its record to the host can no longer be written to; the wake-up is fired
// after the lock is released, so the woken caller does not queue for it.
#include "core/SyncHelper.h"

#include <algorithm>
#include <chrono>
#include <iterator>

#include "cmd/cmdCatalog.h"
#include "cmd/cmdTable.h"
#include "cmd/recBase.h"
#include "common/lockLedger.h"
#include "core/CLockHelper.h"

namespace imsdk {

SyncHelper::SyncHelper() : m_timeoutMs(kDefaultTimeoutMs) {}

SyncHelper* SyncHelper::instance() {
  static SyncHelper helper;
  return &helper;
}

bool SyncHelper::waitsForAnswer(long long cmd) {
  // File transfers bound a stall themselves and may well run longer than
  // the time-out of other commands: their wait ends only with their answer.
  return cmd >= 0 && cmd < logic_cmd_max &&
         cmdIsFileTransfer(static_cast<unsigned short>(cmd));
}

void SyncHelper::init(int id) {
  CLockHelper guard(&m_lock, true);
  if (id > 0 && static_cast<size_t>(id) > m_waits.size()) m_waits.resize(id);
}

SyncHelper::waitMap* SyncHelper::mapOf(int id) {
  if (id <= 0 || static_cast<size_t>(id) > m_waits.size()) return nullptr;
  return &m_waits[id - 1];
}

std::promise<void> SyncHelper::takeWake(waiter& w) {
  w.woken = true;
  return std::move(w.wake);
}

bool SyncHelper::regist(long long cmd, int id, int64 localID, _sdkrespcmd_base* result) {
  CLockHelper guard(&m_lock, true);
  waitMap* waits = mapOf(id);
  if (waits == nullptr || result == nullptr) return false;
  auto made = waits->try_emplace(key(cmd, localID));
  if (!made.second) return false;
  waiter& w = made.first->second;
  w.result = result;
  w.answered = false;
  w.woken = false;
  w.woke = w.wake.get_future();
  return true;
}

void SyncHelper::withdraw(long long cmd, int id, int64 localID) {
  CLockHelper guard(&m_lock, true);
  if (waitMap* waits = mapOf(id)) waits->erase(key(cmd, localID));
}

bool SyncHelper::wait(long long cmd, int id, int64 localID) {
  lockLedger::waiting("SyncHelper::wait");
  std::future<void> woke;
  int timeoutMs = 0;
  {
    CLockHelper guard(&m_lock, true);
    waitMap* waits = mapOf(id);
    if (waits == nullptr) return false;
    auto it = waits->find(key(cmd, localID));
    if (it == waits->end()) return false;
    woke = std::move(it->second.woke);
    timeoutMs = m_timeoutMs;
  }
  if (woke.valid()) {
    if (waitsForAnswer(cmd))
      woke.wait();
    else
      woke.wait_for(std::chrono::milliseconds(timeoutMs));
  }
  CLockHelper guard(&m_lock, true);
  waitMap* waits = mapOf(id);
  if (waits == nullptr) return false;
  auto it = waits->find(key(cmd, localID));
  if (it == waits->end()) return false;
  const bool answered = it->second.answered;
  waits->erase(it);
  return answered;
}

bool SyncHelper::deliver(long long cmd, int id, _sdkrespcmd_base* resp) {
  std::promise<void> wake;
  {
    CLockHelper guard(&m_lock, true);
    waitMap* waits = mapOf(id);
    if (waits == nullptr || resp == nullptr) return false;
    auto it = waits->find(key(cmd, resp->localID));
    if (it == waits->end() || it->second.woken) return false;
    it->second.result->copyfrom(resp);
    it->second.answered = true;
    wake = takeWake(it->second);
  }
  wake.set_value();
  return true;
}

bool SyncHelper::continues(long long cmd, int id, int64 localID) {
  std::promise<void> wake;
  {
    CLockHelper guard(&m_lock, true);
    waitMap* waits = mapOf(id);
    if (waits == nullptr) return false;
    auto it = waits->find(key(cmd, localID));
    if (it == waits->end() || it->second.woken) return false;
    it->second.answered = true;
    wake = takeWake(it->second);
  }
  wake.set_value();
  return true;
}

void SyncHelper::cancel(int id) {
  std::vector<std::promise<void>> wakes;
  {
    CLockHelper guard(&m_lock, true);
    waitMap* waits = mapOf(id);
    if (waits == nullptr) return;
    for (auto& e : *waits)
      if (!e.second.woken) wakes.push_back(takeWake(e.second));
  }
  for (auto& w : wakes) w.set_value();
}

void* SyncHelper::getData(long long cmd, int id, int64 localID) {
  CLockHelper guard(&m_lock, true);
  waitMap* waits = mapOf(id);
  if (waits == nullptr) return nullptr;
  auto it = waits->find(key(cmd, localID));
  return it == waits->end() ? nullptr : it->second.result;
}

size_t SyncHelper::waiting(int id) {
  CLockHelper guard(&m_lock, true);
  waitMap* waits = mapOf(id);
  return waits == nullptr ? 0 : waits->size();
}

void SyncHelper::setTimeoutMs(int ms) {
  CLockHelper guard(&m_lock, true);
  m_timeoutMs = ms;
}

int SyncHelper::getTimeoutMs() {
  CLockHelper guard(&m_lock, true);
  return m_timeoutMs;
}

}  // namespace imsdk

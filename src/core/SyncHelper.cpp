// SyncHelper: the registry of synchronous waits. The copy into a waiter's
// record happens under the lock, so a waiter that timed out and returned
// its record to the host can no longer be written to.
#include "core/SyncHelper.h"

#include <chrono>

#include "cmd/recBase.h"

namespace imsdk {

SyncHelper::SyncHelper() : m_timeoutMs(kDefaultTimeoutMs) {}

SyncHelper* SyncHelper::instance() {
  static SyncHelper helper;
  return &helper;
}

void SyncHelper::init(int id) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (id > 0 && static_cast<size_t>(id) > m_waits.size()) m_waits.resize(id);
}

SyncHelper::waitMap* SyncHelper::mapOf(int id) {
  if (id <= 0 || static_cast<size_t>(id) > m_waits.size()) return nullptr;
  return &m_waits[id - 1];
}

bool SyncHelper::regist(long long cmd, int id, int64 localID, _sdkrespcmd_base* result) {
  std::lock_guard<std::mutex> guard(m_lock);
  waitMap* waits = mapOf(id);
  if (waits == nullptr || result == nullptr) return false;
  return waits->emplace(key(cmd, localID), waiter{result, false}).second;
}

void SyncHelper::withdraw(long long cmd, int id, int64 localID) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (waitMap* waits = mapOf(id)) waits->erase(key(cmd, localID));
}

bool SyncHelper::wait(long long cmd, int id, int64 localID) {
  std::unique_lock<std::mutex> guard(m_lock);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timeoutMs);
  auto answered = [&] {
    waitMap* waits = mapOf(id);
    if (waits == nullptr) return true;
    auto it = waits->find(key(cmd, localID));
    return it == waits->end() || it->second.answered;
  };
  bool done = m_answered.wait_until(guard, deadline, answered);
  waitMap* waits = mapOf(id);
  if (waits == nullptr) return false;
  auto it = waits->find(key(cmd, localID));
  if (it == waits->end()) return false;
  done = done && it->second.answered;
  waits->erase(it);
  return done;
}

bool SyncHelper::deliver(long long cmd, int id, _sdkrespcmd_base* resp) {
  std::lock_guard<std::mutex> guard(m_lock);
  waitMap* waits = mapOf(id);
  if (waits == nullptr || resp == nullptr) return false;
  auto it = waits->find(key(cmd, resp->localID));
  if (it == waits->end() || it->second.answered) return false;
  it->second.result->copyfrom(resp);
  it->second.answered = true;
  m_answered.notify_all();
  return true;
}

bool SyncHelper::continues(long long cmd, int id, int64 localID) {
  std::lock_guard<std::mutex> guard(m_lock);
  waitMap* waits = mapOf(id);
  if (waits == nullptr) return false;
  auto it = waits->find(key(cmd, localID));
  if (it == waits->end() || it->second.answered) return false;
  it->second.answered = true;
  m_answered.notify_all();
  return true;
}

void* SyncHelper::getData(long long cmd, int id, int64 localID) {
  std::lock_guard<std::mutex> guard(m_lock);
  waitMap* waits = mapOf(id);
  if (waits == nullptr) return nullptr;
  auto it = waits->find(key(cmd, localID));
  return it == waits->end() ? nullptr : it->second.result;
}

size_t SyncHelper::waiting(int id) {
  std::lock_guard<std::mutex> guard(m_lock);
  waitMap* waits = mapOf(id);
  return waits == nullptr ? 0 : waits->size();
}

void SyncHelper::setTimeoutMs(int ms) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_timeoutMs = ms;
}

int SyncHelper::getTimeoutMs() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_timeoutMs;
}

}  // namespace imsdk

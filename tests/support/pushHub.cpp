// pushHub: per-session notification queues and held long polls.
#include "support/pushHub.h"

#include <chrono>
#include <utility>

#include "support/testLock.h"

namespace imtest {

// try_emplace leaves an existing box alone, so opening a session twice keeps its queue and cursor.
void pushHub::open(int64_t sessionID) {
  testLock lock(m_mutex);
  m_boxes.try_emplace(sessionID);
}

void pushHub::close(int64_t sessionID) {
  {
    testLock lock(m_mutex);
    m_boxes.erase(sessionID);
  }
  // Held polls look the session up again when woken, find it gone and end without a delivery.
  m_changed.notify_all();
}

int64_t pushHub::queue(int64_t sessionID, std::string name, writer write) {
  int64_t id = 0;
  {
    testLock lock(m_mutex);
    sessionBox* box = find(sessionID);
    if (box == nullptr) return 0;
    // The id is drawn and the entry appended under one lock, which keeps each queue in ascending
    // order; hold() and firstAfter() depend on that.
    id = m_nextID++;
    box->queue.push_back(delivery{id, std::move(name), std::move(write)});
  }
  // All sessions share one condition variable, so notify_one could wake a poll of another session
  // and leave the right one asleep.
  m_changed.notify_all();
  return id;
}

int64_t pushHub::pending(int64_t sessionID, int64_t cursor) {
  testLock lock(m_mutex);
  sessionBox* box = find(sessionID);
  if (box == nullptr) return -1;
  int64_t n = 0;
  // Counts without dropping anything: with ids 101 and 102 queued, cursor 101 gives 1.
  for (const auto& d : box->queue) n += d.id > cursor ? 1 : 0;
  return n;
}

int64_t pushHub::lastCursor(int64_t sessionID) {
  testLock lock(m_mutex);
  sessionBox* box = find(sessionID);
  return box == nullptr ? -1 : box->cursor;
}

int pushHub::held(int64_t sessionID) {
  testLock lock(m_mutex);
  sessionBox* box = find(sessionID);
  return box == nullptr ? 0 : box->held;
}

std::optional<pushHub::delivery> pushHub::hold(int64_t sessionID, int64_t cursor, int idleMs) {
  testLock lock(m_mutex);
  sessionBox* box = find(sessionID);
  if (box == nullptr || m_stopping) return std::nullopt;
  box->cursor = cursor;
  while (!box->queue.empty() && box->queue.front().id <= cursor) box->queue.pop_front();
  ++box->held;
  // The condition is tested before sleeping, so a notification that is already queued answers at
  // once. The lock is released while waiting, which lets queue() and close() get in, and is held
  // again whenever the condition runs.
  m_changed.wait_for(lock, std::chrono::milliseconds(idleMs),
                     [&]() IM_NO_THREAD_SAFETY_ANALYSIS {
                       return m_stopping || find(sessionID) == nullptr ||
                              firstAfter(sessionID, cursor) != nullptr;
                     });
  box = find(sessionID);  // the session may have closed meanwhile
  if (box == nullptr) return std::nullopt;
  --box->held;
  // Stopping wins over a queued notification, which stays in its box.
  const delivery* next = m_stopping ? nullptr : firstAfter(sessionID, cursor);
  if (next == nullptr) return std::nullopt;
  // Returned as a copy, because the queue entry may disappear as soon as the lock is released.
  return *next;
}

void pushHub::shutdown() {
  {
    testLock lock(m_mutex);
    m_stopping = true;
  }
  m_changed.notify_all();
}

void pushHub::arm() {
  testLock lock(m_mutex);
  m_stopping = false;
}

pushHub::sessionBox* pushHub::find(int64_t sessionID) {
  auto it = m_boxes.find(sessionID);
  return it == m_boxes.end() ? nullptr : &it->second;
}

// Ids ascend, so the first match is the oldest unacknowledged one. The pointer is valid only while
// the lock is held.
const pushHub::delivery* pushHub::firstAfter(int64_t sessionID, int64_t cursor) {
  sessionBox* box = find(sessionID);
  if (box == nullptr) return nullptr;
  for (const auto& d : box->queue) {
    if (d.id > cursor) return &d;
  }
  return nullptr;
}

}  // namespace imtest

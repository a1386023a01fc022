// The monotonic clock's test offset and the listeners of its moves; one of
// each per copy of the utilities.
#include "common/clockOffset.h"
#include "common/processWide.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace imsdk {
namespace clockOffset {
namespace {

std::atomic<int64> g_offset{0};

struct listenerTable {
  std::mutex lock;
  std::vector<std::pair<listener, void*>> entries;
};

// Process-wide: outlives every static sleeper.
listenerTable& listeners() { return processWide<listenerTable>(); }

void moved() {
  listenerTable& table = listeners();
  std::lock_guard<std::mutex> guard(table.lock);
  for (const auto& entry : table.entries) entry.first(entry.second);
}

}  // namespace

void advance(int64 ms) {
  g_offset.fetch_add(ms, std::memory_order_relaxed);
  moved();
}

void reset() {
  g_offset.store(0, std::memory_order_relaxed);
  moved();
}

int64 current() { return g_offset.load(std::memory_order_relaxed); }

void subscribe(listener fn, void* context) {
  listenerTable& table = listeners();
  std::lock_guard<std::mutex> guard(table.lock);
  table.entries.emplace_back(fn, context);
}

void unsubscribe(listener fn, void* context) {
  listenerTable& table = listeners();
  std::lock_guard<std::mutex> guard(table.lock);
  auto& e = table.entries;
  e.erase(std::remove(e.begin(), e.end(), std::make_pair(fn, context)), e.end());
}

}  // namespace clockOffset
}  // namespace imsdk

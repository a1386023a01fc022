// The monotonic clock's test offset; one atomic per copy of the utilities.
#include "common/clockOffset.h"

#include <atomic>

namespace imsdk {
namespace clockOffset {
namespace {
std::atomic<int64> g_offset{0};
}

void advance(int64 ms) { g_offset.fetch_add(ms, std::memory_order_relaxed); }
void reset() { g_offset.store(0, std::memory_order_relaxed); }
int64 current() { return g_offset.load(std::memory_order_relaxed); }

}  // namespace clockOffset
}  // namespace imsdk

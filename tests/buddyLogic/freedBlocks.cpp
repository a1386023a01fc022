// freedBlocks: every form of the program's operator new and delete, over
// malloc and free, with the watch on released blocks.
#include "freedBlocks.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Null while no watch runs. Only the pointer is kept, so the characters stay the caller's.
std::atomic<const char*> g_text{nullptr};
std::atomic<size_t> g_found{0};

// malloc may answer a size of zero with null, which takeOrThrow would report as exhausted memory;
// asking for one byte avoids that.
void* take(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }

void* takeOrThrow(std::size_t size) {
  if (void* p = take(size)) return p;
  throw std::bad_alloc();
}

void release(void* p) {
  const char* text = g_text.load(std::memory_order_acquire);
  // The search has to come before free. It covers the block's usable size, which can exceed the
  // size asked for, and a block counts once however often it holds the text.
  if (p != nullptr && text != nullptr &&
      memmem(p, malloc_usable_size(p), text, strlen(text)) != nullptr)
    g_found++;
  std::free(p);
}

}  // namespace

namespace freedBlocks {

void watch(const char* text) {
  // Zeroed before the text is published, so a release that already sees the new text is not wiped
  // from the count.
  g_found = 0;
  g_text.store(text, std::memory_order_release);
}

size_t stop() {
  g_text.store(nullptr, std::memory_order_release);
  return g_found.load();
}

}  // namespace freedBlocks

void* operator new(std::size_t size) { return takeOrThrow(size); }
void* operator new[](std::size_t size) { return takeOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return take(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return take(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

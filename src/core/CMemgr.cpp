// CMemgr: size classes of recycled blocks plus a list of large buffers.
#include "core/CMemgr.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <new>

#include "core/CLockHelper.h"

using imsdk::CLocker;
using imsdk::CLockHelper;

namespace {

// Block size of each class; a request goes to the first class that fits it.
// Class 7 is 1204 bytes, not 1024: senders size their messages by it.
const int kBlockSizes[] = {8, 16, 32, 64, 128, 256, 512, 1204, 2048, 4096, 8192};

}  // namespace

// ---- one size class ------------------------------------------------------

CMemgr::tag_memgr::tag_memgr(int size)
    : m_free(nullptr),
      m_back(nullptr),
      m_stride(static_cast<int>((size + alignof(std::max_align_t) - 1) /
                                alignof(std::max_align_t) * alignof(std::max_align_t))),
      m_total(0),
      m_lock(new CLocker),
      m_nOut(0),
      m_nChunks(0),
      m_chunks() {}

CMemgr::tag_memgr::~tag_memgr() {
  const int chunks = m_nChunks.load(std::memory_order_acquire);
  // Data and bookkeeping are separate arrays, so each published chunk gives up two. Blocks still
  // out go with it.
  for (int i = 0; i < chunks; ++i) {
    delete[] m_chunks[i].data;
    delete[] m_chunks[i].blocks;
  }
  delete m_lock;
}

// Runs without the class lock: the acquire load of m_nChunks guarantees that each chunk below the
// count is seen complete. Newest chunks are tried first. With a stride of 16, offset 32 yields
// block 2, while offset 40 lies inside a block and yields null; no other chunk can contain that
// address, so the search stops.
CMemgr::tag_block* CMemgr::tag_memgr::_find(const void* data) const {
  const uintptr_t addr = reinterpret_cast<uintptr_t>(data);
  const int chunks = m_nChunks.load(std::memory_order_acquire);
  for (int i = chunks - 1; i >= 0; --i) {
    const tag_chunk& chunk = m_chunks[i];
    // Compared as integers, because ordering pointers into unrelated arrays has no guaranteed
    // result.
    const uintptr_t base = reinterpret_cast<uintptr_t>(chunk.data);
    if (addr < base) continue;
    const uintptr_t offset = addr - base;
    const uintptr_t stride = static_cast<uintptr_t>(m_stride);
    if (offset / stride >= static_cast<uintptr_t>(chunk.count)) continue;
    return offset % stride == 0 ? &chunk.blocks[offset / stride] : nullptr;
  }
  return nullptr;
}

bool CMemgr::tag_memgr::_grow() {
  const int chunk = m_nChunks.load(std::memory_order_relaxed);
  if (chunk == kMaxChunks) return false;
  // Grows by half of what exists, at least 16 blocks: chunks of 16, 16, 16, 24, 36 and so on.
  const int count = std::max(kFirstChunk, m_total / 2);
  if (count > INT_MAX / m_stride) return false;
  tag_chunk& c = m_chunks[chunk];
  c.data = new (std::nothrow) char[static_cast<size_t>(count) * m_stride];
  c.blocks = new (std::nothrow) tag_block[count];
  if (c.data == nullptr || c.blocks == nullptr) {
    // Either allocation may be the one that failed; delete[] accepts null. The count is not
    // advanced, so a later call can retry this slot.
    delete[] c.data;
    delete[] c.blocks;
    c = tag_chunk{nullptr, nullptr, 0};
    return false;
  }
  c.count = count;
  // Lowest addresses on top, so a fresh class hands out blocks in order.
  for (int i = count - 1; i >= 0; --i) {
    tag_block& block = c.blocks[i];
    block.data = c.data + static_cast<size_t>(i) * m_stride;
    block.used.store(false, std::memory_order_relaxed);
    block.next = m_free;
    m_free = &block;
  }
  m_total += count;
  // Published last: a concurrent _find that reads the new count also sees the chunk's fields and
  // blocks.
  m_nChunks.store(chunk + 1, std::memory_order_release);
  return true;
}

// Detaches the whole returned list in one exchange, so concurrent pushes simply start a new one
// from null. The walk to the tail costs one step per returned block.
void CMemgr::tag_memgr::_takeBack() {
  // Acquire pairs with the releasing push in freeBlock: the pusher's write
  // of next is seen here.
  tag_block* back = m_back.exchange(nullptr, std::memory_order_acquire);
  if (back == nullptr) return;
  tag_block* tail = back;
  while (tail->next != nullptr) tail = tail->next;
  tail->next = m_free;
  m_free = back;
}

CMemgr::tag_block* CMemgr::tag_memgr::getBlock() {
  CLockHelper guard(m_lock, true);
  // Returned blocks are collected before growth is considered. The relaxed load is only a hint: a
  // push it misses stays on m_back for a later take.
  if (m_back.load(std::memory_order_relaxed) != nullptr) _takeBack();
  if (m_free == nullptr && !_grow()) return nullptr;
  tag_block* block = m_free;
  m_free = block->next;
  block->next = nullptr;
  block->used.store(true, std::memory_order_release);
  m_nOut.fetch_add(1, std::memory_order_relaxed);
  return block;
}

void CMemgr::tag_memgr::freeBlock(void* data) {
  tag_block* block = _find(data);
  if (block == nullptr) return;
  bool used = true;
  // Only the call that flips used goes on. A second free stops here, before rewriting next on a
  // block that may already be linked.
  if (!block->used.compare_exchange_strong(used, false, std::memory_order_acq_rel)) return;
  m_nOut.fetch_sub(1, std::memory_order_relaxed);
  tag_block* head = m_back.load(std::memory_order_relaxed);
  do {
    // A failed exchange reloads head, so next has to be set again on each try.
    block->next = head;
  } while (!m_back.compare_exchange_weak(head, block, std::memory_order_release,
                                         std::memory_order_relaxed));
}

// ---- the pool ------------------------------------------------------------

CMemgr::CMemgr() : m_largeLock(new CLocker) {
  static_assert(sizeof(kBlockSizes) / sizeof(kBlockSizes[0]) == kClasses,
                "one block size per class");
  for (int i = 0; i < kClasses; ++i) m_classes[i] = new tag_memgr(kBlockSizes[i]);
}

CMemgr::~CMemgr() {
  for (tag_memgr*& cls : m_classes) {
    delete cls;
    cls = nullptr;
  }
  {
    // The inner scope ends the guard before the lock it was built on is deleted.
    CLockHelper guard(m_largeLock, true);
    for (void* buffer : m_large) delete[] static_cast<char*>(buffer);
    m_large.clear();
  }
  delete m_largeLock;
}

// No bounds check: the loop ends only because size is at most 8192, the last entry. 513 gives
// class 7 (1204 bytes), 1205 gives class 8 (2048).
int CMemgr::classOf(int size) {
  int i = 0;
  while (kBlockSizes[i] < size) ++i;
  return i;
}

char* CMemgr::getBuffer(int size) {
  if (size <= kLargest) {
    tag_block* block = m_classes[classOf(size)]->getBlock();
    return block == nullptr ? nullptr : block->data;
  }
  CLockHelper guard(m_largeLock, true);
  char* buffer = new (std::nothrow) char[size];
  if (buffer == nullptr) return nullptr;
  try {
    // The list may need memory to grow; if that fails, the untracked buffer is released and the
    // caller sees null, as for any shortage.
    m_large.push_back(buffer);
  } catch (const std::bad_alloc&) {
    delete[] buffer;
    return nullptr;
  }
  return buffer;
}

void CMemgr::freeBuffer(void* buffer, int size) {
  if (buffer == nullptr) return;
  // size picks the path; a size of another class makes _find miss, and nothing is freed.
  if (size <= kLargest) {
    m_classes[classOf(size)]->freeBlock(buffer);
    return;
  }
  CLockHelper guard(m_largeLock, true);
  auto it = std::find(m_large.begin(), m_large.end(), buffer);
  if (it == m_large.end()) return;
  delete[] static_cast<char*>(buffer);
  m_large.erase(it);
}

// Counters are read one after another, so the sum is exact only while no other thread takes or
// returns buffers.
int CMemgr::outCount() {
  int out = 0;
  for (tag_memgr* cls : m_classes) out += cls->outCount();
  CLockHelper guard(m_largeLock, true);
  return out + static_cast<int>(m_large.size());
}

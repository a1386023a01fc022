// CMemgr: size classes of recycled blocks plus a list of large buffers.
#include "core/CMemgr.h"

#include <algorithm>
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
    : m_free(nullptr), m_blockSize(size), m_lock(new CLocker), m_nOut(0) {}

CMemgr::tag_memgr::~tag_memgr() {
  {
    CLockHelper guard(m_lock, true);
    for (auto& entry : m_index) {
      delete[] entry.second->data;
      delete entry.second;
    }
    m_index.clear();
    m_free = nullptr;
    m_nOut = 0;
  }
  delete m_lock;
}

void CMemgr::tag_memgr::_insertused(tag_block* block) {
  block->next = nullptr;
  block->used = true;
  ++m_nOut;
}

void CMemgr::tag_memgr::_insertfree(tag_block* block) {
  block->next = m_free;
  block->used = false;
  m_free = block;
}

CMemgr::tag_block* CMemgr::tag_memgr::getBlock() {
  CLockHelper guard(m_lock, true);
  tag_block* block = m_free;
  if (block != nullptr) {
    m_free = block->next;
  } else {
    block = new (std::nothrow) tag_block{nullptr, nullptr, false};
    if (block == nullptr) return nullptr;
    block->data = new (std::nothrow) char[m_blockSize];
    bool indexed = false;
    if (block->data != nullptr) {
      try {
        m_index.emplace(block->data, block);
        indexed = true;
      } catch (const std::bad_alloc&) {
      }
    }
    if (!indexed) {
      delete[] block->data;
      delete block;
      return nullptr;
    }
  }
  _insertused(block);
  return block;
}

void CMemgr::tag_memgr::freeBlock(void* data) {
  CLockHelper guard(m_lock, true);
  auto it = m_index.find(data);
  if (it == m_index.end() || !it->second->used) return;
  --m_nOut;
  _insertfree(it->second);
}

int CMemgr::tag_memgr::outCount() {
  CLockHelper guard(m_lock, true);
  return m_nOut;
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
    CLockHelper guard(m_largeLock, true);
    for (void* buffer : m_large) delete[] static_cast<char*>(buffer);
    m_large.clear();
  }
  delete m_largeLock;
}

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
    m_large.push_back(buffer);
  } catch (const std::bad_alloc&) {
    delete[] buffer;
    return nullptr;
  }
  return buffer;
}

void CMemgr::freeBuffer(void* buffer, int size) {
  if (buffer == nullptr) return;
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

int CMemgr::outCount() {
  int out = 0;
  for (tag_memgr* cls : m_classes) out += cls->outCount();
  CLockHelper guard(m_largeLock, true);
  return out + static_cast<int>(m_large.size());
}

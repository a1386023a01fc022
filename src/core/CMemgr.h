// CMemgr: the dispatcher's message buffer pool. Buffers of up to 8192 bytes
// come from eleven size classes of recycled blocks; larger ones are allocated
// one by one and tracked until they are given back. Blocks never return to
// the system before the pool is destroyed, so a steady flow of messages costs
// no allocation once each class has grown to its peak use.
#ifndef IMSDK_CORE_CMEMGR_H
#define IMSDK_CORE_CMEMGR_H

#include <unordered_map>
#include <vector>

#include "core/CLocker.h"

class CMemgr {
 public:
  CMemgr();
  // Releases every block and large buffer, including those still out.
  ~CMemgr();

  // A buffer of at least size bytes (size <= 0 gets the smallest class), its
  // content whatever the block last held; null when memory runs out.
  char* getBuffer(int size);
  // Gives a buffer back. size must belong to the same class as the size it
  // was asked with. Null, foreign or already-free pointers change nothing.
  void freeBuffer(void* buffer, int size);

  // Number of buffers handed out and not yet given back (all classes and
  // large buffers).
  int outCount();

  CMemgr(const CMemgr&) = delete;
  CMemgr& operator=(const CMemgr&) = delete;

 private:
  static const int kClasses = 11;
  static const int kLargest = 8192;

  // One pooled block. It stays in its class for the pool's whole life; while
  // it is free it sits on the class's free list.
  struct tag_block {
    tag_block* next;
    char* data;
    bool used;
  };

  // One size class: the blocks ready for reuse (most recently given back
  // first) and an index of every block of the class by data pointer, under
  // the class's own lock. The index makes giving a block back constant time
  // whatever the order, and tells a pointer of another origin apart.
  class tag_memgr {
   public:
    explicit tag_memgr(int size);
    ~tag_memgr();

    tag_block* getBlock();
    void freeBlock(void* data);
    int outCount();

   private:
    // Enter a block among those out, or push it on the free list; class
    // lock held.
    void _insertused(tag_block* block);
    void _insertfree(tag_block* block);

    tag_block* m_free;
    int m_blockSize;
    imsdk::CLocker* m_lock;
    int m_nOut;
    std::unordered_map<void*, tag_block*> m_index;
  };

  // Index of the class that serves size bytes; size must be <= kLargest.
  static int classOf(int size);

  imsdk::CLocker* m_largeLock;
  std::vector<void*> m_large;
  tag_memgr* m_classes[kClasses];
};

#endif

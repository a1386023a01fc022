// CMemgr: the dispatcher's message buffer pool. Buffers of up to 8192 bytes
// come from eleven size classes of recycled blocks; larger ones are allocated
// one by one and tracked until they are given back. Blocks never return to
// the system before the pool is destroyed, so a steady flow of messages costs
// no allocation once each class has grown to its peak use.
#ifndef IMSDK_CORE_CMEMGR_H
#define IMSDK_CORE_CMEMGR_H

#include <atomic>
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
  static constexpr int kClasses = 11;
  static constexpr int kLargest = 8192;

  // One pooled block. It stays in its class for the pool's whole life; while
  // it is free it sits on one of the class's free lists. used is flipped
  // only by compare-and-swap, so of two frees of one block only one counts.
  struct tag_block {
    tag_block* next;
    char* data;
    std::atomic<bool> used;
  };

  // Blocks are carved out of chunks that live as long as the pool; a chunk
  // is published (m_nChunks) only once it is complete, and never changes
  // after.
  struct tag_chunk {
    char* data;  // count * stride bytes
    tag_block* blocks;
    int count;
  };

  // One size class. Taking a block happens under the class lock; giving one
  // back needs no lock: the block is found by address among the published
  // chunks (which tells a pointer of another origin or class apart), marked
  // free and pushed on m_back, which the next taker moves in front of the
  // free list. So a producer and a consumer of buffers never wait on each
  // other, and the free list stays most-recently-given-back first.
  class tag_memgr {
   public:
    explicit tag_memgr(int size);
    ~tag_memgr();

    tag_block* getBlock();
    void freeBlock(void* data);
    int outCount() const { return m_nOut.load(std::memory_order_relaxed); }

   private:
    static constexpr int kMaxChunks = 64;
    static constexpr int kFirstChunk = 16;

    // The block whose data starts at data, or null; no lock needed.
    tag_block* _find(const void* data) const;
    // Adds a chunk of blocks to the free list; class lock held. False when
    // memory or chunk slots run out.
    bool _grow();
    // Moves the blocks given back since the last take in front of the free
    // list; class lock held.
    void _takeBack();

    tag_block* m_free;
    std::atomic<tag_block*> m_back;
    int m_stride;  // block size rounded up to the strictest alignment
    int m_total;   // blocks in all chunks; class lock held
    imsdk::CLocker* m_lock;
    std::atomic<int> m_nOut;
    std::atomic<int> m_nChunks;
    tag_chunk m_chunks[kMaxChunks];
  };

  // Index of the class that serves size bytes; size must be <= kLargest.
  static int classOf(int size);

  imsdk::CLocker* m_largeLock;
  std::vector<void*> m_large;
  tag_memgr* m_classes[kClasses];
};

#endif

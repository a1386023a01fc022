// Message buffer pool: size classes, recycling, large buffers, misuse and
// concurrent use.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/CMemgr.h"

namespace {

struct ClassCase {
  int request;
  int blockSize;  // block size of the class that must serve the request
};

// A request lands in the class whose block size is the smallest that fits;
// class 7 is 1204 bytes.
const ClassCase kClassCases[] = {
    {-5, 8},      {0, 8},       {1, 8},       {8, 8},       {9, 16},
    {16, 16},     {17, 32},     {32, 32},     {33, 64},     {64, 64},
    {65, 128},    {128, 128},   {129, 256},   {256, 256},   {257, 512},
    {512, 512},   {513, 1204},  {1024, 1204}, {1204, 1204}, {1205, 2048},
    {2048, 2048}, {2049, 4096}, {4096, 4096}, {4097, 8192}, {8192, 8192},
};

class SizeClassTest : public ::testing::TestWithParam<ClassCase> {};

TEST_P(SizeClassTest, RequestIsServedByItsClass) {
  const ClassCase c = GetParam();
  CMemgr pool;
  char* p = pool.getBuffer(c.request);
  ASSERT_NE(p, nullptr);
  std::memset(p, 0x5A, c.blockSize);  // the whole block is usable
  pool.freeBuffer(p, c.request);
  EXPECT_EQ(pool.outCount(), 0);

  // The largest size of the class gets the same (most recently freed) block.
  char* same = pool.getBuffer(c.blockSize);
  EXPECT_EQ(same, p);
  pool.freeBuffer(same, c.blockSize);

  // One byte more belongs to another class (or is a large buffer), which
  // cannot hand out the block that sits free in this one.
  char* next = pool.getBuffer(c.blockSize + 1);
  ASSERT_NE(next, nullptr);
  EXPECT_NE(next, p);
  pool.freeBuffer(next, c.blockSize + 1);
  EXPECT_EQ(pool.outCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(AllClasses, SizeClassTest, ::testing::ValuesIn(kClassCases),
                         [](const ::testing::TestParamInfo<ClassCase>& info) {
                           const int n = info.param.request;
                           return (n < 0 ? "minus" + std::to_string(-n) : std::to_string(n)) +
                                  "in" + std::to_string(info.param.blockSize);
                         });

TEST(CMemgrTest, LargeBufferIsExactAndReleased) {
  CMemgr pool;
  char* p = pool.getBuffer(8193);
  ASSERT_NE(p, nullptr);
  std::memset(p, 1, 8193);
  EXPECT_EQ(pool.outCount(), 1);
  pool.freeBuffer(p, 8193);
  EXPECT_EQ(pool.outCount(), 0);
  pool.freeBuffer(p, 8193);  // already released: not found, nothing happens
  EXPECT_EQ(pool.outCount(), 0);
}

TEST(CMemgrTest, LargeBufferGivenBackAsSmallStaysOut) {
  CMemgr pool;
  char* p = pool.getBuffer(10000);
  pool.freeBuffer(p, 100);
  EXPECT_EQ(pool.outCount(), 1);  // released by the destructor
}

TEST(CMemgrTest, RecyclesLastInFirstOut) {
  CMemgr pool;
  char* first = pool.getBuffer(100);
  char* second = pool.getBuffer(100);
  ASSERT_NE(first, second);
  pool.freeBuffer(first, 100);
  EXPECT_EQ(pool.getBuffer(100), first);
  pool.freeBuffer(second, 100);
  pool.freeBuffer(first, 100);
  EXPECT_EQ(pool.getBuffer(70), first);
  EXPECT_EQ(pool.getBuffer(128), second);
}

TEST(CMemgrTest, MisusedFreesChangeNothing) {
  CMemgr pool;
  pool.freeBuffer(nullptr, 16);
  EXPECT_EQ(pool.outCount(), 0);

  char* small = pool.getBuffer(16);
  pool.freeBuffer(small, 100);  // wrong class: not found, stays out
  EXPECT_EQ(pool.outCount(), 1);
  EXPECT_NE(pool.getBuffer(16), small);
  EXPECT_EQ(pool.outCount(), 2);

  char foreign[16];
  pool.freeBuffer(foreign, 16);
  pool.freeBuffer(foreign + 1, 9000);
  EXPECT_EQ(pool.outCount(), 2);
}

TEST(CMemgrTest, DoubleFreeDoesNotDuplicateABlock) {
  CMemgr pool;
  char* p = pool.getBuffer(32);
  pool.freeBuffer(p, 32);
  pool.freeBuffer(p, 32);
  char* a = pool.getBuffer(32);
  char* b = pool.getBuffer(32);
  EXPECT_EQ(a, p);
  EXPECT_NE(b, p);
}

TEST(CMemgrTest, DestroyingWithBuffersOutReleasesThem) {
  auto* pool = new CMemgr;
  for (int size : {1, 100, 1204, 8192, 20000}) pool->getBuffer(size);
  EXPECT_EQ(pool->outCount(), 5);
  delete pool;  // leak checkers see nothing left
}

// Threads take and give back buffers of shared and private sizes; no block
// may be handed to two holders at once.
TEST(CMemgrTest, ConcurrentUseNeverSharesABlock) {
  CMemgr pool;
  const int kThreads = 4;
  const int kRounds = 3000;
  const int kSizes[] = {8, 24, 200, 1204, 5000, 9000};
  std::vector<std::thread> threads;
  std::vector<int> corrupt(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<std::pair<char*, int>> held;
      for (int r = 0; r < kRounds; ++r) {
        const int size = kSizes[(r + t) % 6];
        char* p = pool.getBuffer(size);
        std::memset(p, t + 1, size);
        held.emplace_back(p, size);
        if (held.size() > 8 || r == kRounds - 1) {
          for (auto& h : held) {
            for (int i = 0; i < h.second; ++i) {
              if (h.first[i] != t + 1) {
                ++corrupt[t];
                break;
              }
            }
            pool.freeBuffer(h.first, h.second);
          }
          held.clear();
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(corrupt[t], 0) << "thread " << t;
  EXPECT_EQ(pool.outCount(), 0);
}

}  // namespace

// Locking primitives and the channel payload.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "core/CLockHelper.h"
#include "core/CSemer.h"
#include "core/innerMsg.h"

namespace imsdk {
namespace {

// True when another thread can take the locker right now.
bool isFree(CLocker& locker) {
  std::atomic<bool> got{false};
  std::thread t([&] {
    locker.lock();
    got = true;
    locker.unlock();
  });
  t.join();
  return got;
}

TEST(CLockHelperTest, WithoutAutoLockHoldsNothing) {
  CLocker locker;
  { CLockHelper guard(&locker, false); }
  EXPECT_TRUE(isFree(locker));
}

TEST(CLockHelperTest, RelockedGuardUnlocksOnce) {
  CLocker locker;
  {
    CLockHelper guard(&locker, true);
    guard.unlock();
    guard.lock();
  }
  EXPECT_TRUE(isFree(locker));
}

TEST(CLockHelperTest, ExceptionLeavesLockerFree) {
  CLocker locker;
  try {
    CLockHelper guard(&locker, true);
    throw std::runtime_error("boom");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(isFree(locker));
}

TEST(CLockHelperTest, GuardsSerialiseACounter) {
  CLocker locker;
  long counter = 0;
  auto work = [&] {
    for (int i = 0; i < 20000; ++i) {
      CLockHelper guard(&locker, true);
      ++counter;
    }
  };
  std::thread a(work), b(work), c(work);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(counter, 60000);
}

TEST(CSemerTest, WaitBlocksUntilPosted) {
  CSemer sem;
  std::atomic<int> passed{0};
  std::thread waiter([&] {
    sem.wait();
    ++passed;
    sem.wait();
    ++passed;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(passed.load(), 0);
  sem.post();
  sem.post();
  waiter.join();
  EXPECT_EQ(passed.load(), 2);
}

TEST(LockCounterTest, ConcurrentStepsBalance) {
  volatile int n = 0;
  auto up = [&] { for (int i = 0; i < 100000; ++i) lock_inc(&n); };
  auto down = [&] { for (int i = 0; i < 50000; ++i) lock_dec(&n); };
  std::thread a(up), b(up), c(down);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(n, 150000);
}

TEST(InnerMsgTest, FreshMessageIsEmptyAndSizedAsItself) {
  innerMsg msg;
  EXPECT_EQ(msg.pData, nullptr);
  EXPECT_EQ(msg.len, 0);
  EXPECT_EQ(msg.size(), static_cast<int>(sizeof(innerMsg)));
}

}  // namespace
}  // namespace imsdk

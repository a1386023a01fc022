// Locking primitives and the channel payload.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include "core/CLockHelper.h"
#include "core/CSemer.h"
#include "core/innerMsg.h"

namespace imsdk {
namespace {

// True when another thread can take the locker within a few seconds. A
// locker left held fails the test instead of hanging it; the blocked thread
// is then abandoned to the process's exit.
bool isFree(CLocker& locker) {
  auto got = std::make_shared<std::promise<void>>();
  std::future<void> done = got->get_future();
  std::thread t([&locker, got] {
    locker.lock();
    locker.unlock();
    got->set_value();
  });
  if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    t.detach();
    return false;
  }
  t.join();
  return true;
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
  auto up = [&] {
    for (int i = 0; i < 100000; ++i) lock_inc(&n);
  };
  auto down = [&] {
    for (int i = 0; i < 50000; ++i) lock_dec(&n);
  };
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

TEST(InnerMsgTest, PostedCopyOutlivesTheSendersMessage) {
  // A channel copies size() bytes of the sender's innerMsg into a buffer of
  // its own; the worker reads both words back from that copy.
  int record = 42;
  unsigned char channelBuffer[64];
  {
    innerMsg msg;
    msg.pData = &record;
    msg.len = static_cast<int>(sizeof(record));
    ASSERT_LE(static_cast<size_t>(msg.size()), sizeof(channelBuffer));
    std::memcpy(channelBuffer, &msg, static_cast<size_t>(msg.size()));
    msg.pData = nullptr;
    msg.len = -1;
  }
  innerMsg received;
  std::memcpy(&received, channelBuffer, static_cast<size_t>(received.size()));
  EXPECT_EQ(received.pData, &record);
  EXPECT_EQ(received.len, static_cast<int>(sizeof(record)));
}

}  // namespace
}  // namespace imsdk

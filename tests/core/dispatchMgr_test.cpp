// Dispatcher: posting and refusals, registration, synchronous sends, stops
// of every kind, timers, lifecycle, and a bounded multi-thread stress run.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/clockOffset.h"
#include "core/CLockHelper.h"
#include "core/dispatchMgr.h"

namespace imsdk {

// White-box view of a dispatcher for checks that have no public reading.
struct dispatchMgrPeer {
  static size_t threads(dispatchMgr& d, int channel) {
    return d.getChannel(channel)->m_threads.size();
  }
  static bool inUse(dispatchMgr& d, int channel) {
    return d.getChannel(channel)->m_inUse.load();
  }
  static bool running(dispatchMgr& d, int channel) {
    return d.getChannel(channel)->m_running.load();
  }
  static void setPostCount(dispatchMgr& d, uint64_t value) { d.m_postCount.store(value); }
  static int period(dispatchMgr& d, short id) {
    CLockHelper guard(&d.m_timerLock, true);
    return d.m_timers[id].period;
  }
  static bool active(dispatchMgr& d, short id) {
    CLockHelper guard(&d.m_timerLock, true);
    return d.m_timers[id].active;
  }
};

namespace {

using Peer = dispatchMgrPeer;
const unsigned short kGateCmd = 99;

// Polls pred until it holds or ten seconds pass.
bool waitUntil(const std::function<bool()>& pred) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Holds callbacks until released, counting those that arrived.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  int entered = 0;

  void pass() {
    std::unique_lock<std::mutex> lock(m);
    ++entered;
    cv.wait(lock, [&] { return open; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(m);
    open = true;
    cv.notify_all();
  }
  bool waitEntered(int n) {
    return waitUntil([&] {
      std::lock_guard<std::mutex> lock(m);
      return entered >= n;
    });
  }
};

struct Seen {
  unsigned short cmd;
  int len;
  int sync;
  bool dataNonNull;
  std::string bytes;
};

// Records every message of a channel; messages with kGateCmd wait at the
// gate first.
struct Sink {
  std::mutex m;
  std::vector<Seen> seen;
  std::atomic<int> count{0};
  Gate gate;

  static bool proc(unsigned short cmd, void* data, int len, int sync, void* user) {
    Sink* sink = static_cast<Sink*>(user);
    if (cmd == kGateCmd) sink->gate.pass();
    {
      std::lock_guard<std::mutex> lock(sink->m);
      sink->seen.push_back(
          Seen{cmd, len, sync, data != nullptr, std::string(static_cast<char*>(data), len)});
    }
    sink->count.fetch_add(1);
    return true;
  }
  std::vector<Seen> snapshot() {
    std::lock_guard<std::mutex> lock(m);
    return seen;
  }
};

// ---- posting -------------------------------------------------------------

struct PostCase {
  int channel;
  unsigned short cmd;
  int expected;
};

TEST(DispatchPostTest, ResultsAndRefusals) {
  Sink live, dead;
  dispatchMgr d(nullptr);
  ASSERT_EQ(d.regMsgchannle("live", Sink::proc, &live, 1), 0);
  ASSERT_EQ(d.regMsgchannle("dead", Sink::proc, &dead, 1), 1);
  d.stopChannel(1, false);

  // Accepted posts count up from 2; refusals return 0 and count nothing.
  const PostCase cases[] = {
      {0, 1, 2}, {0, 2, 3},  {0, 0xFFFF, 0}, {100, 1, 0}, {-1, 1, 0},
      {5, 1, 0}, {99, 1, 0}, {1, 1, 0},      {0, 3, 4},
  };
  for (const PostCase& c : cases) {
    EXPECT_EQ(d.postMessage(c.channel, c.cmd, nullptr, 0, 0), c.expected)
        << "channel " << c.channel << " cmd " << c.cmd;
  }
  for (const PostCase& c : cases) {
    if (c.expected == 0) {
      EXPECT_EQ(d.sendMessage(c.channel, c.cmd, nullptr, 0), 0);
    }
  }
  EXPECT_EQ(d.postMessage(0, 4, nullptr, -1, 0), 0);  // negative length
  ASSERT_TRUE(waitUntil([&] { return live.count.load() == 3; }));
  EXPECT_EQ(dead.count.load(), 0);
}

TEST(DispatchPostTest, SequenceNumbersStayPositive) {
  const uint64_t kMax = INT_MAX;
  const struct {
    uint64_t counter;
    int expected;
  } cases[] = {
      {2, 2},
      {3, 3},
      {kMax, INT_MAX},
      {kMax + 1, 2},
      {kMax + 2, 3},
      {1ull << 32, 4},
      {(1ull << 32) + 1, 5},
      {~0ull, static_cast<int>(2 + (~0ull - 2) % (kMax - 1))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dispatchMgr::toPostResult(c.counter), c.expected) << c.counter;
    EXPECT_GT(dispatchMgr::toPostResult(c.counter), 0);
  }

  // Through real posts: past INT_MAX and past the 32-bit wrap.
  Sink sink;
  dispatchMgr d(nullptr);
  ASSERT_EQ(d.regMsgchannle("c", Sink::proc, &sink, 1), 0);
  Peer::setPostCount(d, kMax - 1);
  EXPECT_EQ(d.postMessage(0, 1, nullptr, 0, 0), INT_MAX);
  EXPECT_EQ(d.postMessage(0, 1, nullptr, 0, 0), 2);
  Peer::setPostCount(d, 0xFFFFFFFFull);
  EXPECT_GT(d.postMessage(0, 1, nullptr, 0, 0), 0);
  EXPECT_GT(d.postMessage(0, 1, nullptr, 0, 0), 0);
}

TEST(DispatchPostTest, PayloadIsCopiedAndZeroLengthHasAPointer) {
  Sink sink;
  dispatchMgr d(nullptr);
  ASSERT_EQ(d.regMsgchannle("c", Sink::proc, &sink, 1), 0);
  d.pauseChannel(0, true);
  char text[] = "hello";
  ASSERT_GT(d.postMessage(0, 7, text, 5, 42), 0);
  std::memcpy(text, "XXXXX", 5);  // the sender's copy may change at once
  ASSERT_GT(d.postMessage(0, 8, nullptr, 0, 0), 0);
  d.pauseChannel(0, false);
  ASSERT_TRUE(waitUntil([&] { return sink.count.load() == 2; }));

  const std::vector<Seen> seen = sink.snapshot();
  EXPECT_EQ(seen[0].cmd, 7);
  EXPECT_EQ(seen[0].bytes, "hello");
  EXPECT_EQ(seen[0].sync, 0);  // posted value 42 is not passed on
  EXPECT_EQ(seen[1].cmd, 8);
  EXPECT_EQ(seen[1].len, 0);
  EXPECT_TRUE(seen[1].dataNonNull);
}

// A synchronous send returns only after its callback returned, with sync 1.
// A callback that takes a while and reports the sync argument it got.
struct Slow {
  std::atomic<bool> done{false};
  std::atomic<int> sync{-1};
  static bool proc(unsigned short, void*, int, int sync, void* user) {
    Slow* s = static_cast<Slow*>(user);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    s->sync = sync;
    s->done = true;
    return false;
  }
};

TEST(DispatchPostTest, SendWaitsForTheCallback) {
  Slow slow;
  dispatchMgr d(nullptr);
  ASSERT_EQ(d.regMsgchannle("slow", Slow::proc, &slow, 2), 0);
  int value = 5;
  EXPECT_EQ(d.sendMessage(0, 3, &value, sizeof(value)), 1);
  EXPECT_TRUE(slow.done.load());
  EXPECT_EQ(slow.sync.load(), 1);
}

// The ring holds 1024 messages besides those the workers took off it; only
// then are posts refused, and a refused post's buffer goes back to the pool.
TEST(DispatchPostTest, RefusesOnlyWhenTheRingIsFull) {
  for (int workers : {0, 2}) {
    SCOPED_TRACE(workers);
    Sink sink;
    dispatchMgr d(nullptr);
    ASSERT_EQ(d.regMsgchannle("c", Sink::proc, &sink, static_cast<unsigned short>(workers)),
              0);
    for (int w = 0; w < workers; ++w) ASSERT_GT(d.postMessage(0, kGateCmd, nullptr, 0, 0), 0);
    ASSERT_TRUE(sink.gate.waitEntered(workers));

    int accepted = 0;
    char payload[40] = {0};
    while (d.postMessage(0, 1, payload, sizeof(payload), 0) > 0) ++accepted;
    EXPECT_EQ(accepted, dispatchMgr::kRingSize);
    EXPECT_EQ(d.getMemgr()->outCount(), dispatchMgr::kRingSize + workers);

    sink.gate.release();
    if (workers > 0) {
      ASSERT_TRUE(waitUntil([&] { return sink.count.load() == accepted + workers; }));
      EXPECT_GT(d.postMessage(0, 1, nullptr, 0, 0), 0);  // room again
    }
    d.stopChannel(0, false);
    EXPECT_EQ(d.getMemgr()->outCount(), 0);
  }
}

// A channel with an overflow takes what its full ring cannot, in order
// behind the ring's messages; withdrawing takes chosen messages off the ring
// and the overflow alike, in queue order, and leaves the others' order; a
// stop runs what is left, overflow included, and the pool gets every buffer
// back.
TEST(DispatchPostTest, AnOverflowTakesWhatTheRingCannotInOrder) {
  Sink sink;
  dispatchMgr d(nullptr);
  ASSERT_EQ(d.regMsgchannle("c", Sink::proc, &sink, 1), 0);
  d.setOverflow(0, true);
  ASSERT_GT(d.postMessage(0, kGateCmd, nullptr, 0, 0), 0);
  ASSERT_TRUE(sink.gate.waitEntered(1));
  const int kPosted = dispatchMgr::kRingSize + 100;
  for (int i = 0; i < kPosted; ++i) {
    // Odd messages are withdrawn below; each carries its number.
    ASSERT_GT(d.postMessage(0, i % 2 == 0 ? 1 : 2, &i, sizeof i, 0), 0) << i;
  }
  EXPECT_EQ(d.overflowed(0), 100u);
  std::vector<int> withdrawn;
  const int taken = d.withdraw(
      0, [](unsigned short cmd, void*, int) { return cmd == 2; },
      [&](unsigned short, void* data, int) {
        int n = 0;
        std::memcpy(&n, data, sizeof n);
        withdrawn.push_back(n);
      });
  EXPECT_EQ(taken, kPosted / 2);
  EXPECT_EQ(d.overflowed(0), 50u);
  ASSERT_EQ(withdrawn.size(), static_cast<size_t>(kPosted / 2));
  for (size_t k = 0; k < withdrawn.size(); ++k)
    EXPECT_EQ(withdrawn[k], 2 * static_cast<int>(k) + 1);
  sink.gate.release();
  d.stopChannel(0, false);
  const std::vector<Seen> seen = sink.snapshot();
  ASSERT_EQ(seen.size(), static_cast<size_t>(1 + kPosted / 2));
  for (size_t k = 1; k < seen.size(); ++k) {
    int n = -1;
    std::memcpy(&n, seen[k].bytes.data(), sizeof n);
    EXPECT_EQ(n, 2 * static_cast<int>(k - 1));
  }
  EXPECT_EQ(d.getMemgr()->outCount(), 0);
}

// ---- registration --------------------------------------------------------

TEST(DispatchRegTest, IdsAndNames) {
  Sink sink;
  dispatchMgr d(nullptr);
  EXPECT_EQ(d.regMsgchannle(nullptr, Sink::proc, &sink, 1), -1);
  for (int i = 0; i < dispatchMgr::kMaxChannels; ++i) {
    const std::string name = "ch" + std::to_string(i);
    ASSERT_EQ(d.regMsgchannle(name.c_str(), Sink::proc, &sink, 0), i);
  }
  EXPECT_EQ(d.regMsgchannle("one too many", Sink::proc, &sink, 1), -1);

  const struct {
    const char* name;
    int expected;
  } again[] = {{"ch0", 0}, {"ch42", 42}, {"ch99", 99}, {"CH0", -1}, {"ch0 ", -1}};
  for (const auto& c : again) {
    EXPECT_EQ(d.regMsgchannle(c.name, Sink::proc, &sink, 3), c.expected) << c.name;
  }
  EXPECT_EQ(Peer::threads(d, 42), 0u);  // a repeated name starts no thread
}

TEST(DispatchRegTest, StoppedRecordIsReusedButNotRevived) {
  Sink first, second;
  dispatchMgr d(nullptr);
  ASSERT_EQ(d.regMsgchannle("first", Sink::proc, &first, 2), 0);
  ASSERT_EQ(d.regMsgchannle("other", Sink::proc, &first, 1), 1);
  EXPECT_EQ(Peer::threads(d, 0), 2u);
  d.stopChannel(0, false);
  EXPECT_EQ(Peer::threads(d, 0), 0u);

  EXPECT_EQ(d.regMsgchannle("first", Sink::proc, &first, 2), 0);  // old name: not revived
  EXPECT_EQ(d.postMessage(0, 1, nullptr, 0, 0), 0);
  EXPECT_EQ(d.regMsgchannle("second", Sink::proc, &second, 1), 0);  // new name reuses id 0
  EXPECT_GT(d.postMessage(0, 1, nullptr, 0, 0), 0);
  ASSERT_TRUE(waitUntil([&] { return second.count.load() == 1; }));
  EXPECT_EQ(first.count.load(), 0);
  // No record bears "first" any more: it is a new name again.
  EXPECT_EQ(d.regMsgchannle("first", Sink::proc, &first, 0), 2);
}

// ---- stopping ------------------------------------------------------------

struct StopCase {
  unsigned short workers;
  bool immediate;
  bool paused;
};

class DispatchStopTest : public ::testing::TestWithParam<StopCase> {};

// Every kind of stop of idle workers returns with all of them joined and no
// buffer out; a second stop does nothing.
TEST_P(DispatchStopTest, IdleWorkersAreJoined) {
  const StopCase c = GetParam();
  Sink sink;
  dispatchMgr d(nullptr);
  ASSERT_EQ(d.regMsgchannle("c", Sink::proc, &sink, c.workers), 0);
  if (c.paused) d.pauseChannel(0, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));  // let workers go idle
  d.stopChannel(0, c.immediate);
  EXPECT_EQ(Peer::threads(d, 0), 0u);
  EXPECT_EQ(d.getMemgr()->outCount(), 0);
  EXPECT_EQ(d.postMessage(0, 1, nullptr, 0, 0), 0);
  d.stopChannel(0, c.immediate);
  EXPECT_EQ(sink.count.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DispatchStopTest,
                         ::testing::Values(StopCase{5, false, false}, StopCase{5, true, false},
                                           StopCase{5, false, true}, StopCase{1, true, true},
                                           StopCase{0, false, false},
                                           StopCase{2, true, false}),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                           const StopCase& c = info.param;
                           return std::to_string(c.workers) + "Workers" +
                                  (c.immediate ? "Immediate" : "") +
                                  (c.paused ? "Paused" : "");
                         });

// A normal stop runs everything queued before the workers quit.
TEST(DispatchStopQueueTest, NormalStopRunsQueuedMessagesFirst) {
  Sink sink;
  dispatchMgr d(nullptr);
  ASSERT_EQ(d.regMsgchannle("c", Sink::proc, &sink, 1), 0);
  ASSERT_GT(d.postMessage(0, kGateCmd, nullptr, 0, 0), 0);
  ASSERT_TRUE(sink.gate.waitEntered(1));
  for (int i = 0; i < 100; ++i) ASSERT_GT(d.postMessage(0, 1, &i, sizeof(i), 0), 0);
  std::thread stopper([&] { d.stopChannel(0, false); });
  ASSERT_TRUE(waitUntil([&] { return !Peer::inUse(d, 0); }));
  EXPECT_EQ(d.postMessage(0, 1, nullptr, 0, 0), 0);  // refused once the stop began
  sink.gate.release();
  stopper.join();
  EXPECT_EQ(sink.count.load(), 101);
  EXPECT_EQ(d.getMemgr()->outCount(), 0);
}

// An immediate stop leaves queued messages unrun, gives their buffers back,
// and the record's next registration never runs them.
TEST(DispatchStopQueueTest, ImmediateStopDrainsTheRing) {
  Sink old, fresh;
  dispatchMgr d(nullptr);
  ASSERT_EQ(d.regMsgchannle("old", Sink::proc, &old, 1), 0);
  ASSERT_GT(d.postMessage(0, kGateCmd, nullptr, 0, 0), 0);
  ASSERT_TRUE(old.gate.waitEntered(1));
  for (int i = 0; i < 50; ++i) ASSERT_GT(d.postMessage(0, 1, nullptr, 0, 0), 0);
  std::thread stopper([&] { d.stopChannel(0, true); });
  ASSERT_TRUE(waitUntil([&] { return !Peer::running(d, 0); }));
  old.gate.release();
  stopper.join();
  EXPECT_EQ(old.count.load(), 1);
  EXPECT_EQ(d.getMemgr()->outCount(), 0);

  ASSERT_EQ(d.regMsgchannle("fresh", Sink::proc, &fresh, 1), 0);
  ASSERT_GT(d.postMessage(0, 2, nullptr, 0, 0), 0);
  ASSERT_TRUE(waitUntil([&] { return fresh.count.load() >= 1; }));
  d.stopChannel(0, false);
  const std::vector<Seen> seen = fresh.snapshot();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].cmd, 2);
  EXPECT_EQ(old.count.load(), 1);
}

// With the ring full the quit message waits for the slot the worker frees:
// every queued message still runs before the worker ends, none is dropped.
TEST(DispatchStopQueueTest, StopWithAFullRingRunsEveryQueuedMessage) {
  Sink sink;
  dispatchMgr d(nullptr);
  ASSERT_EQ(d.regMsgchannle("c", Sink::proc, &sink, 1), 0);
  ASSERT_GT(d.postMessage(0, kGateCmd, nullptr, 0, 0), 0);
  ASSERT_TRUE(sink.gate.waitEntered(1));
  int queued = 0;
  while (d.postMessage(0, 1, nullptr, 0, 0) > 0) ++queued;
  ASSERT_EQ(queued, dispatchMgr::kRingSize);
  std::thread stopper([&] { d.stopChannel(0, false); });
  ASSERT_TRUE(waitUntil([&] { return !Peer::inUse(d, 0); }));  // the stop has begun
  EXPECT_EQ(d.postMessage(0, 1, nullptr, 0, 0), 0);
  sink.gate.release();
  stopper.join();
  EXPECT_EQ(sink.count.load(), 1 + queued);
  EXPECT_EQ(Peer::threads(d, 0), 0u);
  EXPECT_EQ(d.getMemgr()->outCount(), 0);
}

// The command a worker of the channel takes next, without taking it.
TEST(DispatchPostTest, NextQueuedNamesTheOldestMessage) {
  Sink sink;
  dispatchMgr d(nullptr);
  ASSERT_EQ(d.regMsgchannle("c", Sink::proc, &sink, 0), 0);
  EXPECT_EQ(d.nextQueued(0), -1);
  EXPECT_EQ(d.nextQueued(7), -1);  // never registered
  ASSERT_GT(d.postMessage(0, 145, nullptr, 0, 0), 0);
  ASSERT_GT(d.postMessage(0, 146, nullptr, 0, 0), 0);
  EXPECT_EQ(d.nextQueued(0), 145);
  EXPECT_EQ(d.nextQueued(0), 145);
  d.stopChannel(0, false);
  EXPECT_EQ(d.nextQueued(0), -1);
}

// A synchronous sender whose message a stop discards returns 0 instead of
// waiting for ever, and the send lock and reply semaphore outlive it.
TEST(DispatchStopQueueTest, StopReleasesAPendingSyncSender) {
  for (bool immediate : {false, true}) {
    SCOPED_TRACE(immediate);
    Sink sink;
    dispatchMgr d(nullptr);
    ASSERT_EQ(d.regMsgchannle("c", Sink::proc, &sink, 1), 0);
    d.pauseChannel(0, true);
    std::atomic<int> result{-1};
    std::thread sender([&] { result = d.sendMessage(0, 5, nullptr, 0); });
    ASSERT_TRUE(waitUntil([&] { return d.getMemgr()->outCount() == 1; }));
    std::thread late([&] { EXPECT_EQ(d.sendMessage(0, 6, nullptr, 0), 0); });
    d.stopChannel(0, immediate);
    sender.join();
    late.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(sink.count.load(), 0);
    EXPECT_EQ(d.getMemgr()->outCount(), 0);
  }
}

// ---- another reader ------------------------------------------------------

// A reader besides the workers (the client's pull of responses) takes
// messages of a paused channel through takeMsg. Workers that slept before
// the pause came are the first a sender wakes; each hands the wake-up on, so
// the message reaches that reader instead of staying queued while all sleep.
TEST(DispatchPauseTest, PausedWorkersHandASendersWakeUpOnToAnotherReader) {
  for (int workers : {1, 3}) {
    SCOPED_TRACE(workers);
    Sink sink;
    dispatchMgr d(nullptr);
    ASSERT_EQ(d.regMsgchannle("c", Sink::proc, &sink, static_cast<unsigned short>(workers)),
              0);
    dispatchMgr::tag_Channel* ch = d.getChannel(0);
    ASSERT_TRUE(waitUntil([&] { return ch->m_idle.load() == workers; }));
    d.pauseChannel(0, true);
    std::atomic<tag_msg*> taken{nullptr};
    std::atomic<bool> giveUp{false};
    std::thread reader([&] {
      tag_msg* msg = nullptr;
      while ((msg = ch->takeMsg()) == nullptr && !giveUp.load()) {
      }
      taken = msg;
    });
    ASSERT_TRUE(waitUntil([&] { return ch->m_idle.load() == workers + 1; }));
    ASSERT_GT(d.postMessage(0, 7, nullptr, 0, 0), 0);
    const bool reached = waitUntil([&] { return taken.load() != nullptr; });
    EXPECT_TRUE(reached) << "the message stayed queued while its readers slept";
    if (!reached) {
      giveUp = true;  // wakes every sleeper, the reader among them
      for (int i = 0; i <= workers; i++) ch->m_work.post();
    }
    reader.join();
    if (tag_msg* msg = taken.load()) {
      EXPECT_EQ(msg->cmd, 7);
      d.getMemgr()->freeBuffer(msg, msg->bufferSize());
    }
    d.stopChannel(0, false);
    EXPECT_EQ(sink.count.load(), 0);
    EXPECT_EQ(d.getMemgr()->outCount(), 0);
  }
}

// ---- lifecycle -----------------------------------------------------------

TEST(DispatchLifecycleTest, StatusTransitions) {
  Sink sink;
  dispatchMgr d(nullptr);
  EXPECT_EQ(d.getStatus(), dispatchMgr::st_constructed);
  EXPECT_TRUE(d.unInitialize());  // nothing to do yet
  EXPECT_EQ(d.getStatus(), dispatchMgr::st_constructed);
  ASSERT_TRUE(d.initialize());
  EXPECT_EQ(d.getStatus(), dispatchMgr::st_running);
  EXPECT_TRUE(d.initialize());
  ASSERT_EQ(d.regMsgchannle("c", Sink::proc, &sink, 2), 0);

  EXPECT_TRUE(d.unInitialize());
  EXPECT_EQ(d.getStatus(), dispatchMgr::st_stopped);
  EXPECT_EQ(Peer::threads(d, 0), 0u);
  EXPECT_EQ(d.setTimer(10, nullptr, true), -1);
  EXPECT_TRUE(d.unInitialize());
  EXPECT_EQ(d.getStatus(), dispatchMgr::st_stopped);

  ASSERT_TRUE(d.initialize());
  EXPECT_EQ(d.getStatus(), dispatchMgr::st_running);
  EXPECT_EQ(d.postMessage(0, 1, nullptr, 0, 0), 0);  // stays stopped
  EXPECT_EQ(d.regMsgchannle("c", Sink::proc, &sink, 2), 0);
  EXPECT_EQ(d.postMessage(0, 1, nullptr, 0, 0), 0);
  EXPECT_GE(d.setTimer(10, nullptr, false), 0);
}

// Destroying a dispatcher whose channels were registered without
// initialize() still ends their workers and frees what they held.
TEST(DispatchLifecycleTest, DestroyWithoutInitializeStopsChannels) {
  Sink sink;
  {
    dispatchMgr d(nullptr);
    ASSERT_EQ(d.regMsgchannle("c", Sink::proc, &sink, 3), 0);
    ASSERT_EQ(d.regMsgchannle("idle", Sink::proc, &sink, 0), 1);
    for (int i = 0; i < 10; ++i) ASSERT_GT(d.postMessage(1, 1, nullptr, 0, 0), 0);
  }
  EXPECT_EQ(sink.count.load(), 0);
}

// ---- timers --------------------------------------------------------------

// What a timer callback saw, plus an optional action it runs on each firing.
struct TimerProbe {
  std::atomic<int> fires{0};
  std::function<void()> action;
  static void proc(unsigned int, void* data) {
    TimerProbe* probe = static_cast<TimerProbe*>(data);
    if (probe == nullptr) return;
    probe->fires.fetch_add(1);
    if (probe->action) probe->action();
  }
};

class DispatchTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d.setTimerProc(TimerProbe::proc);
    ASSERT_TRUE(d.initialize());
  }
  // Declared before the dispatcher, so its timer thread ends first.
  TimerProbe a, b, c;
  std::atomic<short> spawnedId{-1};
  dispatchMgr d{nullptr};
};

TEST(DispatchTimerNoInitTest, RefusedBeforeInitialize) {
  dispatchMgr d(nullptr);
  EXPECT_EQ(d.setTimer(10, nullptr, true), -1);
}

TEST_F(DispatchTimerTest, PeriodsAndSlots) {
  const struct {
    int ms;
    int period;
  } cases[] = {{-3, 10}, {0, 10}, {5, 10}, {9, 10}, {10, 10}, {25, 25}, {30000, 30000}};
  short expectedId = 0;
  for (const auto& c : cases) {
    const short id = d.setTimer(c.ms, nullptr, true);
    EXPECT_EQ(id, expectedId++);
    EXPECT_EQ(Peer::period(d, id), c.period) << c.ms;
  }
  for (short i = expectedId; i < dispatchMgr::kMaxTimers; ++i) {
    ASSERT_EQ(d.setTimer(60000, nullptr, true), i);
  }
  EXPECT_EQ(d.setTimer(60000, nullptr, true), -1);  // the 101st

  TimerProbe* marker = &a;
  EXPECT_EQ(d.killTimer(-1), nullptr);
  EXPECT_EQ(d.killTimer(100), nullptr);
  EXPECT_TRUE(Peer::active(d, 99));
  ASSERT_EQ(d.setTimer(60000, marker, true), -1);
  d.killTimer(42);
  EXPECT_EQ(d.setTimer(60000, marker, true), 42);  // first free slot again
  EXPECT_EQ(d.killTimer(42), marker);
  EXPECT_EQ(d.killTimer(42), marker);  // inactive: still the data of its last timer
}

TEST_F(DispatchTimerTest, NeighboursOfAKilledSlotKeepFiring) {
  ASSERT_EQ(d.setTimer(10, &a, true), 0);
  ASSERT_EQ(d.setTimer(10, &b, true), 1);
  ASSERT_EQ(d.setTimer(10, &c, true), 2);
  EXPECT_EQ(d.killTimer(1), &b);
  const int bFires = b.fires.load();
  EXPECT_TRUE(waitUntil([&] { return a.fires.load() >= 3 && c.fires.load() >= 3; }));
  EXPECT_LE(b.fires.load(), bFires + 1);  // at most a firing already under way
}

TEST_F(DispatchTimerTest, OneShotFiresOnceAndFreesItsId) {
  ASSERT_EQ(d.setTimer(10, &a, false), 0);
  ASSERT_TRUE(waitUntil([&] { return a.fires.load() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(a.fires.load(), 1);
  EXPECT_FALSE(Peer::active(d, 0));
  EXPECT_EQ(d.killTimer(0), &a);
  EXPECT_EQ(d.setTimer(60000, &b, false), 0);
}

// Callbacks run with no lock held: they may set and kill timers, their own
// included.
TEST_F(DispatchTimerTest, CallbacksSetAndKillTimers) {
  TimerProbe& self = a;
  TimerProbe& spawned = b;
  self.action = [this] {
    if (spawnedId.load() >= 0) return;
    d.killTimer(0);
    spawnedId = d.setTimer(10, &b, false);
  };
  ASSERT_EQ(d.setTimer(10, &self, true), 0);
  ASSERT_TRUE(waitUntil([&] { return spawned.fires.load() == 1; }));
  EXPECT_EQ(self.fires.load(), 1);
  EXPECT_GE(spawnedId.load(), 0);
}

// Times the thread of id was switched out so far (it slept or was
// preempted), from /proc; -1 when it cannot be read.
long long switchesOf(pid_t tid) {
  std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
  long long total = -1;
  std::string line;
  while (std::getline(status, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos || line.find("ctxt_switches") == std::string::npos)
      continue;
    total = (total < 0 ? 0 : total) + std::stoll(line.substr(colon + 1));
  }
  return total;
}

// With only a far timer, the timer thread sleeps instead of looking every
// 10 ms; a move of the test clock past the timer wakes it, and the timer
// fires.
TEST_F(DispatchTimerTest, TheThreadSleepsUntilItsTimerIsDueOrTheClockMoves) {
  std::atomic<pid_t> timerThread{0};
  a.action = [&] { timerThread.store(static_cast<pid_t>(::syscall(SYS_gettid))); };
  ASSERT_GE(d.setTimer(10, &a, false), 0);
  ASSERT_TRUE(waitUntil([&] { return timerThread.load() != 0; }));
  ASSERT_GE(d.setTimer(60000, &b, true), 0);

  const long long before = switchesOf(timerThread.load());
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const long long woke = switchesOf(timerThread.load()) - before;
  if (before < 0) GTEST_SKIP() << "no thread status in /proc";
  std::printf("[ figures  ] the idle timer thread was switched out %lld times in 1.5 s\n",
              woke);
  EXPECT_LT(woke, 30);  // a look every 10 ms is 150
  EXPECT_EQ(b.fires.load(), 0);

  imsdk::clockOffset::advance(60000);
  EXPECT_TRUE(waitUntil([&] { return b.fires.load() == 1; }));
  imsdk::clockOffset::reset();
}

// A timer set while the thread sleeps towards a later one is not held back
// by that sleep.
TEST_F(DispatchTimerTest, ANewTimerEndsTheSleepTowardsALaterOne) {
  ASSERT_GE(d.setTimer(60000, &a, true), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the thread sleeps by now
  ASSERT_GE(d.setTimer(10, &b, false), 0);
  // Ten seconds only end a hang: the sleep towards the far timer is capped
  // at a second, so a missed wake still fires within about a second.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(waitUntil([&] { return b.fires.load() == 1; }));
  std::printf("[ figures  ] a new 10 ms timer fired after %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - start)
                                         .count()));
  EXPECT_EQ(a.fires.load(), 0);
}

// ---- stress --------------------------------------------------------------

// Payload of a stress message: who sent it and what the rest must hold.
struct StressHead {
  uint32_t producer;
  uint32_t seq;
  uint32_t len;
  uint32_t fill;  // offset into the byte ramp that fills the rest
};

const int kProducers = 4;
const int kPerProducer = 10000;
unsigned char g_ramp[16384];

struct StressChannel {
  int id = -1;
  bool ordered = false;  // one worker: per-producer order is kept
  std::vector<std::atomic<int>> delivered =
      std::vector<std::atomic<int>>(kProducers * kPerProducer);
  int lastSeq[kProducers];
  std::atomic<int> corrupt{0};
  std::atomic<int> outOfOrder{0};

  StressChannel() {
    for (int& s : lastSeq) s = -1;
  }

  static bool proc(unsigned short cmd, void* data, int len, int sync, void* user) {
    StressChannel* ch = static_cast<StressChannel*>(user);
    if (sync) {  // a synchronous probe: raise the sender's flag
      std::atomic<bool>* flag;
      std::memcpy(&flag, data, sizeof(flag));
      flag->store(true);
      return true;
    }
    StressHead head;
    std::memcpy(&head, data, sizeof(head));
    const int rest = len - static_cast<int>(sizeof(head));
    if (cmd != 1 || head.len != static_cast<uint32_t>(len) || head.producer >= kProducers ||
        head.seq >= kPerProducer ||
        std::memcmp(static_cast<char*>(data) + sizeof(head), g_ramp + head.fill, rest) != 0) {
      ch->corrupt.fetch_add(1);
      return true;
    }
    ch->delivered[head.producer * kPerProducer + head.seq].fetch_add(1);
    if (ch->ordered) {
      if (static_cast<int>(head.seq) != ch->lastSeq[head.producer] + 1)
        ch->outOfOrder.fetch_add(1);
      ch->lastSeq[head.producer] = static_cast<int>(head.seq);
    }
    return true;
  }
};

// Payload lengths on both sides of every size-class boundary of the pool
// (message header included), and one large buffer.
std::vector<int> boundaryLengths() {
  const int header = static_cast<int>(sizeof(tag_msg));
  std::vector<int> lens;
  for (int block : {8, 16, 32, 64, 128, 256, 512, 1204, 2048, 4096, 8192}) {
    for (int len : {block - header, block - header + 1}) {
      if (len >= static_cast<int>(sizeof(StressHead))) lens.push_back(len);
    }
  }
  lens.push_back(12000);
  return lens;
}

TEST(DispatchStressTest, ProducersWorkersAndSyncSendersAcrossChannels) {
  for (size_t i = 0; i < sizeof(g_ramp); ++i)
    g_ramp[i] = static_cast<unsigned char>(i * 7 + 3);
  const std::vector<int> lens = boundaryLengths();

  auto d = std::make_unique<dispatchMgr>(nullptr);
  ASSERT_TRUE(d->initialize());
  const unsigned short workerCounts[] = {1, 2, 5};
  StressChannel channels[3];
  for (int c = 0; c < 3; ++c) {
    const std::string name = "stress" + std::to_string(c);
    channels[c].id =
        d->regMsgchannle(name.c_str(), StressChannel::proc, &channels[c], workerCounts[c]);
    channels[c].ordered = workerCounts[c] == 1;
    ASSERT_EQ(channels[c].id, c);
  }

  std::atomic<int> badResults{0};
  std::vector<std::thread> threads;
  for (int p = 0; p < kProducers; ++p) {
    threads.emplace_back([&, p] {
      std::vector<char> buffer(16384);
      for (int seq = 0; seq < kPerProducer; ++seq) {
        const int len = lens[(seq + p) % lens.size()];
        StressHead head{static_cast<uint32_t>(p), static_cast<uint32_t>(seq),
                        static_cast<uint32_t>(len),
                        static_cast<uint32_t>((seq * 13 + p) % 4096)};
        std::memcpy(buffer.data(), &head, sizeof(head));
        std::memcpy(buffer.data() + sizeof(head), g_ramp + head.fill, len - sizeof(head));
        for (StressChannel& ch : channels) {
          int r;
          while ((r = d->postMessage(ch.id, 1, buffer.data(), len, seq)) == 0) sched_yield();
          if (r < 2) badResults.fetch_add(1);
        }
      }
    });
  }
  // Synchronous senders share the multi-worker channels with the producers.
  // A send refused because the ring is full (0, nothing ran) is retried as
  // the producers retry their posts; a failure is a wrong answer: 1 for a
  // message that never ran, or 0 for one that did.
  std::atomic<int> syncFailures{0};
  for (int s = 0; s < 3; ++s) {
    threads.emplace_back([&, s] {
      for (int i = 0; i < 200; ++i) {
        const int target = channels[1 + (i + s) % 2].id;
        for (;;) {
          std::atomic<bool> ran{false};
          std::atomic<bool>* flag = &ran;
          const int r = d->sendMessage(target, 2, &flag, sizeof(flag));
          if (r == 1 && ran.load()) break;
          if (r == 0 && !ran.load()) {
            sched_yield();
            continue;
          }
          syncFailures.fetch_add(1);
          break;
        }
      }
    });
  }
  for (auto& t : threads) t.join();

  ASSERT_TRUE(d->unInitialize());  // normal stops: everything queued runs
  EXPECT_EQ(badResults.load(), 0);
  EXPECT_EQ(syncFailures.load(), 0);
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(Peer::threads(*d, c), 0u);
    EXPECT_EQ(channels[c].corrupt.load(), 0);
    EXPECT_EQ(channels[c].outOfOrder.load(), 0);
    int wrong = 0;
    for (auto& n : channels[c].delivered) wrong += n.load() != 1;
    EXPECT_EQ(wrong, 0) << "messages not delivered exactly once";
  }
  EXPECT_EQ(d->getMemgr()->outCount(), 0);
  d.reset();
}

}  // namespace
}  // namespace imsdk

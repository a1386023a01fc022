// Throughput of the dispatcher: post -> callback through one channel with 1
// and 5 workers, beside a plain mutex + condition-variable queue doing the
// same job in the same binary; the buffer pool's get/free; and synchronous
// host calls through the C interface from 1, 8 and 40 host threads, beside
// a one-stage mutex + condition-variable queue doing the same hand-off.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <stdlib.h>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "core/CMemgr.h"
#include "core/dispatchMgr.h"
#include "core/innerMsg.h"
#include "core/torvane.h"

namespace {

const int kBatch = 20000;  // messages per benchmark iteration
const int kCapacity = 1024;

// Counts consumed messages and lets the producer sleep until a count is
// reached, so that a waiting producer takes no CPU from the consumers.
class Progress {
 public:
  void count() {
    const long done = m_done.fetch_add(1) + 1;
    if (done >= m_wakeAt.load()) {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_cv.notify_all();
    }
  }
  void waitFor(long target) {
    m_wakeAt.store(target);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [&] { return m_done.load() >= target; });
    m_wakeAt.store(LONG_MAX);
  }
  long done() const { return m_done.load(); }

 private:
  std::atomic<long> m_done{0};
  std::atomic<long> m_wakeAt{LONG_MAX};
  std::mutex m_mutex;
  std::condition_variable m_cv;
};

Progress g_progress;

// The work every consumer does: count the message.
bool countMessage(unsigned short, void* data, int len, int, void*) {
  benchmark::DoNotOptimize(data);
  benchmark::DoNotOptimize(len);
  g_progress.count();
  return true;
}

// A record posted as the engine posts one: an innerMsg.
innerMsg sampleMessage() {
  static char record[64];
  innerMsg msg;
  msg.pData = record;
  msg.len = sizeof(record);
  return msg;
}

void BM_ChannelPost(benchmark::State& state) {
  const auto workers = static_cast<unsigned short>(state.range(0));
  imsdk::dispatchMgr d(nullptr);
  const int channel = d.regMsgchannle("bench", countMessage, nullptr, workers);
  innerMsg msg = sampleMessage();
  long expected = g_progress.done();
  long refused = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      while (d.postMessage(channel, 1, &msg, msg.size(), 0) == 0) {
        ++refused;  // ring full: sleep until the workers freed half of it
        g_progress.waitFor(expected + i - kCapacity / 2);
      }
    }
    expected += kBatch;
    g_progress.waitFor(expected);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.counters["refused/msg"] =
      benchmark::Counter(static_cast<double>(refused) / (state.iterations() * kBatch));
}
BENCHMARK(BM_ChannelPost)->Arg(1)->Arg(5)->ArgName("workers")->UseRealTime();

// The baseline: a bounded FIFO of copied messages under one mutex, with
// condition variables for "not empty" and "not full".
class PlainQueue {
 public:
  explicit PlainQueue(int consumers) {
    for (int i = 0; i < consumers; ++i) m_threads.emplace_back([this] { consume(); });
  }
  ~PlainQueue() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_notEmpty.notify_all();
    for (auto& t : m_threads) t.join();
  }

  void push(unsigned short cmd, const void* data, int len) {
    const char* bytes = static_cast<const char*>(data);
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_notFull.wait(lock, [&] { return m_queue.size() < static_cast<size_t>(kCapacity); });
      m_queue.push_back(Msg{cmd, std::vector<char>(bytes, bytes + len)});
    }
    m_notEmpty.notify_one();
  }

 private:
  struct Msg {
    unsigned short cmd;
    std::vector<char> payload;
  };

  void consume() {
    for (;;) {
      Msg msg;
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_notEmpty.wait(lock, [&] { return !m_queue.empty() || m_stop; });
        if (m_queue.empty()) return;
        msg = std::move(m_queue.front());
        m_queue.pop_front();
      }
      m_notFull.notify_one();
      countMessage(msg.cmd, msg.payload.data(), static_cast<int>(msg.payload.size()), 0,
                   nullptr);
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_notEmpty;
  std::condition_variable m_notFull;
  std::deque<Msg> m_queue;
  bool m_stop = false;
  std::vector<std::thread> m_threads;
};

void BM_PlainQueue(benchmark::State& state) {
  PlainQueue queue(static_cast<int>(state.range(0)));
  innerMsg msg = sampleMessage();
  long expected = g_progress.done();
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) queue.push(1, &msg, msg.size());
    expected += kBatch;
    g_progress.waitFor(expected);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_PlainQueue)->Arg(1)->Arg(5)->ArgName("consumers")->UseRealTime();

// One buffer taken and given back at once (the steady state of a pool).
void BM_MemgrGetFree(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  CMemgr pool;
  for (auto _ : state) {
    char* p = pool.getBuffer(size);
    benchmark::DoNotOptimize(p);
    pool.freeBuffer(p, size);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MemgrGetFree)->Arg(16)->Arg(1000)->Arg(9000);

// A ring's worth of buffers out and given back oldest first, the order in
// which a channel's workers return them.
void BM_MemgrFifo(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  CMemgr pool;
  std::vector<char*> out(kCapacity);
  for (auto _ : state) {
    for (char*& p : out) p = pool.getBuffer(size);
    for (char* p : out) pool.freeBuffer(p, size);
  }
  state.SetItemsProcessed(state.iterations() * kCapacity);
}
BENCHMARK(BM_MemgrFifo)->Arg(40);

// ---- synchronous host calls -------------------------------------------------

// A root folder of its own for the process, removed at exit.
class BenchRoot {
 public:
  BenchRoot() {
    char tmpl[] = "/tmp/imbench_XXXXXX";
    const char* p = mkdtemp(tmpl);
    m_path = p != nullptr ? std::string(p) + "/" : "";
  }
  ~BenchRoot() {
    if (!m_path.empty())
      nftw(
          m_path.c_str(),
          [](const char* f, const struct stat*, int, FTW*) { return remove(f); }, 16,
          FTW_DEPTH | FTW_PHYS);
  }
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

// The host callback: synchronous answers never reach it.
class SilentHost : public imMsgCallBack {
 public:
  int onMsg(unsigned short, void*, int) override { return 0; }
};

BenchRoot g_benchRoot;
SilentHost g_silentHost;
int g_syncClient = 0;

// Every host thread makes synchronous calls of one command on one client,
// each waiting for its own answer (the logic manager's answer to a command
// it does not handle). Items are calls; their rate is calls per second.
void BM_SyncHostCalls(benchmark::State& state) {
  if (state.thread_index() == 0) {
    g_syncClient = initClient(g_benchRoot.path().c_str(), &g_silentHost);
    int silent = 0;
    setConfig(g_syncClient, cfg_setLogFlag, &silent);
  }
  // Each thread draws localIDs of its own: one waiter per key at a time.
  long long localID = static_cast<long long>(state.thread_index() + 1) << 40;
  long failed = 0;
  for (auto _ : state) {
    imsdk::_sdkcmd_base req;
    req.localID = ++localID;
    imsdk::resp_pwRuleResult result;
    if (sendRequest(g_syncClient, imsdk::logic_cmd_getPwRule, &req, sizeof(req), &result) <=
            0 ||
        result.localID != req.localID)
      ++failed;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["failed"] =
      benchmark::Counter(static_cast<double>(failed), benchmark::Counter::kAvgThreads);
  if (state.thread_index() == 0) {
    uninitClient(g_syncClient);
    g_syncClient = 0;
  }
}
BENCHMARK(BM_SyncHostCalls)->Threads(1)->Threads(8)->Threads(40)->UseRealTime();

// The anchor of the synchronous calls: the same hand-off through one plain
// stage, as the engine's request channel hands a call over once - the
// caller's request copied into a bounded mutex + condition-variable queue,
// one worker (the request channel has one) turning it into the answer,
// copying it into the caller's record and waking that caller alone.
class OneStageQueue {
 public:
  OneStageQueue() : m_thread([this] { run(); }) {}
  ~OneStageQueue() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_notEmpty.notify_all();
    m_thread.join();
  }

  // Posts the request and waits for its answer.
  void call(const imsdk::_sdkcmd_base& request, imsdk::resp_pwRuleResult& result) {
    Caller c;
    c.result = &result;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_notFull.wait(lock, [&] { return m_queue.size() < static_cast<size_t>(kCapacity); });
      m_queue.push_back(Item{&c, request});
    }
    m_notEmpty.notify_one();
    std::unique_lock<std::mutex> lock(c.mutex);
    c.woken.wait(lock, [&] { return c.answered; });
  }

 private:
  // One synchronous caller, on its own stack.
  struct Caller {
    imsdk::resp_pwRuleResult* result = nullptr;
    bool answered = false;
    std::mutex mutex;
    std::condition_variable woken;
  };
  struct Item {
    Caller* caller;
    imsdk::_sdkcmd_base request;
  };

  void run() {
    for (;;) {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_notEmpty.wait(lock, [&] { return !m_queue.empty() || m_stop; });
      if (m_queue.empty()) return;
      Item item = m_queue.front();
      m_queue.pop_front();
      lock.unlock();
      m_notFull.notify_one();
      answer(item);
    }
  }

  static void answer(const Item& item) {
    imsdk::resp_pwRuleResult made;
    made.localID = item.request.localID;
    Caller* c = item.caller;
    // Notified under the caller's lock: once it is let go the caller may
    // see its answer, return and take its condition variable with it.
    std::lock_guard<std::mutex> lock(c->mutex);
    *c->result = made;
    c->answered = true;
    c->woken.notify_one();
  }

  std::mutex m_mutex;
  std::condition_variable m_notEmpty;
  std::condition_variable m_notFull;
  std::deque<Item> m_queue;
  bool m_stop = false;
  std::thread m_thread;
};

OneStageQueue* g_oneStage = nullptr;

void BM_OneStageQueue(benchmark::State& state) {
  if (state.thread_index() == 0) g_oneStage = new OneStageQueue();
  long long localID = static_cast<long long>(state.thread_index() + 1) << 40;
  long failed = 0;
  for (auto _ : state) {
    imsdk::_sdkcmd_base req;
    req.localID = ++localID;
    imsdk::resp_pwRuleResult result;
    g_oneStage->call(req, result);
    if (result.localID != req.localID) ++failed;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["failed"] =
      benchmark::Counter(static_cast<double>(failed), benchmark::Counter::kAvgThreads);
  if (state.thread_index() == 0) {
    delete g_oneStage;
    g_oneStage = nullptr;
  }
}
BENCHMARK(BM_OneStageQueue)->Threads(1)->Threads(8)->Threads(40)->UseRealTime();

}  // namespace

// Soak: five clients, each signed in and driven by several threads that
// send commands synchronously and asynchronously while the server pushes
// notifications to every session. Nothing crashes and every command is
// answered once. The load runs in two equal phases, and after each, once
// every command is answered, the test takes stock: the records the clients'
// pools have lent out and not had back, the process's threads, and the
// bytes the heap holds for live allocations. The first phase brings caches,
// pools and allocator arenas to their working size; the second adds to that
// only what a leak adds. Resident memory is reported, not bounded: after
// malloc_trim it still holds the free blocks a busy allocator keeps in its
// arenas, which tells nothing about a leak.
//
// IM_SOAK_SECONDS sets the whole length (default 30 s, two phases of 15 s).
// IM_SOAK_PLANT_LEAK=1 is a switch for checking the test itself: every
// command then also takes a record from its client's pool and never gives it
// back, and the test must fail.
#include <dirent.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "APNotify.h"
#include "cmd/cmdTable.h"
#include "cmd/recProfile.h"
#include "core/IClient.h"
#include "core/IlogSink.h"
#include "core/sdkClient.h"
#include "core/torvane.h"
#include "support/loginWorld.h"
#include "support/sanitized.h"

namespace logintest {
namespace {

using namespace imsdk;

const int kClients = 5;
const int kThreadsPerClient = 4;
// What the second phase may add to the live heap of the first: caches that
// settle late, not a working set. A record leaked per command passes it
// within seconds.
const size_t kLiveGrowthKb = 1024;
// Threads that may come and go beside the steady ones.
const size_t kThreadSlack = 4;

const bool kHeapMeasured = !imtest::kAddressSanitized;

int soakSeconds() {
  const char* text = std::getenv("IM_SOAK_SECONDS");
  int seconds = text != nullptr ? std::atoi(text) : 0;
  return seconds > 1 ? seconds : 30;
}

bool plantedLeak() {
  const char* text = std::getenv("IM_SOAK_PLANT_LEAK");
  return text != nullptr && std::atoi(text) == 1;
}

size_t threadCount() {
  size_t n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') n++;
    closedir(d);
  }
  return n;
}

// The process's threads at rest: the fewest seen over a second once nothing
// more is asked. A thread the engine starts for a moment (a name lookup, a
// stop's follow-up) may still be ending when the last answer arrives; one
// kept per command or push stays in every look.
size_t restingThreadCount() {
  size_t least = threadCount();
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    least = std::min(least, threadCount());
  }
  return least;
}

// Resident memory in kB.
long residentKb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Bytes of the heap in live allocations, in kB: the allocator's arenas and
// its mapped blocks, without what it keeps free.
size_t liveHeapKb() {
  const struct mallinfo2 m = mallinfo2();
  return (m.uordblks + m.hblkhd) / 1024;
}

// The clients' log lines go nowhere: a long run keeps nothing of them.
class quietLog : public imsdk::IlogSink {
 public:
  int onloglog(imsdk::enlogLvl, const char*) override { return 1; }
};

// What a phase left behind, taken once every command was answered.
struct stock {
  long records = 0;       // lent out by all clients' pools
  size_t threads = 0;     // of the process, at rest
  size_t threadsMax = 0;  // most seen while the load ran
  size_t liveKb = 0;      // the heap's live allocations
  long residentKb = 0;    // after malloc_trim
};

class soakRun {
 public:
  soakRun() : m_posted(kClients * kThreadsPerClient, 0), m_next(m_posted.size(), 0) {
    for (size_t slot = 0; slot < m_next.size(); slot++)
      m_next[slot] = (static_cast<long long>(slot) + 1) * 10000000;
  }

  // Signs the clients in; false when one failed.
  bool start() {
    for (int i = 0; i < kClients; i++) {
      m_flows.push_back(std::make_unique<loginFlow>());
      if (m_flows.back()->login(1).code != 0) return false;
    }
    for (auto& f : m_flows) {
      f->host.countOnly();
      f->client->setLogSink(&m_quiet);
    }
    return true;
  }

  // Runs the load for seconds, waits until every posted command of this
  // and earlier phases was answered, and takes stock.
  stock phase(int seconds) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; c++) {
      for (int t = 0; t < kThreadsPerClient; t++) {
        const int slot = c * kThreadsPerClient + t;
        threads.emplace_back([this, c, slot, &stop] { drive(*m_flows[c], slot, stop); });
      }
    }
    std::thread pusher([&] { push(stop); });
    stock s;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      s.threadsMax = std::max(s.threadsMax, threadCount());
    }
    stop.store(true);
    for (std::thread& t : threads) t.join();
    pusher.join();
    for (int c = 0; c < kClients; c++) EXPECT_TRUE(allAnswered(c)) << "client " << c;
    s.records = recordsLent();
    s.threads = restingThreadCount();
    // The local server runs in this process and logs every call it serves:
    // its log is emptied so that the stock is the engine's.
    worldServer().log().clear();
    s.liveKb = liveHeapKb();
    malloc_trim(0);
    s.residentKb = residentKb();
    return s;
  }

  // Waits (at most a minute) until the records lent out are at most
  // limit; the count then.
  long recordsSettleTo(long limit) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    long n = recordsLent();
    while (n > limit && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      n = recordsLent();
    }
    return n;
  }

  long syncAnswers() const { return m_syncAnswers.load(); }

 private:
  // One thread's load on one client: commands alternately synchronous and
  // posted; the posted ones are counted to match the answers.
  void drive(loginFlow& f, int slot, std::atomic<bool>& stop) {
    const bool leak = plantedLeak();
    long long& next = m_next[slot];
    while (!stop.load()) {
      req_setOLtype req;
      req.localID = ++next;
      req.type = 1;
      if (next % 2 == 0) {
        resp_commonResult resp;
        if (sendRequest(f.id, logic_cmd_setOLtype, &req, sizeof(req), &resp) > 0 &&
            resp.localID == req.localID)
          m_syncAnswers++;
      } else if (sendRequest(f.id, logic_cmd_setOLtype, &req, sizeof(req), nullptr) > 0) {
        m_posted[slot]++;
      }
      if (leak) f.client->getCmdData(logic_cmd_setOLtype, true);  // never given back
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  // The server pushes a contact's presence to every session.
  void push(std::atomic<bool>& stop) {
    while (!stop.load()) {
      for (auto& f : m_flows) {
        com::yox::im::ap::PresentBean bean;
        bean.__set_userID(f->user + 1000000);
        bean.__set_deviceType(2);
        bean.__set_flag(1);
        worldServer().push(f->user, "notifyPresent",
                           &com::yox::im::ap::APNotifyClient::send_notifyPresent, bean);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // Every posted command of client c is answered once: as many answers as
  // posts (the login's answer was synchronous and reached no callback).
  // Waits for the last answers, then a little to see that none follows.
  bool allAnswered(int c) {
    loginFlow& f = *m_flows[c];
    long expected = 0;
    for (int t = 0; t < kThreadsPerClient; t++)
      expected += m_posted[c * kThreadsPerClient + t];
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (static_cast<long>(f.host.count(logic_cmd_setOLtype)) < expected &&
           std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long answered = static_cast<long>(f.host.count(logic_cmd_setOLtype));
    EXPECT_EQ(answered, expected) << "client " << c;
    return answered == expected;
  }

  long recordsLent() {
    long n = 0;
    for (auto& f : m_flows)
      n += static_cast<sdkClient*>(f->client)->recordPools()->lentCount();
    return n;
  }

  std::vector<std::unique_ptr<loginFlow>> m_flows;
  quietLog m_quiet;
  std::vector<long> m_posted;     // per driving thread
  std::vector<long long> m_next;  // the last localID of each driving thread
  std::atomic<long> m_syncAnswers{0};
};

TEST(Soak, ClientsUnderLoadWithPushesStayBoundedAndAnswerEverything) {
  soakRun run;
  ASSERT_TRUE(run.start());
  const int half = soakSeconds() / 2;
  const stock first = run.phase(half);
  const stock second = run.phase(half);
  EXPECT_GT(run.syncAnswers(), 0);
  // Records: what the second phase left lent out beyond the first is kept
  // by nobody. (Work still under way, a push being stored, may hold some
  // for a moment: the count is given time to come down.)
  EXPECT_LE(run.recordsSettleTo(first.records), first.records)
      << "records lent out and not given back (first phase left " << first.records << ")";
  // No thread per command or per push.
  EXPECT_LE(second.threads, first.threads + kThreadSlack);
  EXPECT_LE(second.threadsMax, first.threadsMax + kThreadSlack);
  if (kHeapMeasured) {
    EXPECT_LE(second.liveKb, first.liveKb + kLiveGrowthKb)
        << "kB of live heap added by the second phase";
  }
  std::printf(
      "soak: records lent %ld -> %ld, threads %zu -> %zu, live heap %zu -> %zu kB, "
      "resident after trim %ld -> %ld kB\n",
      first.records, second.records, first.threads, second.threads, first.liveKb,
      second.liveKb, first.residentKb, second.residentKb);
}

}  // namespace
}  // namespace logintest

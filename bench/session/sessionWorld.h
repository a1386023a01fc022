// The session benchmark's host and world (bench/session/): the in-process
// local access server with its accounts, the engine's root folder, the host
// callback that counts deliveries, and the clients of the C interface that
// sign in to it. The benchmarks are loginBench.cpp (a login to fully
// synced), messageBench.cpp (pushed, posted and sent messages) and
// idleBench.cpp (an idle client); they measure with measures.h and set
// their figures against the anchors of anchors.h, which replay what
// statementRecorder.h records of the engine's statements and what
// wireReplay.h replays of the login's wire. Every figure is a counter;
// timings are manual (wall time of the session step only).
#ifndef IMBENCH_SESSION_SESSIONWORLD_H
#define IMBENCH_SESSION_SESSIONWORLD_H

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "cmd/recBase.h"
#include "core/IClient.h"
#include "core/IlogSink.h"
#include "core/torvane.h"
#include "logic/logicMgr.h"
#include "support/localServer.h"

namespace sessionbench {

using namespace imsdk;
using clock_type = std::chrono::steady_clock;

const char* const kPassword = "secret";
const char* const kLarge = "large";
const char* const kReader = "reader";
const char* const kPeer = "peer";
const char* const kWirePeer = "wirepeer";
const char* const kRecordedPeer = "recordedpeer";
// The engine's minimum interval between two accepted sends.
const int kSendIntervalMs = 100;

// The name of the in-process server's threads.
extern const char* const kServerThreads;

double secondsSince(clock_type::time_point begin, clock_type::time_point end);
void sleepMs(int ms);
void removeTree(const std::string& path);

// The engine's root folder for the process (the first client fixes it),
// removed at exit.
class benchRoot {
 public:
  benchRoot();
  ~benchRoot();
  std::string path;
};

benchRoot& root();

// The host: counts deliveries per command and keeps the time of the last
// one. A waiter is woken once the count it waits for is reached, not by
// every delivery: the benchmark's thread does not compete with the
// engine's for the cores while a burst is delivered.
class sessionHost : public imMsgCallBack {
 public:
  int onMsg(unsigned short cmd, void* record, int) override {
    const bool ok =
        record != nullptr &&
        static_cast<_sdkrespcmd_base*>(static_cast<_sdkcmd_base*>(record))->code == 0;
    bool reached = false;
    {
      std::lock_guard<std::mutex> g(m_lock);
      const size_t n = ++m_counts[cmd];
      if (ok) ++m_ok[cmd];
      ++m_total;
      m_last = clock_type::now();
      auto awaited = m_awaited.equal_range(cmd);
      for (auto it = awaited.first; it != awaited.second; ++it)
        reached = reached || n >= it->second;
    }
    if (reached) m_arrived.notify_all();
    return 0;
  }
  size_t count(unsigned short cmd) {
    std::lock_guard<std::mutex> g(m_lock);
    return m_counts[cmd];
  }
  // Deliveries of cmd whose record carries code 0.
  size_t succeeded(unsigned short cmd) {
    std::lock_guard<std::mutex> g(m_lock);
    return m_ok[cmd];
  }
  size_t total() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_total;
  }
  clock_type::time_point last() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_last;
  }
  // Waits until n deliveries of cmd arrived in all.
  bool waitFor(unsigned short cmd, size_t n, int timeoutMs) {
    std::unique_lock<std::mutex> g(m_lock);
    auto awaited = m_awaited.emplace(cmd, n);
    const bool arrived = m_arrived.wait_for(g, std::chrono::milliseconds(timeoutMs),
                                            [&] { return m_counts[cmd] >= n; });
    m_awaited.erase(awaited);
    return arrived;
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_arrived;
  std::map<unsigned short, size_t> m_counts;
  std::map<unsigned short, size_t> m_ok;
  // The counts waitFor() callers wait for, by command.
  std::multimap<unsigned short, size_t> m_awaited;
  size_t m_total = 0;
  clock_type::time_point m_last;
};

// The process's server with its accounts: the large one, a reader that
// receives pushes and sends, the reader's peer, a second peer whose
// messages only cross the wire, and a third whose messages the engine
// stores while its statements are recorded.
struct benchWorld {
  imtest::localServer server;
  bool up = false;
  int64_t large = 0;
  int64_t reader = 0;
  int64_t peer = 0;
  int64_t wirePeer = 0;
  int64_t recordedPeer = 0;

  benchWorld();
};

benchWorld& world();

// One client of the C interface; freed with its object.
class benchClient {
 public:
  explicit benchClient(sessionHost& host);
  ~benchClient();
  benchClient(const benchClient&) = delete;
  benchClient& operator=(const benchClient&) = delete;

  // A synchronous login; true when answered with code 0.
  bool login(const std::string& account);

  logicMgr* logic() { return getLogicMgr(client->getLogicMgr()); }

  // Waits until the synchronisation has ended and the first poll reached
  // the server, then until neither the server nor the host has seen
  // anything new for quietMs; the time of the last thing seen, or nothing
  // when timeoutMs passed first. Each look reads two counters (the server's
  // calls are searched only when they changed), so the wait takes next to
  // no CPU from the login it watches.
  bool waitSettled(sessionHost& host, clock_type::time_point& last, int quietMs = 1000,
                   int timeoutMs = 120000);

  // Rows of the conversation in the history table (the working table is
  // trimmed).
  int messageRows(int64_t target);

  int id;
  IClient* client;

 private:
  IlogSink* m_hostSink = nullptr;
};

// The reader signed in and synchronised, for the message benchmarks.
class readerSession {
 public:
  readerSession();
  int64_t sessionID();
  sessionHost host;
  benchClient client;
  bool ok = false;
};

// The reader's session for a benchmark; null, with the benchmark skipped
// saying why, when the server does not serve or the reader did not sign in.
std::unique_ptr<readerSession> signedInReader(benchmark::State& state);

}  // namespace sessionbench

#endif

// A host's whole session against the local access server, through the C
// interface, with real encrypted stores under a temporary folder (on the
// normal disk; IM_BENCH_DIR names another parent folder, /dev/shm for
// example):
//  - BM_loginToSynced: the first login on a fresh device of the large
//    account (10,000 contacts, 1,000 groups of 50, 200 conversations of 100
//    offline messages) up to the end of its synchronisation: answer,
//    deliveries to the host and the server calls after it all done;
//  - BM_pushedMessages: messages the server pushes through the long poll,
//    received, stored and delivered to the host callback;
//  - BM_postedMessages: the same messages handed to the engine's "notify"
//    channel as the poll's decoder hands them over, without the wire: what
//    the engine itself takes per second;
//  - BM_sentMessages: messages the host sends, each a synchronous command
//    answered once the server acknowledged it and the row is stored (the
//    engine's one-send-per-100-ms rule is stepped over on its clock).
// Every figure is a counter; timings are manual (wall time of the session
// step only).
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recMessage.h"
#include "common/clockOffset.h"
#include "core/IClient.h"
#include "core/IClientMgr.h"
#include "core/IdispatchMgr.h"
#include "core/IlogSink.h"
#include "core/innerMsg.h"
#include "core/torvane.h"
#include "dbMgr/DataStore.h"
#include "logic/DataMgr.h"
#include "logic/logicMgr.h"
#include "net/netCmd.h"
#include "net/notifyRecords.h"
#include "support/localServer.h"
#include "support/seedGenerator.h"

using namespace imsdk;
using clock_type = std::chrono::steady_clock;

namespace {

const char* const kPassword = "secret";
const char* const kLarge = "large";
const char* const kReader = "reader";
const char* const kPeer = "peer";
// The engine's minimum interval between two accepted sends.
const int kSendIntervalMs = 100;

double secondsSince(clock_type::time_point begin, clock_type::time_point end) {
  return std::chrono::duration<double>(end - begin).count();
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int removeEntry(const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }

void removeTree(const std::string& path) {
  nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// The engine's root folder for the process (the first client fixes it),
// removed at exit.
class benchRoot {
 public:
  benchRoot() {
    const char* parent = getenv("IM_BENCH_DIR");
    std::string tmpl = std::string(parent != nullptr ? parent : "/tmp") + "/imsession.XXXXXX";
    char* p = mkdtemp(&tmpl[0]);
    path = p != nullptr ? std::string(p) + "/" : "";
  }
  ~benchRoot() {
    if (!path.empty()) removeTree(path);
  }
  std::string path;
};

benchRoot& root() {
  static benchRoot dir;
  return dir;
}

// The host: counts deliveries per command and keeps the time of the last
// one.
class sessionHost : public imMsgCallBack {
 public:
  int onMsg(unsigned short cmd, void* record, int) override {
    const bool ok =
        record != nullptr &&
        static_cast<_sdkrespcmd_base*>(static_cast<_sdkcmd_base*>(record))->code == 0;
    {
      std::lock_guard<std::mutex> g(m_lock);
      ++m_counts[cmd];
      if (ok) ++m_ok[cmd];
      ++m_total;
      m_last = clock_type::now();
    }
    m_arrived.notify_all();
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
    return m_arrived.wait_for(g, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_counts[cmd] >= n; });
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_arrived;
  std::map<unsigned short, size_t> m_counts;
  std::map<unsigned short, size_t> m_ok;
  size_t m_total = 0;
  clock_type::time_point m_last;
};

// The clients' log: dropped, or written to the file IM_BENCH_TRACE names
// (one line each, for finding where a run spends its time).
class benchLog : public IlogSink {
 public:
  benchLog() {
    const char* path = getenv("IM_BENCH_TRACE");
    if (path != nullptr) m_file = fopen(path, "w");
  }
  ~benchLog() {
    if (m_file != nullptr) fclose(m_file);
  }
  int onloglog(enlogLvl, const char* line) override {
    if (m_file == nullptr) return 1;
    std::lock_guard<std::mutex> g(m_lock);
    fprintf(m_file, "%s\n", line);
    fflush(m_file);
    return 1;
  }

 private:
  std::mutex m_lock;
  FILE* m_file = nullptr;
};

benchLog& clientLog() {
  static benchLog log;
  return log;
}

// The process's server with its accounts: the large one, a reader that
// receives pushes and sends, and the reader's peer.
struct benchWorld {
  imtest::localServer server;
  bool up = false;
  int64_t large = 0;
  int64_t reader = 0;
  int64_t peer = 0;

  benchWorld() {
    up = server.start();
    if (!up) return;
    server.state().with([&](imtest::serviceData& d) {
      large = imtest::seedGenerator(d)
                  .seed(imtest::seedGenerator::large(kLarge, kPassword))
                  .userID;
      reader = d.addAccount(kReader, kPassword, kReader);
      peer = d.addAccount(kPeer, kPassword, kPeer);
      d.addContact(reader, peer);
    });
  }
};

benchWorld& world() {
  static benchWorld w;
  return w;
}

// One client of the C interface; freed with its object.
class benchClient {
 public:
  explicit benchClient(sessionHost& host) : id(initClient(root().path.c_str(), &host)) {
    client = id > 0 ? getClientMgr()->getClient(id) : nullptr;
    if (client != nullptr) {
      m_hostSink = client->getLogSink();
      client->setLogSink(&clientLog());
    }
  }
  ~benchClient() {
    if (client != nullptr) client->setLogSink(m_hostSink);  // the interface frees its own
    if (id > 0) uninitClient(id);
  }
  benchClient(const benchClient&) = delete;
  benchClient& operator=(const benchClient&) = delete;

  // A synchronous login; true when answered with code 0.
  bool login(const std::string& account) {
    req_LoginParamBean req;
    req.localID = 1;
    req.device_type = 1;
    req.user = account;
    req.pwd = kPassword;
    req.area = world().server.preLoginAddress();
    req.version = "1.0.0";
    req.mac = "02:00:00:00:00:01";
    req.device_info = "session benchmark";
    req.net_type = "wifi";
    req.local = "zh_CN";
    // The engine keeps a minimum interval between logins.
    clockOffset::advance(1000);
    resp_LoginResultBean resp;
    return sendRequest(id, logic_cmd_login, &req, sizeof(req), &resp) > 0 && resp.code == 0;
  }

  logicMgr* logic() { return getLogicMgr(client->getLogicMgr()); }

  // The synchronisation has ended and the first poll reached the server.
  bool syncDone() {
    return !logic()->isUpdateData() && world().server.log().count("SendEmptyRequest") > 0;
  }

  // Waits for syncDone(), then until neither the server nor the host has
  // seen anything new for quietMs; the time of the last thing seen, or
  // nothing when timeoutMs passed first.
  bool waitSettled(sessionHost& host, clock_type::time_point& last, int quietMs = 1000,
                   int timeoutMs = 120000) {
    const auto begin = clock_type::now();
    size_t calls = 0;
    size_t deliveries = 0;
    auto changed = begin;
    bool done = false;
    for (;;) {
      const auto now = clock_type::now();
      const size_t c = world().server.log().names().size();
      const size_t d = host.total();
      if (c != calls || d != deliveries || !done) {
        calls = c;
        deliveries = d;
        changed = now;
        done = syncDone();
      }
      if (done && now - changed > std::chrono::milliseconds(quietMs)) break;
      if (now - begin > std::chrono::milliseconds(timeoutMs)) return false;
      sleepMs(2);
    }
    last = std::max(changed, host.last());
    return true;
  }

  // Rows of the conversation in the history table (the working table is
  // trimmed).
  int messageRows(int64_t target) {
    DataStore* s = logic()->getDataMgr()->create(eMessageBack, target);
    return s != nullptr ? s->count(eKeyAll, "", 0) : -1;
  }

  int id;
  IClient* client;

 private:
  IlogSink* m_hostSink = nullptr;
};

// ---- login to synced ------------------------------------------------------------------

void BM_loginToSynced(benchmark::State& state) {
  benchWorld& w = world();
  if (!w.up) {
    state.SkipWithError("the local server did not start");
    return;
  }
  double answer = 0;
  double synced = 0;
  int rounds = 0;
  for (auto _ : state) {
    // A fresh device: no folder of the account yet.
    removeTree(root().path + std::to_string(w.large));
    w.server.log().clear();
    sessionHost host;
    benchClient c(host);
    const auto begin = clock_type::now();
    if (c.client == nullptr || !c.login(kLarge)) {
      state.SkipWithError("the login failed");
      return;
    }
    const auto answered = clock_type::now();
    clock_type::time_point last;
    if (!c.waitSettled(host, last)) {
      state.SkipWithError("the synchronisation did not end");
      return;
    }
    if (c.messageRows(w.server.state().with([&](imtest::serviceData& d) {
          return d.findLogin(std::string(kLarge) + "-c1")->userID;
        })) <= 0) {
      state.SkipWithError("the offline messages were not stored");
      return;
    }
    state.SetIterationTime(secondsSince(begin, last));
    answer += secondsSince(begin, answered);
    synced += secondsSince(begin, last);
    ++rounds;
  }
  state.counters["answer_s"] = benchmark::Counter(answer / rounds);
  state.counters["synced_s"] = benchmark::Counter(synced / rounds);
}

// ---- pushed, posted and sent messages ----------------------------------------------------

// The reader signed in and synchronised, for the message benchmarks.
class readerSession {
 public:
  readerSession() : client(host) {
    world().server.log().clear();
    clock_type::time_point last;
    ok = client.client != nullptr && client.login(kReader) &&
         client.waitSettled(host, last, 200);
  }
  sessionHost host;
  benchClient client;
  bool ok = false;
};

// n messages of the peer to the reader, as the server stores them.
std::vector<imtest::serviceData::message> peerMessages(int n) {
  benchWorld& w = world();
  std::vector<imtest::serviceData::message> out;
  w.server.state().with([&](imtest::serviceData& d) {
    for (int i = 0; i < n; ++i) {
      d.addMessage(w.peer, w.reader, "{\"text\":\"message " + std::to_string(i) + "\"}");
      out.push_back(d.conversation(w.peer, w.reader)->back());
    }
  });
  return out;
}

// Waits until the host has n deliveries of 39 and the peer's table rows
// rows; false after timeoutMs.
bool waitStored(readerSession& s, size_t n, int rows, int timeoutMs) {
  if (!s.host.waitFor(logic_cmd_msgStore, n, timeoutMs)) return false;
  for (int waited = 0; s.client.messageRows(world().peer) < rows; ++waited) {
    if (waited >= timeoutMs) return false;
    sleepMs(1);
  }
  return true;
}

void reportRate(benchmark::State& state, double messages, double seconds) {
  state.counters["msgs_per_s"] = benchmark::Counter(messages / seconds);
  state.counters["ms_per_msg"] = benchmark::Counter(seconds * 1000.0 / messages);
}

// Hands state.range(0) messages of the peer to the signed-in reader through
// deliver(session, message) each round and times them until every one is
// stored and delivered to the host.
template <class Deliver>
void measureDelivery(benchmark::State& state, const char* failure, Deliver deliver) {
  const int n = static_cast<int>(state.range(0));
  if (!world().up) {
    state.SkipWithError("the local server did not start");
    return;
  }
  readerSession s;
  if (!s.ok) {
    state.SkipWithError("the reader did not sign in");
    return;
  }
  double seconds = 0;
  size_t expected = 0;
  const int rows = s.client.messageRows(world().peer);
  for (auto _ : state) {
    const auto msgs = peerMessages(n);
    const auto begin = clock_type::now();
    for (const auto& m : msgs) deliver(s, m);
    expected += msgs.size();
    if (!waitStored(s, expected, rows + static_cast<int>(expected), 600000)) {
      state.SkipWithError(failure);
      return;
    }
    const double took = secondsSince(begin, clock_type::now());
    state.SetIterationTime(took);
    seconds += took;
  }
  reportRate(state, static_cast<double>(expected), seconds);
}

void BM_pushedMessages(benchmark::State& state) {
  measureDelivery(state, "not every pushed message was stored and delivered",
                  [](readerSession&, const imtest::serviceData::message& m) {
                    world().server.push(world().reader, "notifySendMessage",
                                        [m](com::yox::im::ap::APNotifyClient& c, int64_t id) {
                                          c.send_notifySendMessage(id, m);
                                        });
                  });
}

void BM_postedMessages(benchmark::State& state) {
  measureDelivery(
      state, "not every posted message was stored and delivered",
      [](readerSession& s, const imtest::serviceData::message& m) {
        // As the poll's decoder posts a decoded call: the channel owns the
        // record once it took it.
        auto* record = static_cast<imtest::serviceData::message*>(
            notifyRecords::make(net_notify_msgStore));
        *record = m;
        innerMsg msg;
        msg.pData = record;
        msg.len = notifyRecords::length(net_notify_msgStore);
        if (s.client.client->getDispatchMgr()->sendtoNotifyer(
                static_cast<short>(net_notify_msgStore), &msg, msg.size(), false, 0) == 0)
          notifyRecords::release(net_notify_msgStore, record);
      });
}

void BM_sentMessages(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  if (!world().up) {
    state.SkipWithError("the local server did not start");
    return;
  }
  readerSession s;
  if (!s.ok) {
    state.SkipWithError("the reader did not sign in");
    return;
  }
  double seconds = 0;
  size_t sent = 0;
  long long localID = 1000;
  for (auto _ : state) {
    const auto begin = clock_type::now();
    for (int i = 0; i < n; ++i) {
      req_sendMessage req;
      req.localID = ++localID;
      req.targetID = world().peer;
      req.message = "{\"text\":\"sent " + std::to_string(i) + "\"}";
      req.messageType = MSG_TEXT;
      // The engine takes one send per 100 ms of its clock and refuses the
      // others; the clock is moved past that rule before each send, so that
      // the figure is the send path's (a synchronous send waits for the
      // server's answer and the stored row).
      clockOffset::advance(kSendIntervalMs);
      resp_sendMessage resp;
      resp.code = -1;
      if (sendRequest(s.client.id, logic_cmd_sendMessage, &req, sizeof(req), &resp) <= 0 ||
          resp.code != 0 || resp.messageID == 0) {
        state.SkipWithError("a send was not acknowledged");
        return;
      }
    }
    sent += n;
    const double took = secondsSince(begin, clock_type::now());
    state.SetIterationTime(took);
    seconds += took;
  }
  reportRate(state, static_cast<double>(sent), seconds);
}

BENCHMARK(BM_loginToSynced)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_pushedMessages)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_postedMessages)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_sentMessages)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace

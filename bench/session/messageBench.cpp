// Messages through a signed-in reader's whole session, through the C
// interface against the local access server:
//  - BM_pushedMessages: messages the server pushes through the long poll,
//    received, stored and delivered to the host callback, beside the same
//    number through the wire alone (taken off the "notify" channel
//    unstored) and their ratio, and the most messages the server had been
//    told of ahead of the host;
//  - BM_postedMessages: the same messages handed to the engine's "notify"
//    channel as the poll's decoder hands them over, without the wire: what
//    the engine itself takes per second up to its last commit, beside two
//    anchors run in the same process (IM_BENCH_ROUNDS rounds, 3 unless
//    set; 30 reach the working set's trim). The first (workAnchor,
//    vs_plain) is the work stated as what the files hold after it, done
//    the plain way: plain SQLite on plain files, for each of the engine's
//    batches of the round one transaction per file, each message's row in
//    the working and the history table, the conversation's settable mark
//    and recent contact written once with the values its last message
//    leaves, the trim of the working table, each statement prepared once.
//    The second (engineSetAnchor, vs_engine_set) replays exactly the
//    statements the engine ran on the user's files for a round of another
//    conversation, recorded with their values and transaction statements.
//    Beside them the disk's write+fdatasync rate (the engine's files write
//    through a VFS that counts its syncs), the CPU per message of the
//    whole process, of the store sequence's thread and of each anchor's
//    thread, and for the engine and the first anchor alike the wall time
//    inside the syncs per batch and the bytes written per message (the
//    files and their journals);
//  - BM_sentMessages: messages the host sends, each a synchronous command
//    answered once the server acknowledged it and the row is stored (the
//    engine's one-send-per-100-ms rule is stepped over on its clock).
// The message clocks, and the sync count, stop once the last batch has
// committed in every file it wrote (history, working set, main file). lost
// is counted after a bounded wait: the ids of the round that the history
// table does not hold.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <strings.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "APNotify.h"
#include "anchors.h"
#include "cacheMgr/cacheMgr.h"
#include "cmd/cmdTable.h"
#include "cmd/recMessage.h"
#include "common/clockOffset.h"
#include "core/IPlugin.h"
#include "core/IPluginSlot.h"
#include "core/IdispatchMgr.h"
#include "core/innerMsg.h"
#include "dbMgr/dbMessage/dbMessage.h"
#include "dbMgr/dbUtils.h"
#include "logic/sync/slowDisk.h"
#include "measures.h"
#include "net/netCmd.h"
#include "net/notifyRecords.h"
#include "sessionWorld.h"
#include "statementRecorder.h"
#include "support/postedMessages.h"
#include "support/quietPlugin.h"

namespace sessionbench {
namespace {

// n messages of the peer (or of from) to the reader, as the server stores
// them.
std::vector<imtest::serviceData::message> peerMessages(int n, int64_t from = 0) {
  benchWorld& w = world();
  if (from == 0) from = w.peer;
  std::vector<imtest::serviceData::message> out;
  w.server.state().with([&](imtest::serviceData& d) {
    for (int i = 0; i < n; ++i) {
      d.addMessage(from, w.reader, "{\"text\":\"message " + std::to_string(i) + "\"}");
      out.push_back(d.conversation(from, w.reader)->back());
    }
  });
  return out;
}

// Waits until the host has n deliveries of 39 and the history table of
// peer (0: the peer's) holds rows rows. The host hears of a stored message
// only once the batch holding it has committed in every file it wrote
// (history, working set, main file): end gets the time the n-th delivery
// was seen. The rows are then counted by a task of the store sequence,
// which first commits the group open before it - after the last delivery
// it holds the told positions of the events the host got - and counts the
// whole table; counted (when given) gets the time that count returned, as
// earlier builds of this benchmark ended their clock. Should the count
// fall short, both move to when it was reached. False when timeoutMs
// passed first.
bool waitCommitted(readerSession& s, size_t n, int rows, int timeoutMs,
                   clock_type::time_point& end, int64_t peer = 0,
                   clock_type::time_point* counted = nullptr) {
  if (peer == 0) peer = world().peer;
  const auto deadline = clock_type::now() + std::chrono::milliseconds(timeoutMs);
  if (!s.host.waitFor(logic_cmd_msgStore, n, timeoutMs)) return false;
  end = clock_type::now();
  bool fellShort = false;
  while (s.client.messageRows(peer) < rows) {
    if (clock_type::now() > deadline) return false;
    fellShort = true;
    sleepMs(1);
  }
  if (counted != nullptr) *counted = clock_type::now();
  if (fellShort) end = clock_type::now();
  return true;
}

// The messages of msgs whose ids the peer's history table does not hold,
// read once their round has ended on the engine's own connection - by its
// store sequence, the one thread that connection (opened without SQLite's
// mutex) may be used on.
int64_t missingIds(readerSession& s, const std::vector<imtest::serviceData::message>& msgs) {
  cacheMgr* cache = s.client.logic()->getCacheMgr();
  const std::string sql =
      "select 1 from " + dbMessage::tableName(world().peer) + " where msgID = ?";
  int64_t missing = static_cast<int64_t>(msgs.size());
  cache->onStores([&] {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(cache->getBackMsgDbUtils()->handle(), sql.c_str(), -1, &st,
                           nullptr) != SQLITE_OK)
      return true;
    missing = 0;
    for (const auto& m : msgs) {
      sqlite3_bind_int64(st, 1, m.messageID);
      if (sqlite3_step(st) != SQLITE_ROW) ++missing;
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    return true;
  });
  return missing;
}

// The bounded wait of a message round: long enough for any round that
// loses nothing on this machine, short enough that a loss is counted and
// reported rather than ending the run.
const int kRoundBoundMs = 60000;

// The notification ids of a burst queued for the reader's session, in
// queueing (and so ascending) order, readable while they are queued.
struct queuedBurst {
  explicit queuedBurst(size_t n) : ids(n) {}
  std::vector<int64_t> ids;
  std::atomic<size_t> count{0};
};

// Pushes each message to the reader's session (of s); burst, when given,
// receives the notification ids.
void pushAll(readerSession& s, const std::vector<imtest::serviceData::message>& msgs,
             queuedBurst* burst = nullptr) {
  const int64_t session = s.sessionID();
  for (const auto& m : msgs) {
    const int64_t id = world().server.hub().queue(
        session, "notifySendMessage", [m](com::yox::im::ap::APNotifyClient& c, int64_t n) {
          c.send_notifySendMessage(n, m);
        });
    if (burst != nullptr) burst->ids[burst->count.fetch_add(1)] = id;
  }
}

// As the poll's decoder posts a decoded call (postedMessages.h).
void postAll(readerSession& s, const std::vector<imtest::serviceData::message>& msgs) {
  imtest::postStoredMessages(s.client.client, msgs);
}

// The wire alone: a plug-in that takes every stored-message notification
// off the "notify" channel before the logic manager would store it, and
// only counts it.
class wireOnlyPlugin : public imtest::quietPlugin {
 public:
  std::string getName() override { return "wireonlybench"; }
  bool onNotify(unsigned short cmd, void* data, unsigned int len) override {
    if (cmd != net_notify_msgStore || len == 0) return false;
    notifyRecords::release(cmd, static_cast<innerMsg*>(data)->pData);
    taken.fetch_add(1);
    return true;
  }
  void getCmdRange(st_msgRange& range) override { range = {400, 410}; }

  std::atomic<size_t> taken{0};
};

// The largest number of a burst's notifications that the server had been
// told of (a poll's cursor acknowledges every id up to it) while the host
// had not yet received them, sampled every millisecond; delivered is the
// host's count of 39 before the burst.
class aheadSampler {
 public:
  aheadSampler(readerSession& s, const queuedBurst& burst, size_t delivered)
      : m_thread([this, &s, &burst, delivered] {
          imtest::pushHub& hub = world().server.hub();
          const int64_t session = s.sessionID();
          while (!m_stop.load()) {
            const int64_t got =
                static_cast<int64_t>(s.host.count(logic_cmd_msgStore) - delivered);
            const int64_t cursor = hub.lastCursor(session);
            const size_t queued = burst.count.load();
            const int64_t acked =
                std::upper_bound(burst.ids.begin(), burst.ids.begin() + queued, cursor) -
                burst.ids.begin();
            m_max = std::max(m_max.load(), acked - got);
            sleepMs(1);
          }
        }) {}
  ~aheadSampler() { stop(); }
  int64_t stop() {
    m_stop.store(true);
    if (m_thread.joinable()) m_thread.join();
    return m_max.load();
  }

 private:
  std::atomic<bool> m_stop{false};
  std::atomic<int64_t> m_max{0};
  std::thread m_thread;
};

void reportRate(benchmark::State& state, double messages, double seconds) {
  state.counters["msgs_per_s"] = benchmark::Counter(messages / seconds);
  state.counters["ms_per_msg"] = benchmark::Counter(seconds * 1000.0 / messages);
}

// The CPU clock of the user's store sequence: the thread that runs its
// tasks, readable from any thread for as long as that thread lives.
bool sequenceClock(cacheMgr& cache, clockid_t& clock) {
  bool known = false;
  cache.onStores([&] {
    known = pthread_getcpuclockid(pthread_self(), &clock) == 0;
    return true;
  });
  return known;
}

// The batches one of the engine's connections (of the store sequence)
// commits while it lives: the rows each committed write transaction
// changed, read as it commits (a history batch inserts one row per
// message). Its hook is set and taken off on the sequence.
class batchRecorder {
 public:
  batchRecorder(cacheMgr& cache, dbUtils* file) : m_cache(cache), m_file(file) {
    m_cache.onStores([this] {
      m_changes = sqlite3_total_changes(m_file->handle());
      sqlite3_commit_hook(m_file->handle(), &batchRecorder::onCommit, this);
      return true;
    });
  }
  ~batchRecorder() {
    m_cache.onStores([this] {
      sqlite3_commit_hook(m_file->handle(), nullptr, nullptr);
      return true;
    });
  }
  std::vector<size_t> sizes() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_sizes;
  }

 private:
  // Runs on the sequence as the connection commits.
  static int onCommit(void* self) {
    auto* r = static_cast<batchRecorder*>(self);
    const int now = sqlite3_total_changes(r->m_file->handle());
    std::lock_guard<std::mutex> g(r->m_lock);
    if (now > r->m_changes) r->m_sizes.push_back(static_cast<size_t>(now - r->m_changes));
    r->m_changes = now;
    return 0;
  }
  cacheMgr& m_cache;
  dbUtils* m_file;
  std::mutex m_lock;
  int m_changes = 0;
  std::vector<size_t> m_sizes;
};

// Pushed messages: each round brings state.range(0) messages through the
// wire alone (the wire-only plug-in takes them off the "notify" channel),
// then the same number through the wire, the store and the host; the ratio
// tells whether the store still bounds the push path. Also the largest
// number of the burst acknowledged to the server ahead of the host.
// The wire's messages come from a second peer: were they the stored
// conversation's, the next stored message would follow ids the engine never
// stored, and the gap it shows would have the engine pull the conversation
// (the round's own messages among it) through the message service instead
// of taking them from the pushes alone.
void BM_pushedMessages(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const std::unique_ptr<readerSession> reader = signedInReader(state);
  if (!reader) return;
  readerSession& s = *reader;
  double pushed = 0;
  double wire = 0;
  int64_t ahead = 0;
  size_t expected = 0;
  int64_t lost = 0;
  int timedOut = 0;
  for (auto _ : state) {
    wireOnlyPlugin plugin;
    s.client.client->getPluginSlot()->regPlugin(&plugin);
    auto begin = clock_type::now();
    pushAll(s, peerMessages(static_cast<int>(n), world().wirePeer));
    for (int waited = 0; plugin.taken.load() < n; ++waited) {
      if (waited > 120000) break;
      sleepMs(1);
    }
    wire += secondsSince(begin, clock_type::now());
    s.client.client->getPluginSlot()->unregPlugin(&plugin);
    if (plugin.taken.load() < n) {
      state.SkipWithError("the wire did not bring every message");
      return;
    }

    const auto msgs = peerMessages(static_cast<int>(n));
    const size_t delivered = s.host.count(logic_cmd_msgStore);
    const int rows = s.client.messageRows(world().peer);
    queuedBurst burst(n);
    aheadSampler sampler(s, burst, delivered);
    begin = clock_type::now();
    pushAll(s, msgs, &burst);
    expected += n;
    clock_type::time_point end;
    if (!waitCommitted(s, delivered + n, rows + static_cast<int>(n), kRoundBoundMs, end)) {
      ++timedOut;
      end = clock_type::now();
    }
    const double took = secondsSince(begin, end);
    ahead = std::max(ahead, sampler.stop());
    lost += missingIds(s, msgs);
    state.SetIterationTime(took);
    pushed += took;
  }
  reportRate(state, static_cast<double>(expected), pushed);
  state.counters["wire_msgs_per_s"] = benchmark::Counter(expected / wire);
  state.counters["pushed_vs_wire"] = benchmark::Counter(wire / pushed);
  state.counters["acked_ahead_max"] = benchmark::Counter(static_cast<double>(ahead));
  state.counters["lost"] = benchmark::Counter(static_cast<double>(lost));
  state.counters["timed_out"] = benchmark::Counter(timedOut);
}

// The number of rounds of the posted bursts: IM_BENCH_ROUNDS, else 3.
int postedRounds() {
  const char* v = getenv("IM_BENCH_ROUNDS");
  const int n = v != nullptr ? atoi(v) : 0;
  return n > 0 ? n : 3;
}

// Posted messages: each round hands state.range(0) records to the
// engine's "notify" channel as the poll's decoder does (store and host, no
// wire) and times them to the last commit, then runs the first anchor on
// the same rows in the batches the engine made and the write+fdatasync
// loop of the disk; then the engine stores as many messages of another
// conversation, untimed, while its statements are recorded, and the second
// anchor replays them. vs_plain is the engine's rate over the first
// anchor's, vs_engine_set over the second's, all measured in this process.
// A message of each conversation is stored first (each conversation's
// table and marks exist before the rounds), and the store sequence's CPU
// clock is learnt from a task of its own.
void BM_postedMessages(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const std::unique_ptr<readerSession> reader = signedInReader(state);
  if (!reader) return;
  readerSession& s = *reader;
  benchWorld& w = world();
  cacheMgr* cache = s.client.logic()->getCacheMgr();
  // A round of the engine: the messages posted and waited for up to their
  // last commit; the wall time, or a negative one when the bound passed.
  // counted gets the time up to the rows' count (waitCommitted).
  double counted = 0;
  auto engineRound = [&](const std::vector<imtest::serviceData::message>& msgs, int64_t peer) {
    const size_t delivered = s.host.count(logic_cmd_msgStore);
    const int rows = s.client.messageRows(peer);
    const auto begin = clock_type::now();
    postAll(s, msgs);
    clock_type::time_point end;
    clock_type::time_point countedEnd;
    const bool done =
        waitCommitted(s, delivered + msgs.size(), rows + static_cast<int>(msgs.size()),
                      kRoundBoundMs, end, peer, &countedEnd);
    counted = done ? secondsSince(begin, countedEnd) : 0;
    return done ? secondsSince(begin, end) : -secondsSince(begin, clock_type::now());
  };
  clockid_t worker{};
  if (engineRound(peerMessages(1), w.peer) < 0 || !sequenceClock(*cache, worker) ||
      engineRound(peerMessages(1, w.recordedPeer), w.recordedPeer) < 0) {
    state.SkipWithError("the first messages were not stored");
    return;
  }
  workAnchor work(*cache, w.peer);
  engineSetAnchor engineSet(*cache, w.recordedPeer);
  // IM_BENCH_ENGINE_SET=0 leaves the second anchor out (a profile of the
  // engine's rounds alone).
  const char* setting = getenv("IM_BENCH_ENGINE_SET");
  const bool withEngineSet = setting == nullptr || strcmp(setting, "0") != 0;
  dbUtils* const files[4] = {cache->getDbUtils(), cache->getGMBDbUtils(),
                             cache->getMsgDbUtils(), cache->getBackMsgDbUtils()};
  double posted = 0;
  double postedCounted = 0;
  double cpu = 0;
  double workerCpu = 0;
  double fdatasyncs = 0;
  long syncs = 0;
  double syncSeconds = 0;
  long long written = 0;
  plainRound anchor;
  plainRound anchorSet;
  size_t recordedMessages = 0;
  size_t recordedStatements = 0;
  size_t recordedSavepoints = 0;
  size_t commits = 0;
  size_t expected = 0;
  int64_t lost = 0;
  int timedOut = 0;
  for (auto _ : state) {
    const auto msgs = peerMessages(static_cast<int>(n));
    batchRecorder history(*cache, cache->getBackMsgDbUtils());
    const long syncsBefore = slowdisk::syncs();
    const double syncTimeBefore = slowdisk::syncSeconds();
    const long long writtenBefore = slowdisk::writtenBytes();
    const double cpuBefore = processCpuSeconds();
    const double workerBefore = threadCpuSeconds(worker);
    double took = engineRound(msgs, w.peer);
    if (took < 0) {
      ++timedOut;
      took = -took;
    }
    expected += n;
    cpu += processCpuSeconds() - cpuBefore;
    workerCpu += threadCpuSeconds(worker) - workerBefore;
    syncs += slowdisk::syncs() - syncsBefore;
    syncSeconds += slowdisk::syncSeconds() - syncTimeBefore;
    written += slowdisk::writtenBytes() - writtenBefore;
    const std::vector<size_t> batches = history.sizes();
    commits += batches.size();
    lost += missingIds(s, msgs);
    state.SetIterationTime(took);
    posted += took;
    postedCounted += counted > 0 ? counted : took;
    anchor.add(work.store(msgs, batches));
    fdatasyncs += fdatasyncRate(200);

    // The engine's own statements for a round of the other conversation,
    // recorded on the store sequence's connections.
    if (!withEngineSet) continue;
    const auto other = peerMessages(static_cast<int>(n), w.recordedPeer);
    std::vector<recordedStatement> statements;
    {
      statementRecorder recorder(statementRecorder::everything);
      cache->onStores([&] {
        for (int f = 0; f < 4; ++f) statementRecorder::attach(files[f]->handle(), f);
        return true;
      });
      if (engineRound(other, w.recordedPeer) < 0) ++timedOut;
      cache->onStores([&] {
        for (dbUtils* f : files) statementRecorder::detach(f->handle());
        return true;
      });
      statements = recorder.take();
    }
    recordedMessages += n;
    recordedStatements += statements.size();
    for (const recordedStatement& r : statements)
      if (strncasecmp(r.text.c_str(), "SAVEPOINT", 9) == 0) ++recordedSavepoints;
    if (recordedMessages == n) writeStatementCounts(statements, n, "a posted round");
    anchorSet.add(engineSet.replay(statements));
  }
  const double rounds = static_cast<double>(state.iterations());
  reportRate(state, static_cast<double>(expected), posted);
  // The whole process's CPU over the rounds (the "notify" worker, the store
  // sequence, the host callback's thread, the waits of this one).
  state.counters["cpu_us_per_msg"] = benchmark::Counter(cpu * 1e6 / expected);
  // The store sequence's own CPU: the rows, marks and commits.
  state.counters["worker_cpu_us_per_msg"] = benchmark::Counter(workerCpu * 1e6 / expected);
  state.counters["plain_msgs_per_s"] = benchmark::Counter(expected / anchor.seconds);
  state.counters["vs_plain"] = benchmark::Counter(anchor.seconds / posted);
  // The same with the clock ended as earlier builds ended it: after a store
  // task that commits the told positions and counts the table.
  state.counters["vs_plain_counted"] = benchmark::Counter(anchor.seconds / postedCounted);
  if (recordedMessages == 0) recordedMessages = 1;  // no second anchor: its figures 0
  state.counters["engine_set_msgs_per_s"] =
      benchmark::Counter(anchorSet.seconds > 0 ? recordedMessages / anchorSet.seconds : 0);
  state.counters["vs_engine_set"] = benchmark::Counter(
      anchorSet.seconds / static_cast<double>(recordedMessages) * expected / posted);
  state.counters["statements_per_msg"] = benchmark::Counter(
      static_cast<double>(recordedStatements) / static_cast<double>(recordedMessages));
  state.counters["savepoints_per_msg"] = benchmark::Counter(
      static_cast<double>(recordedSavepoints) / static_cast<double>(recordedMessages));
  state.counters["msgs_per_commit"] =
      benchmark::Counter(static_cast<double>(expected) / static_cast<double>(commits));
  state.counters["syncs_per_msg"] = benchmark::Counter(static_cast<double>(syncs) / expected);
  // Where a batch's wall time goes, the engine's beside the first anchor's:
  // the CPU of the thread that commits (the store sequence; the anchor's
  // own thread), the time inside the files' syncs, the bytes written to
  // the files and their journals.
  const double batchCount = static_cast<double>(commits);
  state.counters["plain_cpu_us_per_msg"] = benchmark::Counter(anchor.cpu * 1e6 / expected);
  state.counters["engine_set_cpu_us_per_msg"] =
      benchmark::Counter(anchorSet.cpu * 1e6 / static_cast<double>(recordedMessages));
  state.counters["plain_syncs_per_msg"] =
      benchmark::Counter(static_cast<double>(anchor.syncs) / expected);
  state.counters["sync_ms_per_batch"] = benchmark::Counter(syncSeconds * 1e3 / batchCount);
  state.counters["plain_sync_ms_per_batch"] =
      benchmark::Counter(anchor.syncSeconds * 1e3 / batchCount);
  state.counters["bytes_per_msg"] =
      benchmark::Counter(static_cast<double>(written) / static_cast<double>(expected));
  state.counters["plain_bytes_per_msg"] =
      benchmark::Counter(static_cast<double>(anchor.written) / static_cast<double>(expected));
  state.counters["fdatasync_per_s"] = benchmark::Counter(fdatasyncs / rounds);
  // What the disk allows at the engine's syncs per message.
  state.counters["disk_limit_msgs_per_s"] =
      benchmark::Counter(fdatasyncs / rounds * expected / static_cast<double>(syncs));
  state.counters["lost"] = benchmark::Counter(static_cast<double>(lost));
  state.counters["timed_out"] = benchmark::Counter(timedOut);
}

void BM_sentMessages(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::unique_ptr<readerSession> reader = signedInReader(state);
  if (!reader) return;
  readerSession& s = *reader;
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

BENCHMARK(BM_pushedMessages)
    ->Arg(200)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_postedMessages)
    ->Arg(200)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(postedRounds());
BENCHMARK(BM_sentMessages)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace
}  // namespace sessionbench

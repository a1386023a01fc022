// A host's first login of the large account (10,000 contacts, 1,000 groups
// of 50, 200 conversations of 100 offline messages) on a fresh device,
// through the C interface against the local access server, up to the end
// of its synchronisation (BM_loginToSynced): answer, deliveries to the host
// and the server calls after it all done; beside it the login's syncs,
// what the disk alone takes for as many write+fdatasync rounds, and the
// process's CPU over the login; and its anchor: the statements that same
// login ran on the user's four files, recorded from it (with their values
// and transaction statements, not the engine's savepoints), replayed by
// plain SQLite on plain files in the same folder - the same commits, each
// text prepared once - and the login's time over the replay's (vs_replay);
// and its goal's anchor, the critical path (critical_s, vs_critical): the
// fastest login the order of its steps allows with no time of the
// engine's own, made of the replay and of the wire alone (wire_s: the
// login's service calls, recorded from the same login, replayed one at a
// time on one TLS connection, each reply decoded, nothing stored); and the
// contact phase's time (contacts_s: from the first contact page's arrival
// at the server to the next step's first call), and the CPU of the
// engine's own threads over the login (engine_cpu_s: the process's but the
// server's threads' and the benchmark's own).
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "anchors.h"
#include "core/IlocalData.h"
#include "logic/sync/slowDisk.h"
#include "measures.h"
#include "sessionWorld.h"
#include "statementRecorder.h"
#include "support/callRecord.h"
#include "wireReplay.h"

namespace sessionbench {
namespace {

// One first login of the large account on a fresh device, up to the end
// of its synchronisation (failure names why it did not get there): its
// times, and the syncs and the process's CPU up to that end.
struct loginRound {
  double answer = 0;
  double synced = 0;
  // The contact phase: from the first contact page's arrival at the server
  // to the arrival of the call after the last one (the next step's).
  double contacts = 0;
  long syncs = 0;
  double cpu = 0;
  // The engine's own threads: the process's CPU but the server's threads'
  // and the benchmark's thread's.
  double engineCpu = 0;
  const char* failure = nullptr;
  // When asked for: the login's calls to the service endpoint, in order,
  // and the session they carry.
  std::vector<imtest::callRecord> calls;
  sessionKey session;
};

double contactPhase(const std::vector<imtest::callRecord>& calls) {
  size_t first = calls.size();
  size_t last = calls.size();
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].endpoint != "service" || calls[i].name != "getBuddy") continue;
    if (first == calls.size()) first = i;
    last = i;
  }
  for (size_t i = last + 1; first < calls.size() && i < calls.size(); ++i)
    if (calls[i].endpoint == "service")
      return secondsSince(calls[first].arrived, calls[i].arrived);
  return 0;
}

loginRound firstLogin(benchWorld& w, bool keepCalls = false) {
  loginRound r;
  // A fresh device: no folder of the account yet.
  removeTree(root().path + std::to_string(w.large));
  w.server.log().clear();
  sessionHost host;
  benchClient c(host);
  const long syncsBefore = slowdisk::syncs();
  const double cpuBefore = processCpuSeconds();
  const std::map<long, threadCpu> threadsBefore = threadsCpu();
  const double ownBefore = threadCpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  const auto begin = clock_type::now();
  if (c.client == nullptr || !c.login(kLarge)) {
    r.failure = "the login failed";
    return r;
  }
  const auto answered = clock_type::now();
  clock_type::time_point last;
  if (!c.waitSettled(host, last)) {
    r.failure = "the synchronisation did not end";
    return r;
  }
  if (c.messageRows(w.server.state().with([&](imtest::serviceData& d) {
        return d.findLogin(std::string(kLarge) + "-c1")->userID;
      })) <= 0) {
    r.failure = "the offline messages were not stored";
    return r;
  }
  r.answer = secondsSince(begin, answered);
  r.synced = secondsSince(begin, last);
  r.syncs = slowdisk::syncs() - syncsBefore;
  r.cpu = processCpuSeconds() - cpuBefore;
  r.engineCpu = r.cpu - serverCpuSeconds(threadsBefore, threadsCpu()) -
                (threadCpuSeconds(CLOCK_THREAD_CPUTIME_ID) - ownBefore);
  r.contacts = contactPhase(w.server.log().calls());
  if (keepCalls) {
    for (imtest::callRecord& call : w.server.log().calls())
      if (call.endpoint == "service") r.calls.push_back(std::move(call));
    long long id = 0;
    c.client->getLData()->getLocalData(ld_sessionid, id);
    r.session.id = id;
    r.session.ticket = c.client->getLData()->getLocalData(ld_ticket);
  }
  return r;
}

// Beside each login: its syncs (every file the engine wrote), the time the
// disk alone takes for that many write+fdatasync rounds in the same folder
// (measured after the round, disk_s), and the CPU the process used over the
// login (every thread's, the in-process server's among them). The anchor's
// statements come from one more login before the timed ones, since
// recording them costs the login time; each round replays them on a
// thread of their own, as the login's store sequence runs on one.
void BM_loginToSynced(benchmark::State& state) {
  benchWorld& w = world();
  if (!w.up) {
    state.SkipWithError("the local server did not start");
    return;
  }
  std::vector<recordedStatement> statements;
  loginRound recorded;
  {
    statementRecorder recorder;
    recorded = firstLogin(w, true);
    if (recorded.failure != nullptr) {
      state.SkipWithError(recorded.failure);
      return;
    }
    statements = recorder.take();
  }
  const size_t pullBegin = pullStatementsBegin(statements);
  const size_t batchEnd = firstBatchEnd(recorded.calls, statements, pullBegin);
  size_t answerEnd = 0;
  while (answerEnd < recorded.calls.size() && recorded.calls[answerEnd].name != "login_im")
    ++answerEnd;
  double answer = 0;
  double synced = 0;
  double contacts = 0;
  double cpu = 0;
  double engineCpu = 0;
  double disk = 0;
  double replayed = 0;
  double replayedBefore = 0;
  double wire = 0;
  double wirePrefix = 0;
  double wireAnswer = 0;
  double critical = 0;
  size_t skipped = 0;
  size_t refused = 0;
  long syncs = 0;
  int rounds = 0;
  for (auto _ : state) {
    const loginRound r = firstLogin(w);
    if (r.failure != nullptr) {
      state.SkipWithError(r.failure);
      return;
    }
    state.SetIterationTime(r.synced);
    answer += r.answer;
    synced += r.synced;
    contacts += r.contacts;
    cpu += r.cpu;
    engineCpu += r.engineCpu;
    syncs += r.syncs;
    disk += static_cast<double>(r.syncs) / fdatasyncRate(200);
    double before = 0;
    double all = 0;
    // On a thread started for it, as the login's store is: this thread's
    // memory is warm from the rounds before, a fresh thread's is not.
    std::thread replayer([&] {
      plainFiles files("replay", "unix");
      all = files.replay(statements, pullBegin, &before);
    });
    replayer.join();
    const wireReplay::result wr = wireReplay::run(recorded.calls, recorded.session);
    if (wr.failure != nullptr || wr.ends.size() != recorded.calls.size() ||
        answerEnd >= wr.ends.size() || batchEnd >= wr.ends.size()) {
      state.SkipWithError(wr.failure != nullptr ? wr.failure
                                                : "the wire's replay was cut short");
      return;
    }
    replayed += all;
    replayedBefore += before;
    wire += wr.ends.back();
    wirePrefix += wr.ends[batchEnd];
    wireAnswer += wr.ends[answerEnd];
    critical += criticalPath(wr.ends[answerEnd], wr.ends[batchEnd], wr.ends.back(), before,
                             all - before);
    skipped = std::max(skipped, wr.skipped);
    refused = std::max(refused, wr.refused);
    ++rounds;
  }
  state.counters["answer_s"] = benchmark::Counter(answer / rounds);
  state.counters["synced_s"] = benchmark::Counter(synced / rounds);
  state.counters["statements"] = benchmark::Counter(static_cast<double>(statements.size()));
  state.counters["replay_s"] = benchmark::Counter(replayed / rounds);
  state.counters["vs_replay"] = benchmark::Counter(replayed > 0 ? synced / replayed : 0);
  state.counters["replay_before_pull_s"] = benchmark::Counter(replayedBefore / rounds);
  state.counters["wire_s"] = benchmark::Counter(wire / rounds);
  state.counters["wire_answer_s"] = benchmark::Counter(wireAnswer / rounds);
  state.counters["wire_prefix_s"] = benchmark::Counter(wirePrefix / rounds);
  state.counters["wire_calls"] =
      benchmark::Counter(static_cast<double>(recorded.calls.size()));
  state.counters["wire_first_batch_calls"] =
      benchmark::Counter(static_cast<double>(batchEnd + 1));
  state.counters["wire_skipped"] = benchmark::Counter(static_cast<double>(skipped));
  state.counters["wire_refused"] = benchmark::Counter(static_cast<double>(refused));
  state.counters["critical_s"] = benchmark::Counter(critical / rounds);
  state.counters["vs_critical"] = benchmark::Counter(critical > 0 ? synced / critical : 0);
  state.counters["cpu_s"] = benchmark::Counter(cpu / rounds);
  state.counters["engine_cpu_s"] = benchmark::Counter(engineCpu / rounds);
  state.counters["contacts_s"] = benchmark::Counter(contacts / rounds);
  state.counters["syncs"] = benchmark::Counter(static_cast<double>(syncs) / rounds);
  state.counters["disk_s"] = benchmark::Counter(disk / rounds);
}

BENCHMARK(BM_loginToSynced)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
}  // namespace sessionbench

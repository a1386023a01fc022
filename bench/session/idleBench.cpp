// A signed-in client with nothing to do, through the C interface against
// the local access server (BM_idleClient): the CPU per second of its
// engine's threads alone, beside the whole process's (the in-process
// server's threads included), and the time uninitClient then takes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "core/InetMgr.h"
#include "measures.h"
#include "sessionWorld.h"
#include "support/waitUntil.h"

namespace sessionbench {
namespace {

// The engine's threads: every thread of the process but the benchmark's
// own and the in-process server's (named kServerThreads).
bool engineThread(long tid, const threadCpu& t) {
  return tid != static_cast<long>(getpid()) && t.name != kServerThreads;
}

// A signed-in client with nothing to do (its synchronisation ended, the
// listener in its held poll): the CPU its engine's threads use per second
// of idle time (engine_cpu_ms_per_s), beside the whole process's, the
// in-process server's threads included (process_cpu_ms_per_s); then the
// time uninitClient takes to stop it (stop_ms).
void BM_idleClient(benchmark::State& state) {
  const int kIdleMs = 2000;
  std::unique_ptr<readerSession> s = signedInReader(state);
  if (!s) return;
  if (!imtest::waitUntil([&] { return s->client.client->getNetMgr()->isNotifyRun(); },
                         10000)) {
    state.SkipWithError("the reader did not sign in");
    return;
  }
  double engine = 0;
  double process = 0;
  double idle = 0;
  size_t engineThreads = 0;
  for (auto _ : state) {
    const auto threadsBefore = threadsCpu();
    const double processBefore = processCpuSeconds();
    const auto begin = clock_type::now();
    sleepMs(kIdleMs);
    const double took = secondsSince(begin, clock_type::now());
    process += processCpuSeconds() - processBefore;
    size_t counted = 0;
    for (const auto& t : threadsCpu()) {
      const auto before = threadsBefore.find(t.first);
      if (!engineThread(t.first, t.second)) continue;
      engine +=
          t.second.seconds - (before != threadsBefore.end() ? before->second.seconds : 0);
      ++counted;
    }
    engineThreads = std::max(engineThreads, counted);
    idle += took;
    state.SetIterationTime(took);
  }
  const auto stopBegin = clock_type::now();
  s.reset();
  const double stop = secondsSince(stopBegin, clock_type::now());
  state.counters["engine_cpu_ms_per_s"] = benchmark::Counter(engine * 1e3 / idle);
  state.counters["process_cpu_ms_per_s"] = benchmark::Counter(process * 1e3 / idle);
  state.counters["engine_threads"] = benchmark::Counter(static_cast<double>(engineThreads));
  state.counters["stop_ms"] = benchmark::Counter(stop * 1e3);
}

BENCHMARK(BM_idleClient)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
}  // namespace sessionbench

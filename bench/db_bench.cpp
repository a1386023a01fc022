// Cost of page encryption: 100k inserts in one transaction, point selects
// and full scans, each on a plain file (argument 0) and on an encrypted one
// (argument 1), all through the engine's access layer.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

#include "dbMgr/DbTranscationHelper.h"
#include "dbMgr/dbCommand.h"
#include "dbMgr/dbUtils.h"

using namespace imsdk;

namespace {

const int kRows = 100000;

// One scratch folder for the whole run, removed at exit.
const std::string& scratchDir() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/imdbbench.XXXXXX";
    const char* p = mkdtemp(tmpl);
    std::string d = p != nullptr ? p : "/tmp";
    atexit([] {
      nftw(
          scratchDir().c_str(),
          [](const char* f, const struct stat*, int, struct FTW*) { return ::remove(f); }, 16,
          FTW_DEPTH | FTW_PHYS);
    });
    return d;
  }();
  return dir;
}

const char* keyFor(bool encrypted) { return encrypted ? "bench pass phrase" : ""; }

// Creates table t and inserts kRows rows in one transaction.
bool fill(dbUtils& db) {
  if (!db.excuteNonQuery("create table t(id INTEGER PRIMARY KEY, peer BIGINT, body TEXT)")) {
    return false;
  }
  DbTranscationHelper tx(&db, DbTranscationHelper::commitOnExit);
  dbCommand cmd(&db, "insert into t(id, peer, body) values(?, ?, ?)");
  std::string body;
  for (int i = 1; i <= kRows; ++i) {
    body = "{\"text\":\"message body number " + std::to_string(i) + " of the benchmark\"}";
    if (!cmd.bindParam(1, static_cast<int64>(i)) ||
        !cmd.bindParam(2, static_cast<int64>(i % 97)) || !cmd.bindParam(3, body) ||
        !cmd.excute()) {
      return false;
    }
  }
  return tx.commit();
}

// A filled file per mode, built once and shared by the read benchmarks.
std::string filledFile(bool encrypted) {
  std::string path = scratchDir() + (encrypted ? "/read-enc.db" : "/read-plain.db");
  if (access(path.c_str(), F_OK) != 0) {
    dbUtils db;
    if (!db.open(path.c_str(), keyFor(encrypted)) || !fill(db)) return std::string();
  }
  return path;
}

void BM_Insert100k(benchmark::State& state) {
  bool encrypted = state.range(0) != 0;
  int run = 0;
  for (auto _ : state) {
    std::string path = scratchDir() + "/insert-" + std::to_string(encrypted) + "-" +
                       std::to_string(run++) + ".db";
    dbUtils db;
    if (!db.open(path.c_str(), keyFor(encrypted)) || !fill(db)) {
      state.SkipWithError("insert failed");
      break;
    }
    db.close();
    state.PauseTiming();
    unlink(path.c_str());
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_Insert100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Opens the filled file of the benchmark's variant (plain or encrypted) with a
// page cache of cachePages; false (and the benchmark skipped) on failure.
bool openFilled(benchmark::State& state, dbUtils& db, int cachePages) {
  bool encrypted = state.range(0) != 0;
  std::string path = filledFile(encrypted);
  if (path.empty() || !db.open(path.c_str(), keyFor(encrypted))) {
    state.SkipWithError("setup failed");
    return false;
  }
  db.excuteNonQuery(("PRAGMA cache_size=" + std::to_string(cachePages)).c_str());
  return true;
}

void BM_PointSelect(benchmark::State& state) {
  dbUtils db;
  // A small cache so that most lookups read (and decrypt) pages.
  if (!openFilled(state, db, 50)) return;
  dbCommand cmd(&db);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int64> pick(1, kRows);
  std::string body;
  for (auto _ : state) {
    cmd.setCommandText("select body from t where id = ?");
    cmd.bindParam(1, pick(rng));
    dbDataReader r = cmd.excuteReader();
    if (r.read()) r.getColumnValue(0, body);
    benchmark::DoNotOptimize(body);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PointSelect)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_FullScan(benchmark::State& state) {
  dbUtils db;
  // Smaller than the table, so every scan reads every page again.
  if (!openFilled(state, db, 200)) return;
  for (auto _ : state) {
    dbDataReader r = db.excuteQuery("select sum(length(body)) from t");
    int64 total = 0;
    if (r.read()) r.getColumnValue(0, total);
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FullScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

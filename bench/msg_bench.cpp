// Message store cost: 100k messages into one conversation through the
// working-set store (mirrored into the history file, trimmed), then the
// whole history paged back, on encrypted files; beside it the same
// statements in the same transactions through plain SQLite on plain files
// (BM_PlainSqlite says which). The engine's side runs on
// its store sequence's thread while the caller waits, the plain side on the
// caller's: both report wall time and the CPU of every thread of the
// process, so the CPU column compares the same work.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cacheMgr/IuserDbHost.h"
#include "cacheMgr/userDb.h"
#include "dbMgr/dbMessage/dbMessage.h"
#include "dbMgr/dbUtils.h"
#include "logic/DataMgr.h"

using namespace imsdk;

namespace {

const int64 kTarget = 4242;
const int kMessages = 100000;
const int kBatch = 1000;
const int kPage = 100;

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/immsgbench.XXXXXX";
    char* p = mkdtemp(tmpl);
    path = p != nullptr ? p : "";
  }
  ~TempDir() {
    if (!path.empty()) nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
  }
  std::string path;

 private:
  static int removeEntry(const char* p, const struct stat*, int, struct FTW*) {
    return ::remove(p);
  }
};

class BenchHost : public IuserDbHost {
 public:
  std::string getRootpath() override { return root; }
  int64 getUserId() override { return 1; }
  std::string getDbCryptKey() override { return "bench-session-key"; }
  unsigned int loginSession() override { return 0; }
  DataMgr* getDataMgr() override { return &dataMgr; }
  void initPluginDb(bool) override {}
  void logLine(int, const char*, const std::string&) override {}
  std::string root;
  DataMgr dataMgr;
};

st_dbMessageBean message(int64 id) {
  st_dbMessageBean m;
  m.toUserID = 1;
  m.fromeUserID = 2;
  m.body = "{\"text\":\"message number " + std::to_string(id) + " of the benchmark\"}";
  m.msgType = 2;
  m.msgID = id;
  m.lateMsgID = id - 1;
  m.time = 1700000000000 + id;
  m.targetID = kTarget;
  m.msgProperties = "{\"deviceType\":1}";
  m.localID = id;
  return m;
}

std::string pageSql(int64 below) {
  return "select * from " + dbMessage::tableName(kTarget) + " where msgID < " +
         std::to_string(below) + " order by msgID desc limit " + std::to_string(kPage);
}

void BM_StoreEncrypted(benchmark::State& state) {
  for (auto _ : state) {
    TempDir dir;
    BenchHost host;
    host.root = dir.path + "/";
    userDb user(&host);
    if (!user.initdb(true)) {
      state.SkipWithError("open failed");
      return;
    }
    // Each batch and each page is a task of the user's store sequence,
    // handed over as the engine hands its own.
    storeSequence& seq = user.sequence();
    for (int from = 1; from <= kMessages; from += kBatch) {
      std::vector<st_dbMessageBean> batch;
      for (int id = from; id < from + kBatch; ++id) batch.push_back(message(id));
      seq.run([&] {
        DataStore* work = host.dataMgr.create(eMessage, kTarget);
        return work->request(eInsertDatas, &batch, nullptr);
      });
    }
    int64 below = kMessages + 1;
    size_t read = 0;
    for (;;) {
      std::vector<st_dbMessageBean> page;
      std::string sql = pageSql(below);
      seq.run([&] {
        DataStore* history = host.dataMgr.create(eMessageBack, kTarget);
        return history->request(eGetDataBySql, &page, &sql);
      });
      if (page.empty()) break;
      read += page.size();
      below = page.back().msgID;
    }
    if (read != static_cast<size_t>(kMessages)) state.SkipWithError("history incomplete");
  }
}
BENCHMARK(BM_StoreEncrypted)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The plain side's statements on one of its files, each prepared once.
class plainFile {
 public:
  plainFile(const std::string& path, const std::string& table) {
    // As the engine's connections to the user's files: used by one thread,
    // without SQLite's mutex.
    sqlite3_open_v2(path.c_str(), &m_db,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, "unix");
    sqlite3_exec(m_db, "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr);
    sqlite3_exec(m_db, "PRAGMA cache_spill=OFF", nullptr, nullptr, nullptr);
    const std::string create =
        "create table " + table +
        "(toUserID BIGINT, fromeUserID BIGINT,body VARCHAR(8000), msgType INTEGER, msgID BIGINT PRIMARY KEY, lastMsgID BIGINT, time_ BIGINT, burnAfterReading INTEGER, status INTEGER,targetID BIGINT, msgProperties VARCHAR(1024), year_ INTEGER, mon INTEGER, day_ INTEGER, limitRange VARCHAR(256), formate VARCHAR(256), activeType INTEGER, relatedMsgID BIGINT, localID BIGINT, relatedUsers VARCHAR(4096), sourceID VARCHAR(32))";
    sqlite3_exec(m_db, create.c_str(), nullptr, nullptr, nullptr);
    m_begin = prepare("BEGIN TRANSACTION;");
    m_commit = prepare("COMMIT TRANSACTION;");
    m_insert = prepare(
        "insert or ignore into " + table +
        "(toUserID,fromeUserID,body,msgType,msgID,lastMsgID,time_,burnAfterReading,status,targetID,msgProperties,year_,mon,day_,limitRange,formate,activeType,relatedMsgID,localID,relatedUsers,sourceID) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    m_count = prepare("select count(*) from " + table);
    m_trim = prepare("delete from " + table + " where time_ <= (select time_ from " + table +
                     " order by time_ ASC limit 1 offset ?)");
  }
  ~plainFile() {
    for (sqlite3_stmt* st : {m_begin, m_commit, m_insert, m_count, m_trim})
      sqlite3_finalize(st);
    sqlite3_close(m_db);
  }
  plainFile(const plainFile&) = delete;
  plainFile& operator=(const plainFile&) = delete;

  sqlite3* db() { return m_db; }
  void begin() { run(m_begin); }
  void commit() { run(m_commit); }
  void insert(const std::vector<st_dbMessageBean>& batch) {
    for (const st_dbMessageBean& m : batch) {
      sqlite3_stmt* st = m_insert;
      sqlite3_bind_int64(st, 1, m.toUserID);
      sqlite3_bind_int64(st, 2, m.fromeUserID);
      sqlite3_bind_text(st, 3, m.body.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_int(st, 4, m.msgType);
      sqlite3_bind_int64(st, 5, m.msgID);
      sqlite3_bind_int64(st, 6, m.lateMsgID);
      sqlite3_bind_int64(st, 7, m.time);
      sqlite3_bind_int(st, 8, m.burnAfterReading);
      sqlite3_bind_int(st, 9, m.status);
      sqlite3_bind_int64(st, 10, m.targetID);
      sqlite3_bind_text(st, 11, m.msgProperties.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_int(st, 12, m.y);
      sqlite3_bind_int(st, 13, m.m);
      sqlite3_bind_int(st, 14, m.d);
      sqlite3_bind_text(st, 15, m.limitRange.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(st, 16, m.format.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_int(st, 17, m.activeType);
      sqlite3_bind_int64(st, 18, m.relatedMsgID);
      sqlite3_bind_int64(st, 19, m.localID);
      sqlite3_bind_text(st, 20, m.relatedUsers.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(st, 21, m.sourceID.c_str(), -1, SQLITE_STATIC);
      run(st);
    }
  }
  int count() {
    const int n = sqlite3_step(m_count) == SQLITE_ROW ? sqlite3_column_int(m_count, 0) : 0;
    sqlite3_reset(m_count);
    return n;
  }
  // Deletes the rows not newer than the excess oldest times.
  void trim(int excess) {
    sqlite3_bind_int(m_trim, 1, excess - 1);
    run(m_trim);
  }

 private:
  sqlite3_stmt* prepare(const std::string& text) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(m_db, text.c_str(), -1, &st, nullptr);
    return st;
  }
  static void run(sqlite3_stmt* st) {
    sqlite3_step(st);
    sqlite3_reset(st);
  }

  sqlite3* m_db = nullptr;
  sqlite3_stmt* m_begin = nullptr;
  sqlite3_stmt* m_commit = nullptr;
  sqlite3_stmt* m_insert = nullptr;
  sqlite3_stmt* m_count = nullptr;
  sqlite3_stmt* m_trim = nullptr;
};

// What the engine does, as direct statements on plain files: for each batch
// one transaction on each file (begun history first), the rows into the
// working table and then the history table, the working table counted only
// where the engine counts it (its row count is kept in memory from its
// first count, and counted anew at a trim and after it) and trimmed inside
// the batch's transaction by the engine's statement, then the history
// committed before the working set. Each statement prepared once, as the
// engine keeps its statements. A change to the engine's statements or
// transactions for this work changes this side too.
void BM_PlainSqlite(benchmark::State& state) {
  const std::string table = dbMessage::tableName(kTarget);
  for (auto _ : state) {
    TempDir dir;
    plainFile work(dir.path + "/imsg.db", table);
    plainFile back(dir.path + "/backimsg.db", table);
    // The working table's kept row count; negative when unknown.
    int rows = -1;
    for (int from = 1; from <= kMessages; from += kBatch) {
      std::vector<st_dbMessageBean> batch;
      for (int id = from; id < from + kBatch; ++id) batch.push_back(message(id));
      back.begin();
      work.begin();
      work.insert(batch);
      back.insert(batch);
      rows = rows < 0 ? work.count() : rows + kBatch;
      if (rows > MSG_COUNT_HIGH_LEVEL) {
        rows = work.count();
        if (rows > MSG_COUNT_HIGH_LEVEL) work.trim(rows - MSG_COUNT_LOW_LEVEL);
        rows = -1;
      }
      back.commit();
      work.commit();
    }
    int64 below = kMessages + 1;
    size_t read = 0;
    for (;;) {
      std::vector<st_dbMessageBean> page;
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(back.db(), pageSql(below).c_str(), -1, &st, nullptr);
      while (sqlite3_step(st) == SQLITE_ROW) {
        st_dbMessageBean m;
        auto text = [st](int c) {
          const unsigned char* t = sqlite3_column_text(st, c);
          return t != nullptr ? std::string(reinterpret_cast<const char*>(t)) : std::string();
        };
        m.toUserID = sqlite3_column_int64(st, 0);
        m.fromeUserID = sqlite3_column_int64(st, 1);
        m.body = text(2);
        m.msgType = sqlite3_column_int(st, 3);
        m.msgID = sqlite3_column_int64(st, 4);
        m.lateMsgID = sqlite3_column_int64(st, 5);
        m.time = sqlite3_column_int64(st, 6);
        m.burnAfterReading = sqlite3_column_int(st, 7);
        m.status = sqlite3_column_int(st, 8);
        m.targetID = sqlite3_column_int64(st, 9);
        m.msgProperties = text(10);
        m.y = sqlite3_column_int(st, 11);
        m.m = sqlite3_column_int(st, 12);
        m.d = sqlite3_column_int(st, 13);
        m.limitRange = text(14);
        m.format = text(15);
        m.activeType = sqlite3_column_int(st, 16);
        m.relatedMsgID = sqlite3_column_int64(st, 17);
        m.localID = sqlite3_column_int64(st, 18);
        m.relatedUsers = text(19);
        m.sourceID = text(20);
        page.push_back(std::move(m));
      }
      sqlite3_finalize(st);
      if (page.empty()) break;
      read += page.size();
      below = page.back().msgID;
    }
    if (read != static_cast<size_t>(kMessages)) state.SkipWithError("history incomplete");
  }
}
BENCHMARK(BM_PlainSqlite)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace

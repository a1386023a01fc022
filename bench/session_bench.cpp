// A host's whole session against the local access server, through the C
// interface, with real encrypted stores under a temporary folder (on the
// normal disk; IM_BENCH_DIR names another parent folder, /dev/shm for
// example):
//  - BM_loginToSynced: the first login on a fresh device of the large
//    account (10,000 contacts, 1,000 groups of 50, 200 conversations of 100
//    offline messages) up to the end of its synchronisation: answer,
//    deliveries to the host and the server calls after it all done; beside
//    it the login's syncs, what the disk alone takes for as many
//    write+fdatasync rounds, and the process's CPU over the login; and its
//    anchor: the statements that same login ran on the user's four files,
//    recorded from it (with their values and transaction statements, not
//    the engine's savepoints), replayed by plain SQLite on plain files in
//    the same folder - the same commits, each text prepared once - and the
//    login's time over the replay's (vs_replay); and its goal's anchor, the
//    critical path (critical_s, vs_critical): the fastest login the order
//    of its steps allows with no time of the engine's own, made of the
//    replay and of the wire alone (wire_s: the login's service calls,
//    recorded from the same login, replayed one at a time on one TLS
//    connection, each reply decoded, nothing stored); and the contact
//    phase's time (contacts_s: from the first contact page's arrival at
//    the server to the next step's first call), and the CPU of the
//    engine's own threads over the login (engine_cpu_s: the process's but
//    the server's threads' and the benchmark's own);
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
//    engine's one-send-per-100-ms rule is stepped over on its clock);
//  - BM_idleClient: a signed-in client with nothing to do: the CPU per
//    second of its engine's threads alone, beside the whole process's (the
//    in-process server's threads included), and the time uninitClient
//    then takes.
// Every figure is a counter; timings are manual (wall time of the session
// step only). The message clocks, and the sync count, stop once the last
// batch has committed in every file it wrote (history, working set, main
// file). lost is counted after a bounded wait: the ids of the round that
// the history table does not hold.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <pthread.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/THttpClient.h>
#include <thrift/transport/TSSLSocket.h>

#include "APService.h"
#include "cacheMgr/cacheMgr.h"
#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recMessage.h"
#include "common/clockOffset.h"
#include "core/IClient.h"
#include "core/IClientMgr.h"
#include "core/IPlugin.h"
#include "core/IPluginSlot.h"
#include "core/IdispatchMgr.h"
#include "core/IlocalData.h"
#include "core/IlogSink.h"
#include "core/InetMgr.h"
#include "core/innerMsg.h"
#include "core/sdkEnums.h"
#include "core/torvane.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbMessage/dbMessage.h"
#include "dbMgr/dbUtils.h"
#include "logic/DataMgr.h"
#include "logic/logicMgr.h"
#include "logic/sync/slowDisk.h"
#include "net/netCmd.h"
#include "net/notifyRecords.h"
#include "support/callRecord.h"
#include "support/localServer.h"
#include "support/quietPlugin.h"
#include "support/seedGenerator.h"
#include "support/waitUntil.h"

using namespace imsdk;
using clock_type = std::chrono::steady_clock;

namespace {

// The engine's files write through a VFS that counts their syncs.
const bool kCountedSyncs = slowdisk::install();

const char* const kPassword = "secret";
const char* const kLarge = "large";
const char* const kReader = "reader";
const char* const kPeer = "peer";
const char* const kWirePeer = "wirepeer";
const char* const kRecordedPeer = "recordedpeer";
// The engine's minimum interval between two accepted sends.
const int kSendIntervalMs = 100;

// CPU seconds the whole process has used so far, every thread's.
double processCpuSeconds() {
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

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

// The name of the in-process server's threads.
const char* const kServerThreads = "imtest-server";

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

  benchWorld() {
    // The server's threads carry a name of their own, so that the engine's
    // threads can be told from them (idleClient): a thread starts with its
    // creator's name, the server's listeners with this one and every
    // connection thread with its listener's.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    pthread_setname_np(pthread_self(), kServerThreads);
    up = server.start();
    pthread_setname_np(pthread_self(), name);
    if (!up) return;
    server.state().with([&](imtest::serviceData& d) {
      large = imtest::seedGenerator(d)
                  .seed(imtest::seedGenerator::large(kLarge, kPassword))
                  .userID;
      reader = d.addAccount(kReader, kPassword, kReader);
      peer = d.addAccount(kPeer, kPassword, kPeer);
      d.addContact(reader, peer);
      wirePeer = d.addAccount(kWirePeer, kPassword, kWirePeer);
      d.addContact(reader, wirePeer);
      recordedPeer = d.addAccount(kRecordedPeer, kPassword, kRecordedPeer);
      d.addContact(reader, recordedPeer);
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
      // The lines are dropped unless a trace file was asked for: the host
      // then turns the debug and trace levels off, as a host that keeps no
      // trace does, and the engine formats none of those lines.
      if (getenv("IM_BENCH_TRACE") == nullptr) {
        int mask =
            loglvl_sign[enlog_notice] | loglvl_sign[enlog_warn] | loglvl_sign[enlog_err];
        setConfig(id, cfg_setLogFlag, &mask);
      }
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

  // Waits until the synchronisation has ended and the first poll reached
  // the server, then until neither the server nor the host has seen
  // anything new for quietMs; the time of the last thing seen, or nothing
  // when timeoutMs passed first. Each look reads two counters (the server's
  // calls are searched only when they changed), so the wait takes next to
  // no CPU from the login it watches.
  bool waitSettled(sessionHost& host, clock_type::time_point& last, int quietMs = 1000,
                   int timeoutMs = 120000) {
    const auto begin = clock_type::now();
    imtest::callLog& calls = world().server.log();
    size_t seenCalls = 0;
    size_t seenDeliveries = 0;
    auto changed = begin;
    bool polled = false;
    bool done = false;
    for (bool first = true;; first = false) {
      const auto now = clock_type::now();
      const size_t c = calls.size();
      const size_t d = host.total();
      const bool moved = first || c != seenCalls || d != seenDeliveries;
      if (moved && !polled && c != seenCalls) polled = calls.count("SendEmptyRequest") > 0;
      if (moved || !done) {
        seenCalls = c;
        seenDeliveries = d;
        changed = now;
        done = polled && !logic()->isUpdateData();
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
    int rows = -1;
    logic()->getCacheMgr()->withStore(eMessageBack, target, [&](DataStore& s) {
      rows = s.count(eKeyAll, "", 0);
      return true;
    });
    return rows;
  }

  int id;
  IClient* client;

 private:
  IlogSink* m_hostSink = nullptr;
};

// ---- the login's statements, recorded and replayed -------------------------------------

// One value bound to a statement, as SQLite's expanded text shows it.
struct boundValue {
  int type = SQLITE_NULL;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or NULL
  int64_t integer = 0;
  double real = 0;
  std::string bytes;
};

// One statement the engine ran on one of the user's four files, with the
// values bound to it.
struct recordedStatement {
  int file = 0;
  std::string text;
  std::vector<boundValue> values;
};

// The user's files, by their names; a statement of any other file is not
// recorded.
const char* const kUserFiles[] = {"imuser.db", "groupMbr.db", "imsg.db", "backimsg.db"};

// Reads the SQL literal at text[at] (as sqlite3_expanded_sql writes it) into
// v; the position after it.
size_t readLiteral(const std::string& text, size_t at, boundValue& v) {
  if (text.compare(at, 4, "NULL") == 0) {
    v.type = SQLITE_NULL;
    return at + 4;
  }
  if (text[at] == '\'') {
    v.type = SQLITE_TEXT;
    size_t i = at + 1;
    while (i < text.size()) {
      if (text[i] == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {
        v.bytes += '\'';
        i += 2;
      } else if (text[i] == '\'') {
        return i + 1;
      } else {
        v.bytes += text[i++];
      }
    }
    return i;
  }
  if ((text[at] == 'x' || text[at] == 'X') && at + 1 < text.size() && text[at + 1] == '\'') {
    v.type = SQLITE_BLOB;
    size_t i = at + 2;
    for (; i + 1 < text.size() && text[i] != '\''; i += 2)
      v.bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return i + 1;
  }
  size_t i = at;
  bool real = false;
  while (i < text.size() &&
         (isdigit(static_cast<unsigned char>(text[i])) || text[i] == '-' || text[i] == '+' ||
          text[i] == '.' || text[i] == 'e' || text[i] == 'E')) {
    real = real || text[i] == '.' || text[i] == 'e' || text[i] == 'E';
    ++i;
  }
  const std::string number = text.substr(at, i - at);
  if (real) {
    v.type = SQLITE_FLOAT;
    v.real = strtod(number.c_str(), nullptr);
  } else {
    v.type = SQLITE_INTEGER;
    v.integer = strtoll(number.c_str(), nullptr, 10);
  }
  return i;
}

// The values of a statement whose text (with its placeholders) expanded to
// expanded: each placeholder outside a quoted part of the text stands for
// one literal there; what surrounds them is the same in both.
std::vector<boundValue> valuesOf(const std::string& text, const std::string& expanded) {
  std::vector<boundValue> values;
  size_t e = 0;
  char quote = 0;
  for (size_t t = 0; t < text.size() && e < expanded.size(); ++t) {
    const char c = text[t];
    if (quote != 0) {
      if (c == quote) quote = 0;
      ++e;
    } else if (c == '\'' || c == '"') {
      quote = c;
      ++e;
    } else if (c == '?') {
      values.emplace_back();
      e = readLiteral(expanded, e, values.back());
    } else {
      ++e;
    }
  }
  return values;
}

// Records what the engine runs on the user's files while it lives, each
// statement with its file and values, in one of two ways: the connections
// the process opens meanwhile that hold one of those files (a login's; an
// extension SQLite loads into each new connection), or connections open
// already that attach() names (a message round's). theWork leaves out the
// engine's savepoints and settings; everything keeps each statement but
// the lines SQLite traces for a trigger's body, which the trigger runs
// again wherever the statement is run.
class statementRecorder {
 public:
  enum kept { theWork, everything };
  explicit statementRecorder(kept what = theWork) : m_what(what) {
    static const bool registered =
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&statementRecorder::opened)) ==
        SQLITE_OK;
    (void)registered;
    m_active.store(this);
  }
  ~statementRecorder() { m_active.store(nullptr); }
  statementRecorder(const statementRecorder&) = delete;
  statementRecorder& operator=(const statementRecorder&) = delete;

  // Traces db, open already, as the user's file f; from the thread that
  // uses the connection (a connection without SQLite's mutex).
  static void attach(sqlite3* db, int f) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &statementRecorder::traced,
                     reinterpret_cast<void*>(static_cast<intptr_t>(f)));
  }
  static void detach(sqlite3* db) { sqlite3_trace_v2(db, 0, nullptr, nullptr); }

  std::vector<recordedStatement> take() {
    std::lock_guard<std::mutex> g(m_lock);
    return std::move(m_statements);
  }

 private:
  static int opened(sqlite3* db, char**, const void*) {
    if (m_active.load() == nullptr) return SQLITE_OK;
    const char* path = sqlite3_db_filename(db, "main");
    if (path == nullptr) return SQLITE_OK;
    const std::string name(path);
    for (int f = 0; f < 4; ++f) {
      const std::string suffix = std::string("/db/") + kUserFiles[f];
      if (name.size() >= suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        attach(db, f);
    }
    return SQLITE_OK;
  }

  bool skipped(const char* text) const {
    static const char* const kSkipped[] = {"--", "SAVEPOINT", "RELEASE",
                                           "ROLLBACK TRANSACTION TO", "PRAGMA"};
    const size_t kinds = m_what == everything ? 1 : sizeof kSkipped / sizeof kSkipped[0];
    for (size_t i = 0; i < kinds; ++i)
      if (strncasecmp(text, kSkipped[i], strlen(kSkipped[i])) == 0) return true;
    return false;
  }

  static int traced(unsigned, void* file, void* p, void*) {
    statementRecorder* self = m_active.load();
    if (self == nullptr) return 0;
    sqlite3_stmt* stmt = static_cast<sqlite3_stmt*>(p);
    const char* text = sqlite3_sql(stmt);
    if (text == nullptr || self->skipped(text)) return 0;
    recordedStatement r;
    r.file = static_cast<int>(reinterpret_cast<intptr_t>(file));
    r.text = text;
    if (sqlite3_bind_parameter_count(stmt) > 0) {
      char* expanded = sqlite3_expanded_sql(stmt);
      if (expanded != nullptr) r.values = valuesOf(r.text, expanded);
      sqlite3_free(expanded);
    }
    std::lock_guard<std::mutex> g(self->m_lock);
    self->m_statements.push_back(std::move(r));
    return 0;
  }

  static std::atomic<statementRecorder*> m_active;
  const kept m_what;
  std::mutex m_lock;
  std::vector<recordedStatement> m_statements;
};

std::atomic<statementRecorder*> statementRecorder::m_active{nullptr};

// The user's four files as plain SQLite on plain files of their names in a
// fresh folder under the benchmark's root, one connection each, through
// vfs (null: the default, which counts their syncs); each statement text
// is prepared once and kept while this lives. The folder goes with it.
class plainFiles {
 public:
  explicit plainFiles(const std::string& name, const char* vfs = nullptr)
      : m_folder(root().path + name + "/") {
    removeTree(m_folder);
    mkdir(m_folder.c_str(), 0700);
    for (int f = 0; f < 4; ++f) {
      // As the engine's connections to the user's files: used by one
      // thread, without SQLite's mutex; temporary tables and sorts in
      // memory.
      sqlite3_open_v2((m_folder + kUserFiles[f]).c_str(), &m_dbs[f],
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, vfs);
      sqlite3_exec(m_dbs[f], "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr);
    }
  }
  ~plainFiles() {
    for (int f = 0; f < 4; ++f) {
      for (auto& p : m_prepared[f]) sqlite3_finalize(p.second);
      sqlite3_close(m_dbs[f]);
    }
    removeTree(m_folder);
  }
  plainFiles(const plainFiles&) = delete;
  plainFiles& operator=(const plainFiles&) = delete;

  sqlite3* db(int f) { return m_dbs[f]; }
  // The statement of text on file f, prepared at its first use; null when
  // it does not prepare.
  sqlite3_stmt* statement(int f, const std::string& text) {
    sqlite3_stmt*& st = m_prepared[f][text];
    if (st == nullptr) sqlite3_prepare_v2(m_dbs[f], text.c_str(), -1, &st, nullptr);
    return st;
  }
  // Makes the table called name in file f as the engine's connection from
  // made it (its own CREATE text), when it is missing.
  void copyTable(int f, sqlite3* from, const std::string& name) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(from, "select sql from sqlite_master where name = ?", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) {
      const std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      sqlite3_exec(m_dbs[f], sql.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(st);
  }
  // Runs the statements in order, each stepped to its end; the wall time
  // from the first to the last, and in beforeMark (when given) the wall time
  // from the first to the statement at mark, that one left out.
  double replay(const std::vector<recordedStatement>& statements, size_t mark = 0,
                double* beforeMark = nullptr) {
    const auto begin = clock_type::now();
    for (size_t at = 0; at < statements.size(); ++at) {
      const recordedStatement& r = statements[at];
      if (beforeMark != nullptr && at == mark)
        *beforeMark = secondsSince(begin, clock_type::now());
      sqlite3_stmt* stmt = statement(r.file, r.text);
      if (stmt == nullptr) continue;
      for (size_t i = 0; i < r.values.size(); ++i) {
        const boundValue& v = r.values[i];
        const int at = static_cast<int>(i) + 1;
        switch (v.type) {
          case SQLITE_INTEGER: sqlite3_bind_int64(stmt, at, v.integer); break;
          case SQLITE_FLOAT: sqlite3_bind_double(stmt, at, v.real); break;
          case SQLITE_TEXT:
            sqlite3_bind_text(stmt, at, v.bytes.data(), static_cast<int>(v.bytes.size()),
                              SQLITE_STATIC);
            break;
          case SQLITE_BLOB:
            sqlite3_bind_blob(stmt, at, v.bytes.data(), static_cast<int>(v.bytes.size()),
                              SQLITE_STATIC);
            break;
          default: sqlite3_bind_null(stmt, at); break;
        }
      }
      while (sqlite3_step(stmt) == SQLITE_ROW) {
      }
      sqlite3_reset(stmt);
      sqlite3_clear_bindings(stmt);
    }
    const double took = secondsSince(begin, clock_type::now());
    if (beforeMark != nullptr && mark >= statements.size()) *beforeMark = took;
    return took;
  }

 private:
  std::string m_folder;
  sqlite3* m_dbs[4] = {nullptr, nullptr, nullptr, nullptr};
  std::map<std::string, sqlite3_stmt*> m_prepared[4];
};

// ---- the login's wire, replayed ----------------------------------------------------------

// The session a recorded call carries: the id and ticket the login's answer
// gave.
struct sessionKey {
  int64_t id = 0;
  std::string ticket;
};

// The 8 bytes of v as the binary protocol writes an i64.
std::string wireInt64(int64_t v) {
  std::string out(8, '\0');
  for (int i = 7; i >= 0; --i, v >>= 8)
    out[static_cast<size_t>(i)] = static_cast<char>(v & 0xff);
  return out;
}

// Replaces each occurrence of from by to, which has the same length.
void replaceBytes(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty() || from.size() != to.size()) return;
  for (size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The code of a call's result, for the results that carry one; 0 otherwise.
template <class Result>
auto resultCode(const Result& r, int) -> decltype(static_cast<int64_t>(r.success.code)) {
  return r.success.code;
}
template <class Result>
int64_t resultCode(const Result&, long) {
  return 0;
}

// Reads one reply's result into the call's generated result structure, as
// the engine's client does, and lets it go; its code.
using replyReader = int64_t (*)(apache::thrift::protocol::TProtocol&);
template <class Result>
int64_t readResult(apache::thrift::protocol::TProtocol& p) {
  Result r;
  r.read(&p);
  return resultCode(r, 0);
}

// The result readers of the calls a login makes, by the call's name. A call
// that is not here is read through the protocol's skip (every field read,
// nothing built) and counted apart.
// clang-format off
#define IM_RESULT(name) {#name, &readResult<com::yox::im::ap::APService_##name##_result>}
// clang-format on
const std::map<std::string, replyReader>& resultReaders() {
  static const std::map<std::string, replyReader> readers = {
      IM_RESULT(getAllTimeStamp),
      IM_RESULT(getMyself),
      IM_RESULT(getClientKey),
      IM_RESULT(getBuddy),
      IM_RESULT(getUser),
      IM_RESULT(getGroups),
      IM_RESULT(getGroupInfo),
      IM_RESULT(getGroupPages),
      IM_RESULT(getGroupMembers),
      IM_RESULT(getAllOutterGroups),
      IM_RESULT(getAllOutterGroupsTimestamps),
      IM_RESULT(getAllMessageCursors2),
      IM_RESULT(getMessages),
      IM_RESULT(getBuddyReqVerifyBox),
      IM_RESULT(getBuddyRespVerifyBox),
      IM_RESULT(getGroupRequestForUserID),
      IM_RESULT(getGroupResponseForUserID),
      IM_RESULT(getServerTime),
      IM_RESULT(getHiddenAccountNew),
      IM_RESULT(getBlacklist),
      IM_RESULT(getEnterpriseListByUser),
      IM_RESULT(getEntOrgsTimestamp),
      IM_RESULT(setMessageForRead),
      IM_RESULT(getNotifyMsgSize),
      IM_RESULT(qEnDS),
  };
  return readers;
}
#undef IM_RESULT

// The login's service calls replayed on one TLS connection made with the
// thrift library's own transports (TLS socket trusting the development
// authority, buffered transport, HTTP client posting to "/", binary
// protocol): the calls one at a time in their order, each body as the
// engine sent it, each reply read whole and decoded into the call's
// generated result, nothing kept. The connection is made inside the timed
// span, as the login makes its own. The recorded login_im opens a session
// of its own, which every later call carries in place of the recorded one;
// it is closed after the timed span.
class wireReplay {
 public:
  // What one replay took: each call's end, from the start of the replay
  // (the connection included), the calls read through skip, and those
  // answered with a code other than 0 or not at all.
  struct result {
    std::vector<double> ends;
    size_t skipped = 0;
    size_t refused = 0;
    const char* failure = nullptr;
  };

  static result run(const std::vector<imtest::callRecord>& calls, const sessionKey& recorded) {
    using namespace apache::thrift;
    result out;
    auto factory = std::make_shared<transport::TSSLSocketFactory>();
    factory->authenticate(true);
    factory->loadTrustedCertificates((std::string(IMTEST_CERT_DIR) + "/dev-ca.pem").c_str());
    sessionKey session;
    std::shared_ptr<protocol::TBinaryProtocol> proto;
    try {
      const auto begin = clock_type::now();
      auto socket = factory->createSocket("127.0.0.1", world().server.servicePort());
      auto buffered = std::make_shared<transport::TBufferedTransport>(socket, 8192, 8192);
      auto http = std::make_shared<transport::THttpClient>(buffered, "127.0.0.1", "/");
      proto = std::make_shared<protocol::TBinaryProtocol>(http);
      http->open();
      for (const imtest::callRecord& c : calls) {
        std::string body = c.body;
        if (session.id != 0) {
          replaceBytes(body, wireInt64(recorded.id), wireInt64(session.id));
          replaceBytes(body, recorded.ticket, session.ticket);
        }
        http->write(reinterpret_cast<const uint8_t*>(body.data()),
                    static_cast<uint32_t>(body.size()));
        http->flush();
        if (!readReply(*proto, c.name, session, out)) ++out.refused;
        out.ends.push_back(secondsSince(begin, clock_type::now()));
      }
    } catch (const std::exception&) {
      out.failure = "the wire's replay failed";
    }
    if (proto && session.id != 0) closeSession(proto, session);
    return out;
  }

 private:
  // Reads the reply to the call name; false when it is an exception or its
  // result's code is not 0. The login's answer gives the session.
  static bool readReply(apache::thrift::protocol::TProtocol& p, const std::string& name,
                        sessionKey& session, result& out) {
    std::string replied;
    apache::thrift::protocol::TMessageType type;
    int32_t seqid = 0;
    p.readMessageBegin(replied, type, seqid);
    int64_t code = 0;
    if (type == apache::thrift::protocol::T_EXCEPTION) {
      p.skip(apache::thrift::protocol::T_STRUCT);
      code = -1;
    } else if (name == "login_im") {
      com::yox::im::ap::APService_login_im_result r;
      r.read(&p);
      code = r.success.code;
      session.id = r.success.sessionID;
      session.ticket = r.success.ticket;
    } else {
      const auto reader = resultReaders().find(name);
      if (reader != resultReaders().end()) {
        code = reader->second(p);
      } else {
        p.skip(apache::thrift::protocol::T_STRUCT);
        ++out.skipped;
      }
    }
    p.readMessageEnd();
    p.getTransport()->readEnd();
    return code == 0;
  }

  static void closeSession(const std::shared_ptr<apache::thrift::protocol::TProtocol>& proto,
                           const sessionKey& session) {
    try {
      com::yox::im::ap::APServiceClient client(proto);
      com::yox::im::ap::SessionTicket st;
      st.__set_sessionID(session.id);
      st.__set_ticket(session.ticket);
      com::yox::im::ap::CommonDataResult r;
      client.logout(r, st);
    } catch (const std::exception&) {
    }
  }
};

// ---- login to synced ------------------------------------------------------------------

double fdatasyncRate(int rounds);

// CPU seconds each thread of the process has run so far, by thread id
// (/proc/self/task/*/schedstat, in nanoseconds), with the thread's name.
struct threadCpu {
  std::string name;
  double seconds = 0;
};
std::map<long, threadCpu> threadsCpu() {
  std::map<long, threadCpu> out;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return out;
  for (dirent* e = readdir(tasks); e != nullptr; e = readdir(tasks)) {
    if (e->d_name[0] == '.') continue;
    const std::string dir = std::string("/proc/self/task/") + e->d_name + "/";
    threadCpu t;
    std::ifstream(dir + "comm") >> t.name;
    unsigned long long ns = 0;
    std::ifstream(dir + "schedstat") >> ns;
    t.seconds = static_cast<double>(ns) / 1e9;
    out[atol(e->d_name)] = t;
  }
  closedir(tasks);
  return out;
}

// CPU seconds a thread has used so far, by its CPU clock.
double threadCpuSeconds(clockid_t clock) {
  struct timespec t {};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The CPU the in-process server's threads used between two readings of
// threadsCpu(): a thread that ended in between is not counted (its CPU
// stays with the engine's figure, which errs high).
double serverCpuSeconds(const std::map<long, threadCpu>& before,
                        const std::map<long, threadCpu>& after) {
  double seconds = 0;
  for (const auto& t : after) {
    if (t.second.name != kServerThreads) continue;
    auto was = before.find(t.first);
    seconds += t.second.seconds - (was != before.end() ? was->second.seconds : 0);
  }
  return seconds;
}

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

// The statements of a login's pull: from the first on a message table
// (the first pulled batch's) to the end; the index of the first.
size_t pullStatementsBegin(const std::vector<recordedStatement>& statements) {
  const std::string table = dbMessage::tableName(0);
  const std::string prefix = table.substr(0, table.size() - 1);
  for (size_t i = 0; i < statements.size(); ++i)
    if (statements[i].text.find(prefix) != std::string::npos) return i;
  return statements.size();
}

// The index of the call whose reply ends the pull's first batch: the last
// of the message fetches, from the first on, of the conversations whose
// rows the first stored batch holds (the pull's statements up to the first
// recent contact written, which ends a batch).
size_t firstBatchEnd(const std::vector<imtest::callRecord>& calls,
                     const std::vector<recordedStatement>& statements, size_t pullBegin) {
  const std::string table = dbMessage::tableName(0);
  const std::string prefix = table.substr(0, table.size() - 1);
  std::set<int64_t> batch;
  for (size_t i = pullBegin; i < statements.size(); ++i) {
    const std::string& text = statements[i].text;
    if (text.find("im_reContact") != std::string::npos) break;
    const size_t at = text.find(prefix);
    if (at != std::string::npos)
      batch.insert(strtoll(text.c_str() + at + prefix.size(), nullptr, 10));
  }
  size_t end = calls.size();
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].name != "getMessages") continue;
    const int64_t target =
        calls[i].args<com::yox::im::ap::APService_getMessages_args>().targetID;
    if (end != calls.size() && batch.count(target) == 0) break;
    end = i;
  }
  return end;
}

// The fastest login the order of its steps allows with no time of the
// engine's own: the calls one at a time on one connection; the statements
// before the pull (the files' tables, the contacts' and groups' rows)
// stored beside the wire once the login's answer is in, up to the pull's
// first batch; then the pull's statements; never less than the whole wire.
double criticalPath(double wireAnswer, double wirePrefix, double wire, double replayBefore,
                    double replayAfter) {
  return std::max(std::max(wirePrefix, wireAnswer + replayBefore) + replayAfter, wire);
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
  int64_t sessionID() {
    long long id = 0;
    client.client->getLData()->getLocalData(ld_sessionid, id);
    return id;
  }
  sessionHost host;
  benchClient client;
  bool ok = false;
};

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

// Whether the connection is outside any transaction, read under its own
// mutex: a COMMIT holds that mutex until its syncs are done, so a
// connection seen in autocommit has finished its last commit.
bool leftTransaction(sqlite3* db) {
  sqlite3_mutex* m = sqlite3_db_mutex(db);
  sqlite3_mutex_enter(m);
  const bool out = sqlite3_get_autocommit(db) != 0;
  sqlite3_mutex_leave(m);
  return out;
}

// Waits until the host has n deliveries of 39 and the history table of
// peer (0: the peer's) holds rows rows (the engine's connection reads its own uncommitted
// rows), then until the batch that wrote the last of them has committed in every file:
// history, working set and main file, in the order a batch commits them (each began before the
// batch wrote its first row). end gets the time the main file's commit was seen ended; false
// when timeoutMs passed first.
bool waitCommitted(readerSession& s, size_t n, int rows, int timeoutMs,
                   clock_type::time_point& end, int64_t peer = 0) {
  if (peer == 0) peer = world().peer;
  const auto deadline = clock_type::now() + std::chrono::milliseconds(timeoutMs);
  if (!s.host.waitFor(logic_cmd_msgStore, n, timeoutMs)) return false;
  while (s.client.messageRows(peer) < rows) {
    if (clock_type::now() > deadline) return false;
    sleepMs(1);
  }
  cacheMgr* cache = s.client.logic()->getCacheMgr();
  for (dbUtils* file :
       {cache->getBackMsgDbUtils(), cache->getMsgDbUtils(), cache->getDbUtils()}) {
    while (!leftTransaction(file->handle())) {
      if (clock_type::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  }
  end = clock_type::now();
  return true;
}

// The messages of msgs whose ids the peer's history table does not hold,
// read on the engine's own connection once their round has ended.
int64_t missingIds(readerSession& s, const std::vector<imtest::serviceData::message>& msgs) {
  sqlite3* history = s.client.logic()->getCacheMgr()->getBackMsgDbUtils()->handle();
  const std::string sql =
      "select 1 from " + dbMessage::tableName(world().peer) + " where msgID = ?";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(history, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
    return static_cast<int64_t>(msgs.size());
  int64_t missing = 0;
  for (const auto& m : msgs) {
    sqlite3_bind_int64(st, 1, m.messageID);
    if (sqlite3_step(st) != SQLITE_ROW) ++missing;
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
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

// As the poll's decoder posts a decoded call: the channel owns the record
// once it took it; a full channel is waited for, as the handler does.
void postAll(readerSession& s, const std::vector<imtest::serviceData::message>& msgs) {
  for (const auto& m : msgs) {
    auto* record =
        static_cast<imtest::serviceData::message*>(notifyRecords::make(net_notify_msgStore));
    *record = m;
    innerMsg msg;
    msg.pData = record;
    msg.len = notifyRecords::length(net_notify_msgStore);
    while (s.client.client->getDispatchMgr()->sendtoNotifyer(
               static_cast<short>(net_notify_msgStore), &msg, msg.size(), false, 0) == 0)
      sleepMs(1);
  }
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

// The CPU clock of the thread that commits on one of the engine's
// connections (for the history file of a posted burst, the user's store
// sequence), learnt at its first commit while this lives: readable from any
// thread for as long as that thread lives.
class committerClock {
 public:
  explicit committerClock(sqlite3* db) : m_db(db) {
    sqlite3_commit_hook(m_db, &committerClock::onCommit, this);
  }
  ~committerClock() { sqlite3_commit_hook(m_db, nullptr, nullptr); }
  bool known() const { return m_known.load(); }
  clockid_t clock() const { return m_clock; }

 private:
  // Runs on the committing thread under the connection's mutex.
  static int onCommit(void* self) {
    auto* c = static_cast<committerClock*>(self);
    if (!c->m_known.load() && pthread_getcpuclockid(pthread_self(), &c->m_clock) == 0)
      c->m_known.store(true);
    return 0;
  }
  sqlite3* m_db;
  clockid_t m_clock{};
  std::atomic<bool> m_known{false};
};

// The batches one of the engine's connections commits while it lives:
// the rows each committed write transaction changed, read as it commits (a
// history batch inserts one row per message).
class batchRecorder {
 public:
  explicit batchRecorder(sqlite3* db) : m_db(db), m_changes(sqlite3_total_changes(db)) {
    sqlite3_commit_hook(m_db, &batchRecorder::onCommit, this);
  }
  ~batchRecorder() { sqlite3_commit_hook(m_db, nullptr, nullptr); }
  std::vector<size_t> sizes() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_sizes;
  }

 private:
  // Runs on the committing thread under the connection's mutex.
  static int onCommit(void* self) {
    auto* r = static_cast<batchRecorder*>(self);
    const int now = sqlite3_total_changes(r->m_db);
    std::lock_guard<std::mutex> g(r->m_lock);
    if (now > r->m_changes) r->m_sizes.push_back(static_cast<size_t>(now - r->m_changes));
    r->m_changes = now;
    return 0;
  }
  sqlite3* m_db;
  std::mutex m_lock;
  int m_changes;
  std::vector<size_t> m_sizes;
};

// What an anchor of the posted messages took: the wall time of its
// statements, its thread's CPU over them, the wall time inside the files'
// syncs, the syncs, and the bytes written to the files and their journals.
struct plainRound {
  double seconds = 0;
  double cpu = 0;
  double syncSeconds = 0;
  long syncs = 0;
  long long written = 0;

  void add(const plainRound& other) {
    seconds += other.seconds;
    cpu += other.cpu;
    syncSeconds += other.syncSeconds;
    syncs += other.syncs;
    written += other.written;
  }
};

// Measures work() as a plainRound (on this thread).
template <class Work>
plainRound measured(Work work) {
  plainRound round;
  const long syncsBefore = slowdisk::syncs();
  const double syncTimeBefore = slowdisk::syncSeconds();
  const long long writtenBefore = slowdisk::writtenBytes();
  const double cpuBefore = threadCpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  const auto begin = clock_type::now();
  work();
  round.seconds = secondsSince(begin, clock_type::now());
  round.cpu = threadCpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuBefore;
  round.syncs = slowdisk::syncs() - syncsBefore;
  round.syncSeconds = slowdisk::syncSeconds() - syncTimeBefore;
  round.written = slowdisk::writtenBytes() - writtenBefore;
  return round;
}

// The user's files by their places in kUserFiles.
enum userFile { mainFile = 0, membersFile = 1, workingFile = 2, historyFile = 3 };

// Makes conversation target's tables in an anchor's files as the engine's
// files define them (its marks and recent contacts in the main file, its
// table in the working and the history file), with its marks row and its
// recent contact row empty, as the engine's are before a round.
void makeConversation(plainFiles& files, cacheMgr& cache, int64_t target) {
  const std::string table = dbMessage::tableName(target);
  files.copyTable(mainFile, cache.getDbUtils()->handle(), "im_msgHelper");
  files.copyTable(mainFile, cache.getDbUtils()->handle(), "im_reContact");
  files.copyTable(workingFile, cache.getMsgDbUtils()->handle(), table);
  files.copyTable(historyFile, cache.getMsgDbUtils()->handle(), table);
  const std::string id = std::to_string(target);
  sqlite3_exec(
      files.db(mainFile),
      ("insert into im_msgHelper(targetID,maxReadedID,maxCansetReaded,backUp1) values(" + id +
       ",0,0,0)")
          .c_str(),
      nullptr, nullptr, nullptr);
  sqlite3_exec(files.db(mainFile),
               ("insert into im_reContact(targetID) values(" + id + ")").c_str(), nullptr,
               nullptr, nullptr);
}

// The first anchor of the posted messages: the work a round asks for,
// stated as what the files hold after it, done the plain way. Plain SQLite
// on plain files of its own that live as long as the benchmark, with the
// engine's table definitions (its tables grow round after round, as the
// engine's do); for each of the engine's batches of the round, one
// transaction per file, committed history, working set, main file, and in
// it: each message's row in the working and the history table; the
// conversation's settable mark and recent contact row written once, with
// the values its last message leaves; the working table cut back to its
// newest 3,000 rows whenever it holds more than 5,000 (one delete). Each
// statement prepared once; no read (the anchor knows its own rows).
class workAnchor {
 public:
  workAnchor(cacheMgr& cache, int64_t target) : m_files("work"), m_target(target) {
    makeConversation(m_files, cache, target);
    const std::string table = dbMessage::tableName(target);
    const std::string columns =
        "(toUserID,fromeUserID,body,msgType,msgID,lastMsgID,time_,burnAfterReading,status,"
        "targetID,msgProperties,year_,mon,day_,limitRange,formate,activeType,relatedMsgID,"
        "localID,relatedUsers,sourceID) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    m_rows[0] = m_files.statement(workingFile, "insert into " + table + columns);
    m_rows[1] = m_files.statement(historyFile, "insert into " + table + columns);
    m_cut = m_files.statement(workingFile, "delete from " + table + " where msgID <= ?");
    m_mark = m_files.statement(
        mainFile, "update im_msgHelper set maxCansetReaded = ? where targetID = ?");
    m_contact =
        m_files.statement(mainFile,
                          "update im_reContact set lastMsgid = ?,time = ?,type = ?,top = "
                          "?,whereFrom = ?,msgType = ?,activeType = ?,lastMsg = ?,msgProp = ? "
                          "where targetID = ?");
    for (int f : {mainFile, workingFile, historyFile})
      m_commit[f] = {m_files.statement(f, "BEGIN"), m_files.statement(f, "COMMIT")};
  }

  // The round's messages in batches of the given sizes (the rest in one).
  plainRound store(const std::vector<imtest::serviceData::message>& msgs,
                   const std::vector<size_t>& batches) {
    return measured([&] {
      size_t from = 0;
      for (size_t b = 0; from < msgs.size(); ++b) {
        const size_t size = b < batches.size() ? batches[b] : msgs.size() - from;
        const size_t to = std::min(msgs.size(), from + std::max<size_t>(1, size));
        storeBatch(msgs, from, to);
        from = to;
      }
    });
  }

 private:
  static void run(sqlite3_stmt* st) {
    sqlite3_step(st);
    sqlite3_reset(st);
  }

  void storeBatch(const std::vector<imtest::serviceData::message>& msgs, size_t from,
                  size_t to) {
    for (int f : {mainFile, workingFile, historyFile}) run(m_commit[f].first);
    for (size_t i = from; i < to; ++i) {
      const auto& m = msgs[i];
      for (sqlite3_stmt* st : m_rows) {
        sqlite3_bind_int64(st, 1, m.receTargetID);
        sqlite3_bind_int64(st, 2, m.sendUserID);
        sqlite3_bind_text(st, 3, m.message.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int(st, 4, m.messageType);
        sqlite3_bind_int64(st, 5, m.messageID);
        sqlite3_bind_int64(st, 6, m.lastMessageID);
        sqlite3_bind_int64(st, 7, m.sendTime);
        sqlite3_bind_int(st, 8, 0);
        sqlite3_bind_int(st, 9, 4);
        sqlite3_bind_int64(st, 10, m_target);
        sqlite3_bind_text(st, 11, m.msgProperties.c_str(), -1, SQLITE_STATIC);
        for (int col = 12; col <= 14; ++col) sqlite3_bind_int(st, col, 1);
        sqlite3_bind_text(st, 15, "", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 16, m.format.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int(st, 17, m.activeType);
        sqlite3_bind_int64(st, 18, m.relatedMsgID);
        sqlite3_bind_int64(st, 19, 0);
        sqlite3_bind_text(st, 20, "", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 21, m.sourceID.c_str(), -1, SQLITE_STATIC);
        run(st);
      }
      m_kept.push_back(m.messageID);
      if (m_kept.size() > kKeepAtMost) {
        // The rows older than the newest kKeepAfterCut go.
        const size_t cut = m_kept.size() - kKeepAfterCut;
        sqlite3_bind_int64(m_cut, 1, m_kept[cut - 1]);
        run(m_cut);
        m_kept.erase(m_kept.begin(), m_kept.begin() + static_cast<long>(cut));
      }
    }
    const auto& m = msgs[to - 1];
    sqlite3_bind_int64(m_mark, 1, m.messageID);
    sqlite3_bind_int64(m_mark, 2, m_target);
    run(m_mark);
    sqlite3_bind_int64(m_contact, 1, m.messageID);
    sqlite3_bind_int64(m_contact, 2, m.sendTime);
    sqlite3_bind_int(m_contact, 3, 1);
    sqlite3_bind_int(m_contact, 4, 0);
    sqlite3_bind_text(m_contact, 5, "", -1, SQLITE_STATIC);
    sqlite3_bind_int(m_contact, 6, m.messageType);
    sqlite3_bind_int(m_contact, 7, m.activeType);
    sqlite3_bind_text(m_contact, 8, m.message.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(m_contact, 9, m.msgProperties.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int64(m_contact, 10, m_target);
    run(m_contact);
    for (int f : {historyFile, workingFile, mainFile}) run(m_commit[f].second);
  }

  // The working set's bounds (dbMessage's MSG_COUNT_HIGH_LEVEL and
  // MSG_COUNT_LOW_LEVEL).
  static const size_t kKeepAtMost = 5000;
  static const size_t kKeepAfterCut = 3000;

  plainFiles m_files;
  const int64_t m_target;
  sqlite3_stmt* m_rows[2] = {nullptr, nullptr};
  sqlite3_stmt* m_cut = nullptr;
  sqlite3_stmt* m_mark = nullptr;
  sqlite3_stmt* m_contact = nullptr;
  std::pair<sqlite3_stmt*, sqlite3_stmt*> m_commit[4];
  // The ids the working table holds, oldest first.
  std::deque<int64_t> m_kept;
};

// The second anchor of the posted messages: exactly the statements the
// engine ran on the user's files for a round of its own (recorded with
// their values, savepoints and transaction statements among them, from a
// round of another conversation that is not timed), replayed by plain
// SQLite on plain files of its own that live as long as the benchmark,
// each text prepared once. Its tables grow as that conversation's do.
class engineSetAnchor {
 public:
  engineSetAnchor(cacheMgr& cache, int64_t target) : m_files("engineset") {
    makeConversation(m_files, cache, target);
    // The engine's group files, set as it sets them.
    for (int f = 0; f < 4; ++f)
      sqlite3_exec(m_files.db(f), "PRAGMA cache_spill=OFF", nullptr, nullptr, nullptr);
  }
  plainRound replay(const std::vector<recordedStatement>& statements) {
    return measured([&] { m_files.replay(statements); });
  }

 private:
  plainFiles m_files;
};

// The statements of a recorded round by their texts: how often each ran,
// per message of the round, most frequent first; written to the file
// IM_BENCH_STATEMENTS names (appended), if any.
void writeStatementCounts(const std::vector<recordedStatement>& statements, size_t messages,
                          const char* title) {
  const char* path = getenv("IM_BENCH_STATEMENTS");
  if (path == nullptr || messages == 0) return;
  FILE* out = fopen(path, "a");
  if (out == nullptr) return;
  std::map<std::pair<int, std::string>, size_t> counts;
  for (const recordedStatement& r : statements) ++counts[{r.file, r.text}];
  std::vector<std::pair<size_t, std::pair<int, std::string>>> byCount;
  for (const auto& c : counts) byCount.emplace_back(c.second, c.first);
  std::sort(byCount.rbegin(), byCount.rend());
  fprintf(out, "%s: %zu statements for %zu messages\n", title, statements.size(), messages);
  for (const auto& c : byCount)
    fprintf(out, "%8.3f  %-11s %.120s\n", static_cast<double>(c.first) / messages,
            kUserFiles[c.second.first], c.second.second.c_str());
  fclose(out);
}

// The disk's limit beside it: rounds of one 4 KiB write and one fdatasync
// on a file in the same folder; per second.
double fdatasyncRate(int rounds) {
  const std::string path = root().path + "fdatasync.probe";
  int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  if (fd < 0) return 0;
  std::vector<char> block(4096, 'x');
  const auto begin = clock_type::now();
  for (int i = 0; i < rounds; ++i) {
    if (::pwrite(fd, block.data(), block.size(), 0) < 0 || ::fdatasync(fd) != 0) break;
  }
  const double took = secondsSince(begin, clock_type::now());
  ::close(fd);
  ::unlink(path.c_str());
  return rounds / took;
}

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
  if (!world().up) {
    state.SkipWithError("the local server did not start");
    return;
  }
  readerSession s;
  if (!s.ok) {
    state.SkipWithError("the reader did not sign in");
    return;
  }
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
// A message of each conversation is stored first (the benchmark learns the
// store sequence's CPU clock from its commit; each conversation's table
// and marks exist before the rounds).
void BM_postedMessages(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  benchWorld& w = world();
  if (!w.up) {
    state.SkipWithError("the local server did not start");
    return;
  }
  readerSession s;
  if (!s.ok) {
    state.SkipWithError("the reader did not sign in");
    return;
  }
  cacheMgr* cache = s.client.logic()->getCacheMgr();
  // A round of the engine: the messages posted and waited for up to their
  // last commit; the wall time, or a negative one when the bound passed.
  auto engineRound = [&](const std::vector<imtest::serviceData::message>& msgs, int64_t peer) {
    const size_t delivered = s.host.count(logic_cmd_msgStore);
    const int rows = s.client.messageRows(peer);
    const auto begin = clock_type::now();
    postAll(s, msgs);
    clock_type::time_point end;
    const bool done =
        waitCommitted(s, delivered + msgs.size(), rows + static_cast<int>(msgs.size()),
                      kRoundBoundMs, end, peer);
    return done ? secondsSince(begin, end) : -secondsSince(begin, clock_type::now());
  };
  clockid_t worker{};
  {
    committerClock committer(cache->getBackMsgDbUtils()->handle());
    if (engineRound(peerMessages(1), w.peer) < 0 || !committer.known() ||
        engineRound(peerMessages(1, w.recordedPeer), w.recordedPeer) < 0) {
      state.SkipWithError("the first messages were not stored");
      return;
    }
    worker = committer.clock();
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
    batchRecorder history(cache->getBackMsgDbUtils()->handle());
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

// ---- an idle client ----------------------------------------------------------------------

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
  if (!world().up) {
    state.SkipWithError("the local server did not start");
    return;
  }
  auto s = std::make_unique<readerSession>();
  if (!s->ok || !imtest::waitUntil(
                    [&] { return s->client.client->getNetMgr()->isNotifyRun(); }, 10000)) {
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

BENCHMARK(BM_loginToSynced)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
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
BENCHMARK(BM_idleClient)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

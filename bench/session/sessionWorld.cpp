// The session benchmark's host and world: the root folder, the clients'
// log, the server with its accounts and the clients of the C interface.
#include "sessionWorld.h"

#include <ftw.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>

#include "cacheMgr/cacheMgr.h"
#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "common/clockOffset.h"
#include "core/IClientMgr.h"
#include "core/IlocalData.h"
#include "core/sdkEnums.h"
#include "dbMgr/DataStore.h"
#include "logic/sync/slowDisk.h"
#include "support/seedGenerator.h"

namespace sessionbench {

namespace {

// The engine's files write through a VFS that counts their syncs.
const bool kCountedSyncs = slowdisk::install();

int removeEntry(const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }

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

}  // namespace

const char* const kServerThreads = "imtest-server";

double secondsSince(clock_type::time_point begin, clock_type::time_point end) {
  return std::chrono::duration<double>(end - begin).count();
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void removeTree(const std::string& path) {
  nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// ---- the root folder and the world ----------------------------------------------------

benchRoot::benchRoot() {
  const char* parent = getenv("IM_BENCH_DIR");
  std::string tmpl = std::string(parent != nullptr ? parent : "/tmp") + "/imsession.XXXXXX";
  char* p = mkdtemp(&tmpl[0]);
  path = p != nullptr ? std::string(p) + "/" : "";
}

benchRoot::~benchRoot() {
  if (!path.empty()) removeTree(path);
}

benchRoot& root() {
  static benchRoot dir;
  return dir;
}

benchWorld::benchWorld() {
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
    large =
        imtest::seedGenerator(d).seed(imtest::seedGenerator::large(kLarge, kPassword)).userID;
    reader = d.addAccount(kReader, kPassword, kReader);
    peer = d.addAccount(kPeer, kPassword, kPeer);
    d.addContact(reader, peer);
    wirePeer = d.addAccount(kWirePeer, kPassword, kWirePeer);
    d.addContact(reader, wirePeer);
    recordedPeer = d.addAccount(kRecordedPeer, kPassword, kRecordedPeer);
    d.addContact(reader, recordedPeer);
  });
}

benchWorld& world() {
  static benchWorld w;
  return w;
}

// ---- the clients ----------------------------------------------------------------------

benchClient::benchClient(sessionHost& host) : id(initClient(root().path.c_str(), &host)) {
  client = id > 0 ? getClientMgr()->getClient(id) : nullptr;
  if (client != nullptr) {
    m_hostSink = client->getLogSink();
    client->setLogSink(&clientLog());
    // The lines are dropped unless a trace file was asked for: the host
    // then turns the debug and trace levels off, as a host that keeps no
    // trace does, and the engine formats none of those lines.
    if (getenv("IM_BENCH_TRACE") == nullptr) {
      int mask = loglvl_sign[enlog_notice] | loglvl_sign[enlog_warn] | loglvl_sign[enlog_err];
      setConfig(id, cfg_setLogFlag, &mask);
    }
  }
}

benchClient::~benchClient() {
  if (client != nullptr) client->setLogSink(m_hostSink);  // the interface frees its own
  if (id > 0) uninitClient(id);
}

bool benchClient::login(const std::string& account) {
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

bool benchClient::waitSettled(sessionHost& host, clock_type::time_point& last, int quietMs,
                              int timeoutMs) {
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

int benchClient::messageRows(int64_t target) {
  int rows = -1;
  logic()->getCacheMgr()->withStore(eMessageBack, target, [&](DataStore& s) {
    rows = s.count(eKeyAll, "", 0);
    return true;
  });
  return rows;
}

readerSession::readerSession() : client(host) {
  world().server.log().clear();
  clock_type::time_point last;
  ok =
      client.client != nullptr && client.login(kReader) && client.waitSettled(host, last, 200);
}

int64_t readerSession::sessionID() {
  long long id = 0;
  client.client->getLData()->getLocalData(ld_sessionid, id);
  return id;
}

std::unique_ptr<readerSession> signedInReader(benchmark::State& state) {
  if (!world().up) {
    state.SkipWithError("the local server did not start");
    return nullptr;
  }
  auto s = std::make_unique<readerSession>();
  if (!s->ok) {
    state.SkipWithError("the reader did not sign in");
    return nullptr;
  }
  return s;
}

}  // namespace sessionbench

// Test doubles of the logic manager tests: a client whose channels run each
// posted message at once on the posting thread (as the channel workers
// would) and keep every answer posted to the host, a network manager and a
// plug-in slot that count what is given back to them.
#ifndef IMSDK_TESTS_LOGIC_LOGICTESTCLIENT_H
#define IMSDK_TESTS_LOGIC_LOGICTESTCLIENT_H

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cmd/cmdTable.h"
#include "cmd/recBase.h"
#include "cmd/serverParams.h"
#include "common/lockLedger.h"
#include "common/tools.h"
#include "core/IPluginSlot.h"
#include "core/IdispatchMgr.h"
#include "core/IlocalData.h"
#include "core/InetMgr.h"
#include "core/innerMsg.h"
#include "logic/logicMgr.h"
#include "support/stubClient.h"

namespace logictest {

using namespace imsdk;

// A plug-in's own request record.
class plugReq final : public _sdkcmd_base {};

class FakeNet : public InetMgr {
 public:
  bool sendRequst(unsigned short cmd, void* param, void*) override {
    std::lock_guard<std::mutex> g(lock);
    calls.push_back(cmd);
    if (cmd == net_cancle_file) cancels.push_back(*static_cast<st_fileCancle*>(param));
    return true;
  }
  bool startNotify() override {
    started++;
    return true;
  }
  void stopNotify() override { stopped++; }
  void stopForSessionEnd(bool) override { stopped++; }
  void cutCalls(unsigned int) override {}
  void setHostNetwork(bool up) override { networkOff.store(!up); }
  bool hostNetworkOff() override { return networkOff.load(); }
  long long getLastHBTime() override { return lastBeat.load(); }
  bool isNotifyRun() override { return false; }
  void pullNotifyMsg() override { pulled++; }
  int getlastNetSuccCode() override { return lastCode; }
  bool isReqBusy() override { return false; }
  short getCurMsg() override { return -1; }
  IClient* getIClient() override { return nullptr; }
  void* getNotifyData(unsigned short) override { return nullptr; }
  void freeNotifyData(unsigned short type, void*) override {
    std::lock_guard<std::mutex> g(lock);
    freed.push_back(type);
  }

  std::mutex lock;
  std::vector<unsigned short> calls;
  std::vector<st_fileCancle> cancels;
  std::vector<int> freed;
  int lastCode = 0;
  std::atomic<int> started{0};
  std::atomic<int> stopped{0};
  std::atomic<int> pulled{0};
  std::atomic<long long> lastBeat{0};
  std::atomic<bool> networkOff{false};
};

// A slot whose plug-in takes back its records (deleting them).
class FakeSlot : public IPluginSlot {
 public:
  bool regPlugin(IPlugin*) override { return false; }
#ifndef IM_LEGACY
  bool unregPlugin(IPlugin*) override { return false; }
#endif
  IPlugin* getPlugin(std::string&) override { return nullptr; }
  int getMaxCmd() override { return 0; }
  long long getSessionID() override { return 0; }
  std::string getTicket() override { return ""; }
  enNetStat getNetStat() override { return enetState_noLogin; }
  bool getLoginAddress(std::string&, unsigned short&) override { return false; }
  int sendtoReponse(short, void*, int, bool) override { return 0; }
  int sendtoOther(short, void*, int, bool) override { return 0; }
  int sendtoDb(short, void*, int, bool) override { return 0; }
  int sendtoNet(short, void*, int, bool) override { return 0; }
  int setTimer(int, bool) override { return 0; }
  void killTimer(short) override {}
  bool sendToServer(unsigned short, void*, void*) override { return false; }
  void loglog(enlogLvl, enLogModel, const char*, const char*, ...) override {}
  void* getCommonCmdData(unsigned short, bool) override { return nullptr; }
  void freeCommonCmdata(unsigned short, void*, bool) override {}
  bool freeData(unsigned short cmd, void* record) override {
    freed.push_back(cmd);
    delete static_cast<plugReq*>(static_cast<_sdkcmd_base*>(record));
    return true;
  }
  void* transData(unsigned short, void*, int) override { return nullptr; }
  void trans_reqAndroid(void*, unsigned short, void*) override {}
  void trans_respAndroid(void*, void*, unsigned short, void*) override {}
  std::string getRootPath() override { return ""; }
  std::string getDbPath() override { return ""; }
  std::string getDbKey() override { return ""; }
  bool isNeedUpdataPluginDb() override { return needUpdate; }
  void updataPluginDb() override { updated++; }
  void initPluginDb(bool) override {}
#ifndef IM_LEGACY
  void refuseUnposted(unsigned short, void*, unsigned int) override {}
  unsigned int loginSession() override { return 0; }
#endif
#ifdef IM_LEGACY
  // The older contract's database shutdown, counted.
  void unInitPluginDb() override { unInitialised++; }
  int unInitialised = 0;
#endif
  int getClientID() override { return 1; }

  std::vector<unsigned short> freed;
  bool needUpdate = false;
  int updated = 0;
};

// One message that reached the host.
struct answer {
  unsigned short cmd;
  bool hasRecord;
  int code;
  long long localID;
};

class FakeClient : public stubClient, public IdispatchMgr, public IlocalData {
 public:
  FakeClient() : logic(new logicMgr(this)), data(logic->getDataMgr()) {}
  ~FakeClient() {
    runLeft();
    logic.reset();
  }

  // IClient
  InetMgr* getNetMgr() override { return &net; }
  IlogicMgr* getLogicMgr() override { return logic.get(); }
  IdispatchMgr* getDispatchMgr() override { return this; }
  IlocalData* getLData() override { return this; }
  IPluginSlot* getPluginSlot() override { return &slot; }
  // Kept apart from logic: the store sequence's last tasks still reach the
  // data manager while logic is being destroyed (and logic already null).
  DataMgr* getDataMgr() override { return data; }
  void* getCmdData(unsigned short cmd, bool bisReq) override {
    if (!bisReq && noRecords) return nullptr;
    return g_cmdData_func(cmd, bisReq);
  }
  void freeCmdata(unsigned short cmd, void* record, bool bisReq) override {
    if (bisReq) released++;
    g_cmdData_free(cmd, record, bisReq);
  }
  std::string getRootpath() override { return root; }

  // IdispatchMgr: every channel runs its message at once.
  int sendtoRequest(short cmd, void* data, int len, bool sync, int) override {
    requests++;
    if (!runRequests) return 1;
    return deliver(&logicMgr::onRequest, cmd, data, len, sync);
  }
  int sendtoNotifyer(short cmd, void* data, int len, bool sync, int) override {
    return run(&logicMgr::onNotify, cmd, data, len, sync);
  }
  int sendtoReponse(short cmd, void* data, int len, bool, int) override {
    auto ucmd = static_cast<unsigned short>(cmd);
    // A session's end mark reaches no host.
    if (ucmd == inner_cmd_sessionEnd) return 1;
    // What the client's delivering thread does around the host's callback
    // (the told positions of message events, once the host has them).
    void* payload = len != 0 ? data : nullptr;
    logic->deliverable(ucmd, payload, static_cast<unsigned int>(len));
    logic->delivered(ucmd, payload, static_cast<unsigned int>(len), true);
    void* record = len != 0 ? static_cast<innerMsg*>(data)->pData : nullptr;
    if (atHost && record != nullptr) atHost(ucmd, record);
    answer a{ucmd, record != nullptr, 0, 0};
    std::lock_guard<std::mutex> g(m_lock);
    if (record != nullptr) {
      auto* resp = static_cast<_sdkrespcmd_base*>(static_cast<_sdkcmd_base*>(record));
      a.code = resp->code;
      a.localID = resp->localID;
      if (keepRecords) {
        kept.push_back(std::make_pair(ucmd, record));
      } else {
        g_cmdData_free(ucmd, record, false);
      }
    }
    answers.push_back(a);
    return 1;
  }
  int sendtoOther(short cmd, void* data, int len, bool sync, int) override {
    {
      std::lock_guard<std::mutex> g(m_lock);
      ++m_otherPosts[static_cast<unsigned short>(cmd)];
    }
    return run(&logicMgr::onOther, cmd, data, len, sync);
  }
  int sendtoDb(short cmd, void* data, int len, bool sync, int) override {
    return run(&logicMgr::onDb, cmd, data, len, sync);
  }
  int sendtoNet(short cmd, void* data, int len, bool sync, int) override {
    return run(&logicMgr::onNetRequest, cmd, data, len, sync);
  }

  // Timers: kept with the time of the engine's clock they were set at;
  // fireTimers() fires those due, as the client's timer thread would.
  int setTimer(int ms, bool repeat) override {
    std::lock_guard<std::mutex> g(m_lock);
    m_timers.push_back(fakeTimer{m_nextTimer, ms, repeat, tools::get_Startmsec(), true});
    return m_nextTimer++;
  }
  void killTimer(short id) override {
    std::lock_guard<std::mutex> g(m_lock);
    for (fakeTimer& t : m_timers)
      if (t.id == id) t.active = false;
  }
  // Fires every timer due on the engine's clock (which the test moves), on
  // this thread.
  void fireTimers() {
    std::vector<short> due;
    {
      std::lock_guard<std::mutex> g(m_lock);
      const int64 now = tools::get_Startmsec();
      for (fakeTimer& t : m_timers) {
        if (!t.active || now - t.last < t.ms) continue;
        due.push_back(t.id);
        t.last = now;
        t.active = t.repeat;
      }
    }
    for (short id : due) logic->onTimer(id);
  }
  // Timers set and not killed (nor fired, when not repeating).
  size_t activeTimers() {
    std::lock_guard<std::mutex> g(m_lock);
    size_t n = 0;
    for (const fakeTimer& t : m_timers) n += t.active ? 1 : 0;
    return n;
  }

  // IlocalData
  std::string getLocalData(enLdata key) override { return texts[key]; }
  void setLocalData(enLdata key, std::string& value) override { texts[key] = value; }
  bool getLocalData(enLdata key, long long& value) override {
    auto it = numbers.find(key);
    if (it == numbers.end()) return false;
    value = it->second;
    return true;
  }
  void setLocalData(enLdata key, long long value) override { numbers[key] = value; }

  // Sends cmd to the "request" channel as the C interface would: with a
  // request record (localID set) or none.
  void request(unsigned short cmd, long long localID, bool withRecord = true) {
    void* record = withRecord ? g_cmdData_func(cmd, true) : nullptr;
    if (record == nullptr) {
      sendtoRequest(static_cast<short>(cmd), nullptr, 0, false, 0);
      return;
    }
    static_cast<_sdkcmd_base*>(record)->localID = localID;
    innerMsg msg;
    msg.pData = record;
    msg.len = g_cmdData_size(cmd, true);
    sendtoRequest(static_cast<short>(cmd), &msg, msg.size(), false, 0);
  }

  // Over its scope, what this thread posts waits for runPosted(), as what a
  // channel's worker posts waits for another worker (the "notify" worker
  // running a burst: the pulls it posts run beside it, not inside it).
  class postsHeld {
   public:
    postsHeld() { ++onThisThread().depth; }
    ~postsHeld() { --onThisThread().depth; }
    postsHeld(const postsHeld&) = delete;
    postsHeld& operator=(const postsHeld&) = delete;
  };

  // Runs what this thread posted while it held an engine lock outside any
  // handler (a test that calls the caches or a handler directly).
  void runPosted() {
    delivering& state = onThisThread();
    if (state.depth != 0) return;
    ++state.depth;
    runLater(state);
    --state.depth;
  }

  // Runs what was posted to this client and has not run yet: on this
  // thread, and on threads that ended before running theirs. The client's
  // end calls it (a derived client's end too, while its own members still
  // serve), so a case runs everything it posted and leaves nothing queued
  // for the next case, which would run it against a client that is gone.
  void runLeft() {
    delivering& state = onThisThread();
    if (state.depth != 0) return;
    ++state.depth;
    for (;;) {
      std::vector<queued> mine;
      {
        std::lock_guard<std::mutex> g(m_leftLock);
        mine.swap(m_left);
      }
      auto own = std::stable_partition(state.later.begin(), state.later.end(),
                                       [this](const queued& q) { return q.client != this; });
      std::move(own, state.later.end(), std::back_inserter(mine));
      state.later.erase(own, state.later.end());
      if (mine.empty()) break;
      for (queued& q : mine) runOne(q.entry, q.cmd, q.bytes, false);
    }
    --state.depth;
  }

  std::vector<answer> got() {
    std::lock_guard<std::mutex> g(m_lock);
    return answers;
  }
  void clearAnswers() {
    std::lock_guard<std::mutex> g(m_lock);
    answers.clear();
    for (auto& k : kept) g_cmdData_free(k.first, k.second, false);
    kept.clear();
  }
  // Messages of cmd posted or sent to the "other" channel so far.
  int postedToOther(unsigned short cmd) {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_otherPosts.find(cmd);
    return it == m_otherPosts.end() ? 0 : it->second;
  }
  size_t logged(const std::string& text) {
    size_t n = 0;
    for (const std::string& l : logLines())
      if (l == text) n++;
    return n;
  }

  FakeNet net;
  FakeSlot slot;
  std::atomic<int> released{0};
  std::atomic<int> requests{0};
  bool open = true;          // false: posts behind "request" fail, as after a stop
  bool runRequests = true;   // false: posts to "request" are only counted
  bool noRecords = false;    // true: the pools have no response records
  bool keepRecords = false;  // true: answers' records are kept for reading
  std::vector<std::pair<unsigned short, void*>> kept;
  // Called with each record as it reaches the host, on the posting thread.
  std::function<void(unsigned short cmd, void* record)> atHost;
  std::string root;  // ends with "/"; user folders go below it
  std::map<int, std::string> texts;
  std::map<int, long long> numbers;
  std::unique_ptr<logicMgr> logic;
  DataMgr* data;

 private:
  typedef int (logicMgr::*entryFunc)(unsigned short, void*, unsigned int, bool);

  // A channel behind "request": refuses posts while closed.
  int run(entryFunc entry, short cmd, void* data, int len, bool sync) {
    if (!open) return 0;
    return deliver(entry, cmd, data, len, sync);
  }

  // A message posted (not sent) while a handler runs on this thread, or by
  // a thread holding an engine lock, runs once that handler has returned
  // (or at runPosted()), as a channel's worker would take it: the poster
  // may hold locks the posted handler must not run under.
  struct queued {
    FakeClient* client;
    entryFunc entry;
    short cmd;
    std::vector<char> bytes;
  };
  struct delivering {
    int depth = 0;
    std::vector<queued> later;
    // A thread that ends with posts still queued hands them to their
    // clients, which run them at their end (runLeft).
    ~delivering() {
      for (queued& q : later) q.client->leave(std::move(q));
    }
  };
  void leave(queued&& q) {
    std::lock_guard<std::mutex> g(m_leftLock);
    m_left.push_back(std::move(q));
  }
  static delivering& onThisThread() {
    static thread_local delivering state;
    return state;
  }

  // The payload is copied byte for byte, as the channels do: an innerMsg
  // or a task structure posted by value.
  int deliver(entryFunc entry, short cmd, void* data, int len, bool sync) {
    std::vector<char> copy(static_cast<const char*>(data),
                           static_cast<const char*>(data) + (len != 0 ? len : 0));
    delivering& state = onThisThread();
    if ((state.depth > 0 || imsdk::lockLedger::heldCount() > 0) && !sync) {
      state.later.push_back(queued{this, entry, cmd, std::move(copy)});
      return 1;
    }
    ++state.depth;
    runOne(entry, cmd, copy, sync);
    if (state.depth == 1) runLater(state);
    --state.depth;
    return 1;
  }
  static void runLater(delivering& state) {
    for (size_t i = 0; i < state.later.size(); ++i) {
      queued next = std::move(state.later[i]);
      next.client->runOne(next.entry, next.cmd, next.bytes, false);
    }
    state.later.clear();
  }
  void runOne(entryFunc entry, short cmd, std::vector<char>& bytes, bool sync) {
    ((*logic).*entry)(static_cast<unsigned short>(cmd), bytes.empty() ? nullptr : bytes.data(),
                      static_cast<unsigned int>(bytes.size()), sync);
  }

  struct fakeTimer {
    short id;
    int ms;
    bool repeat;
    int64 last;
    bool active;
  };

  std::mutex m_lock;
  std::vector<answer> answers;
  std::map<unsigned short, int> m_otherPosts;
  std::vector<fakeTimer> m_timers;
  short m_nextTimer = 1;
  std::mutex m_leftLock;
  std::vector<queued> m_left;
};

}  // namespace logictest

#endif

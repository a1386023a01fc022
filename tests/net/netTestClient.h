// netTestClient: the client a network manager under test belongs to - its
// local data, network state, login mode, proxy setting and log lines - and
// the host events it posts (logic_cmd_netNotifyer). fakePluginHook stands in
// for the plug-ins: it serves the commands a test gives it and records what
// it was offered and shown.
#ifndef IMSDK_TESTS_NET_NETTESTCLIENT_H
#define IMSDK_TESTS_NET_NETTESTCLIENT_H

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recConfig.h"
#include "common/lockLedger.h"
#include "core/IClientMgr.h"
#include "core/IdispatchMgr.h"
#include "core/IlocalData.h"
#include "core/IlogicMgr.h"
#include "core/innerMsg.h"
#include "core/torvane.h"
#include "net/InetPluginHook.h"
#include "support/stubClient.h"

namespace imtest {

// Stands in for the services a network manager asks its client for, so that a test can set what is
// read and look at what came out. netTestClient owns one fake of each service and hands out their
// addresses. A network notice starts as a record from getCmdData; sendtoReponse notes its type and
// frees it. fakePluginHook is separate from the client and is given its behaviour through serve().
// Maps and recorded lists are guarded by a mutex in each fake, while proxy and mode are plain
// fields, to be set before another thread can read them.
class fakeLocalData : public imsdk::IlocalData {
 public:
  std::string getLocalData(imsdk::enLdata key) override {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_texts.find(key);
    return it == m_texts.end() ? std::string() : it->second;
  }
  void setLocalData(imsdk::enLdata key, std::string& value) override {
    std::lock_guard<std::mutex> g(m_lock);
    m_texts[key] = value;
  }
  // A missing number returns false and leaves value as the caller had it, unlike a missing text,
  // which reads as an empty string.
  bool getLocalData(imsdk::enLdata key, long long& value) override {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_numbers.find(key);
    if (it == m_numbers.end()) return false;
    value = it->second;
    return true;
  }
  void setLocalData(imsdk::enLdata key, long long value) override {
    std::lock_guard<std::mutex> g(m_lock);
    m_numbers[key] = value;
  }
  // Takes the text by value because setLocalData wants a non-const reference, to which a string
  // literal cannot bind.
  void setText(imsdk::enLdata key, std::string value) { setLocalData(key, value); }

 private:
  std::mutex m_lock;
  // Texts and numbers live in separate maps, so one key can hold both without either replacing the
  // other.
  std::map<int, std::string> m_texts;
  std::map<int, long long> m_numbers;
};

// Keeps the type of every network notice posted to the "reponse" channel.
class fakeDispatch : public imsdk::IdispatchMgr {
 public:
  int sendtoRequest(short, void*, int, bool, int) override { return 0; }
  int sendtoNotifyer(short, void*, int, bool, int) override { return 0; }
  // Takes over the record inside the message: returns 1 once it is noted and freed, 0 for another
  // command, whose data is left untouched.
  int sendtoReponse(short cmd, void* data, int, bool, int) override {
    if (cmd != imsdk::logic_cmd_netNotifyer) return 0;
    auto* rec = static_cast<imsdk::resp_netNotifyer*>(static_cast<innerMsg*>(data)->pData);
    std::lock_guard<std::mutex> g(m_lock);
    m_notices.push_back(rec->type);
    // Comes after the type was read, since rec is gone from here on. The false marks an answer
    // record, matching how netTestClient::getCmdData obtained it.
    imsdk::g_cmdData_free(cmd, rec, false);
    return 1;
  }
  int sendtoOther(short, void*, int, bool, int) override { return 0; }
  int sendtoDb(short, void*, int, bool, int) override { return 0; }
  int sendtoNet(short, void*, int, bool, int) override { return 0; }

  // Returns a copy, so a test can walk it while notices still arrive.
  std::vector<int> notices() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_notices;
  }

 private:
  std::mutex m_lock;
  std::vector<int> m_notices;
};

// Answers the proxy setting the test gives it, and keeps how many engine
// locks the reading thread held (the lock ledger's count; 0 without it).
class fakeCliMgr : public imsdk::IClientMgr {
 public:
  imsdk::IClient* buildClient() override { return nullptr; }
  void freeClient(int) override {}
  imsdk::IClient* getClient(int) override { return nullptr; }
  void setRootPath(std::string&) override {}
  std::string getRootpath() override { return ""; }
  int getConfig(int, int type, void* value) override {
    // Stored before the check for a proxy, so the read is counted even when none is set. A later
    // read overwrites the number.
    if (type == cfg_netproxy) locksAtProxyRead.store(imsdk::lockLedger::heldCount());
    // Without a proxy, value stays as the caller filled it and 0 says so.
    if (type != cfg_netproxy || !proxy) return 0;
    *static_cast<st_netProxy*>(value) = *proxy;
    return 1;
  }
  int setConfig(int, int, void*) override { return 0; }
  void clear() override {}

  // Empty means that no proxy is configured, which differs from a default st_netProxy: that one is
  // copied out and getConfig returns 1.
  std::optional<st_netProxy> proxy;
  std::atomic<int> locksAtProxyRead{-1};  // -1: never read
};

// Only the login mode can be set. The other methods do nothing or return zero, false, null or an
// empty string, so reConnect and loseSession leave no trace.
class fakeLogic : public imsdk::IlogicMgr {
 public:
  int onRequest(unsigned short, void*, unsigned int, bool) override { return 0; }
  int onNotify(unsigned short, void*, unsigned int, bool) override { return 0; }
  int onOther(unsigned short, void*, unsigned int, bool) override { return 0; }
  int onDb(unsigned short, void*, unsigned int, bool) override { return 0; }
  int onNetRequest(unsigned short, void*, unsigned int, bool) override { return 0; }
  void onTimer(short) override {}
  bool sendProgress(long long, int, int, const char*) override { return false; }
  imsdk::IClient* getIClient() override { return nullptr; }
  void reConnect() override {}
  void loseSession() override {}
  std::string getPath(short) override { return ""; }
  imsdk::enLoginMode getLoginMode() override { return mode; }
  bool isUpdate() override { return false; }
  void* getCmdData(unsigned short, bool) override { return nullptr; }

  imsdk::enLoginMode mode = imsdk::enLogin_onLine;
};

// The fakes are members, so the pointers it hands out last only as long as the client; a manager
// using them must be destroyed first.
class netTestClient : public imsdk::stubClient {
 public:
  netTestClient() : stubClient(imsdk::enetState_Worker) {}
  imsdk::IlocalData* getLData() override { return &local; }
  imsdk::IdispatchMgr* getDispatchMgr() override { return &dispatch; }
  imsdk::IClientMgr* getCliMgr() override { return &cliMgr; }
  imsdk::IlogicMgr* getLogicMgr() override { return &logic; }
  void* getCmdData(unsigned short cmd, bool bisReq) override {
    // Only the answer record of a network notice is served; a request for the same command gets
    // null too.
    if (cmd != imsdk::logic_cmd_netNotifyer || bisReq) return nullptr;
    return imsdk::g_cmdData_func(cmd, false);
  }
  void freeCmdata(unsigned short cmd, void* record, bool bisReq) override {
    imsdk::g_cmdData_free(cmd, record, bisReq);
  }

  // True when some log line contains text.
  bool logged(const std::string& text) {
    for (const std::string& line : logLines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  // Counts lines, not occurrences: a line holding text twice adds one.
  size_t loggedCount(const std::string& text) {
    size_t n = 0;
    for (const std::string& line : logLines())
      if (line.find(text) != std::string::npos) n++;
    return n;
  }

  fakeLocalData local;
  fakeDispatch dispatch;
  fakeCliMgr cliMgr;
  fakeLogic logic;
};

class fakePluginHook : public imsdk::InetPluginHook {
 public:
  // The command is noted even when nothing serves it, so offered() also lists calls that returned
  // false.
  bool onServer(short cmd, void* param, void* result) override {
    std::function<bool(short, void*, void*)> serve;
    {
      std::lock_guard<std::mutex> g(m_lock);
      m_offered.push_back(cmd);
      // Copied so that the call below runs without the lock: the function may then call serve() or
      // offered() itself, which would deadlock on this non-recursive mutex.
      serve = m_serve;
    }
    return serve ? serve(cmd, param, result) : false;
  }
  void postServer(unsigned short cmd, void*) override {
    std::lock_guard<std::mutex> g(m_lock);
    m_shown.push_back(cmd);
  }

  // What onServer does from now on; null serves nothing.
  void serve(std::function<bool(short, void*, void*)> fn) {
    // A call already past its copy in onServer still finishes with the previous function.
    std::lock_guard<std::mutex> g(m_lock);
    m_serve = std::move(fn);
  }
  std::vector<short> offered() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_offered;
  }
  std::vector<unsigned short> shown() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_shown;
  }

 private:
  std::mutex m_lock;
  std::function<bool(short, void*, void*)> m_serve;
  std::vector<short> m_offered;
  std::vector<unsigned short> m_shown;
};

}  // namespace imtest

#endif

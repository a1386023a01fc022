// Test doubles of the file transfer tests: a client with session values and
// a network state, whose logic manager records the progress reports it is
// given (with the monotonic time of each), and a fixture that runs a local
// file server and a private folder.
#ifndef IMSDK_TESTS_NET_FILETESTCLIENT_H
#define IMSDK_TESTS_NET_FILETESTCLIENT_H

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/heldFd.h"
#include "common/ownerOnly.h"
#include "common/scratchDir.h"
#include "common/tools.h"
#include "core/IlocalData.h"
#include "core/IlogicMgr.h"
#include "support/fileServer.h"
#include "support/stubClient.h"

namespace filetest {

using namespace imsdk;

struct progressReport {
  int64 localID;
  int extra;
  int progress;
  std::string info;
  int64 at;  // tools::get_Startmsec when it was reported
};

class FakeLogic : public IlogicMgr {
 public:
  int onRequest(unsigned short, void*, unsigned int, bool) override { return 0; }
  int onNotify(unsigned short, void*, unsigned int, bool) override { return 0; }
  int onOther(unsigned short, void*, unsigned int, bool) override { return 0; }
  int onDb(unsigned short, void*, unsigned int, bool) override { return 0; }
  int onNetRequest(unsigned short, void*, unsigned int, bool) override { return 0; }
  void onTimer(short) override {}
  IClient* getIClient() override { return nullptr; }
  void reConnect() override {}
  void loseSession() override {}
  std::string getPath(short) override { return std::string(); }
  enLoginMode getLoginMode() override { return enLogin_onLine; }
  bool isUpdate() override { return false; }
  void* getCmdData(unsigned short, bool) override { return nullptr; }
  unsigned int loginSession() override { return session.load(); }
  bool sendProgress(long long localID, int extra, int progress, const char* info) override {
    progressReport r{localID, extra, progress, info, tools::get_Startmsec()};
    std::function<void(const progressReport&)> hook;
    {
      std::lock_guard<std::mutex> g(m_lock);
      m_reports.push_back(r);
      hook = onProgress;
    }
    if (hook) hook(r);
    return true;
  }

  std::vector<progressReport> reports() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_reports;
  }

  // Runs on the transferring thread after each report; set before the
  // transfer starts.
  std::function<void(const progressReport&)> onProgress;
  // The login session now current; 0: not known.
  std::atomic<unsigned int> session{0};

 private:
  std::mutex m_lock;
  std::vector<progressReport> m_reports;
};

class FakeClient : public stubClient, public IlocalData {
 public:
  FakeClient() : stubClient(enetState_Worker) {}
  IlogicMgr* getLogicMgr() override { return &logic; }
  IlocalData* getLData() override { return this; }

  std::string getLocalData(enLdata key) override {
    std::lock_guard<std::mutex> g(m_lock);
    return texts[key];
  }
  void setLocalData(enLdata key, std::string& value) override {
    std::lock_guard<std::mutex> g(m_lock);
    texts[key] = value;
  }
  bool getLocalData(enLdata key, long long& value) override {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = numbers.find(key);
    if (it == numbers.end()) return false;
    value = it->second;
    return true;
  }
  void setLocalData(enLdata key, long long value) override {
    std::lock_guard<std::mutex> g(m_lock);
    numbers[key] = value;
  }

  struct logLine {
    enlogLvl lvl;
    std::string tag;
    std::string text;
  };
  void vloglog(enlogLvl lvl, enLogModel, const char* tag, const char* format,
               va_list ap) override {
    char buf[2048];
    vsnprintf(buf, sizeof(buf), format, ap);
    {
      std::lock_guard<std::mutex> g(m_lock);
      m_log.push_back(logLine{lvl, tag != nullptr ? tag : "", buf});
    }
    if (onLog) onLog(buf);
  }
  std::vector<logLine> lines() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_log;
  }
  bool logged(const std::string& text) {
    for (const logLine& l : lines())
      if (l.text == text) return true;
    return false;
  }
  int countLogged(const std::string& text) {
    int n = 0;
    for (const logLine& l : lines()) n += l.text == text;
    return n;
  }

  FakeLogic logic;
  // Runs on the logging thread after each line; set before the work starts.
  std::function<void(const std::string&)> onLog;

 private:
  std::mutex m_lock;
  std::map<int, std::string> texts;
  std::map<int, long long> numbers;
  std::vector<logLine> m_log;
};

// A file server on 127.0.0.1 and a private folder for each test.
class FileServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_ALL); }

  void SetUp() override {
    ASSERT_TRUE(dir.ok());
    folder.reset(ownerOnly::openFolder(dir.file("")));
    ASSERT_TRUE(folder.ok());
    ASSERT_TRUE(server.start());
  }
  void TearDown() override { server.stop(); }

  // The file name in the folder opened to be sent, as the engine opens a
  // file the host names; the descriptor lives as long as the test (-1 when
  // it cannot be opened).
  int source(const std::string& name) {
    sources.emplace_back(ownerOnly::openSource(dir.file(name)));
    return sources.back().get();
  }

  std::string url(const std::string& path) const { return server.baseUrl() + path; }

  // count bytes of a repeating pattern that holds no HTML marker.
  static std::string pattern(size_t count) {
    std::string out(count, '\0');
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<char>('a' + i % 23);
    return out;
  }

  ScratchDir dir;
  heldFd folder;  // dir, where downloads land
  std::vector<heldFd> sources;
  imtest::fileServer server;
  FakeClient client;
};

}  // namespace filetest

#endif

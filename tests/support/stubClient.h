// stubClient: a client for unit tests that does nothing but keep its log
// lines (and shows each to a test that asks). Tests derive from it and
// override only what they exercise.
#ifndef IMSDK_TESTS_SUPPORT_STUBCLIENT_H
#define IMSDK_TESTS_SUPPORT_STUBCLIENT_H

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "cmd/cmdCatalog.h"
#include "core/IClient.h"
#include "core/sessionState.h"
#include "support/sessionAt.h"

namespace imsdk {

class stubClient : public IClient {
 public:
  // A client whose session starts at start (signed out unless told).
  explicit stubClient(enNetStat start = enetState_noLogin) {
    if (start != enetState_noLogin) setNetStat(start);
  }
  InetMgr* getNetMgr() override { return nullptr; }
  IdbMgr* getDbMgr() override { return nullptr; }
  IlogicMgr* getLogicMgr() override { return nullptr; }
  IdispatchMgr* getDispatchMgr() override { return nullptr; }
  IlocalData* getLData() override { return nullptr; }
  IPluginSlot* getPluginSlot() override { return nullptr; }
  IClientMgr* getCliMgr() override { return nullptr; }
  DataMgr* getDataMgr() override { return nullptr; }
  void setLastError(unsigned short) override {}
  unsigned short getLastError() override { return 0; }
  void setReponseSink(IReponseSink*) override {}
  void setLogSink(IlogSink*) override {}
  IlogSink* getLogSink() override { return nullptr; }
  IReponseSink* getReponseSink() override { return nullptr; }
  int getReponse(void*, void*) override { return 0; }
  int getClientID() override { return 1; }
  void setOnwer(IClient*) override {}
  IClient* getOwner() override { return nullptr; }
  void vloglog(enlogLvl level, enLogModel, const char*, const char* format,
               va_list ap) override {
    char buf[2048];
    vsnprintf(buf, sizeof(buf), format, ap);
    std::function<void(const std::string&)> hook;
    {
      std::lock_guard<std::mutex> g(m_logLock);
      m_lines.push_back(buf);
      m_levels.push_back(level);
      hook = m_onLog;
    }
    if (hook) hook(buf);
  }
  void* getCmdData(unsigned short, bool) override { return nullptr; }
  void freeCmdata(unsigned short, void*, bool) override {}
  void clearCmdData() override {}
  std::string getRootpath() override { return ""; }
  enNetStat getNetStat() override { return m_session.stat(); }
  sessionState& session() override { return m_session; }
  // Brings the session to stat as the logic manager's transitions would
  // (imtest::sessionAt).
  void setNetStat(enNetStat stat, enLoginMode mode = enLogin_onLine) {
    imtest::sessionAt(m_session, stat, mode);
  }
  int setTimer(int, bool) override { return 0; }
  void killTimer(short) override {}
  bool hasHL() override { return false; }
  unsigned short answeredAs(unsigned short cmd) override { return cmdAnsweredAs(cmd); }

  // hook sees each line on the logging thread, after it is kept: a test may
  // hold that thread there. Null ends it.
  void setOnLog(std::function<void(const std::string&)> hook) {
    std::lock_guard<std::mutex> g(m_logLock);
    m_onLog = std::move(hook);
  }

  // A copy of the lines logged so far, oldest first.
  std::vector<std::string> logLines() {
    std::lock_guard<std::mutex> g(m_logLock);
    return m_lines;
  }

  // The levels of the lines logged so far whose text is line, oldest first.
  std::vector<enlogLvl> levelsOf(const std::string& line) {
    std::lock_guard<std::mutex> g(m_logLock);
    std::vector<enlogLvl> levels;
    for (size_t i = 0; i < m_lines.size(); ++i)
      if (m_lines[i] == line) levels.push_back(m_levels[i]);
    return levels;
  }

 private:
  sessionState m_session;
  std::mutex m_logLock;
  std::vector<std::string> m_lines;
  std::vector<enlogLvl> m_levels;
  std::function<void(const std::string&)> m_onLog;
};

}  // namespace imsdk

#endif

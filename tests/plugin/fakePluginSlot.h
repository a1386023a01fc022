// fakePluginSlot: an IPluginSlot for the plug-in's unit tests. It keeps
// every message the plug-in posts (channel, command, the payload's two
// words), every log line, every server call, and the host records it lends
// (commands 19 and 123) and gets back; paths, the key, the session and the
// server's answers are set by the test. Records still held at the end go
// back to their owners (responses to the plug-in's freeData) or are
// deleted.
#ifndef IMSDK_TESTS_PLUGIN_FAKEPLUGINSLOT_H
#define IMSDK_TESTS_PLUGIN_FAKEPLUGINSLOT_H

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "cmd/cmdTable.h"
#include "cmd/recMessage.h"
#include "core/IPlugin.h"
#include "core/IPluginSlot.h"
#include "core/innerMsg.h"
#include "plugin/zujCmd.h"
#include "plugin/zujCmdTable.h"

namespace zujtest {

using namespace imsdk;

enum fakeChannel { ch_reponse, ch_other, ch_db, ch_net };

// One posted message; record, len and session are the payload's words
// (null and 0 for a message without payload).
struct posted {
  fakeChannel channel;
  unsigned short cmd;
  bool hasPayload;
  void* record;
  int len;
  unsigned int session;
};

struct logLine {
  enlogLvl level;
  enLogModel model;
  std::string tag;
  std::string text;
};

// A host record returned with freeCommonCmdata.
struct returned {
  unsigned short cmd;
  void* record;
  bool isRequest;
};

class fakePluginSlot : public IPluginSlot {
 public:
  ~fakePluginSlot() { drain(); }

  // The plug-in whose response records this slot gives back.
  void setPlugin(IPlugin* plugin) { m_plugin = plugin; }

  bool regPlugin(IPlugin*) override { return true; }
  bool unregPlugin(IPlugin*) override { return true; }
  IPlugin* getPlugin(std::string&) override { return m_plugin; }
  int getMaxCmd() override { return 10240; }
  long long getSessionID() override { return m_sessionID; }
  std::string getTicket() override { return m_ticket; }
  enNetStat getNetStat() override { return enetState_noNet; }
  bool getLoginAddress(std::string&, unsigned short& port) override {
    port = 0;
    return false;
  }
  int sendtoReponse(short cmd, void* data, int len, bool) override {
    return post(ch_reponse, cmd, data, len);
  }
  int sendtoOther(short cmd, void* data, int len, bool) override {
    return post(ch_other, cmd, data, len);
  }
  int sendtoDb(short cmd, void* data, int len, bool) override {
    return post(ch_db, cmd, data, len);
  }
  int sendtoNet(short cmd, void* data, int len, bool) override {
    return post(ch_net, cmd, data, len);
  }
  int setTimer(int, bool) override { return 0; }
  void killTimer(short) override {}
  bool sendToServer(unsigned short cmd, void* param, void* result) override {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_serverCalls.push_back(cmd);
    }
    return m_server ? m_server(cmd, param, result) : false;
  }
  void loglog(enlogLvl lvl, enLogModel model, const char* tag, const char* format,
              ...) override __attribute__((format(printf, 5, 6))) {
    char text[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    std::lock_guard<std::mutex> guard(m_lock);
    m_log.push_back(logLine{lvl, model, tag, text});
  }
  // The host lends records of its send command and the response of its
  // update-finished event only.
  void* getCommonCmdData(unsigned short cmd, bool bisReq) override {
    if (m_poolEmpty) return nullptr;
    if (cmd == logic_cmd_updatafinish && !bisReq) {
      std::lock_guard<std::mutex> guard(m_lock);
      m_lent++;
      return static_cast<_sdkcmd_base*>(new resp_commonResult());
    }
    if (cmd != logic_cmd_sendMessage) return nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    m_lent++;
    if (bisReq) return static_cast<_sdkcmd_base*>(new req_sendMessage());
    return static_cast<_sdkcmd_base*>(new resp_sendMessage());
  }
  void freeCommonCmdata(unsigned short cmd, void* record, bool bisReq) override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_returned.push_back(returned{cmd, record, bisReq});
  }
  bool freeData(unsigned short cmd, void* record) override {
    if (m_plugin != nullptr) m_plugin->freeData(cmd, record);
    return m_plugin != nullptr;
  }
  void* transData(unsigned short cmd, void* data, int len) override {
    return m_plugin != nullptr ? m_plugin->transData(cmd, data, len) : nullptr;
  }
  void trans_reqAndroid(void*, unsigned short, void*) override {}
  void trans_respAndroid(void*, void*, unsigned short, void*) override {}
  std::string getRootPath() override { return m_root; }
  std::string getDbPath() override { return m_dbPath; }
  std::string getDbKey() override { return m_key; }
  bool isNeedUpdataPluginDb() override { return false; }
  void updataPluginDb() override {}
  void initPluginDb(bool) override {}
  int getClientID() override { return 1; }
  // An unposted command: its record goes back to the plug-in, the refusal
  // is kept for the test.
  void refuseUnposted(unsigned short cmd, void* data, unsigned int len) override {
    if (len != 0 && data != nullptr) freeData(cmd, static_cast<innerMsg*>(data)->pData);
    std::lock_guard<std::mutex> guard(m_lock);
    m_refused.push_back(cmd);
  }
  unsigned int loginSession() override { return m_loginSession; }
  std::vector<unsigned short> refused() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_refused;
  }

  // ---- set by the test ------------------------------------------------------
  std::string m_root;
  std::string m_dbPath;
  std::string m_key;
  bool m_poolEmpty = false;
  bool m_refusePosts = false;
  // The "net" channel takes nothing (its client stops).
  bool m_netStopped = false;
  long long m_sessionID = 0;
  std::string m_ticket;
  // The engine's login session now.
  unsigned int m_loginSession = 1;
  // Answers sendToServer(cmd, param, result); none: every call fails.
  std::function<bool(unsigned short cmd, void* param, void* result)> m_server;

  // ---- seen by the test -----------------------------------------------------
  std::vector<posted> posts() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_posts;
  }
  // Removes the posted messages: the test owns their records now.
  std::vector<posted> takePosts() {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<posted> taken;
    taken.swap(m_posts);
    return taken;
  }
  std::vector<logLine> log() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_log;
  }
  std::vector<returned> returns() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_returned;
  }
  int lent() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lent;
  }
  std::vector<unsigned short> serverCalls() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_serverCalls;
  }
  // The posted messages of cmd on channel.
  std::vector<posted> postsOf(unsigned short cmd, fakeChannel channel = ch_reponse) {
    std::vector<posted> found;
    for (const posted& p : posts())
      if (p.cmd == cmd && p.channel == channel) found.push_back(p);
    return found;
  }
  // Lines whose text contains part.
  size_t logged(const std::string& part) {
    size_t n = 0;
    for (const logLine& l : log())
      if (l.text.find(part) != std::string::npos) n++;
    return n;
  }
  // The last response posted, or null.
  _sdkrespcmd_base* lastResponse(unsigned short* cmd = nullptr) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto it = m_posts.rbegin(); it != m_posts.rend(); ++it) {
      if (it->channel != ch_reponse) continue;
      if (cmd != nullptr) *cmd = it->cmd;
      return static_cast<_sdkrespcmd_base*>(static_cast<_sdkcmd_base*>(it->record));
    }
    return nullptr;
  }
  // Forgets what was seen; responses go back to their owners, host
  // records are deleted.
  void drain() {
    std::vector<posted> posts;
    std::vector<returned> back;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      posts.swap(m_posts);
      back.swap(m_returned);
      m_log.clear();
      m_serverCalls.clear();
    }
    for (const posted& p : posts) {
      if (p.record == nullptr) continue;
      if (p.channel != ch_reponse)
        releaseRequest(p.cmd, p.record);
      else if (p.cmd == logic_cmd_sendMessage || p.cmd == logic_cmd_updatafinish)
        deleteHost(p.cmd, p.record, false);
      else if (m_plugin != nullptr)
        m_plugin->freeData(p.cmd, p.record);
    }
    for (const returned& r : back) deleteHost(r.cmd, r.record, r.isRequest);
  }

 private:
  int post(fakeChannel channel, short cmd, void* data, int len) {
    if (m_refusePosts || (channel == ch_net && m_netStopped)) return 0;
    posted p{
        channel, static_cast<unsigned short>(cmd), data != nullptr && len != 0, nullptr, 0, 0};
    if (p.hasPayload) {
      p.record = static_cast<innerMsg*>(data)->pData;
      p.len = static_cast<innerMsg*>(data)->len;
      p.session = static_cast<innerMsg*>(data)->session;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_posts.push_back(p);
    return static_cast<int>(m_posts.size());
  }
  // A forwarded request record nobody ran: the host's send record (still
  // the plug-in's command, or forwarded to "net" as the host's send) or
  // one of the plug-in's.
  static void releaseRequest(unsigned short cmd, void* record) {
    if (cmd == imsdkzuj::zuj_cmd_sendTaskMsg || cmd == logic_cmd_sendMessage)
      deleteHost(logic_cmd_sendMessage, record, true);
    else
      imsdkzuj::zujDeleteRecord(cmd, record, true);
  }
  static void deleteHost(unsigned short cmd, void* record, bool isRequest) {
    if (record == nullptr) return;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
    _sdkcmd_base* base = static_cast<_sdkcmd_base*>(record);
    if (cmd == logic_cmd_updatafinish && !isRequest)
      delete static_cast<resp_commonResult*>(base);
    else if (cmd == logic_cmd_sendMessage && isRequest)
      delete static_cast<req_sendMessage*>(base);
    else if (cmd == logic_cmd_sendMessage)
      delete static_cast<resp_sendMessage*>(base);
#pragma GCC diagnostic pop
  }

  std::mutex m_lock;
  IPlugin* m_plugin = nullptr;
  std::vector<posted> m_posts;
  std::vector<logLine> m_log;
  std::vector<returned> m_returned;
  std::vector<unsigned short> m_refused;
  std::vector<unsigned short> m_serverCalls;
  int m_lent = 0;
};

}  // namespace zujtest

#endif

// Test doubles of the push tests and benchmark: a client that records
// what reaches its "notify" channel (type, record, the cursor at that
// moment) and the network notices (event 109) it would pass to the host,
// and a host that serves the channel through a network manager and counts
// probes and resets.
#ifndef IMSDK_TESTS_NET_NOTIFYTESTCLIENT_H
#define IMSDK_TESTS_NET_NOTIFYTESTCLIENT_H

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recConfig.h"
#include "core/IdispatchMgr.h"
#include "core/IlocalData.h"
#include "core/IlogicMgr.h"
#include "core/innerMsg.h"
#include "net/PreloginParam.h"
#include "net/netMgr.h"
#include "net/notifyChannel.h"
#include "net/notifyRecords.h"
#include "support/stubClient.h"
#include "support/waitUntil.h"

namespace notifytest {

using namespace imsdk;

using imtest::waitUntil;

class notifyLogic : public IlogicMgr {
 public:
  int onRequest(unsigned short, void*, unsigned int, bool) override { return 0; }
  int onNotify(unsigned short, void*, unsigned int, bool) override { return 0; }
  int onOther(unsigned short, void*, unsigned int, bool) override { return 0; }
  int onDb(unsigned short, void*, unsigned int, bool) override { return 0; }
  int onNetRequest(unsigned short, void*, unsigned int, bool) override { return 0; }
  void onTimer(short) override {}
  bool sendProgress(long long, int, int, const char*) override { return true; }
  IClient* getIClient() override { return nullptr; }
  void* getCmdData(unsigned short, bool) override { return nullptr; }
  void reConnect() override {}
  void loseSession() override { losses.fetch_add(1); }
  std::string getPath(short) override { return std::string(); }
  enLoginMode getLoginMode() override { return enLogin_onLine; }
  bool isUpdate() override { return false; }

  std::atomic<int> losses{0};  // sessions the channel found lost
};

// One record that reached the "notify" channel.
struct notifyPost {
  unsigned short type;
  void* record;
  int len;
  int64 cursor;  // the channel's cursor when it was posted
};

class notifyTestClient : public stubClient, public IlocalData, public IdispatchMgr {
 public:
  notifyTestClient() : stubClient(enetState_Worker) {}
  ~notifyTestClient() {
    for (const notifyPost& p : m_posts) notifyRecords::release(p.type, p.record);
  }

  IlocalData* getLData() override { return this; }
  IdispatchMgr* getDispatchMgr() override { return this; }
  IlogicMgr* getLogicMgr() override { return &logic; }
  void* getCmdData(unsigned short cmd, bool bisReq) override {
    if (cmd != logic_cmd_netNotifyer || bisReq) return nullptr;
    std::lock_guard<std::mutex> g(m_lock);
    m_notices.emplace_back();
    return static_cast<_sdkcmd_base*>(&m_notices.back());
  }
  // The notice records live as long as the client.
  void freeCmdata(unsigned short, void*, bool) override {}

  std::string getLocalData(enLdata key) override {
    std::lock_guard<std::mutex> g(m_lock);
    return m_texts[key];
  }
  void setLocalData(enLdata key, std::string& value) override {
    std::lock_guard<std::mutex> g(m_lock);
    m_texts[key] = value;
  }
  bool getLocalData(enLdata key, long long& value) override {
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_numbers.find(key);
    if (it == m_numbers.end()) return false;
    value = it->second;
    return true;
  }
  void setLocalData(enLdata key, long long value) override {
    std::lock_guard<std::mutex> g(m_lock);
    m_numbers[key] = value;
  }
  void setText(enLdata key, std::string value) { setLocalData(key, value); }

  int sendtoNotifyer(short cmd, void* data, int, bool, int) override {
    // A full channel refuses, as the dispatcher does.
    if (accept && !accept()) return 0;
    const innerMsg* msg = static_cast<innerMsg*>(data);
    notifyPost post{static_cast<unsigned short>(cmd), msg->pData, msg->len,
                    cursorNow ? cursorNow() : 0};
    std::function<void(const notifyPost&)> hook;
    {
      std::lock_guard<std::mutex> g(m_lock);
      m_posts.push_back(post);
      hook = onPost;
    }
    if (hook) hook(post);
    return 1;
  }
  int sendtoReponse(short cmd, void* data, int, bool, int) override {
    if (cmd != logic_cmd_netNotifyer) return 0;
    void* record = static_cast<innerMsg*>(data)->pData;
    auto* notice = static_cast<resp_netNotifyer*>(static_cast<_sdkcmd_base*>(record));
    {
      std::lock_guard<std::mutex> g(m_lock);
      m_events.push_back(notice->type);
    }
    freeCmdata(logic_cmd_netNotifyer, record, false);
    return 1;
  }
  int sendtoRequest(short, void*, int, bool, int) override { return 0; }
  int sendtoOther(short, void*, int, bool, int) override { return 0; }
  int sendtoDb(short, void*, int, bool, int) override { return 0; }
  int sendtoNet(short, void*, int, bool, int) override { return 0; }

  std::vector<notifyPost> posts() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_posts;
  }
  std::vector<int> events() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_events;
  }
  bool logged(const std::string& text) {
    for (const std::string& line : logLines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  int countLogged(const std::string& text) {
    int n = 0;
    for (const std::string& line : logLines()) n += line.find(text) != std::string::npos;
    return n;
  }

  notifyLogic logic;
  // Set before the channel starts.
  std::function<int64()> cursorNow;
  std::function<void(const notifyPost&)> onPost;
  // False: the "notify" channel is full and refuses the post.
  std::function<bool()> accept;

 private:
  std::mutex m_lock;
  std::map<int, std::string> m_texts;
  std::map<int, long long> m_numbers;
  std::vector<notifyPost> m_posts;
  std::vector<int> m_events;
  std::deque<resp_netNotifyer> m_notices;
};

// The owner of a channel under test: a network manager of the client,
// pointed at the login server of the client's local data (ld_login_address,
// ld_login_port), whose probes and resets are counted. The count call goes
// through its sendRequst and stamps the channel's heartbeat, as the
// manager does for its own channel.
class countingHost : public notifyHost {
 public:
  countingHost(IClient* client, notifyChannel** channel)
      : m_client(client), m_channel(channel), m_net(client, &m_plugins) {}

  IClient* notifyClient() override { return m_client; }
  bool testConn() override {
    probes.fetch_add(1);
    return pointAtLoginServer() && m_net.testConn();
  }
  void resetReq() override {
    resets.fetch_add(1);
    m_net.resetReq();
  }
  bool getNotifyMsgSize(int64 sessionID, const std::string& ticket, int64 notifyID,
                        int64& count) override {
    if (!pointAtLoginServer() || !m_net.getNotifyMsgSize(sessionID, ticket, notifyID, count))
      return false;
    if (*m_channel != nullptr) (*m_channel)->setLastHBTime(m_net.getLastHBTime());
    return true;
  }
  int getlastNetSuccCode() override { return m_net.getlastNetSuccCode(); }
  bool isManualStop() override { return manualStop.load(); }

  std::atomic<bool> manualStop{false};
  std::atomic<int> probes{0};
  std::atomic<int> resets{0};

 private:
  class noPlugins : public InetPluginHook {
   public:
    bool onServer(short, void*, void*) override { return false; }
    void postServer(unsigned short, void*) override {}
  };

  // Moves the manager's request channel to the login server when that
  // changed, as a pre-login answer naming it would.
  bool pointAtLoginServer() {
    IlocalData* data = m_client->getLData();
    st_preJsonResult answer;
    answer.ResType = "Perlogin";
    answer.result.login.host.outterip = data->getLocalData(ld_login_address);
    long long port = 0;
    data->getLocalData(ld_login_port, port);
    answer.result.login.host.Loginport = static_cast<int32>(port);
    std::lock_guard<std::mutex> g(m_pointLock);
    if (answer.result.login.host.outterip == m_host && port == m_port) return true;
    com::yox::im::ap::PreloginParam param;
    if (!m_net.sendRequst(0, &param, &answer)) return false;
    m_host = answer.result.login.host.outterip;
    m_port = port;
    return true;
  }

  IClient* m_client;
  notifyChannel** m_channel;
  noPlugins m_plugins;
  netMgr m_net;
  std::mutex m_pointLock;
  std::string m_host;
  long long m_port = 0;
};

}  // namespace notifytest

#endif

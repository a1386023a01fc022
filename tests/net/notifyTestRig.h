// Test doubles of the push tests: a client that records what reaches its
// "notify" channel (type, record, the cursor at that moment) and the
// network notices (event 109) it would pass to the host; a host that runs
// the network manager's notification link and counts probes and resets;
// and a fixture with the local access server (push port behind a counting
// relay), a signed-in account and a channel pointed at it.
#ifndef IMSDK_TESTS_NET_NOTIFYTESTRIG_H
#define IMSDK_TESTS_NET_NOTIFYTESTRIG_H

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "APHold.h"
#include "APNotify.h"
#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "common/clockOffset.h"
#include "common/tools.h"
#include "core/IdispatchMgr.h"
#include "core/IlocalData.h"
#include "core/innerMsg.h"
#include "logic/IlogicMgr.h"
#include "net/netNotifyLink.h"
#include "net/notifyChannel.h"
#include "net/notifyRecords.h"
#include "net/serverCert.h"
#include "net/tcpRelay.h"
#include "net/tlsFixture.h"
#include "support/localServer.h"
#include "support/rawServiceClient.h"
#include "support/stubClient.h"

namespace notifytest {

using namespace imsdk;

// Polls pred every 10 ms for up to ms milliseconds (real time).
inline bool waitUntil(const std::function<bool()>& pred, int ms = 5000) {
  for (int waited = 0; waited < ms; waited += 10) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pred();
}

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
  void reConnect() override { reconnects.fetch_add(1); }
  std::string getPath(short) override { return std::string(); }
  enLoginMode getLoginMode() override { return enLogin_onLine; }
  bool isUpdate() override { return false; }

  std::atomic<int> reconnects{0};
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
  ~notifyTestClient() {
    for (const notifyPost& p : m_posts) notifyRecords::release(p.type, p.record);
  }

  IlocalData* getLData() override { return this; }
  IdispatchMgr* getDispatchMgr() override { return this; }
  IlogicMgr* getLogicMgr() override { return &logic; }
  enNetStat getNetStat() override { return netStat.load(); }
  void setNetStat(enNetStat stat) override { netStat.store(stat); }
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
  std::atomic<enNetStat> netStat{enetState_Worker};
  // Set before the channel starts.
  std::function<int64()> cursorNow;
  std::function<void(const notifyPost&)> onPost;

 private:
  std::mutex m_lock;
  std::map<int, std::string> m_texts;
  std::map<int, long long> m_numbers;
  std::vector<notifyPost> m_posts;
  std::vector<int> m_events;
  std::deque<resp_netNotifyer> m_notices;
};

// The network manager's link, counted.
class countingHost : public notifyHost {
 public:
  countingHost(IClient* client, notifyChannel** channel)
      : m_link(client, manualStop, [channel](int64 now) {
          if (*channel != nullptr) (*channel)->setLastHBTime(now);
        }) {}

  IClient* notifyClient() override { return m_link.notifyClient(); }
  bool testConn() override {
    probes.fetch_add(1);
    return m_link.testConn();
  }
  void resetReq() override {
    resets.fetch_add(1);
    m_link.resetReq();
  }
  bool getNotifyMsgSize(int64 sessionID, const std::string& ticket, int64 notifyID,
                        int64& count) override {
    return m_link.getNotifyMsgSize(sessionID, ticket, notifyID, count);
  }
  int getlastNetSuccCode() override { return m_link.getlastNetSuccCode(); }
  bool isManualStop() override { return manualStop.load(); }

  std::atomic<bool> manualStop{false};
  std::atomic<int> probes{0};
  std::atomic<int> resets{0};

 private:
  netNotifyLink m_link;
};

class notifyFixture : public ::testing::Test {
 protected:
  static constexpr int kIdleMs = 300;

  void SetUp() override { SetUpWith(imtest::localServerOptions()); }

  void SetUpWith(imtest::localServerOptions options) {
    setServerRootCert(imtest::loopbackTlsServer::readFile(imtest::loopbackTlsServer::certPath("dev-ca.pem")));
    options.pushIdleMs = kIdleMs;
    server = std::make_unique<imtest::localServer>(options);
    ASSERT_TRUE(server->start());
    bob = server->addAccount("bob", "hunter2");
    relay = std::make_unique<imtest::tcpRelay>(server->pushPort());
    ASSERT_GT(relay->port(), 0);
    signIn();
    client.setText(ld_login_address, "127.0.0.1");
    client.setLocalData(ld_login_port, server->servicePort());
    client.setLocalData(ld_login_pushport, relay->port());
    client.setLocalData(ld_sessiontimeout, 600);
    channel = std::make_unique<notifyChannel>(&host);
    channelPtr = channel.get();
    client.cursorNow = [this] { return channel->getNoftifyID(); };
    // As the request path stamps it after the sign-in's calls.
    channel->setLastHBTime(tools::get_Startmsec());
  }

  void TearDown() override {
    if (channel) channel->stopAndWait();
    channelPtr = nullptr;
    channel.reset();
    relay.reset();
    server.reset();
    clockOffset::reset();
    setServerRootCert("");
  }

  // A new session of bob; the client's session values follow it.
  void signIn() {
    imtest::rawServiceClient service(server->servicePort());
    session = service.login("bob", "hunter2");
    ASSERT_NE(session.sessionID, 0);
    client.setText(ld_ticket, session.ticket);
    client.setLocalData(ld_sessionid, session.sessionID);
  }

  // Queues one message for bob's session; the notification's id.
  int64 queueMessage(const std::string& text) {
    com::yox::im::service::MessageStorageBean mb;
    mb.__set_message(text);
    mb.__set_messageID(++m_messageIDs);
    return server->hub().queue(session.sessionID, "notifySendMessage",
                               [mb](com::yox::im::ap::APNotifyClient& c, int64_t id) {
                                 c.send_notifySendMessage(id, mb);
                               });
  }

  std::vector<imtest::callRecord> polls() { return server->log().calls("SendEmptyRequest"); }
  int64 pollCursor(size_t i) {
    return polls()[i].args<com::yox::im::ap::APHold_SendEmptyRequest_args>().req.notifyID;
  }
  bool waitPolls(size_t n, int ms = 5000) {
    return waitUntil([&] { return polls().size() >= n; }, ms);
  }
  bool waitPosts(size_t n, int ms = 5000) {
    return waitUntil([&] { return client.posts().size() >= n; }, ms);
  }
  // Waits until the channel's thread has left (its last log line).
  bool waitQuit(int ms = 5000) {
    return waitUntil([&] { return client.logged("notify quit!!!!"); }, ms);
  }
  // Moves the test clock by ms until pred holds (the listening thread
  // samples the clock in its own steps).
  bool advanceUntil(int64 ms, const std::function<bool()>& pred, int tries = 20) {
    for (int i = 0; i < tries; ++i) {
      if (pred()) return true;
      clockOffset::advance(ms);
      waitUntil(pred, 300);
    }
    return pred();
  }

  notifyTestClient client;
  notifyChannel* channelPtr = nullptr;
  countingHost host{&client, &channelPtr};
  std::unique_ptr<imtest::localServer> server;
  std::unique_ptr<imtest::tcpRelay> relay;
  std::unique_ptr<notifyChannel> channel;
  int64_t bob = 0;
  com::yox::im::ap::SessionTicket session;

 private:
  int64 m_messageIDs = 0;
};

}  // namespace notifytest

#endif

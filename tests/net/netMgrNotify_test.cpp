// The notification channel inside a client of the C interface: it starts,
// tells the host the network is up, a pushed notification's record travels
// through the "notify" channel to the logic manager and back to the network
// manager, and uninitClient returns only after the listening thread has
// ended.
#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "cmd/recAccount.h"
#include "common/tools.h"
#include "core/IClient.h"
#include "core/IClientMgr.h"
#include "core/IlocalData.h"
#include "core/cliMgr.h"
#include "core/coreTestUtil.h"
#include "core/sdkClient.h"
#include "core/torvane.h"
#include "net/netMgr.h"
#include "net/notifyTestRig.h"
#include "support/sessionAt.h"

namespace notifytest {
namespace {

class noticeCallback : public imMsgCallBack {
 public:
  int onMsg(unsigned short cmd, void* record, int) override {
    if (cmd != logic_cmd_netNotifyer || record == nullptr) return 0;
    auto* notice = static_cast<resp_netNotifyer*>(static_cast<_sdkcmd_base*>(record));
    std::lock_guard<std::mutex> g(m_lock);
    m_notices.push_back(notice->type);
    return 0;
  }
  std::vector<int> notices() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_notices;
  }

 private:
  std::mutex m_lock;
  std::vector<int> m_notices;
};

// Everything the clients of this process logged into their day files.
std::string dayFiles(const std::string& root) {
  std::string all;
  const std::string folder = root + "public/";
  if (DIR* d = opendir(folder.c_str())) {
    while (struct dirent* e = readdir(d)) {
      if (e->d_type != DT_REG) continue;
      std::ifstream in(folder + e->d_name);
      std::stringstream text;
      text << in.rdbuf();
      all += text.str();
    }
    closedir(d);
  }
  return all;
}

size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

RootDir& processRoot() {
  static RootDir root;  // the first client fixes the process's root
  return root;
}

// A client of the C interface whose session is the account's on server,
// with its notification channel started (the network manager's own start
// waits for an online login, which this engine cannot make yet).
int clientWithChannel(imtest::localServer& server, imMsgCallBack* callback,
                      com::yox::im::ap::SessionTicket* sessionOut) {
  server.addAccount("bob", "hunter2");
  com::yox::im::ap::SessionTicket session =
      imtest::rawServiceClient(server.servicePort()).login("bob", "hunter2");
  if (session.sessionID == 0) return 0;
  const int id = initClient(processRoot().path().c_str(), callback);
  if (id <= 0) return 0;
  IClient* client = getClientMgr()->getClient(id);
  IlocalData* data = client->getLData();
  std::string address = "127.0.0.1";
  data->setLocalData(ld_login_address, address);
  data->setLocalData(ld_login_port, server.servicePort());
  data->setLocalData(ld_login_pushport, server.pushPort());
  data->setLocalData(ld_ticket, session.ticket);
  data->setLocalData(ld_sessionid, session.sessionID);
  data->setLocalData(ld_sessiontimeout, 600);
  // Signed in online and synchronised, as a login would leave it: the
  // host hears the channel up.
  imtest::sessionAt(client->session(), enetState_Worker);
  netMgr* net = static_cast<sdkClient*>(client)->netManager();
  net->setLastHBTime(tools::get_Startmsec());
  // The pre-login names the server the channel probes before it starts.
  st_loginExData ex{};
  ex.area = server.preLoginAddress();
  ex.mark = "comm";
  if (getConfig(id, cfg_loginExData, &ex) != 1 || !net->getNotifyChannel().startNotify()) {
    uninitClient(id);
    return 0;
  }
  *sessionOut = session;
  return id;
}

// A local server the engine trusts for the test's length, whose long polls
// are held a minute, so a poll ends only when the test cuts it.
class netMgrNotify : public ::testing::Test {
 protected:
  void SetUp() override {
    setServerRootCert(imtest::loopbackTlsServer::readFile(
        imtest::loopbackTlsServer::certPath("dev-ca.pem")));
    ASSERT_TRUE(server.start());
  }
  void TearDown() override { setServerRootCert(""); }

  static imtest::localServerOptions heldPolls() {
    imtest::localServerOptions options;
    options.pushIdleMs = 60000;
    return options;
  }

  imtest::localServer server{heldPolls()};
  com::yox::im::ap::SessionTicket session;
};

TEST_F(netMgrNotify, UninitClientReturnsOnlyAfterTheListeningThreadEnded) {
  RootDir& root = processRoot();
  noticeCallback callback;
  const int id = clientWithChannel(server, &callback, &session);
  ASSERT_GT(id, 0);
  IClient* client = getClientMgr()->getClient(id);
  netMgr* net = static_cast<sdkClient*>(client)->netManager();
  EXPECT_TRUE(net->isNotifyRun());
  ASSERT_TRUE(server.log().waitFor("SendEmptyRequest", 1, 5000));
  com::yox::im::service::MessageStorageBean mb;
  mb.__set_message("pushed");
  server.hub().queue(session.sessionID, "notifySendMessage",
                     [mb](com::yox::im::ap::APNotifyClient& c, int64_t n) {
                       c.send_notifySendMessage(n, mb);
                     });
  ASSERT_TRUE(server.log().waitFor("SendEmptyRequest", 2, 5000));  // the next poll, held
  EXPECT_NE(net->getNotifyChannel().getNoftifyID(), 0);
  EXPECT_TRUE(waitUntil([&] { return !callback.notices().empty(); }));
  // The record went through the logic manager, which gave it back.
  EXPECT_TRUE(waitUntil(
      [&] { return occurrences(dayFiles(root.path()), "onNotify msg = 145") == 1; }));

  uninitClient(id);
  const std::string atReturn = dayFiles(root.path());
  EXPECT_EQ(occurrences(atReturn, "notify quit!!!!"), 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(dayFiles(root.path()), atReturn);  // nothing ran on after the return
  ASSERT_FALSE(callback.notices().empty());
  EXPECT_EQ(callback.notices()[0], 0);
}

// The host's callback is held on an event while the ring and the overflow
// behind it fill up past the overflow's bound; a notification comes, and
// after its poll the listener waits for the host. The callback then
// switches notifications off and on and reads the login data, as the
// README allows: each call returns at once (the listener waits holding no
// lock they need), and once the callback returns every queued event
// reaches the host.
class heldCallback : public imMsgCallBack {
 public:
  static constexpr unsigned short kFiller = logic_cmd_netNotifyer;

  int onMsg(unsigned short cmd, void* record, int) override {
    if (cmd != kFiller || record != nullptr) return 0;
    if (m_fillers.fetch_add(1) == 0) {
      m_inside.set_value();
      m_go.get_future().wait();
      m_calls();
      m_done.set_value();
    }
    return 0;
  }

  std::promise<void> m_inside;
  std::promise<void> m_go;
  std::promise<void> m_done;
  std::function<void()> m_calls;
  std::atomic<int> m_fillers{0};
};

TEST_F(netMgrNotify, TheCallbackReconfiguresWhileTheListenerWaitsForTheHost) {
  heldCallback callback;
  const int id = clientWithChannel(server, &callback, &session);
  ASSERT_GT(id, 0);
  auto* client = static_cast<sdkClient*>(getClientMgr()->getClient(id));
  ASSERT_TRUE(server.log().waitFor("SendEmptyRequest", 1, 5000));
  const std::string area = server.preLoginAddress();
  callback.m_calls = [id, area] {
    int off = 0;
    int on = 1;
    setConfig(id, cfg_notifyStatus, &off);
    setConfig(id, cfg_notifyStatus, &on);
    st_loginExData ex{};
    getConfig(id, cfg_loginExData, &ex);
  };

  // The first filler holds the callback; the rest fill the ring and the
  // overflow past its bound.
  ASSERT_GT(client->offerReponse(heldCallback::kFiller, nullptr, 0), 0);
  callback.m_inside.get_future().wait();
  int offered = 1;
  while (!client->hostBehind()) {
    ASSERT_GT(client->offerReponse(heldCallback::kFiller, nullptr, 0), 0);
    ++offered;
  }
  com::yox::im::service::MessageStorageBean mb;
  mb.__set_message("pushed");
  server.hub().queue(session.sessionID, "notifySendMessage",
                     [mb](com::yox::im::ap::APNotifyClient& c, int64_t n) {
                       c.send_notifySendMessage(n, mb);
                     });
  ASSERT_TRUE(waitUntil(
      [&] {
        return dayFiles(processRoot().path()).find("the push listener waits") !=
               std::string::npos;
      },
      10000));

  std::future<void> done = callback.m_done.get_future();
  callback.m_go.set_value();
  // A hang check far above the calls' own time.
  ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(waitUntil([&] { return callback.m_fillers.load() == offered; }, 10000));
  uninitClient(id);
}

}  // namespace
}  // namespace notifytest

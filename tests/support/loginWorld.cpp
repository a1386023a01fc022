// The login tests' world: root folder, local server, host callback and the
// per-test client.
#include "support/loginWorld.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "cmd/cmdTable.h"
#include "cmd/recBuddy.h"
#include "cmd/recFile.h"
#include "cmd/recGroup.h"
#include "cmd/recMessage.h"
#include "cmd/recProfile.h"
#include "common/clockOffset.h"
#include "common/cryptPassword.h"
#include "core/IClientMgr.h"
#include "core/IdispatchMgr.h"
#include "core/IlocalData.h"
#include "core/cliMgr.h"
#include "core/pcLogSink.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbMessage/dbMessage.h"
#include "logic/DataMgr.h"
#include "logic/sysConfigRows.h"
#include "support/waitUntil.h"

namespace logintest {

using namespace imsdk;

const char* const kPassword = "secret";

// Returns the text unchanged, so the password in a request is the same one the account was
// registered with in the loginFlow constructor.
std::string hostPassword(const std::string& password) { return password; }

// ---- host callback ------------------------------------------------------------------

int HostLog::onMsg(unsigned short cmd, void* record, int len) {
  (void)len;
  // The event is filled before the lock is taken, by copying values out of the record, so nothing
  // kept here points into the engine's memory.
  hostEvent e;
  e.cmd = cmd;
  e.hasRecord = record != nullptr;
  if (record != nullptr) {
    // The pointer is read as the base type first and then cast down, so that the compiler applies
    // whatever offset lies between the two types.
    auto* resp = static_cast<_sdkrespcmd_base*>(static_cast<_sdkcmd_base*>(record));
    e.code = resp->code;
    e.localID = resp->localID;
    // The command alone decides which concrete type the record is cast to, and static_cast does
    // not check it. A command without a branch here keeps only code and localID; its other fields
    // stay at their defaults.
    if (cmd == logic_cmd_upgrade) {
      auto* up = static_cast<resp_upgrade*>(resp);
      e.gradeType = up->gradeType;
      e.text = up->updateAddr;
    } else if (cmd == logic_cmd_login) {
      auto* in = static_cast<resp_LoginResultBean*>(resp);
      e.text = in->what;
      e.path = in->verImgPath;
      e.userid = in->userid;
    } else if (cmd == logic_cmd_sendFiles) {
      const std::vector<std::string>& files = static_cast<resp_sendFiles*>(resp)->jsonVt;
      if (!files.empty()) e.text = files.front();
    } else if (cmd == logic_cmd_sendMessage) {
      e.messageID = static_cast<resp_sendMessage*>(resp)->messageID;
    } else if (cmd == logic_cmd_msgStore) {
      const st_msgBean& msg = static_cast<resp_msgBean*>(resp)->msg;
      e.messageID = msg.messageID;
      e.text = msg.message;
      e.userid = msg.sendUserID;
      e.targetID = msg.targetID;
      e.messageType = msg.messageType;
    } else if (cmd == logic_cmd_getHistoryMsg) {
      e.targetID = static_cast<resp_getHistoryMsg*>(resp)->targetID;
    } else if (cmd == logic_cmd_unReadmsgList || cmd == logic_cmd_devicemsgList) {
      // The engine posts one entry an event.
      const std::vector<st_ureadMsgList>& list = static_cast<resp_msgList*>(resp)->msglist;
      // An empty list leaves messageID, targetID and count at 0, and front() is not touched.
      if (!list.empty()) {
        e.messageID = list.front().msg.messageID;
        e.targetID = list.front().msg.targetID;
        e.count = list.front().unReadCnt;
      }
    } else if (cmd == logic_cmd_buddylist) {
      auto* list = static_cast<resp_buddyList*>(resp);
      e.flag = list->flag;
      for (const st_tinyBuddyBean& b : list->tub) e.contacts.push_back(b.userid);
    } else if (cmd == logic_cmd_getGroups) {
      for (const st_tinyGroupBean& g : static_cast<resp_getGroupList*>(resp)->groups)
        e.groupLevels[g.groupID] = g.level;
    } else if (cmd == logic_cmd_netNotifyer) {
      e.netState = static_cast<resp_netNotifyer*>(resp)->type;
    } else if (cmd == logic_cmd_reContactList) {
      const auto* list = static_cast<resp_reContactList*>(resp);
      e.flag = list->flag;
      e.count = static_cast<int>(list->_vt.size());
    }
  }
  {
    std::unique_lock<std::mutex> g(m_lock);
    // Counted in both modes, which is why count() still works after countOnly().
    m_counts[cmd]++;
    if (!m_countOnly) m_got.push_back(e);
    // Waiters are woken before this thread may park below. Were it done after the wait, a test
    // that holds the host could not see the delivery it is waiting for.
    m_arrived.notify_all();
    // A held host keeps the engine's thread here, as a slow host would.
    m_arrived.wait(g, [&] { return !m_held; });
  }
  return 0;
}

void HostLog::hold() {
  std::lock_guard<std::mutex> g(m_lock);
  m_held = true;
}

// The condition variable is shared by parked deliveries and by waitFor(), so all are woken and
// each checks its own predicate.
void HostLog::letGo() {
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_held = false;
  }
  m_arrived.notify_all();
}

// There is no way back. Events already kept stay, but of() and waitFor() look only at m_got and so
// miss everything that comes later; use count() from here on.
void HostLog::countOnly() {
  std::lock_guard<std::mutex> g(m_lock);
  m_countOnly = true;
}

size_t HostLog::count(unsigned short cmd) {
  std::lock_guard<std::mutex> g(m_lock);
  auto it = m_counts.find(cmd);
  return it == m_counts.end() ? 0 : it->second;
}

std::vector<hostEvent> HostLog::got() {
  std::lock_guard<std::mutex> g(m_lock);
  return m_got;
}

// Filters a snapshot in order of arrival. The lock is taken only inside got(), since the mutex is
// not recursive.
std::vector<hostEvent> HostLog::of(unsigned short cmd) {
  std::vector<hostEvent> out;
  for (const hostEvent& e : got())
    if (e.cmd == cmd) out.push_back(e);
  return out;
}

// Counts from the beginning of the log, not from the call: with two events of cmd already kept, n
// = 3 waits for one more and n = 2 returns at once. False means the time ran out.
bool HostLog::waitFor(unsigned short cmd, size_t n, int timeoutMs) {
  std::unique_lock<std::mutex> g(m_lock);
  return m_arrived.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] {
    size_t count = 0;
    for (const hostEvent& e : m_got)
      if (e.cmd == cmd) count++;
    return count >= n;
  });
}

// ---- the process's world ----------------------------------------------------------

namespace {

// Under IM_TEST_DIR when set (a test folder's programs may run on tmpfs),
// else under /tmp.
RootDir& rootDir() {
  // Built on the first call, so the variable is read once and later changes to it have no effect.
  static RootDir dir(std::getenv("IM_TEST_DIR") != nullptr ? std::getenv("IM_TEST_DIR")
                                                           : "/tmp");
  return dir;
}

// Googletest runs SetUp before the first test and TearDown after the last. The server has to be up
// before the first client is made, and a failed assertion in SetUp keeps the tests from running.
class WorldEnvironment : public ::testing::Environment {
 public:
  // The first client of the process fixes the root path.
  void SetUp() override {
    ASSERT_TRUE(worldServer().start());
    KeepCallback callback;
    int id = initClient(rootDir().path().c_str(), &callback);
    ASSERT_GT(id, 0);
    // The client must be gone before SetUp returns, because it was given the address of a local
    // callback.
    uninitClient(id);
  }
  void TearDown() override { worldServer().stop(); }
};

::testing::Environment* const kWorld =
    ::testing::AddGlobalTestEnvironment(new WorldEnvironment);

// Numbers the accounts of the whole process; incremented before use, so the first flow gets user1.
std::atomic<int> g_accounts{0};

// The log sink of a stopping client: a sink of the interface's kind that
// passes each line on to a flow's log.
class stoppingLog : public pcLogSink {
 public:
  stoppingLog(const std::string& root, CaptureLog& to) : pcLogSink(root), m_to(to) {}
  // Does not call the base, so the lines reach only the flow's log, which must outlive this sink.
  int onloglog(enlogLvl level, const char* line) override {
    return m_to.onloglog(level, line);
  }

 private:
  CaptureLog& m_to;
};

}  // namespace

const std::string& worldRoot() { return rootDir().path(); }

imtest::localServer& worldServer() {
  static imtest::localServer server;
  return server;
}

// ---- one test's client -------------------------------------------------------------

loginFlow::loginFlow() {
  imtest::localServer& server = worldServer();
  // Server, script and replies are shared by all flows, so whatever an earlier test set up is
  // dropped before this client starts.
  server.script().clearAll();
  server.preLogin().setReply(imtest::preLoginReply::perlogin);
  server.preLogin().setBody(std::nullopt);
  login_ = "user" + std::to_string(++g_accounts);
  user = server.addAccount(login_, kPassword);
  startClient();
  // Cleared last, so that calls made while the client started do not count towards calls() and
  // waitCalls().
  server.log().clear();
}

loginFlow::~loginFlow() {
  // The client goes first, while host and log, which it has been given by address, still exist;
  // members are destroyed only after this body.
  stopClient();
  // The host's network word is the process's and outlives the client: the
  // next case begins with the network on, whatever this one left.
  int on = 1;
  setConfig(0, cfg_netStatus, &on);
  worldServer().script().clearAll();
  // Takes back the steps that login(), logout(), offlineLogin() and post() added to the process's
  // clock.
  clockOffset::reset();
}

void loginFlow::startClient() {
  id = initClient(worldRoot().c_str(), &host);
  EXPECT_GT(id, 0);
  client = getClientMgr()->getClient(id);
  // From here the flow owns the client's original sink and deletes it in stopClient(). What the
  // client logged before the switch is not in log.
  m_hostSink = client->getLogSink();
  client->setLogSink(&log);
}

void loginFlow::stopClient() {
  // Makes a second call do nothing, so a test may stop the client itself before the destructor
  // does.
  if (client == nullptr) return;
  // The interface deletes the sink it finds as its own kind: the host's
  // goes now, and this one hands on what the client logs while it stops.
  client->setLogSink(new stoppingLog(worldRoot(), log));
  delete static_cast<pcLogSink*>(m_hostSink);
  uninitClient(id);
  client = nullptr;
}

// host and log are kept, so their counts run on across both clients, while id and client change.
void loginFlow::restartClient() {
  stopClient();
  startClient();
}

req_LoginParamBean loginFlow::request(long long localID) {
  req_LoginParamBean req;
  req.localID = localID;
  req.userType = 0;
  req.device_type = 1;
  req.user = login_;
  req.pwd = hostPassword();
  req.area = worldServer().preLoginAddress();
  req.version = "1.0.0";
  req.mac = "02:00:00:00:00:01";
  req.device_info = "login test";
  req.net_type = "wifi";
  req.local = "zh_CN";
  return req;
}

resp_LoginResultBean loginFlow::login(long long localID) {
  req_LoginParamBean req = request(localID);
  return login(req);
}

// The expectations do not end the call, so the caller gets resp even when one fails. Waiting for
// the login's last steps keeps them from overlapping what the test does next.
resp_LoginResultBean loginFlow::login(req_LoginParamBean& req) {
  // The login's minimum interval never gets in a test's way.
  clockOffset::advance(1000);
  resp_LoginResultBean resp;
  EXPECT_GT(sendRequest(id, logic_cmd_login, &req, sizeof(req), &resp), 0);
  EXPECT_TRUE(waitLoginsDone());
  return resp;
}

int loginFlow::logout() {
  clockOffset::advance(1000);
  resp_commonResult resp;
  // Set beforehand, so that a command which never writes its answer shows up as 12345 and not as a
  // plausible code.
  resp.code = 12345;
  EXPECT_GT(sendRequest(id, logic_cmd_logout, nullptr, 0, &resp), 0);
  return resp.code;
}

int loginFlow::offlineLogin(long long localID, int64_t account, const std::string& pwd) {
  clockOffset::advance(1000);
  req_offlineLogin req;
  req.localID = localID;
  req.userID = account;
  req.pwd = pwd;
  resp_commonResult resp;
  resp.code = 12345;
  EXPECT_GT(sendRequest(id, logic_cmd_offlineLogin, &req, sizeof(req), &resp), 0);
  return resp.code;
}

// size must be that of the concrete record, as sizeof(record) here would give only the base's.
// With no answer record passed, the outcome has to be looked for in host, log or the server's
// calls.
void loginFlow::post(unsigned short cmd, _sdkcmd_base& record, int size) {
  clockOffset::advance(1000);
  EXPECT_GT(sendRequest(id, cmd, &record, size, nullptr), 0);
}

void loginFlow::postBare(unsigned short cmd) {
  client->getDispatchMgr()->sendtoRequest(static_cast<short>(cmd), nullptr, 0, false, 0);
}

size_t loginFlow::calls(const std::string& name) { return worldServer().log().count(name); }

bool loginFlow::waitCalls(const std::string& name, size_t n, int timeoutMs) {
  return worldServer().log().waitFor(name, n, timeoutMs);
}

bool loginFlow::waitLogged(const std::string& text, size_t n, int timeoutMs) {
  // Adds up the sleeps and does not read a clock, so the real wait can be longer. With timeoutMs =
  // 25 it checks at 0, 10, 20 and 30, then gives up; with 0 it checks once.
  for (int waited = 0; log.count(text) < n; waited += 10) {
    if (waited >= timeoutMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool loginFlow::waitLoginsDone(int timeoutMs) {
  for (int waited = 0;; waited += 10) {
    // Every login logs its beginning, and its end or an early stop.
    size_t begun = log.count("cmd_login BEGIN");
    if (log.count("cmd_login END") + log.count("正常状态") >= begun) return true;
    if (waited >= timeoutMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int64_t loginFlow::sessionID() {
  long long id = 0;
  client->getLData()->getLocalData(imsdk::ld_sessionid, id);
  return id;
}

// False also covers a failed read, so it does not prove that the row is absent.
bool loginFlow::hasRow(int64_t account, int type) {
  std::string value;
  return readRow(account, type, value);
}

bool loginFlow::readRow(int64_t account, int type, std::string& value) {
  return sysConfigRows(client).read(account, static_cast<int8>(type), value) ==
         sysConfigRows::stored;
}

// The root already ends with a slash: root /tmp/x/ and user 7 give /tmp/x/7/pk.db.
std::string loginFlow::keyFile() const {
  return worldRoot() + std::to_string(user) + "/pk.db";
}

// For user3 and n = 2 the names are user3m0 and user3m1. Numbering restarts at 0 on each call, so
// a second call on the same flow asks for the same names again.
std::vector<int64_t> loginFlow::addAccounts(int n) {
  std::vector<int64_t> ids;
  for (int i = 0; i < n; ++i)
    ids.push_back(worldServer().addAccount(login_ + "m" + std::to_string(i), kPassword));
  return ids;
}

com::yox::im::service::MessageStorageBean textMessage(int64_t from, int64_t to, int64_t id) {
  com::yox::im::service::MessageStorageBean m;
  m.sendUserID = from;
  m.receTargetID = to;
  m.sendTime = 1700000000000LL;
  // Thrift's setter also marks the field as set; an optional field assigned directly would be left
  // out when written.
  m.__set_message("pushed");
  m.messageType = 2;
  m.messageID = id;
  m.format = "txt";
  return m;
}

bool storedMessage(loginFlow& f, int64_t target, int64_t id) {
  imsdk::st_dbMessageBean row;
  int64_t key = id;
  // row is looked at only after the request succeeded, and its id is compared as well, so success
  // alone is not taken as a match.
  return f.logic()->getCacheMgr()->withStore(
             imsdk::eMessage, target,
             [&](imsdk::DataStore& s) { return s.request(imsdk::eGetData, &row, &key); }) &&
         row.msgID == id;
}

std::vector<int> toldStates(loginFlow& f) {
  std::vector<int> types;
  for (const hostEvent& e : f.host.of(logic_cmd_netNotifyer)) types.push_back(e.netState);
  return types;
}

// A failed assertion returns from this helper only, and the calling test runs on unless it checks
// for the failure itself.
void signInAndWaitTold(loginFlow& f, long long localID) {
  const resp_LoginResultBean resp = f.login(localID);
  ASSERT_EQ(resp.code, 0) << resp.what;
  ASSERT_TRUE(f.waitSynced());
  ASSERT_TRUE(imtest::waitUntil([&] {
    const std::vector<int> told = toldStates(f);
    // The latest state counts: a 0 followed by another state keeps the wait going. The emptiness
    // check must come first, as back() needs an element.
    return !told.empty() && told.back() == 0;
  }));
}

int userProfileCode(loginFlow& f, long long localID) {
  req_getUserFromID req;
  req.localID = localID;
  req.userid = f.user;
  resp_getUserFromID resp;
  resp.code = 12345;
  EXPECT_GT(sendRequest(f.id, logic_cmd_getUser, &req, sizeof(req), &resp), 0);
  return resp.code;
}

// Also run by the destructor. The assertion needs a function returning void, so a refusal is
// reported as a test failure and not handed to the caller.
void networkSwitch::set(int on) { ASSERT_EQ(setConfig(m_id, cfg_netStatus, &on), 1); }

}  // namespace logintest

// The C interface as a host uses it: clients, asynchronous and synchronous
// commands, plug-ins from "sdkplugins/" beside the test binary, the
// configuration and file functions, and repeated start and stop.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recFile.h"
#include "cmd/recMessage.h"
#include "cmd/recProfile.h"
#include "common/clockOffset.h"
#include "core/IClientMgr.h"
#include "core/SyncHelper.h"
#include "core/cfgCatalog.h"
#include "core/errCode.h"
#include "core/pcLogSink.h"
#include "core/pluginLoader.h"
#include "core/sdkClient.h"
#include "core/sdkPluginSlot.h"
#include "core/torvane.h"
#include "coreTestUtil.h"
#include "holdPlugin.h"
#include "plugin/testPluginRecord.h"
#include "plugin/testPluginStats.h"
#include "support/todaysLog.h"

using namespace imsdk;
using testplugin::testResp;

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// The folder named folder beside the test program, with a trailing "/".
std::string besideTests(const std::string& folder) {
  char path[512] = {0};
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  std::string exe(path, n > 0 ? static_cast<size_t>(n) : 0);
  return exe.substr(0, exe.rfind('/')) + "/" + folder + "/";
}

std::string pluginDir() { return besideTests("sdkplugins"); }

// A handle of the test's own on a test plug-in library, so that its counts
// outlive the engine's handles.
class PluginStats {
 public:
  explicit PluginStats(const std::string& name) {
    m_handle = dlopen((pluginDir() + "lib" + name + "plugin.so").c_str(), RTLD_NOW);
    if (m_handle != nullptr)
      m_stat = reinterpret_cast<int (*)(int)>(dlsym(m_handle, (name + "plugin_stat").c_str()));
  }
  ~PluginStats() {
    if (m_handle != nullptr) dlclose(m_handle);
  }
  bool ok() const { return m_stat != nullptr; }
  int operator()(int what) const { return m_stat(what); }

 private:
  void* m_handle = nullptr;
  int (*m_stat)(int) = nullptr;
};

// Waits until the callback saw n deliveries (at most a few seconds).
bool waitFor(KeepCallback& cb, size_t n) {
  for (int i = 0; i < 500 && cb.got().size() < n; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return cb.got().size() >= n;
}

// The day file of a running client once what it logged so far is in it.
std::string loggedSoFar(int id, const std::string& root) {
  auto* log = static_cast<pcLogSink*>(getClientMgr()->getClient(id)->getLogSink());
  EXPECT_TRUE(log->flush(10000));
  return readFile(imtest::todaysLog(root));
}

class HostApi : public ::testing::Test {
 protected:
  void SetUp() override {
    m_id = initClient(m_root.path().c_str(), &m_callback);
    ASSERT_GT(m_id, 0);
  }
  void TearDown() override {
    if (m_id != 0) uninitClient(m_id);
  }

  RootDir m_root;
  KeepCallback m_callback;
  int m_id = 0;
};

}  // namespace

// A core file would hold the session's secrets in the clear: the host's
// core limit and the kernel's settings stay as they were.
TEST(HostStart, LeavesKernelSettingsAndTheCoreLimitAlone) {
  IM_RUN_ALONE_IN_A_PROCESS();
  std::string before = readFile("/proc/sys/kernel/core_pattern");
  std::string pidBefore = readFile("/proc/sys/kernel/core_uses_pid");
  rlimit hostLimit{};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &hostLimit), 0);
  rlimit none = hostLimit;
  none.rlim_cur = 0;
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &none), 0);
  RootDir root;
  KeepCallback cb;
  int id = initClient(root.path().c_str(), &cb);
  ASSERT_GT(id, 0);
  EXPECT_EQ(readFile("/proc/sys/kernel/core_pattern"), before);
  EXPECT_EQ(readFile("/proc/sys/kernel/core_uses_pid"), pidBefore);
  rlimit core{};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
  EXPECT_EQ(core.rlim_cur, 0u);
  EXPECT_EQ(core.rlim_max, hostLimit.rlim_max);
  EXPECT_EQ(access((root.path() + "public/coreDump").c_str(), F_OK), 0);
  uninitClient(id);
  setrlimit(RLIMIT_CORE, &hostLimit);
}

TEST(HostStart, LaterClientsKeepTheFirstRootPath) {
  IM_RUN_ALONE_IN_A_PROCESS();
  RootDir first, second;
  KeepCallback cb;
  int a = initClient(first.path().c_str(), &cb);
  int b = initClient(second.path().c_str(), &cb);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  std::string root;
  EXPECT_EQ(getConfig(b, cfg_rootpath, &root), 1);
  EXPECT_EQ(root, first.path());
  EXPECT_NE(access((first.path() + "public/temp").c_str(), F_OK), -1);
  EXPECT_EQ(access((second.path() + "public").c_str(), F_OK), -1);
  uninitClient(a);
  uninitClient(b);
  uninitClient(12345);  // never made: nothing happens
  EXPECT_EQ(sendRequest(a, logic_cmd_logout, nullptr, 0, nullptr), 0);
}

// The root is fixed by the first initClient alone: a host that sets it
// first neither moves it nor keeps the settings from their version stamp.
TEST(HostStart, TheRootIsNoItemAHostSets) {
  IM_RUN_ALONE_IN_A_PROCESS();
  RootDir other, root;
  std::string elsewhere = other.path();
  EXPECT_EQ(setConfig(0, cfg_rootpath, &elsewhere), 0);
  KeepCallback cb;
  int id = initClient(root.path().c_str(), &cb);
  ASSERT_GT(id, 0);
  std::string used, version;
  EXPECT_EQ(getConfig(id, cfg_rootpath, &used), 1);
  EXPECT_EQ(used, root.path());
  EXPECT_EQ(getConfig(id, cfg_sdkVersion, &version), 1);
  EXPECT_EQ(version, "0.9.2");
  uninitClient(id);
}

// A root without its last "/" names the same folder: the engine's files go
// into ".../app/", none beside it into ".../apppublic/", and the root it
// keeps ends in "/".
TEST(HostStart, ARootWithoutItsLastSlashIsThatFolder) {
  IM_RUN_ALONE_IN_A_PROCESS();
  RootDir folder;
  const std::string app = folder.path() + "app";
  KeepCallback cb;
  int id = initClient(app.c_str(), &cb);
  ASSERT_GT(id, 0);
  std::string used;
  EXPECT_EQ(getConfig(id, cfg_rootpath, &used), 1);
  EXPECT_EQ(used, app + "/");
  EXPECT_EQ(access((app + "/public/temp").c_str(), F_OK), 0);
  EXPECT_EQ(access(imtest::todaysLog(app + "/").c_str(), F_OK), 0);
  EXPECT_NE(access((app + "public").c_str(), F_OK), 0);
  uninitClient(id);
}

// A relative root is the working folder's at the first initClient: the
// engine's files stay there after the host changes its working folder.
TEST(HostStart, ARelativeRootIsTakenFromTheWorkingFolderOnce) {
  IM_RUN_ALONE_IN_A_PROCESS();
  char before[PATH_MAX];
  ASSERT_NE(getcwd(before, sizeof(before)), nullptr);
  RootDir base, elsewhere;
  ASSERT_EQ(chdir(base.path().c_str()), 0);
  KeepCallback cb;
  int first = initClient("rel/", &cb);
  ASSERT_GT(first, 0);
  ASSERT_EQ(chdir(elsewhere.path().c_str()), 0);
  int second = initClient("rel/", &cb);
  ASSERT_GT(second, 0);
  for (int id : {first, second}) {
    std::string used;
    EXPECT_EQ(getConfig(id, cfg_rootpath, &used), 1);
    EXPECT_EQ(used, base.path() + "rel/");
  }
  EXPECT_EQ(access(imtest::todaysLog(base.path() + "rel/").c_str(), F_OK), 0);
  EXPECT_NE(access((elsewhere.path() + "rel").c_str(), F_OK), 0);
  uninitClient(first);
  uninitClient(second);
  EXPECT_EQ(chdir(before), 0);
}

// Without a root there is no client, an empty root being none: nothing is
// written into the process's current folder, and a root fixed by an
// earlier client does not stand in for it.
TEST(HostStart, ANullOrEmptyRootIsRefused) {
  KeepCallback cb;
  const bool hadPublic = access("public", F_OK) == 0;
  for (const char* root : {static_cast<const char*>(nullptr), ""}) {
    SCOPED_TRACE(root == nullptr ? "null" : "empty");
    EXPECT_EQ(initClient(root, &cb), 0);
    EXPECT_EQ(access("public", F_OK) == 0, hadPublic);
  }
}

TEST_F(HostApi, AsynchronousCommandsReachTheCallback) {
  _sdkcmd_base req;
  req.localID = 1234;
  EXPECT_GT(sendRequest(m_id, logic_cmd_getPwRule, &req, sizeof(req), nullptr), 0);
  EXPECT_GT(sendRequest(m_id, logic_cmd_logout, nullptr, 0, nullptr), 0);
  ASSERT_TRUE(waitFor(m_callback, 2));
  auto got = m_callback.got();
  EXPECT_EQ(got[0].cmd, logic_cmd_getPwRule);
  EXPECT_EQ(got[0].code, -1);  // no server to reach
  EXPECT_EQ(got[0].localID, 1234);
  EXPECT_EQ(got[0].len, static_cast<int>(sizeof(resp_pwRuleResult)));
  EXPECT_EQ(got[1].cmd, logic_cmd_logout);
  // No session reached the server: the logout's own code.
  EXPECT_EQ(got[1].code, err_sdk_offLineLoginStatus);
}

TEST_F(HostApi, SynchronousCommandsFillTheResultRecord) {
  req_LoginParamBean req;
  req.localID = 5;
  req.pwd = "pw";
  resp_commonResult result;
  EXPECT_GT(sendRequest(m_id, logic_cmd_getSecUrl, &req, sizeof(req), &result), 0);
  EXPECT_EQ(result.code, -1);  // no server to reach
  EXPECT_EQ(result.localID, 5);
  EXPECT_TRUE(m_callback.got().empty());
}

// A peer's file request (159), which this engine does not serve, is
// answered once with its record: posted, through the callback; sent
// synchronously, in the caller's record at once. Signed out, it is refused
// as every command that needs a session is (-1).
TEST_F(HostApi, APeerFileRequestIsAnsweredOnceAlsoSynchronously) {
  resp_commonResult result;
  result.code = 77;
  EXPECT_GT(sendRequest(m_id, logic_cmd_p2pSendFilereq, nullptr, 0, &result), 0);
  EXPECT_EQ(result.code, err_net);
  EXPECT_GT(sendRequest(m_id, logic_cmd_p2pSendFilereq, nullptr, 0, nullptr), 0);
  ASSERT_TRUE(waitFor(m_callback, 1));
  uninitClient(m_id);
  m_id = 0;
  std::vector<delivery> got = m_callback.got();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].cmd, logic_cmd_p2pSendFilereq);
  EXPECT_TRUE(got[0].hasRecord);
  EXPECT_EQ(got[0].code, err_net);
  EXPECT_EQ(got[0].localID, 0);
}

TEST_F(HostApi, CommandsThatCannotBeSentAreRefusedAndLogged) {
  IM_RUN_ALONE_IN_A_PROCESS();
  EXPECT_EQ(sendRequest(m_id, 109, nullptr, 0, nullptr), err_sdk_erroCmd);
  EXPECT_EQ(sendRequest(m_id, 160, nullptr, 0, nullptr), err_sdk_erroCmd);
  EXPECT_EQ(sendRequest(m_id, 300, nullptr, 0, nullptr), err_sdk_erroCmd);
  _sdkcmd_base req;
  resp_commonResult result;
  EXPECT_EQ(sendRequest(m_id, kTestPluginMax, &req, sizeof(req), &result), err_sdk_erroCmd);
  std::string log = loggedSoFar(m_id, m_root.path());
  EXPECT_NE(log.find("<sdklog_warn><comm><app> sdk cmd erro"), std::string::npos);
  EXPECT_NE(log.find("<sdklog_warn><comm><app> plugin cmd erro"), std::string::npos);
  EXPECT_NE(log.find("plugin: path = "), std::string::npos);
  EXPECT_EQ(SyncHelper::instance()->waiting(m_id), 0u);
}

TEST_F(HostApi, AShortRequestRecordIsRefusedBeforeAnythingIsPosted) {
  req_LoginParamBean req;
  req.localID = 3;
  resp_LoginResultBean result;
  result.code = 77;
  EXPECT_EQ(
      sendRequest(m_id, logic_cmd_login, &req, static_cast<int>(sizeof(req)) - 1, &result),
      err_sdk_erroCmd);
  EXPECT_EQ(sendRequest(m_id, logic_cmd_login, &req, 0, nullptr), err_sdk_erroCmd);
  EXPECT_EQ(result.code, err_sdk_erroCmd);
  EXPECT_EQ(SyncHelper::instance()->waiting(m_id), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(m_callback.got().empty());
}

// A record of another type than the command's is refused at the boundary
// with err_sdk_erroCmd - as a request and as a synchronous caller's result
// record - before anything is made or posted: no record is read as another
// type, on the host's thread or the engine's. A result record that is a
// response record takes the code; one that is none is left alone.
struct wrongRecordCase {
  const char* name;
  // Sends the case's command for client id; result: the caller's record.
  int (*send)(int id);
};

// The host's object said to be as long as the command's request record,
// as a host that passes the wrong record with the right size does.
template <class Wrong>
int sendAs(int id, unsigned short cmd, void* result = nullptr) {
  Wrong wrong;
  wrong.localID = 99;
  const int len = std::max(static_cast<int>(sizeof(Wrong)), g_cmdData_size(cmd, true));
  return sendRequest(id, cmd, &wrong, len, result);
}

template <class Result>
int answerInto(int id, unsigned short cmd, void* request, int len) {
  Result result;
  result.localID = 5;
  const int returned = sendRequest(id, cmd, request, len, &result);
  // A response record shows the refusal; a request record is left alone.
  if constexpr (std::is_base_of<_sdkrespcmd_base, Result>::value) {
    if (static_cast<_sdkrespcmd_base&>(result).code != err_sdk_erroCmd) return 0;
  } else if (result.localID != 5) {
    return 0;
  }
  return returned;
}

const wrongRecordCase kWrongRecords[] = {
    {"login with a message request",
     [](int id) { return sendAs<req_sendMessage>(id, logic_cmd_login); }},
    {"message with a login request",
     [](int id) { return sendAs<req_LoginParamBean>(id, logic_cmd_sendMessage); }},
    {"message with the generic response",
     [](int id) { return sendAs<resp_commonResult>(id, logic_cmd_sendMessage); }},
    {"a base-record command with a login request",
     [](int id) { return sendAs<req_LoginParamBean>(id, logic_cmd_getPwRule); }},
    {"profile with a message response",
     [](int id) { return sendAs<resp_sendMessage>(id, logic_cmd_setMyself); }},
    {"login answered into the generic response",
     [](int id) {
       req_LoginParamBean login;
       return answerInto<resp_commonResult>(id, logic_cmd_login, &login, sizeof(login));
     }},
    {"ticket login answered into the generic response",
     [](int id) {
       req_LoginParamBean login;
       return answerInto<resp_commonResult>(id, logic_cmd_loginAuto, &login, sizeof(login));
     }},
    {"message answered into a login response",
     [](int id) {
       req_sendMessage message;
       return answerInto<resp_LoginResultBean>(id, logic_cmd_sendMessage, &message,
                                               sizeof(message));
     }},
    {"password rule answered into the generic response",
     [](int id) {
       _sdkcmd_base rule;
       return answerInto<resp_commonResult>(id, logic_cmd_getPwRule, &rule, sizeof(rule));
     }},
    {"logout answered into a message response",
     [](int id) { return answerInto<resp_sendMessage>(id, logic_cmd_logout, nullptr, 0); }},
    {"message answered into a request record",
     [](int id) {
       req_sendMessage message;
       return answerInto<req_sendMessage>(id, logic_cmd_sendMessage, &message,
                                          sizeof(message));
     }},
};

TEST_F(HostApi, ARecordOfAnotherTypeIsRefused) {
  auto* client = static_cast<sdkClient*>(getClientMgr()->getClient(m_id));
  const long lent = client->recordPools()->lentCount();
  for (const wrongRecordCase& c : kWrongRecords) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.send(m_id), err_sdk_erroCmd);
    EXPECT_EQ(SyncHelper::instance()->waiting(m_id), 0u);
  }
  EXPECT_EQ(client->recordPools()->lentCount(), lent);
  // The right records pass.
  resp_LoginResultBean answer;
  req_LoginParamBean login;
  login.localID = 6;
  login.area = "127.0.0.1:1";  // nothing answers there
  EXPECT_GT(sendRequest(m_id, logic_cmd_loginAuto, &login, sizeof(login), &answer), 0);
  EXPECT_EQ(answer.localID, 6);
  uninitClient(m_id);
  m_id = 0;
  EXPECT_TRUE(m_callback.got().empty());
}

// A command the host sends with a request record, sent without one, is
// refused at once with err_sdk_param: a synchronous caller finds it in its
// record, any other caller receives the command's answer (localID 0).
TEST_F(HostApi, ARecordCommandWithoutItsRecordIsAnsweredAtOnce) {
  struct {
    unsigned short cmd;
    unsigned short answer;
  } cases[] = {
      {logic_cmd_login, logic_cmd_login},
      {logic_cmd_loginAuto, logic_cmd_login},
      {logic_cmd_setMyself, logic_cmd_setMyself},
      {logic_cmd_sendMessage, logic_cmd_sendMessage},
      {logic_cmd_getPwRule, logic_cmd_getPwRule},
  };
  size_t answers = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cmd);
    // A result record of the answer's own type, as a host makes it.
    auto* result = static_cast<_sdkrespcmd_base*>(
        static_cast<_sdkcmd_base*>(g_cmdData_func(c.answer, false)));
    ASSERT_NE(result, nullptr);
    result->code = 77;
    EXPECT_EQ(sendRequest(m_id, c.cmd, nullptr, 0, result), err_sdk_param);
    EXPECT_EQ(result->code, err_sdk_param);
    g_cmdData_free(c.answer, result, false);
    EXPECT_EQ(SyncHelper::instance()->waiting(m_id), 0u);
    EXPECT_EQ(sendRequest(m_id, c.cmd, nullptr, 0, nullptr), err_sdk_param);
    ASSERT_TRUE(waitFor(m_callback, ++answers));
    delivery got = m_callback.got().back();
    EXPECT_EQ(got.cmd, c.answer);
    EXPECT_TRUE(got.hasRecord);
    EXPECT_EQ(got.code, err_sdk_param);
    EXPECT_EQ(got.localID, 0);
  }
  // A command without a request record still travels without one.
  resp_commonResult logout;
  EXPECT_GT(sendRequest(m_id, logic_cmd_logout, nullptr, 0, &logout), 0);
  EXPECT_EQ(logout.code, err_sdk_offLineLoginStatus);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(m_callback.got().size(), answers);
}

// A callback that throws at every delivery: a standard exception first,
// then something else.
class ThrowingCallback : public KeepCallback {
 public:
  int onMsg(unsigned short cmd, void* record, int len) override {
    KeepCallback::onMsg(cmd, record, len);
    if (got().size() == 1) throw std::runtime_error("host failure");
    throw 42;
  }
};

// What a callback throws stops at the engine's edge: it is logged at error
// level, and the client goes on - it delivers the next answer, answers a
// synchronous call and stops as usual.
TEST(HostCallback, WhatItThrowsIsLoggedAndTheClientGoesOn) {
  IM_RUN_ALONE_IN_A_PROCESS();  // its log is under its own root
  RootDir root;
  ThrowingCallback cb;
  const int id = initClient(root.path().c_str(), &cb);
  ASSERT_GT(id, 0);
  for (long long localID : {1, 2}) {
    _sdkcmd_base req;
    req.localID = localID;
    EXPECT_GT(sendRequest(id, logic_cmd_getPwRule, &req, sizeof(req), nullptr), 0);
  }
  ASSERT_TRUE(waitFor(cb, 2));
  resp_commonResult logout;
  EXPECT_GT(sendRequest(id, logic_cmd_logout, nullptr, 0, &logout), 0);
  EXPECT_EQ(logout.code, err_sdk_offLineLoginStatus);
  const std::string log = loggedSoFar(id, root.path());
  const std::string line = "<sdklog_err><comm><app> the host's callback threw at msg = " +
                           std::to_string(logic_cmd_getPwRule) + ": ";
  EXPECT_NE(log.find(line + "host failure"), std::string::npos);
  EXPECT_NE(log.find(line + "not a std::exception"), std::string::npos);
  uninitClient(id);
}

// A host callback that sends a synchronous command from inside the
// callback, once, and keeps what that call gave.
class SendingCallback : public KeepCallback {
 public:
  int onMsg(unsigned short cmd, void* record, int len) override {
    KeepCallback::onMsg(cmd, record, len);
    if (cmd == logic_cmd_logout && !m_sent.exchange(true)) {
      _sdkcmd_base req;
      req.localID = 606;
      resp_pwRuleResult result;
      result.code = 77;
      m_returned = sendRequest(id, logic_cmd_getPwRule, &req, sizeof(req), &result);
      m_code = result.code;
      m_done = true;
    }
    return 0;
  }
  int id = 0;
  std::atomic<bool> m_sent{false}, m_done{false};
  std::atomic<int> m_returned{0}, m_code{0};
};

// The callback runs on the one thread that delivers the client's answers: a
// synchronous call from it is refused at once with a code of its own, and
// nothing is sent.
TEST(HostSync, ASynchronousCallFromTheCallbackIsRefusedAndSendsNothing) {
  RootDir root;
  SendingCallback cb;
  int id = initClient(root.path().c_str(), &cb);
  ASSERT_GT(id, 0);
  cb.id = id;
  ASSERT_GT(sendRequest(id, logic_cmd_logout, nullptr, 0, nullptr), 0);
  for (int i = 0; i < 3000 && !cb.m_done; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(cb.m_done);
  EXPECT_EQ(cb.m_returned.load(), err_sdk_syncInCallback);
  EXPECT_EQ(cb.m_code.load(), err_sdk_syncInCallback);
  // Nothing was sent: a later command's answer is the next to arrive.
  _sdkcmd_base req;
  req.localID = 607;
  ASSERT_GT(sendRequest(id, logic_cmd_getPwRule, &req, sizeof(req), nullptr), 0);
  ASSERT_TRUE(waitFor(cb, 2));
  std::vector<delivery> got = cb.got();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].cmd, logic_cmd_getPwRule);
  EXPECT_EQ(got[1].localID, 607);
  EXPECT_EQ(SyncHelper::instance()->waiting(id), 0u);
  uninitClient(id);
}

// Every way sendRequest refuses a command shows in a synchronous caller's
// record as well as in the returned value; nobody is left waiting.
struct refusalCase {
  const char* name;
  // Sends the case's command for the host's client id; may use a client
  // of its own.
  int (*send)(int id, resp_commonResult* result);
  int returned;
  int32 code;
};

int stoppedClient(resp_commonResult* result) {
  RootDir root;
  KeepCallback cb;
  int id = initClient(root.path().c_str(), &cb);
  static_cast<sdkClient*>(getClientMgr()->getClient(id))->unInitialize();
  int returned = sendRequest(id, logic_cmd_logout, nullptr, 0, result);
  uninitClient(id);
  return returned;
}

const refusalCase kRefusals[] = {
    {"an engine command the host may not send",
     [](int id, resp_commonResult* r) {
       return sendRequest(id, logic_cmd_getServerTime, nullptr, 0, r);
     },
     err_sdk_erroCmd, err_sdk_erroCmd},
    {"a short engine request",
     [](int id, resp_commonResult* r) {
       req_setMySelf req;
       return sendRequest(id, logic_cmd_setMyself, &req, static_cast<int>(sizeof(req)) - 1, r);
     },
     err_sdk_erroCmd, err_sdk_erroCmd},
    {"a plug-in number no plug-in claims",
     [](int id, resp_commonResult* r) {
       _sdkcmd_base req;
       return sendRequest(id, 300, &req, sizeof(req), r);
     },
     err_sdk_erroCmd, err_sdk_erroCmd},
    {"a command its plug-in refuses",
     [](int id, resp_commonResult* r) {
       _sdkcmd_base req;
       return sendRequest(id, kTestPluginMax, &req, sizeof(req), r);
     },
     err_sdk_erroCmd, err_sdk_erroCmd},
    {"a plug-in command with a negative length",
     [](int id, resp_commonResult* r) {
       _sdkcmd_base req;
       return sendRequest(id, kTestPluginMin + 1, &req, -1, r);
     },
     err_sdk_erroCmd, err_sdk_erroCmd},
    {"no such client",
     [](int, resp_commonResult* r) {
       return sendRequest(12345, logic_cmd_logout, nullptr, 0, r);
     },
     0, err_net},
    {"a channel that takes nothing",
     [](int, resp_commonResult* r) { return stoppedClient(r); }, 0, err_net},
};

TEST_F(HostApi, EveryRefusalShowsInTheResultRecord) {
  for (const refusalCase& c : kRefusals) {
    SCOPED_TRACE(c.name);
    resp_commonResult result;
    result.code = 0;
    EXPECT_EQ(c.send(m_id, &result), c.returned);
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(SyncHelper::instance()->waiting(m_id), 0u);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(m_callback.got().empty());
}

TEST_F(HostApi, ConfigurationThroughTheInterface) {
  std::string folder = "unchanged";
  for (int item : {cfg_userImgPath, cfg_userAudioPath, cfg_usercachePath, cfg_userFilePath}) {
    EXPECT_EQ(getConfig(m_id, item, &folder), 0) << item;  // nobody signed in
    EXPECT_EQ(folder, "unchanged") << item;
  }
  EXPECT_EQ(getConfig(999, cfg_userImgPath, &folder), 0);
  EXPECT_EQ(getConfig(m_id, cfg_userVideoPath, &folder), 0);
  int mask = 0;
  EXPECT_EQ(setConfig(m_id, cfg_setLogFlag, &mask), 1);
  EXPECT_EQ(setConfig(999, cfg_setLogFlag, &mask), 0);
}

// getConfig and setConfig use each item as the configuration catalogue
// (and so docs/config.md) says: a direction the item lacks, a null value
// where it takes one, and an item of one client without that client are
// refused (0) before anything is read.
TEST_F(HostApi, EachItemIsUsedAsItsCatalogueRowSays) {
  const int noClient = 999;
  for (const cfgFacts& row : kCfgCatalog) {
    SCOPED_TRACE(row.name);
    // Never read: every call below is refused before it looks at it.
    alignas(std::string) char scratch[256] = {};
    struct direction {
      enCfgValue takes;
      int (*call)(int, int, void*);
    };
    for (const direction& d : {direction{row.get, getConfig}, direction{row.set, setConfig}}) {
      if (d.takes == cfgv_refused) {
        EXPECT_EQ(d.call(m_id, row.item, scratch), 0);
        continue;
      }
      if (d.takes == cfgv_value) EXPECT_EQ(d.call(m_id, row.item, nullptr), 0);
      if (row.scope == cfg_client) EXPECT_EQ(d.call(noClient, row.item, scratch), 0);
    }
  }
  std::string root;
  EXPECT_EQ(getConfig(noClient, cfg_rootpath, &root), 1);  // an item of every client
  EXPECT_FALSE(root.empty());
}

TEST_F(HostApi, FileFunctionsNeedNoClient) {
  std::string plain = m_root.path() + "p.txt", sealed = m_root.path() + "s.bin",
              back = m_root.path() + "b.txt";
  std::ofstream(plain) << "hello file";
  EXPECT_EQ(encryptFile("k1", plain.c_str(), sealed.c_str()), 1);
  EXPECT_EQ(decryptFile("k1", sealed.c_str(), back.c_str()), 1);
  EXPECT_EQ(readFile(back), "hello file");
  char buf[32];
  long long len = sizeof(buf);
  EXPECT_EQ(decryptFileToMemory("k1", sealed.c_str(), buf, &len), 1);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(len)), "hello file");
  EXPECT_EQ(decryptFileToMemory("k1", sealed.c_str(), buf, nullptr), 0);
}

TEST(HostPlugins, LoadedPerClientRefusedOnesReleasedStrayNamesIgnored) {
  IM_RUN_ALONE_IN_A_PROCESS();
  PluginStats test("test"), low("low");
  ASSERT_TRUE(test.ok());
  ASSERT_TRUE(low.ok());
  RootDir root;
  KeepCallback cb;
  int id = initClient(root.path().c_str(), &cb);
  ASSERT_GT(id, 0);
  EXPECT_EQ(test(tps_created), 1);
  EXPECT_EQ(test(tps_slotSet), 1);
  EXPECT_EQ(low(tps_created), 1);
  EXPECT_EQ(low(tps_released), 1);  // refused: released at once
  EXPECT_EQ(low(tps_slotSet), 0);
  EXPECT_EQ(dlopen((pluginDir() + "libstrayplugin.so.1").c_str(), RTLD_NOW | RTLD_NOLOAD),
            nullptr);
  std::string log = loggedSoFar(id, root.path());
  EXPECT_NE(log.find("plugin: LoadLibrary libtestplugin.so sucess"), std::string::npos);
  EXPECT_EQ(log.find("stray"), std::string::npos);

  int second = initClient(root.path().c_str(), &cb);
  ASSERT_GT(second, 0);
  EXPECT_EQ(test(tps_created), 2);  // each client has its own plug-in object
  uninitClient(second);
  EXPECT_EQ(test(tps_released), 1);
  // The first client's plug-in still works.
  _sdkcmd_base req;
  req.localID = 3;
  testResp result;
  EXPECT_GT(sendRequest(id, kTestPluginMin + 1, &req, sizeof(req), &result), 0);
  EXPECT_EQ(result.value, 2 * (kTestPluginMin + 1));
  uninitClient(id);
  EXPECT_EQ(test(tps_released), 2);
}

// A plug-in built to the contract's operations alone loads and answers, as
// itself; one that exports the optional entry point names the number a
// command is answered as, and a synchronous caller receives that answer.
TEST(HostPlugins, TheNumberACommandIsAnsweredAsComesFromAnOptionalEntryPoint) {
  RootDir root;
  KeepCallback cb;
  int id = initClient(root.path().c_str(), &cb);
  ASSERT_GT(id, 0);
  IClient* client = getClientMgr()->getClient(id);
  std::string folder = besideTests("aliasplugins");
  loadPlugin(client, "libaliasplugin.so", folder);
  auto* slot = static_cast<sdkPluginSlot*>(client->getPluginSlot());
  ASSERT_EQ(slot->count(), 2u);
  EXPECT_EQ(slot->answeredAs(kTestPluginMin + 1), kTestPluginMin + 1);
  EXPECT_EQ(slot->answeredAs(kAliasPluginMin + 3), kAliasPluginMin + 3);
  ASSERT_EQ(slot->answeredAs(kAliasPluginMin + 1), kAliasPluginMin + 2);
  for (unsigned short cmd : {kTestPluginMin + 1, kAliasPluginMin + 1}) {
    _sdkcmd_base req;
    req.localID = cmd;
    testResp result;
    EXPECT_GT(sendRequest(id, cmd, &req, sizeof(req), &result), 0) << cmd;
    EXPECT_EQ(result.value, 2 * cmd) << cmd;
    EXPECT_EQ(result.localID, cmd) << cmd;
  }
  EXPECT_TRUE(cb.got().empty());  // both answers went to their callers
  uninitClient(id);
}

// A client with the test plug-in, whose counts the test reads.
class HostPluginClient : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test.ok());
    id = initClient(root.path().c_str(), &cb);
    ASSERT_GT(id, 0);
  }
  void TearDown() override {
    if (id != 0) uninitClient(id);
  }
  // Frees the client now; the counts stay readable.
  void release() {
    uninitClient(id);
    id = 0;
  }

  PluginStats test{"test"};
  RootDir root;
  KeepCallback cb;
  int id = 0;
};

TEST_F(HostPluginClient, EveryStageSeesAPluginMessageOnce) {
  _sdkcmd_base req;
  req.localID = 77;
  EXPECT_GT(sendRequest(id, kTestPluginMin + 5, &req, sizeof(req), nullptr), 0);
  ASSERT_TRUE(waitFor(cb, 1));
  auto got = cb.got();
  EXPECT_EQ(got[0].cmd, kTestPluginMin + 5);
  EXPECT_EQ(got[0].localID, 77);
  release();  // the response's release has run by now
  EXPECT_EQ(test(tps_trans), 1);
  EXPECT_EQ(test(tps_stage0 + pt_request), 1);
  EXPECT_EQ(test(tps_stage0 + pt_preResponse), 1);
  EXPECT_EQ(test(tps_stage0 + pt_postResponse), 1);
  EXPECT_EQ(test(tps_freed), 1);
  for (int stage : {0, 1, 2, 4, 7}) EXPECT_EQ(test(tps_stage0 + stage), 0) << stage;
}

// A plug-in's record made for a request the host gave no length travels
// like any other, so that the plug-in can release it: thousands of such
// sends leave no record behind.
TEST_F(HostPluginClient, RecordsOfLengthZeroRequestsAreReleased) {
  int held = test(tps_requestsHeld);
  _sdkcmd_base req;
  req.localID = 0;
  for (int i = 0; i < 2000; i++) {
    testResp result;
    ASSERT_GT(sendRequest(id, kTestPluginMin + 2, &req, 0, &result), 0) << i;
    ASSERT_EQ(result.value, 2 * (kTestPluginMin + 2)) << i;
  }
  EXPECT_EQ(test(tps_requestsHeld), held);
  release();
  EXPECT_EQ(test(tps_requestsHeld), held);
}

// Records of posts that the full "request" channel refuses go back to the
// plug-in that made them.
TEST_F(HostPluginClient, RecordsOfRefusedPostsGoBackToThePlugin) {
  holdPlugin holder;
  ASSERT_TRUE(holder.holdFull(getClientMgr()->getClient(id)->getPluginSlot(), id));
  const int held = test(tps_requestsHeld);
  _sdkcmd_base req;
  for (int i = 0; i < 60000; i++) {
    req.localID = i + 1;
    ASSERT_EQ(sendRequest(id, kTestPluginMin + 3, &req, sizeof(req), nullptr), err_sdk_busy)
        << i;
  }
  EXPECT_EQ(test(tps_requestsHeld), held);
  holder.release();
  release();  // the holder outlives the client
}

// A host may reuse a localID: a second caller with it waits for its own
// answer beside the first, and each times out by itself.
TEST(HostSync, ASecondWaiterOfOneLocalIdWaitsAndSilentCommandsTimeOut) {
  RootDir root;
  KeepCallback cb;
  int id = initClient(root.path().c_str(), &cb);
  ASSERT_GT(id, 0);
  SyncHelper::instance()->setTimeoutMs(300);
  _sdkcmd_base req;
  req.localID = 8;
  testResp first, second;
  std::atomic<bool> returned{false};
  std::thread waiter([&] {
    EXPECT_GT(sendRequest(id, kTestPluginSilent, &req, sizeof(req), &first), 0);
    returned = true;
  });
  while (SyncHelper::instance()->waiting(id) == 0 && !returned) std::this_thread::yield();
  if (returned) {
    waiter.join();
    FAIL() << "the first call did not wait";
  }
  EXPECT_GT(sendRequest(id, kTestPluginSilent, &req, sizeof(req), &second), 0);
  EXPECT_EQ(second.code, err_net);
  waiter.join();
  EXPECT_EQ(first.code, err_net);
  EXPECT_EQ(SyncHelper::instance()->waiting(id), 0u);
  // Another localID may wait beside it.
  req.localID = 9;
  resp_commonResult ok;
  EXPECT_GT(sendRequest(id, logic_cmd_logout, nullptr, 0, &ok), 0);
  EXPECT_EQ(ok.code, err_sdk_offLineLoginStatus);  // answered by the logout
  uninitClient(id);
}

// A synchronous caller released unanswered - at its time-out (on the
// engine's clock) or at a stop - owns its answer: the answer that comes
// later is dropped and logged, and the callback never sees it. Its command
// waits behind a "request" worker held by a plug-in of the test's own.
TEST(HostSync, ACallerReleasedUnansweredOwnsItsAnswer) {
  IM_RUN_ALONE_IN_A_PROCESS();  // reads the log of its own root
  RootDir root;
  struct releaseCase {
    const char* name;
    bool atStop;
  } const cases[] = {{"time-out", false}, {"stop", true}};
  for (const releaseCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeepCallback cb;
    holdPlugin holder;
    const int id = initClient(root.path().c_str(), &cb);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(holder.regAndHold(getClientMgr()->getClient(id)->getPluginSlot(), id));
    req_LoginParamBean login;
    login.localID = 71;
    login.user = "alice";
    login.pwd = "secret";
    login.area = "127.0.0.1:1";  // nothing answers there
    resp_LoginResultBean result;
    std::atomic<int> posted{0};
    std::atomic<bool> returned{false};
    std::thread caller([&] {
      posted = sendRequest(id, logic_cmd_login, &login, sizeof(login), &result);
      returned = true;
    });
    while (SyncHelper::instance()->waiting(id) == 0) std::this_thread::yield();
    std::future<void> stopped;
    if (c.atStop) {
      stopped = std::async(std::launch::async, [id] { uninitClient(id); });
    } else {
      // Whenever its wait began, a time-out passes on the engine's clock.
      while (!returned) {
        clockOffset::advance(SyncHelper::kDefaultTimeoutMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    caller.join();
    EXPECT_GT(posted.load(), 0);
    EXPECT_EQ(result.code, err_net);
    EXPECT_EQ(SyncHelper::instance()->owed(id), 1u);
    // The login runs (or is cancelled by the stop) and is answered now.
    holder.release();
    if (c.atStop) {
      stopped.get();
    } else {
      _sdkcmd_base after;
      after.localID = 72;
      ASSERT_GT(sendRequest(id, logic_cmd_getPwRule, &after, sizeof(after), nullptr), 0);
      while (cb.got().empty() || cb.got().back().localID != 72)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      uninitClient(id);
      clockOffset::reset();
    }
    for (const delivery& d : cb.got()) EXPECT_NE(d.cmd, logic_cmd_login) << d.localID;
    EXPECT_NE(readFile(imtest::todaysLog(root.path()))
                  .find("answer msg = 2 localID = 71 dropped: its synchronous caller"),
              std::string::npos);
    EXPECT_EQ(SyncHelper::instance()->owed(id), 0u);
  }
}

// A record with a result field of its own shows the interface's failures
// there too: the time-out of either of two callers of one localID.
TEST(HostSync, FailuresReadAsFailuresInTheRecordsOwnCode) {
  RootDir root;
  KeepCallback cb;
  int id = initClient(root.path().c_str(), &cb);
  ASSERT_GT(id, 0);
  SyncHelper::instance()->setTimeoutMs(200);
  _sdkcmd_base req;
  req.localID = 21;
  resp_pwRuleResult first, second;
  std::atomic<bool> returned{false};
  std::thread waiter([&] {
    EXPECT_GT(sendRequest(id, kTestPluginSilent, &req, sizeof(req), &first), 0);
    returned = true;
  });
  while (SyncHelper::instance()->waiting(id) == 0 && !returned) std::this_thread::yield();
  EXPECT_GT(sendRequest(id, kTestPluginSilent, &req, sizeof(req), &second), 0);
  EXPECT_EQ(second.code, err_net);
  EXPECT_EQ(static_cast<_sdkrespcmd_base&>(second).code, err_net);
  waiter.join();
  EXPECT_EQ(first.code, err_net);
  EXPECT_EQ(static_cast<_sdkrespcmd_base&>(first).code, err_net);
  SyncHelper::instance()->setTimeoutMs(SyncHelper::kDefaultTimeoutMs);
  uninitClient(id);
}

TEST(HostSync, ConcurrentSynchronousAndAsynchronousCalls) {
  RootDir root;
  KeepCallback cb;
  int id = initClient(root.path().c_str(), &cb);
  ASSERT_GT(id, 0);
  const int kThreads = 4, kCalls = 150;
  std::atomic<int> asyncSent{0}, syncOk{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kCalls; i++) {
        long long localID = t * 100000 + i + 1;
        if (i % 2 == 0) {
          // A command without a minimum interval, let through before login
          // and answered by the closed local store.
          req_getHistoryMsg req;
          req.localID = localID;
          resp_getHistoryMsg result;
          if (sendRequest(id, logic_cmd_getHistoryMsg, &req, sizeof(req), &result) > 0 &&
              result.code == err_sdk_dbNoAccess && result.localID == localID)
            syncOk++;
        } else {
          _sdkcmd_base req;
          req.localID = -localID;
          unsigned short cmd = i % 3 == 0 ? kTestPluginMin + 7 : logic_cmd_getPwRule;
          if (sendRequest(id, cmd, &req, sizeof(req), nullptr) > 0) asyncSent++;
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(syncOk.load(), kThreads * kCalls / 2);
  ASSERT_TRUE(waitFor(cb, static_cast<size_t>(asyncSent.load())));
  for (const delivery& d : cb.got()) EXPECT_LT(d.localID, 0);  // no sync answer leaked
  uninitClient(id);
  EXPECT_EQ(cb.got().size(), static_cast<size_t>(asyncSent.load()));
}

TEST(HostCycles, FiftyStartsAndStopsLeaveNoThreadBehind) {
  RootDir root;
  KeepCallback cb;
  auto cycle = [&](int n) {
    int id = initClient(root.path().c_str(), &cb);
    ASSERT_GT(id, 0);
    _sdkcmd_base req;
    req.localID = n;
    resp_pwRuleResult result;
    EXPECT_GT(sendRequest(id, logic_cmd_getPwRule, &req, sizeof(req), &result), 0);
    for (int i = 0; i < 10; i++) {
      sendRequest(id, logic_cmd_logout, nullptr, 0, nullptr);
      sendRequest(id, kTestPluginMin + 1, &req, sizeof(req), nullptr);
    }
    uninitClient(id);
  };
  // The count is taken after one warm-up cycle: threads that a runtime
  // starts once for the process (a sanitizer's own, for one) appear with
  // the first thread the engine makes and stay.
  cycle(-1);
  int before = threadCount();
  for (int n = 0; n < 50; n++) {
    cycle(n);
    EXPECT_EQ(threadCountSettledAt(before), before) << n;
  }
  EXPECT_EQ(threadCountSettledAt(before), before);
}

namespace {

// A host whose callback takes a lock of the host's own for every event.
class LockingCallback : public imMsgCallBack {
 public:
  int onMsg(unsigned short, void*, int) override {
    m_entered = true;
    std::lock_guard<std::mutex> guard(m_hostLock);
    return 0;
  }
  std::mutex m_hostLock;
  std::atomic<bool> m_entered{false};
};

}  // namespace

// A host thread holds its own lock across synchronous calls while the
// callback waits for that lock: the answers reach the caller where they
// are made, not behind the callback, and a stop from a third thread meanwhile
// returns once the host lets its lock go.
TEST(HostSync, AnswersReachACallerWhoseCallbackWaitsForItsLock) {
  RootDir root;
  LockingCallback cb;
  const int id = initClient(root.path().c_str(), &cb);
  ASSERT_GT(id, 0);
  std::promise<void> hostDone;
  std::future<void> hostReturned = hostDone.get_future();
  std::atomic<long long> userAnswered{0}, fileAnswered{0};
  std::thread host([&] {
    std::lock_guard<std::mutex> own(cb.m_hostLock);
    // An event for the callback, which now waits for this thread's lock.
    sendRequest(id, logic_cmd_logout, nullptr, 0, nullptr);
    while (!cb.m_entered) std::this_thread::yield();
    req_getUserFromID user;
    user.localID = 31;
    resp_getUserFromID userAnswer;
    sendRequest(id, logic_cmd_getUser, &user, sizeof(user), &userAnswer);
    userAnswered = userAnswer.localID;
    req_sendFiles files;
    files.localID = 32;
    resp_sendFiles filesAnswer;
    sendRequest(id, logic_cmd_sendFiles, &files, sizeof(files), &filesAnswer);
    fileAnswered = filesAnswer.localID;
    hostDone.set_value();
  });
  // Hang checks far above the answers' own time.
  const bool answered =
      hostReturned.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  std::future<void> stopped = std::async(std::launch::async, [id] { uninitClient(id); });
  const bool stopReturned =
      stopped.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  host.join();
  EXPECT_TRUE(answered);
  EXPECT_TRUE(stopReturned);
  // Answered by the engine (a client signed out refuses both), neither
  // timed out nor cancelled: the answers carry the requests' localIDs.
  EXPECT_EQ(userAnswered.load(), 31);
  EXPECT_EQ(fileAnswered.load(), 32);
}

// uninitClient of a client from its own callback would wait for that very
// thread: it is refused at once with a logged error, and the client goes on.
class StopFromCallback : public imMsgCallBack {
 public:
  int onMsg(unsigned short, void*, int) override {
    if (!m_tried.exchange(true)) {
      uninitClient(id);
      m_returned = true;
    }
    return 0;
  }
  int id = 0;
  std::atomic<bool> m_tried{false}, m_returned{false};
};

TEST(HostStop, UninitClientFromItsOwnCallbackIsRefusedAndLogged) {
  IM_RUN_ALONE_IN_A_PROCESS();
  RootDir root;
  StopFromCallback cb;
  const int id = initClient(root.path().c_str(), &cb);
  ASSERT_GT(id, 0);
  cb.id = id;
  ASSERT_GT(sendRequest(id, logic_cmd_logout, nullptr, 0, nullptr), 0);
  for (int i = 0; i < 1000 && !cb.m_returned; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(cb.m_returned);
  EXPECT_NE(getClientMgr()->getClient(id), nullptr);  // still running
  EXPECT_GT(sendRequest(id, logic_cmd_logout, nullptr, 0, nullptr), 0);
  uninitClient(id);
  EXPECT_EQ(getClientMgr()->getClient(id), nullptr);
  EXPECT_NE(readFile(imtest::todaysLog(root.path())).find("from its own callback refused"),
            std::string::npos);
}

// Two host threads stop the same client at once: one stop, both return
// after it, nothing is freed twice (the address-sanitizer build checks).
TEST(HostStop, TwoThreadsStoppingOneClientMakeOneStop) {
  RootDir root;
  KeepCallback cb;
  for (int round = 0; round < 20; ++round) {
    const int id = initClient(root.path().c_str(), &cb);
    ASSERT_GT(id, 0);
    std::atomic<bool> go{false};
    auto stop = [&] {
      while (!go) std::this_thread::yield();
      uninitClient(id);
      EXPECT_EQ(getClientMgr()->getClient(id), nullptr);
    };
    std::thread a(stop), b(stop);
    go = true;
    a.join();
    b.join();
  }
}

namespace {

// Polls done every 10 ms for at most ms milliseconds; its last answer.
bool waitUntilMs(const std::function<bool()>& done, int ms) {
  for (int waited = 0; waited < ms && !done(); waited += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

// Calls of any callback that began or ended after an uninitClient of its
// client had returned; none may.
std::atomic<int> g_stopsReturned{0};
std::atomic<int> g_callsAfterAStop{0};

// A callback that stands still in its first call until let go. Made on
// the heap and freed once the stops returned: a call after that would use
// a freed object (the address-sanitizer build sees it).
class heldCallback final : public imMsgCallBack {
 public:
  int onMsg(unsigned short, void*, int) override {
    if (g_stopsReturned.load() != 0) g_callsAfterAStop++;
    {
      std::unique_lock<std::mutex> guard(m_lock);
      m_entered = true;
      m_changed.notify_all();
      m_changed.wait(guard, [this] { return m_released; });
    }
    if (g_stopsReturned.load() != 0) g_callsAfterAStop++;
    return 0;
  }
  bool entered() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_entered;
  }
  void release() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_released = true;
    m_changed.notify_all();
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_entered = false;
  bool m_released = false;
};

}  // namespace

// The second of two uninitClient calls of one client, made while the
// first one's stop runs (its callback stands still), returns only once
// that stop is over: no callback of the client begins or ends after
// either call returned, and the host may free its callback then.
TEST(HostStop, ASecondStopReturnsOnlyOnceNoCallbackRuns) {
  RootDir root;
  g_stopsReturned = 0;
  g_callsAfterAStop = 0;
  auto* cb = new heldCallback;
  const int id = initClient(root.path().c_str(), cb);
  ASSERT_GT(id, 0);
  for (int i = 0; i < 3; ++i)
    ASSERT_GT(sendRequest(id, logic_cmd_logout, nullptr, 0, nullptr), 0);
  ASSERT_TRUE(waitUntilMs([cb] { return cb->entered(); }, 10000));
  std::atomic<bool> secondReturned{false};
  auto stop = [id](std::atomic<bool>* returned) {
    uninitClient(id);
    g_stopsReturned++;
    if (returned != nullptr) *returned = true;
  };
  std::thread first(stop, nullptr);
  // The first call has taken the client; its stop waits for the callback.
  ASSERT_TRUE(waitUntilMs([id] { return getClientMgr()->getClient(id) == nullptr; }, 10000));
  std::thread second(stop, &secondReturned);
  // A second call that does not wait returns within this bound.
  waitUntilMs([&] { return secondReturned.load(); }, 2000);
  cb->release();
  first.join();
  second.join();
  delete cb;
  EXPECT_EQ(g_callsAfterAStop.load(), 0);
}

namespace {

// On its first call it frees another client and notes that the call
// returned. It waits for the test to let it act, so that both clients have
// been sent their commands before either is stopped.
class stopsAnother : public imMsgCallBack {
 public:
  int onMsg(unsigned short, void*, int) override {
    if (!m_tried.exchange(true)) {
      waitUntilMs([this] { return go.load(); }, 30000);
      uninitClient(other);
      returned = true;
    }
    return 0;
  }
  std::atomic<int> other{0};
  std::atomic<bool> go{false};
  std::atomic<bool> returned{false};

 private:
  std::atomic<bool> m_tried{false};
};

}  // namespace

// The callbacks of two clients each free the other's client: neither call
// waits for the other's callback, both clients end, and a host thread's
// uninitClient of each returns once its stop is over.
TEST(HostStop, TwoCallbacksStoppingEachOthersClientBothEnd) {
  RootDir root;
  stopsAnother a, b;
  const int idA = initClient(root.path().c_str(), &a);
  const int idB = initClient(root.path().c_str(), &b);
  ASSERT_GT(idA, 0);
  ASSERT_GT(idB, 0);
  a.other = idB;
  b.other = idA;
  const int sentA = sendRequest(idA, logic_cmd_logout, nullptr, 0, nullptr);
  const int sentB = sendRequest(idB, logic_cmd_logout, nullptr, 0, nullptr);
  a.go = true;
  b.go = true;
  EXPECT_GT(sentA, 0);
  EXPECT_GT(sentB, 0);
  // Hang checks far above a stop's bound.
  const bool bothReturned = waitUntilMs([&] { return a.returned && b.returned; }, 30000);
  std::future<void> ended = std::async(std::launch::async, [idA, idB] {
    uninitClient(idA);
    uninitClient(idB);
  });
  const bool stopsOver = ended.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  ASSERT_TRUE(bothReturned);
  ASSERT_TRUE(stopsOver);
  EXPECT_EQ(getClientMgr()->getClient(idA), nullptr);
  EXPECT_EQ(getClientMgr()->getClient(idB), nullptr);
}

// Runs a host program of the exit tests with its arguments and waits for
// it to end: its exit code, or a failure (a signal, or no end within a
// hang check far above the few seconds of the bound: a loaded machine
// under a sanitizer took over 10 s to start and end the host).
::testing::AssertionResult hostEnded(const std::vector<std::string>& args, int* code) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    return ::testing::AssertionFailure() << "no host";
  int status = 0;
  pid_t ended = 0;
  for (int waited = 0; waited < 60000 && ended == 0; waited += 10) {
    ended = waitpid(pid, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (ended == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return ::testing::AssertionFailure() << "the host did not end";
  }
  if (!WIFEXITED(status))
    return ::testing::AssertionFailure() << "signal " << WTERMSIG(status);
  *code = WEXITSTATUS(status);
  return ::testing::AssertionSuccess();
}

// A host returns from main while its callback waits for a lock the exiting
// thread holds (blocked), while another of its threads stops the client
// (racing), or while another of its threads waits in a synchronous call
// (waiting): the exit-time stop detaches the callback, drops what is queued
// for it, abandons the thread inside it, releases the synchronous caller
// and makes one stop with the host's, so the process ends within a few
// seconds, cleanly, without its callback entered after main returned (the
// address sanitizer build names any object used after its end).
TEST(HostExit, AProcessEndsWhateverItsCallbackAndItsThreadsDo) {
  for (const char* mode : {"blocked", "racing", "waiting"}) {
    SCOPED_TRACE(mode);
    RootDir root;
    int code = -1;
    ASSERT_TRUE(hostEnded({IMTEST_BLOCKED_EXIT_HOST, root.path(), mode}, &code));
    EXPECT_EQ(code, 0);  // 5: the callback ran after main returned; 6: the
                         // synchronous call was not released
  }
}

// A host returns from main while a stop of one of its clients, asked for by
// another client's callback or by a thread of the host, waits for that
// client's held callback; the callback is let go around the end of the
// exit's wait for such stops, or only once the engine's static objects are
// gone. The exit does not wait past its bound: the stop ends as an
// abandoned one, and touches neither the process's static objects nor a
// plug-in library when the callback returns. The process ends cleanly
// (the address sanitizer build names any object used after its end).
struct exitDuringAStop {
  const char* name;
  const char* stopper;  // "callback" or "thread"
  const char* release;  // ms after main returned, or "last"
};

const exitDuringAStop kExitsDuringAStop[] = {
    {"LetGoWithinTheExitsWait", "callback", "1000"},
    {"LetGoAsTheExitGivesUp", "callback", "3000"},
    {"LetGoJustAfterTheExitGaveUp", "thread", "3200"},
    {"LetGoAfterTheStaticsFromACallbacksStop", "callback", "last"},
    {"LetGoAfterTheStaticsFromAThreadsStop", "thread", "last"},
};

class HostExitDuringAStop : public ::testing::TestWithParam<exitDuringAStop> {};

TEST_P(HostExitDuringAStop, TheProcessEndsCleanly) {
  RootDir root;
  int code = -1;
  ASSERT_TRUE(hostEnded(
      {IMTEST_STOPPING_EXIT_HOST, root.path(), GetParam().stopper, GetParam().release},
      &code));
  EXPECT_EQ(code, 0);  // 5: a callback ran after main returned
}

INSTANTIATE_TEST_SUITE_P(Offsets, HostExitDuringAStop, ::testing::ValuesIn(kExitsDuringAStop),
                         [](const ::testing::TestParamInfo<exitDuringAStop>& info) {
                           return std::string(info.param.name);
                         });

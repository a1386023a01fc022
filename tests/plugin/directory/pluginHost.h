// pluginHost: what the plug-in's end-to-end tests share - the process's
// root folder, waiting for a condition, and a client of the C interface
// that signs in at the local access server and asks the plug-in's commands
// synchronously, as a host would.
#ifndef IMSDK_TESTS_PLUGIN_DIRECTORY_PLUGINHOST_H
#define IMSDK_TESTS_PLUGIN_DIRECTORY_PLUGINHOST_H

#include <ftw.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "common/clockOffset.h"
#include "core/IClient.h"
#include "core/IClientMgr.h"
#include "core/coreTestUtil.h"
#include "core/errCode.h"
#include "core/torvane.h"
#include "support/localServer.h"
#include "support/waitUntil.h"

namespace pluginhost {

// The engine keeps the first root folder of the process.
inline const std::string& processRoot() {
  static RootDir root;
  return root.path();
}

inline void removeTree(const std::string& path) {
  nftw(
      path.c_str(), [](const char* f, const struct stat*, int, FTW*) { return remove(f); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

using imtest::waitUntil;

// One client of the C interface in the process's root folder, its log
// kept; started and stopped by the test (a stop and a start is a new
// process of the host).
class hostClient {
 public:
  static const int kDeviceType = 1;

  hostClient(imtest::localServer& server, imMsgCallBack* host)
      : m_server(server), m_host(host) {}
  ~hostClient() { stop(); }
  hostClient(const hostClient&) = delete;
  hostClient& operator=(const hostClient&) = delete;

  void start() {
    m_id = initClient(processRoot().c_str(), m_host);
    ASSERT_GT(m_id, 0);
    imsdk::IClient* c = client();
    m_hostLog = c->getLogSink();
    c->setLogSink(&log);
    m_logins = log.count("cmd_login END");
  }
  void stop() {
    if (m_id == 0) return;
    client()->setLogSink(m_hostLog);  // the interface deletes its own
    uninitClient(m_id);
    m_id = 0;
  }

  // A login of account with the password "secret".
  imsdk::req_LoginParamBean loginRequest(const std::string& account, long long localID = 1) {
    imsdk::req_LoginParamBean req;
    req.localID = localID;
    req.device_type = kDeviceType;
    req.user = account;
    req.pwd = "secret";
    req.area = m_server.preLoginAddress();
    req.version = "1.0.0";
    req.mac = "02:00:00:00:00:01";
    req.device_info = "plug-in test";
    req.net_type = "wifi";
    req.local = "zh_CN";
    return req;
  }
  // Signs in synchronously; the answer's code once the login ended
  // (12345 when the login could not be sent).
  int loginCode(const std::string& account) {
    imsdk::req_LoginParamBean req = loginRequest(account);
    imsdk::clockOffset::advance(1000);
    imsdk::resp_LoginResultBean resp;
    resp.code = 12345;
    if (sendRequest(m_id, imsdk::logic_cmd_login, &req, sizeof(req), &resp) <= 0) return 12345;
    // A login refused as one of a signed-in client never began.
    if (resp.code == imsdk::err_logined) return resp.code;
    // The answer goes out before the login's last steps.
    const size_t ended = ++m_logins;
    EXPECT_TRUE(waitUntil([&] { return log.count("cmd_login END") >= ended; }));
    return resp.code;
  }
  // True when the login answered 0 and ended.
  bool login(const std::string& account) { return loginCode(account) == 0; }
  // The login sent without waiting: its answer reaches the callback.
  void postLogin(const std::string& account, long long localID) {
    imsdk::req_LoginParamBean req = loginRequest(account, localID);
    imsdk::clockOffset::advance(1000);
    EXPECT_GT(sendRequest(m_id, imsdk::logic_cmd_login, &req, sizeof(req), nullptr), 0);
    ++m_logins;
  }
  // Waits until every login sent so far has ended.
  bool loginsDone() {
    return waitUntil([&] { return log.count("cmd_login END") >= m_logins; });
  }
  void logout() {
    imsdk::clockOffset::advance(1000);
    imsdk::resp_commonResult resp;
    EXPECT_GT(sendRequest(m_id, imsdk::logic_cmd_logout, nullptr, 0, &resp), 0);
  }

  // cmd answered synchronously (the plug-in's numbers have no minimum
  // interval).
  template <class Resp>
  Resp ask(unsigned short cmd, imsdk::_sdkcmd_base* request, int size) {
    Resp resp;
    resp.code = 12345;
    EXPECT_GT(sendRequest(m_id, cmd, request, size, &resp), 0) << cmd;
    return resp;
  }

  int id() const { return m_id; }
  imsdk::IClient* client() { return imsdk::getClientMgr()->getClient(m_id); }

  CaptureLog log;

 private:
  imtest::localServer& m_server;
  imMsgCallBack* m_host;
  int m_id = 0;
  imsdk::IlogSink* m_hostLog = nullptr;
  size_t m_logins = 0;
};

}  // namespace pluginhost

#endif

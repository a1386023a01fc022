// The world of the login tests: one root folder and one local access server
// for the test process, and per test a client of the C interface with a
// fresh account of its own (so no two tests share a user's folder), a host
// callback that keeps what it receives, and helpers to sign in and out.
#ifndef IMSDK_TESTS_SUPPORT_LOGINWORLD_H
#define IMSDK_TESTS_SUPPORT_LOGINWORLD_H

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "aphead_types.h"
#include "cmd/recAccount.h"
#include "core/IClient.h"
#include "core/coreTestUtil.h"
#include "core/torvane.h"
#include "logic/logicMgr.h"
#include "support/localServer.h"

namespace logintest {

// One delivery to the host, with the fields the tests read.
struct hostEvent {
  unsigned short cmd = 0;
  bool hasRecord = false;
  int code = 0;
  long long localID = 0;
  int gradeType = -1;                    // 1 (upgrade)
  std::string text;                      // 1: updateAddr; 2: what; 37: the first file's
                                         // description; 39: the message's text
  std::string path;                      // 2: verImgPath
  long long userid = 0;                  // 2: userid; 39: the sender; 40: userID
  long long messageID = 0;               // 19, 39: the message's id; 56, 57: the newest's
  long long targetID = 0;                // 31, 39, 56, 57: the conversation
  int count = 0;                         // 56, 57: the messages counted; 30: conversations
  int flag = 0;                          // 30, 6: the list's flag
  int messageType = 0;                   // 39: the message's type word
  std::map<long long, int> groupLevels;  // 32: each listed group's level word
  std::vector<long long> contacts;       // 6: the contacts listed
  int netState = 0;                      // 109: the state of the network
};

class HostLog : public imMsgCallBack {
 public:
  int onMsg(unsigned short cmd, void* record, int len) override;
  std::vector<hostEvent> got();
  std::vector<hostEvent> of(unsigned short cmd);
  // Waits (at most timeoutMs) until n events of cmd arrived.
  bool waitFor(unsigned short cmd, size_t n, int timeoutMs = 10000);
  // From now on only the number of deliveries per command is kept (a long
  // run then does not grow with what it receives).
  void countOnly();
  size_t count(unsigned short cmd);
  // From hold() to letGo() every delivery, once kept, stays in the
  // callback: the engine's delivering thread stands still.
  void hold();
  void letGo();

 private:
  std::mutex m_lock;
  std::condition_variable m_arrived;
  std::vector<hostEvent> m_got;
  bool m_countOnly = false;
  bool m_held = false;
  std::map<unsigned short, size_t> m_counts;
};

// Holds the host's callback from its making to its end, so that a test that
// returns early still lets it go; letGo() before the end is harmless.
class heldHost {
 public:
  explicit heldHost(HostLog& host) : m_host(host) { m_host.hold(); }
  ~heldHost() { m_host.letGo(); }
  heldHost(const heldHost&) = delete;
  heldHost& operator=(const heldHost&) = delete;

 private:
  HostLog& m_host;
};

// The process's root folder (ends with "/") and server.
const std::string& worldRoot();
imtest::localServer& worldServer();

// The password every test account has, and the text a host sends for it
// (the C interface hashes it).
extern const char* const kPassword;
std::string hostPassword(const std::string& password = kPassword);

// One client and one account of a test.
class loginFlow {
 public:
  loginFlow();
  ~loginFlow();
  loginFlow(const loginFlow&) = delete;
  loginFlow& operator=(const loginFlow&) = delete;

  // A fresh client (the account stays); the old one is freed.
  void restartClient();
  // Frees the client through the C interface (the account stays); what it
  // logs while it stops still reaches log.
  void stopClient();

  // A login request of the account (or of login) with the host password.
  imsdk::req_LoginParamBean request(long long localID);
  // Synchronous commands; the answer's record.
  imsdk::resp_LoginResultBean login(long long localID);
  imsdk::resp_LoginResultBean login(imsdk::req_LoginParamBean& req);
  int logout();
  int offlineLogin(long long localID, int64_t user, const std::string& pwd);
  // Asynchronous command with a record.
  void post(unsigned short cmd, imsdk::_sdkcmd_base& record, int size);
  // The engine's own post to the "request" channel, without a record.
  void postBare(unsigned short cmd);

  imsdk::enNetStat state() { return client->getNetStat(); }
  imsdk::logicMgr* logic() { return imsdk::getLogicMgr(client->getLogicMgr()); }
  // Calls of the server of that name since the flow began.
  size_t calls(const std::string& name);
  bool waitCalls(const std::string& name, size_t n, int timeoutMs = 10000);
  // Waits until the synchronisation after the first login has brought the
  // caches up to date (it then starts polling for notifications).
  bool waitSynced(int timeoutMs = 10000) {
    return waitCalls("SendEmptyRequest", 1, timeoutMs);
  }
  // Log lines of the client that contain text.
  size_t logged(const std::string& text) { return log.count(text); }
  // Waits (at most timeoutMs) until n log lines contain text.
  bool waitLogged(const std::string& text, size_t n, int timeoutMs = 10000);
  // Waits until every login that began has ended (the answer goes out
  // before the login's last steps).
  bool waitLoginsDone(int timeoutMs = 10000);
  // The settings row (user, type) is stored.
  bool hasRow(int64_t user, int type);
  // The settings row (user, type) into value; false when none is stored or
  // the file could not be read (another connection holds it, say).
  bool readRow(int64_t user, int type, std::string& value);
  // The server's id of the session signed in now.
  int64_t sessionID();
  std::string keyFile() const;
  // n more accounts at the server, named after the flow's, with the test
  // password (members of a group, say); their ids.
  std::vector<int64_t> addAccounts(int n);

  std::string login_;  // account name
  int64_t user = 0;    // account id
  int id = 0;          // client id
  imsdk::IClient* client = nullptr;
  HostLog host;
  CaptureLog log;

 private:
  void startClient();

  imsdk::IlogSink* m_hostSink = nullptr;
};

// The types of event 109 the flow's host got, in order.
std::vector<int> toldStates(loginFlow& f);
// Signs the flow's account in (answered 0) and waits for the 109 with type
// 0 that tells the synchronisation done.
void signInAndWaitTold(loginFlow& f, long long localID);
// A synchronous 28 (the flow's user's profile, from the server): its
// answer's code.
int userProfileCode(loginFlow& f, long long localID);

// The host's network for every client of the process, set back on at the
// end of a test whatever it left.
class networkSwitch {
 public:
  explicit networkSwitch(int id) : m_id(id) {}
  ~networkSwitch() { set(1); }
  void set(int on);
  networkSwitch(const networkSwitch&) = delete;
  networkSwitch& operator=(const networkSwitch&) = delete;

 private:
  int m_id;
};

// A text message from one user to another as the server stores and pushes
// it.
com::yox::im::service::MessageStorageBean textMessage(int64_t from, int64_t to, int64_t id);
// True when the conversation with target holds the message id in the
// flow's store.
bool storedMessage(loginFlow& f, int64_t target, int64_t id);

}  // namespace logintest

#endif

// The smallest host of libtorvane.so that signs in, sends and receives:
// alice and bob (accounts of the local access server, password "secret")
// sign in on two clients, alice sends bob a message synchronously, bob
// answers asynchronously, each receives the other's message through the
// push, and both log out. Every event that reaches a callback is printed.
//
//   minimal_host PRELOGIN_ADDRESS ROOT_FOLDER/
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recMessage.h"
#include "core/torvane.h"

using namespace imsdk;

// One client and its callback. The engine calls onMsg on the client's
// response thread; the record is lent for the call, so keep copies only.
class User : public imMsgCallBack {
 public:
  explicit User(const char* name) : name(name) {}

  int onMsg(unsigned short cmd, void* record, int) override {
    auto* answer = static_cast<_sdkrespcmd_base*>(static_cast<_sdkcmd_base*>(record));
    std::string detail;
    if (cmd == logic_cmd_msgStore && answer != nullptr)
      detail = "\"" + static_cast<resp_msgBean*>(answer)->msg.message + "\"";
    if (cmd == logic_cmd_netNotifyer && answer != nullptr)
      detail = "state " + std::to_string(static_cast<resp_netNotifyer*>(answer)->type);
    std::printf("%-5s <- %3u localID %lld code %d %s\n", name, cmd,
                answer ? static_cast<long long>(answer->localID) : 0LL,
                answer ? answer->code : 0, detail.c_str());
    std::lock_guard<std::mutex> guard(lock);
    if (cmd == logic_cmd_login && answer != nullptr)
      userID = static_cast<resp_LoginResultBean*>(answer)->userid;
    seen.push_back(cmd);
    arrived.notify_all();
    return 0;
  }

  // Waits (20 s at most) until an event of cmd arrived after the last one
  // waited for.
  bool waitFor(unsigned short cmd) {
    std::unique_lock<std::mutex> guard(lock);
    return arrived.wait_for(guard, std::chrono::seconds(20), [&] {
      while (next < seen.size())
        if (seen[next++] == cmd) return true;
      return false;
    });
  }

  const char* name;
  int id = 0;
  long long userID = 0;  // from the login's answer

 private:
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<unsigned short> seen;
  size_t next = 0;
};

bool signIn(User& user, const char* address) {
  req_LoginParamBean login;
  login.localID = 1;
  login.user = user.name;
  login.pwd = "secret";  // as typed: the engine sends only its hash
  login.area = address;  // where the pre-login is asked: "host:port"
  sendRequest(user.id, logic_cmd_login, &login, sizeof(login), nullptr);
  // The login's answer, then the push channel up when the sync is done.
  return user.waitFor(logic_cmd_login) && user.userID != 0 &&
         user.waitFor(logic_cmd_netNotifyer);
}

req_sendMessage textTo(long long target, const char* text, long long localID) {
  req_sendMessage message;
  message.localID = localID;
  message.targetID = target;
  message.message = text;
  message.messageType = MSG_TEXT;
  return message;
}

int main(int argc, char** argv) {
  if (argc != 3) return std::fprintf(stderr, "usage: %s PRELOGIN_ADDRESS ROOT/\n", argv[0]), 2;
  User alice("alice"), bob("bob");
  alice.id = initClient(argv[2], &alice);
  bob.id = initClient(argv[2], &bob);
  int errorsOnly = 1 << 4;  // levels 0 debug .. 4 error; the default is all
  setConfig(alice.id, cfg_setLogFlag, &errorsOnly);
  setConfig(bob.id, cfg_setLogFlag, &errorsOnly);
  bool ok = alice.id != 0 && bob.id != 0 && signIn(alice, argv[1]) && signIn(bob, argv[1]);

  // Synchronously: the answer fills the record and skips the callback.
  req_sendMessage hi = textTo(bob.userID, "hi bob", 11);
  resp_sendMessage sent;
  ok = ok && sendRequest(alice.id, logic_cmd_sendMessage, &hi, sizeof(hi), &sent) > 0 &&
       sent.code == 0 && bob.waitFor(logic_cmd_msgStore);
  // Asynchronously: the answer reaches the callback with the localID.
  req_sendMessage reply = textTo(alice.userID, "hello alice", 12);
  ok = ok && sendRequest(bob.id, logic_cmd_sendMessage, &reply, sizeof(reply), nullptr) > 0 &&
       bob.waitFor(logic_cmd_sendMessage) && alice.waitFor(logic_cmd_msgStore);

  for (User* user : {&alice, &bob}) {
    ok = ok && sendRequest(user->id, logic_cmd_logout, nullptr, 0, nullptr) > 0 &&
         user->waitFor(logic_cmd_logout);
    uninitClient(user->id);
  }
  std::printf("%s\n", ok ? "done" : "FAILED");
  return ok ? 0 : 1;
}

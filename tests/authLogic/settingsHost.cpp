// A host of the shared-settings tests, run as a process of its own against
// libtorvane.so: it reads one command a line on its standard input and
// writes one answer a line on descriptor 3.
//   init ROOT                   -> "init ID"
//   login AREA LOGIN PASSWORD   -> "login CODE USERID" (a password login, 2)
//   ticket AREA USERID          -> "ticket CODE" (the stored ticket's login, 5)
//   offline USERID PASSWORD     -> "offline CODE" (7)
//   logout                      -> "logout CODE" (3)
//   remember USERID             -> "remember RESULT" (setConfig of item 1)
//   uninit                      -> "uninit" (uninitClient)
//   exit                        -> returns from main (the process's exit)
// A command refused as too soon after the last of its kind is sent again.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recConfig.h"
#include "core/torvane.h"
#include "support/childHost.h"
#include "support/hostLoginRequest.h"

namespace {

using namespace imsdk;

using imtest::say;

// The engine's "too often" refusal (0xFF00000B).
const int kTooOften = static_cast<int>(0xFF00000B);

class host : public imMsgCallBack {
 public:
  int onMsg(unsigned short, void*, int) override { return 0; }
};

host g_host;

// cmd with req, answered into resp; sent again while refused as too soon.
template <class Req, class Resp>
int run(int id, unsigned short cmd, Req* req, int size, Resp& resp) {
  for (int tries = 0;; ++tries) {
    resp = Resp();
    resp.code = 12345;
    if (sendRequest(id, cmd, req, size, &resp) <= 0) return -12345;
    if (resp.code != kTooOften || tries > 50) return resp.code;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

}  // namespace

int main() {
  int id = 0;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "init") {
      std::string root;
      in >> root;
      id = initClient(root.c_str(), &g_host);
      say("init " + std::to_string(id));
    } else if (word == "login") {
      std::string area, login, password;
      in >> area >> login >> password;
      req_LoginParamBean req =
          imtest::hostLoginRequest(login.c_str(), password.c_str(), area.c_str(), "settings");
      resp_LoginResultBean resp;
      const int code = run(id, logic_cmd_login, &req, sizeof(req), resp);
      say("login " + std::to_string(code) + " " + std::to_string(resp.userid));
    } else if (word == "ticket") {
      std::string area;
      long long user = 0;
      in >> area >> user;
      req_LoginParamBean req = imtest::hostLoginRequest("", "", area.c_str(), "settings");
      req.usrid = user;
      resp_LoginResultBean resp;
      say("ticket " + std::to_string(run(id, logic_cmd_loginAuto, &req, sizeof(req), resp)));
    } else if (word == "offline") {
      req_offlineLogin req;
      req.localID = 7;
      in >> req.userID >> req.pwd;
      resp_commonResult resp;
      say("offline " +
          std::to_string(run(id, logic_cmd_offlineLogin, &req, sizeof(req), resp)));
    } else if (word == "logout") {
      resp_commonResult resp;
      say("logout " +
          std::to_string(run(id, logic_cmd_logout, static_cast<void*>(nullptr), 0, resp)));
    } else if (word == "remember") {
      st_LoginInfoBean remembered;
      in >> remembered.userid;
      remembered.account = "remembered";
      remembered.time = 1;
      say("remember " + std::to_string(setConfig(id, cfg_lastLogininfo, &remembered)));
    } else if (word == "uninit") {
      uninitClient(id);
      say("uninit");
    } else if (word == "exit") {
      return 0;
    }
  }
  return 0;
}

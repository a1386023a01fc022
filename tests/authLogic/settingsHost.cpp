// A host of the shared-settings tests, run as a process of its own against
// libtorvane.so: it reads one command a line on its standard input and
// writes one answer a line on descriptor 3.
//   init ROOT                   -> "init ID"
//   login AREA LOGIN PASSWORD   -> "login CODE USERID" (a password login, 2)
//   ticket AREA USERID          -> "ticket CODE USERID" (the stored ticket's
//                                  login, 5)
//   offline USERID PASSWORD     -> "offline CODE" (7)
//   logout                      -> "logout CODE" (3)
//   remember USERID             -> "remember RESULT" (setConfig of item 1)
//   subservers USERID USERID    -> "subservers RESULT" (setConfig of item 26)
//   room BYTES|off              -> "room BYTES|off": the process's files may
//                                  grow to BYTES (RLIMIT_FSIZE, a write past
//                                  it failing rather than ending the process),
//                                  or as far as before
//   fork                        -> "fork": a child made by fork waits ...
//   forkexit                    -> "forkexit STATUS": ... until told, then
//                                  exits through exit() (its exit hooks run)
//   uninit                      -> "uninit" (uninitClient)
//   exit                        -> returns from main (the process's exit)
// A command refused as too soon after the last of its kind is sent again.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

// The room the process's files have: RLIMIT_FSIZE at bytes (a write past
// it fails with EFBIG, SIGXFSZ ignored), or "off": as it was at the start.
bool room(const std::string& bytes) {
  static rlimit start{};
  static bool kept = getrlimit(RLIMIT_FSIZE, &start) == 0;
  if (!kept) return false;
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit = start;
  if (bytes != "off") limit.rlim_cur = static_cast<rlim_t>(std::stoll(bytes));
  return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// A child made by fork, waiting for its word on g_childWord.
pid_t g_child = -1;
int g_childWord = -1;

bool forkChild() {
  int word[2];
  if (pipe(word) != 0) return false;
  g_child = fork();
  if (g_child == 0) {
    close(word[1]);
    char c;
    (void)!read(word[0], &c, 1);
    // The process's exit, as a child's own main would end it.
    std::exit(0);
  }
  close(word[0]);
  g_childWord = word[1];
  return g_child > 0;
}

// The child's exit status once it has exited (-1: none).
int endChild() {
  if (g_child <= 0) return -1;
  close(g_childWord);
  int status = 0;
  if (waitpid(g_child, &status, 0) != g_child) return -1;
  g_child = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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
      const int code = run(id, logic_cmd_loginAuto, &req, sizeof(req), resp);
      say("ticket " + std::to_string(code) + " " + std::to_string(resp.userid));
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
    } else if (word == "subservers") {
      std::vector<st_subSrv> list(2);
      in >> list[0].userid >> list[1].userid;
      for (st_subSrv& s : list) s.addr = "sub-" + std::to_string(s.userid);
      say("subservers " + std::to_string(setConfig(id, cfg_subserverInfo, &list)));
    } else if (word == "room") {
      std::string bytes;
      in >> bytes;
      say("room " + (room(bytes) ? bytes : std::string("refused")));
    } else if (word == "fork") {
      say(forkChild() ? "fork" : "fork refused");
    } else if (word == "forkexit") {
      say("forkexit " + std::to_string(endChild()));
    } else if (word == "uninit") {
      uninitClient(id);
      say("uninit");
    } else if (word == "exit") {
      return 0;
    }
  }
  return 0;
}

// The host of the crash tests, run as a process of its own and killed
// (SIGKILL) by the test at a point it scripts, or ending by itself:
//   crashHost ROOT AREA LOGIN PASSWORD hold COUNT
//   crashHost ROOT AREA LOGIN PASSWORD send PEER
//   crashHost ROOT AREA LOGIN PASSWORD tell MS
//   crashHost ROOT AREA LOGIN PASSWORD logout MS:K
//   crashHost ROOT AREA LOGIN PASSWORD switch MS:K:LOGIN2
//   crashHost ROOT AREA LOGIN PASSWORD exit MS:K
//   crashHost ROOT AREA LOGIN PASSWORD members G1,G2,...
// signs LOGIN in through the C interface, writes (on descriptor 3) "signed
// in" once the login is answered and "synced" once the notification
// channel has come up. With hold, once the host has seen COUNT pushed
// messages, it holds every sync of the history file, so that the batch of
// stored messages committing then never ends; the first sync held writes
// "held". With send, it sends one text message to PEER and writes "posted"
// (the test holds the server's answer). With tell, logout, switch and
// exit, each message event its callback receives is written as it comes,
// before the callback returns: "told CMD TARGET COUNT NEWEST" (events 56
// and 57, an entry each; event 39 with a count of 1), and the callback then
// takes MS milliseconds more ("-": none), as a host that updates a screen
// does. With logout, switch and exit, the host waits until the callback
// has received K message events (or the synchronisation is over, when it
// had fewer). Then with logout it logs out (and with switch signs LOGIN2
// in with the same password on the same client), stops the client
// (uninitClient), writes "ended" and exits; with exit it writes "ended"
// and exits without stopping the client, its callback perhaps still
// running. With members, once synced it waits for a line on its standard
// input, then asks for the members of each group listed (command 65) and
// writes "asked" once each ask has had its first answer (the members the
// device holds, after which the engine fetches the server's). Otherwise
// it waits to be killed.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recGroup.h"
#include "cmd/recMessage.h"
#include "core/errCode.h"
#include "core/torvane.h"
#include "slowDisk.h"
#include "support/hostLoginRequest.h"

namespace {

using namespace imsdk;

std::atomic<long> g_messages{0};
std::atomic<long> g_holdAt{0};
std::atomic<bool> g_polling{false};
std::atomic<bool> g_tell{false};
// The callback's time per message event, and the message events it got.
std::atomic<int> g_callbackMs{0};
std::atomic<long> g_told{0};
// The member lists (65) the callback got.
std::atomic<long> g_memberLists{0};

// The test reads these lines on descriptor 3.
void say(const char* line) {
  const std::string text = std::string(line) + "\n";
  (void)!write(3, text.data(), text.size());
}

void told(unsigned short cmd, long long target, int count, long long newest) {
  const std::string line = "told " + std::to_string(cmd) + " " + std::to_string(target) + " " +
                           std::to_string(count) + " " + std::to_string(newest);
  say(line.c_str());
}

void tell(unsigned short cmd, void* record) {
  if (record == nullptr) return;
  if (cmd == logic_cmd_msgStore) {
    const st_msgBean& m = static_cast<resp_msgBean*>(static_cast<_sdkcmd_base*>(record))->msg;
    told(cmd, m.targetID, 1, m.messageID);
  } else if (cmd == logic_cmd_unReadmsgList || cmd == logic_cmd_devicemsgList) {
    auto* list = static_cast<resp_msgList*>(static_cast<_sdkcmd_base*>(record));
    for (const st_ureadMsgList& e : list->msglist)
      told(cmd, e.msg.targetID, e.unReadCnt, e.msg.messageID);
  } else {
    return;
  }
  if (g_callbackMs.load() > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(g_callbackMs.load()));
  ++g_told;
}

class host : public imMsgCallBack {
 public:
  int onMsg(unsigned short cmd, void* record, int) override {
    if (g_tell.load()) tell(cmd, record);
    if (cmd == logic_cmd_netNotifyer) g_polling.store(true);
    if (cmd == logic_cmd_getGroupMemList) ++g_memberLists;
    if (cmd == logic_cmd_msgStore && g_messages.fetch_add(1) + 1 == g_holdAt.load())
      slowdisk::holdSyncs("backimsg.db", [] { say("held"); });
    return 0;
  }
};

// Posts a text message to peer: the engine sends it on its own thread.
bool post(int id, long long peer) {
  req_sendMessage req;
  req.localID = 7;
  req.targetID = peer;
  req.message = "{\"text\":\"sent before a crash\"}";
  req.messageType = MSG_TEXT;
  return sendRequest(id, logic_cmd_sendMessage, &req, sizeof(req), nullptr) > 0;
}

// Asks for the members of each group of the comma-separated list; the
// number of groups asked for, -1 when one could not be sent.
long askMembers(int id, const std::string& groups) {
  std::istringstream list(groups);
  std::string group;
  long asked = 0;
  while (std::getline(list, group, ',')) {
    req_groupCommonData req;
    req.localID = 100 + asked;
    req.groupid = std::atoll(group.c_str());
    if (sendRequest(id, logic_cmd_getGroupMemList, &req, sizeof(req), nullptr) <= 0) return -1;
    ++asked;
  }
  return asked;
}

// Waits until done() holds; false past a bound far above any login's time
// (a hang).
template <class Done>
bool waitFor(Done done) {
  for (int waited = 0; !done(); waited += 10) {
    if (waited > 300000) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Signs login in on client id; true when answered with code 0. A login
// within the logins' shortest interval of the one before is asked again.
bool signIn(int id, const std::string& login, const char* password, const char* area) {
  req_LoginParamBean req =
      imtest::hostLoginRequest(login.c_str(), password, area, "crash host");
  resp_LoginResultBean resp;
  for (int tries = 0;; ++tries) {
    resp.code = 0;
    const bool answered = sendRequest(id, logic_cmd_login, &req, sizeof(req), &resp) > 0;
    if (answered && resp.code == err_sdk_tooOften && tries < 100) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    if (answered && resp.code == 0) return true;
    say(("login failed: " + std::to_string(resp.code)).c_str());
    return false;
  }
}

// Once the callback got `at` message events (or the notification channel
// came up: the synchronisation told all it had), exits the process (exit),
// or logs out (logout, switch) and signs other in when given (an account
// switch on the client), then stops the client.
int endSession(int id, long at, const std::string& other, char** argv) {
  if (!waitFor([at] { return g_told.load() >= at || g_polling.load(); })) say("not reached");
  const std::string mode = argv[5];
  if (mode == "exit") {
    say("ended");
    std::exit(0);
  }
  resp_commonResult resp;
  sendRequest(id, logic_cmd_logout, nullptr, 0, &resp);
  if (!other.empty() && !signIn(id, other, argv[4], argv[2])) return 7;
  uninitClient(id);
  say("ended");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 7 ? argv[5] : "";
  const bool ends = mode == "logout" || mode == "switch" || mode == "exit";
  if ((mode != "hold" && mode != "send" && mode != "tell" && mode != "members" && !ends) ||
      !slowdisk::install()) {
    say("no arguments or no disk");
    return 2;
  }
  if (mode == "hold") g_holdAt.store(std::atol(argv[6]));
  g_tell.store(mode == "tell" || ends);
  // MS[:K[:LOGIN2]]
  const std::string arg = argc == 7 ? argv[6] : "";
  const size_t first = arg.find(':');
  const size_t second = first == std::string::npos ? first : arg.find(':', first + 1);
  if (g_tell.load()) g_callbackMs.store(std::atoi(arg.c_str()));
  const long endAt = first != std::string::npos ? std::atol(arg.c_str() + first + 1) : 0;
  const std::string other = second != std::string::npos ? arg.substr(second + 1) : "";
  host callback;
  const int id = initClient(argv[1], &callback);
  if (id <= 0) {
    say("no client");
    return 3;
  }
  if (!signIn(id, argv[3], argv[4], argv[2])) return 4;
  say("signed in");
  if (ends) return endSession(id, endAt, other, argv);
  if (!waitFor([] { return g_polling.load(); })) {
    say("no notification channel");
    return 5;
  }
  say("synced");
  if (mode == "send") {
    if (!post(id, std::atoll(argv[6]))) {
      say("not posted");
      return 6;
    }
    say("posted");
  }
  if (mode == "members") {
    std::string go;
    std::getline(std::cin, go);
    const long asked = askMembers(id, argv[6]);
    if (asked < 0 || !waitFor([asked] { return g_memberLists.load() >= asked; })) {
      say("not asked");
      return 6;
    }
    say("asked");
  }
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

// The host of the crash tests, run as a process of its own and killed
// (SIGKILL) by the test at a point it scripts:
//   crashHost ROOT AREA LOGIN PASSWORD hold COUNT
//   crashHost ROOT AREA LOGIN PASSWORD send PEER
//   crashHost ROOT AREA LOGIN PASSWORD tell -
// signs LOGIN in through the C interface and writes (on descriptor 3)
// "synced" once the notification channel has come up. With hold, once the
// host has seen COUNT pushed messages, it holds every sync of the history
// file, so that the batch of stored messages committing then never ends;
// the first sync held writes "held". With send, it sends one text message
// to PEER and writes "posted" (the test holds the server's answer). With
// tell, each message event its callback receives is written as it comes,
// before the callback returns: "told CMD TARGET COUNT NEWEST" (events 56
// and 57, an entry each; event 39 with a count of 1). It then waits to be
// killed.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recMessage.h"
#include "core/torvane.h"
#include "slowDisk.h"
#include "support/hostLoginRequest.h"

namespace {

using namespace imsdk;

std::atomic<long> g_messages{0};
std::atomic<long> g_holdAt{0};
std::atomic<bool> g_polling{false};
std::atomic<bool> g_tell{false};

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
  }
}

class host : public imMsgCallBack {
 public:
  int onMsg(unsigned short cmd, void* record, int) override {
    if (g_tell.load()) tell(cmd, record);
    if (cmd == logic_cmd_netNotifyer) g_polling.store(true);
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

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 7 ? argv[5] : "";
  if ((mode != "hold" && mode != "send" && mode != "tell") || !slowdisk::install()) {
    say("no arguments or no disk");
    return 2;
  }
  if (mode == "hold") g_holdAt.store(std::atol(argv[6]));
  g_tell.store(mode == "tell");
  host callback;
  const int id = initClient(argv[1], &callback);
  if (id <= 0) {
    say("no client");
    return 3;
  }
  req_LoginParamBean req = imtest::hostLoginRequest(argv[3], argv[4], argv[2], "crash host");
  resp_LoginResultBean resp;
  if (sendRequest(id, logic_cmd_login, &req, sizeof(req), &resp) <= 0 || resp.code != 0) {
    say(("login failed: " + std::to_string(resp.code)).c_str());
    return 4;
  }
  for (int waited = 0; !g_polling.load(); waited += 10) {
    if (waited > 60000) {
      say("no notification channel");
      return 5;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  say("synced");
  if (mode == "send") {
    if (!post(id, std::atoll(argv[6]))) {
      say("not posted");
      return 6;
    }
    say("posted");
  }
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

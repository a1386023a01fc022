// The host of the exit tests, run as a process of its own:
//   blockedExitHost ROOT blocked|racing
// blocked: its callback takes a lock that the main thread holds; main
// returns while the callback is blocked on an event, with another event
// queued behind it and without uninitClient.
// racing: another thread calls uninitClient as main returns.
// waiting: another thread waits in a synchronous call that nothing answers
// (the test plug-in's silent command) as main returns.
// Exit code 0 from main; 5 if the callback was entered after main returned;
// 6 if the synchronous call was not released with err_net.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "cmd/cmdTable.h"
#include "core/errCode.h"
#include "core/torvane.h"
#include "plugin/testPluginRecord.h"
#include "plugin/testPluginStats.h"

namespace {

std::mutex g_hostLock;
std::atomic<bool> g_entered{false};
std::atomic<bool> g_mainReturned{false};

class blockedHost : public imMsgCallBack {
 public:
  int onMsg(unsigned short, void*, int) override {
    if (g_mainReturned) _exit(5);
    g_entered = true;
    std::lock_guard<std::mutex> guard(g_hostLock);
    return 0;
  }
};

blockedHost g_host;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 3;
  const int id = initClient(argv[1], &g_host);
  if (id == 0) return 2;
  if (std::string(argv[2]) == "racing") {
    std::thread([id] { uninitClient(id); }).detach();
    return 0;
  }
  if (std::string(argv[2]) == "waiting") {
    static std::atomic<bool> calling{false};
    std::thread([id] {
      imsdk::_sdkcmd_base req;
      req.localID = 7;
      testplugin::testResp result;
      calling = true;
      sendRequest(id, kTestPluginSilent, &req, sizeof(req), &result);
      if (result.code != imsdk::err_net) _exit(6);
    }).detach();
    // Most runs return while the call waits; a call that comes during the
    // exit must end as cleanly.
    while (!calling) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return 0;
  }
  g_hostLock.lock();  // held to the end
  if (sendRequest(id, imsdk::logic_cmd_logout, nullptr, 0, nullptr) <= 0) return 2;
  while (!g_entered) std::this_thread::yield();
  sendRequest(id, imsdk::logic_cmd_logout, nullptr, 0, nullptr);
  g_mainReturned = true;
  return 0;
}

// The host of the exit tests, run as a process of its own:
//   blockedExitHost ROOT blocked|racing
// blocked: its callback takes a lock that the main thread holds; main
// returns while the callback is blocked on an event, with another event
// queued behind it and without uninitClient.
// racing: another thread calls uninitClient as main returns.
// Exit code 0 from main; 5 if the callback was entered after main returned.
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "cmd/cmdTable.h"
#include "core/torvane.h"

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
  g_hostLock.lock();  // held to the end
  if (sendRequest(id, imsdk::logic_cmd_logout, nullptr, 0, nullptr) <= 0) return 2;
  while (!g_entered) std::this_thread::yield();
  sendRequest(id, imsdk::logic_cmd_logout, nullptr, 0, nullptr);
  g_mainReturned = true;
  return 0;
}

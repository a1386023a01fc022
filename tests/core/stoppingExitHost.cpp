// The host of the exit-during-a-stop tests, run as a process of its own:
//   stoppingExitHost ROOT STOPPER RELEASE
// It starts clients A and B; B's callback holds the first event it gets
// until it is let go. B is stopped while it holds it - by A's callback
// (STOPPER "callback") or by a thread of the host (STOPPER "thread") - and
// main returns while that stop waits. B's callback is let go RELEASE
// milliseconds after main returned, or, with RELEASE "last", at the very
// end of the process's exit, once the engine's static objects and every
// exit handler are gone (a destructor function of the program).
// Exit code 0 from main; 5 if a callback was entered after main returned;
// 6 if a plug-in was released once the engine's static objects were gone;
// 2, 3 or 4 if it could not get there.
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "cmd/cmdTable.h"
#include "core/torvane.h"
#include "plugin/testPluginStats.h"

namespace {

// Never destroyed: they are used after the program's static objects are.
std::mutex& g_holdLock = *new std::mutex;
std::condition_variable& g_letGo = *new std::condition_variable;
bool g_held = true;
std::atomic<bool> g_entered{false};
std::atomic<bool> g_stopAsked{false};
std::atomic<bool> g_mainReturned{false};
std::atomic<bool> g_releaseLast{false};
int g_idB = 0;

const unsigned short kUnknownCmd = 500;  // refused while a client exists

// The test plug-in's count of released plug-ins, through a handle of the
// host's own (the engine loads it from "sdkplugins/" beside the program).
int (*g_pluginStat)(int) = nullptr;

void openPluginStats(const std::string& program) {
  const std::string folder = program.substr(0, program.rfind('/') + 1) + "sdkplugins/";
  void* handle = dlopen((folder + "libtestplugin.so").c_str(), RTLD_NOW);
  if (handle != nullptr)
    g_pluginStat = reinterpret_cast<int (*)(int)>(dlsym(handle, "testplugin_stat"));
}

int released() { return g_pluginStat != nullptr ? g_pluginStat(tps_released) : 0; }

void letGo() {
  std::lock_guard<std::mutex> guard(g_holdLock);
  g_held = false;
  g_letGo.notify_all();
}

class heldHost : public imMsgCallBack {
 public:
  int onMsg(unsigned short, void*, int) override {
    if (g_mainReturned) _exit(5);
    g_entered = true;
    std::unique_lock<std::mutex> guard(g_holdLock);
    g_letGo.wait(guard, [] { return !g_held; });
    return 0;
  }
};

class stoppingHost : public imMsgCallBack {
 public:
  int onMsg(unsigned short, void*, int) override {
    if (g_mainReturned) _exit(5);
    if (!g_stopAsked.exchange(true)) uninitClient(g_idB);
    return 0;
  }
};

heldHost g_hostB;
stoppingHost g_hostA;

// B's stop has begun once B no longer takes a command.
bool stopBegun() { return sendRequest(g_idB, kUnknownCmd, nullptr, 0, nullptr) == 0; }

void waitFor(bool (*done)()) {
  while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// At the end of the exit: B's stop goes on now, in a process whose static
// objects are gone; it is given the time to touch them, and to release
// its plug-in.
__attribute__((destructor)) void releaseLast() {
  if (!g_releaseLast) return;
  const int before = released();
  letGo();
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  if (released() != before) _exit(6);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string stopper = argv[2];
  const std::string release = argv[3];
  openPluginStats(argv[0]);
  const int idA = initClient(argv[1], &g_hostA);
  g_idB = initClient(argv[1], &g_hostB);
  if (idA == 0 || g_idB == 0) return 3;
  if (sendRequest(g_idB, imsdk::logic_cmd_logout, nullptr, 0, nullptr) <= 0) return 4;
  waitFor([] { return g_entered.load(); });
  if (stopper == "callback") {
    if (sendRequest(idA, imsdk::logic_cmd_logout, nullptr, 0, nullptr) <= 0) return 4;
  } else {
    std::thread([] { uninitClient(g_idB); }).detach();
  }
  waitFor(stopBegun);
  if (release == "last") {
    g_releaseLast = true;
  } else {
    const int ms = std::atoi(release.c_str());
    std::thread([ms] {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      letGo();
    }).detach();
  }
  g_mainReturned = true;
  return 0;
}

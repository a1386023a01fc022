// The host of the shared day file test, run as a process of its own:
//   sharedRootHost ROOT LINES
// Two clients of ROOT log LINES lines each (refused commands) at the same
// time, each from a thread of its own, so that their sinks write the root's
// day file at once; both are stopped with uninitClient and the host writes
// "done" on descriptor 3.
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "core/torvane.h"
#include "support/quietHost.h"

namespace {

// A command number the engine refuses, logging "sdk cmd erro".
const unsigned short kRefusedCmd = 109;

imtest::quietHost g_host;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int lines = std::atoi(argv[2]);
  const int clients[] = {initClient(argv[1], &g_host), initClient(argv[1], &g_host)};
  if (clients[0] == 0 || clients[1] == 0) return 3;
  std::atomic<int> ready{0};
  const auto logs = [&](int id) {
    ++ready;
    while (ready.load() < 2) std::this_thread::yield();
    for (int i = 0; i < lines; ++i) sendRequest(id, kRefusedCmd, nullptr, 0, nullptr);
  };
  std::thread first(logs, clients[0]);
  std::thread second(logs, clients[1]);
  first.join();
  second.join();
  for (int id : clients) uninitClient(id);
  const std::string done = "done\n";
  (void)!write(3, done.data(), done.size());
  return 0;
}

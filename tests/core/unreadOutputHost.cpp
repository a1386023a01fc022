// The host of the unread-output tests, run as a process of its own whose
// standard output is a pipe that nobody reads:
//   unreadOutputHost ROOT LINES
// It writes its lines on descriptor 3 and reads the test's from its
// standard input:
//   after initClient, LINES refused commands each log a line ("logged"),
//   then uninitClient ("took MS", the milliseconds it took, then
//   "stopped");
//   told "again" (once the test closed the pipe), a second client logs
//   LINES lines and stops ("logged again"); then main returns.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include "core/torvane.h"

namespace {

// A command number the engine refuses, logging "sdk cmd erro".
const unsigned short kRefusedCmd = 109;

void say(const std::string& line) {
  const std::string text = line + "\n";
  (void)!write(3, text.data(), text.size());
}

class quietHost : public imMsgCallBack {
 public:
  int onMsg(unsigned short, void*, int) override { return 0; }
};

quietHost g_host;

// A client that logs lines lines and stops; the stop's milliseconds, or
// -1 when no client could be made.
long long logAndStop(const char* root, int lines) {
  const int id = initClient(root, &g_host);
  if (id == 0) return -1;
  for (int i = 0; i < lines; ++i) sendRequest(id, kRefusedCmd, nullptr, 0, nullptr);
  say("logged");
  const auto began = std::chrono::steady_clock::now();
  uninitClient(id);
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now() - began)
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int lines = std::atoi(argv[2]);
  const long long took = logAndStop(argv[1], lines);
  if (took < 0) return 3;
  say("took " + std::to_string(took));
  say("stopped");
  std::string line;
  if (!std::getline(std::cin, line) || line != "again") return 4;
  if (logAndStop(argv[1], lines) < 0) return 3;
  say("logged again");
  return 0;
}

// The host of the unread-output tests, run as a process of its own whose
// standard output is a pipe that nobody reads:
//   unreadOutputHost ROOT LINES
// It writes its lines on descriptor 3 and reads the test's from its
// standard input. A client logs LINES lines (refused commands, "logged")
// and is stopped with uninitClient ("took MS", the milliseconds the stop
// took, then "stopped"). Told "again", a second client logs LINES lines
// ("logged again") and main returns at once: the process's exit stops it.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include "core/torvane.h"
#include "support/quietHost.h"

namespace {

// A command number the engine refuses, logging "sdk cmd erro".
const unsigned short kRefusedCmd = 109;

void say(const std::string& line) {
  const std::string text = line + "\n";
  (void)!write(3, text.data(), text.size());
}

imtest::quietHost g_host;

// A client that has logged lines lines; 0 when none could be made.
int clientThatLogged(const char* root, int lines) {
  const int id = initClient(root, &g_host);
  for (int i = 0; id != 0 && i < lines; ++i) sendRequest(id, kRefusedCmd, nullptr, 0, nullptr);
  return id;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int lines = std::atoi(argv[2]);
  const int first = clientThatLogged(argv[1], lines);
  if (first == 0) return 3;
  say("logged");
  const auto began = std::chrono::steady_clock::now();
  uninitClient(first);
  say("took " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - began)
                                   .count()));
  say("stopped");
  std::string line;
  if (!std::getline(std::cin, line) || line != "again") return 4;
  if (clientThatLogged(argv[1], lines) == 0) return 3;
  say("logged again");
  return 0;
}

// The host of the root-check tests, run as a process of its own:
//   rootCheckHost ROOT
// Starts a client of ROOT, writes "first ID" on descriptor 3 when
// initClient returns (0: refused), then a second client the same way
// ("second ID"), stops both and writes "done".
#include <unistd.h>

#include <string>

#include "core/torvane.h"
#include "support/quietHost.h"

namespace {

imtest::quietHost g_host;

void say(const std::string& line) {
  const std::string text = line + "\n";
  (void)!write(3, text.data(), text.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int first = initClient(argv[1], &g_host);
  say("first " + std::to_string(first));
  const int second = initClient(argv[1], &g_host);
  say("second " + std::to_string(second));
  for (int id : {first, second})
    if (id != 0) uninitClient(id);
  say("done");
  return 0;
}

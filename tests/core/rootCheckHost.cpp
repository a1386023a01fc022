// The host of the root-check tests, run as a process of its own:
//   rootCheckHost ROOT [--as UID] [--stderr FILE] [--refusals DIR N]
// Starts a client of ROOT, writes "first ID" on descriptor 3 when
// initClient returns (0: refused), then a second client the same way
// ("second ID"), stops both and writes "done". Before the first initClient:
// --stderr sends standard error to FILE; --refusals has the engine refuse N
// files on this thread (encryptFile of DIR/in into DIR/link0 ... each a
// link there); --as makes the process the account UID (the host starts as
// root, the user it runs for is another).
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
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
  if (argc < 2) return 2;
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--stderr" && i + 1 < argc) {
      const int fd = open(argv[++i], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) return 2;
      close(fd);
    } else if (option == "--refusals" && i + 2 < argc) {
      const std::string dir = argv[++i];
      const int count = std::atoi(argv[++i]);
      for (int n = 0; n < count; ++n)
        encryptFile("0123456789abcdef", (dir + "/in").c_str(),
                    (dir + "/link" + std::to_string(n)).c_str());
    } else if (option == "--as" && i + 1 < argc) {
      const int uid = std::atoi(argv[++i]);
      if (setgid(uid) != 0 || setuid(uid) != 0) return 2;
    } else {
      return 2;
    }
  }
  const int first = initClient(argv[1], &g_host);
  say("first " + std::to_string(first));
  const int second = initClient(argv[1], &g_host);
  say("second " + std::to_string(second));
  for (int id : {first, second})
    if (id != 0) uninitClient(id);
  say("done");
  return 0;
}

// Another process on a root's settings file, for the shared-settings
// tests and their figures: it takes "public/imsys.db" under ROOT (opened
// under PHRASE) in spells of SPELL ms - an exclusive transaction, so that
// the engine can neither read nor write it meanwhile - with GAP ms between
// them, until its standard input ends or reads "stop".
//   settingsHolder ROOT PHRASE SPELL GAP
// It writes "holding" on descriptor 3 once its first spell began, and
// "stopped SPELLS" as it ends.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "dbMgr/dbUtils.h"
#include "support/childHost.h"

namespace {

// Whether standard input ended or asked for the end, waiting up to ms.
bool stopAsked(int ms) {
  pollfd in{STDIN_FILENO, POLLIN, 0};
  if (::poll(&in, 1, ms) != 1) return false;
  char c;
  return read(STDIN_FILENO, &c, 1) != 1 || c == 's';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    imtest::say("usage: settingsHolder ROOT PHRASE SPELL GAP");
    return 2;
  }
  const std::string file = std::string(argv[1]) + "public/imsys.db";
  const int spell = std::atoi(argv[3]);
  const int gap = std::atoi(argv[4]);
  imsdk::dbUtils db;
  if (!db.open(file.c_str(), argv[2])) return 3;
  long spells = 0;
  for (;;) {
    if (db.excuteNonQuery("BEGIN EXCLUSIVE;")) {
      if (spells++ == 0) imtest::say("holding");
      const bool stop = stopAsked(spell);
      db.excuteNonQuery("COMMIT;");
      if (stop) break;
    }
    if (stopAsked(gap)) break;
  }
  imtest::say("stopped " + std::to_string(spells));
  return 0;
}

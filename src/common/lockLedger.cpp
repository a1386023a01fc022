// lockLedger: a small per-thread list of the locks held, in the order taken.
#include "common/lockLedger.h"

#ifdef IM_LOCK_LEDGER

#include <cstdio>
#include <cstdlib>

namespace imsdk {
namespace lockLedger {

namespace {

struct entry {
  const void* lock;
  const char* file;
  int line;
  bool turn;  // a connection's turn
};

// Deeper nesting than this is itself a fault worth a stop.
constexpr int kDepth = 32;

struct ledger {
  entry held[kDepth];
  int count = 0;
};

thread_local ledger t_ledger;

// Names every lock the thread holds, innermost first, and stops.
[[noreturn]] void fail(const char* what, const ledger& l) {
  std::fprintf(stderr, "lock ledger: %s while holding %d lock(s):\n", what, l.count);
  for (int i = l.count - 1; i >= 0; --i)
    std::fprintf(stderr, "  lock %p taken at %s:%d%s\n", l.held[i].lock, l.held[i].file,
                 l.held[i].line, l.held[i].turn ? " (a connection's turn)" : "");
  std::fflush(stderr);
  std::abort();
}

}  // namespace

void held(const void* lock, const char* file, int line, bool turn) {
  ledger& l = t_ledger;
  if (l.count == kDepth) fail("a lock taken past the ledger's depth", l);
  l.held[l.count++] = entry{lock, file, line, turn};
}

void released(const void* lock) {
  ledger& l = t_ledger;
  // Locks may be released out of order: the latest hold of this one ends.
  for (int i = l.count - 1; i >= 0; --i) {
    if (l.held[i].lock != lock) continue;
    for (int j = i; j + 1 < l.count; ++j) l.held[j] = l.held[j + 1];
    --l.count;
    return;
  }
}

void waiting(const char* what) {
  const ledger& l = t_ledger;
  if (l.count > 0) fail(what, l);
}

void waitingUnderTurn(const char* what) {
  const ledger& l = t_ledger;
  for (int i = 0; i < l.count; ++i)
    if (!l.held[i].turn) fail(what, l);
}

int heldCount() { return t_ledger.count; }

}  // namespace lockLedger
}  // namespace imsdk

#endif

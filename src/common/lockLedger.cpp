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
  kind k;
};

// Deeper nesting than this is itself a fault worth a stop.
constexpr int kDepth = 32;

struct ledger {
  entry held[kDepth];
  int count = 0;
  const char* leaf = nullptr;  // the leaf this thread is, if it is one
};

thread_local ledger t_ledger;

// Names every lock the thread holds, innermost first, and stops.
[[noreturn]] void fail(const char* what, const ledger& l) {
  std::fprintf(stderr, "lock ledger: %s while holding %d lock(s):\n", what, l.count);
  for (int i = l.count - 1; i >= 0; --i)
    std::fprintf(stderr, "  lock %p taken at %s:%d%s\n", l.held[i].lock, l.held[i].file,
                 l.held[i].line,
                 l.held[i].k == turn        ? " (a connection's turn)"
                 : l.held[i].k == innermost ? " (an innermost lock)"
                                            : "");
  std::fflush(stderr);
  std::abort();
}

// Stops: the leaf l.leaf did what would let it wait for a thread that
// waits for it (where names the place).
[[noreturn]] void failLeaf(const char* what, const char* where, const ledger& l) {
  std::fprintf(stderr, "lock ledger: %s on %s, a leaf: %s\n", what, l.leaf, where);
  std::fflush(stderr);
  std::abort();
}

// Stops unless every lock the thread holds is a connection's turn.
void onlyTurns(const char* what, const ledger& l) {
  for (int i = 0; i < l.count; ++i)
    if (l.held[i].k != turn) fail(what, l);
}

bool holdsInnermost(const ledger& l) {
  for (int i = 0; i < l.count; ++i)
    if (l.held[i].k == innermost) return true;
  return false;
}

}  // namespace

void taking(const void* lock, const char* file, int line, kind k) {
  const ledger& l = t_ledger;
  if (k != innermost) {
    if (l.leaf != nullptr) {
      std::fprintf(stderr, "lock ledger: lock %p taken at %s:%d\n", lock, file, line);
      failLeaf("an engine lock taken", "a leaf takes none but innermost ones", l);
    }
    if (holdsInnermost(l)) {
      std::fprintf(stderr, "lock ledger: lock %p taken at %s:%d\n", lock, file, line);
      fail("a lock taken inside an innermost lock", l);
    }
  }
}

void held(const void* lock, const char* file, int line, kind k) {
  ledger& l = t_ledger;
  if (l.count == kDepth) fail("a lock taken past the ledger's depth", l);
  l.held[l.count++] = entry{lock, file, line, k};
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
  if (l.leaf != nullptr) failLeaf(what, "a leaf waits for nothing but its own queue", l);
  if (l.count > 0) fail(what, l);
}

void waitingUnderTurn(const char* what) {
  const ledger& l = t_ledger;
  if (l.leaf != nullptr) failLeaf(what, "a leaf waits for nothing but its own queue", l);
  onlyTurns(what, l);
}

void busyWait() { onlyTurns("SQLite's busy handler", t_ledger); }

void leaf(const char* name) { t_ledger.leaf = name; }

void waitingForLeaf(const char* name) {
  const ledger& l = t_ledger;
  // Itself or another: a leaf waits for nothing.
  if (l.leaf != nullptr) failLeaf("a wait for a leaf", name, l);
  // The leaf may be waiting for that lock.
  if (holdsInnermost(l)) fail("a wait for a leaf", l);
}

int heldCount() { return t_ledger.count; }

}  // namespace lockLedger
}  // namespace imsdk

#endif

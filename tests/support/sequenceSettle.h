// sequenceSettle: waits until every task posted to a user's store sequence
// before the call is decided (run, and its group committed or taken back):
// a task of a batch of its own, queued behind them, whose outcome the test
// waits for. And onOwner: a test's own use of a connection, run where the
// connection may be used.
#ifndef IMSDK_TESTS_SUPPORT_SEQUENCESETTLE_H
#define IMSDK_TESTS_SUPPORT_SEQUENCESETTLE_H

#include "dbMgr/dbUtils.h"
#include "dbMgr/storeSequence.h"

namespace imtest {

// False when the sequence refused the task (it does not run, or this is
// its own thread).
inline bool settle(imsdk::storeSequence& sequence) {
  imsdk::storeSequence::batch last(sequence);
  if (!last.post([] { return true; })) return false;
  last.finish();
  return true;
}

// Runs f with db where db may be used: on the store sequence that owns it
// (a connection opened without SQLite's mutex: the test build stops a
// program that takes it elsewhere), else on this thread.
template <class F>
void onOwner(imsdk::dbUtils* db, F f) {
  imsdk::storeSequence* owner = db->sequence();
  if (owner == nullptr || owner->onSequence()) {
    f();
    return;
  }
  owner->run([&] {
    f();
    return true;
  });
}

}  // namespace imtest

#endif  // IMSDK_TESTS_SUPPORT_SEQUENCESETTLE_H

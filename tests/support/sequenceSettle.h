// sequenceSettle: waits until every task posted to a user's store sequence
// before the call is decided (run, and its group committed or taken back):
// a task of a batch of its own, queued behind them, whose outcome the test
// waits for.
#ifndef IMSDK_TESTS_SUPPORT_SEQUENCESETTLE_H
#define IMSDK_TESTS_SUPPORT_SEQUENCESETTLE_H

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

}  // namespace imtest

#endif  // IMSDK_TESTS_SUPPORT_SEQUENCESETTLE_H

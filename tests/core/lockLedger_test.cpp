// The lock ledger of the test build: a waiting point reached with an engine
// lock held stops the process naming where that lock was taken; with the
// locks released, or on another thread, it passes.
#include <gtest/gtest.h>

#include <thread>

#include "common/lockLedger.h"
#include "common/tools.h"
#include "core/CLockHelper.h"
#include "core/CSemer.h"

namespace imsdk {
namespace {

#ifdef IM_LOCK_LEDGER

// Each kind of engine lock, held across a waiting point.
struct heldWait {
  const char* name;
  void (*run)();
};

void lockerAcrossSleep() {
  CLocker locker;
  CLockHelper guard(&locker, true);
  tools::sleep(1);
}

void lockerAcrossSemaphore() {
  CLocker locker;
  CLockHelper guard(&locker, true);
  CSemer never;
  never.post();
  never.wait();
}

void secondOfTwoReleasedOutOfOrder() {
  CLocker first;
  CLocker second;
  first.lock();
  second.lock();
  first.unlock();
  lockLedger::waiting("a test's wait");
}

void lockerAcrossABusyWait() {
  CLocker locker;
  CLockHelper guard(&locker, true);
  lockLedger::busyWait();
}

// A wait inside a call may hold a connection's turn, and nothing else.
void otherLockUnderTheTurn() {
  CLocker request(true);
  CLocker other;
  CLockHelper call(&request, true);
  CLockHelper extra(&other, true);
  lockLedger::waitingUnderTurn("a socket wait of a test");
}

// The turn lets a call's own waits through, no other waiting point.
void turnAcrossAnOrdinaryWait() {
  CLocker request(true);
  CLockHelper call(&request, true);
  tools::sleep(1);
}

const heldWait kHeldWaits[] = {
    {"CLockHelperAcrossASleep", &lockerAcrossSleep},
    {"CLockHelperAcrossASemaphore", &lockerAcrossSemaphore},
    {"CLockHelperAcrossSQLitesBusyHandler", &lockerAcrossABusyWait},
    {"OneLockLeftOfTwo", &secondOfTwoReleasedOutOfOrder},
    {"AnotherLockBesideTheTurn", &otherLockUnderTheTurn},
    {"TheTurnAcrossAnOrdinaryWait", &turnAcrossAnOrdinaryWait},
};

class LockLedgerDeath : public ::testing::TestWithParam<heldWait> {};

TEST_P(LockLedgerDeath, AWaitUnderALockStopsNamingWhereItWasTaken) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_DEATH(GetParam().run(),
               "lock ledger: .* while holding [12] lock.*lockLedger_test\\.cpp");
}

INSTANTIATE_TEST_SUITE_P(Kinds, LockLedgerDeath, ::testing::ValuesIn(kHeldWaits),
                         [](const ::testing::TestParamInfo<heldWait>& info) {
                           return std::string(info.param.name);
                         });

TEST(LockLedger, ReleasedLocksAndOtherThreadsLocksDoNotCount) {
  CLocker locker;
  {
    CLockHelper guard(&locker, true);
    EXPECT_EQ(lockLedger::heldCount(), 1);
    guard.unlock();
    EXPECT_EQ(lockLedger::heldCount(), 0);
    tools::sleep(1);  // released early: passes
    guard.lock();
    // Another thread's wait does not see this thread's hold.
    std::thread other([] { tools::sleep(1); });
    other.join();
  }
  EXPECT_EQ(lockLedger::heldCount(), 0);
  tools::sleep(1);
}

// A leaf (the store sequence's thread) may be waited for under locks, and
// is held to what makes that safe: it takes no engine lock and waits for
// nothing.
const char* const kLeaf = "a test's leaf";

TEST(LockLedger, AWaitForALeafIsAllowedUnderALock) {
  CLocker locker;
  CLockHelper guard(&locker, true);
  lockLedger::waitingForLeaf(kLeaf);
  EXPECT_EQ(lockLedger::heldCount(), 1);
}

struct leafBreach {
  const char* name;
  void (*run)();
  const char* stop;
};

void leafTakesALock() {
  lockLedger::leaf(kLeaf);
  CLocker locker;
  CLockHelper guard(&locker, true);
}

void leafWaits() {
  lockLedger::leaf(kLeaf);
  tools::sleep(1);
}

void leafWaitsInACall() {
  lockLedger::leaf(kLeaf);
  lockLedger::waitingUnderTurn("a socket wait of a test");
}

void leafWaitsForALeaf() {
  lockLedger::leaf(kLeaf);
  lockLedger::waitingForLeaf(kLeaf);
}

const leafBreach kLeafBreaches[] = {
    {"TakesAnEngineLock", &leafTakesALock, "an engine lock taken on a test's leaf"},
    {"ReachesAWaitingPoint", &leafWaits, "tools::sleep on a test's leaf"},
    {"ReachesACallsWait", &leafWaitsInACall, "a socket wait of a test on a test's leaf"},
    {"WaitsForALeaf", &leafWaitsForALeaf, "a wait for a leaf on a test's leaf"},
};

// The leaf's own statements may meet another connection's hold of a file.
TEST(LockLedger, ALeafMayWaitInSQLitesBusyHandler) {
  std::thread leafThread([] {
    lockLedger::leaf(kLeaf);
    lockLedger::busyWait();
  });
  leafThread.join();
}

class LockLedgerLeafDeath : public ::testing::TestWithParam<leafBreach> {};

TEST_P(LockLedgerLeafDeath, StopsTheLeaf) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_DEATH(
      {
        std::thread leafThread(GetParam().run);
        leafThread.join();
      },
      GetParam().stop);
}

INSTANTIATE_TEST_SUITE_P(Breaches, LockLedgerLeafDeath, ::testing::ValuesIn(kLeafBreaches),
                         [](const ::testing::TestParamInfo<leafBreach>& info) {
                           return std::string(info.param.name);
                         });

// An innermost lock is the one kind a leaf may take; under it a thread
// takes no lock but another innermost one and never waits for a leaf, so
// that its holder always lets it go.
TEST(LockLedger, ALeafMayTakeInnermostLocks) {
  std::thread leafThread([] {
    lockLedger::leaf(kLeaf);
    CLocker outer(lockLedger::innermost);
    CLocker inner(lockLedger::innermost);
    CLockHelper first(&outer, true);
    CLockHelper second(&inner, true);
    EXPECT_EQ(lockLedger::heldCount(), 2);
  });
  leafThread.join();
}

void ordinaryInsideInnermost() {
  CLocker innermost(lockLedger::innermost);
  CLocker ordinary;
  CLockHelper outer(&innermost, true);
  CLockHelper inner(&ordinary, true);
}

void leafAwaitedUnderInnermost() {
  CLocker innermost(lockLedger::innermost);
  CLockHelper held(&innermost, true);
  lockLedger::waitingForLeaf(kLeaf);
}

const leafBreach kInnermostBreaches[] = {
    {"TakesAnOrdinaryLock", &ordinaryInsideInnermost,
     "a lock taken inside an innermost lock while holding 1 lock"},
    {"WaitsForALeaf", &leafAwaitedUnderInnermost, "a wait for a leaf while holding 1 lock"},
};

class LockLedgerInnermostDeath : public ::testing::TestWithParam<leafBreach> {};

TEST_P(LockLedgerInnermostDeath, StopsTheHolder) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_DEATH(GetParam().run(), GetParam().stop);
}

INSTANTIATE_TEST_SUITE_P(Breaches, LockLedgerInnermostDeath,
                         ::testing::ValuesIn(kInnermostBreaches),
                         [](const ::testing::TestParamInfo<leafBreach>& info) {
                           return std::string(info.param.name);
                         });

// A use's own waits (a socket wait, SQLite's busy handler) may hold a
// connection's turn; once it is let go, every waiting point passes.
TEST(LockLedger, TheTurnLetsTheCallsOwnWaitsThrough) {
  CLocker request(true);
  lockLedger::waitingUnderTurn("a socket wait, nothing held");
  lockLedger::busyWait();
  CLockHelper call(&request, true);
  lockLedger::waitingUnderTurn("a socket wait under the turn");
  lockLedger::busyWait();
  call.unlock();
  lockLedger::waiting("after the call");
}

#else

TEST(LockLedger, NeedsTheLedgerBuild) { GTEST_SKIP() << "configure with -DIM_LOCK_LEDGER=ON"; }

#endif

}  // namespace
}  // namespace imsdk

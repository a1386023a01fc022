// Member pages that a session could not store, cut short by the session's
// end, are stored by the user's next login during its synchronisation.
// After a login's synchronisation the host asks for the members of 20
// groups of 3 member pages each (command 65): each ask is answered from
// the device at once (no members) and queues a refresh from the server,
// whose first call the server holds until a second connection holds a
// read on the members' file ("groupMbr.db", for 10 s). The refreshes then
// wait on the file, end refused, or are still queued when the session
// ends: a logout 2, 4 or 8 s into the hold, or the kill (SIGKILL) of the
// host's own process (crashHost ... members) 4 s into it. Once the reader
// let go, a second login of the user - a real one, through the C
// interface - has stored every page when its host hears the session
// synced (event 109 with type 0): each group's members in the file under
// the server's page stamps, and nothing is owed any more.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cmd/cmdTable.h"
#include "cmd/recGroup.h"
#include "common/clockOffset.h"
#include "dbMgr/dbSysConfig/dbSysConfig.h"
#include "memberPages.h"
#include "support/childProcess.h"
#include "support/fileColumn.h"
#include "support/fileReader.h"
#include "support/loginWorld.h"
#include "support/serviceData.h"
#include "support/waitUntil.h"

namespace logintest {
namespace membersowed {

using namespace imsdk;
using imtest::childProcess;

const int kGroups = 20;
const int kHoldMs = 10000;
const int kWaitMs = 120000;

struct endRow {
  const char* name;
  bool kill;  // the host's process is killed; else it logs out
  int atMs;   // into the reader's hold
};

void PrintTo(const endRow& r, std::ostream* os) { *os << r.name; }

const endRow kEnds[] = {
    {"LogoutAt2s", false, 2000},
    {"LogoutAt4s", false, 4000},
    {"LogoutAt8s", false, 8000},
    {"KillAt4s", true, 4000},
};

class membersOwed : public ::testing::TestWithParam<endRow> {
 protected:
  void TearDown() override {
    letRefreshesGo();
    reader.letGo();
  }

  size_t pagesStored(size_t& total) { return pages.stored(total); }
  size_t syncedNotices() { return pages.syncedNotices(); }
  std::string membersFile() { return pages.membersFile(); }

  bool holdTheFile() { return reader.holdFor(membersFile(), pages.key, kHoldMs); }
  // The refreshes' first calls wait at the server until letRefreshesGo().
  static void holdRefreshes() {
    imtest::callRule held;
    held.held = true;
    worldServer().script().hold("getGroupPages", held);
  }
  static void letRefreshesGo() {
    worldServer().script().clear("getGroupPages");
    worldServer().script().letGo();
  }
  static void untilIntoTheHold(std::chrono::steady_clock::time_point held, int ms) {
    std::this_thread::sleep_until(held + std::chrono::milliseconds(ms));
  }

  // The first session in the test's own client, ended by a logout.
  void loggedOut(const endRow& row) {
    ASSERT_EQ(f.login(1).code, 0);
    ASSERT_TRUE(imtest::waitUntil([&] { return syncedNotices() == 1; }, kWaitMs));
    holdRefreshes();
    ASSERT_TRUE(pages.ask());
    ASSERT_TRUE(f.host.waitFor(logic_cmd_getGroupMemList, pages.groups.size(), kWaitMs));
    ASSERT_TRUE(holdTheFile());
    const auto held = std::chrono::steady_clock::now();
    letRefreshesGo();
    untilIntoTheHold(held, row.atMs);
    EXPECT_EQ(f.logout(), 0);
  }

  // The first session in a host process of its own, killed.
  void killed(const endRow& row) {
    childProcess host({IMTEST_CRASH_HOST, worldRoot(), worldServer().preLoginAddress(),
                       f.login_, kPassword, "members", pages.list()});
    ASSERT_TRUE(host.started());
    ASSERT_TRUE(host.waitLine("synced", kWaitMs)) << host.last;
    holdRefreshes();
    ASSERT_TRUE(host.tell("ask"));
    ASSERT_TRUE(host.waitLine("asked", kWaitMs)) << host.last;
    ASSERT_TRUE(holdTheFile());
    const auto held = std::chrono::steady_clock::now();
    letRefreshesGo();
    untilIntoTheHold(held, row.atMs);
    host.kill9();
  }

  loginFlow f;
  memberPages pages{f, kGroups};
  imtest::fileReader reader;
};

TEST_P(membersOwed, TheNextLoginStoresThemBeforeItTellsTheHostItIsSynced) {
  const endRow& row = GetParam();
  if (row.kill) {
    killed(row);
  } else {
    loggedOut(row);
  }
  reader.letGo();
  size_t total = 0;
  const size_t atTheEnd = pagesStored(total);
  ASSERT_EQ(total, static_cast<size_t>(kGroups * 3));
  // The reader held the file for the whole session: it could not store
  // them all.
  EXPECT_LT(atTheEnd, total);

  const size_t before = syncedNotices();
  clockOffset::advance(1000);
  ASSERT_EQ(f.login(2).code, 0);
  ASSERT_TRUE(imtest::waitUntil([&] { return syncedNotices() == before + 1; }, kWaitMs));
  const size_t stored = pagesStored(total);
  std::printf(
      "member pages after %s: %zu of %zu stored at the session's end, %zu when the "
      "next login told the host it was synced\n",
      row.name, atTheEnd, total, stored);
  EXPECT_EQ(stored, total);
  EXPECT_FALSE(f.hasRow(f.user, cfg_owedMembers));
}

INSTANTIATE_TEST_SUITE_P(Ends, membersOwed, ::testing::ValuesIn(kEnds),
                         [](const ::testing::TestParamInfo<endRow>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace membersowed
}  // namespace logintest

// Member pages owed are paid only by a refresh that committed them. After a
// login's synchronisation the host asks for the members of 20 groups of 3
// member pages each (command 65), with each member page call slowed at the
// server, and the session is cut while the refreshes run:
// - a stop (uninitClient) when a random member page call reaches the
//   server; also twice in a row, the second while the next login stores
//   the pages the first left owed;
// - the network gone (cfg_netStatus 0) at such a call, every refresh then
//   failed, and a logout, or a stop;
// - every member page call dropped by the server, then a logout; also in
//   the next session, so that the third login is the one that stores them;
// - the settings file held by another connection from before the asks
//   through the logout;
// - the row unreadable at the login of a host process of its own, whose
//   refreshes run once the file is free, killed (SIGKILL) at a random
//   member page call once its row names every group asked for.
// The next login of the user (a real one, through the C interface) has
// every group whole in the member file when its host hears the session
// synced (event 109 with type 0), and then nothing is owed any more.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <random>
#include <string>

#include "cmd/cmdTable.h"
#include "common/clockOffset.h"
#include "core/torvane.h"
#include "dbMgr/dbSysConfig/dbSysConfig.h"
#include "dbMgr/dbUtils.h"
#include "memberPages.h"
#include "support/childProcess.h"
#include "support/loginWorld.h"
#include "support/waitUntil.h"

namespace logintest {
namespace memberspaid {

using namespace imsdk;
using imtest::childProcess;

const int kGroups = 20;
const int kPagesPerGroup = 3;
const int kSlowMs = 150;  // each member page call
const int kWaitMs = 120000;

enum class cut {
  stop,               // uninitClient
  stopTwice,          // and the next login stopped as it stores them
  networkThenLogout,  // the network gone, then a logout
  networkThenStop,    // the network gone, then uninitClient
  dropped,            // every member call dropped, then a logout
  droppedTwice,       // also in the next session, which logs out
  settingsHeld,       // the settings file held from the asks to the logout
  unreadThenKill,     // the row unreadable at a host process's login; kill
};

struct cutRow {
  const char* name;
  cut how;
};

void PrintTo(const cutRow& r, std::ostream* os) { *os << r.name; }

const cutRow kCuts[] = {
    {"StopAtARandomCall", cut::stop},
    {"StopTwice", cut::stopTwice},
    {"NetworkGoneThenLogout", cut::networkThenLogout},
    {"NetworkGoneThenStop", cut::networkThenStop},
    {"EveryMemberCallDropped", cut::dropped},
    {"EveryMemberCallDroppedTwice", cut::droppedTwice},
    {"SettingsHeldFromTheAsksToTheLogout", cut::settingsHeld},
    {"RowUnreadableAtTheLoginThenKill", cut::unreadThenKill},
};

// Another process's hold on the settings file (an exclusive transaction
// of a connection of its own): the engine can neither read nor write it.
class settingsHold {
 public:
  bool take() {
    const std::string file = worldRoot() + "public/imsys.db";
    return m_db.open(file.c_str(), dbSysConfig::passPhrase(worldRoot()).c_str()) &&
           (m_held = m_db.excuteNonQuery("BEGIN EXCLUSIVE;"));
  }
  void letGo() {
    if (m_held) m_db.excuteNonQuery("COMMIT;");
    m_held = false;
  }
  ~settingsHold() { letGo(); }

 private:
  dbUtils m_db;
  bool m_held = false;
};

class membersPaid : public ::testing::TestWithParam<cutRow> {
 protected:
  void SetUp() override {
    imtest::callRule slow;
    slow.delayMs = kSlowMs;
    worldServer().script().set("getGroupMembers", slow);
    // A member page call into the refreshes: not the last one.
    m_call = randomCall(kGroups * kPagesPerGroup - 1);
  }

  // 1 to most, at random (the test prints the first).
  static int randomCall(int most) {
    static std::random_device seed;
    return 1 + static_cast<int>(seed() % static_cast<unsigned>(most));
  }

  // A session of the test's client, synced, whose host asked for the
  // members of every group.
  void signedInAndAsked(long long localID) {
    login(localID);
    m_calls = f.calls("getGroupMembers");
    m_asked = f.host.of(logic_cmd_getGroupMemList).size();
    m_failed = f.logged("update group memeber failed");
    ASSERT_TRUE(pages.ask());
    ASSERT_TRUE(f.host.waitFor(logic_cmd_getGroupMemList, m_asked + kGroups, kWaitMs));
  }

  void login(long long localID) {
    const size_t synced = pages.syncedNotices();
    clockOffset::advance(1000);
    ASSERT_EQ(f.login(localID).code, 0);
    ASSERT_TRUE(imtest::waitUntil([&] { return pages.syncedNotices() > synced; }, kWaitMs));
  }

  // Until the m_call-th member page call of the session reached the server.
  void untilTheCall() {
    ASSERT_TRUE(f.waitCalls("getGroupMembers", m_calls + m_call, kWaitMs));
  }

  // Until every refresh the asks posted ended: answered again with the
  // server's members, or failed.
  void untilTheRefreshesEnded() {
    ASSERT_TRUE(imtest::waitUntil(
        [&] {
          const size_t answered =
              f.host.of(logic_cmd_getGroupMemList).size() - m_asked - kGroups;
          const size_t failed = f.logged("update group memeber failed") - m_failed;
          return answered + failed >= static_cast<size_t>(kGroups);
        },
        kWaitMs));
  }

  void networkOff() {
    int off = 0;
    ASSERT_EQ(setConfig(f.id, cfg_netStatus, &off), 1);
  }
  void networkOn() {
    int on = 1;
    ASSERT_EQ(setConfig(f.id, cfg_netStatus, &on), 1);
  }
  static void dropMemberCalls() {
    imtest::callRule drop;
    drop.fault = imtest::callFault::drop;
    worldServer().script().set("getGroupMembers", drop);
  }
  static void slowMemberCalls() {
    imtest::callRule slow;
    slow.delayMs = kSlowMs;
    worldServer().script().set("getGroupMembers", slow);
  }

  // The first session of the row, cut as it says.
  void cutShort(const cutRow& row) {
    switch (row.how) {
      case cut::stop:
      case cut::stopTwice:
        signedInAndAsked(1);
        untilTheCall();
        f.restartClient();
        if (row.how == cut::stopTwice) {
          // The next login stopped while it stores what the first left: it
          // calls at least once for each page not whole.
          size_t total = 0;
          const size_t whole = pages.stored(total);
          ASSERT_LT(whole, total);
          const int call = randomCall(static_cast<int>(total - whole));
          m_calls = f.calls("getGroupMembers");
          clockOffset::advance(1000);
          ASSERT_EQ(f.login(2).code, 0);
          ASSERT_TRUE(f.waitCalls("getGroupMembers", m_calls + call, kWaitMs));
          f.restartClient();
        }
        break;
      case cut::networkThenLogout:
      case cut::networkThenStop:
        signedInAndAsked(1);
        untilTheCall();
        networkOff();
        untilTheRefreshesEnded();
        if (row.how == cut::networkThenLogout) {
          f.logout();
          f.stopClient();
        } else {
          f.stopClient();
        }
        f.restartClient();
        networkOn();
        break;
      case cut::dropped:
      case cut::droppedTwice:
        dropMemberCalls();
        signedInAndAsked(1);
        untilTheRefreshesEnded();
        EXPECT_EQ(f.logout(), 0);
        if (row.how == cut::droppedTwice) {
          // The next session's calls of the owed pages are dropped too.
          const size_t calls = f.calls("getGroupMembers");
          login(2);
          EXPECT_GE(f.calls("getGroupMembers"), calls + kGroups);
          EXPECT_EQ(f.logout(), 0);
        }
        slowMemberCalls();
        break;
      case cut::settingsHeld: {
        login(1);
        m_calls = f.calls("getGroupMembers");
        settingsHold hold;
        ASSERT_TRUE(hold.take());
        m_asked = f.host.of(logic_cmd_getGroupMemList).size();
        ASSERT_TRUE(pages.ask());
        ASSERT_TRUE(f.host.waitFor(logic_cmd_getGroupMemList, m_asked + kGroups, kWaitMs));
        untilTheCall();
        f.logout();
        hold.letGo();
        break;
      }
      case cut::unreadThenKill: unreadThenKilled(); break;
    }
  }

  // A host process of its own signs the user in while the settings file
  // is held, so that its login cannot read the row; the file is free once
  // the session is synced, the host asks for the members, and the process
  // is killed at a member page call once the row names every group asked
  // for. (An ask is named soon after its answer, on the client's timer; a
  // refresh names its group itself before it begins. A kill in between
  // loses only an ask whose refresh never began.)
  void unreadThenKilled() {
    imtest::callRule held;
    held.held = true;
    worldServer().script().hold("login_im", held);
    const size_t logins = f.calls("login_im");
    childProcess host({IMTEST_CRASH_HOST, worldRoot(), worldServer().preLoginAddress(),
                       f.login_, kPassword, "members", pages.list()});
    ASSERT_TRUE(host.started());
    ASSERT_TRUE(f.waitCalls("login_im", logins + 1, kWaitMs));
    settingsHold hold;
    ASSERT_TRUE(hold.take());
    worldServer().script().clear("login_im");
    worldServer().script().letGo();
    ASSERT_TRUE(host.waitLine("synced", kWaitMs)) << host.last;
    hold.letGo();
    m_calls = f.calls("getGroupMembers");
    ASSERT_TRUE(host.tell("ask"));
    ASSERT_TRUE(host.waitLine("asked", kWaitMs)) << host.last;
    ASSERT_TRUE(imtest::waitUntil([&] { return pages.allNamedOwed(); }, kWaitMs));
    untilTheCall();
    host.kill9();
  }

  loginFlow f;
  memberPages pages{f, kGroups};
  int m_call = 1;
  size_t m_calls = 0;
  size_t m_asked = 0;
  size_t m_failed = 0;
};

TEST_P(membersPaid, TheNextLoginHasEveryGroupWholeWhenItTellsTheHostItIsSynced) {
  const cutRow& row = GetParam();
  cutShort(row);
  if (HasFatalFailure()) return;
  size_t total = 0;
  const size_t atTheEnd = pages.stored(total);
  ASSERT_EQ(total, static_cast<size_t>(kGroups * kPagesPerGroup));

  const size_t synced = pages.syncedNotices();
  clockOffset::advance(1000);
  ASSERT_EQ(f.login(9).code, 0);
  ASSERT_TRUE(imtest::waitUntil([&] { return pages.syncedNotices() > synced; }, kWaitMs));
  const size_t stored = pages.stored(total);
  std::printf(
      "member pages after %s (cut at member page call %d): %zu of %zu stored at the "
      "session's end, %zu when the next login told the host it was synced\n",
      row.name, m_call, atTheEnd, total, stored);
  EXPECT_EQ(stored, total);
  // Once the debt is paid the row goes (the client's timer writes it).
  EXPECT_TRUE(imtest::waitUntil([&] { return !f.hasRow(f.user, cfg_owedMembers); }, kWaitMs));
}

INSTANTIATE_TEST_SUITE_P(Cuts, membersPaid, ::testing::ValuesIn(kCuts),
                         [](const ::testing::TestParamInfo<cutRow>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace memberspaid
}  // namespace logintest

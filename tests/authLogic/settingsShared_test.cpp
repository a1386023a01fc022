// The settings file every process of a root shares, with real processes
// and real sign-ins: hosts of their own (settingsHost) sign in and out
// beside another process that holds "public/imsys.db" in short spells
// (settingsHolder). A logout leaves no ticket behind it (one the file did
// not take, held or full, is retried until it lands, and takes no ticket
// stored after it, nor lands from a forked child), a login by the stored
// ticket finds it, a login waits for the file once and never answers done
// without a session, the sub-server list is stored whole or not at all,
// and two users' logins and offline logins keep one offline-login
// identifier each.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/coreTestUtil.h"
#include "core/errCode.h"
#include "core/torvane.h"
#include "dbMgr/dbSysConfig/dbSysConfig.h"
#include "dbMgr/dbUtils.h"
#include "support/apServiceHandler.h"
#include "support/childProcess.h"
#include "support/loginWorld.h"

namespace logintest {
namespace {

using imsdk::dbSysConfig;

// A hang check far above every bound of the engine.
const int kAnswerMs = 120000;
// The holder's spells: each shorter than the engine's bound, with short
// gaps, so that every operation has to wait for it and can.
const char* const kSpellMs = "300";
const char* const kGapMs = "20";

// One host process; ask() sends a command and returns its answer line.
class hostProcess {
 public:
  hostProcess() : m_child({IMTEST_SETTINGS_HOST}) {}
  std::string ask(const std::string& line) {
    if (!m_child.tell(line) || !m_child.nextLine(kAnswerMs)) return "no answer";
    return m_child.lines.back();
  }
  void tell(const std::string& line) { m_child.tell(line); }
  bool signal(int sig) { return m_child.signal(sig); }
  std::string answer() { return m_child.nextLine(kAnswerMs) ? m_child.lines.back() : "none"; }
  // Exits through main's return; true when it ended.
  bool exit() {
    int status = 0;
    return m_child.tell("exit") && m_child.waitExit(kAnswerMs, &status);
  }

 private:
  imtest::childProcess m_child;
};

// Another process holding the settings file of root in spells from its
// making to its end.
class holderProcess {
 public:
  explicit holderProcess(const std::string& root, const std::string& spellMs = kSpellMs,
                         const std::string& gapMs = kGapMs)
      : m_child({IMTEST_SETTINGS_HOLDER, root, dbSysConfig::builtInPassPhrase(), spellMs,
                 gapMs}) {}
  bool holding() { return m_child.waitLine("holding", kAnswerMs); }
  ~holderProcess() {
    m_child.tell("stop");
    m_child.drain(kAnswerMs);
  }

 private:
  imtest::childProcess m_child;
};

// The rows of (user, type) in the settings file of root.
int64_t rowsOf(const std::string& root, int64_t user, int type) {
  imsdk::dbUtils db;
  const std::string file = root + "public/imsys.db";
  if (!db.open(file.c_str(), dbSysConfig::builtInPassPhrase().c_str())) return -1;
  imsdk::dbDataReader r = db.excuteQuery(
      ("select count(*) from sys_config where userID = " + std::to_string(user) +
       " and type = " + std::to_string(type))
          .c_str());
  int64 n = -1;
  if (r.read()) r.getColumnValue(0, n);
  return n;
}

// Waits (up to the hang check) until user has n ticket rows.
bool ticketRows(const std::string& root, int64_t user, int64_t n) {
  for (int waited = 0; waited < kAnswerMs; waited += 10) {
    if (rowsOf(root, user, imsdk::cfg_lastTicket) == n) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

std::string area() { return worldServer().preLoginAddress(); }

struct account {
  std::string login;
  int64_t id;
};

account newAccount(const char* what) {
  static int made = 0;
  account a;
  a.login = std::string("shared-") + what + "-" + std::to_string(getpid()) + "-" +
            std::to_string(++made);
  a.id = worldServer().addAccount(a.login, kPassword);
  return a;
}

std::string loggedIn(const account& a) { return "login 0 " + std::to_string(a.id); }
std::string byTicket(const account& a) { return "ticket 0 " + std::to_string(a.id); }

// The answer of a login by a's stored ticket (5) in a fresh process on
// root.
std::string ticketLoginOf(const std::string& root, const account& a) {
  hostProcess host;
  const std::string started = host.ask("init " + root);
  if (started != "init 1") return started;
  const std::string got = host.ask("ticket " + area() + " " + std::to_string(a.id));
  EXPECT_TRUE(host.exit());
  return got;
}

// host started on root and signed in as a with the password, the ticket
// stored (right after the login's answer).
void signIn(hostProcess& host, const std::string& root, const account& a) {
  ASSERT_EQ(host.ask("init " + root), "init 1");
  ASSERT_EQ(host.ask("login " + area() + " " + a.login + " " + kPassword), loggedIn(a));
  ASSERT_TRUE(ticketRows(root, a.id, 1));
}

// A process of its own signs a in and stops: the session's ticket stays
// stored.
void leaveATicket(const std::string& root, const account& a) {
  hostProcess first;
  ASSERT_NO_FATAL_FAILURE(signIn(first, root, a));
  ASSERT_EQ(first.ask("uninit"), "uninit");
  EXPECT_TRUE(first.exit());
}

// A logout while another process holds the file, then the process's exit:
// the ticket is gone from the file, and a copy of the file signs nobody in
// by ticket.
TEST(SharedSettings, ALogoutThenExitLeavesNoTicket) {
  RootDir root;
  const account a = newAccount("logout");
  {
    hostProcess host;
    ASSERT_NO_FATAL_FAILURE(signIn(host, root.path(), a));
    holderProcess holder(root.path());
    ASSERT_TRUE(holder.holding());
    EXPECT_EQ(host.ask("logout"), "logout 0");
    EXPECT_TRUE(host.exit());
  }
  EXPECT_EQ(rowsOf(root.path(), a.id, imsdk::cfg_lastTicket), 0);
  RootDir copy;
  ASSERT_EQ(mkdir((copy.path() + "public").c_str(), 0700), 0);
  {
    std::ifstream from(root.path() + "public/imsys.db", std::ios::binary);
    std::ofstream to(copy.path() + "public/imsys.db", std::ios::binary);
    to << from.rdbuf();
  }
  EXPECT_EQ(ticketLoginOf(copy.path(), a),
            "ticket " + std::to_string(imtest::apServiceHandler::kBadCredentials) + " 0");
}

// A logout while another process holds the file past the bound answers
// err_sdk_settingsFile, the ticket's removal owed; once the file is free
// the removal lands on the engine's own, the process still running and
// doing nothing more.
TEST(SharedSettings, ALogoutTheFileDidNotTakeIsRetriedUntilItLands) {
  RootDir root;
  const account a = newAccount("retried");
  hostProcess host;
  ASSERT_NO_FATAL_FAILURE(signIn(host, root.path(), a));
  {
    holderProcess holder(root.path(), std::to_string(kAnswerMs));  // one long spell
    ASSERT_TRUE(holder.holding());
    EXPECT_EQ(host.ask("logout"),
              "logout " + std::to_string(static_cast<int>(imsdk::err_sdk_settingsFile)));
  }
  EXPECT_TRUE(ticketRows(root.path(), a.id, 0));
  EXPECT_TRUE(host.exit());
}

// A session a stop left keeps its ticket; a login by it in a process of
// its own, while another process holds the file, finds it and signs in.
TEST(SharedSettings, ALoginByTicketWhileTheFileIsHeldSignsIn) {
  RootDir root;
  const account a = newAccount("ticket");
  ASSERT_NO_FATAL_FAILURE(leaveATicket(root.path(), a));
  holderProcess holder(root.path());
  ASSERT_TRUE(holder.holding());
  hostProcess next;
  ASSERT_EQ(next.ask("init " + root.path()), "init 1");
  EXPECT_EQ(next.ask("ticket " + area() + " " + std::to_string(a.id)), byTicket(a));
  EXPECT_TRUE(next.exit());
}

// Two users on one root, each round a fresh process per user signing in
// with the password, out, in offline and out, side by side while a third
// process holds the file: one offline-login identifier per user, and
// every offline login with the right password accepted.
TEST(SharedSettings, TwoUsersLoginsAndOfflineLoginsKeepOneIdentifierEach) {
  RootDir root;
  const account users[] = {newAccount("one"), newAccount("two")};
  {
    hostProcess maker;  // the settings file, before the holder opens it
    ASSERT_EQ(maker.ask("init " + root.path()), "init 1");
    EXPECT_TRUE(maker.exit());
  }
  std::unique_ptr<holderProcess> holder(new holderProcess(root.path()));
  ASSERT_TRUE(holder->holding());
  const int kRounds = 3;
  std::vector<std::string> refused;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // A process per user signs in and out; then another signs in offline
    // (a client signed out refuses an offline login).
    for (const char* kind : {"login", "offline"}) {
      hostProcess hosts[2];
      for (int h = 0; h < 2; ++h) ASSERT_EQ(hosts[h].ask("init " + root.path()), "init 1");
      for (int h = 0; h < 2; ++h) {
        const account& u = users[h];
        hosts[h].tell(kind == std::string("login")
                          ? "login " + area() + " " + u.login + " " + kPassword
                          : "offline " + std::to_string(u.id) + " " + kPassword);
      }
      for (int h = 0; h < 2; ++h) {
        const std::string got = hosts[h].answer();
        if (kind == std::string("login")) {
          EXPECT_EQ(got, loggedIn(users[h]));
          EXPECT_EQ(hosts[h].ask("logout"), "logout 0");
        } else if (got != "offline 0") {
          refused.push_back(got);
        }
      }
      for (hostProcess& host : hosts) EXPECT_TRUE(host.exit());
    }
  }
  EXPECT_EQ(refused, std::vector<std::string>());
  holder.reset();  // the file read below
  for (const account& u : users)
    EXPECT_EQ(rowsOf(root.path(), u.id, imsdk::cfg_localUserToken), 1) << u.login;
}

// What owes what to the settings file, and what a login waits for it.

const std::string kSettingsFile =
    std::to_string(static_cast<int>(imsdk::err_sdk_settingsFile));
// A hold of the file in one spell of ms, then none until the holder ends.
const std::string kNoMoreSpells = std::to_string(kAnswerMs);

// host signed in as a, then signed out while another process holds the
// file past the bound: the ticket's removal owed. whileHeld() runs before
// the hold ends.
template <class F>
void owingItsTicket(hostProcess& host, const std::string& root, const account& a,
                    F whileHeld) {
  ASSERT_NO_FATAL_FAILURE(signIn(host, root, a));
  holderProcess holder(root, kNoMoreSpells);
  ASSERT_TRUE(holder.holding());
  ASSERT_EQ(host.ask("logout"), "logout " + kSettingsFile);
  whileHeld();
}

// A removal owed by one process never takes the ticket a later sign-in of
// the same user by another process stored: that ticket still signs in.
TEST(SharedSettings, AnOwedRemovalLeavesALaterSignInsTicket) {
  RootDir root;
  const account a = newAccount("later");
  hostProcess first;
  // The owed removal stays owed while the other process signs in.
  ASSERT_NO_FATAL_FAILURE(
      owingItsTicket(first, root.path(), a, [&] { ASSERT_TRUE(first.signal(SIGSTOP)); }));
  {
    hostProcess second;
    ASSERT_NO_FATAL_FAILURE(signIn(second, root.path(), a));
    // The stop ends once the login's work is done: its ticket is stored.
    ASSERT_EQ(second.ask("uninit"), "uninit");
    EXPECT_TRUE(second.exit());
  }
  ASSERT_TRUE(first.signal(SIGCONT));
  // The owed removal lands: with the next write, at the latest.
  EXPECT_EQ(first.ask("remember " + std::to_string(a.id)), "remember 1");
  EXPECT_TRUE(first.exit());
  EXPECT_EQ(ticketLoginOf(root.path(), a), byTicket(a));
}

// A child the process forks takes none of its removals owed along: its
// exit leaves the ticket its parent stored since.
TEST(SharedSettings, AForkedChildsExitLandsNoRemovalOfItsParent) {
  RootDir root;
  const account a = newAccount("fork");
  hostProcess host;
  ASSERT_NO_FATAL_FAILURE(owingItsTicket(host, root.path(), a, [&] {
    ASSERT_EQ(host.ask("uninit"), "uninit");  // its last tries do not land
    ASSERT_EQ(host.ask("fork"), "fork");
  }));
  ASSERT_EQ(host.ask("init " + root.path()), "init 2");
  ASSERT_EQ(host.ask("login " + area() + " " + a.login + " " + kPassword), loggedIn(a));
  ASSERT_EQ(host.ask("uninit"), "uninit");
  ASSERT_EQ(host.ask("forkexit"), "forkexit 0");
  EXPECT_EQ(rowsOf(root.path(), a.id, imsdk::cfg_lastTicket), 1);
  EXPECT_TRUE(host.exit());
  EXPECT_EQ(ticketLoginOf(root.path(), a), byTicket(a));
}

// A removal the file had no room for (its size limit reached, as on a
// full disk) is owed like a held one: once there is room, the stop lands
// it.
TEST(SharedSettings, ARemovalRefusedForWantOfRoomLandsOnceThereIsRoom) {
  RootDir root;
  const account a = newAccount("room");
  hostProcess host;
  ASSERT_NO_FATAL_FAILURE(signIn(host, root.path(), a));
  ASSERT_EQ(host.ask("room 0"), "room 0");
  EXPECT_EQ(host.ask("logout"), "logout " + kSettingsFile);
  ASSERT_EQ(host.ask("room off"), "room off");
  ASSERT_EQ(host.ask("uninit"), "uninit");
  EXPECT_EQ(rowsOf(root.path(), a.id, imsdk::cfg_lastTicket), 0);
  EXPECT_TRUE(host.exit());
}

// A login by the stored ticket while another process holds the file: it
// signs in, or it is answered err_sdk_settingsFile - never done without a
// session.
TEST(SharedSettings, ALoginByTicketWithTheFileHeldIsNeverDoneWithoutASession) {
  RootDir root;
  const account a = newAccount("held-ticket");
  ASSERT_NO_FATAL_FAILURE(leaveATicket(root.path(), a));
  hostProcess next;
  ASSERT_EQ(next.ask("init " + root.path()), "init 1");
  holderProcess holder(root.path(), "5000", kNoMoreSpells);
  ASSERT_TRUE(holder.holding());
  const std::string got = next.ask("ticket " + area() + " " + std::to_string(a.id));
  EXPECT_TRUE(got == byTicket(a) || got == "ticket " + kSettingsFile + " 0") << got;
  EXPECT_TRUE(next.exit());
}

// A password login while another process holds the file for longer than
// the bound goes on without the file, as the reference says: signed in
// (how long its answer took is a figure of the answer-time run below, not
// asserted). What the session stores after the answer has a bound of its
// own: the file held 1.5 s (past the answer's bound, within the next), the
// ticket and the offline-login identifier are stored.
TEST(SharedSettings, APasswordLoginWithTheFileHeldGoesOnAndStoresItsSessionOnceFree) {
  RootDir root;
  const account a = newAccount("held-login");
  hostProcess host;
  ASSERT_EQ(host.ask("init " + root.path()), "init 1");
  {
    holderProcess holder(root.path(), "1500", kNoMoreSpells);
    ASSERT_TRUE(holder.holding());
    EXPECT_EQ(host.ask("login " + area() + " " + a.login + " " + kPassword), loggedIn(a));
    ASSERT_EQ(host.ask("uninit"), "uninit");
  }
  EXPECT_EQ(rowsOf(root.path(), a.id, imsdk::cfg_lastTicket), 1);
  EXPECT_EQ(rowsOf(root.path(), a.id, imsdk::cfg_localUserToken), 1);
  EXPECT_TRUE(host.exit());
}

// A sub-server list of two entries while another process holds the file
// past the bound: both stored and answered 1, or neither and answered 0.
TEST(SharedSettings, ASubServerListIsStoredWholeOrNotAtAll) {
  RootDir root;
  hostProcess host;
  ASSERT_EQ(host.ask("init " + root.path()), "init 1");
  std::string got;
  {
    holderProcess holder(root.path(), "1500", kNoMoreSpells);
    ASSERT_TRUE(holder.holding());
    got = host.ask("subservers 501 502");
  }
  const int64_t first = rowsOf(root.path(), 501, cfg_subserverInfo);
  const int64_t second = rowsOf(root.path(), 502, cfg_subserverInfo);
  EXPECT_TRUE((got == "subservers 1" && first == 1 && second == 1) ||
              (got == "subservers 0" && first == 0 && second == 0))
      << got << ": " << first << ", " << second;
  EXPECT_TRUE(host.exit());
}

}  // namespace
}  // namespace logintest

namespace logintest {
namespace {

// rowsOf, read again while another process holds the file.
int64_t rowsNow(const std::string& root, int64_t user, int type) {
  for (;;) {
    const int64_t n = rowsOf(root, user, type);
    if (n >= 0) return n;
  }
}

// The figures of the settings file shared by two hosts of two users, and
// by a third process holding it in spells: over rounds of a password
// login and logout (then the process's exit), a login and a stop, a login
// by the stored ticket in a fresh process and an offline login in another,
// for both users side by side - the tickets a logout left, the extra
// offline-login identifiers, the offline logins and the logins by ticket
// refused. Not run by the suite: `authLogic_tests
// --gtest_also_run_disabled_tests --gtest_filter=*Figures*`.
TEST(SharedSettings, DISABLED_Figures) {
  const int kRounds = 10;
  for (bool held : {false, true}) {
    RootDir root;
    const account users[] = {newAccount("fig-one"), newAccount("fig-two")};
    {
      hostProcess maker;
      ASSERT_EQ(maker.ask("init " + root.path()), "init 1");
      EXPECT_TRUE(maker.exit());
    }
    std::unique_ptr<holderProcess> holder;
    if (held) {
      holder.reset(new holderProcess(root.path()));
      ASSERT_TRUE(holder->holding());
    }
    int logouts = 0, ticketsLeft = 0, offline = 0, offlineRefused = 0, byTicket = 0,
        byTicketRefused = 0;
    for (int round = 0; round < kRounds; ++round) {
      // Each step a fresh process per user, both users side by side.
      const std::vector<std::vector<std::string>> steps = {
          {"login", "logout"}, {"login", "uninit"}, {"ticket", "logout"}, {"offline"}};
      for (const std::vector<std::string>& step : steps) {
        hostProcess hosts[2];
        for (int h = 0; h < 2; ++h) hosts[h].ask("init " + root.path());
        for (const std::string& what : step) {
          for (int h = 0; h < 2; ++h) {
            const account& u = users[h];
            if (what == "login")
              hosts[h].tell("login " + area() + " " + u.login + " " + kPassword);
            if (what == "ticket")
              hosts[h].tell("ticket " + area() + " " + std::to_string(u.id));
            if (what == "offline")
              hosts[h].tell("offline " + std::to_string(u.id) + " " + kPassword);
            if (what == "logout" || what == "uninit") hosts[h].tell(what);
          }
          for (hostProcess& host : hosts) {
            const std::string got = host.answer();
            if (what == "ticket") byTicketRefused += got.rfind("ticket 0 ", 0) != 0 ? 1 : 0;
            if (what == "offline") offlineRefused += got != "offline 0" ? 1 : 0;
          }
          if (what == "ticket") byTicket += 2;
          if (what == "offline") offline += 2;
        }
        for (hostProcess& host : hosts) host.exit();
        if (step.back() == "logout" && step.front() == "login") {
          logouts += 2;
          for (const account& u : users)
            ticketsLeft += static_cast<int>(rowsNow(root.path(), u.id, imsdk::cfg_lastTicket));
        }
      }
    }
    holder.reset();
    int extraRows = 0;
    for (const account& u : users)
      extraRows += static_cast<int>(rowsNow(root.path(), u.id, imsdk::cfg_localUserToken)) - 1;
    printf(
        "figures %s: tickets left %d of %d logouts, extra identifier rows %d, offline "
        "logins refused %d of %d, logins by ticket refused %d of %d\n",
        held ? "three processes (a holder)" : "two processes", ticketsLeft, logouts, extraRows,
        offlineRefused, offline, byTicketRefused, byTicket);
  }
}

// The answer times of a login while another process holds the settings
// file, as the host sees them: a password login (2) and a login by the
// stored ticket (5), with the file free, held 1.5 s and held 5 s from just
// before the login, the median of a few rounds each. Not run by the suite:
// `authLogic_tests --gtest_also_run_disabled_tests
// --gtest_filter=*AnswerTimes*`.
TEST(SharedSettings, DISABLED_LoginAnswerTimes) {
  const int kRounds = 5;
  for (const char* held : {"0", "1500", "5000"}) {
    for (const char* kind : {"login", "ticket"}) {
      std::vector<long long> times;
      std::vector<std::string> answers;
      for (int round = 0; round < kRounds; ++round) {
        RootDir root;
        const account a = newAccount("times");
        ASSERT_NO_FATAL_FAILURE(leaveATicket(root.path(), a));
        hostProcess host;
        ASSERT_EQ(host.ask("init " + root.path()), "init 1");
        std::unique_ptr<holderProcess> holder;
        if (std::string(held) != "0") {
          holder.reset(new holderProcess(root.path(), held, kNoMoreSpells));
          ASSERT_TRUE(holder->holding());
        }
        const auto start = std::chrono::steady_clock::now();
        const std::string got = host.ask(
            std::string(kind) == "login" ? "login " + area() + " " + a.login + " " + kPassword
                                         : "ticket " + area() + " " + std::to_string(a.id));
        times.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count());
        // The code, and whether the answer names a user (a session).
        const size_t user = got.rfind(' ');
        answers.push_back(got.substr(0, user) +
                          (user != std::string::npos && got.substr(user + 1) != "0"
                               ? " signed in"
                               : " no session"));
        holder.reset();
        EXPECT_TRUE(host.exit());
      }
      std::vector<long long> sorted = times;
      std::sort(sorted.begin(), sorted.end());
      std::string each, said;
      for (long long t : times) each += " " + std::to_string(t);
      for (const std::string& answer : answers) said += " [" + answer + "]";
      printf("answer times: %s held %s ms: median %lld ms (%s ms), answers%s\n", kind, held,
             sorted[sorted.size() / 2], each.c_str() + 1, said.c_str());
    }
  }
}

}  // namespace
}  // namespace logintest

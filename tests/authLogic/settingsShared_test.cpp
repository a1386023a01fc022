// The settings file every process of a root shares, with real processes
// and real sign-ins: hosts of their own (settingsHost) sign in and out
// beside another process that holds "public/imsys.db" in short spells
// (settingsHolder). A logout leaves no ticket behind it (one the file did
// not take is retried until it lands), a login by the stored ticket finds
// it, and two users' logins and offline logins keep one offline-login
// identifier each.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/coreTestUtil.h"
#include "core/errCode.h"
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
  explicit holderProcess(const std::string& root, const std::string& spellMs = kSpellMs)
      : m_child({IMTEST_SETTINGS_HOLDER, root, dbSysConfig::builtInPassPhrase(), spellMs,
                 kGapMs}) {}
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

// host started on root and signed in as a with the password, the ticket
// stored (right after the login's answer).
void signIn(hostProcess& host, const std::string& root, const account& a) {
  ASSERT_EQ(host.ask("init " + root), "init 1");
  ASSERT_EQ(host.ask("login " + area() + " " + a.login + " " + kPassword), loggedIn(a));
  ASSERT_TRUE(ticketRows(root, a.id, 1));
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
  hostProcess other;
  ASSERT_EQ(other.ask("init " + copy.path()), "init 1");
  EXPECT_EQ(other.ask("ticket " + area() + " " + std::to_string(a.id)),
            "ticket " + std::to_string(imtest::apServiceHandler::kBadCredentials));
  EXPECT_TRUE(other.exit());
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
  {
    hostProcess first;
    ASSERT_NO_FATAL_FAILURE(signIn(first, root.path(), a));
    ASSERT_EQ(first.ask("uninit"), "uninit");
    EXPECT_TRUE(first.exit());
  }
  holderProcess holder(root.path());
  ASSERT_TRUE(holder.holding());
  hostProcess next;
  ASSERT_EQ(next.ask("init " + root.path()), "init 1");
  EXPECT_EQ(next.ask("ticket " + area() + " " + std::to_string(a.id)), "ticket 0");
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
            if (what == "ticket") byTicketRefused += got != "ticket 0" ? 1 : 0;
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

}  // namespace
}  // namespace logintest

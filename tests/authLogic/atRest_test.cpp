// At rest, a user's data is that user's alone: a whole session of a host of
// its own (atRestHost: remembered login and proxy stored, a login, a text,
// a logout, uninitClient) leaves no file or folder under its root with a
// group or other bit, whatever the umask; what an earlier build left wider
// is narrowed by the next session; and the settings file moves to a
// deployment's own phrase while the one written under the built-in phrase
// keeps opening.
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/coreTestUtil.h"
#include "dbMgr/dbSysConfig/dbSysConfig.h"
#include "dbMgr/dbUtils.h"
#include "support/childProcess.h"
#include "support/loginWorld.h"
#include "support/todaysLog.h"

namespace logintest {
namespace {

using imsdk::dbSysConfig;
using imsdk::dbUtils;

const int kSessionMs = 120000;

// Every file and folder under root (root itself not), with its bits.
struct entry {
  std::string path;
  unsigned mode;
  bool folder;
};
std::vector<entry>* g_walked = nullptr;

std::vector<entry> under(const std::string& root) {
  std::vector<entry> all;
  g_walked = &all;
  nftw(
      root.c_str(),
      [](const char* path, const struct stat* st, int kind, FTW* at) {
        if (at->level > 0 && kind != FTW_SL)
          g_walked->push_back({path, st->st_mode & 07777u, kind == FTW_D});
        return 0;
      },
      16, FTW_PHYS);
  g_walked = nullptr;
  return all;
}

// The entries under root with a group or other bit, as "path mode".
std::vector<std::string> widerThanTheUser(const std::string& root) {
  std::vector<std::string> wider;
  for (const entry& e : under(root)) {
    char mode[8];
    snprintf(mode, sizeof(mode), "%04o", e.mode);
    if ((e.mode & 077) != 0) wider.push_back(e.path + " " + mode);
  }
  return wider;
}

// Gives every file 0644 and every folder 0755 under root, as an earlier
// build left them.
void widenAsEarlierBuilds(const std::string& root) {
  for (const entry& e : under(root)) chmod(e.path.c_str(), e.folder ? 0755 : 0644);
}

class atRestSession {
 public:
  atRestSession()
      : m_login("atrest-" + std::to_string(getpid()) + "-" + std::to_string(++s_accounts)),
        m_user(worldServer().addAccount(m_login, kPassword)),
        m_peer(worldServer().addAccount(m_login + "-peer", kPassword)) {}

  // One whole session of atRestHost under the umask mask (octal text);
  // "done", or the step it stopped at.
  std::string run(const char* mask) {
    imtest::childProcess host({IMTEST_AT_REST_HOST, root.path(),
                               worldServer().preLoginAddress(), m_login, kPassword,
                               std::to_string(m_peer), mask});
    if (!host.started()) return "not started";
    if (host.waitLine("done", kSessionMs)) return "done";
    return host.last.empty() ? "no answer" : host.last;
  }
  std::string user() const { return root.path() + std::to_string(m_user) + "/"; }
  std::string settings() const { return root.path() + "public/imsys.db"; }

  RootDir root;

 private:
  static int s_accounts;
  std::string m_login;
  int64_t m_user;
  int64_t m_peer;
};
int atRestSession::s_accounts = 0;

// The rows of the settings file under phrase, -1 when it does not open
// under it.
int64_t settingsRows(const std::string& file, const std::string& phrase) {
  dbUtils db;
  if (!db.open(file.c_str(), phrase.c_str())) return -1;
  imsdk::dbDataReader r = db.excuteQuery("select count(*) from sys_config");
  int64 n = -1;
  if (r.read()) r.getColumnValue(0, n);
  return r.ok() ? n : -1;
}

struct umaskCase {
  const char* name;
  const char* mask;
};

class atRestUnderUmask : public ::testing::TestWithParam<umaskCase> {};

TEST_P(atRestUnderUmask, AWholeSessionLeavesNothingWiderThanTheUser) {
  atRestSession s;
  ASSERT_EQ(s.run(GetParam().mask), "done");
  // What the session wrote, among the rest.
  for (const std::string& made :
       {s.settings(), imtest::todaysLog(s.root.path()), s.user() + "pk.db",
        s.user() + "db/imuser.db", s.user() + "db/imsg.db", s.user() + "image"})
    EXPECT_EQ(access(made.c_str(), F_OK), 0) << made;
  EXPECT_EQ(widerThanTheUser(s.root.path()), std::vector<std::string>());
}

const umaskCase kMasks[] = {{"Umask022", "022"}, {"Umask000", "000"}};
INSTANTIATE_TEST_SUITE_P(Masks, atRestUnderUmask, ::testing::ValuesIn(kMasks),
                         [](const ::testing::TestParamInfo<umaskCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(atRest, WhatAnEarlierBuildLeftWiderIsNarrowedByTheNextSession) {
  atRestSession s;
  ASSERT_EQ(s.run("022"), "done");
  widenAsEarlierBuilds(s.root.path());
  ASSERT_FALSE(widerThanTheUser(s.root.path()).empty());
  ASSERT_EQ(s.run("022"), "done");
  EXPECT_EQ(widerThanTheUser(s.root.path()), std::vector<std::string>());
}

// A deployment's phrase, given in the key file of "public/", takes over the
// settings file written under the built-in one: the next session finds
// what the first stored and leaves the file under the deployment's phrase.
TEST(atRest, TheSettingsFileMovesToTheDeploymentsPhrase) {
  atRestSession s;
  ASSERT_EQ(s.run("022"), "done");
  const std::string builtIn = dbSysConfig::builtInPassPhrase();
  const int64_t stored = settingsRows(s.settings(), builtIn);
  ASSERT_GT(stored, 0);
  std::FILE* key = std::fopen((s.root.path() + dbSysConfig::kKeyFile).c_str(), "w");
  ASSERT_NE(key, nullptr);
  std::fputs("a deployment's own phrase\n", key);
  std::fclose(key);
  ASSERT_EQ(s.run("022"), "done");
  EXPECT_EQ(settingsRows(s.settings(), builtIn), -1);
  EXPECT_GE(settingsRows(s.settings(), "a deployment's own phrase"), stored);
  EXPECT_EQ(widerThanTheUser(s.root.path()), std::vector<std::string>());
}

}  // namespace
}  // namespace logintest

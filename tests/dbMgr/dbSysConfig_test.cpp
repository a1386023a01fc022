// Settings store: the process-wide sys_config table in "public/imsys.db",
// its pass-phrase setting (the deployment's key file), unique (userID,
// type) rows under concurrent sets, the removal of a row and a diagnostic
// print that never shows secrets.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "common/ownerOnly.h"
#include "core/CLockHelper.h"
#include "dbMgr/dbSysConfig/dbSysConfig.h"
#include "storeTestSupport.h"

using namespace imsdk;

namespace {

class SysConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(mkdir(dir.file("public").c_str(), 0700), 0); }
  std::string root() const { return dir.path() + "/"; }
  int64_t rows(const std::string& where) {
    dbUtils db;
    EXPECT_TRUE(
        db.open(dir.file("public/imsys.db").c_str(), dbSysConfig::passPhrase(root()).c_str()));
    return dbtest::rowCount(db, "sys_config where " + where);
  }
  // Whether the store reads its file.
  static bool opens(dbSysConfig& cfg) {
    std::vector<st_dbSysConfigBean> all;
    return cfg.getAllSysConfigs(all) == 1;
  }
  static st_dbSysConfigBean row(int64 user, int8 type, const std::string& value) {
    st_dbSysConfigBean r;
    r.userID = user;
    r.type = type;
    r.value = value;
    return r;
  }
  dbtest::TempDir dir;
};

TEST_F(SysConfigTest, SetGetAndFind) {
  dbSysConfig cfg(root());
  ASSERT_TRUE(opens(cfg));
  struct Case {
    int64 user;
    int8 type;
    std::string value;
  } cases[] = {
      {0, 4, "first"},         {0, 4, "it's {\"a\":\"b\"}"}, {7, 4, "user seven"},
      {7, 122, "server list"}, {0, 125, "p1 ' \" %s"},       {0, 9, std::string(2000, 'x')},
  };
  for (const Case& c : cases) {
    st_dbSysConfigBean r = row(c.user, c.type, c.value);
    ASSERT_TRUE(cfg.request(eSetData, &r, nullptr)) << int(c.type);
  }
  EXPECT_EQ(rows("1"), 5);
  EXPECT_EQ(rows("type = 4"), 2);  // one per user
  EXPECT_EQ(rows("type = 122 and userID = 7"), 1);

  st_dbSysConfigBean got;
  std::vector<int64> key = {0, 4};
  ASSERT_TRUE(cfg.request(eGetData, &got, &key));
  EXPECT_EQ(got.value, "it's {\"a\":\"b\"}");
  key = {0, 125};
  ASSERT_TRUE(cfg.request(eGetData, &got, &key));
  EXPECT_EQ(got.type, 125);
  EXPECT_EQ(got.value, "p1 ' \" %s");
  EXPECT_TRUE(cfg.request(eIsFindSysConfig, nullptr, &key));

  st_dbSysConfigBean untouched = row(1, 1, "unchanged");
  key = {3, 4};
  EXPECT_TRUE(cfg.request(eGetData, &untouched, &key));
  EXPECT_EQ(untouched.value, "unchanged");
  EXPECT_EQ(untouched.userID, 1);
  EXPECT_FALSE(cfg.request(eIsFindSysConfig, nullptr, &key));
  std::vector<int64> shortKey = {0};
  EXPECT_FALSE(cfg.request(eGetData, &got, &shortKey));
  EXPECT_FALSE(cfg.request(eIsFindSysConfig, nullptr, &shortKey));

  std::vector<st_dbSysConfigBean> all;
  ASSERT_TRUE(cfg.request(eGetAllDatas, &all, nullptr));
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0].userID, 0);
  EXPECT_EQ(all[0].type, 4);
  EXPECT_EQ(all[1].userID, 7);
  EXPECT_EQ(all[4].value, std::string(2000, 'x'));
}

TEST_F(SysConfigTest, ConcurrentSetsLeaveOneRowPerPair) {
  dbSysConfig cfg(root());
  ASSERT_TRUE(opens(cfg));
  // Every thread sets the same new pairs in the same order, so that they
  // race on each pair's first insert.
  const int kThreads = 6, kPairs = 40;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&cfg, t] {
      for (int i = 0; i < kPairs; ++i)
        cfg.setSysConfig(row(i, static_cast<int8>(i % 3), "t" + std::to_string(t)));
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(rows("1"), kPairs);
  EXPECT_EQ(
      rows(
          "rowid in (select max(rowid) from sys_config group by userID, type having count(*) > 1)"),
      0);
}

TEST_F(SysConfigTest, PrintMasksSecretTypes) {
  dbSysConfig cfg(root());
  for (int type : {1, 2, 122, 124, 125})
    cfg.setSysConfig(row(0, static_cast<int8>(type), "secret-" + std::to_string(type)));
  cfg.setSysConfig(row(5, 4, "visible"));
  FILE* out = tmpfile();
  ASSERT_NE(out, nullptr);
  cfg.print(out);
  rewind(out);
  std::string text;
  char buf[256];
  while (fgets(buf, sizeof(buf), out) != nullptr) text += buf;
  fclose(out);
  EXPECT_EQ(text.find("secret-"), std::string::npos) << text;
  EXPECT_TRUE(dbtest::contains(text, "**** 0: 122 , ******\n")) << text;
  EXPECT_TRUE(dbtest::contains(text, "**** 5: 4 , visible\n")) << text;
  EXPECT_EQ(text.rfind("========================print start=========================\n", 0),
            0u);
  EXPECT_TRUE(dbtest::contains(
      text, "========================print finish=========================\n"));
  for (int type : {0, 3, 4, 121, 123, 126})
    EXPECT_FALSE(dbSysConfig::isSecretType(type)) << type;
}

// The engine's own rows under their names: the secrets among them are
// the ticket, the offline-login identifier and its verifier.
TEST_F(SysConfigTest, TheEnginesOwnRowsByName) {
  const struct {
    int type;
    int number;
    bool secret;
  } rows[] = {
      {cfg_mainSrvAddr, 120, false},   {cfg_subSrvAddr, 121, false},
      {cfg_lastTicket, 122, true},     {cfg_lastPreLoginport, 123, false},
      {cfg_localUserToken, 124, true}, {cfg_p1ForofflineLogin, 125, true},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(r.type, r.number);
    EXPECT_EQ(dbSysConfig::isSecretType(r.type), r.secret) << r.number;
  }
}

// The phrase of the settings file is a setting: the built-in default (33
// printable characters) until the deployment's key file gives its own.
TEST_F(SysConfigTest, PassPhraseIsTheKeyFilesElseTheBuiltInOne) {
  const std::string def = dbSysConfig::builtInPassPhrase();
  ASSERT_EQ(def.size(), 33u);
  for (char c : def) EXPECT_TRUE(std::isgraph(static_cast<unsigned char>(c))) << c;
  EXPECT_EQ(dbSysConfig::passPhrase(root()), def);
  const struct {
    const char* name;
    std::string text;
    std::string phrase;
  } cases[] = {
      {"a line", "deployment phrase\n", "deployment phrase"},
      {"without a line break", "deployment phrase", "deployment phrase"},
      {"a Windows line and more", "deployment phrase\r\nignored\n", "deployment phrase"},
      {"trailing blanks", "deployment phrase \t \r\n", "deployment phrase"},
      {"the longest phrase", std::string(1024, 'p') + "\n", std::string(1024, 'p')},
      // Blanks go before the length is judged, however many and with no
      // line end after them.
      {"the longest phrase, many blanks and no line end",
       std::string(1024, 'p') + std::string(200, ' '), std::string(1024, 'p')},
      // Refused: an empty text, never the built-in phrase nor an empty one.
      {"an empty file", "", ""},
      {"an empty first line", "\nsecond\n", ""},
      {"blanks only", "  \t\r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dbtest::writeFile(dir.file(dbSysConfig::kKeyFile), c.text);
    ASSERT_EQ(chmod(dir.file(dbSysConfig::kKeyFile).c_str(), 0644), 0);
    EXPECT_EQ(dbSysConfig::passPhrase(root()), c.phrase);
    // The key file is the user's alone once read.
    EXPECT_EQ(dbtest::modeOf(dir.file(dbSysConfig::kKeyFile)), 0600u);
  }
}

// A file is written under the phrase of its root; one written under the
// built-in phrase keeps opening once the deployment gives its own, moving
// to it in place at that open; a file under another phrase does not open
// and stays as it was.
TEST_F(SysConfigTest, SettingsFileUnderTheDeploymentsPhrase) {
  const std::string file = dir.file("public/imsys.db");
  const std::string def = dbSysConfig::builtInPassPhrase();
  const auto readsUnder = [&](const std::string& phrase) {
    dbUtils check;
    return check.open(file.c_str(), phrase.c_str()) &&
           dbtest::scalar(check, "select value from sys_config where type = 4") == "kept";
  };
  {
    dbSysConfig builtIn(root());
    ASSERT_EQ(builtIn.setSysConfig(row(0, 4, "kept")), 1);
  }
  // Encrypted: unreadable without its phrase.
  EXPECT_TRUE(
      dbtest::contains(dbtest::plainQuery(file, "select 1 from sqlite_master"), "<error"));
  EXPECT_TRUE(readsUnder(def));
  dbtest::writeFile(dir.file(dbSysConfig::kKeyFile), "deployment phrase\n");
  {
    dbSysConfig moved(root());
    ASSERT_TRUE(opens(moved));
    st_dbSysConfigBean got;
    EXPECT_EQ(moved.getSysConfig(0, 4, got), 1);
    EXPECT_EQ(got.value, "kept");
    EXPECT_EQ(moved.setSysConfig(row(0, 5, "after")), 1);
  }
  EXPECT_TRUE(readsUnder("deployment phrase"));
  EXPECT_FALSE(readsUnder(def));
  {
    dbSysConfig again(root());  // no second re-key: it opens as it is
    st_dbSysConfigBean got;
    EXPECT_EQ(again.getSysConfig(0, 5, got), 1);
    EXPECT_EQ(got.value, "after");
  }

  dbtest::writeFile(dir.file(dbSysConfig::kKeyFile), "another phrase\n");
  {
    dbSysConfig wrong(root());
    EXPECT_FALSE(opens(wrong));  // a wrong phrase leaves no connection
    EXPECT_EQ(wrong.setSysConfig(row(0, 4, "x")), 0);
  }
  EXPECT_TRUE(readsUnder("deployment phrase"));

  // A root of its own: its new file is written under its key file's phrase.
  dbtest::TempDir other;
  ASSERT_EQ(mkdir(other.file("public").c_str(), 0700), 0);
  dbtest::writeFile(other.file(dbSysConfig::kKeyFile), "third phrase");
  {
    dbSysConfig fresh(other.path() + "/");
    EXPECT_EQ(fresh.setSysConfig(row(0, 4, "y")), 1);
  }
  dbUtils check;
  ASSERT_TRUE(check.open(other.file("public/imsys.db").c_str(), "third phrase"));
  EXPECT_EQ(dbtest::scalar(check, "select value from sys_config"), "y");
}

TEST_F(SysConfigTest, DeleteRemovesOnePair) {
  dbSysConfig cfg(root());
  for (int64 user : {7, 8}) ASSERT_EQ(cfg.setSysConfig(row(user, 122, "ticket")), 1);
  ASSERT_EQ(cfg.setSysConfig(row(7, 124, "guid")), 1);
  std::vector<int64> key = {7, 122};
  EXPECT_TRUE(cfg.request(eDeleteData, nullptr, &key));
  EXPECT_EQ(rows("userID = 7 and type = 122"), 0);
  EXPECT_EQ(rows("1"), 2);
  // Nothing left to remove is no failure; a short key is.
  EXPECT_TRUE(cfg.request(eDeleteData, nullptr, &key));
  std::vector<int64> shortKey = {7};
  EXPECT_FALSE(cfg.request(eDeleteData, nullptr, &shortKey));
}

TEST_F(SysConfigTest, FileThatCannotBeOpened) {
  dbSysConfig cfg(dir.file("missing") + "/");
  EXPECT_FALSE(opens(cfg));
  st_dbSysConfigBean r = row(0, 4, "v");
  std::vector<int64> key = {0, 4};
  std::vector<st_dbSysConfigBean> all;
  EXPECT_FALSE(cfg.request(eSetData, &r, nullptr));
  EXPECT_FALSE(cfg.request(eInsertData, &r, nullptr));
  EXPECT_FALSE(cfg.request(eUpdateData, &r, nullptr));
  EXPECT_FALSE(cfg.request(eGetData, &r, &key));
  EXPECT_FALSE(cfg.request(eIsFindSysConfig, nullptr, &key));
  EXPECT_FALSE(cfg.request(eGetAllDatas, &all, nullptr));
  EXPECT_TRUE(all.empty());
}

}  // namespace

namespace {

// A key file the deployment did not mean: made at path (the key file's).
struct badKeyFile {
  const char* name;
  bool (*make)(const std::string& path, const std::string& outside);
};

bool writeKey(const std::string& path, const std::string& text) {
  dbtest::writeFile(path, text);
  return dbtest::fileExists(path);
}

const badKeyFile kBadKeyFiles[] = {
    {"starting with NUL",
     [](const std::string& p, const std::string&) {
       return writeKey(p, std::string("\0deployment phrase\n", 19));
     }},
    {"holding a NUL",
     [](const std::string& p, const std::string&) {
       return writeKey(p, std::string("deploy\0ment phrase\n", 20));
     }},
    {"holding another control character",
     [](const std::string& p, const std::string&) { return writeKey(p, "deploy\x1bment\n"); }},
    {"empty", [](const std::string& p, const std::string&) { return writeKey(p, ""); }},
    {"blanks only",
     [](const std::string& p, const std::string&) { return writeKey(p, " \t\n"); }},
    {"a line over the bound",
     [](const std::string& p, const std::string&) {
       return writeKey(p, std::string(1025, 'p') + "\n");
     }},
    {"a megabyte without a line break",
     [](const std::string& p, const std::string&) {
       return writeKey(p, std::string(1 << 20, 'p'));
     }},
    {"a folder",
     [](const std::string& p, const std::string&) { return mkdir(p.c_str(), 0700) == 0; }},
    {"a link to a good key file",
     [](const std::string& p, const std::string& out) {
       return writeKey(out + "/key", "deployment phrase\n") &&
              symlink((out + "/key").c_str(), p.c_str()) == 0;
     }},
    {"a link to /dev/zero",
     [](const std::string& p, const std::string&) {
       return symlink("/dev/zero", p.c_str()) == 0;
     }},
    {"a dangling link",
     [](const std::string& p, const std::string& out) {
       return symlink((out + "/none").c_str(), p.c_str()) == 0;
     }},
    {"a FIFO",
     [](const std::string& p, const std::string&) { return mkfifo(p.c_str(), 0600) == 0; }},
    // Unreadable to the user: as root, a file of another account.
    {"unreadable",
     [](const std::string& p, const std::string&) {
       if (!writeKey(p, "deployment phrase\n") || chmod(p.c_str(), 0) != 0) return false;
       return geteuid() != 0 || chown(p.c_str(), 65534, 65534) == 0;
     }},
};

}  // namespace

// A key file that cannot be used is refused: the settings file is neither
// opened nor re-keyed under it, never becomes plain, and keeps every row
// written before.
TEST_F(SysConfigTest, AKeyFileThatCannotBeUsedIsRefused) {
  const std::string file = dir.file("public/imsys.db");
  const std::string key = dir.file(dbSysConfig::kKeyFile);
  dbtest::writeFile(key, "deployment phrase\n");
  {
    dbSysConfig first(root());
    ASSERT_EQ(first.setSysConfig(row(0, 4, "kept")), 1);
  }
  for (const badKeyFile& c : kBadKeyFiles) {
    SCOPED_TRACE(c.name);
    dbtest::TempDir outside;
    rmdir(key.c_str());
    unlink(key.c_str());
    ASSERT_TRUE(c.make(key, outside.path()));
    std::string phrase, why;
    EXPECT_EQ(dbSysConfig::readKeyFile(root(), phrase, why), dbSysConfig::key_refused);
    EXPECT_TRUE(phrase.empty());
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(dbSysConfig::passPhrase(root()), "");
    {
      dbSysConfig refused(root());
      EXPECT_FALSE(opens(refused));
      EXPECT_EQ(refused.setSysConfig(row(0, 5, "lost")), 0);
    }
    EXPECT_TRUE(
        dbtest::contains(dbtest::plainQuery(file, "select 1 from sqlite_master"), "<error"));
    dbUtils check;
    ASSERT_TRUE(check.open(file.c_str(), "deployment phrase"));
    EXPECT_EQ(dbtest::scalar(check, "select value from sys_config where type = 4"), "kept");
  }
  unlink(key.c_str());
  rmdir(key.c_str());
}

// No re-key leaves a file plain: an empty or missing phrase is refused.
TEST_F(SysConfigTest, NoReKeyToAnEmptyPhrase) {
  const std::string file = dir.file("public/plain-check.db");
  dbUtils db;
  ASSERT_TRUE(db.open(file.c_str(), "a phrase"));
  ASSERT_TRUE(db.excuteNonQuery("create table t(x)"));
  EXPECT_FALSE(db.rekey(""));
  EXPECT_FALSE(db.rekey(nullptr));
  db.close();
  EXPECT_TRUE(
      dbtest::contains(dbtest::plainQuery(file, "select 1 from sqlite_master"), "<error"));
}

namespace {

const int kRowsPerProcess = 30;
// An operation the other process kept from the file past the bound (on a
// loaded machine) answered 0 and did nothing: it is asked again, up to a
// hang check far above the bound.
const int kTries = 60;

// One process of a host on a shared root: waits for the start, opens the
// settings, sets and reads back its user's rows, closes the store; its
// exit code is 0 when every row read back as set.
int settingsProcess(const std::string& root, int64 user, int start) {
  char go = 0;
  if (read(start, &go, 1) != 1) return 3;
  int ok = 0;
  {
    dbSysConfig cfg(root);
    for (int i = 0; i < kRowsPerProcess; ++i) {
      st_dbSysConfigBean r;
      r.userID = user;
      r.type = static_cast<int8>(i);
      r.value = "v" + std::to_string(user) + "-" + std::to_string(i);
      int set = 0, readBack = 0;
      for (int tries = 0; set != 1 && tries < kTries; ++tries) set = cfg.setSysConfig(r);
      st_dbSysConfigBean got;
      for (int tries = 0; readBack != 1 && tries < kTries; ++tries)
        readBack = cfg.getSysConfig(user, r.type, got);
      ok += set == 1 && readBack == 1 && got.value == r.value ? 1 : 0;
    }
  }
  return ok == kRowsPerProcess ? 0 : 2;
}

}  // namespace

// Two processes of two users start on one root at once, the first re-key
// among them: neither waits in SQLite's busy handler under a lock (the test
// build stops a process that does), and both keep every setting.
TEST_F(SysConfigTest, TwoProcessesOnOneRootKeepTheirSettings) {
  const int kRounds = 12;
  int aborted = 0, failed = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    dbtest::TempDir r;
    ASSERT_EQ(mkdir(r.file("public").c_str(), 0700), 0);
    const std::string root = r.path() + "/";
    {
      dbSysConfig earlier(root);  // under the built-in phrase
      ASSERT_EQ(earlier.setSysConfig(row(0, 4, "earlier")), 1);
    }
    dbtest::writeFile(r.file(dbSysConfig::kKeyFile), "deployment phrase\n");
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    pid_t kids[2];
    for (int k = 0; k < 2; ++k) {
      kids[k] = fork();
      ASSERT_GE(kids[k], 0);
      if (kids[k] == 0) {
        close(start[1]);
        _exit(settingsProcess(root, 100 + k, start[0]));
      }
    }
    close(start[0]);
    ASSERT_EQ(write(start[1], "gg", 2), 2);
    close(start[1]);
    for (pid_t kid : kids) {
      int status = 0;
      ASSERT_EQ(waitpid(kid, &status, 0), kid);
      if (WIFSIGNALED(status))
        ++aborted;
      else if (WEXITSTATUS(status) != 0)
        ++failed;
    }
    dbUtils check;
    ASSERT_TRUE(check.open(r.file("public/imsys.db").c_str(), "deployment phrase"));
    EXPECT_EQ(dbtest::scalar(check, "select count(*) from sys_config"),
              std::to_string(2 * kRowsPerProcess + 1));
    EXPECT_EQ(
        dbtest::scalar(check, "select value from sys_config where type = 4 and userID = 0"),
        "earlier");
  }
  EXPECT_EQ(aborted, 0);
  EXPECT_EQ(failed, 0);
}

// ---- the file shared with other processes -------------------------------------------

// A rename (durableFile) of a file named "imsys.db" tells the test through
// g_renaming and waits for its word on g_resume, in a process that set them.
int g_renaming = -1;
int g_resume = -1;

extern "C" int __real_rename(const char* from, const char* to);
extern "C" int __wrap_rename(const char* from, const char* to) {
  const std::string target = to;
  const std::string name = "imsys.db";
  if (g_renaming >= 0 && target.size() >= name.size() &&
      target.compare(target.size() - name.size(), name.size(), name) == 0) {
    char c = 'r';
    if (write(g_renaming, &c, 1) != 1 || read(g_resume, &c, 1) != 1) _exit(5);
  }
  return __real_rename(from, to);
}

namespace {

// Another process holding the settings file of root: it takes the file's
// exclusive lock, says so, and lets it go once told (or its pipe closes).
class heldFile {
 public:
  heldFile(const std::string& root, const std::string& phrase) {
    int said[2], told[2];
    if (pipe(said) != 0 || pipe(told) != 0) return;
    m_child = fork();
    if (m_child == 0) {
      close(said[0]);
      close(told[1]);
      dbUtils db;
      if (!db.open((root + "public/imsys.db").c_str(), phrase.c_str()) ||
          !db.excuteNonQuery("BEGIN EXCLUSIVE;"))
        _exit(3);
      char c = 'h';
      if (write(said[1], &c, 1) != 1) _exit(4);
      (void)!read(told[0], &c, 1);
      db.excuteNonQuery("COMMIT;");
      _exit(0);
    }
    close(said[1]);
    close(told[0]);
    m_tell = told[1];
    char c;
    m_held = read(said[0], &c, 1) == 1;
    close(said[0]);
  }
  ~heldFile() { letGo(); }
  bool held() const { return m_held; }
  void letGo() {
    if (m_tell >= 0) close(m_tell);
    m_tell = -1;
    int status = 0;
    if (m_child > 0) waitpid(m_child, &status, 0);
    m_child = -1;
  }

 private:
  pid_t m_child = -1;
  int m_tell = -1;
  bool m_held = false;
};

}  // namespace

// While another process holds the file past the bound, nothing is answered
// as done: a write answers 0 and is not in the file, a read answers 0 (never
// "not stored"), and a removal stays owed - the next read of its pair, once
// the file is free, finds it gone from the file.
TEST_F(SysConfigTest, AFileHeldPastTheBoundAnswersNothingAsDone) {
  dbSysConfig cfg(root());
  ASSERT_EQ(cfg.setSysConfig(row(7, 122, "ticket")), 1);
  {
    dbSysConfig other(root());
    ASSERT_EQ(other.setSysConfig(row(8, 124, "guid")), 1);  // never read by cfg
  }
  heldFile holder(root(), dbSysConfig::builtInPassPhrase());
  ASSERT_TRUE(holder.held());
  EXPECT_EQ(cfg.setSysConfig(row(9, 4, "remembered")), 0);
  st_dbSysConfigBean got = row(1, 1, "unchanged");
  EXPECT_EQ(cfg.getSysConfig(8, 124, got), 0);
  EXPECT_EQ(got.value, "unchanged");
  bool found = true;
  std::string value;
  EXPECT_EQ(cfg.read(8, 124, found, value), dbSysConfig::file_held);
  EXPECT_FALSE(found);
  EXPECT_EQ(cfg.remove(7, 122), dbSysConfig::file_held);
  holder.letGo();
  EXPECT_EQ(rows("userID = 7 and type = 122"), 1);  // owed, not yet landed
  EXPECT_EQ(cfg.read(7, 122, found, value), dbSysConfig::file_done);
  EXPECT_FALSE(found);
  EXPECT_EQ(rows("userID = 7 and type = 122"), 0);
  EXPECT_EQ(rows("userID = 9"), 0);
  EXPECT_EQ(cfg.read(8, 124, found, value), dbSysConfig::file_done);
  EXPECT_TRUE(found);
  EXPECT_EQ(value, "guid");
}

namespace {

// The store's notes (ownerOnly's reporter), as "error: what" or "notice:
// what", while a test keeps them.
std::vector<std::string> g_notes;
void keepNote(bool refused, const std::string&, const std::string& what) {
  g_notes.push_back(std::string(refused ? "error: " : "notice: ") + what);
}
size_t notesWith(const std::string& word) {
  size_t n = 0;
  for (const std::string& note : g_notes) n += note.find(word) != std::string::npos ? 1 : 0;
  return n;
}
struct keptNotes {
  keptNotes() {
    ownerOnly::setReporter(&keepNote);
    g_notes.clear();  // what was reported before, handed on to the new reporter
  }
  ~keptNotes() { ownerOnly::setReporter(nullptr); }
};

}  // namespace

// An owed removal takes the rows it meant and none written after it: not
// the pair's row another store of the process (the older core keeps its
// own) wrote since, nor one the owing store wrote itself. It lands with
// the next write and says so once; the hold was no error.
TEST_F(SysConfigTest, AnOwedRemovalTakesOnlyTheRowsItMeant) {
  dbSysConfig cfg(root());
  dbSysConfig older(root());
  ASSERT_EQ(cfg.setSysConfig(row(7, 122, "first")), 1);
  ASSERT_EQ(cfg.setSysConfig(row(8, 122, "mine")), 1);
  keptNotes notes;
  {
    heldFile holder(root(), dbSysConfig::builtInPassPhrase());
    ASSERT_TRUE(holder.held());
    EXPECT_EQ(cfg.remove(7, 122), dbSysConfig::file_held);
    EXPECT_EQ(cfg.remove(8, 122), dbSysConfig::file_held);
  }
  EXPECT_EQ(notesWith("error: "), 0u);
  ASSERT_EQ(older.setSysConfig(row(7, 122, "later")), 1);
  ASSERT_EQ(cfg.setSysConfig(row(9, 1, "a later write")), 1);
  EXPECT_EQ(notesWith("landed"), 1u);
  bool found = false;
  std::string value;
  EXPECT_EQ(cfg.read(7, 122, found, value), dbSysConfig::file_done);
  EXPECT_TRUE(found);
  EXPECT_EQ(value, "later");
  EXPECT_EQ(rows("userID = 8 and type = 122"), 0);
  // Owed again, then the owing store writes the pair itself: that row stays.
  {
    heldFile holder(root(), dbSysConfig::builtInPassPhrase());
    ASSERT_TRUE(holder.held());
    EXPECT_EQ(cfg.remove(7, 122), dbSysConfig::file_held);
  }
  ASSERT_EQ(cfg.setSysConfig(row(7, 122, "again")), 1);
  EXPECT_EQ(cfg.read(7, 122, found, value), dbSysConfig::file_done);
  EXPECT_EQ(value, "again");
  EXPECT_TRUE(cfg.settleOwed(dbSysConfig::kLastTriesMs, "at the end", true));
  EXPECT_EQ(rows("userID = 7 and type = 122"), 1);
  EXPECT_EQ(notesWith("never landed"), 0u);
}

// A child made by fork owes nothing of its parent's: its tries land none of
// the parent's removals, and the parent's still land.
TEST_F(SysConfigTest, AForkedChildOwesNothingOfItsParents) {
  dbSysConfig cfg(root());
  ASSERT_EQ(cfg.setSysConfig(row(7, 122, "ticket")), 1);
  {
    heldFile holder(root(), dbSysConfig::builtInPassPhrase());
    ASSERT_TRUE(holder.held());
    ASSERT_EQ(cfg.remove(7, 122), dbSysConfig::file_held);
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool none = cfg.settleOwed(dbSysConfig::kLastTriesMs, "in the child", true);
    bool found = false;
    std::string value;
    const bool kept = cfg.read(7, 122, found, value) == dbSysConfig::file_done && found;
    _exit(none && kept ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(rows("userID = 7 and type = 122"), 1);
  EXPECT_TRUE(cfg.settleOwed(dbSysConfig::kLastTriesMs, "in the parent"));
  EXPECT_EQ(rows("userID = 7 and type = 122"), 0);
}

#ifdef IM_LOCK_LEDGER
// Every operation on the shared file is a waiting point of the lock
// ledger: under any engine lock, a connection's turn (the request lock)
// included, it stops the process naming the lock, whether or not the file
// is held.
TEST_F(SysConfigTest, AnOperationUnderAnyEngineLockStopsTheProcess) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  dbSysConfig cfg(root());
  ASSERT_TRUE(opens(cfg));
  for (bool turn : {false, true}) {
    SCOPED_TRACE(turn ? "a connection's turn" : "an ordinary lock");
    EXPECT_DEATH(
        {
          CLocker lock(turn);
          CLockHelper guard(&lock, true);
          bool found = false;
          std::string value;
          cfg.read(0, 2, found, value);
        },
        "lock ledger: dbSysConfig: the settings file while holding 1 lock.*dbSysConfig_test");
  }
}
#endif

// A file an earlier build left with several rows of a pair reads as the
// newest of them, lists the pair once, and keeps one row after its next
// write.
TEST_F(SysConfigTest, APairsDuplicateRowsReadAsItsNewest) {
  {
    dbSysConfig made(root());
    ASSERT_EQ(made.setSysConfig(row(5, 4, "other")), 1);
  }
  {
    dbUtils db;
    ASSERT_TRUE(db.open(dir.file("public/imsys.db").c_str(),
                        dbSysConfig::builtInPassPhrase().c_str()));
    for (const char* guid : {"oldest", "older", "newest"})
      ASSERT_TRUE(db.excuteNonQuery(
          (std::string("insert into sys_config(userID,type,value) values(5,124,'") + guid +
           "')")
              .c_str()));
  }
  dbSysConfig cfg(root());
  st_dbSysConfigBean got;
  ASSERT_EQ(cfg.getSysConfig(5, 124, got), 1);
  EXPECT_EQ(got.value, "newest");
  std::vector<st_dbSysConfigBean> all;
  ASSERT_EQ(cfg.getAllSysConfigs(all), 1);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].value, "newest");
  std::string kept;
  EXPECT_EQ(cfg.keepFirst(row(5, 124, "fresh"), kept), dbSysConfig::file_done);
  EXPECT_EQ(kept, "newest");
  EXPECT_EQ(cfg.insertSysConfig(row(5, 124, "fresh")), 0);
  EXPECT_EQ(rows("userID = 5 and type = 124"), 3);
  ASSERT_EQ(cfg.setSysConfig(row(5, 124, "set")), 1);
  EXPECT_EQ(rows("userID = 5 and type = 124"), 1);
  ASSERT_EQ(cfg.getSysConfig(5, 124, got), 1);
  EXPECT_EQ(got.value, "set");
}

// A re-key's lock file the engine refuses: no re-key this time, and the
// settings work on in the file under its old phrase.
TEST_F(SysConfigTest, ARefusedReKeyLockLeavesTheFileWorking) {
  {
    dbSysConfig before(root());
    ASSERT_EQ(before.setSysConfig(row(0, 4, "before")), 1);
  }
  dbtest::writeFile(dir.file(dbSysConfig::kKeyFile), "deployment phrase\n");
  ASSERT_EQ(mkfifo(dir.file("public/imsys.db-rekeying").c_str(), 0600), 0);
  {
    dbSysConfig cfg(root());
    ASSERT_EQ(cfg.setSysConfig(row(0, 5, "written")), 1);
    st_dbSysConfigBean got;
    ASSERT_EQ(cfg.getSysConfig(0, 4, got), 1);
    EXPECT_EQ(got.value, "before");
  }
  unlink(dir.file("public/imsys.db-rekeying").c_str());
  unlink(dir.file(dbSysConfig::kKeyFile).c_str());
  EXPECT_EQ(rows("type = 5 and value = 'written'"), 1);  // under the built-in phrase
}

// A write of another process while one process re-keys the file, held
// between its copy and its replace: the write waits for the replace and
// lands in the re-keyed file.
TEST_F(SysConfigTest, AWriteDuringAnotherProcesssReKeyIsKept) {
  dbSysConfig writer(root());
  ASSERT_EQ(writer.setSysConfig(row(0, 4, "before")), 1);  // on the old file
  dbtest::writeFile(dir.file(dbSysConfig::kKeyFile), "deployment phrase\n");
  int renaming[2], resume[2];
  ASSERT_EQ(pipe(renaming), 0);
  ASSERT_EQ(pipe(resume), 0);
  const pid_t rekeying = fork();
  ASSERT_GE(rekeying, 0);
  if (rekeying == 0) {
    g_renaming = renaming[1];
    g_resume = resume[0];
    dbSysConfig cfg(root());
    st_dbSysConfigBean got;
    _exit(cfg.getSysConfig(0, 4, got) == 1 && got.value == "before" ? 0 : 2);
  }
  char c;
  ASSERT_EQ(read(renaming[0], &c, 1), 1);  // copied, not yet replaced
  int written = -1;
  std::thread write([&] { written = writer.setSysConfig(row(0, 6, "during")); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(::write(resume[1], "g", 1), 1);
  write.join();
  int status = 0;
  ASSERT_EQ(waitpid(rekeying, &status, 0), rekeying);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {renaming[0], renaming[1], resume[0], resume[1]}) close(fd);
  EXPECT_EQ(written, 1);
  dbUtils check;
  ASSERT_TRUE(check.open(dir.file("public/imsys.db").c_str(), "deployment phrase"));
  EXPECT_EQ(dbtest::scalar(check, "select value from sys_config where type = 6"), "during");
  unlink(dir.file(dbSysConfig::kKeyFile).c_str());
}

// Schema upgrade tests: which steps run for each stored version, what each
// older layout looks like afterwards, and that failures, reruns and crashes
// in the middle of a rebuild never lose a message or a row.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "dbMgr/dbBuddy/dbBuddy.h"
#include "dbMgr/dbMessage/dbMessage.h"
#include "dbMgr/dbPatch/dbPatchFiles.h"
#include "dbMgr/dbPatch/dbPatchMgr.h"
#include "dbMgr/dbPatch/dbPatchSql.h"
#include "dbMgr/dbPatch/dbPatch_0_6_0_9.h"
#include "dbMgr/dbSysMsg/dbSysMsg.h"
#include "dbPatchFixtures.h"

using namespace imsdk;
using dbtest::kGroupId;
using dbtest::kPeerA;
using dbtest::kPeerB;
using dbtest::msgTable;

namespace {

std::vector<std::string> stepNames(int ver) {
  std::vector<IDbPatchDetail*> steps;
  getUpdateVt(ver, steps);
  std::vector<std::string> names;
  for (IDbPatchDetail* s : steps) {
    names.push_back(s->getName());
    delete s;
  }
  return names;
}

const std::vector<std::string> kAllSteps = {"0.2.5", "0.2.6", "0.2.8", "0.2.9",
                                            "0.3.0", "0.3.1", "0.3.2", "0.3.3",
                                            "0.3.4", "0.6.0", "0.9.1", "0.9.2"};

std::vector<std::string> tail(size_t n) {
  return std::vector<std::string>(kAllSteps.end() - static_cast<long>(n), kAllSteps.end());
}

// ---- fault injection through SQLite's own hooks, on every new connection --

// The statement kind refused, and the table (or attached file name) it
// concerns; an empty name matches any.
int g_deniedAction = 0;
const char* g_deniedName = "";

int denyOne(void*, int action, const char* a1, const char*, const char*, const char*) {
  bool named = *g_deniedName == '\0' || (a1 != nullptr && strcasecmp(a1, g_deniedName) == 0);
  return action == g_deniedAction && named ? SQLITE_DENY : SQLITE_OK;
}

int installDeny(sqlite3* db, char**, const void*) {
  sqlite3_set_authorizer(db, denyOne, nullptr);
  return SQLITE_OK;
}

const char* g_crashAt = nullptr;
const int kCrashed = 42;

// Ends the process, as a power cut would, when a statement starting with
// g_crashAt begins to run.
int crashOnStatement(unsigned, void*, void*, void* text) {
  if (strncasecmp(static_cast<const char*>(text), g_crashAt, strlen(g_crashAt)) == 0)
    _exit(kCrashed);
  return 0;
}

int installCrash(sqlite3* db, char**, const void*) {
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT, crashOnStatement, nullptr);
  return SQLITE_OK;
}

template <class Entry>
void autoExtension(Entry entry) {
  sqlite3_auto_extension(reinterpret_cast<void (*)(void)>(entry));
}

}  // namespace

TEST(dbPatchSteps, StepListFollowsTheStoredVersion) {
  struct Case {
    int ver;
    std::vector<std::string> steps;
  } cases[] = {
      {0, {}},
      {endbPatch_0_2_4, kAllSteps},
      {endbPatch_0_2_5, tail(11)},
      {endbPatch_0_2_9, tail(8)},
      {endbPatch_0_3_2, tail(5)},
      {30003, tail(4)},
      {endbPatch_0_3_4, tail(4)},
      {endbPatch_0_6_0, tail(2)},
      {endbPatch_0_9_1, tail(1)},
      {endbPatch_0_9_2, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(stepNames(c.ver), c.steps) << c.ver;
}

class dbPatchTest : public dbtest::PatchFixture {
 protected:
  // 0.2.9: encrypted files; message tables without relatedUsers or sourceID,
  // the account tables of before 0.6.0, a member table, a file table.
  void build029(int peerAMessages) {
    storeVersion("0.2.4");  // an older row, discarded by the upgrade
    storeVersion("0.2.9");
    dbUtils msg, user, members;
    openFile(msg, "imsg.db");
    addMessages(msg, dbtest::kMsgCreate029, kPeerA, peerAMessages, 1);
    addMessages(msg, dbtest::kMsgCreate029, kGroupId, 10, 100000);
    openFile(user, "imuser.db");
    accountFile060(user);
    st_dbSysMsgBean sys;
    sys.msgID = 7;
    sys.msgType = 1;
    sys.name = "请求";
    ASSERT_EQ(dbSysMsg(&user).insertSysMsg(sys), 1);
    exec(user, dbtest::kFileInfoCreate028);
    openFile(members, "groupMbr.db");
    exec(members, "create table im_gmb_" + std::to_string(kGroupId) + "(memberID BIGINT)");
  }

  // 0.3.4: working and history tables with relatedUsers, no sourceID.
  void build034() {
    storeVersion("0.3.4");
    dbUtils msg, back, user;
    openFile(msg, "imsg.db");
    addMessages(msg, dbtest::kMsgCreate030, kPeerA, 30, 1);
    openFile(back, "backimsg.db");
    addMessages(back, dbtest::kMsgCreate030, kPeerA, 80, 1);
    openFile(user, "imuser.db");
    accountFile060(user);
  }

  // 0.2.4: plain data files, messages with a device type, three
  // conversations (one above the working-set limit, one above a copy page).
  void build024() {
    storeVersion("0.2.4");
    dbUtils msg, user, members;
    openFile(msg, "imsg.db", false);
    addMessages(msg, dbtest::kMsgCreate024, kPeerA, 5200, 1, true);
    addMessages(msg, dbtest::kMsgCreate024, kPeerB, 600, 10000, true);
    addMessages(msg, dbtest::kMsgCreate024, kGroupId, 3, 20000, true);
    openFile(user, "imuser.db", false);
    accountFile060(user);
    openFile(members, "groupMbr.db", false);
    exec(members, "create table im_gmb_" + std::to_string(kGroupId) + "(memberID BIGINT)");
  }

  void expect024Kept() {
    expectMessages(kPeerA, 5200, 5000, 1);
    expectMessages(kPeerB, 600, 600, 10000);
    expectMessages(kGroupId, 3, 3, 20000);
    expectAccountKept();
  }

  // Runs update() in a child that dies when a statement starting with
  // point begins; true when it died there.
  bool crashAt(const char* point) {
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
      g_crashAt = point;
      autoExtension(installCrash);
      dbPatchMgr(&host).update();
      _exit(0);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == kCrashed;
  }

  // A fresh user folder for one case of a table-driven test.
  void freshUser(dbtest::TempDir& own) {
    host = dbtest::FakePatchHost(own.path() + "/", host.user, host.key);
    ASSERT_TRUE(tools::createDir(dbDir().c_str()));
  }

  bool update() { return dbPatchMgr(&host).update(); }

  // The account data every upgrade must keep: both buddies and the recent
  // conversation with a person, in the current layouts.
  void expectAccountKept() {
    dbUtils user;
    openFile(user, "imuser.db");
    std::map<int64, dbBuddy::Buddy> buddies;
    dbBuddy(&user).getAllDatas(buddies);
    EXPECT_EQ(buddies.size(), 2u);
    EXPECT_EQ(buddies[kPeerA].info.name, "甲");
    EXPECT_EQ(dbtest::schemaColumn0(user, "im_buddy"), "buddyID");
    EXPECT_EQ(count(user, "im_reContact where targetID = " + std::to_string(kPeerA)), 1);
    EXPECT_EQ(count(user, "im_reContact where targetID = " + std::to_string(kGroupId)), 0);
    EXPECT_EQ(dbtest::schemaColumn0(user, "im_reContact"), "targetID");
    EXPECT_FALSE(hasTable(user, "im_enterprise"));
  }

  // Every message of the conversation in history, its newest `working` in
  // the working set, both with sourceID.
  void expectMessages(int64_t target, int64_t total, int64_t working, int64_t firstId) {
    dbUtils msg, back;
    openFile(msg, "imsg.db");
    openFile(back, "backimsg.db");
    const std::string t = msgTable(target);
    EXPECT_EQ(count(back, t), total) << t;
    EXPECT_EQ(count(msg, t), working) << t;
    EXPECT_EQ(count(msg, t + " where msgID < " + std::to_string(firstId + total - working)), 0)
        << t;
    EXPECT_EQ(count(back, t + " where sourceID is null"), total);
    EXPECT_EQ(count(msg, t + " where sourceID is null"), working);
    EXPECT_TRUE(
        column(msg, "select tbl_name from sqlite_master where tbl_name like 'back%'").empty());
  }
};

TEST_F(dbPatchTest, NewUserRecordsTheCurrentVersionWithoutSteps) {
  EXPECT_TRUE(update());
  EXPECT_EQ(recordedVersions(), std::vector<std::string>{"0.9.2"});
  EXPECT_TRUE(host.events.empty());
  EXPECT_TRUE(host.gate.empty());
  EXPECT_FALSE(dbUtils::isPlainFile(dbFile("dbpatch")));
}

TEST_F(dbPatchTest, PluginUpgradeAloneIsAnnounced) {
  host.pluginNeeds = true;
  EXPECT_TRUE(update());
  EXPECT_EQ(host.events, (std::vector<int>{0, 1}));
  EXPECT_EQ(host.gate, (std::vector<int>{1, 0}));
  EXPECT_EQ(host.pluginUpdates, 1);
}

TEST_F(dbPatchTest, CurrentVersionRunsNothing) {
  storeVersion("0.9.2");
  EXPECT_TRUE(update());
  EXPECT_EQ(recordedVersions(), std::vector<std::string>{"0.9.2"});
  EXPECT_TRUE(host.events.empty());
}

TEST_F(dbPatchTest, From029EightStepsKeepEveryMessage) {
  build029(7000);
  EXPECT_TRUE(update());
  std::vector<std::string> expected{"0.2.9"};
  for (const std::string& s : tail(8)) expected.push_back(s);
  EXPECT_EQ(recordedVersions(), expected);
  EXPECT_EQ(host.events, (std::vector<int>{0, 1}));
  EXPECT_EQ(host.gate, (std::vector<int>{1, 0}));
  expectMessages(kPeerA, 7000, 5000, 1);
  expectMessages(kGroupId, 10, 10, 100000);
  expectAccountKept();
  dbUtils user, members;
  openFile(user, "imuser.db");
  EXPECT_EQ(count(user, "im_sysMsg where name = '请求'"), 1);
  EXPECT_EQ(count(user, "im_group"), 0);  // fetched again from the server
  EXPECT_FALSE(hasTable(user, "im_fileInfo"));
  openFile(members, "groupMbr.db");
  EXPECT_FALSE(hasTable(members, "im_gmb_" + std::to_string(kGroupId)));
}

TEST_F(dbPatchTest, From034FourStepsRebuildAccountAndAddSourceIds) {
  build034();
  EXPECT_TRUE(update());
  EXPECT_EQ(recordedVersions(), tail(4));
  expectAccountKept();
  dbUtils msg, back;
  openFile(msg, "imsg.db");
  openFile(back, "backimsg.db");
  EXPECT_EQ(count(msg, msgTable(kPeerA) + " where sourceID is null"), 30);
  EXPECT_EQ(count(back, msgTable(kPeerA) + " where sourceID is null"), 80);
  // Running the last step again changes nothing and succeeds.
  dbPatch_0_9_2 again;
  again.setLogic(&host);
  EXPECT_TRUE(again.exec());
  EXPECT_EQ(count(back, msgTable(kPeerA)), 80);
}

// 0.9.1 rebuilds the groups only after the contacts: a contact table in a
// layout it cannot read ends the step there, leaving both tables as they
// are, and the step still succeeds (a rerun could not read it either).
TEST_F(dbPatchTest, Step091StopsAtAnUnreadableContactTable) {
  const struct {
    const char* what;
    const char* buddyCreate;
    bool groupsRebuilt;
  } cases[] = {
      {"older layout", dbtest::kBuddyCreateOld, true},
      {"unknown layout", "create table im_buddy(a BIGINT, b BIGINT, buddyID BIGINT)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dbtest::TempDir own;
    freshUser(own);
    {
      dbUtils user;
      openFile(user, "imuser.db");
      exec(user, c.buddyCreate);
      exec(user, dbtest::kGroupCreateOld);
      exec(user, "insert into im_group(groupID,groupName) values(" + std::to_string(kGroupId) +
                     ",'g')");
    }
    dbPatch_0_9_1 step;
    step.setLogic(&host);
    EXPECT_TRUE(step.exec());
    dbUtils user;
    openFile(user, "imuser.db");
    EXPECT_EQ(dbtest::schemaColumn0(user, "im_buddy"), c.groupsRebuilt ? "buddyID" : "a");
    EXPECT_EQ(
        dbpatchsql::hasColumn(dbpatchsql::columns(&user, "main", "im_group"), "privateMsgPwd"),
        c.groupsRebuilt);
    EXPECT_EQ(count(user, "im_group"), 1);
  }
}

TEST_F(dbPatchTest, UnopenableVersionFileFailsWithoutAnnouncing) {
  ASSERT_TRUE(tools::createDir(dbFile("dbpatch/").c_str()));
  EXPECT_FALSE(update());
  EXPECT_TRUE(host.events.empty());
  EXPECT_TRUE(host.gate.empty());
}

TEST_F(dbPatchTest, From024PlainFilesBecomeEncryptedWithNothingLost) {
  build024();
  ASSERT_TRUE(dbUtils::isPlainFile(dbFile("imsg.db")));
  EXPECT_TRUE(update());
  EXPECT_EQ(recordedVersions().back(), "0.9.2");
  expect024Kept();
  for (const char* f : {"imsg.db", "imuser.db", "backimsg.db", "groupMbr.db"}) {
    EXPECT_FALSE(dbUtils::isPlainFile(dbFile(f))) << f;
  }
  dbUtils msg;
  openFile(msg, "backimsg.db");
  EXPECT_EQ(dbtest::PatchFixture::count(
                msg, msgTable(kPeerB) + " where msgProperties = '{\"deviceType\":3}'"),
            600);
  // The plain files are kept, encrypted, in the backup folder.
  const std::string backup = dbDir() + "backup/0_2_4/";
  for (const char* f : {"imsg.db", "imuser.db", "groupMbr.db"}) {
    ASSERT_TRUE(dbtest::fileExists(backup + f)) << f;
    EXPECT_FALSE(dbUtils::isPlainFile(backup + f)) << f;
  }
  dbUtils saved;
  ASSERT_TRUE(saved.open((backup + "imsg.db").c_str(), host.key.c_str()));
  EXPECT_EQ(count(saved, msgTable(kPeerA)), 5200);
  EXPECT_FALSE(dbtest::fileExists(dbFile("imsg.db._0_2_5_tmp")));
}

TEST_F(dbPatchTest, PlainVersionFileKeepsThePluginRows) {
  {
    dbUtils plain, user;
    openFile(plain, "dbpatch", false);
    exec(plain, "create table im_zujplugin(version VARCHAR(32) PRIMARY KEY, _time BIGINT)");
    exec(plain, "insert into im_zujplugin values('1.2.3', 100020003)");
    openFile(user, "imuser.db");
    accountFile060(user);
  }
  EXPECT_TRUE(update());
  EXPECT_FALSE(dbUtils::isPlainFile(dbFile("dbpatch")));
  EXPECT_EQ(recordedVersions(), (std::vector<std::string>{"0.6.0", "0.9.1", "0.9.2"}));
  dbUtils patch;
  openFile(patch, "dbpatch");
  EXPECT_EQ(column(patch, "select version from im_zujplugin"),
            std::vector<std::string>{"1.2.3"});
  EXPECT_EQ(host.events, (std::vector<int>{0, 1}));
}

TEST_F(dbPatchTest, FailedStepStopsTheRunAndTheNextLoginCompletesIt) {
  struct Case {
    const char* what;
    bool from029;
    int action;
    const char* name;
    std::vector<std::string> recorded;  // after the failed run
  } cases[] = {
      // 0.9.1 cannot drop the old contact table: the rebuild changes nothing.
      {"contacts", false, SQLITE_DROP_TABLE, "im_buddy", {"0.3.4", "0.6.0"}},
      // 0.3.1 cannot attach the history file: no back_ table is dropped.
      {"history", true, SQLITE_ATTACH, "", {"0.2.9", "0.3.0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dbtest::TempDir own;
    host = dbtest::FakePatchHost(own.path() + "/", host.user, host.key);
    ASSERT_TRUE(tools::createDir(dbDir().c_str()));
    if (c.from029) {
      build029(5300);
    } else {
      build034();
    }
    g_deniedAction = c.action;
    g_deniedName = c.name;
    autoExtension(installDeny);
    EXPECT_FALSE(update());
    sqlite3_reset_auto_extension();
    EXPECT_EQ(recordedVersions(), c.recorded);
    EXPECT_EQ(host.events, (std::vector<int>{0, 1}));
    EXPECT_EQ(host.gate, (std::vector<int>{1, 0}));
    {
      dbUtils user, msg;
      openFile(user, "imuser.db");
      EXPECT_EQ(count(user, "im_buddy"), 2);  // untouched, old layout
      EXPECT_EQ(dbtest::schemaColumn0(user, "im_buddy"), "_id");
      openFile(msg, "imsg.db");
      if (c.from029) {
        EXPECT_EQ(count(msg, "back_" + msgTable(kPeerA)), 5300);
      }
    }
    EXPECT_TRUE(update());
    EXPECT_EQ(recordedVersions().back(), "0.9.2");
    expectAccountKept();
    if (c.from029) expectMessages(kPeerA, 5300, 5000, 1);
  }
}

TEST_F(dbPatchTest, CrashInsideARebuildLosesNothing) {
  const char* points[] = {"insert into im_msg_",       // 0.3.0: working table refilled
                          "drop table back_",          // 0.3.1: history moved
                          "insert into im_reContact",  // 0.6.0
                          "insert into im_buddy"};     // 0.9.1
  for (const char* point : points) {
    SCOPED_TRACE(point);
    dbtest::TempDir own;
    freshUser(own);
    build029(5300);
    EXPECT_TRUE(crashAt(point));
    EXPECT_TRUE(update());
    EXPECT_EQ(recordedVersions().back(), "0.9.2");
    expectMessages(kPeerA, 5300, 5000, 1);
    expectMessages(kGroupId, 10, 10, 100000);
    expectAccountKept();
  }
}

TEST_F(dbPatchTest, CrashWhilePlainFilesAreConvertedLosesNothing) {
  const char* points[] = {"insert or ignore into im_msg_",  // copying the messages
                          "insert into im_buddy",  // imsg.db converted, imuser.db not yet
                          "drop table if exists im_gtimestamp"};  // both converted, 0.2.6
  for (const char* point : points) {
    SCOPED_TRACE(point);
    dbtest::TempDir own;
    freshUser(own);
    build024();
    EXPECT_TRUE(crashAt(point));
    EXPECT_TRUE(update());
    EXPECT_EQ(recordedVersions().back(), "0.9.2");
    expect024Kept();
  }
}

// A database goes before its journal, and a database that stays keeps its
// journal: without it a half-written transaction would stay in the file.
TEST(dbPatchFilesTest, DatabaseIsRemovedBeforeItsJournal) {
  dbtest::TempDir dir;
  const struct {
    const char* what;
    bool db;     // a database file to remove
    bool stuck;  // a database that cannot be removed (a non-empty folder)
    bool removed;
    bool journalLeft;
  } cases[] = {
      {"both", true, false, true, false},
      {"journal alone", false, false, true, false},
      {"database stays", false, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file(std::string(c.what) + ".db");
    if (c.db) dbtest::writeFile(path, "db");
    if (c.stuck) {
      ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
      dbtest::writeFile(path + "/keep", "x");
    }
    dbtest::writeFile(path + "-journal", "journal");
    EXPECT_EQ(dbPatchFiles::removeDbFile(path), c.removed);
    EXPECT_EQ(dbtest::fileExists(path + "-journal"), c.journalLeft);
  }
}

// The upgrade creates conversation tables itself (also in an attached file,
// which no store reaches): its text must be the message store's.
TEST(dbPatchSql, ConversationTableTextIsTheMessageStoresText) {
  dbtest::TempDir dir;
  dbUtils byStore, byPatch;
  ASSERT_TRUE(byStore.open(dir.file("a.db").c_str(), "k"));
  ASSERT_TRUE(byPatch.open(dir.file("b.db").c_str(), "k"));
  dbMessage store(kPeerA, &byStore, nullptr);
  ASSERT_TRUE(byPatch.excuteNonQuery(dbpatchsql::messageTableSql(msgTable(kPeerA)).c_str()));
  const std::string sql =
      "select sql from sqlite_master where name = '" + msgTable(kPeerA) + "'";
  EXPECT_EQ(dbtest::PatchFixture::column(byPatch, sql),
            dbtest::PatchFixture::column(byStore, sql));
  EXPECT_EQ(dbpatchsql::columns(&byPatch, "main", msgTable(kPeerA)),
            dbpatchsql::messageColumns());
}

// The plug-in's databases in a temporary user folder: the version row in
// "dbpatch", "zuj.db" created encrypted, a plain unversioned "zuj.db"
// encrypted once (and only in its own folder), the host's files opened for
// reading only, failures and their log lines, a new user starting clean,
// and a session's end closing every file of its user.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "ap_types.h"
#include "cmd/cmdTable.h"
#include "core/CLockHelper.h"
#include "core/coreTestUtil.h"
#include "dbMgr/dbUtils.h"
#include "fakePluginSlot.h"
#include "fileProbe.h"
#include "plugin/dbPatchMgr.h"
#include "plugin/dbPlugin.h"
#include "plugin/zuj_plugin.h"

using namespace imsdkzuj;
using imsdk::CLockHelper;
using zujtest::fakePluginSlot;

namespace {

const char kKey[] = "user-key-0123";

int g_roomPushes = 0;
const zujFeatures kPushCounter = {[](zuj_plugin*) { g_roomPushes++; },
                                  nullptr,
                                  nullptr,
                                  nullptr,
                                  nullptr,
                                  nullptr,
                                  nullptr,
                                  nullptr};

using zujtest::exists;
using zujtest::readAll;

// Runs sql on a file of its own connection.
bool exec(const std::string& path, const char* key, const char* sql) {
  imsdk::dbUtils db;
  return db.open(path.c_str(), key) && db.excuteNonQuery(sql);
}

// The first column of the first row, or "-" without a row.
std::string first(imsdk::dbUtils* db, const char* sql) {
  imsdk::dbDataReader r = db->excuteQuery(sql);
  std::string v = "-";
  if (r.read()) r.getColumnValue(0, v);
  return v;
}

std::string firstOf(const std::string& path, const char* key, const char* sql) {
  imsdk::dbUtils db;
  if (!db.open(path.c_str(), key)) return "no file";
  return first(&db, sql);
}

class ZujDb : public ::testing::Test {
 protected:
  void SetUp() override {
    g_roomPushes = 0;
    m_folder = userFolder("123456");
    m_slot.m_dbPath = m_folder;
    m_slot.m_key = kKey;
    m_plugin.setPlugSlot(&m_slot);
    m_slot.setPlugin(&m_plugin);
  }
  void TearDown() override { m_slot.drain(); }

  // A user's database folder with the host's files, under kKey.
  std::string userFolder(const std::string& user, bool hostFiles = true) {
    std::string folder = m_root.path() + user + "/db/";
    mkdir((m_root.path() + user).c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    if (hostFiles) {
      exec(folder + "imuser.db", kKey, "create table im_user(userID BIGINT)");
      exec(folder + "imuser.db", kKey, "insert into im_user values(77)");
      exec(folder + "backimsg.db", kKey, "create table im_msg_5(relatedMsgID BIGINT)");
    }
    return folder;
  }
  std::string zujPath() { return m_folder + "zuj.db"; }
  // What a store of the plug-in does: one statement under the lock.
  bool write(const char* sql) {
    CLockHelper guard(m_plugin.zujDb().lock(), true);
    return m_plugin.getDbUtils()->excuteNonQuery(sql);
  }
  // What a user's session leaves in the plug-in's memory.
  void rememberUser() {
    m_plugin.setEntID(9);
    m_plugin.setOldOrgTmp({{1, 2}});
    m_plugin.setNewOrgTmp({{3, 4}});
    m_plugin.setSendTasklocalID(5);
  }
  void expectUserForgotten() {
    EXPECT_EQ(m_plugin.getEntID(), 0);
    EXPECT_TRUE(m_plugin.getSendTasklocalID().empty());
    std::map<int64, int64> stamps;
    m_plugin.getOldOrgTimstamp(stamps);
    EXPECT_TRUE(stamps.empty());
    m_plugin.getNewOrgTimstamp(stamps);
    EXPECT_TRUE(stamps.empty());
  }
  std::string versionRow() {
    return firstOf(m_folder + "dbpatch", kKey,
                   "select version || ',' || _time from im_zujplugin order by _time");
  }

  RootDir m_root;
  std::string m_folder;
  fakePluginSlot m_slot;
  zuj_plugin m_plugin{&kPushCounter};
};

}  // namespace

// A FIFO at "zuj.db" (another account's doing, or a slip) is refused,
// never waited for: the version check before the first login and the
// opening after it return at once, and the log names the path and why. In
// a process of its own, which the alarm ends if anything waits for good.
TEST_F(ZujDb, AFifoAtTheDatabaseIsRefusedNeverWaitedFor) {
  ASSERT_EQ(mkfifo(zujPath().c_str(), 0600), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(60);
    m_plugin.isNeedUpdataPluginDb();
    const bool opened = m_plugin.initDbs(true);
    const bool said = m_slot.logged("refused " + zujPath() + ": not a regular file") != 0 &&
                      m_slot.logged("open失败!") != 0;
    _exit(opened ? 3 : said ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the plug-in waited on the FIFO (signal "
                                 << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ")";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: opened, 4: the refusal is not in the log";
  struct stat st;
  ASSERT_EQ(lstat(zujPath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(ZujDb, FirstLoginRecordsTheVersionAndCreatesAnEncryptedFile) {
  EXPECT_FALSE(m_plugin.isNeedUpdataPluginDb());
  EXPECT_EQ(versionRow(), "0.0.1,1");
  EXPECT_FALSE(m_plugin.isNeedRekey(m_folder));
  EXPECT_EQ(m_slot.logged("zujplugin version = "), 1u);

  ASSERT_TRUE(m_plugin.initDbs(true));
  EXPECT_EQ(m_slot.logged("orgAndEntuser: init zuj_DB"), 1u);
  EXPECT_EQ(g_roomPushes, 1);
  ASSERT_TRUE(write("create table im_room(roomID INTEGER)"));
  ASSERT_TRUE(write("insert into im_room values(4)"));
  EXPECT_GT(readAll(zujPath()).size(), 0u);
  EXPECT_FALSE(dbUtils::isPlainFile(zujPath()));
  EXPECT_EQ(firstOf(zujPath(), kKey, "select roomID from im_room"), "4");
  EXPECT_EQ(firstOf(zujPath(), "", "select roomID from im_room"), "-");

  // The next login finds its version and changes nothing.
  zuj_plugin next;
  next.setPlugSlot(&m_slot);
  EXPECT_FALSE(next.isNeedUpdataPluginDb());
  EXPECT_FALSE(next.isNeedRekey(m_folder));
  EXPECT_EQ(versionRow(), "0.0.1,1");
  EXPECT_TRUE(dbPatchMgr(&next).update());
}

TEST_F(ZujDb, APlainUnversionedFileIsEncryptedOnceAndKeepsItsRows) {
  ASSERT_TRUE(exec(zujPath(), "", "create table im_note(_id INTEGER)"));
  ASSERT_TRUE(exec(zujPath(), "", "insert into im_note values(9)"));
  ASSERT_TRUE(dbUtils::isPlainFile(zujPath()));

  EXPECT_FALSE(m_plugin.isNeedUpdataPluginDb());
  EXPECT_TRUE(m_plugin.isNeedRekey(m_folder));
  ASSERT_TRUE(m_plugin.initDbs(true));
  EXPECT_FALSE(m_plugin.isNeedRekey(m_folder));
  EXPECT_FALSE(dbUtils::isPlainFile(zujPath()));
  {
    CLockHelper guard(m_plugin.zujDb().lock(), true);
    EXPECT_EQ(first(m_plugin.getDbUtils(), "select _id from im_note"), "9");
  }

  // A second run converts nothing.
  std::string before = readAll(zujPath());
  zuj_plugin next(&kPushCounter);
  next.setPlugSlot(&m_slot);
  EXPECT_FALSE(next.isNeedUpdataPluginDb());
  EXPECT_FALSE(next.isNeedRekey(m_folder));
  ASSERT_TRUE(next.initDbs(true));
  EXPECT_EQ(readAll(zujPath()), before);
  EXPECT_EQ(firstOf(zujPath(), kKey, "select _id from im_note"), "9");
}

// Only a plain SQLite file is taken for an unversioned one.
TEST_F(ZujDb, AnUnversionedFileThatIsNotPlainIsLeftAlone) {
  ASSERT_TRUE(exec(zujPath(), kKey, "create table im_task(msgID BIGINT)"));
  std::string before = readAll(zujPath());
  EXPECT_FALSE(m_plugin.isNeedUpdataPluginDb());
  EXPECT_FALSE(m_plugin.isNeedRekey(m_folder));
  ASSERT_TRUE(m_plugin.initDbs(true));
  EXPECT_EQ(readAll(zujPath()), before);
}

TEST_F(ZujDb, AFailedConversionIsLoggedAndNotTriedAgain) {
  ASSERT_EQ(mkdir(zujPath().c_str(), 0700), 0);  // nothing can open it
  m_plugin.setNeedRekey(m_folder);
  EXPECT_FALSE(m_plugin.initDbs(true));
  EXPECT_FALSE(m_plugin.isNeedRekey(m_folder));
  // The refusal with its path and why, then the plug-in's own line.
  std::vector<zujtest::logLine> lines = m_slot.log();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].text, "refused " + zujPath() + ": not a regular file");
  EXPECT_EQ(lines[1].level, imsdk::enlog_err);
  EXPECT_EQ(lines[1].model, imsdk::enlogm_zuj);
  EXPECT_EQ(lines[1].tag, "file");
  EXPECT_EQ(lines[2].text, "加密失败!");
  EXPECT_EQ(lines[2].level, imsdk::enlog_err);
  EXPECT_EQ(lines[2].model, imsdk::enlogm_comm);
  EXPECT_EQ(lines[2].tag, "other");
  EXPECT_FALSE(m_plugin.getDbUtils()->isOpen());

  m_slot.drain();
  EXPECT_FALSE(m_plugin.initDbs(true));
  EXPECT_EQ(m_slot.logged("加密失败!"), 0u);
  EXPECT_EQ(m_slot.logged("open失败!"), 1u);
  EXPECT_EQ(g_roomPushes, 0);
}

TEST_F(ZujDb, AnOpenFailureIsLogged) {
  ASSERT_EQ(mkdir(zujPath().c_str(), 0700), 0);
  EXPECT_FALSE(m_plugin.initDbs(true));
  std::vector<zujtest::logLine> lines = m_slot.log();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].text, "refused " + zujPath() + ": not a regular file");
  EXPECT_EQ(lines[1].model, imsdk::enlogm_zuj);
  EXPECT_EQ(lines[2].text, "open失败!");
  EXPECT_EQ(lines[2].level, imsdk::enlog_err);
  EXPECT_EQ(lines[2].model, imsdk::enlogm_comm);
  EXPECT_EQ(lines[2].tag, "other");
}

TEST_F(ZujDb, AMissingHostFileFailsAndIsNotCreated) {
  m_folder = userFolder("77", false);
  m_slot.m_dbPath = m_folder;
  EXPECT_FALSE(m_plugin.initDbs(true));
  EXPECT_TRUE(m_plugin.getDbUtils()->isOpen());
  EXPECT_FALSE(exists(m_folder + "imuser.db"));
  EXPECT_FALSE(m_plugin.getImuserDbUtils()->isOpen());
  EXPECT_EQ(m_slot.logged("失败"), 0u);
  EXPECT_EQ(g_roomPushes, 0);
}

TEST_F(ZujDb, TheHostsFilesAreOpenedForReadingOnly) {
  ASSERT_TRUE(m_plugin.initDbs(true));
  {
    CLockHelper guard(m_plugin.imuserDb().lock(), true);
    EXPECT_EQ(first(m_plugin.getImuserDbUtils(), "select userID from im_user"), "77");
    EXPECT_FALSE(
        m_plugin.getImuserDbUtils()->excuteNonQuery("insert into im_user values(78)"));
    EXPECT_FALSE(m_plugin.getImuserDbUtils()->excuteNonQuery("create table x(a)"));
  }
  {
    CLockHelper guard(m_plugin.imsgDb().lock(), true);
    EXPECT_EQ(first(m_plugin.getImsgDbUtils(), "select count(*) from im_msg_5"), "0");
    EXPECT_FALSE(m_plugin.getImsgDbUtils()->excuteNonQuery("delete from im_msg_5"));
  }
  EXPECT_EQ(firstOf(m_folder + "imuser.db", kKey, "select count(*) from im_user"), "1");
}

TEST_F(ZujDb, WithoutTheKeyEveryFileIsPlain) {
  m_folder = userFolder("88", false);
  m_slot.m_dbPath = m_folder;
  exec(m_folder + "imuser.db", "", "create table im_user(userID BIGINT)");
  exec(m_folder + "backimsg.db", "", "create table im_msg_5(relatedMsgID BIGINT)");
  ASSERT_TRUE(m_plugin.initDbs(false));
  ASSERT_TRUE(write("create table im_room(roomID INTEGER)"));
  EXPECT_TRUE(dbUtils::isPlainFile(m_folder + "zuj.db"));
  CLockHelper guard(m_plugin.imuserDb().lock(), true);
  EXPECT_EQ(first(m_plugin.getImuserDbUtils(), "select count(*) from im_user"), "0");
}

TEST_F(ZujDb, AVersionFileThatCannotBeOpenedIsLogged) {
  m_slot.m_dbPath = m_root.path() + "nobody/db/";
  EXPECT_FALSE(m_plugin.isNeedUpdataPluginDb());
  EXPECT_FALSE(m_plugin.isNeedRekey(m_folder));
  std::vector<zujtest::logLine> lines = m_slot.log();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "dbPatchMgr::update()本地数据库打开失败:  " + m_slot.m_dbPath);
  EXPECT_EQ(lines[0].level, imsdk::enlog_err);
  EXPECT_EQ(lines[0].model, imsdk::enlogm_zuj);
}

TEST_F(ZujDb, TheVersionStoreReadsWholeTextsAndKeepsItsRows) {
  imsdk::dbUtils db;
  ASSERT_TRUE(db.open((m_folder + "dbpatch").c_str(), kKey));
  dbPlugin store(&db);
  EXPECT_EQ(store.getdDbVersion(), "");
  EXPECT_TRUE(store.insert(kZujDbVersion, kZujDbVersionNumber));
  EXPECT_FALSE(store.insert(kZujDbVersion, kZujDbVersionNumber));
  std::string longer = "1.2.3-a-version-text-longer-than-thirty-two-bytes";
  EXPECT_TRUE(store.insert(longer, 100020003));
  EXPECT_EQ(store.getdDbVersion(), longer);
  db.close();
  dbPlugin closed(&db);
  EXPECT_EQ(closed.getdDbVersion(), "");
  EXPECT_FALSE(closed.insert("0.0.2", 2));
}

// Reopening closes what is open; another user's folder resets what the
// previous user's directory and tasks left.
TEST_F(ZujDb, ANewUserStartsClean) {
  ASSERT_TRUE(m_plugin.initDbs(true));
  rememberUser();
  ASSERT_TRUE(m_plugin.initDbs(true));  // the same user again
  EXPECT_EQ(m_plugin.getEntID(), 9);
  EXPECT_EQ(m_plugin.getSendTasklocalID().size(), 1u);

  std::string other = userFolder("654321");
  m_slot.m_dbPath = other;
  ASSERT_TRUE(m_plugin.initDbs(true));
  expectUserForgotten();
  EXPECT_EQ(std::string(sqlite3_db_filename(m_plugin.getDbUtils()->handle(), "main")),
            other + "zuj.db");
  EXPECT_EQ(g_roomPushes, 3);
}

// The mark of a plain file to encrypt belongs to the folder it was found
// in: another user's file is never converted, and the marked one is when
// its user opens it.
TEST_F(ZujDb, AConversionMarkBelongsToItsFolder) {
  ASSERT_TRUE(exec(zujPath(), "", "create table im_note(_id INTEGER)"));
  EXPECT_FALSE(m_plugin.isNeedUpdataPluginDb());
  ASSERT_TRUE(m_plugin.isNeedRekey(m_folder));

  // Another user signs in before this one's files were ever opened.
  std::string other = userFolder("654321");
  ASSERT_TRUE(exec(other + "zuj.db", kKey, "create table im_room(roomID INTEGER)"));
  ASSERT_TRUE(exec(other + "zuj.db", kKey, "insert into im_room values(3)"));
  std::string otherBefore = readAll(other + "zuj.db");
  m_slot.m_dbPath = other;
  EXPECT_FALSE(m_plugin.isNeedRekey(other));
  ASSERT_TRUE(m_plugin.initDbs(true));
  EXPECT_EQ(m_slot.logged("加密失败!"), 0u);
  EXPECT_EQ(readAll(other + "zuj.db"), otherBefore);
  {
    CLockHelper guard(m_plugin.zujDb().lock(), true);
    EXPECT_EQ(first(m_plugin.getDbUtils(), "select roomID from im_room"), "3");
  }
  EXPECT_TRUE(m_plugin.isNeedRekey(m_folder));

  // The first user's file is converted when that user's files open.
  m_slot.m_dbPath = m_folder;
  ASSERT_TRUE(m_plugin.initDbs(true));
  EXPECT_FALSE(m_plugin.isNeedRekey(m_folder));
  EXPECT_FALSE(dbUtils::isPlainFile(zujPath()));
  EXPECT_EQ(firstOf(zujPath(), kKey, "select count(*) from im_note"), "0");
}

// The end of the engine's session reaches the plug-in on its "net" stage,
// whatever ended it: it closes the user's three files, forgets what the
// user left in memory and lets the host go on; a login then pushes no
// rooms until the next user's files are open.
TEST_F(ZujDb, ASessionEndClosesTheUsersFilesAndForgetsTheUser) {
  com::yox::im::ap::LoginResult accepted;
  accepted.code = 0;
  g_roomPushes = 0;
  ASSERT_TRUE(m_plugin.initDbs(true));
  rememberUser();
  m_plugin.onpostServer(zuj_net_login, &accepted, 0);  // a re-login: same files
  EXPECT_EQ(g_roomPushes, 2);

  innerMsg notice;
  notice.session = m_plugin.filesSession();
  EXPECT_FALSE(m_plugin.onNetRequest(imsdk::kPluginSessionEnd, &notice, notice.size()));
  EXPECT_FALSE(m_plugin.hasUserDbs());
  EXPECT_EQ(m_plugin.filesSession(), 0u);
  EXPECT_FALSE(m_plugin.getDbUtils()->isOpen());
  EXPECT_FALSE(m_plugin.getImuserDbUtils()->isOpen());
  EXPECT_FALSE(m_plugin.getImsgDbUtils()->isOpen());
  expectUserForgotten();

  m_plugin.onpostServer(zuj_net_login, &accepted, 0);
  EXPECT_EQ(g_roomPushes, 2);
  EXPECT_EQ(m_slot.logged("FUNCTION: onpost_login===>END"), 2u);
  m_slot.drain();

  // The host's own traffic of "net" is the host's: a logout or a kick-off
  // ends the session through the notice alone.
  ASSERT_TRUE(m_plugin.initDbs(true));
  const unsigned short hostTraffic[] = {imsdk::logic_cmd_login, imsdk::logic_cmd_logout,
                                        imsdk::logic_cmd_getMyself, 171};
  for (unsigned short cmd : hostTraffic)
    EXPECT_FALSE(m_plugin.onNetRequest(cmd, nullptr, 0)) << cmd;
  EXPECT_TRUE(m_plugin.hasUserDbs());
}

// Fixtures of the schema-upgrade tests: a fake host, and a user's files in
// the layouts of earlier releases, written directly with the CREATE texts
// those releases used (plain or encrypted as each release had them).
#ifndef IMSDK_TESTS_DBMGR_DBPATCHFIXTURES_H
#define IMSDK_TESTS_DBMGR_DBPATCHFIXTURES_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/tools.h"
#include "dbMgr/dbPatch/IDbPatchHost.h"
#include "dbMgr/dbUtils.h"
#include "dbTestSupport.h"
#include "support/fileColumn.h"

namespace dbtest {

// The host side of an upgrade: session values and what the upgrade told it.
class FakePatchHost : public imsdk::IDbPatchHost {
 public:
  FakePatchHost(const std::string& root, int64_t user, const std::string& key)
      : root(root), user(user), key(key) {}
  std::string getRootpath() override { return root; }
  int64 getUserId() override { return user; }
  std::string getDbKey() override { return key; }
  void setDbPatch(int flag) override { gate.push_back(flag); }
  void notifyDbUpdate(int8 value) override { events.push_back(value); }
  bool isNeedUpdataPluginDb() override { return pluginNeeds; }
  void updataPluginDb() override { ++pluginUpdates; }
  void log(int, const std::string& line) override { logs.push_back(line); }

  std::string root;
  int64_t user;
  std::string key;
  std::vector<int> gate;
  std::vector<int> events;
  bool pluginNeeds = false;
  int pluginUpdates = 0;
  std::vector<std::string> logs;
};

// Ids of the fixtures: two persons and a group conversation.
const int64_t kPeerA = 200001;
const int64_t kPeerB = 200002;
const int64_t kGroupId = 0x900001;

// Message tables before 0.3.0: no relatedUsers, no sourceID.
const char kMsgCreate029[] =
    "create table %s(toUserID BIGINT, fromeUserID BIGINT,body VARCHAR(8000), msgType INTEGER, msgID BIGINT "
    "PRIMARY KEY, lastMsgID BIGINT, time_ BIGINT, burnAfterReading INTEGER, status INTEGER,targetID BIGINT, "
    "msgProperties VARCHAR(1024), year_ INTEGER, mon INTEGER, day_ INTEGER, limitRange VARCHAR(256), "
    "formate VARCHAR(256), activeType INTEGER, relatedMsgID BIGINT, localID BIGINT)";
// 0.3.0 to 0.9.1: relatedUsers, still no sourceID.
const char kMsgCreate030[] =
    "create table %s(toUserID BIGINT, fromeUserID BIGINT,body VARCHAR(8000), msgType INTEGER, msgID BIGINT "
    "PRIMARY KEY, lastMsgID BIGINT, time_ BIGINT, burnAfterReading INTEGER, status INTEGER,targetID BIGINT, "
    "msgProperties VARCHAR(1024), year_ INTEGER, mon INTEGER, day_ INTEGER, limitRange VARCHAR(256), "
    "formate VARCHAR(256), activeType INTEGER, relatedMsgID BIGINT, localID BIGINT, relatedUsers VARCHAR(4096))";
// 0.2.4: a device type where msgProperties is now, 19 columns.
const char kMsgCreate024[] =
    "create table %s(toUserID BIGINT, fromeUserID BIGINT,body VARCHAR(8000), msgType INTEGER, msgID BIGINT "
    "PRIMARY KEY, lastMsgID BIGINT, time_ BIGINT, burnAfterReading INTEGER, status INTEGER,targetID BIGINT, "
    "deviceType INTEGER, year_ INTEGER, mon INTEGER, day_ INTEGER, limitRange VARCHAR(256), "
    "formate VARCHAR(256), activeType INTEGER, relatedMsgID BIGINT, localID BIGINT)";

const char kBuddyCreateOld[] =
    "create table im_buddy(_id INTEGER PRIMARY KEY AUTOINCREMENT, buddyID BIGINT, buddyName VARCHAR(64), "
    "remark VARCHAR(50), avatar VARCHAR(200), sex INTEGER, sign VARCHAR(200), phones VARCHAR(512), emails "
    "VARCHAR(512), namePy VARCHAR(200), remarkPy VARCHAR(200), star INTEGER, timeZone INTEGER, page INTEGER, "
    "oriAvatar VARCHAR(200), chatImage VARCHAR(200), nikeID VARCHAR(64), backupOne VARCHAR(64))";
const char kReContactCreateOld[] =
    "create table im_reContact(_id INTEGER PRIMARY KEY AUTOINCREMENT, targetID BIGINT, lastMsgid BIGINT, time "
    "BIGINT, type TINYINT, top TINYINT, wherefrom VARCHAR(256), msgType TINYINT, activeType INTEGER, lastMsg "
    "VARCHAR(8000))";
const char kGroupCreateOld[] =
    "create table im_group( groupID BIGINT NOT NULL PRIMARY KEY, groupName VARCHAR(64), pinyin VARCHAR(100), "
    "groupIcon VARCHAR(128), groupBulletin VARCHAR(255), level_ INTEGER, createrID BIGINT, createTime BIGINT, "
    "memberNum INTEGER, relatedGroupID BIGINT,relatedEnterpriseID BIGINT,extends VARCHAR(256),chatImage "
    "VARCHAR(256),msgSet INTEGER, msgPeriodTime  VARCHAR(256), brief VARCHAR(256), groupType VARCHAR(128), "
    "serverInfo  VARCHAR(128))";
const char kFileInfoCreate028[] =
    "create table im_fileInfo(_id INTEGER PRIMARY KEY AUTOINCREMENT, msgID BIGINT, fromID BIGINT, toID BIGINT, "
    "operType INTEGER, fileType INTEGER, name VARCHAR(256), size BIGINT, time BIGINT, y INTEGER, m INTEGER, "
    "d INTEGER, path VARCHAR(512), objName VARCHAR(256), srcType INTEGER, rpath VARCHAR(512), secretKey "
    "VARCHAR(128))";

inline std::string withName(const char* text, const std::string& name) {
  std::string sql(text);
  return sql.replace(sql.find("%s"), 2, name);
}

// The name of a table's first column ("" without the table).
inline std::string schemaColumn0(imsdk::dbUtils& db, const std::string& table) {
  imsdk::dbDataReader r = db.excuteQuery(("PRAGMA table_info(" + table + ")").c_str());
  std::string name;
  if (r.read()) r.getColumnValue(1, name);
  return name;
}

inline std::string msgTable(int64_t target) { return "im_msg_" + std::to_string(target); }

// A user's folder with files at one stored version.
class PatchFixture : public ::testing::Test {
 protected:
  PatchFixture() : host(dir.path() + "/", 4242, "session-key") {}
  void SetUp() override { ASSERT_TRUE(imsdk::tools::createDir(dbDir().c_str())); }

  std::string dbDir() const { return host.root + "4242/db/"; }
  std::string dbFile(const char* name) const { return dbDir() + name; }

  // Opens a file of the user's folder under the session key ("" plain).
  void openFile(imsdk::dbUtils& db, const char* name, bool encrypted = true) {
    ASSERT_TRUE(db.open(dbFile(name).c_str(), encrypted ? host.key.c_str() : ""));
  }

  void exec(imsdk::dbUtils& db, const std::string& sql) {
    ASSERT_TRUE(db.excuteNonQuery(sql.c_str())) << sql << ": " << db.GetLastErrorMsg();
  }

  // Records a stored version in an encrypted "dbpatch".
  void storeVersion(const std::string& version) {
    imsdk::dbUtils db;
    openFile(db, "dbpatch");
    exec(
        db,
        "create table if not exists im_dbPatch(version VARCHAR(32) PRIMARY KEY, _time BIGINT)");
    exec(db, "insert into im_dbPatch values('" + version + "'," +
                 std::to_string(imsdk::tools::getVerNumber(version.c_str())) + ")");
  }

  // count messages of one conversation with ids from first; time grows with
  // the id. layout: one of the kMsgCreate texts.
  void addMessages(imsdk::dbUtils& db, const char* layout, int64_t target, int count,
                   int64_t first, bool layout024 = false) {
    const std::string table = msgTable(target);
    if (!hasTable(db, table)) exec(db, withName(layout, table));
    ASSERT_TRUE(db.beginTransaction());
    const std::string cols = layout024 ? "deviceType" : "msgProperties";
    for (int i = 0; i < count; ++i) {
      const int64_t id = first + i;
      std::string props = layout024 ? "3" : "'{}'";
      exec(db, "insert into " + table +
                   "(toUserID,fromeUserID,body,msgType,msgID,time_,targetID," + cols +
                   ") values(4242," + std::to_string(target) + ",'m" + std::to_string(id) +
                   "',2," + std::to_string(id) + "," + std::to_string(1000 + id) + "," +
                   std::to_string(target) + "," + props + ")");
    }
    ASSERT_TRUE(db.commitTransaction());
  }

 public:
  static bool hasTable(imsdk::dbUtils& db, const std::string& table) {
    return db.hasTable(table) == 1;
  }

  static int64_t count(imsdk::dbUtils& db, const std::string& tableAndWhere) {
    imsdk::dbDataReader r = db.excuteQuery(("select count(*) from " + tableAndWhere).c_str());
    int64_t n = -1;
    if (r.read()) r.getColumnValue(0, n);
    return n;
  }

  static std::vector<std::string> column(imsdk::dbUtils& db, const std::string& sql) {
    return imtest::column(db, sql);
  }

 protected:
  // The versions recorded in "dbpatch", oldest first.
  std::vector<std::string> recordedVersions() {
    imsdk::dbUtils db;
    EXPECT_TRUE(db.open(dbFile("dbpatch").c_str(), host.key.c_str()));
    return column(db, "select version from im_dbPatch order by _time");
  }

  // The account file of releases 0.3.4 to 0.6.0: contacts, recent contacts
  // and groups in their older layouts, enterprise tables still present.
  void accountFile060(imsdk::dbUtils& db) {
    exec(db, kBuddyCreateOld);
    exec(db, "insert into im_buddy(buddyID,buddyName,remark) values(" +
                 std::to_string(kPeerA) + ",'甲','a'),(" + std::to_string(kPeerB) +
                 ",'乙','b')");
    exec(db, kReContactCreateOld);
    exec(db, "insert into im_reContact(targetID,lastMsgid,time,type,lastMsg) values(" +
                 std::to_string(kPeerA) + ",10,100,1,'hi'),(" + std::to_string(kGroupId) +
                 ",20,200,2,'all')");
    exec(db, kGroupCreateOld);
    exec(db, "insert into im_group(groupID,groupName,memberNum) values(" +
                 std::to_string(kGroupId) + ",'群',3)");
    for (const char* t : {"im_enterprise", "im_entuser", "im_org", "im_orgtimstamp"}) {
      exec(db, std::string("create table ") + t + "(id BIGINT)");
    }
  }

  TempDir dir;
  FakePatchHost host;
};

}  // namespace dbtest

#endif

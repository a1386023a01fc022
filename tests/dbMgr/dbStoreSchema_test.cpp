// Table layouts of every store: the CREATE text and indexes SQLite keeps,
// read back after the file is reopened under its key.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbMgr/dbBuddy/dbBuddy.h"
#include "dbMgr/dbBuddy/dbReContact.h"
#include "dbMgr/dbFile/dbFileInfo.h"
#include "dbMgr/dbFile/dbFileTsp.h"
#include "dbMgr/dbGroup/dbGroup.h"
#include "dbMgr/dbGroup/dbGroupMemTsp.h"
#include "dbMgr/dbGroupMember/dbGroupMember.h"
#include "dbMgr/dbSysConfig/dbSysConfig.h"
#include "dbMgr/dbSysMsg/dbSysMsg.h"
#include "dbMgr/dbTimestamp/dbTimestamp.h"
#include "dbMgr/dbUser/dbExtendedField.h"
#include "dbMgr/dbUser/dbLocalSetting.h"
#include "dbMgr/dbUser/dbServer.h"
#include "dbMgr/dbUser/dbStranger.h"
#include "dbMgr/dbUser/dbUser.h"
#include "storeTestSupport.h"

using namespace imsdk;

namespace {

// One expected table layout together with the way to build the store that owns it. The same rows
// drive three checks: the name a store reports, the schema found in the file after a reopen, and
// the refusal of work on a connection that is not open. A store added to kLayouts is therefore
// covered by all three without further code.
struct Layout {
  const char* store;
  // Takes the connection as a parameter so that one row can build its store on the open db in one
  // test and on closed in another.
  std::function<std::unique_ptr<Database>(dbUtils&)> make;
  // Used twice: as the answer expected from getName() and as the key for looking up the schema.
  const char* table;
  // SQLite keeps the text after the table name as it was written, so runs of spaces, tabs and the
  // blanks around commas all count in the comparison.
  const char* sql;  // as SQLite keeps it: "CREATE TABLE", no final ';'
  // Compared as a whole vector, so order matters, and the names stand in alphabetical order.
  // Indexes that SQLite makes by itself for a key are not listed: im_dbExtendedField has a text
  // primary key, which gets such an index, yet its list is empty.
  std::vector<std::string> indexes;
};

// The SQL literals are cut at a fixed width, even inside a word, and the compiler joins them
// again: "userNam" followed by "e VARCHAR(50)" reads userName VARCHAR(50). A blank at either side
// of a cut belongs to the text. Any change to a store's CREATE statement has to be repeated here
// character for character. The settings table is missing because its store takes a directory
// instead of a connection; it has a test of its own at the end.
const Layout kLayouts[] = {
    {"dbUser",
     [](dbUtils& db) { return std::unique_ptr<Database>(new dbUser(&db)); },
     "im_user",
     "CREATE TABLE im_user(_id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,userID BIGINT, userNam"
     "e VARCHAR(50),sex INTEGER, birthday BIGINT,                     emails VARCHAR(512),phones"
     " VARCHAR(512), avatar VARCHAR(200), srcAvatar VARCHAR(200), sign VARCHAR(200),timeZone INT"
     "EGER,extend VARCHAR(200),                    nickID VARCHAR(64),area VARCHAR(256),entExten"
     "d VARCHAR(1000),backupOne VARCHAR(64),backupTwo VARCHAR(128),backupThree VARCHAR(256))",
     {}},
    {"dbStranger",
     [](dbUtils& db) { return std::unique_ptr<Database>(new dbStranger(&db)); },
     "im_stranger",
     "CREATE TABLE im_stranger(_id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,userID BIGINT, nam"
     "e VARCHAR(64), sex INTEGER,                     status INTEGER, avatar VARCHAR(200), srcAv"
     "atar VARCHAR(200), sign VARCHAR(200),qqNum BIGINT,match INTEGER,                    phones"
     " VARCHAR(512), emails VARCHAR(512), year INTEGER, month INTEGER, day INTEGER, accountName "
     "VARCHAR(128), entExtend VARCHAR(2048) )",
     {"index_userID"}},
    {"dbServer",
     [](dbUtils& db) { return std::unique_ptr<Database>(new dbServer(&db)); },
     "im_server",
     "CREATE TABLE im_server(entID BIGINT NOT NULL PRIMARY KEY, srvName VARCHAR(128),srvInfo VAR"
     "CHAR(128),tm BIGINT)",
     {}},
    {"dbExtendedField",
     [](dbUtils& db) { return std::unique_ptr<Database>(new dbExtendedField(&db)); },
     "im_dbExtendedField",
     "CREATE TABLE im_dbExtendedField(id INTEGER NOT NULL,parentid INTEGER NOT NULL,dicvalue VAR"
     "CHAR(256) NOT NULL,dickey VARCHAR(256) NOT NULL PRIMARY KEY,extend VARCHAR(256),UNIQUE(dic"
     "key))",
     {}},
    {"dbLocalSetting",
     [](dbUtils& db) { return std::unique_ptr<Database>(new dbLocalSetting(&db)); },
     "im_localSetting",
     "CREATE TABLE im_localSetting(_id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, type  VARCHAR"
     "(128), val VARCHAR(4096))",
     {}},
    {"dbBuddy",
     [](dbUtils& db) { return std::unique_ptr<Database>(new dbBuddy(&db)); },
     "im_buddy",
     "CREATE TABLE im_buddy( buddyID BIGINT NOT NULL PRIMARY KEY, buddyName VARCHAR(64), remark "
     "VARCHAR(50),                    avatar VARCHAR(200), sex INTEGER,sign VARCHAR(200), phones"
     " VARCHAR(512),emails VARCHAR(512), namePy VARCHAR(200), remarkPy VARCHAR(200),            "
     "        star INTEGER, timeZone INTEGER, page INTEGER,oriAvatar VARCHAR(200),chatImage VARC"
     "HAR(200),nikeID VARCHAR(64),backupOne VARCHAR(64),                    backupTwo VARCHAR(12"
     "8),backupThree VARCHAR(256))",
     {}},
    {"dbReContact",
     [](dbUtils& db) { return std::unique_ptr<Database>(new dbReContact(&db)); },
     "im_reContact",
     "CREATE TABLE im_reContact(targetID BIGINT PRIMARY KEY,lastMsgid BIGINT,time BIGINT,type TI"
     "NYINT,                    top TINYINT,wherefrom VARCHAR(256),msgType TINYINT,activeType IN"
     "TEGER,lastMsg VARCHAR(8000),msgProp VARCHAR(1024))",
     {}},
    {"dbGroup",
     [](dbUtils& db) { return std::unique_ptr<Database>(new dbGroup(&db)); },
     "im_group",
     "CREATE TABLE im_group( groupID BIGINT NOT NULL PRIMARY KEY, groupName VARCHAR(64), pinyin "
     "VARCHAR(100),                     groupIcon VARCHAR(128), groupBulletin VARCHAR(255), leve"
     "l_ INTEGER, createrID BIGINT, createTime BIGINT, memberNum INTEGER,                    rel"
     "atedGroupID BIGINT,relatedEnterpriseID BIGINT,extends VARCHAR(256),chatImage VARCHAR(256),"
     "msgSet INTEGER, msgPeriodTime  VARCHAR(256),\t\t\t\t\t brief VARCHAR(256), groupType VARCH"
     "AR(128), serverInfo  VARCHAR(128), privateMsgPwd VARCHAR(64))",
     {}},
    {"dbGroupMember",
     [](dbUtils& db) { return std::unique_ptr<Database>(new dbGroupMember(&db, 4321)); },
     "im_gmb_4321",
     "CREATE TABLE im_gmb_4321(_id INTEGER , groupID BIGINT, memberID BIGINT PRIMARY KEY, member"
     "Name VARCHAR(64), memberIcon VARCHAR(128),                         memberType TINYINT, mem"
     "berPinyin VARCHAR(128), memberRemark VARCHAR(64), memberRemarkPinyin VARCHAR(128),sex INTE"
     "GER,page INTEGER,                         backupOne VARCHAR(64),backupTwo VARCHAR(128),bac"
     "kupThree VARCHAR(256))",
     {}},
    {"dbGroupMemTsp",
     [](dbUtils& db) { return std::unique_ptr<Database>(new dbGroupMemTsp(&db)); },
     "im_grpmemTs",
     "CREATE TABLE im_grpmemTs(_id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, groupID BIGINT, p"
     "ageID INTEGER, timestamp BIGINT)",
     {}},
    {"dbSysMsg",
     [](dbUtils& db) { return std::unique_ptr<Database>(new dbSysMsg(&db)); },
     "im_sysMsg",
     "CREATE TABLE im_sysMsg(msgID BIGINT ,userID BIGINT,groupID BIGINT,msgType INTEGER,operType"
     " INTEGER,time BIGINT,                    isResponse INTEGER,isRead INTEGER,subtype INTEGER"
     ",name VARCHAR(128),groupName VARCHAR(128),portraitUrl VARCHAR(256),addInfo VARCHAR(1024), "
     "                   backupOne VARCHAR(64),backupTwo VARCHAR(128),backupThree VARCHAR(256), "
     "PRIMARY KEY (msgID,msgType))",
     {}},
    {"dbTimestamp",
     [](dbUtils& db) { return std::unique_ptr<Database>(new dbTimestamp(&db)); },
     "im_gtimestamp",
     "CREATE TABLE im_gtimestamp(_id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, type INTEGER, s"
     "tampName VARCHAR(64), timestamp BIGINT)",
     {}},
    {"dbFileInfo",
     [](dbUtils& db) { return std::unique_ptr<Database>(new dbFileInfo(&db)); },
     "im_fileInfo",
     "CREATE TABLE im_fileInfo(msgID BIGINT PRIMARY KEY, fromID BIGINT, toID BIGINT, operType IN"
     "TEGER,                     fileType INTEGER, name VARCHAR(64), size BIGINT, time BIGINT, y"
     " INTEGER, m INTEGER, d INTEGER, path VARCHAR(256), objName VARCHAR(256),                  "
     "   srcType INTEGER, rpath VARCHAR(256), secretKey VARCHAR(256), backupOne VARCHAR(64),back"
     "upTwo VARCHAR(128),backupThree VARCHAR(256))",
     {"index_backupOne", "index_fromID", "index_toID"}},
    {"dbFileTsp",
     [](dbUtils& db) { return std::unique_ptr<Database>(new dbFileTsp(&db)); },
     "im_dbFileTsp",
     "CREATE TABLE im_dbFileTsp(_id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, groupID BIGINT, "
     "pageID INTEGER, timestamp BIGINT)",
     {}},
};

// Supplies the open connection db, the unopened one called closed, and reopen(), which the first
// test calls between creating the tables and reading them back.
class StoreSchemaTest : public dbtest::StoreTest {};

// Works in two passes. The first builds every store on one connection, so the tables must also
// coexist in a single file; the second reads the layouts back once all stores are gone.
TEST_F(StoreSchemaTest, EveryStoreCreatesItsTableAndIndexes) {
  for (const Layout& l : kLayouts) {
    // Building the store is all it takes to create the table, as no other creating call follows.
    // The store dies at the end of the pass, so none is still using the connection when reopen()
    // runs.
    std::unique_ptr<Database> store = l.make(db);
    // For the member store the name depends on the group id: 4321 gives im_gmb_4321.
    EXPECT_EQ(store->getName(), l.table) << l.store;
  }
  // Makes the checks below read what reached the file and not just what the first connection held.
  reopen();
  for (const Layout& l : kLayouts) {
    EXPECT_EQ(dbtest::schemaSql(db, "table", l.table), l.sql) << l.store;
    EXPECT_EQ(dbtest::indexesOf(db, l.table), l.indexes) << l.store;
  }
}

// Dropping a table in SQLite drops its indexes too, so recreating the table alone would lose them.
// dbFileInfo is used because its row lists the most indexes, three.
TEST_F(StoreSchemaTest, ATableDroppedByDelAllComesBackWithItsIndexes) {
  dbFileInfo files(&db);
  ASSERT_TRUE(files.delAll());
  // An empty answer means that no table of this name is left, which shows that delAll() removes
  // the table itself and not only its rows.
  EXPECT_EQ(dbtest::schemaSql(db, "table", "im_fileInfo"), "");
  // Called on the same object, so a store stays usable after delAll() once init() has run again.
  files.init(false);
  EXPECT_EQ(dbtest::indexesOf(db, "im_fileInfo"),
            (std::vector<std::string>{"index_backupOne", "index_fromID", "index_toID"}));
}

// Building a store on an unopened connection must itself succeed, as the calls are made on the
// finished object.
TEST_F(StoreSchemaTest, StoresWithoutAConnectionRefuseWork) {
  for (const Layout& l : kLayouts) {
    std::unique_ptr<Database> store = l.make(closed);
    EXPECT_FALSE(store->request(eGetAllDatas, nullptr, nullptr)) << l.store;
    // A failed count is -1, which keeps it apart from the 0 of an empty table.
    EXPECT_EQ(store->count(eKeyAll, "", 0), -1) << l.store;
  }
}

// Uses a plain TEST with its own directory because dbSysConfig opens its own file and needs no
// connection from a fixture.
TEST(SysConfigSchemaTest, SettingsFileTableAndIndexes) {
  dbtest::TempDir dir;
  ASSERT_EQ(mkdir(dir.file("public").c_str(), 0700), 0);
  {
    // The file is made at the store's first use.
    dbSysConfig cfg(dir.path() + "/");
    std::vector<st_dbSysConfigBean> rows;
    // Called for its effect: being the first use, it creates the file and the table. The block
    // then ends the store's life before a second connection opens the same file.
    ASSERT_EQ(cfg.getAllSysConfigs(rows), 1);
  }
  dbUtils db;
  // The file is encrypted under the store's built-in pass phrase, so the test must open it with
  // the same one to read the schema. The path is the directory given to the store plus
  // public/imsys.db.
  ASSERT_TRUE(
      db.open(dir.file("public/imsys.db").c_str(), dbSysConfig::builtInPassPhrase().c_str()));
  EXPECT_EQ(
      dbtest::schemaSql(db, "table", "sys_config"),
      "CREATE TABLE sys_config(_id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,userID BIGINT, type"
      " INTEGER ,value VARCHAR(1024))");
  // The expected names are again in alphabetical order, index_type before index_userID, although
  // userID is the earlier column.
  EXPECT_EQ(dbtest::indexesOf(db, "sys_config"),
            (std::vector<std::string>{"index_type", "index_userID"}));
}

}  // namespace

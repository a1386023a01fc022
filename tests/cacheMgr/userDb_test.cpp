// The user on disk: folder tree, opening the four database files plain or
// under the session key as the first task of the user's store sequence,
// failure and retry, a second login of the same user, switching users,
// and the offline-login key file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include <string>
#include <vector>

#include "cacheMgr/userDb.h"
#include "cacheMgr/userDbTestHost.h"
#include "common/tools.h"
#include "core/sdkEnums.h"
#include "dbMgr/dbMessage/dbMessage.h"
#include "dbMgr/dbTestSupport.h"
#include "dbMgr/dbUtils.h"

using namespace imsdk;

namespace {

const char* const kFiles[] = {"imuser.db", "groupMbr.db", "imsg.db", "backimsg.db"};

class UserDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.root = dir.path() + "/";
    host.uid = 7;
    host.key = "session-key";
  }

  std::string userRoot(int64 uid) { return host.root + std::to_string(uid) + "/"; }
  std::string dbFile(int64 uid, const char* name) { return userRoot(uid) + "db/" + name; }

  // Writes one message to the conversation 42 through the data manager, on
  // the files' sequence.
  bool insertMessage(int64 id) {
    return user.sequence().run([&] {
      DataStore* s = host.dataMgr.create(eMessage, 42);
      st_dbMessageBean m;
      m.msgID = id;
      m.targetID = 42;
      m.body = "hello";
      return s != nullptr && s->request(eInsertData, &m, nullptr);
    });
  }
  // The store of kind handed out on the files' sequence.
  DataStore* handedOut(eDataType kind, int64 target) {
    DataStore* s = nullptr;
    user.sequence().run([&] {
      s = host.dataMgr.create(kind, target);
      return true;
    });
    return s;
  }

  int rowsIn(int64 uid, const char* file) {
    std::string n = dbtest::plainQuery(dbFile(uid, file), "select count(*) from im_msg_42");
    return n.compare(0, 7, "<error:") == 0 ? -1 : std::stoi(n);
  }

  dbtest::TempDir dir;
  dbtest::UserDbTestHost host;
  userDb user{&host};
};

TEST_F(UserDbTest, CreatesTheTreeAndPaths) {
  ASSERT_TRUE(user.initdb(false));
  for (const char* sub : {"db/", "image/", "file/", "audio/", "video/", "cache/"}) {
    struct stat st;
    EXPECT_EQ(stat((userRoot(7) + sub).c_str(), &st), 0) << sub;
  }
  EXPECT_EQ(user.getPath(user_rootPath), userRoot(7));
  EXPECT_EQ(user.getPath(user_dbPath), userRoot(7) + "db/");
  EXPECT_EQ(user.getPath(user_videoPath), userRoot(7) + "video/");
  EXPECT_EQ(user.getPath(7), "");
  EXPECT_EQ(user.getPath(-1), "");
  user.setPath(user_cachePath, "/elsewhere/");
  EXPECT_EQ(user.getPath(user_cachePath), "/elsewhere/");
  EXPECT_TRUE(host.logged("cacheMgr::initdb() start"));
  EXPECT_TRUE(host.logged("用户数据路径： " + userRoot(7)));
  EXPECT_TRUE(host.logged("cacheMgr::initdb() finish"));
}

TEST_F(UserDbTest, OpensPlainOrUnderTheSessionKey) {
  for (bool encrypted : {false, true}) {
    SCOPED_TRACE(encrypted);
    host.uid = encrypted ? 8 : 9;
    ASSERT_TRUE(user.initdb(encrypted));
    EXPECT_TRUE(user.isDbOpen());
    ASSERT_TRUE(insertMessage(1));
    ASSERT_TRUE(handedOut(eGroupMember, 5) != nullptr);
    ASSERT_EQ(host.pluginCalls.back(), encrypted);
    user.unInitDb();
    for (const char* f : kFiles) {
      std::string head = dbtest::readFile(dbFile(host.uid, f)).substr(0, 16);
      ASSERT_EQ(head.size(), 16u) << f;
      std::string plain("SQLite format 3\0", 16);
      EXPECT_EQ(head, encrypted ? dbtest::referenceCipher(plain, host.key, true) : plain) << f;
    }
  }
  // The key is never written to the log.
  for (const auto& l : host.lines) EXPECT_EQ(l.second.find(host.key), std::string::npos);
}

// The change counter of a plain database file: SQLite adds one at every
// commit that writes the file.
long changeCounter(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return -1;
  unsigned char b[4] = {0, 0, 0, 0};
  bool read = fseek(f, 24, SEEK_SET) == 0 && fread(b, 1, 4, f) == 4;
  fclose(f);
  return read ? (long(b[0]) << 24) | (long(b[1]) << 16) | (long(b[2]) << 8) | long(b[3]) : -1;
}

TEST_F(UserDbTest, ANewUsersTablesAreMadeInOneCommitPerFile) {
  ASSERT_TRUE(user.initdb(false));
  user.unInitDb();
  for (const char* file : {"imuser.db", "groupMbr.db"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(changeCounter(dbFile(7, file)), 1);
  }
  // Every store's table is there, and the conversation marks' table.
  EXPECT_EQ(dbtest::plainQuery(dbFile(7, "imuser.db"),
                               "select count(*) from sqlite_master where type = 'table'"),
            "14");
  EXPECT_EQ(
      dbtest::plainQuery(dbFile(7, "imuser.db"),
                         "select count(*) from sqlite_master where name = 'im_msgHelper'"),
      "1");
  ASSERT_TRUE(user.initdb(false));
  EXPECT_TRUE(insertMessage(1));
}

TEST_F(UserDbTest, FailedOpenClosesAllAndTheNextLoginRetries) {
  ASSERT_TRUE(tools::createDir((userRoot(7) + "db/imsg.db").c_str()));  // cannot be opened
  EXPECT_FALSE(user.initdb(true));
  EXPECT_FALSE(user.isDbOpen());
  // The sequence stopped with the files closed: it takes no work.
  EXPECT_FALSE(user.sequence().running());
  EXPECT_TRUE(host.logged("other|聊天记录数据库打开失败:  " + dbFile(7, "imsg.db")));
  EXPECT_TRUE(host.pluginCalls.empty());
  EXPECT_FALSE(insertMessage(1));

  ASSERT_EQ(rmdir(dbFile(7, "imsg.db").c_str()), 0);
  EXPECT_TRUE(user.initdb(true));
  EXPECT_TRUE(user.isDbOpen());
  EXPECT_TRUE(insertMessage(1));
}

TEST_F(UserDbTest, EachOpeningHasASequenceOfItsSession) {
  host.session = 3;
  ASSERT_TRUE(user.initdb(true));
  EXPECT_EQ(user.sequence().session(), 3u);
  dbUtils* before = host.dataMgr.getHandle(eMsgHanle);
  // A transaction left open on the files ends with their sequence.
  ASSERT_TRUE(user.sequence().post([&] { return user.getMsgDbUtils()->beginTransaction(); }));
  host.session = 4;
  host.dataMgr.setHandle(eMsgHanle, nullptr);
  EXPECT_TRUE(user.initdb(true));
  EXPECT_EQ(user.sequence().session(), 4u);
  EXPECT_EQ(host.dataMgr.getHandle(eMsgHanle), before);  // bound again
  bool open = true;
  ASSERT_TRUE(user.sequence().run([&] {
    open = user.getMsgDbUtils()->inTransaction();
    return true;
  }));
  EXPECT_FALSE(open);
  // The plug-ins are told at each opening.
  EXPECT_EQ(host.pluginCalls.size(), 2u);
}

TEST_F(UserDbTest, AnotherUserSwitchesEveryStoreToItsFiles) {
  ASSERT_TRUE(user.initdb(true));
  ASSERT_TRUE(insertMessage(1));
  DataStore* before = handedOut(eMessage, 42);
  host.uid = 8;
  host.key = "other-key";
  ASSERT_TRUE(user.initdb(true));
  EXPECT_EQ(user.getPath(user_rootPath), userRoot(8));
  // The same store now writes the new user's files, whose table it creates.
  EXPECT_EQ(handedOut(eMessage, 42), before);
  ASSERT_TRUE(insertMessage(2));
  ASSERT_TRUE(insertMessage(3));
  user.unInitDb();
  ASSERT_TRUE(dbUtils::decrypt(dbFile(8, "imsg.db").c_str(), "other-key"));
  ASSERT_TRUE(dbUtils::decrypt(dbFile(7, "imsg.db").c_str(), "session-key"));
  EXPECT_EQ(rowsIn(8, "imsg.db"), 2);
  EXPECT_EQ(rowsIn(7, "imsg.db"), 1);
}

TEST_F(UserDbTest, KeyFileRoundTripAndBounds) {
  unsigned char buf[userDb::kPkMax];
  std::vector<unsigned char> key(48, 0xAB);
  EXPECT_FALSE(user.savePK1(key.data(), 48));  // no user root yet
  EXPECT_EQ(user.getPK1(buf), 0);              // no file
  ASSERT_TRUE(user.initdb(false));
  ASSERT_TRUE(user.savePK1(key.data(), 48));
  EXPECT_FALSE(dbtest::fileExists(userRoot(7) + "pk.db.tmp"));
  ASSERT_EQ(user.getPK1(buf), 48);
  EXPECT_EQ(std::vector<unsigned char>(buf, buf + 48), key);
  struct stat st;
  ASSERT_EQ(stat((userRoot(7) + "pk.db").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);

  std::vector<unsigned char> big(userDb::kPkMax + 1, 1);
  EXPECT_FALSE(user.savePK1(big.data(), static_cast<int>(big.size())));
  EXPECT_FALSE(user.savePK1(key.data(), 0));

  struct Case {
    size_t size;
    int expect;
  };
  const Case cases[] = {{2048, userDb::kPkMax}, {1024, 1024}, {16, 16}, {47, 0}, {0, 0}};
  for (const Case& c : cases) {
    dbtest::writeFile(userRoot(7) + "pk.db", std::string(c.size, 'k'));
    EXPECT_EQ(user.getPK1(buf), c.expect) << c.size;
  }
}

}  // namespace

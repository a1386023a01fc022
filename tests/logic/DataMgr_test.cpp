// The data manager: one store per kind and target, stores on the right
// files, no stores for eNone or kinds without one, and stores that stay
// valid across a repeated init.
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "cacheMgr/userDb.h"
#include "cacheMgr/userDbTestHost.h"
#include "common/tools.h"
#include "core/sdkEnums.h"
#include "dbMgr/dbTestSupport.h"
#include "dbMgr/dbUtils.h"
#include "logic/DataMgr.h"
#include "logicTestRoot.h"
#include "support/fileReader.h"

using namespace imsdk;

namespace {

class DataMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.root = dir.path() + "/";
    host.uid = 3;
    ASSERT_TRUE(user.initdb(false));
  }

  bool hasTable(dbUtils* db, const std::string& name) { return db->hasTable(name) == 1; }
  // Runs body on the files' store sequence, where the data manager's
  // stores are handed out.
  void onSequence(const std::function<void()>& body) {
    ASSERT_TRUE(user.sequence().run([&] {
      body();
      return true;
    }));
  }

  dbtest::TempDir dir;
  dbtest::UserDbTestHost host;
  userDb user{&host};
  DataMgr& dm = host.dataMgr;
};

TEST_F(DataMgrTest, SameStoreForSameKindAndTarget) {
  onSequence([&] {
    DataStore* a = dm.create(eMessage, 42);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(dm.create(eMessage, 42), a);
    DataStore* back = dm.create(eMessageBack, 42);
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back, a);
    EXPECT_NE(dm.create(eMessage, 43), a);
    EXPECT_TRUE(hasTable(user.getMsgDbUtils(), "im_msg_42"));
    EXPECT_TRUE(hasTable(user.getBackMsgDbUtils(), "im_msg_42"));
    DataStore* members = dm.create(eGroupMember, 42);
    ASSERT_NE(members, nullptr);
    EXPECT_EQ(dm.create(eGroupMember, 42), members);
    EXPECT_TRUE(hasTable(user.getGMBDbUtils(), "im_gmb_42"));
    EXPECT_EQ(dm.create(eUser, 0), dm.create(eUser, 5));
  });
}

TEST_F(DataMgrTest, AHandOutRecreatesADroppedTable) {
  onSequence([&] {
    DataStore* s = dm.create(eMessage, 42);
    ASSERT_TRUE(s->delAll());
    EXPECT_FALSE(hasTable(user.getMsgDbUtils(), "im_msg_42"));
    EXPECT_EQ(dm.create(eMessage, 42), s);
    EXPECT_TRUE(hasTable(user.getMsgDbUtils(), "im_msg_42"));
  });
}

TEST_F(DataMgrTest, KindsWithoutStoreAndStoreTypeNone) {
  onSequence([&] {
    for (eDataType k :
         {eEnterprise, eEntUser, eOrg, eOrgtimestamp, ePushMsg, eSysConfig, eMax}) {
      EXPECT_EQ(dm.create(k, 0), nullptr) << k;
    }
    for (eDataType k :
         {eBuddy, eGroup, eGroupMemTsp, eFileInfo, eFileTsp, eLocalSetting, eSysMsg,
          eRecontact, eServer, eStranger, eTimestamp, eUser, eExtendedField}) {
      EXPECT_NE(dm.create(k, 0), nullptr) << k;
    }
    dm.setDataStore(eNone);
    EXPECT_EQ(dm.create(eUser, 0), nullptr);
    EXPECT_EQ(dm.create(eMessage, 42), nullptr);
  });
}

TEST_F(DataMgrTest, RepeatedInitKeepsHandedOutStoresAlive) {
  onSequence([&] {
    DataStore* userStore = dm.create(eUser, 0);
    DataStore* msgStore = dm.create(eMessage, 42);
    dm.init();
    EXPECT_EQ(dm.create(eUser, 0), userStore);  // same connection object: kept
    // New connection objects: new stores, the old ones still answer.
    dbUtils other;
    ASSERT_TRUE(other.open(dir.file("other.db").c_str(), ""));
    dm.setHandle(eUserHandle, &other);
    dm.setHandle(eMsgHanle, &other);
    dm.init();
    DataStore* fresh = dm.create(eUser, 0);
    EXPECT_NE(fresh, userStore);
    EXPECT_EQ(userStore->getName(), fresh->getName());
    DataStore* freshMsg = dm.create(eMessage, 42);
    EXPECT_NE(freshMsg, msgStore);
    EXPECT_EQ(msgStore->getName(), "im_msg_42");
    EXPECT_TRUE(hasTable(&other, "im_msg_42"));
    EXPECT_TRUE(hasTable(&other, freshMsg->getName()));
  });
}

// A re-init beside another reader of the file: the stores' tables are made
// and checked holding none of the manager's locks, so the wait in SQLite's
// busy handler for the reader is allowed (the test build's lock ledger
// stops the process otherwise). A table the reader kept it from making is
// made by a hand-out once the reader let go.
TEST_F(DataMgrTest, ReInitBesideAReaderWaitsHoldingNoLock) {
  onSequence([&] { ASSERT_TRUE(dm.create(eBuddy, 0)->delAll()); });
  imtest::fileReader reader;
  ASSERT_TRUE(reader.holdFor(user.getPath(user_dbPath) + "imuser.db", "", 60000));
  onSequence([&] { dm.init(); });
  reader.letGo();
  onSequence([&] {
    DataStore* buddies = dm.create(eBuddy, 0);
    ASSERT_NE(buddies, nullptr);
    EXPECT_TRUE(hasTable(user.getDbUtils(), buddies->getName()));
  });
}

// Threads that ask at once hand their asks to the files' sequence, where
// the stores are handed out one after another: all get the same store.
TEST_F(DataMgrTest, ConcurrentHandOutsAgree) {
  std::vector<DataStore*> got(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < got.size(); ++i) {
    threads.emplace_back([&, i] {
      EXPECT_TRUE(user.sequence().run([&] {
        got[i] = dm.create(eMessage, 77);
        return true;
      }));
    });
  }
  for (auto& t : threads) t.join();
  for (DataStore* s : got) EXPECT_EQ(s, got[0]);
}

// The first client of the test process opened the store under the tests'
// root folder; later root paths are ignored.
TEST(DataMgrSysConfig, OneStoreSharedByAllClients) {
  DataStore* first = DataMgr::getSysConfig(logicTestRoot());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(DataMgr::getSysConfig("/elsewhere/"), first);
  EXPECT_EQ(first->getName(), "sys_config");
  EXPECT_TRUE(dbtest::fileExists(logicTestRoot() + "public/imsys.db"));
}

TEST(DataMgrBare, NoHandlesGiveStoresThatFail) {
  DataMgr dm;
  EXPECT_EQ(dm.create(eUser, 0), nullptr);  // before init
  dm.init();
  DataStore* s = dm.create(eUser, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->count(eKeyAll, std::string(), 0), -1);
  DataStore* m = dm.create(eMessage, 1);
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->delAll());
}

}  // namespace

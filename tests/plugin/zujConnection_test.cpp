// A plug-in connection shared by the threads of the plug-in's stages: each
// store operation holds the connection's lock from start to end, so a
// transaction of one thread never takes in another thread's statements.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/coreTestUtil.h"
#include "dbMgr/DbTranscationHelper.h"
#include "plugin/zujConnection.h"
#include "plugin/zujDbScope.h"

using namespace imsdkzuj;
using imsdk::dbDataReader;
using imsdk::DbTranscationHelper;

namespace {

class ZujConnection : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(conn.open(root.path() + "zuj.db", "key"));
    zujDbScope scope(conn);
    ASSERT_TRUE(scope.db()->excuteNonQuery("create table t(name TEXT)"));
  }
  std::vector<std::string> names() {
    zujDbScope scope(conn);
    dbDataReader r = scope.db()->excuteQuery("select name from t order by name");
    std::vector<std::string> out;
    while (r.read()) {
      std::string name;
      r.getColumnValue(0, name);
      out.push_back(name);
    }
    return out;
  }
  RootDir root;
  zujConnection conn;
};

// One thread's transaction is rolled back while another thread writes on
// the same connection: the other thread's write waits for the end of the
// transaction's scope and survives the rollback.
TEST_F(ZujConnection, AnotherThreadsWriteSurvivesARolledBackTransaction) {
  std::mutex lock;
  std::condition_variable changed;
  bool written = false;
  bool stored = false;
  std::thread writer;
  {
    zujDbScope scope(conn);
    DbTranscationHelper tx(scope.db(), DbTranscationHelper::rollbackOnExit);
    ASSERT_TRUE(tx.isOwner());
    ASSERT_TRUE(scope.db()->excuteNonQuery("insert into t(name) values('rolled back')"));
    writer = std::thread([&] {
      bool ok;
      {
        zujDbScope other(conn);
        ok = other.db()->excuteNonQuery("insert into t(name) values('other thread')");
      }
      std::lock_guard<std::mutex> g(lock);
      stored = ok;
      written = true;
      changed.notify_all();
    });
    // The writer's chance to run inside the open transaction, were it not
    // kept out: with the lock it cannot write before the scope ends, and
    // the outcome below does not depend on how long this lasts.
    {
      std::unique_lock<std::mutex> g(lock);
      changed.wait_for(g, std::chrono::milliseconds(200), [&] { return written; });
    }
    tx.rollback();
  }
  writer.join();
  EXPECT_TRUE(stored);
  EXPECT_EQ(names(), std::vector<std::string>{"other thread"});
}

}  // namespace

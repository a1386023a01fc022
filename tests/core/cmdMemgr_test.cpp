// The command-record pools: limits, reuse, reset and clearing.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recBase.h"
#include "core/IClient.h"
#include "core/cmdMemgr.h"
#include "support/stubClient.h"

namespace imsdk {
namespace {

class CmdPools : public ::testing::Test {
 protected:
  stubClient client;
  cmdMemgr pools{&client};
};

TEST_F(CmdPools, CommandsBeyondTheTableAreRefused) {
  EXPECT_EQ(pools.getMem(160, true), nullptr);
  EXPECT_EQ(pools.getMem(65535, false), nullptr);
  resp_commonResult foreign;
  foreign.localID = 3;
  EXPECT_EQ(pools.freeMem(160, &foreign, true), 0);
  EXPECT_EQ(foreign.localID, 3);  // left alone, not even reset
}

TEST_F(CmdPools, DirectionsWithoutRecordGiveNull) {
  EXPECT_EQ(pools.getMem(logic_cmd_transferMessage, true), nullptr);  // empty entry
  EXPECT_EQ(pools.getMem(logic_cmd_getServerTime, true), nullptr);
  void* resp = pools.getMem(logic_cmd_getServerTime, false);
  EXPECT_NE(resp, nullptr);
  EXPECT_EQ(pools.freeMem(logic_cmd_getServerTime, resp, false), 1);
  EXPECT_EQ(pools.freeMem(logic_cmd_getServerTime, nullptr, false), 1);
}

// The pools reset a record whole, also what the type's own init() keeps.
TEST_F(CmdPools, ReturnedRecordComesBackReset) {
  auto* r = static_cast<resp_LoginResultBean*>(pools.getMem(logic_cmd_login, false));
  ASSERT_NE(r, nullptr);
  r->localID = 11;
  r->code = 1101;
  r->what = "kept by the base reset";
  pools.freeMem(logic_cmd_login, r, false);
  auto* again = static_cast<resp_LoginResultBean*>(pools.getMem(logic_cmd_login, false));
  EXPECT_EQ(again, r);
  EXPECT_EQ(again->localID, 0);
  EXPECT_EQ(again->code, 0);
  EXPECT_EQ(again->what, "");
  pools.freeMem(logic_cmd_login, again, false);
}

TEST_F(CmdPools, DirectionsHaveSeparatePools) {
  void* req = pools.getMem(logic_cmd_login, true);
  pools.freeMem(logic_cmd_login, req, true);
  void* resp = pools.getMem(logic_cmd_login, false);
  EXPECT_NE(resp, req);
  pools.freeMem(logic_cmd_login, resp, false);
}

TEST_F(CmdPools, KeepsTwentyAndDestroysTheRest) {
  const unsigned short cmd = logic_cmd_logout;
  std::vector<void*> taken;
  for (int i = 0; i < 21; i++) taken.push_back(pools.getMem(cmd, false));
  for (void* r : taken) EXPECT_EQ(pools.freeMem(cmd, r, false), 1);
  // The first 20 given back are cached; the 21st was destroyed.
  std::vector<void*> again;
  for (int i = 0; i < 20; i++) again.push_back(pools.getMem(cmd, false));
  for (int i = 0; i < 20; i++) EXPECT_EQ(again[i], taken[i]) << i;
  // The pool is now empty: the next take makes a new record.
  void* fresh = pools.getMem(cmd, false);
  EXPECT_NE(fresh, nullptr);
  for (void* r : again) pools.freeMem(cmd, r, false);
  pools.freeMem(cmd, fresh, false);  // pool full: destroyed
}

TEST_F(CmdPools, CheckMemEmptiesThePoolsAndLogs) {
  void* r = pools.getMem(logic_cmd_changePw, true);
  static_cast<req_Changepw*>(r)->oldPw = "cached";
  pools.freeMem(logic_cmd_changePw, r, true);
  void* lent = pools.getMem(logic_cmd_reg1, false);
  pools.checkMem();
  const std::vector<std::string> lines = client.logLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "checkMem() end");
  // A new record after the clear: a fresh one has an empty password.
  auto* fresh = static_cast<req_Changepw*>(pools.getMem(logic_cmd_changePw, true));
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->oldPw.empty());
  pools.freeMem(logic_cmd_changePw, fresh, true);
  // A record lent out during the clear goes back into the emptied pool.
  EXPECT_EQ(pools.freeMem(logic_cmd_reg1, lent, false), 1);
  EXPECT_EQ(pools.getMem(logic_cmd_reg1, false), lent);
  pools.freeMem(logic_cmd_reg1, lent, false);
}

// The count of records lent out follows takes and returns, whether the
// record came from a pool or was made, and whether the pool kept it; a null
// record and a command beyond the table leave it alone.
TEST_F(CmdPools, CountsTheRecordsLentOut) {
  const unsigned short cmd = logic_cmd_logout;
  std::vector<void*> taken;
  for (int i = 0; i < 21; i++) taken.push_back(pools.getMem(cmd, false));
  void* request = pools.getMem(cmd, true);
  EXPECT_EQ(pools.lentCount(), 22);
  for (void* r : taken) pools.freeMem(cmd, r, false);  // the 21st is destroyed
  pools.freeMem(cmd, request, true);
  EXPECT_EQ(pools.lentCount(), 0);
  void* again = pools.getMem(cmd, false);
  pools.freeMem(cmd, nullptr, false);
  resp_commonResult foreign;
  pools.freeMem(160, &foreign, false);
  EXPECT_EQ(pools.lentCount(), 1);
  pools.freeMem(cmd, again, false);
  EXPECT_EQ(pools.lentCount(), 0);
}

// Records are lent to one borrower at a time, whichever threads take and
// give them back.
TEST_F(CmdPools, ConcurrentBorrowersNeverShareARecord) {
  const unsigned short cmd = logic_cmd_logout;
  std::vector<std::thread> threads;
  std::vector<int> clashes(4, 0);
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([this, t, &clashes] {
      for (int i = 0; i < 2000; i++) {
        auto* r = static_cast<resp_commonResult*>(pools.getMem(cmd, false));
        r->value_i64 = t * 100000 + i;
        std::this_thread::yield();
        if (r->value_i64 != t * 100000 + i) clashes[t]++;
        pools.freeMem(cmd, r, false);
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int c : clashes) EXPECT_EQ(c, 0);
}

// The pools' destructor releases whatever they cache (checked by
// AddressSanitizer's leak report).
TEST(CmdPoolsLifetime, DestroyingThePoolsReleasesCachedRecords) {
  auto* pools = new cmdMemgr(nullptr);
  for (unsigned short cmd = 0; cmd < logic_cmd_max; cmd++) {
    for (bool bisReq : {true, false}) {
      void* a = pools->getMem(cmd, bisReq);
      void* b = pools->getMem(cmd, bisReq);
      pools->freeMem(cmd, a, bisReq);
      pools->freeMem(cmd, b, bisReq);
    }
  }
  delete pools;
}

}  // namespace
}  // namespace imsdk

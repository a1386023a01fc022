// The pools over every command's records: each record type goes out, comes
// back and is lent again, and a record taken again starts from its reset.
// The expected types come from the command table's typed-in oracles.
#include <gtest/gtest.h>

#include <string>

#include "cmd/cmdMatrix.h"
#include "cmd/cmdTable.h"
#include "cmd/cmdTableRows.h"
#include "cmd/recFile.h"
#include "cmd/recMember.h"
#include "core/cmdMemgr.h"

namespace imsdk {
namespace {

// Every listed record goes through the pools: taken, given back, taken
// again, and destroyed with the pools (AddressSanitizer checks that each is
// freed as the type it was made as).
TEST(CmdTable, RecordsRoundTripThroughThePools) {
  cmdMemgr* pools = new cmdMemgr(nullptr);
  for (const cmdrows::row& r : cmdrows::kRows) {
    for (bool bisReq : {true, false}) {
      cmdrows::recCheck check = bisReq ? r.req : r.resp;
      void* first = pools->getMem(r.cmd, bisReq);
      void* second = pools->getMem(r.cmd, bisReq);
      EXPECT_TRUE(check(first)) << r.cmd << " " << bisReq;
      EXPECT_TRUE(check(second)) << r.cmd << " " << bisReq;
      EXPECT_EQ(pools->freeMem(r.cmd, first, bisReq), 1);
      EXPECT_EQ(pools->freeMem(r.cmd, second, bisReq), 1);
      void* again = pools->getMem(r.cmd, bisReq);
      if (first != nullptr) {
        EXPECT_EQ(again, first);
      }
      pools->freeMem(r.cmd, again, bisReq);
    }
  }
  pools->checkMem();
  for (const cmdrows::row& r : cmdrows::kRows) {
    pools->freeMem(r.cmd, pools->getMem(r.cmd, true), true);
    pools->freeMem(r.cmd, pools->getMem(r.cmd, false), false);
  }
  delete pools;
}

// Every record of every number goes out of the pools, comes back, is lent
// again (the same record) and is destroyed with the pools as the type it
// was made as (AddressSanitizer checks each is freed as what it was made
// as).
TEST(CmdMatrix, EveryRecordRoundTripsThroughThePools) {
  cmdMemgr* pools = new cmdMemgr(nullptr);
  for (const cmdoracle::entry& e : cmdoracle::kTable) {
    for (bool bisReq : {true, false}) {
      const cmdoracle::expect& want = bisReq ? e.req : e.resp;
      void* a = pools->getMem(e.cmd, bisReq);
      void* b = pools->getMem(e.cmd, bisReq);
      EXPECT_TRUE(cmdoracle::matches(want, a)) << e.cmd << " " << bisReq;
      EXPECT_TRUE(cmdoracle::matches(want, b)) << e.cmd << " " << bisReq;
      if (a != nullptr) {
        EXPECT_NE(a, b);
        // The length that travels with the record is its own type's.
        EXPECT_GE(static_cast<_sdkcmd_base*>(a)->getSize(),
                  static_cast<int32>(sizeof(_sdkcmd_base)));
      }
      EXPECT_EQ(pools->freeMem(e.cmd, a, bisReq), 1);
      EXPECT_EQ(pools->freeMem(e.cmd, b, bisReq), 1);
      void* again = pools->getMem(e.cmd, bisReq);
      if (a != nullptr) {
        EXPECT_EQ(again, a) << e.cmd;
      }
      pools->freeMem(e.cmd, again, bisReq);
    }
  }
  pools->checkMem();
  for (const cmdoracle::entry& e : cmdoracle::kTable)
    for (bool bisReq : {true, false})
      pools->freeMem(e.cmd, pools->getMem(e.cmd, bisReq), bisReq);
  delete pools;
}

// An image request taken again still holds the previous request, its
// localID included, until the host's request is copied over it.
TEST(FileRecords, SendImageFromThePoolKeepsEverything) {
  cmdMemgr pools(nullptr);
  auto* r = static_cast<req_sendImg*>(pools.getMem(logic_cmd_sendImg, true));
  ASSERT_NE(r, nullptr);
  r->localID = 12;
  r->targetID = 13;
  r->encryptKey = "k";
  r->thumb_path = "t";
  r->orgi_path = "o";
  pools.freeMem(logic_cmd_sendImg, r, true);
  auto* again = static_cast<req_sendImg*>(pools.getMem(logic_cmd_sendImg, true));
  ASSERT_EQ(again, r);
  EXPECT_EQ(again->localID, 12);
  EXPECT_EQ(again->targetID, 13);
  EXPECT_EQ(again->encryptKey, "k");
  EXPECT_EQ(again->orgi_path, "o");
  pools.freeMem(logic_cmd_sendImg, again, true);
}

// A member record taken again from the pool after a buddy's details must
// not show that buddy's personal data for the next member.
TEST(MemberRecords, MemberInfoFromThePoolStartsEmpty) {
  cmdMemgr pools(nullptr);
  auto* r =
      static_cast<resp_getGroupMemberInfo*>(pools.getMem(logic_cmd_getGroupMemberInfo, false));
  ASSERT_NE(r, nullptr);
  r->localID = 5;
  r->member.birthday = 19800101;
  r->member.name = "buddy";
  r->member.nickID = "nick";
  r->member.sign = "sign";
  r->member.phones = {"138"};
  r->member.emails = {"b@x"};
  r->member.info._set_userid(9);
  r->member.shield._set_msgRecvTime(std::string("always"));
  r->member.shield.groupid = 3;
  ASSERT_EQ(pools.freeMem(logic_cmd_getGroupMemberInfo, r, false), 1);

  auto* again =
      static_cast<resp_getGroupMemberInfo*>(pools.getMem(logic_cmd_getGroupMemberInfo, false));
  ASSERT_EQ(again, r);
  EXPECT_EQ(again->localID, 0);
  EXPECT_EQ(again->member.birthday, 0);
  EXPECT_TRUE(again->member.name.empty());
  EXPECT_TRUE(again->member.nickID.empty());
  EXPECT_TRUE(again->member.sign.empty());
  EXPECT_TRUE(again->member.phones.empty());
  EXPECT_TRUE(again->member.emails.empty());
  EXPECT_EQ(again->member.info.userid, 0);
  EXPECT_FALSE(again->member.info.isSet_userid);
  EXPECT_TRUE(again->member.shield.msgRecvTime.empty());
  EXPECT_FALSE(again->member.shield.isSet_msgRecvTime);
  EXPECT_EQ(again->member.shield.groupid, 0);
  pools.freeMem(logic_cmd_getGroupMemberInfo, again, false);
}

}  // namespace
}  // namespace imsdk

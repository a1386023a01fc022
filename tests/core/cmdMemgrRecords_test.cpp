// The pools over every command's records: each record type goes out, comes
// back and is lent again, and a record taken again reads as a new one of its
// type. The expected types come from the command table's typed-in oracles.
#include <gtest/gtest.h>

#include <string>

#include "cmd/cmdFactory.h"
#include "cmd/cmdMatrix.h"
#include "cmd/cmdTable.h"
#include "cmd/cmdTableRows.h"
#include "cmd/recAllFields.h"
#include "cmd/recAsNew.h"
#include "core/cmdMemgr.h"

namespace imsdk {
namespace test {

// A direction without a record.
template <>
struct walkOf<rec_none> {
  static recordWalk row() { return recordWalk{nullptr, nullptr, nullptr, nullptr}; }
};

}  // namespace test

namespace {

using test::recordWalk;

// Both directions of every factory row.
#define IM_WALK_ROW(fac, Req, Resp) test::walkOf<Req>::row(), test::walkOf<Resp>::row(),
const recordWalk kWalks[] = {IM_CMD_FACTORIES(IM_WALK_ROW)};
#undef IM_WALK_ROW

// Every record the pools lend reads as a newly made one of its type - its
// base and every field - whatever its earlier loans left in it: an earlier
// refusal's code and localID, an earlier full answer's data.
TEST(PooledRecords, EveryRecordReadsAsNewAfterARefusalAndAFullAnswer) {
  cmdMemgr pools(nullptr);
  for (unsigned short cmd = 0; cmd < logic_cmd_max; cmd++) {
    for (bool bisReq : {true, false}) {
      SCOPED_TRACE(std::to_string(cmd) + (bisReq ? " request" : " response"));
      void* record = pools.getMem(cmd, bisReq);
      if (record == nullptr) continue;
      const recordWalk* walk =
          test::walkFor(kWalks, sizeof(kWalks) / sizeof(kWalks[0]), record);
      ASSERT_NE(walk, nullptr) << "no walker for the record's type";
      EXPECT_EQ(test::unlikeNew(*walk, record), "") << "first loan";
      test::refuseAsAnswer(record);
      pools.freeMem(cmd, record, bisReq);
      record = pools.getMem(cmd, bisReq);
      EXPECT_EQ(test::unlikeNew(*walk, record), "") << "after a refusal";
      walk->fill(record);
      pools.freeMem(cmd, record, bisReq);
      record = pools.getMem(cmd, bisReq);
      EXPECT_EQ(test::unlikeNew(*walk, record), "") << "after a full answer";
      pools.freeMem(cmd, record, bisReq);
    }
  }
}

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

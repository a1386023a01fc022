// Structures of the ap, apnotify and aphold documents: which fields a
// structure writes always and which only when set, pinned as golden bytes of
// freshly built (or minimally filled) structures.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ap_types.h"
#include "aphold_types.h"
#include "apnotify_types.h"
#include "idl/apWireBytes.h"

using namespace com::yox::im::ap;
using imtest::serialize;
using imtest::wire;

namespace {

using namespace imtest::typeCodes;

// One row of the table. `written` is a callable and not a finished string, so the structure is
// serialised inside the test loop, under that row's trace label, while `golden` is already built
// when the table is.
struct shapeCase {
  const char* what;
  std::function<std::string()> written;
  std::string golden;
};

// Builds the table by value. Each golden value lists its fields in the order the structure emits
// them, so a changed order fails as much as a changed value. A list header is element type then
// count, a map header is key type, value type, count, and both are written even for zero entries.
std::vector<shapeCase> shapeCases() {
  namespace svc = com::yox::im::service;
  // Built ahead of the table because ten of its fields differ only in their id. Eleven i64 fields
  // of 11 bytes, an empty list of 8, an i32 of 7 and the stop byte make 137 bytes.
  wire timestamp;
  for (int16_t id = 1; id <= 10; ++id) timestamp.field(T_I64, id).i64(0);
  timestamp.field(T_I64, 50)
      .i64(0)
      .field(T_LIST, 121)
      .u8(T_I64)
      .i32(0)
      .field(T_I32, 202)
      .i32(0)
      .stop();

  return {
      {"new LoginParam: fields 1 to 5", [] { return serialize(LoginParam()); },
       wire()
           .field(T_BYTE, 1)
           .u8(0)
           .field(T_STRING, 2)
           .str("")
           .field(T_STRING, 3)
           .str("")
           .field(T_STRING, 4)
           .str("")
           .field(T_BYTE, 5)
           .u8(0)
           .stop()},
      {"new SessionTicket: stop only", [] { return serialize(SessionTicket()); },
       wire().stop()},
      {"new Timestamp: head at 202, optional stamps absent",
       [] { return serialize(Timestamp()); }, timestamp},
      {"new Registry1Result", [] { return serialize(Registry1Result()); },
       wire().field(T_I32, 1).i32(0).field(T_I64, 3).i64(0).field(T_I32, 5).i32(0).stop()},
      {"new GroupVerifyRequestBean: field 3 only",
       [] { return serialize(GroupVerifyRequestBean()); },
       wire().field(T_I64, 3).i64(0).stop()},
      {"new orgUserInfo: stop only", [] { return serialize(orgUserInfo()); }, wire().stop()},
      {"new OperateBuddyBean: stop only", [] { return serialize(OperateBuddyBean()); },
       wire().stop()},
      {"new GroupInviteRequestBean: field 3 only",
       [] { return serialize(GroupInviteRequestBean()); },
       wire().field(T_I64, 3).i64(0).stop()},
      {"new GroupResponseBean", [] { return serialize(GroupResponseBean()); },
       wire().field(T_I64, 1).i64(0).field(T_I64, 3).i64(0).field(T_BYTE, 5).u8(0).stop()},
      {"new UpdatePushCursorBean: field 3 only",
       [] { return serialize(UpdatePushCursorBean()); }, wire().field(T_I64, 3).i64(0).stop()},
      {"new OnlineBean: every field", [] { return serialize(OnlineBean()); },
       wire()
           .field(T_I64, 1)
           .i64(0)
           .field(T_I64, 2)
           .i64(0)
           .field(T_BYTE, 3)
           .u8(0)
           .field(T_BYTE, 4)
           .u8(0)
           .stop()},
      {"HiddenPWDResult map of lists",
       [] {
         // The keys go in as b, a and are expected out as a, b, because the map is written in key
         // order. The empty list under "b" still carries its element type and a zero count. Field
         // 1 appears although nothing here sets it.
         HiddenPWDResult r;
         r.__set_haccounts({{"b", {}}, {"a", {9}}});
         return serialize(r);
       },
       wire()
           .field(T_I32, 1)
           .i32(0)
           .field(T_MAP, 4)
           .u8(T_STRING)
           .u8(T_LIST)
           .i32(2)
           .str("a")
           .u8(T_I64)
           .i32(1)
           .i64(9)
           .str("b")
           .u8(T_I64)
           .i32(0)
           .stop()},
      {"new OutSideEntInfo: every field", [] { return serialize(OutSideEntInfo()); },
       wire()
           .field(T_I64, 1)
           .i64(0)
           .field(T_STRING, 2)
           .str("")
           .field(T_STRING, 3)
           .str("")
           .stop()},
      {"CommonDataResult: value_i64 flagged at 0, value_str unflagged",
       [] {
         // Contrasts the two ways of filling an optional member: the setter raises the flag, so
         // even a 0 is sent, while plain assignment leaves the flag down and the text stays out of
         // the bytes.
         CommonDataResult r;
         r.__set_value_i64(0);
         r.value_str = "not sent";
         return serialize(r);
       },
       wire().field(T_I32, 1).i32(0).field(T_I64, 6).i64(0).stop()},
      {"new PersonDataSwitchParam: switchType only",
       [] { return serialize(PersonDataSwitchParam()); },
       wire().field(T_BYTE, 2).u8(0).stop()},
      {"new PersonDefinitionParam: info always",
       [] { return serialize(PersonDefinitionParam()); },
       wire().field(T_STRUCT, 2).raw(serialize(svc::PersonDefinition())).stop()},
      {"new UrlContentResult: url only", [] { return serialize(UrlContentResult()); },
       wire().field(T_STRING, 1).str("").stop()},
      {"MultiOpSTParam, first binding step",
       [] {
         // The new AuthenticationParam contributes no fields, only its own stop byte. The golden
         // value therefore ends in two stops, the first closing field 3 and the second the outer
         // structure.
         MultiOpSTParam p;
         p.__set_type(1);
         p.__set_step(1);
         p.__set_autParam(AuthenticationParam());
         return serialize(p);
       },
       wire().field(T_BYTE, 1).u8(1).field(T_BYTE, 2).u8(1).field(T_STRUCT, 3).stop().stop()},
      {"new GroupMembersRefreshBean: empty list and map",
       [] { return serialize(GroupMembersRefreshBean()); },
       wire()
           .field(T_BYTE, 1)
           .u8(0)
           .field(T_LIST, 2)
           .u8(T_STRUCT)
           .i32(0)
           .field(T_MAP, 4)
           .u8(T_I16)
           .u8(T_I64)
           .i32(0)
           .stop()},
      {"new OperateUserInfo: ids 2 and 4", [] { return serialize(OperateUserInfo()); },
       wire()
           .field(T_STRUCT, 2)
           .raw(serialize(svc::UserBean()))
           .field(T_I64, 4)
           .i64(0)
           .stop()},
      {"new CreateFaceGroupSuccessBean: roomID only",
       [] { return serialize(CreateFaceGroupSuccessBean()); },
       wire().field(T_STRING, 1).str("").stop()},
      {"new SendEmptyRequestReq: every field", [] { return serialize(SendEmptyRequestReq()); },
       wire().field(T_I64, 1).i64(0).field(T_STRING, 2).str("").field(T_I64, 3).i64(0).stop()},
  };
}

TEST(ApStructures, WriteExactlyTheirAlwaysAndFlaggedFields) {
  // The loop runs over the temporary vector, which lives until the loop ends, so the reference `c`
  // stays valid. EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
  for (const shapeCase& c : shapeCases()) {
    SCOPED_TRACE(c.what);
    // Both sides go through hex so that a failure shows the differing bytes instead of unprintable
    // characters.
    EXPECT_EQ(imtest::hex(c.written()), imtest::hex(c.golden));
  }
}

TEST(ApStructures, OutsideGroupNoticeCarriesNotificationBeans) {
  OutsideGroupNotice n;
  GroupRespBean resp;
  // The timestamp is set before `resp` is handed over, and the setter on `n` raises the flag that
  // makes the nested bean part of the output.
  resp.__set_timestamp(5);
  n.__set_groupResp(resp);
  OutsideGroupNotice back;
  // The constructor writes the serialised bytes into the buffer, which leaves them ready to be
  // read from the start by the protocol below.
  auto buf = std::make_shared<imtest::countingBuffer>(serialize(n));
  apache::thrift::protocol::TBinaryProtocol prot(buf);
  back.read(&prot);
  // Reading raises the flag of the bean found in the input. The other one was never set, so it was
  // not written and its flag must stay down.
  EXPECT_TRUE(back.__isset.groupResp);
  EXPECT_FALSE(back.__isset.groupRefresh);
  EXPECT_EQ(back.groupResp.timestamp, 5);
}

}  // namespace

// The record model: bases, generic responses, reset, size, copy and dump.
#include <gtest/gtest.h>

#include "cmd/recBase.h"
#include "cmd/recTestUtil.h"

namespace imsdk {
namespace {

using test::B;
using test::L;

// Each dump is compared as one whole string, so an added, missing or reordered line fails the
// test, not only a wrong value.
TEST(RecordBase, BasesResetAndDumpUnderTheirOwnLabels) {
  _sdkcmd_base req;
  EXPECT_EQ(req.localID, 0);
  req.localID = 42;
  EXPECT_EQ(req.output_parameter(), L("_sdkcmd_base::localID", "42"));
  req.init();
  EXPECT_EQ(req.localID, 0);
  // getSize reports the sizeof of the concrete record; the cast only matches its int32 return
  // type.
  EXPECT_EQ(req.getSize(), static_cast<int32>(sizeof(_sdkcmd_base)));

  // A response writes the inherited localID under its own class label, not under _sdkcmd_base, and
  // its reset clears code as well.
  _sdkrespcmd_base resp;
  resp.localID = 7;
  resp.code = -1;
  EXPECT_EQ(resp.output_parameter(),
            L("_sdkrespcmd_base::localID", "7") + L("_sdkrespcmd_base::code", "-1"));
  resp.init();
  EXPECT_EQ(resp.localID, 0);
  EXPECT_EQ(resp.code, 0);
  EXPECT_EQ(resp.getSize(), static_cast<int32>(sizeof(_sdkrespcmd_base)));
}

// value_byte goes into the dump as the character itself, so a zero becomes one NUL byte inside the
// text. The expected value needs std::string(1, '\0'), because a "\0" literal converted to a
// string would stop at the NUL and come out empty.
TEST(RecordBase, NewCommonResultDumpsEightLinesWithRawByte) {
  resp_commonResult r;
  const std::string expected =
      L("resp_commonResult::localID", "0") + L("resp_commonResult::code", "0") +
      L("resp_commonResult::what", "") +
      L("resp_commonResult::value_byte", std::string(1, '\0')) +
      L("resp_commonResult::value_i16", "0") + L("resp_commonResult::value_i32", "0") +
      L("resp_commonResult::value_i64", "0") + L("resp_commonResult::value_str", "");
  EXPECT_EQ(r.output_parameter(), expected);
}

TEST(RecordBase, CommonResultDumpsSignedValues) {
  resp_commonResult r;
  r.localID = -5;
  r.code = 1101;
  // The text goes out unescaped, so a reader of a dump can't split its lines on every equals sign.
  r.what = "text with = sign";
  r.value_byte = 'A';
  r.value_i16 = -300;
  // 70000 doesn't fit 16 bits and the next value, -8000000000, doesn't fit 32, so a dump that
  // narrowed either one would print another number.
  r.value_i32 = 70000;
  r.value_i64 = -8000000000LL;
  r.value_str = "img.png";
  EXPECT_EQ(r.output_parameter(), L("resp_commonResult::localID", "-5") +
                                      L("resp_commonResult::code", "1101") +
                                      L("resp_commonResult::what", "text with = sign") +
                                      L("resp_commonResult::value_byte", B('A')) +
                                      L("resp_commonResult::value_i16", "-300") +
                                      L("resp_commonResult::value_i32", "70000") +
                                      L("resp_commonResult::value_i64", "-8000000000") +
                                      L("resp_commonResult::value_str", "img.png"));
}

// This record has only the base reset: localID and code return to 0 and the other six fields stay.
// A caller that reuses the record must overwrite them itself or it will read the previous result.
TEST(RecordBase, CommonResultResetKeepsItsValues) {
  resp_commonResult r;
  r.localID = 3;
  r.code = 5;
  r.what = "w";
  r.value_byte = 1;
  r.value_i16 = 2;
  r.value_i32 = 3;
  r.value_i64 = 4;
  r.value_str = "s";
  r.init();
  EXPECT_EQ(r.localID, 0);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.what, "w");
  EXPECT_EQ(r.value_byte, 1);
  EXPECT_EQ(r.value_i16, 2);
  EXPECT_EQ(r.value_i32, 3);
  EXPECT_EQ(r.value_i64, 4);
  EXPECT_EQ(r.value_str, "s");
  EXPECT_EQ(r.getSize(), static_cast<int32>(sizeof(resp_commonResult)));
}

// A synchronous caller receives the whole result, not only the code.
TEST(RecordBase, CommonResultCopyfromCopiesWholeRecord) {
  resp_commonResult from;
  from.localID = 9;
  from.code = 5;
  from.what = "key";
  from.value_i32 = 7;
  from.value_str = "client-key";
  resp_commonResult to;
  // Filled beforehand to show that copyfrom replaces a value already in the target.
  to.what = "old";
  EXPECT_EQ(to.copyfrom(&from), 1);
  EXPECT_EQ(to.localID, 9);
  EXPECT_EQ(to.code, 5);
  EXPECT_EQ(to.what, "key");
  EXPECT_EQ(to.value_i32, 7);
  EXPECT_EQ(to.value_str, "client-key");
}

// The list takes part in the copy but neither in the dump nor in the reset.
TEST(RecordBase, CommonListResult) {
  resp_commonListResult from;
  from.localID = 1;
  from.code = 2;
  from.memList = {10, 20, 30};
  // Its dump is the two base lines whatever the list holds.
  EXPECT_EQ(from.output_parameter(),
            L("_sdkrespcmd_base::localID", "1") + L("_sdkrespcmd_base::code", "2"));
  resp_commonListResult to;
  EXPECT_EQ(to.copyfrom(&from), 1);
  EXPECT_EQ(to.localID, 1);
  EXPECT_EQ(to.code, 2);
  // The outer parentheses are needed: the preprocessor doesn't group by braces, so the commas in
  // the list would otherwise split the macro's arguments.
  EXPECT_EQ(to.memList, (std::vector<int64>{10, 20, 30}));
  // The reset keeps the list.
  to.init();
  EXPECT_EQ(to.code, 0);
  EXPECT_EQ(to.memList.size(), 3u);
  EXPECT_EQ(to.getSize(), static_cast<int32>(sizeof(resp_commonListResult)));
}

// Both the copy constructor and the assignment are exercised, each checked through a different
// member.
TEST(RecordBase, TicketIsAPlainValue) {
  st_Ticket t;
  EXPECT_EQ(t.sessionID, 0);
  EXPECT_TRUE(t.ticket.empty());
  t.sessionID = 77;
  t.ticket = "abc";
  st_Ticket copy(t);
  st_Ticket assigned;
  assigned = t;
  EXPECT_EQ(copy.sessionID, 77);
  EXPECT_EQ(assigned.ticket, "abc");
}

// The host reads records in place with these declarations: the bases keep
// the layout of their members.
TEST(RecordBase, RecordsArePolymorphicWithoutVirtualDestructor) {
  // Adding a virtual destructor to the base would change the virtual table that the host's
  // declarations rely on. Without one, deleting a derived record through a base pointer is
  // undefined, so an owner has to destroy it as its concrete type.
  EXPECT_TRUE(std::is_polymorphic<_sdkcmd_base>::value);
  EXPECT_FALSE(std::has_virtual_destructor<_sdkcmd_base>::value);
  EXPECT_FALSE(std::has_virtual_destructor<resp_commonResult>::value);
}

}  // namespace
}  // namespace imsdk

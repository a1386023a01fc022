// Object-id classification: kinds, enterprises and the app/user/group windows.
#include <gtest/gtest.h>

#include <cstdint>

#include "common/objectId.h"
#include "common/tools.h"

namespace imsdk {
namespace {

// One id with all the answers expected for it. At most one of the three flags is set in a row,
// since the windows do not overlap; none is set where the id falls between or outside them.
struct IdCase {
  uint64_t id;  // bit pattern, so negative ids read naturally
  EntType kind;
  uint64_t ent;
  bool app, user, group;
};

// The rows sit on both sides of the window borders. Kind A keeps the enterprise above the low 24
// bits: 0x501E240 is enterprise 5 with 0x1E240 = 123456 below it, a user. Kind B has the same app
// borders moved up by 8 bits (90000 * 256 = 0x015F9000) and kind C by 16 bits, so their enterprise
// values end in one or two zero bytes.
const IdCase kIds[] = {
    {89999, ENT_TYPE_A, 0, false, false, false},
    {90000, ENT_TYPE_A, 0, true, false, false},
    {99999, ENT_TYPE_A, 0, true, false, false},
    {100000, ENT_TYPE_A, 0, false, true, false},
    {0x7FFFFF, ENT_TYPE_A, 0, false, true, false},
    {0x800000, ENT_TYPE_A, 0, false, false, true},
    {0xFFFFFF, ENT_TYPE_A, 0, false, false, true},
    {0x1000000, ENT_TYPE_A, 1, false, false, false},
    {0x501E240, ENT_TYPE_A, 5, false, true, false},
    {0x5800001, ENT_TYPE_A, 5, false, false, true},
    {0x1E000000000186A0, ENT_TYPE_A, 0x1E00000000, false, true, false},
    {0x1F000000000186A0, ENT_TYPE_OTHER, 0, false, false, false},
    {0x4000000A01869F00, ENT_TYPE_B, 0x4000000A00, true, false, false},
    {0x4000000A01869F01, ENT_TYPE_B, 0x4000000A00, false, true, false},
    {0x4000000A7FFFFF00, ENT_TYPE_B, 0x4000000A00, false, true, false},
    {0x4000000A7FFFFF01, ENT_TYPE_B, 0x4000000A00, false, false, true},
    {0x4000000AFFFFFF00, ENT_TYPE_B, 0x4000000A00, false, false, true},
    {0x4000000AFFFFFF01, ENT_TYPE_B, 0x4000000A00, false, false, false},
    {0x4000000A015F8FFF, ENT_TYPE_B, 0x4000000A00, false, false, false},
    {0x7F0001015F900000, ENT_TYPE_C, 0x7F00010000, true, false, false},
    {0x7F000101869F0000, ENT_TYPE_C, 0x7F00010000, true, false, false},
    {0x7F000101869F0001, ENT_TYPE_C, 0x7F00010000, false, true, false},
    {0x7F00017FFFFF0000, ENT_TYPE_C, 0x7F00010000, false, true, false},
    {0x7F00017FFFFF0001, ENT_TYPE_C, 0x7F00010000, false, false, true},
    {0x7F000201869F0001, ENT_TYPE_C, 0x7F00020000, false, false, false},
    {0x7F00027FFFFF0001, ENT_TYPE_C, 0x7F00020000, false, false, true},
    {0x2000000000000001, ENT_TYPE_OTHER, 0, false, false, false},
    {static_cast<uint64_t>(-5), ENT_TYPE_OTHER, 0, false, false, false},
};

TEST(ObjectIdTest, ClassifiesTheIdTable) {
  for (const IdCase& c : kIds) {
    SCOPED_TRACE(testing::Message() << "id 0x" << std::hex << c.id);
    // The cast brings back the signed id: the row written as -5 has the top byte 0xFF and is of
    // kind OTHER.
    const int64 id = static_cast<int64>(c.id);
    EXPECT_EQ(GetEntType(id), c.kind);
    EXPECT_EQ(GetObjectEntID(id), static_cast<int64>(c.ent));
    EXPECT_EQ(JudgeRange(id, OBJ_TYPE_APP), c.app);
    EXPECT_EQ(JudgeRange(id, OBJ_TYPE_USER), c.user);
    EXPECT_EQ(JudgeRange(id, OBJ_TYPE_GROUP), c.group);
    // The helpers in tools must give the same answers as JudgeRange, so a change to the windows
    // has to reach both.
    EXPECT_EQ(tools::isApp(id), c.app);
    EXPECT_EQ(tools::isUser(id), c.user);
    EXPECT_EQ(tools::isGroup(id), c.group);
  }
}

TEST(ObjectIdTest, KindFollowsTheTopByte) {
  // The rows take the first and last top byte of each kind and a neighbour outside: 0x00 to 0x1E
  // is A, 0x40 to 0x46 is B, 0x7F alone is C.
  const struct {
    unsigned top;
    EntType kind;
  } cases[] = {
      {0x00, ENT_TYPE_A},     {0x1E, ENT_TYPE_A},     {0x1F, ENT_TYPE_OTHER},
      {0x3F, ENT_TYPE_OTHER}, {0x40, ENT_TYPE_B},     {0x46, ENT_TYPE_B},
      {0x47, ENT_TYPE_OTHER}, {0x7E, ENT_TYPE_OTHER}, {0x7F, ENT_TYPE_C},
      {0x80, ENT_TYPE_OTHER}, {0xFF, ENT_TYPE_OTHER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "top byte 0x" << std::hex << c.top);
    const uint64_t low = 0x00FFFFFFFFFFFFFFULL;
    // A top byte is tried with the 56 bits below it all clear and then all set, so nothing but the
    // top byte can decide the kind. The shift is done unsigned because 0x80 and above reach the
    // sign bit.
    EXPECT_EQ(GetEntType(static_cast<int64>(uint64_t{c.top} << 56)), c.kind);
    EXPECT_EQ(GetEntType(static_cast<int64>((uint64_t{c.top} << 56) | low)), c.kind);
  }
}

TEST(ObjectIdTest, RangesOfAnEnterprise) {
  // Both ends belong to the range. For enterprise 5 the base is 5 * 2^24 = 83886080, so apps run
  // from base + 90000 = 83976080 to base + 99999 = 83986079, and users start at the next id. For
  // kind C, the user range expected for 0x7F00020000 lies under 0x7F0001, which agrees with the id
  // table, where 0x7F000201869F0001 is no user.
  const struct {
    int64 ent;
    ObjType type;
    uint64_t begin, end;
  } cases[] = {
      {5, OBJ_TYPE_APP, 83976080, 83986079},
      {5, OBJ_TYPE_USER, 83986080, 92274687},
      {5, OBJ_TYPE_GROUP, 92274688, 100663295},
      {5, OBJ_TYPE_INIT, 0, 0},
      {5, OBJ_TYPE_OTHER, 0, 0},
      {0x4000000A00, OBJ_TYPE_APP, 0x4000000A015F9000, 0x4000000A01869F00},
      {0x4000000A00, OBJ_TYPE_GROUP, 0x4000000A7FFFFF01, 0x4000000AFFFFFF00},
      {0x7F00010000, OBJ_TYPE_APP, 0x7F0001015F900000, 0x7F000101869F0000},
      {0x7F00020000, OBJ_TYPE_USER, 0x7F000101869F0001, 0x7F00017FFFFF0000},
      {0x7F00020000, OBJ_TYPE_GROUP, 0x7F00027FFFFF0001, 0x7F0002FFFFFF0000},
      {0x2000000000, OBJ_TYPE_APP, 0, 0},  // enterprise of kind OTHER
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "enterprise 0x" << std::hex << c.ent << " type " << c.type);
    // Starting from -1 shows that the call writes both outputs even when there is no range: a type
    // or an enterprise without a window must give 0 and 0, not leave the old values.
    int64 begin = -1;
    int64 end = -1;
    GetObjetRange(c.ent, c.type, begin, end);
    EXPECT_EQ(begin, static_cast<int64>(c.begin));
    EXPECT_EQ(end, static_cast<int64>(c.end));
  }
}

TEST(ObjectIdTest, OtherTypeWindowHoldsOnlyZero) {
  // The empty range 0 to 0 includes both its ends, so id 0 passes the check for these two types
  // while other ids fail.
  EXPECT_TRUE(JudgeRange(0, OBJ_TYPE_OTHER));
  EXPECT_TRUE(JudgeRange(0, OBJ_TYPE_INIT));
  EXPECT_FALSE(JudgeRange(5, OBJ_TYPE_OTHER));
  EXPECT_FALSE(JudgeRange(0x4000000A01869F01, OBJ_TYPE_OTHER));
}

TEST(ObjectIdTest, SameEnterpriseMeansEqualEnterpriseIds) {
  // The first two ids are a user and a group, yet both belong to enterprise 5: the comparison
  // looks at the enterprise part and not at the type of object. 0x1000000 belongs to enterprise 1.
  EXPECT_EQ(GetObjectEntID(0x501E240), GetObjectEntID(0x5800001));
  EXPECT_NE(GetObjectEntID(0x501E240), GetObjectEntID(0x1000000));
  // Kind OTHER ids share enterprise 0 with the kind A ids below 2^24.
  EXPECT_EQ(GetObjectEntID(0x2000000000000001), GetObjectEntID(100000));
}

}  // namespace
}  // namespace imsdk

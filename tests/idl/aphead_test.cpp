// Wire behaviour of the service beans (aphead document) in the binary
// protocol: golden bytes, which fields a new structure writes, presence
// flags, tolerant reading of unknown or mistyped fields, maps and lists, and
// round trips of nested and container-heavy structures.
#include <cxxabi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "aphead_types.h"
#include "idl/wireTestUtil.h"

namespace imsdk {
namespace {

namespace svc = com::yox::im::service;
using namespace wiretest;
using namespace apache::thrift::protocol;

// ---------------------------------------------------------------------------
// Every structure of the document: generic conventions.

template <class T>
class AllBeans : public ::testing::Test {};

using BeanTypes = ::testing::Types<
    svc::YMD, svc::AccountType, svc::SmallUserBean, svc::TinyUserBean, svc::UserBean,
    svc::MessageStorageBean, svc::MessageBean, svc::RequestBuddyBean, svc::ResponseBuddyBean,
    svc::BuddyReqBean, svc::BuddyRespBean, svc::MessageStorageCursor, svc::Messages,
    svc::ContactBean, svc::RecommendContact, svc::AutoAttentionBean, svc::HandledContactBean,
    svc::GroupValueAddedAttr, svc::TinyGroupInfo, svc::GroupInfo, svc::GroupRequest,
    svc::GroupSet, svc::GroupResponse, svc::TinyGroupMemberInfo, svc::ShieldGroupMessageSet,
    svc::GroupMemberInfo, svc::PushMsgBean, svc::EnterpriseBean, svc::OrganizationBean,
    svc::EnterpriseUserBean, svc::PushMsgCursor, svc::GetPushMsgsBean, svc::PushMsgList,
    svc::VoteBean, svc::TaskBean, svc::DelayMessage, svc::MessageStatusStatsInfo,
    svc::MessageStatusDetailInfo, svc::UrlContent, svc::SmallEntAppInfo, svc::AppMarketPage,
    svc::AppMarketQuery, svc::SmallMarketAppInfo, svc::SmallMarketAppQueryParam,
    svc::SmallMarketAppPage, svc::ShareOption, svc::PersonalDataSwitch, svc::NoDisturbMode,
    svc::UserToTargetSwitch, svc::PersonDefinition, svc::OrgOpenConfig,
    svc::NewPersonalDataSwitch, svc::ConnectBind, svc::Result, svc::ReqVerifyParam,
    svc::RegisterParam, svc::AccountBinding, svc::EnterpriseUserQueryParam, svc::EnUserStruct,
    svc::UserQueryParam, svc::EnterpriseDictionary, svc::EnterpriseDictionaryStruct,
    svc::SmallUserPage, svc::GroupFile, svc::SearchParam, svc::SearchOrgAndUserResult,
    svc::GroupPage, svc::GroupSearchParam, svc::FaceJoinGroup, svc::FaceJoinGroupResult,
    svc::EmoticonOPResult, svc::Emoticon, svc::EmoticonPackage, svc::EmoticonPackagePage,
    svc::OperationLog, svc::OperationLogPage, svc::OperationLogArgs,
    svc::OperationLogArgsPage>;
// Each case is named by its structure.
struct beanName {
  // Called by the test framework once per type, with the type's index, which is not needed here
  // because the structure name already tells the cases apart.
  template <class T>
  static std::string GetName(int) {
    // The demangled text is allocated with malloc and belongs to the caller, so it is copied into
    // `name` before being freed. When demangling fails the pointer is null, the raw type name is
    // used instead, and free(nullptr) does nothing.
    int status = 0;
    char* full = abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status);
    const std::string name = full != nullptr ? full : typeid(T).name();
    std::free(full);
    // Keeps what follows the last colon: com::yox::im::service::YMD becomes YMD. Without a colon
    // rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    return name.substr(name.rfind(':') + 1);
  }
};
// Must stand before the TYPED_TESTs of the suite. Each of them is instantiated once per entry of
// BeanTypes, so a structure added to that list gets the generic checks without further code.
TYPED_TEST_SUITE(AllBeans, BeanTypes, beanName);

// Writes one sample value of `type`; structures and containers nest others,
// so that skipping them exercises the protocol's whole skip.
void writeSample(TProtocol& p, TType type) {
  // The recursion is bounded: a structure holds a list and a map, the map holds a list, and the
  // list holds plain i64 values. A list sample takes 21 bytes, a map sample 32 and a structure
  // sample 60.
  switch (type) {
    case T_BOOL: p.writeBool(true); break;
    case T_BYTE: p.writeByte(-7); break;
    case T_I16: p.writeI16(-300); break;
    case T_I32: p.writeI32(123456); break;
    case T_I64: p.writeI64(-1234567890123LL); break;
    case T_DOUBLE: p.writeDouble(-2.5); break;
    case T_STRING: p.writeString("skipped"); break;
    // Names are left empty because the binary protocol sends only type and id of a field.
    case T_STRUCT:
      p.writeStructBegin("");
      p.writeFieldBegin("", T_LIST, 1);
      writeSample(p, T_LIST);
      p.writeFieldEnd();
      p.writeFieldBegin("", T_MAP, 2);
      writeSample(p, T_MAP);
      p.writeFieldEnd();
      // A reader skips a nested structure field by field until its stop. Without this byte it
      // would take the bytes that follow the sample for more nested fields.
      p.writeFieldStop();
      p.writeStructEnd();
      break;
    case T_MAP:
      p.writeMapBegin(T_STRING, T_LIST, 1);
      p.writeString("k");
      writeSample(p, T_LIST);
      p.writeMapEnd();
      break;
    case T_LIST:
      p.writeListBegin(T_I64, 2);
      p.writeI64(1);
      p.writeI64(2);
      p.writeListEnd();
      break;
    // FAIL returns from the function, which is possible only because writeSample returns void. It
    // leaves this call alone, so a caller still goes on with an incomplete value.
    default: FAIL() << "no sample for type " << type;
  }
}

// Matches the cases of writeSample one for one. A type added here without a case there ends in its
// FAIL branch.
const TType kAllTypes[] = {T_BOOL,   T_BYTE,   T_I16,    T_I32, T_I64,
                           T_DOUBLE, T_STRING, T_STRUCT, T_MAP, T_LIST};

// One field header with a sample value of its type.
std::string sampleField(int16 id, TType type) {
  // Returns no closing stop byte, so results can be chained or put in front of other fields. The
  // caller has to end the structure.
  Wire w;
  w.field(type, id);
  writeSample(w.proto(), type);
  return w.bytes();
}

// What a new structure writes is what it writes again after reading that
// back: reading default fields raises no optional flag.
TYPED_TEST(AllBeans, NewStructureSurvivesRoundTrip) {
  // The bytes are compared, not the members, because reading does raise the flags of the default
  // fields. That leaves the output unchanged, as those fields are written whatever their flag
  // says; an optional flag raised by mistake would add a field.
  const std::string fresh = toWire(TypeParam());
  TypeParam back;
  ASSERT_TRUE(fromWire(fresh, back));
  EXPECT_EQ(hex(fresh), hex(toWire(back)));
}

// The stop byte alone is a valid, empty structure and changes nothing,
// also in a structure that already holds data.
TYPED_TEST(AllBeans, StopOnlyInputChangesNothing) {
  // Reading the default bytes first puts the structure in the state it has after real input, with
  // the flags of its default fields up. The second read then has something it could wrongly reset.
  TypeParam value;
  ASSERT_TRUE(fromWire(toWire(TypeParam()), value));
  const std::string before = toWire(value);
  // A field header starts with its type code, and code 0 means stop, so no id follows and reading
  // ends after one byte.
  ASSERT_TRUE(fromWire(unhex("00"), value));
  EXPECT_EQ(hex(before), hex(toWire(value)));
}

// Unknown ids of every type, nested ones included, are skipped and reading
// goes on with the fields after them.
TYPED_TEST(AllBeans, UnknownFieldsOfEveryTypeAreSkipped) {
  // The ten types get the ids 900 to 909, one field each, all placed ahead of the fields the
  // structure knows.
  std::string input;
  int16 id = 900;
  for (TType type : kAllTypes) input += sampleField(id++, type);
  const std::string fresh = toWire(TypeParam());
  TypeParam value;
  // `fresh` also supplies the closing stop byte, which the sample fields lack. If a skip took one
  // byte too few or too many, everything after it would be misread and the rewrite would differ.
  ASSERT_TRUE(fromWire(input + fresh, value));
  EXPECT_EQ(hex(fresh), hex(toWire(value)));
}

// ---------------------------------------------------------------------------
// Golden bytes.

struct GoldenCase {
  // `bytes` is hex text. The wider gaps in the literals only group fields and nested structures
  // for the reader.
  const char* name;
  std::function<std::string()> write;
  const char* bytes;
};

// The value of a zero i64 as hex text, to be spliced into longer literals. It ends without a
// space, so the text joined to it has to begin with one.
const std::string kZero64 = "00 00 00 00 00 00 00 00";

TEST(ApheadGolden, WritesExactBytes) {
  const std::vector<GoldenCase> cases = {
      {"YMD 1990-05-20",
       [] {
         // Plain assignment is enough here, since the three fields are written regardless of
         // flags. 1990 is 07 C6 (7 * 256 + 198), high byte first, and day 20 is 14 in hex.
         svc::YMD d;
         d.year = 1990;
         d.month = 5;
         d.day = 20;
         return toWire(d);
       },
       "06 00 01 07 C6 03 00 02 05 03 00 03 14 00"},
      // Both nested structures are written in full, with their defaults.
      {"new AutoAttentionBean", [] { return toWire(svc::AutoAttentionBean()); },
       "0C 00 01  0B 00 01 00 00 00 00  0B 00 02 00 00 00 00  03 00 03 00  00"
       "  0C 00 02  0A 00 01 00 00 00 00 00 00 00 00  00  00"},
      {"new Messages: empty list of structures", [] { return toWire(svc::Messages()); },
       "0A 00 01 00 00 00 00 00 00 00 00  0F 00 02 0C 00 00 00 00"
       "  0A 00 03 00 00 00 00 00 00 00 00  00"},
      {"HandledContactBean with an empty pageTimestamp",
       [] {
         // An empty map passed to the setter still raises the flag, so the header is sent: key
         // type 06, value type 0A, count 0. A structure left new would omit field 2 altogether.
         svc::HandledContactBean h;
         h.__set_pageTimestamp({});
         return toWire(h);
       },
       "0D 00 02 06 0A 00 00 00 00  0F 00 03 0C 00 00 00 00"
       "  0A 00 04 00 00 00 00 00 00 00 00  00"},
      {"statusMap keys in ascending signed order",
       [] {
         // Keys are ordered as signed numbers. -1 travels as FF and would come last by byte value,
         // yet it is written first, before 2 and 5.
         svc::MessageStatusStatsInfo m;
         m.__set_statusMap({{5, 50}, {-1, 10}, {2, 20}});
         return toWire(m);
       },
       "0A 00 01 00 00 00 00 00 00 00 00  0D 00 02 03 08 00 00 00 03"
       "  FF 00 00 00 0A  02 00 00 00 14  05 00 00 00 32  00"},
      {"EmoticonPackagePage pageSize is 16-bit",
       [] {
         // 300 is 01 2C, two bytes under type code 06. Field 6 follows without having been set,
         // because it is a default field.
         svc::EmoticonPackagePage p;
         p.__set_pageSize(300);
         return toWire(p);
       },
       "06 00 02 01 2C  0A 00 06 00 00 00 00 00 00 00 00  00"},
      {"ShieldGroupMessageSet with only its content mode",
       [] {
         // The field id is 14, hence 0E. No other member is flagged, so the whole structure takes
         // five bytes.
         svc::ShieldGroupMessageSet s;
         s.__set_groupMessageContentMode(2);
         return toWire(s);
       },
       "03 00 0E 02 00"},
      {"GroupMemberInfo with an empty shieldSet",
       [] {
         // The flag of the outer field decides, not the content of the nested structure. An empty
         // shieldSet is sent as its header 0C 00 0A and its own stop, followed by the stop of
         // GroupMemberInfo.
         svc::GroupMemberInfo g;
         g.__set_shieldSet(svc::ShieldGroupMessageSet());
         return toWire(g);
       },
       "0C 00 0A 00  00"},
      {"GroupInfo with a new groupAddedAttr",
       [] {
         svc::GroupInfo g;
         g.__set_groupAddedAttr(svc::GroupValueAddedAttr());
         return toWire(g);
       },
       "0C 00 0B 00  00"},
      {"RequestBuddyBean with an empty verifyInfo set",
       [] {
         // The empty list is sent as field 3 with element type 0B and count 0. Without the setter
         // call only fields 1 and 2 would appear, as for a new RequestBuddyBean.
         svc::RequestBuddyBean r;
         r.__set_verifyInfo({});
         return toWire(r);
       },
       "03 00 01 00  0A 00 02 00 00 00 00 00 00 00 00  0F 00 03 0B 00 00 00 00  00"},
      {"AccountType elements without mark",
       [] {
         // `mark` is optional and never set, so neither element contains it, while `type` and
         // `accounts` are there after plain assignment. Each element ends with its own 00, and the
         // last 00 closes the UserBean. Field id 27 is 1B.
         svc::UserBean u;
         svc::AccountType a;
         a.type = 1;
         a.accounts = "ab";
         u.__set_accounts({a, a});
         return toWire(u);
       },
       "0F 00 1B 0C 00 00 00 02"
       "  03 00 01 01 0B 00 02 00 00 00 02 61 62 00"
       "  03 00 01 01 0B 00 02 00 00 00 02 61 62 00  00"},
  };
  // The expected text is converted to bytes and back to hex, which evens out its spacing before
  // the comparison.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hex(unhex(c.bytes)), hex(c.write()));
  }
}

// Reading raises the flags of these default fields, which their setters do not do. A raised flag
// on such a field therefore means that it was in the input.
TEST(ApheadGolden, YmdReadsBackWithEveryFlag) {
  svc::YMD d;
  ASSERT_TRUE(fromWire(unhex("06 00 01 07 C6 03 00 02 05 03 00 03 14 00"), d));
  EXPECT_EQ(1990, d.year);
  EXPECT_EQ(5, d.month);
  EXPECT_EQ(20, d.day);
  EXPECT_TRUE(d.__isset.year && d.__isset.month && d.__isset.day);
}

// ---------------------------------------------------------------------------
// Which fields a new structure writes: its default fields only, in id order.

struct FreshCase {
  // A plain function pointer is enough for `write`, because a row needs only the type of its
  // structure and captures nothing. `fields` is empty for structures that write just the stop
  // byte.
  const char* name;
  std::string (*write)();
  std::vector<FieldTag> fields;
};

// Gives every structure type a function of the same signature, so that rows for different types
// fit into one vector.
template <class T>
std::string freshWire() {
  return toWire(T());
}

// T is given without namespace, because the macro adds svc:: and also turns T into the case name.
// The commas inside {1, T_I16} split it into several macro arguments, but __VA_ARGS__ puts them
// back together with their commas. With no tags at all the list is empty.
#define FRESH(T, ...)                         \
  FreshCase {                                 \
#T, &freshWire < svc::T>, { __VA_ARGS__ } \
  }

// A nested structure counts as a single tag: field 2 of BuddyReqBean is listed as {2, T_STRUCT},
// without the fields inside it. An optional member that became a default one, or the reverse,
// shows up here as an added or missing tag.
TEST(ApheadFresh, NewStructureWritesOnlyItsDefaultFields) {
  const std::vector<FreshCase> cases = {
      FRESH(YMD, {1, T_I16}, {2, T_BYTE}, {3, T_BYTE}),
      FRESH(SmallUserBean, {3, T_STRING}, {6, T_BYTE}, {7, T_STRING}, {9, T_I64},
            {14, T_STRING}),
      FRESH(TinyUserBean, {1, T_I64}),
      FRESH(UserBean),
      FRESH(MessageStorageBean, {1, T_I64}, {2, T_I64}, {3, T_I64}, {6, T_BYTE}, {7, T_I64},
            {8, T_STRING}),
      FRESH(MessageBean, {1, T_I64}, {2, T_I64}, {3, T_STRING}, {4, T_BYTE}, {5, T_BYTE},
            {6, T_I64}, {8, T_STRING}),
      FRESH(RequestBuddyBean, {1, T_BYTE}, {2, T_I64}),
      FRESH(ResponseBuddyBean, {1, T_I64}, {5, T_BYTE}, {6, T_I64}),
      FRESH(BuddyReqBean, {1, T_I64}, {2, T_STRUCT}, {3, T_LIST}, {4, T_BYTE}, {5, T_I64},
            {6, T_BYTE}),
      FRESH(BuddyRespBean, {1, T_I64}, {2, T_STRUCT}, {3, T_STRING}, {4, T_BYTE}, {5, T_I64}),
      FRESH(HandledContactBean, {3, T_LIST}, {4, T_I64}),
      FRESH(RecommendContact, {1, T_STRUCT}, {2, T_STRUCT}, {4, T_BYTE}),
      FRESH(GroupValueAddedAttr),
      FRESH(TinyGroupInfo),
      FRESH(GroupInfo),
      FRESH(GroupSet),
      FRESH(GroupRequest, {2, T_I64}, {3, T_I64}, {5, T_BYTE}),
      FRESH(GroupResponse, {2, T_I64}, {5, T_BYTE}, {8, T_BYTE}),
      FRESH(TinyGroupMemberInfo),
      FRESH(ShieldGroupMessageSet),
      FRESH(GroupMemberInfo),
      FRESH(PushMsgBean, {14, T_STRING}),
      FRESH(PushMsgCursor, {1, T_I64}, {3, T_I64}, {4, T_I64}),
      FRESH(GetPushMsgsBean, {1, T_I64}, {4, T_I64}, {5, T_I16}, {6, T_BYTE}),
      FRESH(PushMsgList, {1, T_I64}, {2, T_LIST}),
      FRESH(EnterpriseBean),
      FRESH(OrganizationBean),
      FRESH(EnterpriseUserBean),
      FRESH(VoteBean, {1, T_I64}, {2, T_I64}),
      FRESH(DelayMessage, {3, T_STRING}, {4, T_I64}, {6, T_BYTE}, {7, T_STRING}),
      FRESH(SmallEntAppInfo, {1, T_STRING}, {2, T_STRING}, {3, T_STRING}, {4, T_I64}),
      FRESH(AppMarketPage, {1, T_LIST}, {2, T_I64}, {3, T_I64}),
      FRESH(SmallMarketAppInfo, {2, T_STRING}, {3, T_STRING}, {4, T_STRING}, {5, T_I64}),
      FRESH(SmallMarketAppQueryParam),
      FRESH(SmallMarketAppPage),
      FRESH(ShareOption, {1, T_BYTE}, {2, T_I64}),
      FRESH(NoDisturbMode),
      FRESH(Result, {1, T_I32}),
      FRESH(RegisterParam),
      FRESH(AccountBinding, {1, T_I64}, {2, T_STRUCT}, {3, T_BYTE}, {4, T_I64}, {5, T_STRING}),
      FRESH(EnterpriseUserQueryParam),
      FRESH(EnUserStruct, {1, T_LIST}, {2, T_I64}, {3, T_I64}),
      FRESH(GroupFile, {1, T_I64}, {2, T_I64}, {3, T_I64}, {5, T_STRING}, {6, T_STRING},
            {7, T_I64}, {8, T_I32}),
      FRESH(GroupSearchParam, {1, T_I32}, {2, T_I32}),
      FRESH(FaceJoinGroupResult, {1, T_BYTE}, {4, T_I64}),
      FRESH(Emoticon),
      FRESH(EmoticonPackage),
      FRESH(EmoticonPackagePage, {6, T_I64}),
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing the vectors checks ids, types and order together.
    EXPECT_EQ(c.fields, topFields(c.write()));
  }
}

// ---------------------------------------------------------------------------
// Presence flags.

TEST(ApheadFlags, SetterRaisesOnlyOptionalFlags) {
  // switchType is a default field, so its setter stores the value and leaves the flag alone.
  // `value` is optional, and its setter raises the flag even for 0.
  svc::PersonalDataSwitch s;
  s.__set_switchType(3);
  EXPECT_FALSE(s.__isset.switchType);
  s.__set_value(0);
  EXPECT_TRUE(s.__isset.value);
  // The extra parentheses keep the commas in the braced list from being taken as separators of
  // macro arguments.
  EXPECT_EQ((std::vector<FieldTag>{{1, T_BYTE}, {2, T_BYTE}}), topFields(toWire(s)));

  // Only the year was set, yet all three fields are written: 2000 as 07 D0, then month and day as
  // 0.
  svc::YMD d;
  d.__set_year(2000);
  EXPECT_FALSE(d.__isset.year);
  EXPECT_EQ(hex(unhex("06 00 01 07 D0 03 00 02 00 03 00 03 00 00")), hex(toWire(d)));
}

TEST(ApheadFlags, OptionalFieldFollowsItsFlagNotItsValue) {
  // Assigned without its setter: not written.
  svc::FaceJoinGroup f;
  // These members go through their setters and appear in the output. The password is assigned
  // directly, so its text is held by the structure but no tag for it is expected.
  f.__set_userID(1);
  f.__set_longitude(1.5);
  f.__set_latitude(2.5);
  f.__set_SDKID(9);
  f.__set_operation(1);
  f.password = "secret";
  EXPECT_EQ((std::vector<FieldTag>{
                {1, T_I64}, {2, T_DOUBLE}, {3, T_DOUBLE}, {5, T_I64}, {6, T_BYTE}}),
            topFields(toWire(f)));

  // Set to zero or empty through the setter: written.
  svc::UserBean u;
  // Zero and the empty string are real values once set. The id takes 11 bytes and the name 7, a
  // header plus a zero length, before the stop byte.
  u.__set_userID(0);
  u.__set_name("");
  EXPECT_EQ(hex(unhex("0A 00 01 " + kZero64 + " 0B 00 05 00 00 00 00 00")), hex(toWire(u)));

  // Lists hold elements, flags down: nothing written.
  svc::SearchOrgAndUserResult r;
  // resize changes the vectors behind the back of the flags. To be sent, these optional lists
  // would have to go through their setters, otherwise their elements are silently left out.
  r.orgs.resize(2);
  r.users.resize(1);
  EXPECT_EQ("00", hex(toWire(r)));
  svc::OperationLogPage page;
  page.logs.resize(3);
  EXPECT_TRUE(topFields(toWire(page)).empty());
}

TEST(ApheadFlags, ReadingRaisesDefaultFlagsToo) {
  // The input holds just the five default fields, and reading raises exactly their flags. The
  // optional members are absent from it, so theirs stay down.
  svc::SmallUserBean u;
  ASSERT_TRUE(fromWire(toWire(svc::SmallUserBean()), u));
  EXPECT_TRUE(u.__isset.name && u.__isset.status && u.__isset.portraitURL &&
              u.__isset.userID && u.__isset.oriPortraitURL);
  EXPECT_FALSE(u.__isset.phoneNum || u.__isset.sex || u.__isset.birthday ||
               u.__isset.accounts || u.__isset.uploadFlag);

  // modeType is optional: the five bytes are a byte field with id 3, value 2, and the stop. The
  // flag raised by reading is what lets the same bytes come out again.
  svc::UserToTargetSwitch s;
  ASSERT_TRUE(fromWire(unhex("03 00 03 02 00"), s));
  EXPECT_TRUE(s.__isset.modeType);
  EXPECT_FALSE(s.__isset.targetUserId || s.__isset.typeValue || s.__isset.SDKID);
  EXPECT_EQ("03 00 03 02 00", hex(toWire(s)));
}

TEST(ApheadFlags, ReadKeepsFieldsTheInputLacks) {
  // month has its flag raised by hand and day does not, so the checks below can tell that reading
  // leaves both the value and the flag of an absent field as they were. Reading into a used
  // structure thus merges with what it holds; start from a new one if old values must not remain.
  svc::YMD d;
  d.year = 1;
  d.month = 2;
  d.__isset.month = true;
  d.day = 3;
  ASSERT_TRUE(fromWire(unhex("06 00 01 07 C6 00"), d));
  EXPECT_EQ(1990, d.year);
  EXPECT_TRUE(d.__isset.year);
  EXPECT_EQ(2, d.month);
  EXPECT_TRUE(d.__isset.month);
  EXPECT_EQ(3, d.day);
  EXPECT_FALSE(d.__isset.day);

  // A dictionary entry read without field 4 still writes it, empty.
  svc::EnterpriseDictionary e;
  // Only field 1 with value 7 is in the input. The other four fields are written back with their
  // defaults, so the rewrite is longer than what was read.
  ASSERT_TRUE(fromWire(unhex("08 00 01 00 00 00 07 00"), e));
  EXPECT_FALSE(e.__isset.dickey);
  EXPECT_EQ((std::vector<FieldTag>{
                {1, T_I32}, {2, T_I32}, {3, T_STRING}, {4, T_STRING}, {5, T_STRING}}),
            topFields(toWire(e)));
}

TEST(ApheadFlags, CopySwapAndSortCarryFlagsWithValues) {
  // Each element has a different set of flags: 30 has a remark, 10 has neither extra, and 20 is a
  // starred buddy. A flag left behind during sorting would show on the wrong id.
  std::vector<svc::TinyUserBean> buddies(3);
  buddies[0].__set_userID(30);
  buddies[0].__set_remark("thirty");
  buddies[1].__set_userID(10);
  buddies[2].__set_userID(20);
  buddies[2].__set_starBuddy(1);
  // Sorting moves whole elements, and the flags are part of them. The order becomes 10, 20, 30,
  // which brings the element with the remark from the front to the back.
  std::sort(buddies.begin(), buddies.end(),
            [](const svc::TinyUserBean& a, const svc::TinyUserBean& b) {
              return a.userID < b.userID;
            });
  EXPECT_EQ(10, buddies[0].userID);
  EXPECT_FALSE(buddies[0].__isset.remark || buddies[0].__isset.starBuddy);
  EXPECT_EQ(20, buddies[1].userID);
  EXPECT_TRUE(buddies[1].__isset.starBuddy);
  EXPECT_EQ(30, buddies[2].userID);
  EXPECT_TRUE(buddies[2].__isset.remark);
  EXPECT_EQ("thirty", buddies[2].remark);

  // The copy is compared by its bytes, which depend on values and flags alike. After the swap with
  // a new bean, `other` must write what buddies[2] writes, and `copy` must have lost the remark
  // flag.
  svc::TinyUserBean copy(buddies[2]);
  EXPECT_EQ(hex(toWire(buddies[2])), hex(toWire(copy)));
  svc::TinyUserBean other;
  svc::swap(copy, other);
  EXPECT_FALSE(copy.__isset.remark);
  EXPECT_TRUE(other.__isset.remark);
  EXPECT_EQ(hex(toWire(buddies[2])), hex(toWire(other)));
}

// ---------------------------------------------------------------------------
// Tolerant reading.

// A field whose id a structure does not use, or whose id it uses with
// another type, followed by one it accepts.
struct SkipCase {
  // Each check is a void callable because ASSERT_TRUE returns from the enclosing function. A
  // failed assertion ends just that case, and the loop goes on with the next.
  const char* name;
  std::function<void()> check;
};

// Input holding one mistyped field and then `next`.
std::string mistyped(int16 id, TType type, const std::string& next) {
  // The mistyped field comes first, so `next` is read correctly only if the skip ended at the
  // right byte. `next` holds complete fields without a stop, which is added here.
  return sampleField(id, type) + next + unhex("00");
}

TEST(ApheadSkip, MistypedKnownFieldLeavesMemberAndFlag) {
  // An i64 field with id 7 and value 2A, which is 42. It is captured by value in the VoteBean
  // case.
  const std::string sdkid = unhex("0A 00 07 00 00 00 00 00 00 00 2A");
  const std::vector<SkipCase> cases = {
      {"YMD year as i32",
       [] {
         // The preset 77 shows that the member is not touched, neither by the sample value 123456
         // nor by a reset to 0. The month read afterwards shows that reading went on at the right
         // place.
         svc::YMD d;
         d.year = 77;
         ASSERT_TRUE(fromWire(mistyped(1, T_I32, unhex("03 00 02 05")), d));
         EXPECT_EQ(77, d.year);
         EXPECT_FALSE(d.__isset.year);
         EXPECT_EQ(5, d.month);
       }},
      {"SmallUserBean birthday as string",
       [] {
         // Field 15 is a structure in this bean. A string under that id must not reach the nested
         // year or raise the flag.
         svc::SmallUserBean u;
         u.birthday.year = 1999;
         ASSERT_TRUE(
             fromWire(mistyped(15, T_STRING, unhex("0A 00 09 00 00 00 00 00 00 00 01")), u));
         EXPECT_EQ(1999, u.birthday.year);
         EXPECT_FALSE(u.__isset.birthday);
         EXPECT_EQ(1, u.userID);
       }},
      {"VoteBean voteItemIDs as map",
       [sdkid] {
         // The setter has already raised the flag, so only the contents are checked. The sample
         // map has a list as its value, which makes the skip go through nested containers.
         svc::VoteBean v;
         v.__set_voteItemIDs({4, 5});
         ASSERT_TRUE(fromWire(mistyped(5, T_MAP, sdkid), v));
         EXPECT_EQ((std::vector<int8>{4, 5}), v.voteItemIDs);
         EXPECT_EQ(42, v.SDKID);
       }},
      {"PersonalDataSwitch value as i32",
       [] {
         svc::PersonalDataSwitch s;
         ASSERT_TRUE(
             fromWire(mistyped(2, T_I32, unhex("0A 00 03 00 00 00 00 00 00 00 2A")), s));
         EXPECT_EQ(0, s.value);
         EXPECT_FALSE(s.__isset.value);
         EXPECT_EQ(42, s.SDKID);
       }},
      {"ConnectBind port as i64",
       [] {
         // The bytes after the mistyped port are string field 5 with length 1 and the character
         // 78, an "x".
         svc::ConnectBind c;
         c.port = 8080;
         ASSERT_TRUE(fromWire(mistyped(6, T_I64, unhex("0B 00 05 00 00 00 01 78")), c));
         EXPECT_EQ(8080, c.port);
         EXPECT_FALSE(c.__isset.port);
         EXPECT_EQ("x", c.ip);
       }},
      {"GroupFile page as i32",
       [] {
         svc::GroupFile g;
         ASSERT_TRUE(fromWire(mistyped(4, T_I32, unhex("08 00 08 00 00 00 01")), g));
         EXPECT_EQ(0, g.page);
         EXPECT_FALSE(g.__isset.page);
         EXPECT_EQ(1, g.isEncrypt);
       }},
      {"FaceJoinGroup longitude as i64",
       [] {
         // An i64 and a double both take eight bytes, so the type code alone tells them apart.
         // 3.25 has an exact binary form, which allows a plain equality check.
         svc::FaceJoinGroup f;
         f.longitude = 3.25;
         ASSERT_TRUE(fromWire(mistyped(2, T_I64, unhex("03 00 06 01")), f));
         EXPECT_EQ(3.25, f.longitude);
         EXPECT_FALSE(f.__isset.longitude);
         EXPECT_EQ(1, f.operation);
       }},
      {"EmoticonPackagePage pageSize as i32",
       [] {
         // pageSize is 16-bit on the wire. A 32-bit value under its id is skipped as a whole and
         // not cut down to fit.
         svc::EmoticonPackagePage p;
         ASSERT_TRUE(fromWire(mistyped(2, T_I32, unhex("08 00 01 00 00 00 03")), p));
         EXPECT_EQ(0, p.pageSize);
         EXPECT_FALSE(p.__isset.pageSize);
         EXPECT_EQ(3, p.pageNum);
       }},
      {"OperationLog type as i64",
       [] {
         svc::OperationLog l;
         ASSERT_TRUE(
             fromWire(mistyped(2, T_I64, unhex("0A 00 03 00 00 00 00 00 00 00 09")), l));
         EXPECT_FALSE(l.__isset.type);
         EXPECT_EQ(9, l.adminId);
       }},
      {"SmallEntAppInfo configItems as list",
       [] {
         // The old entry survives because the map is emptied only when a field of the right type
         // arrives, not as soon as its id is seen.
         svc::SmallEntAppInfo a;
         a.__set_configItems({{"k", "v"}});
         ASSERT_TRUE(
             fromWire(mistyped(8, T_LIST, unhex("0A 00 04 00 00 00 00 00 00 00 02")), a));
         EXPECT_EQ(1u, a.configItems.size());
         EXPECT_EQ(2, a.appID);
       }},
      {"EnterpriseBean status as i32",
       [] {
         svc::EnterpriseBean e;
         ASSERT_TRUE(
             fromWire(mistyped(19, T_I32, unhex("0A 00 01 00 00 00 00 00 00 00 05")), e));
         EXPECT_FALSE(e.__isset.status);
         EXPECT_EQ(5, e.enterpriseID);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.check();
  }
}

// Ids a structure leaves out are skipped whatever their type.
TEST(ApheadSkip, UnusedIdsAreSkippedWhateverTheirType) {
  // Both structures are created anew in each pass, so nothing read for one type can hide an error
  // with the next.
  for (TType type : kAllTypes) {
    SCOPED_TRACE(type);
    svc::SmallUserBean u;
    ASSERT_TRUE(fromWire(sampleField(4, type) + unhex("00"), u));
    EXPECT_EQ(hex(toWire(svc::SmallUserBean())), hex(toWire(u)));

    svc::MessageStorageBean m;
    // With T_BYTE this input has a byte in field 5, the very form that MessageBean takes as its
    // message type. Here the id is unused, and the 4 comes from field 6.
    ASSERT_TRUE(fromWire(sampleField(5, type) + unhex("03 00 06 04 00"), m));
    EXPECT_EQ(4, m.messageType);
    EXPECT_FALSE(m.__isset.message);
  }
  // The same byte field 5 is the message type of a MessageBean.
  svc::MessageBean b;
  ASSERT_TRUE(fromWire(unhex("03 00 05 04 00"), b));
  EXPECT_EQ(4, b.messageType);

  svc::ShieldGroupMessageSet s;
  ASSERT_TRUE(fromWire(unhex("03 00 01 05 00"), s));
  EXPECT_EQ("00", hex(toWire(s)));
}

TEST(ApheadSkip, SameIdDifferentStructure) {
  // One string field, id 4, holding 68 69 ("hi"), with the stop byte included. The same input
  // lands in groupBulletin of one structure and in groupType of the other, so ids cannot be
  // carried over between the two.
  const std::string field4 = unhex("0B 00 04 00 00 00 02 68 69 00");
  svc::TinyGroupInfo tiny;
  ASSERT_TRUE(fromWire(field4, tiny));
  EXPECT_EQ("hi", tiny.groupBulletin);
  svc::GroupInfo full;
  ASSERT_TRUE(fromWire(field4, full));
  EXPECT_EQ("hi", full.groupType);

  svc::EnterpriseUserBean e;
  // The id bytes 00 10 are hex, so this is field 16.
  ASSERT_TRUE(fromWire(unhex("0B 00 10 00 00 00 01 68 00"), e));
  EXPECT_EQ("h", e.userHead);
  EXPECT_TRUE(e.__isset.userHead);
}

// ---------------------------------------------------------------------------
// Lists and maps.

TEST(ApheadContainers, ListElementTypeInHeaderIsNotChecked) {
  // The reader takes the count from the list header but reads each element by the member's own
  // type, i64. 1 << 40 does not fit into 32 bits, so reading by the announced type would yield
  // other values.
  svc::MessageStorageBean m;
  Wire w;
  w.field(T_LIST, 11);
  w.proto().writeListBegin(T_I32, 2);  // announced wrongly; values are i64
  w.proto().writeI64(-5);
  w.proto().writeI64(1LL << 40);
  w.stop();
  ASSERT_TRUE(fromWire(w.bytes(), m));
  EXPECT_EQ((std::vector<int64>{-5, 1LL << 40}), m.limitRange);
  EXPECT_TRUE(m.__isset.limitRange);
}

TEST(ApheadContainers, ReadListReplacesOldContents) {
  svc::OrgOpenConfig c;
  // Filled without the setter, so the raised flag seen below can only come from reading. A list of
  // count 0 empties the vector; it is not treated as an absent field.
  c.targetOrgIDs = {1, 2, 3};
  ASSERT_TRUE(fromWire(unhex("0F 00 03 0A 00 00 00 00 00"), c));
  EXPECT_TRUE(c.targetOrgIDs.empty());
  EXPECT_TRUE(c.__isset.targetOrgIDs);

  // The same rule for a list of structures, where old elements could otherwise remain.
  svc::OperationLogPage p;
  p.logs.resize(2);
  ASSERT_TRUE(fromWire(unhex("0F 00 05 0C 00 00 00 00 00"), p));
  EXPECT_TRUE(p.logs.empty());
  EXPECT_TRUE(p.__isset.logs);
}

TEST(ApheadContainers, ListOfStructuresReadsExactlyItsCount) {
  // The two elements have different members set, so a value or flag carried over from the first
  // would be noticed in the second.
  svc::EnterpriseUserBean a;
  a.__set_userID(1);
  svc::EnterpriseUserBean b;
  b.__set_Enname("b");
  Wire w;
  w.field(T_LIST, 1);
  w.proto().writeListBegin(T_STRUCT, 2);
  // Each write ends with the element's own stop byte, which is what separates the elements; the
  // list header gives nothing but type and count.
  a.write(&w.proto());
  b.write(&w.proto());
  w.proto().writeListEnd();
  // A field after the list checks the count: one element too many would consume this header, and
  // one too few would leave an element to be read as fields.
  w.field(T_I64, 2);
  w.proto().writeI64(7);
  w.stop();
  svc::EnUserStruct s;
  ASSERT_TRUE(fromWire(w.bytes(), s));
  ASSERT_EQ(2u, s.EnterpriseUserList.size());
  EXPECT_EQ(1, s.EnterpriseUserList[0].userID);
  EXPECT_EQ("b", s.EnterpriseUserList[1].Enname);
  EXPECT_FALSE(s.EnterpriseUserList[1].__isset.userID);
  EXPECT_EQ(7, s.total);
}

TEST(ApheadContainers, DuplicateMapKeyKeepsLastValue) {
  Wire w;
  w.field(T_MAP, 8);
  // The header announces 3 entries although there are only two distinct keys. The reader must
  // consume all three pairs, and the map ends up smaller than announced.
  w.proto().writeMapBegin(T_STRING, T_STRING, 3);
  // Keys and values alternate: b=1, a=2, b=3. The later value for "b" replaces the 1.
  for (const char* kv : {"b", "1", "a", "2", "b", "3"}) w.proto().writeString(kv);
  w.stop();
  svc::SmallEntAppInfo app;
  ASSERT_TRUE(fromWire(w.bytes(), app));
  EXPECT_EQ((std::map<std::string, std::string>{{"a", "2"}, {"b", "3"}}), app.configItems);

  // Written back: two entries, ascending.
  EXPECT_NE(std::string::npos,
            hex(toWire(app)).find("0D 00 08 0B 0B 00 00 00 02 00 00 00 01 61 00 00 00 01 32"));

  svc::MessageStatusStatsInfo stats;
  // The same with number keys: 3 maps to 1 and then to 2, and the 2 remains.
  ASSERT_TRUE(fromWire(unhex("0D 00 02 03 08 00 00 00 02  03 00 00 00 01  03 00 00 00 02  00"),
                       stats));
  EXPECT_EQ((std::map<int8, int32>{{3, 2}}), stats.statusMap);

  svc::GroupSearchParam search;
  Wire q;
  q.field(T_MAP, 7);
  q.proto().writeMapBegin(T_STRING, T_STRING, 2);
  for (const char* kv : {"city", "x", "city", "y"}) q.proto().writeString(kv);
  q.stop();
  ASSERT_TRUE(fromWire(q.bytes(), search));
  EXPECT_EQ((std::map<std::string, std::string>{{"city", "y"}}), search.queryCondition);
}

// A repeated key of a map of lists: the entry is emptied and refilled.
TEST(ApheadContainers, DuplicateKeyOfMapOfListsKeepsLastList) {
  // Key 1 comes twice, first with 10 and 11, then with 12. The result is {12} and not {10, 11,
  // 12}. The end calls of map and lists are left out because the binary protocol writes no bytes
  // for them.
  Wire w;
  w.field(T_MAP, 2);
  w.proto().writeMapBegin(T_BYTE, T_LIST, 2);
  w.proto().writeByte(1);
  w.proto().writeListBegin(T_I64, 2);
  w.proto().writeI64(10);
  w.proto().writeI64(11);
  w.proto().writeByte(1);
  w.proto().writeListBegin(T_I64, 1);
  w.proto().writeI64(12);
  w.stop();
  svc::MessageStatusDetailInfo d;
  ASSERT_TRUE(fromWire(w.bytes(), d));
  EXPECT_EQ((std::map<int8, std::vector<int64>>{{1, {12}}}), d.statusMap);
}

// ---------------------------------------------------------------------------
// Round trips of nested and container-heavy structures.

// Writes, reads into a new structure, and checks the rewrite is identical.
template <class T>
T roundTrip(const T& in) {
  // Uses EXPECT, since ASSERT cannot be used in a function that returns a value. After a failed
  // read the caller therefore still gets `out`, holding whatever was read until then.
  const std::string bytes = toWire(in);
  T out;
  EXPECT_TRUE(fromWire(bytes, out));
  // Comparing the rewritten bytes also covers members and flags that the calling test does not
  // look at one by one.
  EXPECT_EQ(hex(bytes), hex(toWire(out)));
  return out;
}

// Compares doubles by representation, because == treats -0.0 and 0.0 as equal. memcpy is the
// well-defined way to look at the bits.
uint64_t bitsOf(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

TEST(ApheadRoundTrip, MessageStatusDetailInfo) {
  svc::MessageStatusDetailInfo in;
  in.__set_messageID(-9);
  // The keys are both ends of the 8-bit range and 0. The lists are an empty one, one with mixed
  // signs and one with the smallest 64-bit value, so lost sign bits would show.
  in.__set_statusMap({{-128, {}}, {0, {1, -2}}, {127, {std::numeric_limits<int64>::min()}}});
  in.__set_feedbackMap({{-1, -1}, {1, 1}});
  const svc::MessageStatusDetailInfo out = roundTrip(in);
  EXPECT_EQ(in.messageID, out.messageID);
  EXPECT_EQ(in.statusMap, out.statusMap);
  EXPECT_EQ(in.feedbackMap, out.feedbackMap);
  EXPECT_TRUE(out.__isset.statusMap && out.__isset.feedbackMap);
}

TEST(ApheadRoundTrip, FaceJoinGroupDoublesAreBitExact) {
  // Beside ordinary coordinates there are negative zero, the denormal closest to zero on the
  // negative side, the lowest finite value and a very small normal one. A conversion through text
  // or float would alter some of them.
  const double samples[][2] = {
      {-122.419415, -37.8136},
      {-0.0, -std::numeric_limits<double>::denorm_min()},
      {-std::numeric_limits<double>::max(), -1e-300},
  };
  for (const auto& s : samples) {
    svc::FaceJoinGroup in;
    in.__set_userID(5);
    in.__set_longitude(s[0]);
    in.__set_latitude(s[1]);
    in.__set_password("pw");
    const svc::FaceJoinGroup out = roundTrip(in);
    EXPECT_EQ(bitsOf(s[0]), bitsOf(out.longitude));
    EXPECT_EQ(bitsOf(s[1]), bitsOf(out.latitude));
    EXPECT_EQ("pw", out.password);
    EXPECT_TRUE(out.__isset.password);
  }
}

TEST(ApheadRoundTrip, EmoticonPackagePage) {
  svc::EmoticonPackage pkg;
  pkg.__set_mdCode("md5");
  pkg.__set_name("faces");
  // Negative values for packStatus and pageSize check that the sign survives the narrow fields,
  // and 1 << 33 that totalItems is not cut to 32 bits.
  pkg.__set_packStatus(-1);
  svc::EmoticonPackagePage in;
  in.__set_pageNum(2);
  in.__set_pageSize(-300);
  in.__set_totalItems(1LL << 33);
  // The second package is new and writes only its stop byte. It must still come back as an element
  // of its own, with its flags down.
  in.__set_items({pkg, svc::EmoticonPackage()});
  in.__set_SDKID(77);
  const svc::EmoticonPackagePage out = roundTrip(in);
  EXPECT_EQ(-300, out.pageSize);
  ASSERT_EQ(2u, out.items.size());
  EXPECT_EQ("faces", out.items[0].name);
  EXPECT_TRUE(out.items[0].__isset.packStatus);
  EXPECT_FALSE(out.items[1].__isset.mdCode);
  EXPECT_FALSE(out.__isset.totalPage);
}

TEST(ApheadRoundTrip, NestedProfilesAndPages) {
  svc::SmallUserBean user;
  user.__set_phoneNums({"1", "2"});
  // The setter raises the optional birthday flag and stores a date. The year is then changed in
  // the stored member, and needs no flag because YMD writes it in any case.
  user.__set_birthday(svc::YMD());
  user.birthday.year = -1;
  svc::AccountType acct;
  acct.__set_mark("m");
  user.__set_accounts({acct});
  user.__set_score(-0.5);

  svc::GroupRequest req;
  req.__set_inviteUsers({1, -1});
  req.__set_userBean(user);
  svc::GroupInfo group;
  // The order matters: the setter stores its argument in the group, so groupMemberNum is set
  // afterwards on the stored member. Without the outer flag the nested value would not be written
  // at all.
  group.__set_groupAddedAttr(svc::GroupValueAddedAttr());
  group.groupAddedAttr.__set_groupMemberNum(3);
  req.__set_groupInfo(group);
  const svc::GroupRequest out = roundTrip(req);
  EXPECT_EQ(-1, out.userBean.birthday.year);
  EXPECT_EQ("m", out.userBean.accounts.at(0).mark);
  EXPECT_EQ(3, out.groupInfo.groupAddedAttr.groupMemberNum);

  svc::PushMsgBean msg;
  msg.__set_targetUserIDs({3, 4});
  // Assigned directly and still expected back, as field 14 is a default field of PushMsgBean. The
  // same goes for msgList below, which a PushMsgList writes even when empty.
  msg.maccode = "mac";
  svc::PushMsgList list;
  list.msgList = {msg, svc::PushMsgBean()};
  EXPECT_EQ("mac", roundTrip(list).msgList.at(0).maccode);

  svc::HandledContactBean handled;
  svc::AutoAttentionBean aab;
  // `tub` needs no flag, because an AutoAttentionBean writes both nested structures each time. The
  // birthday inside it is optional and does need its setter.
  aab.tub.__set_birthday(svc::YMD());
  handled.__set_aabs({aab});
  handled.__set_pageTimestamp({{3, 30}, {-3, -30}});
  // Unlike the optional lists in the flag tests, `recommends` may be resized without its setter,
  // because a HandledContactBean writes this list in any case.
  handled.recommends.resize(1);
  handled.recommends[0].__set_recommend(user);
  // The helper already compares the rewritten bytes of the whole nest, so the size check only
  // confirms that both keys, 3 and -3, are present.
  EXPECT_EQ(2u, roundTrip(handled).pageTimestamp.size());
}

}  // namespace
}  // namespace imsdk

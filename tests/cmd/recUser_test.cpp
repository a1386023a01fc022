// User value records: comparison, reset, setters and dumps.
#include <gtest/gtest.h>

#include "cmd/recTestUtil.h"
#include "cmd/recUser.h"

namespace imsdk {
namespace {

using test::B;
using test::L;

// Builds user records by hand, runs one operation on them and compares the outcome exactly.
// profile() supplies a filled st_tinyUserBean by value, so a test may change its copy without
// touching another test. Expected dumps are joined from L() lines in the order the record writes
// its fields, so a moved, added or missing field fails the comparison. The comparison and reset
// tests treat values and isSet_ flags as separate state that can disagree.
st_tinyUserBean profile() {
  st_tinyUserBean u;
  u._set_sex(1);
  u._set_name("Li");
  // Value and flag are set separately here, the two effects that SettersRaiseTheirFlags expects
  // from one _set_ call.
  u.userid = 1001;
  u.isSet_userid = true;
  u._set_phones({"111", "222"});
  u._set_emails({"a@b"});
  return u;
}

TEST(UserValues, SettersRaiseTheirFlags) {
  st_tinyUserBean u;
  EXPECT_FALSE(u.isSet_name);
  u._set_name("n");
  u._set_birthday(5);
  EXPECT_TRUE(u.isSet_name);
  EXPECT_TRUE(u.isSet_birthday);
  EXPECT_EQ(u.name, "n");
  EXPECT_EQ(u.birthday, 5);
  EXPECT_FALSE(u.isSet_sex);
}

TEST(UserValues, TinyUserComparisonIgnoresFlags) {
  st_tinyUserBean a = profile();
  st_tinyUserBean b = profile();
  b.isSet_name = false;
  b.isSet_phones = false;
  EXPECT_TRUE(a == b);
  // Both lists still hold "111" and "222", so only their order can make the records unequal.
  std::swap(b.phones[0], b.phones[1]);
  EXPECT_FALSE(a == b);  // list order counts
  // Starting again from profile() undoes the swap and leaves pinyin as the only difference.
  b = profile();
  b.pinyin = "li";
  EXPECT_FALSE(a == b);
}

TEST(UserValues, UserBeanComparison) {
  st_userBean a;
  a.info = profile();
  a._set_entExtend("e");
  st_userBean b = a;
  // The flag is changed on b alone, and the records must still compare equal.
  b.isSet_info = true;
  EXPECT_TRUE(a == b);
  b.entExtend = "other";
  EXPECT_FALSE(a == b);
}

TEST(UserValues, UserBeanResetLowersFlagsAndEmptiesProfileLists) {
  st_userBean u;
  u.extend = "x";
  u.isSet_extend = true;
  u._set_entExtend("y");
  u.info = profile();
  u.isSet_info = true;
  u.init();
  EXPECT_FALSE(u.isSet_extend);
  EXPECT_FALSE(u.isSet_entExtend);
  EXPECT_FALSE(u.isSet_info);
  // Plain values survive init() at both levels, so after a reset a leftover "x" says nothing about
  // being set; only the flag does.
  EXPECT_EQ(u.extend, "x");
  EXPECT_EQ(u.entExtend, "y");
  EXPECT_EQ(u.info.name, "Li");
  EXPECT_EQ(u.info.userid, 1001);
  EXPECT_FALSE(u.info.isSet_name);
  EXPECT_FALSE(u.info.isSet_userid);
  EXPECT_FALSE(u.info.isSet_sex);
  EXPECT_FALSE(u.info.isSet_phones);
  // The nested lists are the exception: the two phones and one email from profile() are removed,
  // not just flagged as unset.
  EXPECT_TRUE(u.info.phones.empty());
  EXPECT_TRUE(u.info.emails.empty());
}

TEST(UserValues, TinyUserDumpIncludesListsNotFlags) {
  st_tinyUserBean u = profile();
  const std::string c = "st_tinyUserBean::";
  // Each list writes its size before its elements, and index labels carry spaces inside the
  // brackets, as in "phones[ 0 ]".
  EXPECT_EQ(u.output_parameter(),
            L(c + "sex", "1") + L(c + "timezone", "0") + L(c + "userid", "1001") +
                L(c + "birthday", "0") + L(c + "name", "Li") + L(c + "pinyin", "") +
                L(c + "avatar", "") + L(c + "srcAvatar", "") + L(c + "sign", "") +
                L(c + "area", "") + L(c + "nickID", "") + L(c + "phones.size()", "2") +
                L(c + "phones[ 0 ]", "111") + L(c + "phones[ 1 ]", "222") +
                L(c + "emails.size()", "1") + L(c + "emails[ 0 ]", "a@b"));
}

TEST(UserValues, UserBeanDumpNestsTheProfile) {
  st_userBean u;
  u.extend = "x";
  // The nested text is taken from the record itself, so this test checks only the nesting, not the
  // profile's own lines.
  const std::string nested = u.info.output_parameter();
  EXPECT_EQ(u.output_parameter(), L("st_userBean::extend", "x") +
                                      L("st_userBean::entExtend", "") +
                                      L("st_userBean::info", nested));
  // A nested dump ends with its own line feed: an empty line follows.
  EXPECT_EQ(u.output_parameter().substr(u.output_parameter().size() - 2), "\n\n");
}

TEST(UserValues, NewSmallUserDumpsZerosAndRawBytesWithoutSrvName) {
  st_smallUserBean u;
  // A non-empty srvName proves that the dump omits the field; left empty, a missing line would
  // show less.
  u.srvName = "server";
  const std::string c = "st_smallUserBean::";
  // Built by count because a "\0" literal would convert to an empty string, while an 8-bit zero
  // field is dumped as one real NUL byte.
  const std::string nul(1, '\0');
  EXPECT_EQ(u.output_parameter(),
            L(c + "phoneNum", "") + L(c + "email", "") + L(c + "name", "") +
                L(c + "sex", nul) + L(c + "status", nul) + L(c + "portraitURL", "") +
                L(c + "sign", "") + L(c + "userID", "0") + L(c + "qqNum", "0") +
                L(c + "match", nul) + L(c + "phoneNums.size()", "0") +
                L(c + "emails.size()", "0") + L(c + "oriPortraitURL", "") +
                L(c + "birthday", "0") + L(c + "year", "0") + L(c + "month", nul) +
                L(c + "day", nul) + L(c + "accountName", ""));
}

TEST(UserValues, SmallUserYearInDecimalAndMonthAsByte) {
  st_smallUserBean u;
  u.year = 1990;
  // The month goes out as the single byte 12, not as the digits "12"; year, set just above, is
  // written as decimal text.
  u.month = 12;
  const std::string out = u.output_parameter();
  EXPECT_NE(out.find(L("st_smallUserBean::year", "1990")), std::string::npos);
  EXPECT_NE(out.find(L("st_smallUserBean::month", B(12))), std::string::npos);
}

TEST(UserValues, SmallEntries) {
  st_onlineState o;
  o.userID = 1;
  o.connectID = 2;
  o.deviceType = 1;
  // In an 8-bit field -1 is the byte 0xFF, which B(0xFF) produces through the same narrowing to
  // char.
  o.flag = -1;
  EXPECT_EQ(o.output_parameter(),
            L("st_onlineState::userID", "1") + L("st_onlineState::connectID", "2") +
                L("st_onlineState::deviceType", B(1)) + L("st_onlineState::flag", B(0xFF)));
  st_personalData p;
  p.type = 3;
  p.val = -4;
  EXPECT_EQ(p.output_parameter(),
            L("st_personalData::type", "3") + L("st_personalData::val", "-4"));
  st_localSetting s;
  s.key = "k";
  s.val = "v";
  EXPECT_EQ(s.output_parameter(),
            L("st_localSetting::key", "k") + L("st_localSetting::val", "v"));
  st_hiddenAccountInfo h;
  h.targetID = 5;
  h.sendMsgUserID = 6;
  h.message = "m";
  EXPECT_EQ(h.output_parameter(), L("st_hiddenAccountInfo::targetID", "5") +
                                      L("st_hiddenAccountInfo::sendMsgUserID", "6") +
                                      L("st_hiddenAccountInfo::message", "m"));
  st_personDefinition d;
  EXPECT_EQ(d.defType, 0);
  EXPECT_TRUE(d.value.empty());
}

}  // namespace
}  // namespace imsdk

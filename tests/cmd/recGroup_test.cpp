// Group records: resets, defaults, setters, the packed group words, and
// the dumps that differ from the common form.
#include <gtest/gtest.h>

#include "cmd/recAllFields.h"
#include "cmd/recGroup.h"
#include "cmd/recTestUtil.h"

namespace imsdk {
namespace {

using test::B;
using test::checkReset;
using test::L;

// "#flags" stands for the record's isSet_ flags, and a dotted name reaches into a nested record.
// The two beans at the top lower their flags and keep every value, so their old values remain
// readable after init.
TEST(GroupRecords, ResetTable) {
  checkReset<st_tinyGroupBean>("st_tinyGroupBean", "#flags",
                               "memberNums level groupID createrID createTime relatedGroupID "
                               "relatedEnt name pinyin icon srvName");
  checkReset<st_groupBean>("st_groupBean", "#flags",
                           "isActive isSearch serverInfo brief groupType bulletin chatImage "
                           "extend groupMessageContentMode info");
  checkReset<req_createGroup>("req_createGroup", "inviteMembers groupSearch groupActive",
                              "localID serverInfo level extend");
  checkReset<req_groupInviteRequest>("req_groupInviteRequest", "users",
                                     "localID groupID verifyInfo");
  checkReset<req_groupDelete>("req_groupDelete", "operType groupid", "localID");
  checkReset<req_groupTrans>("req_groupTrans", "groupid targetUserid", "localID");
  // This reset drops texts, the search setting and flags alike, but keeps extendProperties and
  // groupMessageContentMode. A caller that reuses the request has to set or clear those two
  // itself.
  checkReset<req_groupInfoUpdate>("req_groupInfoUpdate",
                                  "groupID groupName groupIcon groupBrief groupBulletin "
                                  "groupBackgroundURL groupSearch #flags",
                                  "localID extendProperties groupMessageContentMode");
  checkReset<req_groupCommonData>("req_groupCommonData", "groupid", "localID");
  checkReset<req_setGroupSet>("req_setGroupSet", "groupID gs", "localID");
  checkReset<req_getGroupShieldInfo>("req_getGroupShieldInfo", "deviceType groupid",
                                     "localID");
  // Only the flags of the nested group fall. localID, code and the group's values stay, because
  // this record's own reset doesn't run the base one.
  checkReset<resp_groupNotify>("resp_groupNotify", "group.#flags",
                               "localID code operType userID userName group");
  checkReset<resp_getGroupList>("resp_getGroupList", "groups", "localID code");
  // From here on the rows have the base reset, which clears localID, and code in responses, and
  // leaves nested groups and settings as they were.
  checkReset<resp_getGroupInfo>("resp_getGroupInfo", "localID code", "group");
  checkReset<resp_getGroupSet>("resp_getGroupSet", "localID code", "gs");
  checkReset<req_groupVerifyRequest>("req_groupVerifyRequest", "localID",
                                     "groupID verifyInfo");
  checkReset<req_setGroupShieldInfo>("req_setGroupShieldInfo", "localID",
                                     "receiveMsgType groupid "
                                     "receiveTimePeriod");
  checkReset<req_groupVerifyRespons>("req_groupVerifyRespons", "localID",
                                     "reqID groupID respResult refuseReason");
  checkReset<resp_createGroup>("resp_createGroup", "localID code", "groupid");
  checkReset<resp_notifyTransGroup>("resp_notifyTransGroup", "localID code",
                                    "groupID groupName userName userID");
  checkReset<resp_getGroupShieldInfo>("resp_getGroupShieldInfo", "localID code",
                                      "receiveMsgType receiveTimePeriod");
}

// A group starts active and searchable, with the value 1 but the flag down: a default doesn't
// count as a value that was set.
TEST(GroupRecords, Defaults) {
  req_createGroup c;
  EXPECT_EQ(c.level, 1);
  EXPECT_EQ(c.groupSearch, 1);
  EXPECT_EQ(c.groupActive, 1);
  st_groupBean g;
  EXPECT_EQ(g.isActive, 1);
  EXPECT_EQ(g.isSearch, 1);
  EXPECT_FALSE(g.isSet_isActive);
  EXPECT_FALSE(g.info.isSet_groupID);
  // The dump writes both defaults although their flags are down, so a line in a dump doesn't prove
  // that the field was set.
  const std::string dump = g.output_parameter();
  EXPECT_NE(dump.find(L("st_groupBean::isActive", "1")), std::string::npos);
  EXPECT_NE(dump.find(L("st_groupBean::isSearch", "1")), std::string::npos);
}

// _set_info takes the summary with its flags, then raises its own flag;
// a copy of the profile carries the summary's flags too.
TEST(GroupRecords, SetInfoAndCopyCarryTheSummaryFlags) {
  st_tinyGroupBean t;
  int64 id = 77;
  t._set_groupID(id);
  t._set_name(std::string("g"));
  st_groupBean g;
  g._set_info(t);
  EXPECT_TRUE(g.isSet_info);
  EXPECT_TRUE(g.info.isSet_groupID);
  EXPECT_TRUE(g.info.isSet_name);
  // icon was never set, so its flag must stay down: the summary's flags are taken over one by one,
  // not raised together.
  EXPECT_FALSE(g.info.isSet_icon);
  // The copy is made by the copy constructor, not by _set_info, so it is a second path on which
  // the nested flags could be lost.
  st_groupBean copy = g;
  EXPECT_TRUE(copy.info.isSet_groupID);
  EXPECT_TRUE(copy.info.isSet_name);
  EXPECT_EQ(copy.info.groupID, 77);
}

// The three message settings and the content mode are raw bytes, while groupid is decimal. The
// content mode is set before the receive time here, but the dump writes the receive time first.
TEST(GroupRecords, ShieldDumpSwapsTheLastTwoFields) {
  st_shieldGroupMessage s;
  s._set_pcMsgSet(1);
  s._set_phoneMsgSet(2);
  s._set_htmlMsgSet(3);
  s.groupid = 44;
  s._set_groupMessageContentMode(5);
  s._set_msgRecvTime(std::string("08:00-18:00"));
  EXPECT_TRUE(s.isSet_msgRecvTime);
  const std::string c = "st_shieldGroupMessage::";
  EXPECT_EQ(s.output_parameter(), L(c + "pcMsgSet", B(1)) + L(c + "phoneMsgSet", B(2)) +
                                      L(c + "htmlMsgSet", B(3)) + L(c + "groupid", "44") +
                                      L(c + "msgRecvTime", "08:00-18:00") +
                                      L(c + "groupMessageContentMode", B(5)));
}

// The fields are assigned directly, without their setters, and still appear, so the dump doesn't
// depend on the flags. srvName is filled to show that its line is left out on purpose.
TEST(GroupRecords, TinyGroupDumpOmitsServerName) {
  st_tinyGroupBean t;
  t.memberNums = 3;
  t.level = 2;
  t.groupID = 10;
  t.createrID = 11;
  t.createTime = 12;
  t.relatedGroupID = 13;
  t.relatedEnt = 14;
  t.name = "n";
  t.pinyin = "p";
  t.icon = "i";
  t.srvName = "other";
  const std::string c = "st_tinyGroupBean::";
  const std::string tiny = L(c + "memberNums", "3") + L(c + "level", "2") +
                           L(c + "groupID", "10") + L(c + "createrID", "11") +
                           L(c + "createTime", "12") + L(c + "relatedGroupID", "13") +
                           L(c + "relatedEnt", "14") + L(c + "name", "n") +
                           L(c + "pinyin", "p") + L(c + "icon", "i");
  EXPECT_EQ(t.output_parameter(), tiny);

  resp_getGroupList list;
  list.localID = 1;
  const std::string r = "resp_getGroupList::";
  // An empty list gives a size line of 0 and nothing after it; the same record is then dumped
  // again with one group, whose text must equal the summary's own dump.
  EXPECT_EQ(list.output_parameter(),
            L(r + "localID", "1") + L(r + "code", "0") + L(r + "groups.size()", "0"));
  list.groups.push_back(t);
  EXPECT_EQ(list.output_parameter(), L(r + "localID", "1") + L(r + "code", "0") +
                                         L(r + "groups.size()", "1") +
                                         L(r + "groups[ 0 ]", tiny));
}

TEST(GroupRecords, PackedWords) {
  // level 2, outside, vSign 3, own mode 1, group mode 2
  const int32 level = 2 | 0x10 | (3 << 6) | (1 << 10) | (2 << 12);
  EXPECT_EQ(groupWord::level(level), 2);
  // The level is compared without its neighbours: 9426 as a whole isn't 2, but its level part is.
  // Level 3 isn't ordinary, and a plain 2 isn't outside because bit 0x10 is missing.
  EXPECT_TRUE(groupWord::isOrdinary(level));
  EXPECT_TRUE(groupWord::isOutside(level));
  EXPECT_EQ(groupWord::vSign(level), 3);
  EXPECT_EQ(groupWord::userContentMode(level), 1);
  EXPECT_EQ(groupWord::groupContentMode(level), 2);
  EXPECT_FALSE(groupWord::isOrdinary(3));
  EXPECT_FALSE(groupWord::isOutside(2));

  // pc 1, phone 2, web 3, active 1, searchable 0xF (top nibble set)
  const int32 settings = static_cast<int32>(0xF1030201u);
  EXPECT_EQ(groupWord::pcMsgSet(settings), 1);
  EXPECT_EQ(groupWord::phoneMsgSet(settings), 2);
  EXPECT_EQ(groupWord::htmlMsgSet(settings), 3);
  EXPECT_EQ(groupWord::isActive(settings), 1);
  EXPECT_EQ(groupWord::isSearch(settings), 15);
}

// The base fields, the plain fields and the nested group must all arrive. The group is filled
// through its setter, so its raised flag is part of what copyfrom has to carry over.
TEST(GroupRecords, CopyfromTakesTheWholeRecord) {
  resp_groupNotify a;
  a.localID = 1;
  a.code = 2;
  a.operType = 31;
  a.userName = "u";
  a.group._set_brief(std::string("b"));
  resp_groupNotify b;
  EXPECT_EQ(b.copyfrom(&a), 1);
  EXPECT_EQ(b.localID, 1);
  EXPECT_EQ(b.code, 2);
  EXPECT_EQ(b.operType, 31);
  EXPECT_EQ(b.group.brief, "b");
  EXPECT_TRUE(b.group.isSet_brief);
}

}  // namespace
}  // namespace imsdk

// Group member and face-to-face records: resets (the member-detail
// response starts from a fresh member), setters and dumps.
#include <gtest/gtest.h>

#include "cmd/cmdTable.h"
#include "cmd/recAllFields.h"
#include "cmd/recMember.h"
#include "cmd/recTestUtil.h"

namespace imsdk {
namespace {

using test::B;
using test::checkReset;
using test::L;

// Each row names a record, then the fields its reset clears, then the fields it must leave alone.
// A dotted name reaches into a nested record, and #flags stands for the isSet_ flags as a group.
// In the first row a reset member still holds its name and avatar, but its flags no longer mark
// them as set.
TEST(MemberRecords, ResetTable) {
  checkReset<st_tinyGroupMemberBean>("st_tinyGroupMemberBean", "#flags",
                                     "sex userType userid memberName avatar vSign pinyin");
  checkReset<resp_getGroupMemList>("resp_getGroupMemList", "groupID _vt", "localID code");
  checkReset<req_removeGroupMember>("req_removeGroupMember", "rmIDs",
                                    "localID groupID userID");
  checkReset<req_setGroupMemberInfo>(
      "req_setGroupMemberInfo", "#flags",
      "localID groupId memberId memType memberName chatContext vSign "
      "groupMessageContentMode");
  // Only the flags inside info are lowered. Its values stay, which is why info also appears among
  // the kept fields.
  checkReset<resp_groupMemberInfoRefresh>("resp_groupMemberInfoRefresh", "info.#flags",
                                          "localID code groupID info");
  checkReset<resp_groupMembersRefresh>("resp_groupMembersRefresh", "infos",
                                       "localID code operType groupID");
  checkReset<req_faceToFaceJoin>(
      "req_faceToFaceJoin", "userList #flags",
      "localID type userId roomId verifyInfo groupLevel faceToFace");
  checkReset<resp_faceToFaceJoin>("resp_faceToFaceJoin", "userList",
                                  "localID code result roomId randomCode");
  // The two lists inside userInfo are emptied while the rest of userInfo is kept.
  checkReset<resp_faceJoinGroup>("resp_faceJoinGroup", "userInfo.phoneNums userInfo.emails",
                                 "localID code roomId userInfo");
  // A fresh member on every reuse, not only the base fields.
  checkReset<resp_getGroupMemberInfo>("resp_getGroupMemberInfo", "localID code member", "");
  // This row and those below it have the base reset: a request loses localID, a response loses
  // localID and code. The record's own fields keep the values of the last use, so code that reuses
  // such a record must assign them again.
  checkReset<req_getMemberInfo>("req_getMemberInfo", "localID", "groupid memberid");
  checkReset<req_setUserGroupImage>("req_setUserGroupImage", "localID",
                                    "groupID userBackgroundURL");
  checkReset<req_getUserGroupImage>("req_getUserGroupImage", "localID", "groupID");
  checkReset<resp_exitFaceJoinGroup>("resp_exitFaceJoinGroup", "localID code",
                                     "roomId userId deleteRoom");
  checkReset<resp_createFaceGroupSuccess>("resp_createFaceGroupSuccess", "localID code",
                                          "roomId groupID joinFlag");
}

TEST(MemberRecords, TinyMemberDumpHasFiveLines) {
  st_tinyGroupMemberBean m;
  m._set_sex(1);
  m._set_userType(3);
  m._set_userid(42);
  m._set_memberName(std::string("owner"));
  m._set_avatar(std::string("a.png"));
  m._set_vSign(2);
  m._set_pinyin(std::string("owner"));
  // vSign and pinyin have no line in the expected dump below, so their setters are checked through
  // the flags instead.
  EXPECT_TRUE(m.isSet_vSign);
  EXPECT_TRUE(m.isSet_pinyin);
  const std::string c = "st_tinyGroupMemberBean::";
  // sex and userType go through B because the dump writes them as one raw byte, while userid is
  // written as the decimal text 42.
  EXPECT_EQ(m.output_parameter(), L(c + "sex", B(1)) + L(c + "userType", B(3)) +
                                      L(c + "userid", "42") + L(c + "memberName", "owner") +
                                      L(c + "avatar", "a.png"));
}

TEST(MemberRecords, MemberDetailDumpsListsAndNestedRecordsInline) {
  resp_getGroupMemberInfo r;
  r.localID = 1;
  r.member.birthday = 2;
  r.member.name = "n";
  r.member.nickID = "k";
  r.member.sign = "s";
  // Two phones and no emails cover both list forms: a count line followed by one line per element,
  // and a count line of 0 alone.
  r.member.phones = {"p0", "p1"};
  r.member.info.userid = 3;
  r.member.shield.groupid = 4;
  const std::string t = "st_tinyGroupMemberBean::";
  // Fields left at their defaults still get a line. An empty text gives an empty value, and an
  // 8-bit zero gives B(0), which is not the digit 0.
  const std::string info = L(t + "sex", B(0)) + L(t + "userType", B(0)) +
                           L(t + "userid", "3") + L(t + "memberName", "") +
                           L(t + "avatar", "");
  const std::string h = "st_shieldGroupMessage::";
  const std::string shield = L(h + "pcMsgSet", B(0)) + L(h + "phoneMsgSet", B(0)) +
                             L(h + "htmlMsgSet", B(0)) + L(h + "groupid", "4") +
                             L(h + "msgRecvTime", "") + L(h + "groupMessageContentMode", B(0));
  const std::string g = "st_groupMemberBean::";
  // The complete dumps of info and shield, line ends included, are used as the values of their own
  // lines, so nesting adds no indentation or extra prefix.
  const std::string member =
      L(g + "birthday", "2") + L(g + "name", "n") + L(g + "nickID", "k") + L(g + "sign", "s") +
      L(g + "phones.size()", "2") + L(g + "phones[ 0 ]", "p0") + L(g + "phones[ 1 ]", "p1") +
      L(g + "emails.size()", "0") + L(g + "info", info) + L(g + "shield", shield);
  const std::string c = "resp_getGroupMemberInfo::";
  EXPECT_EQ(r.output_parameter(),
            L(c + "localID", "1") + L(c + "code", "0") + L(c + "member", member));
}

TEST(MemberRecords, FaceToFaceRecordsDumpTheirBase) {
  req_faceToFaceJoin j;
  // The request's own fields, the nested passwd among them, are filled so that a dump going beyond
  // the base would fail the comparison.
  j.localID = 6;
  j.type = 4;
  j.roomId = "r";
  j.isSet_roomId = true;
  j.faceToFace.passwd = "1234";
  EXPECT_EQ(j.output_parameter(), L("_sdkcmd_base::localID", "6"));
  req_setUserGroupImage s;
  s.localID = 6;
  EXPECT_EQ(s.output_parameter(), L("_sdkcmd_base::localID", "6"));

  resp_faceToFaceJoin a;
  resp_faceJoinGroup b;
  resp_exitFaceJoinGroup c;
  resp_createFaceGroupSuccess d;
  // All four responses are checked through their common base type. The prefix in the expected text
  // is the base's name, not that of the record.
  for (_sdkrespcmd_base* r : std::initializer_list<_sdkrespcmd_base*>{&a, &b, &c, &d}) {
    r->localID = 7;
    r->code = 8;
    EXPECT_EQ(r->output_parameter(),
              L("_sdkrespcmd_base::localID", "7") + L("_sdkrespcmd_base::code", "8"));
  }
}

TEST(MemberRecords, CopyfromTakesTheWholeRecord) {
  resp_groupMembersRefresh a;
  a.localID = 1;
  a.code = 2;
  a.operType = 32;
  a.groupID = 3;
  // Element 0 stays at its defaults and only element 1 is named, so the checks below show that the
  // copy carries the list's length, its order and the flags inside its elements.
  a.infos.resize(2);
  a.infos[1]._set_memberName(std::string("m"));
  resp_groupMembersRefresh b;
  EXPECT_EQ(b.copyfrom(&a), 1);
  EXPECT_EQ(b.code, 2);
  EXPECT_EQ(b.operType, 32);
  // This must be an ASSERT, because the next lines index element 1 and would read past the end of
  // a shorter list.
  ASSERT_EQ(b.infos.size(), 2u);
  EXPECT_TRUE(b.infos[1].isSet_memberName);
  EXPECT_EQ(b.infos[1].memberName, "m");
}

}  // namespace
}  // namespace imsdk

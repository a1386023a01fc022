// Buddy, contact and search records: defaults, resets, comparison, copies
// and the dumps with exceptions.
#include <gtest/gtest.h>

#include "cmd/recBuddy.h"
#include "cmd/recTestUtil.h"

namespace imsdk {
namespace {

using test::B;
using test::L;

using test::kMasked;

// A summary with every optional field filled, shared by the dump, reset and list tests. The values
// differ from field to field, so a dump that mixed up two fields would show it. srvName and its
// flag are assigned directly.
st_tinyBuddyBean buddy() {
  st_tinyBuddyBean b;
  b.userid = 77;
  b._set_sex(2);
  b._set_flag(1);
  b._set_name("Zhao");
  b._set_avatar("a.png");
  b._set_remark("r");
  b._set_sign("s");
  b._set_pinyin("zhao");
  b._set_status("1");
  b.srvName = "other";
  b.isSet_srvName = true;
  return b;
}

// The list type and the contact flag start at 1, not 0, so a request sent without touching them
// still carries a value. The reset tests below use values other than 1 to tell "kept" from "put
// back to the default".
TEST(BuddyRecords, Defaults) {
  req_getBWlist g;
  EXPECT_EQ(g.type, 1);
  EXPECT_EQ(g.enterpriseId, 0);
  req_postContact p;
  EXPECT_EQ(p.flag, 1);
  EXPECT_TRUE(p.postContact.empty());
  EXPECT_EQ(req_addToBWlist().type, 1);
  EXPECT_EQ(req_removeFromBWlist().type, 1);
  st_faceToFaceBean f;
  EXPECT_EQ(f.longitude, 0.0);
  EXPECT_FALSE(f.isSet_passwd);
  EXPECT_EQ(MAX_RECONTACT_PAGE_CNT, 30);
}

// sex and flag come before userid. sex is written as a raw byte, hence B(2), while flag is written
// in decimal, hence "1". status and srvName are filled in the sample yet have no line.
TEST(BuddyRecords, TinyBuddyDumpOrderAndOmissions) {
  st_tinyBuddyBean b = buddy();
  const std::string c = "st_tinyBuddyBean::";
  EXPECT_EQ(b.output_parameter(), L(c + "sex", B(2)) + L(c + "flag", "1") +
                                      L(c + "userid", "77") + L(c + "name", "Zhao") +
                                      L(c + "avatar", "a.png") + L(c + "remark", "r") +
                                      L(c + "sign", "s") + L(c + "pinyin", "zhao"));
}

// The reset lowers the flags and leaves the values, so after it name still reads "Zhao" with
// isSet_name false. Code that reads a reused summary has to look at the flag before the value.
TEST(BuddyRecords, TinyBuddyResetLowersNineFlags) {
  st_tinyBuddyBean b = buddy();
  b.init();
  EXPECT_FALSE(b.isSet_sex || b.isSet_flag || b.isSet_name || b.isSet_avatar ||
               b.isSet_remark || b.isSet_sign || b.isSet_pinyin || b.isSet_status ||
               b.isSet_srvName);
  EXPECT_EQ(b.name, "Zhao");
  EXPECT_EQ(b.srvName, "other");
}

// Two contacts are equal even when privateMsgPwd and srvName differ. A change in those two alone
// therefore can't be detected with operator==.
TEST(BuddyRecords, BuddyComparisonIgnoresServerAndPrivatePassword) {
  st_buddyBean a;
  a.page = 1;
  a.remark = "r";
  a.info._set_name("n");
  st_buddyBean b = a;
  b.privateMsgPwd = "1234";
  b.srvName = "s";
  EXPECT_TRUE(a == b);
  b.remarkPy = "py";
  EXPECT_FALSE(a == b);
  // Makes the two equal again; otherwise the remarkPy difference would already decide the
  // comparison and the nested phones list would go untested.
  b = a;
  b.info.phones = {"1"};
  EXPECT_FALSE(a == b);
}

// The password's line is present but holds the mask instead of "1234". The profile's expected text
// comes from its own output_parameter, so this checks the nesting, not the profile's format.
TEST(BuddyRecords, BuddyDumpMasksPrivatePasswordAndNestsProfile) {
  st_buddyBean a;
  a.page = -1;
  a.privateMsgPwd = "1234";
  const std::string c = "st_buddyBean::";
  EXPECT_EQ(a.output_parameter(),
            L(c + "page", "-1") + L(c + "isstar", "0") + L(c + "remark", "") +
                L(c + "remarkPy", "") + L(c + "chatImage", "") + L(c + "srvName", "") +
                L(c + "privateMsgPwd", kMasked) + L(c + "info", a.info.output_parameter()));
}

// type and status are written as raw bytes while msgType and activeType are decimal, so status 9
// appears as a tab character. msgProp is filled to show that its missing line isn't due to an
// empty value.
TEST(BuddyRecords, ReContactDumpOmitsMsgProp) {
  st_reContact r;
  r.targetID = 1;
  r.type = 2;
  r.status = 9;
  r.msgType = 3;
  r.unreadCnt = 4;
  r.msgProp = "hidden";
  r.sourceID = "src";
  r.lastAtMsgID = 5;
  const std::string c = "st_reContact::";
  EXPECT_EQ(r.output_parameter(),
            L(c + "targetID", "1") + L(c + "lastMsgid", "0") + L(c + "time", "0") +
                L(c + "type", B(2)) + L(c + "status", B(9)) + L(c + "msgType", "3") +
                L(c + "activeType", "0") + L(c + "unreadCnt", "4") + L(c + "avatar", "") +
                L(c + "nickName", "") + L(c + "lastMsg", "") + L(c + "whereFrom", "") +
                L(c + "sourceID", "src") + L(c + "lastAtMsgID", "5"));
}

// What each own reset clears and what it keeps.
TEST(BuddyRecords, ResetTable) {
  // Many of these records replace the base reset with one that empties their lists only. Here
  // localID 1 and code 2 survive init, unlike in a record with the base reset, so a reused answer
  // still carries its old code.
  resp_buddyList bl;
  bl.localID = 1;
  bl.code = 2;
  bl.flag = 16;
  bl.tub = {buddy(), buddy()};
  bl.init();
  EXPECT_TRUE(bl.tub.empty());
  EXPECT_EQ(bl.flag, 16);
  EXPECT_EQ(bl.localID, 1);
  EXPECT_EQ(bl.code, 2);

  req_getBuddyOnline on;
  on.localID = 3;
  on.member = {1};
  on.init();
  EXPECT_TRUE(on.member.empty());
  EXPECT_EQ(on.localID, 3);

  resp_getBuddyOnlineResult onr;
  onr.what = "w";
  onr.obs.resize(2);
  onr.init();
  EXPECT_TRUE(onr.obs.empty());
  EXPECT_EQ(onr.what, "w");

  // Only the verification texts are dropped; the request type, the user and the remark stay.
  req_addBuddyRequest ar;
  ar.requestType = 1;
  ar.userID = 2;
  ar.verifyInfo = {"hi"};
  ar.remark = "r";
  ar.init();
  EXPECT_TRUE(ar.verifyInfo.empty());
  EXPECT_EQ(ar.requestType, 1);
  EXPECT_EQ(ar.userID, 2);
  EXPECT_EQ(ar.remark, "r");

  // All six result lists are emptied together, while the search type and keyword stay. A seventh
  // list would have to be added to the reset and to this check.
  resp_SearchResult sr;
  sr.type = 1;
  sr.what = "k";
  sr.vtub.resize(1);
  sr.vtgroup.resize(1);
  sr.vtent.resize(1);
  sr.vtOrgroup.resize(1);
  sr.vtorgUser.resize(1);
  sr.vtEntApp.resize(1);
  sr.init();
  EXPECT_TRUE(sr.vtub.empty() && sr.vtgroup.empty() && sr.vtent.empty() &&
              sr.vtOrgroup.empty() && sr.vtorgUser.empty() && sr.vtEntApp.empty());
  EXPECT_EQ(sr.type, 1);
  EXPECT_EQ(sr.what, "k");

  resp_reContactList rc;
  rc.flag = 5;
  rc._vt.resize(3);
  rc.init();
  EXPECT_TRUE(rc._vt.empty());
  EXPECT_EQ(rc.flag, 5);

  // The reset goes one level down: operType becomes 0 and the nested summary lowers its flags, but
  // the summary's values and the answer's code stay.
  resp_operBuddy ob;
  ob.code = 7;
  ob.operType = 3;
  ob.tub = buddy();
  ob.init();
  EXPECT_EQ(ob.operType, 0);
  EXPECT_EQ(ob.code, 7);
  EXPECT_EQ(ob.tub.name, "Zhao");
  EXPECT_FALSE(ob.tub.isSet_name || ob.tub.isSet_sex || ob.tub.isSet_srvName);

  // Only the phones and emails of the profile two levels down are emptied. The scalar and text
  // fields on both levels keep their values.
  resp_getBuddyInfo bi;
  bi.code = 1;
  bi.info.page = -1;
  bi.info.remark = "r";
  bi.info.info.phones = {"1"};
  bi.info.info.emails = {"e"};
  bi.info.info.name = "n";
  bi.init();
  EXPECT_EQ(bi.code, 1);
  EXPECT_EQ(bi.info.page, -1);
  EXPECT_EQ(bi.info.remark, "r");
  EXPECT_EQ(bi.info.info.name, "n");
  EXPECT_TRUE(bi.info.info.phones.empty());
  EXPECT_TRUE(bi.info.info.emails.empty());

  req_postContact pc;
  // 0 differs from the constructed value 1, so finding 0 after init proves that flag was kept and
  // not put back to its default.
  pc.flag = 0;
  pc.postContact.resize(2);
  pc.init();
  EXPECT_TRUE(pc.postContact.empty());
  EXPECT_EQ(pc.flag, 0);

  resp_postContactResult pr;
  pr.recommends.resize(1);
  pr.init();
  EXPECT_TRUE(pr.recommends.empty());

  req_addToBWlist bw;
  // 2 is chosen for the same reason, since type is constructed as 1.
  bw.type = 2;
  bw.memList = {1, 2};
  bw.enterpriseId = 3;
  bw.init();
  EXPECT_TRUE(bw.memList.empty());
  EXPECT_EQ(bw.type, 2);
  EXPECT_EQ(bw.enterpriseId, 3);

  req_removeFromBWlist rbw;
  rbw.memList = {1};
  rbw.init();
  EXPECT_TRUE(rbw.memList.empty());

  resp_getBWlist gbw;
  gbw.memList = {1};
  gbw.code = 2;
  gbw.init();
  EXPECT_TRUE(gbw.memList.empty());
  EXPECT_EQ(gbw.code, 2);

  // The exception in this table: its reset clears localID and code and also empties the list.
  resp_getP2pUser pu;
  pu.localID = 1;
  pu.code = 2;
  pu.users.resize(2);
  pu.init();
  EXPECT_EQ(pu.localID, 0);
  EXPECT_EQ(pu.code, 0);
  EXPECT_TRUE(pu.users.empty());

  // Only the flag falls; the old password text stays in the record after init.
  st_faceToFaceBean f;
  f.passwd = "1234";
  f.isSet_passwd = true;
  f.init();
  EXPECT_FALSE(f.isSet_passwd);
  EXPECT_EQ(f.passwd, "1234");
}

// These records have no reset of their own, so init clears localID, and code in a response, and
// leaves every field checked here as it was. type 3 stays 3 and doesn't return to the default of
// 1.
TEST(BuddyRecords, BaseResetRecords) {
  req_getBuddyInfo a;
  a.localID = 1;
  a.flag = 1;
  a.userID = 2;
  a.init();
  EXPECT_EQ(a.localID, 0);
  EXPECT_EQ(a.userID, 2);
  req_simpleSearch s;
  s.keyword = "k";
  s.init();
  EXPECT_EQ(s.keyword, "k");
  resp_present p;
  p.code = 1;
  p.userID = 2;
  p.init();
  EXPECT_EQ(p.code, 0);
  EXPECT_EQ(p.userID, 2);
  req_getBWlist g;
  g.type = 3;
  g.init();
  EXPECT_EQ(g.type, 3);
}

// An empty list still writes its size line with 0, and no element lines follow. type is a raw byte
// here too.
TEST(BuddyRecords, EmptySearchResultDump) {
  resp_SearchResult r;
  r.type = 1;
  r.what = "k";
  const std::string c = "resp_SearchResult::";
  EXPECT_EQ(r.output_parameter(),
            L(c + "localID", "0") + L(c + "code", "0") + L(c + "type", B(1)) +
                L(c + "what", "k") + L(c + "vtub.size()", "0") + L(c + "vtgroup.size()", "0") +
                L(c + "vtent.size()", "0") + L(c + "vtOrgroup.size()", "0") +
                L(c + "vtorgUser.size()", "0") + L(c + "vtEntApp.size()", "0"));
}

TEST(BuddyRecords, SearchResultCopiesAllLists) {
  resp_SearchResult from;
  from.vtub.resize(1);
  from.vtub[0].name = "u";
  // Two groups with only the second one filled, so the copy must keep the position of elements as
  // well as their number.
  from.vtgroup.resize(2);
  from.vtgroup[1].info._set_name("g");
  from.vtent.resize(1);
  from.vtOrgroup.resize(1);
  from.vtorgUser.resize(1);
  from.vtorgUser[0].emails = {"e"};
  from.vtEntApp.resize(1);
  from.vtEntApp[0].configItems["k"] = "v";
  resp_SearchResult to;
  EXPECT_EQ(to.copyfrom(&from), 1);
  EXPECT_EQ(to.vtub[0].name, "u");
  EXPECT_EQ(to.vtgroup.size(), 2u);
  EXPECT_EQ(to.vtgroup[1].info.name, "g");
  // The nested flag has to travel with the value, because a copied name with its flag down would
  // count as not set.
  EXPECT_TRUE(to.vtgroup[1].info.isSet_name);
  EXPECT_EQ(to.vtent.size(), 1u);
  EXPECT_EQ(to.vtOrgroup.size(), 1u);
  EXPECT_EQ(to.vtorgUser[0].emails, std::vector<std::string>{"e"});
  // at() throws on a missing key, whereas operator[] would insert an empty entry and hide what was
  // lost.
  EXPECT_EQ(to.vtEntApp[0].configItems.at("k"), "v");
}

// An element's whole dump becomes the value of its index line, and the index has a space on each
// side inside the brackets, as in "tub[ 0 ]". A single nested record, as in resp_operBuddy below,
// is written the same way without index or size line.
TEST(BuddyRecords, ListsDumpEachElementInline) {
  resp_buddyList r;
  r.flag = 5;
  r.tub.push_back(buddy());
  const std::string c = "resp_buddyList::";
  EXPECT_EQ(r.output_parameter(), L(c + "localID", "0") + L(c + "code", "0") +
                                      L(c + "flag", "5") + L(c + "tub.size()", "1") +
                                      L(c + "tub[ 0 ]", buddy().output_parameter()));
  resp_operBuddy o;
  o.operType = 3;
  o.tub = buddy();
  EXPECT_EQ(o.output_parameter(), L("resp_operBuddy::localID", "0") +
                                      L("resp_operBuddy::code", "0") +
                                      L("resp_operBuddy::operType", B(3)) +
                                      L("resp_operBuddy::tub", buddy().output_parameter()));
}

// These records inherit the base dump, so their own fields don't appear even when filled. The
// request gives one line and the responses two, since only responses have a code.
TEST(BuddyRecords, EventsWithBaseDump) {
  resp_getP2pUser p;
  p.users.resize(1);
  EXPECT_EQ(p.output_parameter(),
            L("_sdkrespcmd_base::localID", "0") + L("_sdkrespcmd_base::code", "0"));
  resp_P2pUserStatusChg s;
  s.userID = 1;
  EXPECT_EQ(s.output_parameter(),
            L("_sdkrespcmd_base::localID", "0") + L("_sdkrespcmd_base::code", "0"));
  req_postContact pc;
  EXPECT_EQ(pc.output_parameter(), L("_sdkcmd_base::localID", "0"));
}

TEST(BuddyRecords, PresenceAndBWDumps) {
  resp_present p;
  p.userID = 9;
  p.deviceType = 2;
  // As one byte, -1 is 0xFF, so the dump holds that byte and not the text "-1".
  p.flag = -1;
  p.deviceInfo = "phone";
  const std::string c = "resp_present::";
  EXPECT_EQ(p.output_parameter(), L(c + "localID", "0") + L(c + "code", "0") +
                                      L(c + "userID", "9") + L(c + "deviceType", B(2)) +
                                      L(c + "flag", B(0xFF)) + L(c + "deviceInfo", "phone"));
  // type isn't assigned, so the dump shows the constructed 1 as a raw byte; the list's numbers are
  // written in decimal.
  req_addToBWlist bw;
  bw.memList = {4};
  bw.enterpriseId = 8;
  const std::string b = "req_addToBWlist::";
  EXPECT_EQ(bw.output_parameter(),
            L(b + "localID", "0") + L(b + "type", B(1)) + L(b + "memList.size()", "1") +
                L(b + "memList[ 0 ]", "4") + L(b + "enterpriseId", "8"));
}

}  // namespace
}  // namespace imsdk

// Profile, settings and hidden-account records: defaults, resets, sizes,
// copies and the dumps with exceptions.
#include <gtest/gtest.h>

#include "cmd/recProfile.h"
#include "cmd/recTestUtil.h"

namespace imsdk {
namespace {

using test::B;
using test::L;

using test::kMasked;

// A profile with a name, two phones and one email, shared by the reset and copy tests. The setters
// raise the flags inside info, but info is filled in place and not through a setter of the user
// record, so its own flag is raised by hand.
st_userBean heldProfile() {
  st_userBean u;
  u.info._set_name("Wang");
  u.info._set_phones({"1", "2"});
  u.info._set_emails({"e"});
  u.isSet_info = true;
  return u;
}

TEST(ProfileRecords, Defaults) {
  req_setUserSetting set;
  // The setting request starts at type 1 while the matching query starts at 0, so the two address
  // different types unless the caller assigns them.
  EXPECT_EQ(set.type, 1);
  EXPECT_EQ(set.flag, 0);
  req_getUserSetting get;
  EXPECT_EQ(get.type, 0);
  req_setUserToTargetSwitch sw;
  // The switch request starts with type and value at 1, so a new record that gets only a targetId
  // already carries a value of 1. The query for it starts at type 0.
  EXPECT_EQ(sw.type, 1);
  EXPECT_EQ(sw.value, 1);
  EXPECT_EQ(sw.targetId, 0);
  req_getUserToTargetSwitch gsw;
  EXPECT_EQ(gsw.type, 0);
  resp_getHiddenAccountNew h;
  EXPECT_EQ(h.flag, 0);
  req_opUser op;
  EXPECT_FALSE(op.isSet_remark);
  req_personDefinitionParam def;
  EXPECT_EQ(def.personDef.defType, 0);
  EXPECT_FALSE(def.isSet_userID);
}

TEST(ProfileRecords, GetMyselfResetEmptiesOnlyTheLists) {
  resp_getMyself r;
  r.localID = 4;
  r.code = 9;
  r.what = "w";
  r.user = heldProfile();
  // This reset touches neither the base fields nor the texts nor the flags; it empties the two
  // lists inside the user's info. isSet_phones stays true over an empty list, so the flag does not
  // tell whether there are phones.
  r.init();
  EXPECT_EQ(r.localID, 4);
  EXPECT_EQ(r.code, 9);
  EXPECT_EQ(r.what, "w");
  EXPECT_EQ(r.user.info.name, "Wang");
  EXPECT_TRUE(r.user.isSet_info);
  EXPECT_TRUE(r.user.info.isSet_name);
  EXPECT_TRUE(r.user.info.isSet_phones);
  EXPECT_TRUE(r.user.info.phones.empty());
  EXPECT_TRUE(r.user.info.emails.empty());

  // The answer to a user operation follows the same rule: code and the name flag survive while the
  // phones are dropped.
  resp_operUser o;
  o.code = 3;
  o.user = heldProfile();
  o.init();
  EXPECT_EQ(o.code, 3);
  EXPECT_TRUE(o.user.info.isSet_name);
  EXPECT_TRUE(o.user.info.phones.empty());
}

TEST(ProfileRecords, SetMySelfResetLowersEveryFlag) {
  req_setMySelf r;
  r.localID = 2;
  r.user = heldProfile();
  r.user._set_entExtend("x");
  // Here the flags go down, both on the user and inside info, while the texts stay. After the
  // reset entExtend still holds x but no longer counts as set, so a reused request must call the
  // setter again even for an unchanged value.
  r.init();
  EXPECT_EQ(r.localID, 2);
  EXPECT_EQ(r.user.entExtend, "x");
  EXPECT_EQ(r.user.info.name, "Wang");
  EXPECT_FALSE(r.user.isSet_entExtend);
  EXPECT_FALSE(r.user.isSet_info);
  EXPECT_FALSE(r.user.info.isSet_name);
  EXPECT_TRUE(r.user.info.phones.empty());
  EXPECT_TRUE(r.user.info.emails.empty());
}

TEST(ProfileRecords, GetUserFromIDResetDropsServerNameAndLists) {
  resp_getUserFromID r;
  r.code = 1;
  r.entExtend = "ent";
  r.user.name = "n";
  r.user.userID = 8;
  // srvName is the one text this reset drops; name, userID and entExtend keep what the last answer
  // left in them.
  r.user.srvName = "srv";
  r.user.emails = {"e"};
  r.user.phoneNums = {"p"};
  r.init();
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.entExtend, "ent");
  EXPECT_EQ(r.user.name, "n");
  EXPECT_EQ(r.user.userID, 8);
  EXPECT_TRUE(r.user.srvName.empty());
  EXPECT_TRUE(r.user.emails.empty());
  EXPECT_TRUE(r.user.phoneNums.empty());
}

TEST(ProfileRecords, OpUserResetKeepsTextsButLowersFlags) {
  req_opUser r;
  r.localID = 6;
  r.operType = 1;
  r.userID = 2;
  r.isDeleteOtherSide = 1;
  r.isSet_isDeleteOtherSide = true;
  r.tinyUserType = 3;
  r.isSet_tinyUserType = true;
  r.starBuddy = 1;
  r.isSet_starBuddy = true;
  r.groupID = 4;
  r.isSet_groupID = true;
  r.remark = "friend";
  r.isSet_remark = true;
  r.backgroundURL = "bg";
  r.isSet_backgroundURL = true;
  // Numbers are zeroed, the two texts stay and the flags are lowered. localID keeps 6, so this is
  // not the base reset, which would clear it.
  r.init();
  EXPECT_EQ(r.localID, 6);
  EXPECT_EQ(r.operType, 0);
  EXPECT_EQ(r.userID, 0);
  EXPECT_EQ(r.isDeleteOtherSide, 0);
  EXPECT_EQ(r.tinyUserType, 0);
  EXPECT_EQ(r.starBuddy, 0);
  EXPECT_EQ(r.groupID, 0);
  // The old remark can still be read after the reset, so it is the lowered flag and not an empty
  // text that marks it as unset.
  EXPECT_EQ(r.remark, "friend");
  EXPECT_EQ(r.backgroundURL, "bg");
  // One expression covers all six flags; a failure shows that some flag stayed up but not which
  // one.
  EXPECT_FALSE(r.isSet_isDeleteOtherSide || r.isSet_tinyUserType || r.isSet_starBuddy ||
               r.isSet_groupID || r.isSet_remark || r.isSet_backgroundURL);
}

TEST(ProfileRecords, OpUserDumpHasNoStarBuddy) {
  req_opUser r;
  r.operType = 2;
  r.userID = 3;
  r.isDeleteOtherSide = 1;
  r.tinyUserType = 4;
  // starBuddy gets a value so that a line for it would break the comparison. No isSet_ flag is
  // raised here, yet the other fields all appear: this dump writes values whether or not they are
  // marked as set.
  r.starBuddy = 5;
  r.groupID = 6;
  r.remark = "r";
  r.backgroundURL = "b";
  const std::string c = "req_opUser::";
  EXPECT_EQ(r.output_parameter(), L(c + "localID", "0") + L(c + "operType", B(2)) +
                                      L(c + "userID", "3") + L(c + "isDeleteOtherSide", B(1)) +
                                      L(c + "tinyUserType", B(4)) + L(c + "groupID", "6") +
                                      L(c + "remark", "r") + L(c + "backgroundURL", "b"));
}

TEST(ProfileRecords, ListResets) {
  req_localSetting ls;
  ls.localID = 1;
  ls.type = 2;
  // The lists in this test are given elements first, so that finding them empty proves the reset
  // did it. Fields beside the list, such as type and code, must come through unchanged.
  ls.items.resize(3);
  ls.init();
  EXPECT_EQ(ls.localID, 1);
  EXPECT_EQ(ls.type, 2);
  EXPECT_TRUE(ls.items.empty());

  resp_localSetting rls;
  rls.type = 1;
  rls.items.resize(1);
  rls.init();
  EXPECT_EQ(rls.type, 1);
  EXPECT_TRUE(rls.items.empty());

  req_PersonalData pd;
  pd.items.resize(2);
  pd.init();
  EXPECT_TRUE(pd.items.empty());
  resp_PersonalData rpd;
  rpd.vt.resize(2);
  rpd.code = 4;
  rpd.init();
  EXPECT_TRUE(rpd.vt.empty());
  EXPECT_EQ(rpd.code, 4);

  resp_queryExtendedField qe;
  qe.listEnDic.resize(2);
  qe.init();
  EXPECT_TRUE(qe.listEnDic.empty());

  resp_getHiddenAccountNew h;
  h.hiddenIds = {1, 2};
  h.flag = 1;
  h.code = 5;
  h.init();
  EXPECT_TRUE(h.hiddenIds.empty());
  // flag and code describe the answer just received, but they outlive the reset; only the ids are
  // dropped.
  EXPECT_EQ(h.flag, 1);
  EXPECT_EQ(h.code, 5);

  resp_HiddenPWDResult p;
  p.what = "w";
  p.timestamp = 10;
  // The whole map is emptied, keys and id lists together, while the text and the timestamp stay.
  p.haccounts["k"] = {1};
  p.init();
  EXPECT_TRUE(p.haccounts.empty());
  EXPECT_EQ(p.what, "w");
  EXPECT_EQ(p.timestamp, 10);
}

TEST(ProfileRecords, BaseResetRecordsKeepTheirFields) {
  req_queryExtendedField q;
  q.localID = 1;
  q.dicKey = "k";
  q.isSet_dicKey = true;
  // The opposite of the list resets: localID goes to 0 while the record's own fields are kept,
  // including the raised isSet_dicKey. A second use that does not assign dicKey would carry the
  // old key, still marked as set.
  q.init();
  EXPECT_EQ(q.localID, 0);
  EXPECT_EQ(q.dicKey, "k");
  EXPECT_TRUE(q.isSet_dicKey);

  req_setHiddenAccountNew s;
  s.localID = 2;
  s.hiddenIDs = {7};
  s.init();
  EXPECT_EQ(s.localID, 0);
  // The id list is not emptied by this reset, so ids appended on reuse would join those of the
  // previous request.
  EXPECT_EQ(s.hiddenIDs.size(), 1u);

  resp_getUserToTargetSwitch t;
  t.code = 3;
  t.value1 = 1;
  t.init();
  EXPECT_EQ(t.code, 0);
  EXPECT_EQ(t.value1, 1);
}

TEST(ProfileRecords, BkImgUpdateIsBaseSizedAndCopiesOnlyTheBase) {
  resp_bkImgUpdate from;
  from.localID = 1;
  from.code = 2;
  from.targetID = 3;
  from.img = "bk.jpg";
  resp_bkImgUpdate to;
  // The target starts with its own targetID and img so that the test can tell fields left alone
  // from fields copied. After the copy it has the source's localID and code but still 9 and mine.
  to.targetID = 9;
  to.img = "mine";
  EXPECT_EQ(to.copyfrom(&from), 1);
  EXPECT_EQ(to.localID, 1);
  EXPECT_EQ(to.code, 2);
  EXPECT_EQ(to.targetID, 9);
  EXPECT_EQ(to.img, "mine");
  // The reported size matches what copyfrom transfers: the base part only.
  EXPECT_EQ(to.getSize(), static_cast<int32>(sizeof(_sdkrespcmd_base)));
  // Its reset does nothing at all.
  to.init();
  EXPECT_EQ(to.localID, 1);
  EXPECT_EQ(to.code, 2);
  // The dump follows the same limit and writes the two base lines, without targetID or img.
  EXPECT_EQ(to.output_parameter(),
            L("_sdkrespcmd_base::localID", "1") + L("_sdkrespcmd_base::code", "2"));
}

TEST(ProfileRecords, Sizes) {
  // These five requests report the size of their base even though they have fields of their own,
  // such as pwd and hiddenIDs. Their getSize() is therefore no measure of the whole record.
  EXPECT_EQ(req_getHiddenAccountNew().getSize(), static_cast<int32>(sizeof(_sdkcmd_base)));
  EXPECT_EQ(req_setHiddenAccountNew().getSize(), static_cast<int32>(sizeof(_sdkcmd_base)));
  EXPECT_EQ(req_deleteHiddenAccountNew().getSize(), static_cast<int32>(sizeof(_sdkcmd_base)));
  EXPECT_EQ(req_verifyHiddenInfo().getSize(), static_cast<int32>(sizeof(_sdkcmd_base)));
  EXPECT_EQ(req_resetHiddenPWD().getSize(), static_cast<int32>(sizeof(_sdkcmd_base)));
  EXPECT_EQ(resp_HiddenPWDResult().getSize(),
            static_cast<int32>(sizeof(resp_HiddenPWDResult)));
  // These report their full size, in contrast to the five requests above.
  EXPECT_EQ(req_opUser().getSize(), static_cast<int32>(sizeof(req_opUser)));
  EXPECT_EQ(resp_getMyself().getSize(), static_cast<int32>(sizeof(resp_getMyself)));
}

TEST(ProfileRecords, ResponsesCopyWhole) {
  resp_HiddenPWDResult from;
  from.localID = 1;
  from.code = 2;
  from.what = "w";
  from.haccounts["a"] = {1, 2};
  resp_HiddenPWDResult to;
  EXPECT_EQ(to.copyfrom(&from), 1);
  EXPECT_EQ(to.code, 2);
  // The maps are compared by content, so every key and every id list must have arrived.
  EXPECT_EQ(to.haccounts, from.haccounts);

  resp_getMyself m;
  m.user = heldProfile();
  resp_getMyself m2;
  m2.copyfrom(&m);
  EXPECT_TRUE(m2.user == m.user);
  // The flag is checked separately, so the test does not depend on whether the comparison of two
  // users takes flags into account.
  EXPECT_TRUE(m2.user.isSet_info);
}

TEST(ProfileRecords, HiddenPasswordsAreMasked) {
  req_getHiddenAccountNew g;
  g.localID = 1;
  g.pwd = "pw";
  // The password line is still written, with the mask in place of the value, so a reader of the
  // dump sees the field but not its content.
  EXPECT_EQ(g.output_parameter(), L("req_getHiddenAccountNew::localID", "1") +
                                      L("req_getHiddenAccountNew::pwd", kMasked));
  req_setHiddenAccountNew s;
  s.pwd = "pw";
  s.hiddenIDs = {5, 6};
  const std::string c = "req_setHiddenAccountNew::";
  // Only the password is masked; the hidden ids are written out in full after their count.
  EXPECT_EQ(s.output_parameter(),
            L(c + "localID", "0") + L(c + "pwd", kMasked) + L(c + "hiddenIDs.size()", "2") +
                L(c + "hiddenIDs[ 0 ]", "5") + L(c + "hiddenIDs[ 1 ]", "6"));
  req_resetHiddenPWD r;
  r.localID = 3;
  r.oldpwd = "o";
  r.newpwd = "n";
  // The old and the new password are masked separately, each under its own name.
  EXPECT_EQ(r.output_parameter(), L("req_resetHiddenPWD::localID", "3") +
                                      L("req_resetHiddenPWD::oldpwd", kMasked) +
                                      L("req_resetHiddenPWD::newpwd", kMasked));
}

TEST(ProfileRecords, HiddenResultDumpsEntriesInKeyOrderWithMaskedKeys) {
  resp_HiddenPWDResult r;
  r.localID = 1;
  r.code = 0;
  r.what = "ok";
  r.timestamp = 99;
  // zz is inserted before aa, and the id lists differ in length, so the expected text shows which
  // entry came first even though both keys are masked.
  r.haccounts["zz"] = {30};
  r.haccounts["aa"] = {10, 20};
  const std::string c = "resp_HiddenPWDResult::";
  // Each entry writes its key, the size of its id list and then the ids. No entry carries an
  // index, so the names repeat: aa gives a size of 2 with 10 and 20, then zz a size of 1 with 30.
  EXPECT_EQ(r.output_parameter(),
            L(c + "localID", "1") + L(c + "code", "0") + L(c + "what", "ok") +
                L(c + "timestamp", "99") + L(c + "haccounts.size()", "2") +
                L(c + "haccounts.first", kMasked) + L(c + "haccounts.second.size()", "2") +
                L(c + "haccounts.second[ 0 ]", "10") + L(c + "haccounts.second[ 1 ]", "20") +
                L(c + "haccounts.first", kMasked) + L(c + "haccounts.second.size()", "1") +
                L(c + "haccounts.second[ 0 ]", "30"));
}

TEST(ProfileRecords, GetHiddenAccountDumpHasNoFlag) {
  resp_getHiddenAccountNew r;
  r.hiddenIds = {4};
  // flag is set to 1 so that its missing line is a real omission and not just a default value.
  r.flag = 1;
  const std::string c = "resp_getHiddenAccountNew::";
  EXPECT_EQ(r.output_parameter(), L(c + "localID", "0") + L(c + "code", "0") +
                                      L(c + "hiddenIds.size()", "1") +
                                      L(c + "hiddenIds[ 0 ]", "4"));
}

TEST(ProfileRecords, ListDumpsNestElements) {
  req_localSetting r;
  r.type = 1;
  st_localSetting s;
  s.key = "k";
  s.val = "v";
  r.items.push_back(s);
  const std::string c = "req_localSetting::";
  // The expected value of the element is its own dump, so this checks the nesting and the names
  // around it, not the element's format. type is an 8-bit field and is written as a raw byte.
  EXPECT_EQ(r.output_parameter(), L(c + "localID", "0") + L(c + "type", B(1)) +
                                      L(c + "items.size()", "1") +
                                      L(c + "items[ 0 ]", s.output_parameter()));

  resp_PersonalData p;
  st_personalData d;
  d.type = 1;
  d.val = 2;
  p.vt.push_back(d);
  EXPECT_EQ(p.output_parameter(), L("resp_PersonalData::localID", "0") +
                                      L("resp_PersonalData::code", "0") +
                                      L("resp_PersonalData::vt.size()", "1") +
                                      L("resp_PersonalData::vt[ 0 ]", d.output_parameter()));

  req_verifyHiddenInfo v;
  st_hiddenAccountInfo h;
  h.message = "m";
  // A single element is enough to pin the count line and the index form, as for the two records
  // above.
  v.hiddenAccountInfos.push_back(h);
  EXPECT_EQ(v.output_parameter(),
            L("req_verifyHiddenInfo::localID", "0") +
                L("req_verifyHiddenInfo::hiddenAccountInfos.size()", "1") +
                L("req_verifyHiddenInfo::hiddenAccountInfos[ 0 ]", h.output_parameter()));
}

TEST(ProfileRecords, TokenIsMaskedAndBoolsAreDigits) {
  req_setTokenAndOlState r;
  r.type = 2;
  r.appleID = "dev";
  r.token = "push-token";
  // vb1 is raised and vb2 left alone so that both forms of a bool, 1 and 0, appear in one dump.
  // type beside them is a number and comes out as a raw byte.
  r.vb1 = true;
  const std::string c = "req_setTokenAndOlState::";
  EXPECT_EQ(r.output_parameter(), L(c + "localID", "0") + L(c + "type", B(2)) +
                                      L(c + "appleID", "dev") + L(c + "token", kMasked) +
                                      L(c + "vb1", "1") + L(c + "vb2", "0"));
  req_setOLtype o;
  // In this request type is a bool, so it is written as the digit 1, unlike the field of the same
  // name above.
  o.type = true;
  EXPECT_EQ(o.output_parameter(),
            L("req_setOLtype::localID", "0") + L("req_setOLtype::type", "1"));
  // The own online state (18): its flag after the base.
  req_onlineState s;
  s.localID = 3;
  s.flag = 2;
  // The flag is an 8-bit field: the value 2 is written as the byte 2 and not as the character.
  EXPECT_EQ(s.output_parameter(),
            L("req_onlineState::localID", "3") + L("req_onlineState::flag", B(2)));
  EXPECT_EQ(s.getSize(), static_cast<int>(sizeof(req_onlineState)));
}

TEST(ProfileRecords, SelfDumpsNestTheProfile) {
  resp_getMyself r;
  r.what = "w";
  // The user record's dump is nested as a single value after the base fields and what. It is taken
  // from the same object, so a change to the profile's format does not break this test.
  EXPECT_EQ(r.output_parameter(), L("resp_getMyself::localID", "0") +
                                      L("resp_getMyself::code", "0") +
                                      L("resp_getMyself::what", "w") +
                                      L("resp_getMyself::user", r.user.output_parameter()));
  req_setMySelf s;
  // A request has no code, so the nested user comes straight after localID.
  EXPECT_EQ(s.output_parameter(), L("req_setMySelf::localID", "0") +
                                      L("req_setMySelf::user", s.user.output_parameter()));
}

TEST(ProfileRecords, BaseDumpRecords) {
  req_setUserSetting s;
  s.localID = 5;
  EXPECT_EQ(s.output_parameter(), L("_sdkcmd_base::localID", "5"));
  resp_getNoDisturbMode n;
  // startTime and, further down, one list element are filled to show that the base dump leaves
  // them out.
  n.startTime = 10;
  EXPECT_EQ(n.output_parameter(),
            L("_sdkrespcmd_base::localID", "0") + L("_sdkrespcmd_base::code", "0"));
  resp_queryExtendedField q;
  q.listEnDic.resize(1);
  EXPECT_EQ(q.output_parameter(),
            L("_sdkrespcmd_base::localID", "0") + L("_sdkrespcmd_base::code", "0"));
}

}  // namespace
}  // namespace imsdk

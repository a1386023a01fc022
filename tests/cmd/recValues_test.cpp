// Enterprise and group value records embedded by the search result and the
// extended-field response.
#include <gtest/gtest.h>

#include "cmd/recEntValue.h"
#include "cmd/recGroupValue.h"
#include "cmd/recTestUtil.h"

namespace imsdk {
namespace {

using test::B;
using test::L;

// Checks enterprise and group value records through their dumps, copies, defaults and init(). Dump
// expectations are exact strings where the full field order matters and find() searches where a
// few lines are enough. Several fields are filled although no dump line is expected for them,
// which pins down what the dumps leave out. The group tests also follow a nested record through
// setting, copying and resetting, with its own flags alongside those of the outer record.
TEST(EntValues, AppInfoDumpsConfigCountOnlyAndMasksSecrets) {
  st_entAppinfo a;
  a.appSign = "sg";
  a.appName = "nm";
  a.appID = 3;
  a.entID = 4;
  // Inserted in the order "b", "a" so that the later check on begin() sees key order rather than
  // insertion order.
  a.configItems["b"] = "2";
  a.configItems["a"] = "1";
  a.appSecret = "secret";
  a.appToken = "token";
  // appMenus, openIDEncoded and subAccount get values but have no line in the expected dump, so
  // adding them to the dump would break the comparison.
  a.appMenus = "menus";
  a.openIDEncoded = 1;
  a.subAccount = "sub";
  const std::string c = "st_entAppinfo::";
  EXPECT_EQ(a.output_parameter(),
            L(c + "appSign", "sg") + L(c + "appName", "nm") + L(c + "appIcon", "") +
                L(c + "appID", "3") + L(c + "appHomeUrl", "") + L(c + "entID", "4") +
                L(c + "entName", "") + L(c + "configItems.size()", "2") +
                L(c + "appSecret", "******") + L(c + "appToken", "******"));
  // The dump reveals only the number of config items, so the map's contents are checked on a copy
  // instead.
  st_entAppinfo copy = a;
  EXPECT_EQ(copy.configItems.begin()->first, "a");
  EXPECT_EQ(copy.configItems.size(), 2u);
}

TEST(EntValues, OrgUserDumpsListsAndEnterpriseDumpsEveryField) {
  st_orgUserinfo u;
  u.userid = 1;
  u.phonenumbers = {"p"};
  const std::string c = "st_orgUserinfo::";
  EXPECT_EQ(u.output_parameter(), L(c + "userid", "1") + L(c + "name", "") +
                                      L(c + "phonenumbers.size()", "1") +
                                      L(c + "phonenumbers[ 0 ]", "p") +
                                      L(c + "emails.size()", "0") + L(c + "orgname", ""));
  st_entpriseInfo e;
  e.type = 2;
  e.status = 1;
  const std::string out = e.output_parameter();
  // Position 0 pins this line to the start of the dump; the two searches below accept their lines
  // at any position.
  EXPECT_EQ(out.find(L("st_entpriseInfo::enterpriseID", "0")), 0u);
  EXPECT_NE(out.find(L("st_entpriseInfo::type", B(2))), std::string::npos);
  EXPECT_NE(out.find(L("st_entpriseInfo::updatedDate", "0")), std::string::npos);
  st_orGroupinfo g;
  g.orderid = 5;
  EXPECT_EQ(g.output_parameter(),
            L("st_orGroupinfo::groupid", "0") + L("st_orGroupinfo::orderid", "5") +
                L("st_orGroupinfo::groupname", "") + L("st_orGroupinfo::orgname", ""));
}

TEST(GroupValues, DefaultsResetAndCopy) {
  st_groupBean g;
  // These two fields start at 1, not 0, so a zero-filled st_groupBean would not equal a
  // constructed one.
  EXPECT_EQ(g.isActive, 1);
  EXPECT_EQ(g.isSearch, 1);
  st_tinyGroupBean t;
  t._set_name("grp");
  t._set_groupID(9);
  t._set_srvName("s");
  // The nested record arrives with the flags it had in t, and the setter raises the outer
  // isSet_info as well.
  g._set_info(t);
  EXPECT_TRUE(g.isSet_info);
  EXPECT_TRUE(g.info.isSet_name);
  g._set_brief("b");
  st_groupBean copy = g;
  EXPECT_TRUE(copy.info.isSet_name && copy.info.isSet_groupID && copy.info.isSet_srvName);
  // Runs after the copy has been checked. It lowers the flags of g and of the nested info, while
  // "grp" and "b" stay in place.
  g.init();
  EXPECT_FALSE(g.isSet_info || g.isSet_brief);
  EXPECT_FALSE(g.info.isSet_name || g.info.isSet_groupID);
  EXPECT_EQ(g.info.name, "grp");
  EXPECT_EQ(g.brief, "b");
}

TEST(GroupValues, Dumps) {
  st_tinyGroupBean t;
  t.name = "n";
  // Has no line in the expected text, so the dump must skip srvName even when it is filled.
  t.srvName = "hidden";
  const std::string c = "st_tinyGroupBean::";
  const std::string tiny =
      L(c + "memberNums", "0") + L(c + "level", "0") + L(c + "groupID", "0") +
      L(c + "createrID", "0") + L(c + "createTime", "0") + L(c + "relatedGroupID", "0") +
      L(c + "relatedEnt", "0") + L(c + "name", "n") + L(c + "pinyin", "") + L(c + "icon", "");
  EXPECT_EQ(t.output_parameter(), tiny);
  st_groupBean g;
  g.info = t;
  g.groupMessageContentMode = 2;
  const std::string d = "st_groupBean::";
  // The complete nested dump, including its final line feed, becomes the value of the info line.
  EXPECT_EQ(g.output_parameter(),
            L(d + "isActive", "1") + L(d + "isSearch", "1") + L(d + "serverInfo", "") +
                L(d + "brief", "") + L(d + "groupType", "") + L(d + "bulletin", "") +
                L(d + "chatImage", "") + L(d + "extend", "") +
                L(d + "groupMessageContentMode", B(2)) + L(d + "info", tiny));
}

}  // namespace
}  // namespace imsdk

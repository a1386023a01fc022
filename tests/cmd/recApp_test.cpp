// Application and emoticon records: resets, the payloads of the internal
// commands, copies, and the dumps that differ from the common form.
#include <gtest/gtest.h>

#include "cmd/recAllFields.h"
#include "cmd/recApp.h"
#include "cmd/recEntValue.h"
#include "cmd/recTestUtil.h"

namespace imsdk {
namespace {

using test::B;
using test::checkReset;
using test::L;

using test::kMasked;

// Checks application and emoticon records: how their fields divide on reset, the defaults of
// internal payloads, field widths, copies and dumps. The reset table passes field names as text,
// so a renamed field has to be changed here as well. Dump tests compare the whole text, and they
// also fill fields that must not be written, so that a stray line would show. Where a record has
// no dump of its own, the test calls it through a base pointer and expects the base's lines.
TEST(AppRecords, ResetTable) {
  checkReset<req_queryMarketApplication>(
      "req_queryMarketApplication", "localID",
      "pageNum pageSize deviceType userID appName isSet_appName");
  // Members of a nested record are named by a dotted path. Here localID and code stand in the
  // first list beside the application list, and the paging numbers stand in the second.
  checkReset<resp_queryMarketApplication>(
      "resp_queryMarketApplication", "localID code marketApp.appInfoList",
      "marketApp.pageNum marketApp.pageSize marketApp.count "
      "marketApp.totalPage");
  checkReset<req_addOrDeleteApplication>("req_addOrDeleteApplication", "localID",
                                         "type appID");
  checkReset<req_getInstalledApplication>("req_getInstalledApplication", "localID",
                                          "deviceType");
  // The division is not the same for all responses: here localID and code are in the second list,
  // and only appInfoList is in the first.
  checkReset<resp_getInstalledApplication>("resp_getInstalledApplication", "appInfoList",
                                           "localID code");
  checkReset<req_getAppinfo>("req_getAppinfo", "localID", "appID");
  // info is split: configKey and configVal stand in the first list, apart from the rest of info in
  // the second.
  checkReset<resp_getAppInfo>("resp_getAppInfo", "localID code info.configKey info.configVal",
                              "info");
  // The isSet_ flag is listed with the value it belongs to, so the two must stay on the same side
  // of a reset.
  checkReset<req_queryEmoticon>("req_queryEmoticon", "localID", "type md5Code isSet_md5Code");
  checkReset<resp_queryEmoticon>("resp_queryEmoticon", "emotlist", "localID code");
  checkReset<req_singleQueryEmoticonPackage>("req_singleQueryEmoticonPackage", "localID",
                                             "md5Code");
  checkReset<resp_singleQueryEmoticonPackage>("resp_singleQueryEmoticonPackage",
                                              "localID code", "emotPackage");
  checkReset<req_pageQueryEmoticon>("req_pageQueryEmoticon", "localID", "pageNum pageSize");
  checkReset<resp_pageQueryEmoticon>("resp_pageQueryEmoticon", "emotItem",
                                     "localID code pageNum pageSize totalPage totalItems");
  checkReset<req_addOrDeleteCustomEmoticon>("req_addOrDeleteCustomEmoticon", "localID",
                                            "type emot");
  checkReset<resp_addOrDeleteCustomEmoticon>("resp_addOrDeleteCustomEmoticon",
                                             "successList failList",
                                             "localID code resultCode resultMessage");
}

// Nothing is assigned before the checks, so they pin what construction alone gives. The numbers
// start at 0 but sendtoReponse starts true, so a sender that wants it off must clear it.
TEST(AppRecords, InternalPayloadDefaults) {
  st_double64 d;
  EXPECT_EQ(d.targetID, 0);
  EXPECT_TRUE(d.sendtoReponse);
  EXPECT_EQ(d.append, 0);
  st_entIDwTS e;
  EXPECT_EQ(e.entID, 0);
  EXPECT_EQ(e.whiteListTS, 0);
  // The plug-in reads two 64-bit numbers and nothing else.
  EXPECT_EQ(sizeof(st_entIDwTS), 2 * sizeof(int64));
}

// A page size that fits the request may not fit the response: 40000 is fine in an int32 but beyond
// the int16 limit of 32767. sizeof does not evaluate its operand, so no record is built here.
TEST(AppRecords, PageSizeIsNarrowerInTheResponse) {
  EXPECT_EQ(sizeof(req_pageQueryEmoticon().pageSize), sizeof(int32));
  EXPECT_EQ(sizeof(resp_pageQueryEmoticon().pageSize), sizeof(int16));
}

// The configuration map: one size line, no item lines; the three trailing
// fields are not written; secret and token are masked.
TEST(AppRecords, EntAppinfoDumpsOnlyTheConfigurationSize) {
  st_entAppinfo a;
  a.appSign = "sign";
  a.appName = "name";
  a.appIcon = "icon";
  a.appID = 7;
  a.appHomeUrl = "home";
  a.entID = 8;
  a.entName = "ent";
  // Inserted b before a on purpose: the copy below must run in key order, with a first and b's
  // value last.
  a.configItems["b"] = "2";
  a.configItems["a"] = "1";
  a.appSecret = "s3cr3t";
  a.appToken = "t0k3n";
  a.appMenus = "menus";
  a.openIDEncoded = 1;
  a.subAccount = "sub";
  const std::string c = "st_entAppinfo::";
  EXPECT_EQ(a.output_parameter(),
            L(c + "appSign", "sign") + L(c + "appName", "name") + L(c + "appIcon", "icon") +
                L(c + "appID", "7") + L(c + "appHomeUrl", "home") + L(c + "entID", "8") +
                L(c + "entName", "ent") + L(c + "configItems.size()", "2") +
                L(c + "appSecret", kMasked) + L(c + "appToken", kMasked));

  // The dump shows only the number of items, so the copied entries themselves are checked here.
  st_entAppinfo copy = a;
  // ASSERT rather than EXPECT, because begin and rbegin must not be dereferenced on an empty map.
  ASSERT_EQ(copy.configItems.size(), 2u);
  EXPECT_EQ(copy.configItems.begin()->first, "a");
  EXPECT_EQ(copy.configItems.rbegin()->second, "2");
}

TEST(AppRecords, TinyAppInfoDumpsConfigurationAsListsInline) {
  resp_getAppInfo r;
  r.localID = 3;
  r.code = 4;
  r.info.appSign = "s";
  r.info.appName = "n";
  r.info.appIcon = "i";
  r.info.appID = 5;
  r.info.homeUrl = "h";
  r.info.entID = 6;
  r.info.entName = "e";
  // Keys and values are two separate lists, each dumped as a size line followed by one line per
  // element, with the index counting from 0.
  r.info.configKey = {"k1", "k2"};
  r.info.configVal = {"v1", "v2"};
  r.info.appSecret = "secret";
  r.info.appToken = "token";
  // appMenus and subAccount are filled but have no line in the expected text.
  r.info.appMenus = "m";
  r.info.subAccount = "sa";
  const std::string t = "st_tinyAppInfo::";
  const std::string info =
      L(t + "appSign", "s") + L(t + "appName", "n") + L(t + "appIcon", "i") +
      L(t + "appID", "5") + L(t + "homeUrl", "h") + L(t + "entID", "6") +
      L(t + "entName", "e") + L(t + "configKey.size()", "2") + L(t + "configKey[ 0 ]", "k1") +
      L(t + "configKey[ 1 ]", "k2") + L(t + "configVal.size()", "2") +
      L(t + "configVal[ 0 ]", "v1") + L(t + "configVal[ 1 ]", "v2") +
      L(t + "appSecret", kMasked) + L(t + "appToken", kMasked);
  EXPECT_EQ(r.info.output_parameter(), info);
  const std::string c = "resp_getAppInfo::";
  // The value of the info line is the nested record's entire dump, so the secret and token are
  // already masked when they reach the outer text.
  EXPECT_EQ(r.output_parameter(),
            L(c + "localID", "3") + L(c + "code", "4") + L(c + "info", info));

  req_getAppinfo q;
  q.localID = 1;
  q.appID = 2;
  EXPECT_EQ(q.output_parameter(),
            L("req_getAppinfo::localID", "1") + L("req_getAppinfo::appID", "2"));
}

// The records without a dump of their own write the base lines only.
TEST(AppRecords, OtherRecordsDumpTheirBase) {
  req_queryMarketApplication a;
  a.localID = 9;
  a.appName = "x";
  req_queryEmoticon b;
  b.localID = 9;
  b.md5Code = "x";
  req_addOrDeleteCustomEmoticon c;
  c.localID = 9;
  c.emot.mdCode = "x";
  // The element type is spelled out because the three addresses have different pointer types, from
  // which no common list type could be deduced.
  for (const _sdkcmd_base* r : std::initializer_list<const _sdkcmd_base*>{&a, &b, &c})
    EXPECT_EQ(r->output_parameter(), L("_sdkcmd_base::localID", "9"));

  resp_queryMarketApplication d;
  resp_getInstalledApplication e;
  resp_queryEmoticon f;
  resp_singleQueryEmoticonPackage g;
  resp_pageQueryEmoticon h;
  resp_addOrDeleteCustomEmoticon i;
  for (_sdkrespcmd_base* r :
       std::initializer_list<_sdkrespcmd_base*>{&d, &e, &f, &g, &h, &i}) {
    // Both values are set through the base pointer, which is why this list, unlike the one above,
    // holds pointers to non-const.
    r->localID = 9;
    r->code = -1;
    EXPECT_EQ(r->output_parameter(),
              L("_sdkrespcmd_base::localID", "9") + L("_sdkrespcmd_base::code", "-1"));
  }
}

TEST(AppRecords, CopyfromTakesTheWholeRecord) {
  resp_pageQueryEmoticon a;
  a.localID = 1;
  a.code = 2;
  a.pageNum = 3;
  a.pageSize = 4;
  a.totalPage = 5;
  a.totalItems = 6;
  a.emotItem.resize(2);
  // Only the second of the two elements gets a name, so the check at the end shows that elements
  // keep their position in the copy.
  a.emotItem[1].name = "pack";
  resp_pageQueryEmoticon b;
  EXPECT_EQ(b.copyfrom(&a), 1);
  EXPECT_EQ(b.localID, 1);
  EXPECT_EQ(b.code, 2);
  EXPECT_EQ(b.totalItems, 6);
  // Stops the test if the list came over short, since reading index 1 would then be out of bounds.
  ASSERT_EQ(b.emotItem.size(), 2u);
  EXPECT_EQ(b.emotItem[1].name, "pack");
}

}  // namespace
}  // namespace imsdk

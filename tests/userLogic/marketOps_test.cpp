// The extended-field dictionary against the real stores, market
// applications and emoticons against a scripted network.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmd/recApp.h"
#include "cmd/recEntValue.h"
#include "cmd/recProfile.h"
#include "cmd/serverParams.h"
#include "core/errCode.h"
#include "dbMgr/dbTimestamp/dbTimestamp.h"
#include "logic/featureFixture.h"
#include "net/netCmd.h"
#include "userLogic/userLogic.h"

using namespace imsdk;
using namespace logictest;
namespace ap = com::yox::im::ap;
namespace svc = com::yox::im::service;

namespace {

using cmds = std::vector<unsigned short>;

// Derives the remaining fields from the id and the key, so a test can check them without passing
// them in: entry(3, "o'k", "quoted") has parentId 30 and extend "xo'k".
svc::EnterpriseDictionary entry(int id, const std::string& key, const std::string& value) {
  svc::EnterpriseDictionary e;
  e.id = id;
  e.parentId = id * 10;
  e.dickey = key;
  e.dicValue = value;
  e.extend = "x" + key;
  return e;
}

// Joins a scripted dictionary call with the real stores: dictionaryIs sets what the server says,
// updateExtendedField brings it in, and query and stampIs show what was kept. The market and
// emoticon tests use the same ops object but script their own commands.
class MarketOps : public featureFixture {
 protected:
  // The dictionary call answers with entries (or fails).
  void dictionaryIs(std::vector<svc::EnterpriseDictionary> entries, bool completes = true) {
    // The entries are captured by value because the handler runs after dictionaryIs has returned.
    // Calling dictionaryIs again replaces the answer.
    net().on(net_cmd_queryExtendedField,
             [entries, completes, this](void* param, void* result) {
               // Kept in the fixture so that a test can examine the request once the call is over.
               fieldParam = static_cast<st_enDParam*>(param)->cp;
               auto& r = *static_cast<ap::EnDRet*>(result);
               r.code = completes ? 0 : -1;
               // Filled in for a failing call as well, so a test can show that entries from such a
               // call are not stored.
               r.listEnDic = entries;
               return completes;
             });
  }
  // A null key leaves isSet_dicKey unraised, which asks for the whole dictionary. Every query made
  // through here also checks that the returned value equals the code in the response.
  resp_queryExtendedField query(const std::string* key) {
    req_queryExtendedField req;
    if (key != nullptr) {
      req.dicKey = *key;
      req.isSet_dicKey = true;
    }
    resp_queryExtendedField resp;
    EXPECT_EQ(ops.queryExtendedField(&req, &resp), resp.code);
    return resp;
  }
  // Asks the timestamp store itself whether it holds this value, so the check does not depend on
  // the code that wrote the stamp.
  bool stampIs(int64 value) {
    std::string name = ExtendedField;
    return storeOf(eTimestamp, 0)->request(eCmpTimestamp, &name, &value);
  }

  ap::EnDParam fieldParam;
  userLogic ops{ilogic()};
};

// ---- extended fields ------------------------------------------------------------------

TEST_F(MarketOps, ExtendedFieldsAreFetchedOnlyWhenTheStampChanged) {
  // The second entry has no key and must be dropped. The quote in the third key would end a quoted
  // SQL literal if the key were pasted in unescaped, so it tests both storing and reading back.
  dictionaryIs({entry(1, "dept", "Sales"), entry(2, "", "no key"), entry(3, "o'k", "quoted")});
  EXPECT_EQ(ops.updateExtendedField(500), 0);
  EXPECT_EQ(net().sent, cmds{net_cmd_queryExtendedField});
  EXPECT_EQ(fieldParam.type, 1);
  // The condition map is sent empty but marked as set, so mark and content are checked separately.
  EXPECT_TRUE(fieldParam.__isset.wheremap);
  EXPECT_TRUE(fieldParam.wheremap.empty());
  EXPECT_TRUE(stampIs(500));

  resp_queryExtendedField all = query(nullptr);
  EXPECT_EQ(all.code, 0);
  ASSERT_EQ(all.listEnDic.size(), 2u) << "the entry without a key is not stored";
  std::string quoted = "o'k";
  resp_queryExtendedField one = query(&quoted);
  EXPECT_EQ(one.code, 0);
  ASSERT_EQ(one.listEnDic.size(), 1u);
  EXPECT_EQ(one.listEnDic[0].dicValue, "quoted");
  EXPECT_EQ(one.listEnDic[0].id, 3);
  EXPECT_EQ(one.listEnDic[0].parentId, 30);
  EXPECT_EQ(one.listEnDic[0].extend, "xo'k");

  // The list still holds the first fetch. Once it is cleared, an empty list proves that a second
  // update with the same stamp, 500, made no call.
  net().sent.clear();
  EXPECT_EQ(ops.updateExtendedField(500), 0);
  EXPECT_TRUE(net().sent.empty());
  EXPECT_EQ(client.logged("did not need update extendedField!"), 1u);
}

TEST_F(MarketOps, ANewerDictionaryReplacesStoredKeysAndKeepsTheOthers) {
  dictionaryIs({entry(1, "dept", "Sales"), entry(2, "site", "Berlin")});
  ops.updateExtendedField(500);
  // The newer answer lists "dept" alone. Entries are replaced key by key, so "site" has to survive
  // although the server no longer mentions it.
  dictionaryIs({entry(1, "dept", "Support")});
  EXPECT_EQ(ops.updateExtendedField(600), 0);
  EXPECT_TRUE(stampIs(600));
  std::string dept = "dept", site = "site";
  // at(0) throws on an empty list, so a missing entry fails the test instead of reading past the
  // end.
  EXPECT_EQ(query(&dept).listEnDic.at(0).dicValue, "Support");
  EXPECT_EQ(query(&site).listEnDic.at(0).dicValue, "Berlin");
}

TEST_F(MarketOps, AFailedOrRefusedRefreshLeavesStoreAndStamp) {
  dictionaryIs({entry(1, "dept", "Sales")});
  ops.updateExtendedField(500);
  // First way to fail: the call does not complete, although its result holds an entry named
  // "Lost".
  dictionaryIs({entry(1, "dept", "Lost")}, false);
  EXPECT_EQ(ops.updateExtendedField(700), -1);
  EXPECT_EQ(client.logged("net_cmd_queryExtendedField conmunication fail!"), 1u);
  // Second way: the call completes with code 1500 and an entry. The caller sees -1 here too, not
  // the server's code.
  net().on(net_cmd_queryExtendedField, [](void*, void* result) {
    auto& r = *static_cast<ap::EnDRet*>(result);
    r.code = 1500;
    r.listEnDic = {entry(1, "dept", "Refused")};
    return true;
  });
  EXPECT_EQ(ops.updateExtendedField(700), -1);
  // The old stamp matters as much as the old entry: had 700 been stored, the next update with 700
  // would be skipped and the new dictionary would not be fetched.
  EXPECT_TRUE(stampIs(500));
  std::string dept = "dept";
  EXPECT_EQ(query(&dept).listEnDic.at(0).dicValue, "Sales");
}

TEST_F(MarketOps, QueryOfAnAbsentKeyOrAnEmptyDictionary) {
  std::string absent = "nope";
  resp_queryExtendedField none = query(&absent);
  EXPECT_EQ(none.code, err_sdk_rcNoexsit);
  EXPECT_TRUE(none.listEnDic.empty());
  // Asking for everything in an empty dictionary gives the same code as asking for a key that is
  // absent.
  EXPECT_EQ(query(nullptr).code, err_sdk_rcNoexsit);
  // With the user data closed, a query must still return that code and not fail in another way.
  logic()->closeUserData();
  EXPECT_EQ(query(nullptr).code, err_sdk_rcNoexsit);
  // Opened again before the fixture's teardown runs.
  ASSERT_TRUE(logic()->openUserData());
}

// ---- market ---------------------------------------------------------------------------

svc::SmallMarketAppInfo app(int64 id) {
  // The __set_ calls store a value and also raise the field's __isset mark, which plain assignment
  // does not do. The texts follow the id: app(2) has "sign2", "name2" and "act2".
  svc::SmallMarketAppInfo a;
  a.__set_appID(id);
  a.appSign = "sign" + std::to_string(id);
  a.appName = "name" + std::to_string(id);
  a.entID = 9;
  a.__set_showInMy(1);
  a.__set_activityName("act" + std::to_string(id));
  a.__set_quickUrl("quick");
  return a;
}

TEST_F(MarketOps, MarketPageCopiesEveryApplicationOrNothingForAnEmptyPage) {
  st_pltFParam seen;
  // Captured by reference, so assigning it later switches the same handler from a full page to an
  // empty one.
  int count = 2;
  net().on(net_cmd_marketApplication, [&](void* param, void* result) {
    seen = *static_cast<st_pltFParam*>(param);
    auto& r = *static_cast<ap::PltFRet*>(result);
    r.code = 0;
    r.page.count = count;
    r.page.pageNum = 3;
    r.page.pageSize = 20;
    r.page.totalPage = 4;
    if (count != 0) r.page.marketAppInfos = {app(1), app(2)};
    return true;
  });
  req_queryMarketApplication req;
  req.pageNum = 3;
  req.pageSize = 20;
  req.deviceType = 2;
  req.userID = 100001;
  // Has a value, but isSet_appName is not raised, so the query must go out with appName unmarked.
  // The second call raises the flag and expects the mark.
  req.appName = "not flagged";
  resp_queryMarketApplication resp;
  EXPECT_EQ(ops.queryMarketApplication(&req, &resp), 0);
  EXPECT_EQ(seen.cp.type, 1);
  EXPECT_EQ(seen.cp.query.pageNum, 3);
  EXPECT_EQ(seen.cp.query.deviceType, 2);
  EXPECT_FALSE(seen.cp.query.__isset.appName);
  EXPECT_EQ(resp.marketApp.count, 2);
  EXPECT_EQ(resp.marketApp.totalPage, 4);
  ASSERT_EQ(resp.marketApp.appInfoList.size(), 2u);
  // The second element is examined because copying the first one twice would go unnoticed if only
  // the first were checked.
  const st_smallMarketAppInfo& second = resp.marketApp.appInfoList[1];
  EXPECT_EQ(second.appID, 2);
  EXPECT_EQ(second.appSign, "sign2");
  EXPECT_EQ(second.appName, "name2");
  EXPECT_EQ(second.entID, 9);
  EXPECT_EQ(second.showInMy, 1);
  EXPECT_EQ(second.activityName, "act2");
  EXPECT_EQ(second.quickUrl, "quick");

  count = 0;
  req.isSet_appName = true;
  resp_queryMarketApplication empty;
  // Values the server does not send: its page says 3, 20 and 4. Finding 11, 12 and 13 afterwards
  // shows that a page with count 0 leaves these fields of the response untouched.
  empty.marketApp.pageNum = 11;
  empty.marketApp.pageSize = 12;
  empty.marketApp.totalPage = 13;
  EXPECT_EQ(ops.queryMarketApplication(&req, &empty), 0);
  EXPECT_TRUE(seen.cp.query.__isset.appName);
  EXPECT_EQ(empty.code, 0);
  EXPECT_EQ(empty.marketApp.pageNum, 11);
  EXPECT_EQ(empty.marketApp.pageSize, 12);
  EXPECT_EQ(empty.marketApp.totalPage, 13);
  EXPECT_TRUE(empty.marketApp.appInfoList.empty());
}

TEST_F(MarketOps, InstallAndInstalledListUseTheirTypeBytes) {
  st_pltFParam seen;
  net().on(net_cmd_marketApplication, [&](void* param, void* result) {
    seen = *static_cast<st_pltFParam*>(param);
    auto& r = *static_cast<ap::PltFRet*>(result);
    // One command serves both calls, and the type in the parameter tells them apart: the change
    // with type 2 is refused with 1404, the installed list with type 3 succeeds.
    r.code = seen.cp.type == 2 ? 1404 : 0;
    r.listSMAppInfo = {app(5)};
    return true;
  });
  req_addOrDeleteApplication change;
  change.type = 2;
  change.appID = 5;
  resp_commonResult resp;
  EXPECT_EQ(ops.addOrDeleteApplication(&change, &resp), 1404);
  EXPECT_EQ(resp.code, 1404);
  // The application id travels in the general 64-bit field.
  EXPECT_EQ(seen.cp.value64_1, 5);

  req_getInstalledApplication installed;
  installed.deviceType = 3;
  resp_getInstalledApplication list;
  EXPECT_EQ(ops.getInstalledApplication(&installed, &list), 0);
  // The test sets just a device type, which is expected in value32_1; the command type beside it
  // is not something the test supplies.
  EXPECT_EQ(seen.cp.type, 3);
  EXPECT_EQ(seen.cp.value32_1, 3);
  ASSERT_EQ(list.appInfoList.size(), 1u);
  EXPECT_EQ(list.appInfoList[0].appID, 5);

  // Replaces the handler above. The earlier 1404 was an answer and was passed on; with no answer
  // at all the code becomes -1.
  net().fail<ap::PltFRet>(net_cmd_marketApplication);
  EXPECT_EQ(ops.addOrDeleteApplication(&change, &resp), -1);
  EXPECT_EQ(resp.code, -1);
  EXPECT_EQ(client.logged("net_cmd_marketApplication conmunication fail!"), 1u);
}

// ---- emoticons ------------------------------------------------------------------------

svc::Emoticon emoticon(int i) {
  // Every value follows from i: emoticon(2) has code "md2", user 100002, creation time 1002 and
  // category 2.
  svc::Emoticon e;
  e.__set_mdCode("md" + std::to_string(i));
  e.__set_description("d" + std::to_string(i));
  e.__set_userID(100000 + i);
  e.__set_createTime(1000 + i);
  e.__set_category(static_cast<int8>(i));
  e.__set_meaning("m" + std::to_string(i));
  return e;
}

TEST_F(MarketOps, QueryEmoticonYieldsOneEntryPerElement) {
  st_EmotParam seen;
  net().on(net_cmd_emoticon, [&](void* param, void* result) {
    seen = *static_cast<st_EmotParam*>(param);
    auto& r = *static_cast<ap::EmotRet*>(result);
    r.code = 0;
    r.listEmotion = {emoticon(1), emoticon(2), emoticon(3)};
    return true;
  });
  req_queryEmoticon req;
  req.type = 4;
  req.md5Code = "abc";
  req.isSet_md5Code = true;
  resp_queryEmoticon resp;
  EXPECT_EQ(ops.queryEmoticon(&req, &resp), 0);
  EXPECT_EQ(seen.cp.type, 4);
  EXPECT_EQ(seen.cp.value_str_1, "abc");
  ASSERT_EQ(resp.emotlist.size(), 3u);
  // The server's list starts at emoticon(1), so index i holds number i + 1: index 0 has "md1" and
  // user 100001.
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(resp.emotlist[i].mdCode, "md" + std::to_string(i + 1));
    EXPECT_EQ(resp.emotlist[i].userID, 100001 + i);
    EXPECT_EQ(resp.emotlist[i].category, i + 1);
    EXPECT_EQ(resp.emotlist[i].meaning, "m" + std::to_string(i + 1));
  }
}

TEST_F(MarketOps, SinglePackageCountsOnlyWithExactlyOneEmoticon) {
  // Read by the handler through a reference, so each round of the loop below chooses how many
  // emoticons are sent.
  size_t emoticons = 0;
  net().on(net_cmd_emoticon, [&](void* param, void* result) {
    EXPECT_EQ(static_cast<st_EmotParam*>(param)->cp.type, 2);
    auto& r = *static_cast<ap::EmotRet*>(result);
    r.code = 0;
    // The package is complete in every round. What decides whether the response gets it is the
    // length of the emoticon list.
    r.emotPkg.__set_mdCode("pkg");
    r.emotPkg.__set_name("Cats");
    r.emotPkg.__set_instruction("use");
    for (size_t i = 0; i < emoticons; i++)
      r.listEmotion.push_back(emoticon(static_cast<int>(i)));
    return true;
  });
  // With 0 or 2 emoticons the call still succeeds with code 0, but the package stays empty, so a
  // caller cannot tell this case by the code. With 1 the name is "Cats".
  for (size_t n : {0, 1, 2}) {
    emoticons = n;
    req_singleQueryEmoticonPackage req;
    req.md5Code = "pkg";
    resp_singleQueryEmoticonPackage resp;
    EXPECT_EQ(ops.singleQueryEmoticonPackage(&req, &resp), 0);
    EXPECT_EQ(resp.code, 0);
    EXPECT_EQ(resp.emotPackage.name, n == 1 ? "Cats" : "") << n;
    EXPECT_EQ(resp.emotPackage.instruction, n == 1 ? "use" : "") << n;
  }
}

TEST_F(MarketOps, PageQueryAndCustomEmoticonCopyTheirFields) {
  net().on(net_cmd_emoticon, [](void* param, void* result) {
    auto& p = static_cast<st_EmotParam*>(param)->cp;
    auto& r = *static_cast<ap::EmotRet*>(result);
    r.code = 0;
    // Both calls use one command, so the handler branches on the type: 3 is the page query, and
    // the custom emoticon request with type 1 takes the other branch.
    if (p.type == 3) {
      EXPECT_EQ(p.page.pageNum, 2);
      EXPECT_EQ(p.page.pageSize, 30);
      r.page.pageNum = 2;
      r.page.pageSize = 30;
      r.page.totalPage = 5;
      // Far more than the one package in the list: the response must take the total from the
      // server and not count the items.
      r.page.totalItems = 140;
      svc::EmoticonPackage pkg;
      pkg.__set_name("Dogs");
      pkg.__set_coverUrl("cover");
      r.page.items = {pkg};
    } else {
      EXPECT_EQ(p.emoticon.mdCode, "mine");
      // The test fills in mdCode and label but not meaning, which nevertheless arrives marked as
      // set.
      EXPECT_TRUE(p.emoticon.__isset.meaning);
      EXPECT_EQ(p.emoticon.label, "lbl");
      // Separate from r.code, which is 0: the call returns 0 although two items failed, so a
      // caller has to look at resultCode and failList as well.
      r.result.resultCode = 7;
      r.result.resultMessage = "partly";
      r.result.successList = {"a"};
      r.result.failList = {"b", "c"};
    }
    return true;
  });
  req_pageQueryEmoticon page;
  page.pageNum = 2;
  page.pageSize = 30;
  resp_pageQueryEmoticon pageResp;
  EXPECT_EQ(ops.pageQueryEmoticon(&page, &pageResp), 0);
  EXPECT_EQ(pageResp.totalPage, 5);
  EXPECT_EQ(pageResp.totalItems, 140);
  ASSERT_EQ(pageResp.emotItem.size(), 1u);
  EXPECT_EQ(pageResp.emotItem[0].name, "Dogs");
  EXPECT_EQ(pageResp.emotItem[0].coverUrl, "cover");

  req_addOrDeleteCustomEmoticon custom;
  custom.type = 1;
  custom.emot.mdCode = "mine";
  custom.emot.label = "lbl";
  resp_addOrDeleteCustomEmoticon customResp;
  EXPECT_EQ(ops.addOrDeleteCustomEmoticon(&custom, &customResp), 0);
  EXPECT_EQ(customResp.resultCode, 7);
  EXPECT_EQ(customResp.resultMessage, "partly");
  EXPECT_EQ(customResp.successList, std::vector<std::string>{"a"});
  EXPECT_EQ(customResp.failList, (std::vector<std::string>{"b", "c"}));

  net().fail<ap::EmotRet>(net_cmd_emoticon);
  // A fresh response, so the -1 checked below cannot be left over from an earlier call.
  resp_pageQueryEmoticon failed;
  EXPECT_EQ(ops.pageQueryEmoticon(&page, &failed), -1);
  EXPECT_EQ(failed.code, -1);
  EXPECT_EQ(client.logged("net_cmd_emoticon conmunication fail!"), 1u);
}

}  // namespace

// Application information against a scripted network: the field mapping,
// the name in the client's language, the configuration lists and the
// transport failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appLogic/appLogic.h"
#include "cmd/recApp.h"
#include "cmd/serverParams.h"
#include "logic/featureFixture.h"
#include "logic/featureFrame.h"
#include "net/netCmd.h"

using namespace imsdk;
using namespace logictest;
namespace ap = com::yox::im::ap;

namespace {

using texts = std::vector<std::string>;

// answerWith scripts the server's reply and keeps the request in seen; run then makes the call
// through a new appLogic. A test has to script the network before it calls run.
class AppInfo : public featureFixture {
 protected:
  void answerWith(const std::string& name, int code = 0) {
    // The name and code are captured by value, because the lambda runs after answerWith has
    // returned.
    net().on(net_cmd_getAppInfo, [this, name, code](void* param, void* result) {
      seen = *static_cast<st_getAppInfo*>(param);
      auto& r = *static_cast<ap::GetAppInfoResult*>(result);
      r.code = code;
      auto& a = r.app;
      a.appSign = "sign";
      a.appName = name;
      a.appIcon = "icon.png";
      a.appID = 4711;
      a.__set_appHomeUrl("https://home");
      a.__set_entID(9);
      a.__set_entName("Acme");
      // Given out of key order, so that the test can tell sorted keys from copied ones and check
      // that each value stays with its key.
      a.__set_configItems({{"b", "2"}, {"a", "1"}, {"c", "3"}});
      a.__set_appSecret("S3CRET");
      a.__set_appToken("T0KEN");
      a.__set_appMenus("[]");
      a.__set_openIDEncoded(1);
      a.__set_subAccount("sub");
      a.__set_extend("not passed on");
      // True means that the call completed. A refusal is expressed by r.code alone, which keeps it
      // apart from a transport failure.
      return true;
    });
  }
  int run(resp_getAppInfo& resp) {
    req_getAppinfo req;
    req.appID = 4711;
    return appLogic(ilogic()).getAppInfo(&req, &resp);
  }

  st_getAppInfo seen;
};

TEST_F(AppInfo, CopiesTheApplicationWithItsNameAndSortedConfiguration) {
  answerWith(R"({"name":"审批","name_en":"Approval"})");
  resp_getAppInfo resp;
  EXPECT_EQ(run(resp), 1);
  EXPECT_EQ(seen.appID, 4711);
  // The test sets no session itself, so this mark shows that the ticket was filled in on the way
  // to the network.
  EXPECT_TRUE(seen.st.__isset.sessionID);
  const st_tinyAppInfo& info = resp.info;
  EXPECT_EQ(resp.code, 0);
  EXPECT_EQ(info.appName, "审批");  // the default language is 1
  EXPECT_EQ(info.appSign, "sign");
  EXPECT_EQ(info.appIcon, "icon.png");
  EXPECT_EQ(info.appID, 4711);
  EXPECT_EQ(info.homeUrl, "https://home");
  EXPECT_EQ(info.entID, 9);
  EXPECT_EQ(info.entName, "Acme");
  EXPECT_EQ(info.configKey, (texts{"a", "b", "c"}));
  EXPECT_EQ(info.configVal, (texts{"1", "2", "3"}));
  EXPECT_EQ(info.appSecret, "S3CRET");
  EXPECT_EQ(info.appToken, "T0KEN");
  EXPECT_EQ(info.appMenus, "[]");
  EXPECT_EQ(info.openIDEncoded, 1);
  EXPECT_EQ(info.subAccount, "sub");
}

TEST_F(AppInfo, ANameThatIsNoJsonObjectIsEmptyAndTheRestStillCopied) {
  // The four names are text that is not JSON, an array, an object without the name, and an empty
  // string.
  for (const char* name : {"plain text", "[]", "{}", ""}) {
    answerWith(name);
    resp_getAppInfo resp;
    EXPECT_EQ(run(resp), 1);
    EXPECT_EQ(resp.info.appName, "") << name;
    EXPECT_EQ(resp.info.entName, "Acme") << name;
  }
}

// A refusal is a completed call: the return value stays 1, 1404 appears only in the response's
// code, and the fields are copied.
TEST_F(AppInfo, ARefusalStillCopiesAndReturnsOne) {
  answerWith(R"({"name":"x"})", 1404);
  resp_getAppInfo resp;
  EXPECT_EQ(run(resp), 1);
  EXPECT_EQ(resp.code, 1404);
  EXPECT_EQ(resp.info.appID, 4711);
}

TEST_F(AppInfo, TransportFailureChangesNoField) {
  net().fail<ap::GetAppInfoResult>(net_cmd_getAppInfo);
  resp_getAppInfo resp;
  // A marker value: it would be lost if the handler cleared or overwrote the record after a failed
  // call.
  resp.info.appName = "before";
  EXPECT_EQ(run(resp), 0);
  EXPECT_EQ(resp.code, -1);
  EXPECT_EQ(resp.info.appName, "before");
  EXPECT_TRUE(resp.info.configKey.empty());
  EXPECT_EQ(client.logged("net_cmd_getAppInfo failed"), 1u);
}

// Language 1 reads "name" and 2 reads "name_en"; 0 and 3 give an empty name even for valid JSON.
// The rows holding only "name_en" show that one language does not fall back to the other.
TEST(AppName, ByLanguageOverEveryKindOfInput) {
  const std::string valid = R"({"name":"名字","name_en":"Name"})";
  const struct {
    int language;
    std::string json;
    std::string name;
  } cases[] = {
      {0, valid, ""},
      {1, valid, "名字"},
      {2, valid, "Name"},
      {3, valid, ""},
      {1, "{}", ""},
      {2, "{}", ""},
      {1, "[]", ""},
      {2, "[\"name\"]", ""},
      {1, "not json", ""},
      {2, "{\"name_en\":", ""},
      {1, R"({"name_en":"only"})", ""},
      {2, R"({"name_en":"only"})", "only"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(getNameByLanguage(c.language, c.json), c.name) << c.language << " " << c.json;
}

}  // namespace

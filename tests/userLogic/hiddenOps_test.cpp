// Hidden accounts and the black and white lists against a scripted network:
// the password look-up in the server's map, what is sent, and that neither
// the map nor a password reaches the log.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cmd/recBuddy.h"
#include "cmd/recProfile.h"
#include "cmd/serverParams.h"
#include "logic/featureFixture.h"
#include "net/netCmd.h"
#include "userLogic/userCalls.h"
#include "userLogic/userLogic.h"

using namespace imsdk;
using namespace logictest;
namespace ap = com::yox::im::ap;

namespace {

using idList = std::vector<int64>;

// Scripts the server's answer to the hidden account look-up and gives the tests a helper for
// running one look-up and one for searching the log. The scripted map holds several passwords with
// different ids, so a test can tell a picked entry from the rest of the map.
class HiddenOps : public featureFixture {
 protected:
  void SetUp() override {
    featureFixture::SetUp();
    // The handler reads serverCode through this on every call, so a test changes the answer by
    // assigning the member, without registering again. The map is filled in whatever the code is.
    net().on(net_cmd_getHiddenAccountNew, [this](void*, void* result) {
      auto& r = *static_cast<ap::HiddenPWDResult*>(result);
      r.code = serverCode;
      r.haccounts = {{"Secret-A", {100011, 100012}}, {"other-B", {100013}}, {"", {100014}}};
      return true;
    });
  }
  // The request is built afresh here, because the call under test empties its password. The return
  // value goes out through ret and the response by value, so a caller can compare the two codes.
  resp_getHiddenAccountNew lookUp(const std::string& pwd, int& ret) {
    req_getHiddenAccountNew req;
    req.pwd = pwd;
    resp_getHiddenAccountNew resp;
    ret = ops.get_hidden_account_new(&req, &resp);
    EXPECT_TRUE(req.pwd.empty()) << "the request's password is cleared after use";
    return resp;
  }
  // Searches for the text anywhere within a line, so a secret embedded in a longer message is
  // found as well.
  bool loggedSomething(const std::string& text) {
    for (const std::string& line : client.logLines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  int serverCode = 0;
  // The base class is constructed before this member, so ilogic() can be called in the
  // initializer, although SetUp has not run yet.
  userLogic ops{ilogic()};
};

TEST_F(HiddenOps, ThePasswordFindsExactlyItsOwnIds) {
  const struct {
    const char* pwd;
    int code;
    idList ids;
    // Tells a hit from a miss, which the code does not: "absent" comes back with code 0, flag 0
    // and no ids.
    int flag;
  } cases[] = {
      {"Secret-A", 0, {100011, 100012}, 1},
      {"secret-a", 0, {}, 0},   // letter case differs
      {"Secret-A ", 0, {}, 0},  // one more character
      {"Secret", 0, {}, 0},     // a prefix
      {"absent", 0, {}, 0},
      {"other-B", 0, {100013}, 1},
      // Looked up also in a refusing answer.
      {"Secret-A", 1303, {100011, 100012}, 1},
  };
  for (const auto& c : cases) {
    // Has to be set before the look-up. The last row sets 1303 and expects that code in both
    // places, together with the two ids and flag 1.
    serverCode = c.code;
    int ret = 0;
    resp_getHiddenAccountNew resp = lookUp(c.pwd, ret);
    EXPECT_EQ(ret, c.code) << c.pwd;
    EXPECT_EQ(resp.code, c.code) << c.pwd;
    EXPECT_EQ(resp.hiddenIds, c.ids) << c.pwd;
    EXPECT_EQ(resp.flag, c.flag) << c.pwd;
  }
}

TEST_F(HiddenOps, NeitherTheMapNorAPasswordIsLogged) {
  serverCode = 1303;  // a refusal logs a code line
  int ret = 0;
  lookUp("Secret-A", ret);
  // The second look-up gets no answer at all, so that path's own log line is examined for secrets
  // too.
  net().fail<ap::HiddenPWDResult>(net_cmd_getHiddenAccountNew);
  lookUp("Secret-A", ret);
  EXPECT_EQ(ret, -1);
  EXPECT_EQ(client.logged("get hiddenAccountNew error!"), 1u);
  // "other-B" and 100013 belong to an entry that was not asked for, so writing out the whole map
  // would be noticed, not just the matching entry.
  for (const char* secret : {"Secret-A", "other-B", "100011", "100013"})
    EXPECT_FALSE(loggedSomething(secret)) << secret;
}

TEST_F(HiddenOps, SecretHelpersCompareWholeTextsAndClear) {
  EXPECT_TRUE(sameSecret("abc", "abc"));
  EXPECT_TRUE(sameSecret("", ""));
  // Same length with a difference in the last character, so a comparison that stopped early would
  // wrongly succeed.
  EXPECT_FALSE(sameSecret("abc", "abd"));
  EXPECT_FALSE(sameSecret("abc", "ABC"));
  // The first three characters agree; the length has to count too.
  EXPECT_FALSE(sameSecret("abc", "abcd"));
  std::string text = "password";
  clearSecret(text);
  EXPECT_TRUE(text.empty());
}

TEST_F(HiddenOps, HideAndUnhideSendThePasswordAndIds) {
  // Keyed by command, so both requests can still be examined after both calls have run.
  std::map<unsigned short, st_setHiddenAccountNew> seen;
  for (unsigned short cmd : {net_cmd_setHiddenAccountNew, net_cmd_deleteHiddenAccountNew})
    net().on(cmd, [&seen, cmd](void* param, void* result) {
      // Both commands carry the same parameter type. The cast from void* is unchecked, so it has
      // to match what the code under test passes for each command.
      seen[cmd] = *static_cast<st_setHiddenAccountNew*>(param);
      auto& r = *static_cast<ap::HiddenPWDResult*>(result);
      r.code = cmd == net_cmd_setHiddenAccountNew ? 0 : 1401;
      // The map and the text are put into the answer on purpose: the empty fields expected in the
      // response below prove something only if the server did send them.
      r.haccounts = {{"Secret-A", {1}}};
      r.what = "not copied";
      return true;
    });
  req_setHiddenAccountNew hide;
  hide.pwd = "Secret-A";
  hide.hiddenIDs = {100011};
  resp_HiddenPWDResult resp;
  EXPECT_EQ(ops.set_hidden_account_new(&hide, &resp), 0);
  req_deleteHiddenAccountNew unhide;
  unhide.pwd = "Secret-A";
  unhide.hiddenIDs = {100012};
  resp_HiddenPWDResult refused;
  EXPECT_EQ(ops.delete_hidden_account_new(&unhide, &refused), 1401);
  EXPECT_EQ(seen[net_cmd_setHiddenAccountNew].pwd, "Secret-A");
  EXPECT_EQ(seen[net_cmd_setHiddenAccountNew].hiddenIDs, idList{100011});
  EXPECT_EQ(seen[net_cmd_deleteHiddenAccountNew].hiddenIDs, idList{100012});
  EXPECT_EQ(refused.code, 1401);
  EXPECT_TRUE(resp.haccounts.empty());
  EXPECT_TRUE(resp.what.empty());
  EXPECT_FALSE(loggedSomething("Secret-A"));
}

TEST_F(HiddenOps, VerifyAndResetPasswordPassTheirFields) {
  st_verifyHiddenInfo verify;
  net().on(net_cmd_verifyHiddenInfo, [&](void* param, void* result) {
    verify = *static_cast<st_verifyHiddenInfo*>(param);
    static_cast<ap::HiddenPWDResult*>(result)->code = 0;
    return true;
  });
  req_verifyHiddenInfo req;
  // The entries differ by index: i = 1 gives target 100021 and the text "hi 1". Checking the
  // second one shows that the list arrives whole and in order.
  for (int i = 0; i < 2; i++) {
    st_hiddenAccountInfo info;
    info.targetID = 100020 + i;
    info.sendMsgUserID = 100001;
    info.message = "hi " + std::to_string(i);
    req.hiddenAccountInfos.push_back(info);
  }
  resp_HiddenPWDResult resp;
  EXPECT_EQ(ops.verify_hidden_info(&req, &resp), 0);
  ASSERT_EQ(verify.hiddenAccountInfos.size(), 2u);
  EXPECT_EQ(verify.hiddenAccountInfos[1].targetID, 100021);
  EXPECT_EQ(verify.hiddenAccountInfos[1].message, "hi 1");

  st_resetHiddenPWD reset;
  net().on(net_cmd_resetHiddenPWD, [&](void* param, void* result) {
    reset = *static_cast<st_resetHiddenPWD*>(param);
    // This command is answered with a CommonDataResult, unlike the verification above, so the cast
    // differs.
    static_cast<ap::CommonDataResult*>(result)->code = 0;
    return true;
  });
  req_resetHiddenPWD change;
  change.oldpwd = "old-p";
  change.newpwd = "new-p";
  resp_commonResult changed;
  EXPECT_EQ(ops.reset_hidden_pwd(&change, &changed), 0);
  EXPECT_EQ(reset.oldpwd, "old-p");
  EXPECT_EQ(reset.newpwd, "new-p");

  // From here the same request gets no answer, which has to give -1 and one log line.
  net().fail<ap::CommonDataResult>(net_cmd_resetHiddenPWD);
  EXPECT_EQ(ops.reset_hidden_pwd(&change, &changed), -1);
  EXPECT_EQ(client.logged("resetHiddenPwd fail!"), 1u);
}

TEST_F(HiddenOps, ListChangesSendTypeAndEnterpriseId) {
  for (unsigned short cmd : {net_cmd_addToBWlist, net_cmd_removeFromBWlist}) {
    // Declared inside the loop, so the second command cannot pass on values left by the first. A
    // removal is copied into this same type, which lets both commands share the checks below.
    st_addToBWlist seen;
    net().on(cmd, [&, cmd](void* param, void* result) {
      if (cmd == net_cmd_addToBWlist) {
        seen = *static_cast<st_addToBWlist*>(param);
      } else {
        auto& p = *static_cast<st_removeFromBWlist*>(param);
        seen.memList = p.memList;
        seen.param = p.param;
      }
      static_cast<ap::CommonDataResult*>(result)->code = 0;
      return true;
    });
    req_addToBWlist add;
    add.type = 2;
    add.memList = {100031, 100032};
    add.enterpriseId = 77;
    resp_commonResult resp;
    int ret = 0;
    if (cmd == net_cmd_addToBWlist) {
      ret = ops.addToBWlist(&add, &resp);
    } else {
      req_removeFromBWlist remove;
      remove.type = add.type;
      remove.memList = add.memList;
      remove.enterpriseId = add.enterpriseId;
      ret = ops.removeFromBWlist(&remove, &resp);
    }
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(seen.memList, (idList{100031, 100032}));
    EXPECT_EQ(seen.param.addType, 2);
    // Assigning a Thrift field directly does not raise its __isset mark, so the mark is checked
    // apart from the value.
    EXPECT_TRUE(seen.param.__isset.id);
    EXPECT_EQ(seen.param.id, 77);
  }
}

TEST_F(HiddenOps, ListReadIgnoresTypeAndEnterprise) {
  net().on(net_cmd_getBlacklist, [](void* param, void* result) {
    EXPECT_TRUE(static_cast<ap::SessionTicket*>(param)->__isset.ticket);
    auto& r = *static_cast<ap::CommonListResult*>(result);
    r.code = 0;
    // Deliberately not ascending: the response must keep the server's order, 100043 before 100041.
    r.list_i64 = {100043, 100041};
    return true;
  });
  std::vector<idList> lists;
  // The rounds ask with type 1 and enterprise 10, then type 2 and enterprise 20. Both must reach
  // the one scripted command and return equal lists.
  for (int type : {1, 2}) {
    req_getBWlist req;
    req.type = static_cast<int8>(type);
    req.enterpriseId = type * 10;
    resp_getBWlist resp;
    EXPECT_EQ(ops.getBWlist(&req, &resp), 0);
    lists.push_back(resp.memList);
  }
  EXPECT_EQ(lists[0], (idList{100043, 100041}));
  EXPECT_EQ(lists[0], lists[1]);
}

}  // namespace

// The own profile and user lookups: the login-time refresh, the profile
// change, lookups with and without a stranger row, online states, the own
// online state and contact operations.
#include <ostream>
#include <string>
#include <vector>

#include "cmd/recBuddy.h"
#include "cmd/recProfile.h"
#include "core/errCode.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbTimestamp/dbTimestamp.h"
#include "dbMgr/dbUser/dbStranger.h"
#include "logic/featureFixture.h"
#include "net/netCmd.h"
#include "userLogic/userLogic.h"

using namespace logictest;
namespace ap = com::yox::im::ap;
namespace svc = com::yox::im::service;

namespace {

// The number is also written out in the log text that AnUnsafeHeadImageNameIsNotFetched expects;
// change both together.
const int64 kOtherUser = 100200;

// The head images asked for: (user, address, large image).
struct askedImage {
  int64 userid;
  std::string url;
  bool large;
};

// Records which head images the code asks for instead of fetching them, so tests can compare
// address, size and order.
class headChecks : public IheadImgCheck {
 public:
  void checkBuddyHI_small(int64 userid, const std::string& url) override {
    asked.push_back({userid, url, false});
  }
  void checkGroupHI_small(int64, const std::string&) override {}
  // Records up to two requests, the small image before the large one, and none for an empty
  // address. Tests rely on that order when they index asked.
  void checkBuddyHI_Box(int64 userid, const std::string& url,
                        const std::string& srcUrl) override {
    if (!url.empty()) asked.push_back({userid, url, false});
    if (!srcUrl.empty()) asked.push_back({userid, srcUrl, true});
  }
  // Grows over the whole test; a test that looks at several lookups clears it in between.
  std::vector<askedImage> asked;
};

// Common base for the profile and lookup tests: it puts the recording image checker into the cache
// and offers a userLogic and a count of the answers sent to the client.
class userOps : public featureFixture {
 protected:
  void SetUp() override {
    featureFixture::SetUp();
    cache()->setHeadImgCheck(&checks);
  }
  void TearDown() override {
    // The checker is a member of the fixture and dies with it, so the cache must let go of its
    // address first. This comes before the base teardown, while the cache can still be used.
    cache()->setHeadImgCheck(nullptr);
    featureFixture::TearDown();
  }
  // Builds a new object for every call, so whatever carries over from one call to the next in a
  // test lives in the cache, the stores or the scripted network.
  userLogic user() { return userLogic(ilogic()); }
  size_t answersOf(unsigned short cmd) {
    size_t n = 0;
    for (const answer& a : client.got())
      if (a.cmd == cmd) n++;
    return n;
  }
  headChecks checks;
};

// ---- updateMyself ------------------------------------------------------------

class updateMyself : public userOps {
 protected:
  void storeStamp(int64 value) { cache()->updateTimestamp(STAMP_TYPE_USER, MyselfTs, value); }
  // Reads the stamps from the store, not through the cache that wrote them. A missing stamp gives
  // -1; reading it with the map's [] alone would insert a 0.
  int64 storedStamp() {
    std::map<std::string, int64> stamps;
    int type = STAMP_TYPE_USER;
    storeOf(eTimestamp, 0)->request(eGetDatas, &stamps, &type);
    return stamps.count(MyselfTs) != 0 ? stamps[MyselfTs] : -1;
  }
  void serverAnswers(int code) {
    // The profile is filled in for every code, so a refused answer carries data as well and the
    // test can show that it is ignored.
    net().on(net_cmd_getMyself, [code](void*, void* result) {
      auto& r = *static_cast<ap::GetMyselfResult*>(result);
      r.code = code;
      r.ub.__set_userID(kUser);
      r.ub.__set_name("me");
      r.ub.__set_portraitURL("http://h/me.png");
      svc::YMD day;
      day.year = 1990;
      day.month = 5;
      day.day = 17;
      r.ub.__set_birthday(day);
      return true;
    });
  }
};

TEST_F(updateMyself, AnEqualStoredStampMakesNoCall) {
  storeStamp(77);
  // The server is ready to answer, so the empty list of sent commands is due to the equal stamps,
  // 77 and 77.
  serverAnswers(0);
  EXPECT_EQ(user().updateMyself(77), 0);
  EXPECT_TRUE(net().sent.empty());
  EXPECT_EQ(answersOf(logic_cmd_getMyself), 0u);
  EXPECT_EQ(client.logged("did not need update myself!"), 1u);
}

TEST_F(updateMyself, ADifferentOrMissingStampAsksTheServer) {
  // The first round runs without a stamp and leaves 78 behind. The second must overwrite it with
  // 5, since an update with 78 would otherwise find an equal stamp and make no call.
  for (bool stored : {false, true}) {
    client.clearAnswers();
    if (stored) storeStamp(5);
    serverAnswers(0);
    EXPECT_EQ(user().updateMyself(78), 0);
    EXPECT_EQ(answersOf(logic_cmd_getMyself), 1u);
    EXPECT_EQ(cache()->getMyself().info.name, "me");
    EXPECT_EQ(cache()->getMyself().info.avatar, "http://h/me.png");
    // Checks merely that the year, month and day were turned into some value, not which one.
    EXPECT_NE(cache()->getMyself().info.birthday, 0);
    EXPECT_EQ(storedStamp(), 78);
  }
}

TEST_F(updateMyself, ARefusalChangesNothing) {
  storeStamp(5);
  serverAnswers(9);
  // The server's code 9 is not passed on; a refusal and a missing answer both return -1.
  EXPECT_EQ(user().updateMyself(78), -1);
  EXPECT_EQ(storedStamp(), 5);
  EXPECT_TRUE(cache()->getMyself().info.name.empty());
  net().fail<ap::GetMyselfResult>(net_cmd_getMyself);
  EXPECT_EQ(user().updateMyself(78), -1);
  // Counted after both attempts, so the line may appear once over the refusal and the failure
  // together.
  EXPECT_EQ(client.logged("get myself error!"), 1u);
}

TEST_F(userOps, TheClientKeyGoesToLocalData) {
  net().on(net_cmd_getClientKey, [](void*, void* result) {
    static_cast<ap::CommonDataResult*>(result)->value_str = "key-1";
    return true;
  });
  EXPECT_EQ(user().get_ClientKey(), 0);
  EXPECT_EQ(client.getLocalData(ld_clientKey), "key-1");
  // A refusal with code 3 still returns 0. Of the three cases here, -1 comes from the call that
  // got no answer.
  net().answerCode<ap::CommonDataResult>(net_cmd_getClientKey, 3);
  EXPECT_EQ(user().get_ClientKey(), 0);
  net().fail<ap::CommonDataResult>(net_cmd_getClientKey);
  EXPECT_EQ(user().get_ClientKey(), -1);
}

// ---- set_My_Self -------------------------------------------------------------

TEST_F(userOps, SetMyselfSendsOnlyRaisedFieldsAndTheAccountNameOnce) {
  st_userBean me;
  me.info.userid = kUser;
  // An account name that is already cached keeps the new one in the request from being sent.
  me.info.nickID = "already";
  cache()->setMyself(me, 1);
  svc::UserBean sent;
  net().on(net_cmd_setMyself, [&sent](void* param, void*) {
    sent = static_cast<st_setMyselfParam*>(param)->ub;
    return true;
  });
  req_setMySelf req;
  // Raised but empty, so it must not be sent. Area below is the opposite case: it has a value but
  // is not raised, and is not sent either.
  req.user.info._set_name("");
  req.user.info._set_sign("hello");
  req.user.info.area = "not raised";
  req.user.info.nickID = "new";
  resp_commonResult resp;
  EXPECT_EQ(user().set_My_Self(&req, &resp), 0);
  EXPECT_EQ(sent.userID, kUser);
  EXPECT_FALSE(sent.__isset.name);
  EXPECT_TRUE(sent.__isset.sign);
  EXPECT_FALSE(sent.__isset.area);
  EXPECT_FALSE(sent.__isset.accountName);

  // With the cached name emptied, the unchanged request now does send "new" as the account name.
  me.info.nickID = "";
  cache()->setMyself(me, 1);
  EXPECT_EQ(user().set_My_Self(&req, &resp), 0);
  EXPECT_EQ(sent.accountName, "new");

  net().answerCode<ap::CommonDataResult>(net_cmd_setMyself, 12);
  EXPECT_EQ(user().set_My_Self(&req, &resp), 12);
  EXPECT_EQ(resp.code, 12);
}

// ---- get_userByID ------------------------------------------------------------

class userByID : public userOps {
 protected:
  // The argument sets the small image's address; the large one is fixed, so tests can tell the two
  // apart in checks.asked.
  void serverKnows(const std::string& portrait) {
    net().on(net_cmd_getUser, [portrait](void*, void* result) {
      auto& r = *static_cast<ap::GetUserResult*>(result);
      r.ub.userID = kOtherUser;
      r.ub.name = "server name";
      r.ub.portraitURL = portrait;
      r.ub.oriPortraitURL = "http://h/big.png";
      return true;
    });
  }
  DataStore* strangers() { return storeOf(eStranger, 0); }
  // Reads the row straight from the stranger store by user id. The result says whether the read
  // succeeded, so callers assert it before using the row.
  bool storedRow(st_dbStranger& row) {
    int64 id = kOtherUser;
    return strangers()->request(eGetData, &row, &id);
  }
};

TEST_F(userByID, WithoutAStrangerRowOneAnswerAndANewRow) {
  serverKnows("http://h/img/small.png");
  req_getUserFromID req;
  req.userid = kOtherUser;
  resp_getUserFromID resp;
  EXPECT_EQ(user().get_userByID(&req, &resp), 0);
  EXPECT_EQ(answersOf(logic_cmd_getUser), 0u);  // the handler sends the one answer
  EXPECT_EQ(resp.user.name, "server name");
  EXPECT_EQ(resp.user.portraitURL, "small.png");
  st_dbStranger row;
  ASSERT_TRUE(storedRow(row));
  EXPECT_EQ(row.portraitURL, "http://h/img/small.png");
  // Each image by its own address, the large one as large.
  ASSERT_EQ(checks.asked.size(), 2u);
  EXPECT_EQ(checks.asked[0].url, "http://h/img/small.png");
  EXPECT_FALSE(checks.asked[0].large);
  EXPECT_EQ(checks.asked[1].url, "http://h/big.png");
  EXPECT_TRUE(checks.asked[1].large);
}

// A user in the stranger store is answered once, by the handler: with the
// server's copy when the server answers (the row then takes it), with the
// stored copy when it cannot be reached.
TEST_F(userByID, AStrangerRowIsAnsweredOnce) {
  st_dbStranger row;
  row.userID = kOtherUser;
  row.name = "stored name";
  row.portraitURL = "http://h/old.png";
  row.year = 2000;
  row.month = 1;
  row.day = 2;
  ASSERT_TRUE(strangers()->request(eSetData, &row, nullptr));
  req_getUserFromID req;
  req.userid = kOtherUser;
  {
    SCOPED_TRACE("the server answers");
    serverKnows("http://h/img/new.png");
    resp_getUserFromID resp;
    EXPECT_EQ(user().get_userByID(&req, &resp), 0);
    EXPECT_EQ(answersOf(logic_cmd_getUser), 0u);
    EXPECT_EQ(resp.code, 0);
    EXPECT_EQ(resp.user.name, "server name");
    st_dbStranger stored;
    ASSERT_TRUE(storedRow(stored));
    EXPECT_EQ(stored.name, "server name");
  }
  // The first block replaced the row with the server's copy, so the old one is written again;
  // otherwise the stored name would read "server name".
  ASSERT_TRUE(strangers()->request(eSetData, &row, nullptr));
  {
    SCOPED_TRACE("the server cannot be reached");
    net().fail<ap::GetUserResult>(net_cmd_getUser);
    resp_getUserFromID resp;
    // Reaching no server is no error for the caller when a stored copy exists: both the result and
    // the code are 0, and the failure shows only in the log.
    EXPECT_EQ(user().get_userByID(&req, &resp), 0);
    EXPECT_EQ(answersOf(logic_cmd_getUser), 0u);
    EXPECT_EQ(resp.code, 0);
    EXPECT_EQ(resp.user.name, "stored name");
    EXPECT_EQ(resp.user.portraitURL, "old.png");
    // Built from the separate year, month and day columns of the row, 2000, 1 and 2.
    EXPECT_NE(resp.user.birthday, 0);
    EXPECT_EQ(client.logged("get_userBuID conmunication fail!"), 1u);
  }
}

// A server URL whose file name is not safe is never fetched.
TEST_F(userByID, AnUnsafeHeadImageNameIsNotFetched) {
  const std::string skipped = "head image skipped, unsafe file name, userID = 100200";
  // What follows the last slash is a parent directory, a name with a tab in it, and nothing.
  for (const char* url : {"http://h/..", "http://h/a\tb.png", "http://h/"}) {
    // Each address starts without the row that the previous round stored.
    strangers()->delAll();
    // Log lines pile up over the rounds, so the check compares with the count from before this
    // lookup.
    size_t before = client.logged(skipped);
    checks.asked.clear();
    serverKnows(url);
    req_getUserFromID req;
    req.userid = kOtherUser;
    resp_getUserFromID resp;
    EXPECT_EQ(user().get_userByID(&req, &resp), 0);
    ASSERT_EQ(checks.asked.size(), 1u) << url;  // only the large image
    EXPECT_EQ(checks.asked[0].url, "http://h/big.png");
    EXPECT_TRUE(checks.asked[0].large);
    EXPECT_EQ(client.logged(skipped), before + 1) << url;
  }
}

TEST_F(userOps, UserNameByID) {
  int64 id = kOtherUser;
  net().on(net_cmd_getUser, [](void*, void* result) {
    static_cast<ap::GetUserResult*>(result)->ub.name = "bob";
    return true;
  });
  EXPECT_EQ(user().get_userNameByID(id), "bob");
  // A refused lookup gives an empty name; the return type leaves no room for a code.
  net().answerCode<ap::GetUserResult>(net_cmd_getUser, 4);
  EXPECT_EQ(user().get_userNameByID(id), "");
}

// ---- online states -----------------------------------------------------------

TEST_F(userOps, OnlineStatesOfEveryContactOrOfMembers) {
  net().on(net_cmd_getBuddyOnline, [](void*, void* result) {
    ap::OnlineBean ob;
    ob.userID = kOtherUser;
    ob.flag = 1;
    static_cast<ap::GetBuddyOnlineResult*>(result)->obs.push_back(ob);
    return true;
  });
  net().answerCode<ap::GetBuddyOnlineResult>(net_cmd_getMembersOnline, 0);
  req_getBuddyOnline req;
  resp_getBuddyOnlineResult resp;
  EXPECT_EQ(user().get_Buddy_Online(&req, &resp), 0);
  ASSERT_EQ(resp.obs.size(), 1u);
  EXPECT_EQ(resp.obs[0].userID, kOtherUser);
  // Naming members selects the other command. The final check on the sent list shows one call for
  // each request, in that order.
  req.member = {kOtherUser};
  EXPECT_EQ(user().get_Buddy_Online(&req, &resp), 0);
  EXPECT_EQ(net().sent,
            (std::vector<unsigned short>{net_cmd_getBuddyOnline, net_cmd_getMembersOnline}));
}

TEST_F(userOps, OnlineStateWithoutARecordIsAParameterError) {
  resp_commonResult resp;
  EXPECT_EQ(user().online_State(nullptr, &resp), -1);
  EXPECT_EQ(resp.code, static_cast<int>(err_sdk_param));
  // Without a response there is nowhere to put the code, so the return value alone reports the
  // error. Neither of these calls may reach the network.
  EXPECT_EQ(user().online_State(nullptr, nullptr), -1);
  EXPECT_TRUE(net().sent.empty());

  int8 sent = 0;
  net().on(net_cmd_updateOnlineState, [&sent](void* param, void* result) {
    sent = static_cast<st_updateOnlineState*>(param)->os.flag;
    static_cast<ap::CommonDataResult*>(result)->value_i32 = 7;
    return true;
  });
  req_onlineState req;
  // A negative flag must arrive with its sign intact.
  req.flag = -2;
  EXPECT_EQ(user().online_State(&req, &resp), 0);
  EXPECT_EQ(sent, -2);
  EXPECT_EQ(resp.code, 0);
  EXPECT_EQ(resp.value_i32, 7);
  // The response is optional on success as well: a valid request with a null response still
  // returns 0.
  EXPECT_EQ(user().online_State(&req, nullptr), 0);
}

// ---- op_User -----------------------------------------------------------------

struct opUserCase {
  int8 operType;
  bool completes;
  int serverCode;
  int respCode;
  int returned;
};

// Code 154 counts as success for type 3 and code 152 for type 2: the response code becomes 0. With
// the pairs swapped they remain errors. An error returns -1 while the response keeps the server's
// code, so {2, true, 9, 9, -1} reports 9 in one place and -1 in the other.
const opUserCase kOpUserCases[] = {
    {3, true, 154, 0, 0},    {2, true, 152, 0, 0}, {3, true, 152, 152, -1},
    {2, true, 154, 154, -1}, {3, true, 0, 0, 0},   {2, true, 9, 9, -1},
    {3, false, -1, -1, -1},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// opUserCase. The cast matters because an int8 would be written as a character.
void PrintTo(const opUserCase& c, std::ostream* os) {
  *os << "operType " << int(c.operType) << ", server code " << c.serverCode;
}

// Every table row runs as its own test with a fresh fixture, so no scripted answer carries over
// between rows.
class opUser : public userOps, public ::testing::WithParamInterface<opUserCase> {};

TEST_P(opUser, ServerCodeToResponseCode) {
  const opUserCase& c = GetParam();
  if (c.completes)
    net().answerCode<ap::CommonDataResult>(net_cmd_OperateBuddy, c.serverCode);
  else
    net().fail<ap::CommonDataResult>(net_cmd_OperateBuddy);
  req_opUser req;
  req.operType = c.operType;
  req.userID = kOtherUser;
  resp_commonResult resp;
  EXPECT_EQ(user().op_User(&req, &resp), c.returned);
  EXPECT_EQ(resp.code, c.respCode);
}

// Test names must be unique and may not contain a minus sign, hence "NoAnswer" in place of the
// code -1. The first row becomes OperType3Code154; a new row needs a pair of type and code not
// used yet.
INSTANTIATE_TEST_SUITE_P(Codes, opUser, ::testing::ValuesIn(kOpUserCases),
                         [](const ::testing::TestParamInfo<opUserCase>& info) {
                           const opUserCase& c = info.param;
                           return "OperType" + std::to_string(c.operType) +
                                  (c.completes ? "Code" + std::to_string(c.serverCode)
                                               : std::string("NoAnswer"));
                         });

TEST_F(userOps, OpUserSendsOnlyRaisedOptionalFields) {
  ap::OperateBuddyBean sent;
  net().on(net_cmd_OperateBuddy, [&sent](void* param, void*) {
    sent = static_cast<st_operateBuddyParam*>(param)->obb;
    return true;
  });
  req_opUser req;
  req.operType = 2;
  req.userID = kOtherUser;
  // Has a value but no raised flag, so it must stay unmarked in what is sent; groupID, with its
  // flag raised, is marked.
  req.remark = "not raised";
  req.groupID = 5;
  req.isSet_groupID = true;
  resp_commonResult resp;
  EXPECT_EQ(user().op_User(&req, &resp), 0);
  EXPECT_FALSE(sent.__isset.remark);
  EXPECT_TRUE(sent.__isset.groupID);
  EXPECT_EQ(sent.userID, kOtherUser);
}

TEST_F(userOps, SelfInfoIsTheCachedRecord) {
  st_userBean me;
  me.info.userid = kUser;
  me.info.name = "me";
  // The record is placed in the cache and no network answer is scripted, so the name in the
  // response comes from the cache.
  cache()->setMyself(me, 1);
  resp_getMyself resp;
  EXPECT_EQ(user().get_userself_info(&resp), 0);
  EXPECT_EQ(resp.user.info.name, "me");
}

}  // namespace

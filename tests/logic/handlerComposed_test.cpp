// The handlers that compose their answers: with scripted feature classes
// where they run an operation, with the scripted network where they call
// the server themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ap_types.h"
#include "cmd/serverParams.h"
#include "core/errCode.h"
#include "handlerSupport.h"
#include "net/netCmd.h"

namespace logictest {

namespace {

namespace ap = com::yox::im::ap;

// The user operations of the search (29).
struct fakeUser {
  explicit fakeUser(IlogicMgr*) {}
  // The return value reports success (0) or failure (-1) apart from the code written into the
  // response, so a test can script the two independently.
  int simple_search(void* request, void* response) {
    g_op.calls++;
    keyword = static_cast<req_simpleSearch*>(request)->keyword;
    setCodeOf(response, g_op.code);
    return g_op.ok ? 0 : -1;
  }
  // Static because a test names this class just as a template argument and has no object of it to
  // ask. The value stays until the next search overwrites it.
  static std::string keyword;
};
std::string fakeUser::keyword;

// The chat operation of sending (19): it answers 19 itself.
struct fakeSender {
  explicit fakeSender(IlogicMgr* logic) : m_logic(logic) {}
  // Sends the answer through the logic manager before it returns, so the handler that calls it
  // must not answer again. The result tells the handler whether the sending succeeded, while
  // g_op.code is what the caller sees.
  bool sentMessage(void*, void* response, bool sync) {
    g_op.calls++;
    // A void pointer has to go back to _sdkcmd_base first and be cast down from there, because the
    // base part need not lie at the start of the record.
    auto* resp = static_cast<_sdkrespcmd_base*>(static_cast<_sdkcmd_base*>(response));
    resp->setResult(g_op.code);
    getLogicMgr(m_logic)->sendResponse(logic_cmd_sendMessage, resp, sync);
    return g_op.ok;
  }
  IlogicMgr* m_logic;
};

// Finds the first record kept for cmd, or null when there is none. T has to be the response type
// of cmd, since static_cast checks nothing. A test that repeats a command must clear the answers
// in between, or it reads the older record again.
template <class T>
T* keptRecord(ScriptClient& client, unsigned short cmd) {
  for (auto& k : client.kept)
    if (k.first == cmd) return static_cast<T*>(static_cast<_sdkcmd_base*>(k.second));
  return nullptr;
}

using composed = handlerFixture;

// ---- 29 --------------------------------------------------------------------

TEST_F(composed, SearchRefusesAnEmptyKeywordWithoutCallingTheServer) {
  // The table entry has to be replaced before the request, because request() reaches the handler
  // through the table and would otherwise run the real search.
  slotSwap<logicMgr::cmdFunc> slot(g_logicMgrcmdFunc[logic_cmd_simpleSearch],
                                   &logicMgr::simpleSearchWith<fakeUser>);
  request(logic_cmd_simpleSearch, 9);
  EXPECT_EQ(g_op.calls, 0);
  std::vector<answer> got = client.got();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].localID, 9);
  // The code is a signed int, so 0xFF000004 arrives as -16777212. The cast back to unsigned lets
  // it be compared with the hexadecimal form.
  EXPECT_EQ(static_cast<uint32_t>(got[0].code), 0xFF000004u);
  EXPECT_TRUE(net().sent.empty());
}

TEST_F(composed, SearchTrimsTheKeywordAndEchoesTypeAndWhat) {
  // The second case marks the order of the steps: three blanks are not an empty keyword, so they
  // pass the refusal tested above, are trimmed to "" and still reach the operation once.
  struct searchCase {
    const char* keyword;
    const char* searched;
  } cases[] = {{"  ann ", "ann"}, {"   ", ""}, {"b", "b"}};
  for (const searchCase& c : cases) {
    SCOPED_TRACE(c.keyword);
    client.clearAnswers();
    // Starts the call counter at zero for each case. Without it the second round would count two
    // calls and fail the check for one.
    g_op = opScript();
    g_op.code = 3;
    client.keepRecords = true;
    auto* req = static_cast<req_simpleSearch*>(
        static_cast<_sdkcmd_base*>(g_cmdData_func(logic_cmd_simpleSearch, true)));
    req->keyword = c.keyword;
    req->type = 2;
    req->localID = 11;
    innerMsg msg;
    msg.pData = req;
    msg.len = g_cmdData_size(logic_cmd_simpleSearch, true);
    // Called directly instead of through the table, so no slot is swapped and the test keeps the
    // request record, which it frees at the end of the round.
    logic()->simpleSearchWith<fakeUser>(&msg, msg.size(), false);
    EXPECT_EQ(g_op.calls, 1);
    EXPECT_EQ(fakeUser::keyword, c.searched);
    auto* resp = keptRecord<resp_SearchResult>(client, logic_cmd_simpleSearch);
    ASSERT_NE(resp, nullptr);
    // The response carries the trimmed keyword, not the text as typed: "  ann " comes back as
    // "ann".
    EXPECT_EQ(resp->what, c.searched);
    EXPECT_EQ(resp->type, 2);
    EXPECT_EQ(resp->code, 3);
    EXPECT_EQ(resp->localID, 11);
    g_cmdData_free(logic_cmd_simpleSearch, req, true);
  }
}

// ---- 19 --------------------------------------------------------------------

TEST_F(composed, ASentMessageRestartsThePushChannel) {
  slotSwap<logicMgr::cmdFunc> slot(g_logicMgrcmdFunc[logic_cmd_sendMessage],
                                   &logicMgr::sendMessageWith<fakeSender>);
  // The failing send goes first, while the start counter is still 0. A restart caused by it would
  // show at once and could not be confused with the one from the successful send.
  g_op.ok = false;
  g_op.code = -1;
  request(logic_cmd_sendMessage, 21);
  EXPECT_EQ(net().started.load(), 0);
  EXPECT_EQ(client.logged("send message fail!"), 1u);
  g_op.ok = true;
  g_op.code = 0;
  request(logic_cmd_sendMessage, 22);
  EXPECT_EQ(net().started.load(), 1);
  std::vector<answer> got = client.got();
  // Two requests give two answers, both sent by fakeSender itself. A handler that answered as well
  // would make this four.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].localID, 21);
  EXPECT_EQ(got[0].code, -1);
  EXPECT_EQ(got[1].localID, 22);
  EXPECT_EQ(got[1].code, 0);
}

// ---- 58 --------------------------------------------------------------------

TEST_F(composed, BuddyInformationOfANonContactIsAnEmptyBean) {
  client.keepRecords = true;
  auto* req = static_cast<req_getBuddyInfo*>(
      static_cast<_sdkcmd_base*>(g_cmdData_func(logic_cmd_getBuddyInfo, true)));
  req->userID = 100777;
  req->localID = 31;
  innerMsg msg;
  msg.pData = req;
  msg.len = g_cmdData_size(logic_cmd_getBuddyInfo, true);
  logic()->buddyInfoWith<scriptLookup>(&msg, msg.size(), false);
  auto* resp = keptRecord<resp_getBuddyInfo>(client, logic_cmd_getBuddyInfo);
  ASSERT_NE(resp, nullptr);
  EXPECT_EQ(resp->code, 0);
  EXPECT_EQ(resp->localID, 31);
  // Someone who is not a contact is no error: the code stays 0, and the caller recognises the case
  // by the user id 0 in the bean.
  EXPECT_EQ(resp->info.info.userid, 0);
  EXPECT_TRUE(resp->info.remark.empty());
  EXPECT_TRUE(net().sent.empty());
  g_cmdData_free(logic_cmd_getBuddyInfo, req, true);
}

TEST_F(composed, BuddyInformationGivesImageFileNames) {
  st_buddyBean buddy;
  buddy.page = 1;
  buddy.info.userid = 100778;
  buddy.info.avatar = "http://127.0.0.1/head/a1.png";
  buddy.chatImage = "http://127.0.0.1/bk/c1.jpg";
  buddy.remark = "friend";
  // The buddy must be in the cache before the call, because the handler's answer is built from it.
  // The previous test asks for an id that was not put there.
  cache()->setBuddy(buddy);
  client.keepRecords = true;
  auto* req = static_cast<req_getBuddyInfo*>(
      static_cast<_sdkcmd_base*>(g_cmdData_func(logic_cmd_getBuddyInfo, true)));
  req->userID = 100778;
  innerMsg msg;
  msg.pData = req;
  msg.len = g_cmdData_size(logic_cmd_getBuddyInfo, true);
  logic()->buddyInfoWith<scriptLookup>(&msg, msg.size(), false);
  auto* resp = keptRecord<resp_getBuddyInfo>(client, logic_cmd_getBuddyInfo);
  ASSERT_NE(resp, nullptr);
  EXPECT_EQ(resp->info.remark, "friend");
  // Just the part after the last slash is answered, so a path ending in head/a1.png becomes
  // a1.png. The chat image is cut in the same way.
  EXPECT_EQ(resp->info.info.avatar, "a1.png");
  EXPECT_EQ(resp->info.chatImage, "c1.jpg");
  g_cmdData_free(logic_cmd_getBuddyInfo, req, true);
}

// ---- 8, 61, 72, 157: server calls of the handlers -----------------------------

TEST_F(composed, ServerTimeWithoutNetworkAnswersMinusOne) {
  // No reply is scripted for the server call, so it fails. The call is still listed in net().sent,
  // which shows that the handler tried the server before it answered -1.
  request(logic_cmd_getServerTime, 0, false);
  std::vector<answer> got = answersOf(logic_cmd_getServerTime);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, -1);
  EXPECT_EQ(net().sent, std::vector<unsigned short>{net_cmd_serverTime});
}

TEST_F(composed, ServerTimeCarriesTheServersTimeAndCode) {
  net().on(net_cmd_serverTime, [](void*, void* result) {
    auto* r = static_cast<ap::CommonDataResult*>(result);
    r->code = 0;
    // The value is far above the 32-bit limit of 2147483647, so the check below would also catch a
    // handler that passed it on through an int.
    r->value_i64 = 1700000000123;
    return true;
  });
  client.keepRecords = true;
  request(logic_cmd_getServerTime, 0, false);
  auto* resp = keptRecord<resp_commonResult>(client, logic_cmd_getServerTime);
  ASSERT_NE(resp, nullptr);
  EXPECT_EQ(resp->code, 0);
  EXPECT_EQ(resp->value_i64, 1700000000123);
}

TEST_F(composed, VerificationTypeMapsTheFirstSwitch) {
  // done is what the network call returns, and code and values are what it leaves in the result.
  // Of {2, 3} the first value counts, and an empty list gives type 0. With code 1304 the type is
  // still taken from the list, so an error code does not suppress it.
  struct switchCase {
    bool done;
    int code;
    std::vector<int8> values;
    int expectCode;
    int expectType;
  } cases[] = {
      {true, 0, {2, 3}, 0, 2},
      {true, 0, {}, 0, 0},
      {true, 1304, {1}, 1304, 1},
      {false, -1, {}, -1, 0},
  };
  // Both start with values the checks below do not accept, so a handler that never reached the
  // server would fail them.
  int64 askedFor = 0;
  int askedSwitch = -1;
  for (const switchCase& c : cases) {
    client.clearAnswers();
    // Registered again in each round, because the reply has to follow that round's case. The
    // captured variables outlive the handler call, which ends within the same round.
    net().on(net_cmd_getPersonDataSwitch, [&](void* param, void* result) {
      auto* p = static_cast<st_getPersonDataSwitch*>(param);
      askedFor = p->param.userID;
      askedSwitch = p->param.switchType;
      auto* r = static_cast<ap::CommonSettingServerResult*>(result);
      r->code = c.code;
      for (int8 v : c.values) {
        com::yox::im::service::PersonalDataSwitch sw;
        // In Thrift style, the setter of an optional field also marks it as present, which a plain
        // assignment would not do.
        sw.__set_value(v);
        r->dataSw_.push_back(sw);
      }
      return c.done;
    });
    client.keepRecords = true;
    auto* req = static_cast<req_getBuddyVerifyType*>(
        static_cast<_sdkcmd_base*>(g_cmdData_func(logic_cmd_getBuddyVerifyType, true)));
    req->userid = 100900;
    req->localID = 61;
    innerMsg msg;
    msg.pData = req;
    msg.len = g_cmdData_size(logic_cmd_getBuddyVerifyType, true);
    logic()->cmd_getBuddyVerifyType(&msg, static_cast<int>(msg.size()), false);
    auto* resp = keptRecord<resp_getBuddyVerifyType>(client, logic_cmd_getBuddyVerifyType);
    ASSERT_NE(resp, nullptr);
    EXPECT_EQ(resp->code, c.expectCode);
    EXPECT_EQ(resp->type, c.expectType);
    EXPECT_EQ(resp->userid, 100900);
    EXPECT_EQ(resp->localID, 61);
    EXPECT_EQ(askedFor, 100900);
    // The request carries just the user id and the localID, so the switch type 4 is chosen by the
    // handler.
    EXPECT_EQ(askedSwitch, 4);
    g_cmdData_free(logic_cmd_getBuddyVerifyType, req, true);
  }
}

TEST_F(composed, LinkPreviewGoesThroughItsOwnCall) {
  std::string askedUrl;
  net().on(net_cmd_getUrlInfo, [&](void* param, void* result) {
    // The url is copied into the test's own string, so it can be checked after the call and its
    // parameter record are gone.
    askedUrl = static_cast<st_getUrlInfo*>(param)->url;
    auto* r = static_cast<ap::WebUrlInfoResult*>(result);
    r->code = 0;
    r->urlinfo.url = "http://a.example/x";
    r->urlinfo.__set_title("T");
    r->urlinfo.__set_img("I");
    r->urlinfo.__set_des("D");
    return true;
  });
  client.keepRecords = true;
  auto* req = static_cast<req_getUrlInfo*>(
      static_cast<_sdkcmd_base*>(g_cmdData_func(logic_cmd_getUrlInfo, true)));
  req->url = "http://a.example/x";
  req->localID = 72;
  innerMsg msg;
  msg.pData = req;
  msg.len = g_cmdData_size(logic_cmd_getUrlInfo, true);
  logic()->cmd_getUrlInfo(&msg, static_cast<int>(msg.size()), false);
  EXPECT_EQ(net().sent, std::vector<unsigned short>{net_cmd_getUrlInfo});
  EXPECT_EQ(askedUrl, "http://a.example/x");
  auto* resp = keptRecord<resp_getUrlInfo>(client, logic_cmd_getUrlInfo);
  ASSERT_NE(resp, nullptr);
  EXPECT_EQ(resp->code, 0);
  EXPECT_EQ(resp->localID, 72);
  EXPECT_EQ(resp->title, "T");
  EXPECT_EQ(resp->img, "I");
  EXPECT_EQ(resp->desc, "D");
  g_cmdData_free(logic_cmd_getUrlInfo, req, true);

  // The second half counts answers from zero again. Without this the successful answer would be
  // counted too and the size would be 2.
  client.clearAnswers();
  net().fail<ap::WebUrlInfoResult>(net_cmd_getUrlInfo);
  request(logic_cmd_getUrlInfo, 73);
  std::vector<answer> got = answersOf(logic_cmd_getUrlInfo);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, -1);
  // One line in total covers both halves: the successful preview logged nothing, the failed one
  // logged once.
  EXPECT_EQ(client.logged("getUrlInfo falied!"), 1u);
}

TEST_F(composed, PeerUsersAnswerThatThereIsNoPeerEngine) {
  net().on(net_cmd_getP2pUsers, [](void*, void* result) {
    // The scripted call succeeds (it returns true) and yet leaves an error code. The handler must
    // pass that code on instead of turning a completed call into 0.
    static_cast<st_p2pUsers*>(result)->code = static_cast<int32>(err_sdk_notHasp2p);
    return true;
  });
  request(logic_cmd_getP2pUsers, 0, false);
  std::vector<answer> got = answersOf(logic_cmd_getP2pUsers);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(static_cast<uint32_t>(got[0].code), 0xFF000017u);
}

// ---- local answers ------------------------------------------------------------------

TEST_F(composed, ClientKeyComesFromTheLocalData) {
  std::string key = "ck-123";
  client.setLocalData(ld_clientKey, key);
  client.keepRecords = true;
  request(logic_cmd_getClientKey, 0, false);
  auto* resp = keptRecord<resp_commonResult>(client, logic_cmd_getClientKey);
  ASSERT_NE(resp, nullptr);
  EXPECT_EQ(resp->code, 0);
  EXPECT_EQ(resp->value_str, "ck-123");
}

TEST_F(composed, RecentContactRemovalAnswersZero) {
  // No recent contact is put in place beforehand, so removing one that was not set up is still
  // answered with 0.
  request(logic_cmd_delReContact, 104);
  std::vector<answer> got = answersOf(logic_cmd_delReContact);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, 0);
  EXPECT_EQ(got[0].localID, 104);
}

// Nothing in this engine serves it: answered at once, not left to the
// synchronous caller's time-out.
TEST_F(composed, OuterMessageTransferIsAnsweredNotServed) {
  request(logic_cmd_transferOuterMsgDb, 117);
  std::vector<answer> got = answersOf(logic_cmd_transferOuterMsgDb);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, static_cast<int>(err_sdk_noAchieve));
  EXPECT_EQ(got[0].localID, 117);
  // The request record goes back to the client once, even though no operation used it.
  EXPECT_EQ(client.released.load(), 1);
}

TEST_F(composed, ListsAreAnsweredAlsoWhenTheCachesAreEmpty) {
  struct listCase {
    // With nothing cached the three lists answer 0, as an empty list is a valid result.
    // logic_cmd_getMyself differs and answers -1.
    unsigned short cmd;
    int code;
  } cases[] = {{logic_cmd_buddylist, 0},
               {logic_cmd_getMyself, -1},
               {logic_cmd_reContactList, 0},
               {logic_cmd_getGroups, 0}};
  for (const listCase& c : cases) {
    SCOPED_TRACE(c.cmd);
    client.clearAnswers();
    request(c.cmd, 0, false);
    std::vector<answer> got = client.got();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].cmd, c.cmd);
    EXPECT_EQ(got[0].code, c.code);
  }
}

}  // namespace

}  // namespace logictest

namespace logictest {

namespace {

// ---- other enterprises' server names (28, 58, 67) ----------------------------------

class serverNames : public handlerFixture {
 protected:
  // names and asked are static and outlive a single test, so they are reset here. Otherwise the
  // counts of questions would depend on the order of the tests.
  void SetUp() override {
    handlerFixture::SetUp();
    scriptLookup::names.clear();
    scriptLookup::asked = 0;
    client.keepRecords = true;
  }
  // The server name that command 28 answers for user.
  std::string nameOf(int64 user) {
    client.clearAnswers();
    auto* req = static_cast<req_getUserFromID*>(
        static_cast<_sdkcmd_base*>(g_cmdData_func(logic_cmd_getUser, true)));
    req->userid = user;
    innerMsg msg;
    msg.pData = req;
    msg.len = g_cmdData_size(logic_cmd_getUser, true);
    logic()->passThrough<scriptedRow<passRow_cmd_get_user>>(&msg, static_cast<int>(msg.size()),
                                                            false);
    g_cmdData_free(logic_cmd_getUser, req, true);
    // A missing answer gets a text of its own, because an empty server name is a valid result that
    // the tests expect.
    if (client.kept.empty()) return "<no answer>";
    return static_cast<resp_getUserFromID*>(static_cast<_sdkcmd_base*>(client.kept[0].second))
        ->user.srvName;
  }
};

// The enterprise number stands above the low 24 bits: 5 * 16777216 + 100001 = 83986081. Both users
// share the low part 100001, so a cache keyed by that part alone would mix them up. The shift is
// done in int64 to leave room for larger numbers.
const int64 kEastUser = (int64{5} << 24) + 100001;
const int64 kWestUser = (int64{7} << 24) + 100001;

TEST_F(serverNames, AreAskedOncePerEnterpriseAndCached) {
  client.interworking = true;
  scriptLookup::names[5] = "east";
  EXPECT_EQ(nameOf(kEastUser), "east");
  EXPECT_EQ(nameOf(kEastUser), "east");
  EXPECT_EQ(scriptLookup::asked, 1);
  // An enterprise the server does not know: nothing is filled or cached.
  EXPECT_EQ(nameOf(kWestUser), "");
  EXPECT_EQ(nameOf(kWestUser), "");
  // One question for enterprise 5, whose second lookup came from the cache, plus two for
  // enterprise 7, whose failed lookup was not remembered: 1 + 2 = 3.
  EXPECT_EQ(scriptLookup::asked, 3);
}

TEST_F(serverNames, AreNotAskedForTheOwnEnterpriseOrWithoutInterworking) {
  scriptLookup::names[5] = "east";
  // Interworking is still off here, so the name stays empty although the script knows enterprise
  // 5.
  EXPECT_EQ(nameOf(kEastUser), "");
  client.interworking = true;
  // 100002 is below 16777216, so its enterprise part is 0. Such an id counts as the own enterprise
  // and causes no question even with interworking on.
  EXPECT_EQ(nameOf(100002), "");
  EXPECT_EQ(scriptLookup::asked, 0);
}

}  // namespace

}  // namespace logictest

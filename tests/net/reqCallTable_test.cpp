// The remote-call table: every routed command reaches the local server as
// the expected method with the expected number of arguments, and the
// server's result code becomes the last code as the row's handling says;
// numbers without a route answer false without traffic.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "cmd/serverParams.h"
#include "core/errCode.h"
#include "net/netServerTest.h"
#include "net/reqCallTable.h"
#include "net/ticketParams.h"

namespace imtest {
namespace {

using namespace com::yox::im::ap;
using imsdk::rowHandling;

// What the last code is after a completed call whose result carries code.
enum class lastIs { code, zero };

// One row of the expected side of the table: which call a command number must produce and what
// must remain afterwards. The record types are hidden inside send, so rows for different request
// and result structures fit in one vector and one loop can run them.
struct expectRow {
  unsigned short cmd;
  // Used both to script the server's answer and to compare with the logged call, so it must match
  // the service's spelling exactly, as in "regiestry1" for 15 or "OperateBuddy" for 8.
  const char* method;  // as the server sees it
  // Counts the fields of the call, not of the request record: one st_ record is spread over
  // several arguments. Commands 121 and 122 take the same record type, st_setUserSetting, yet send
  // 3 and 2 arguments.
  int args;            // argument fields of the call
  // With code, the number in the result record is also the last code. With zero, the two differ:
  // command 93 scripted with 7093 returns 7093 in its record while the last code is 0.
  lastIs last;
  // Sends cmd with default records through the manager; the answer, and
  // the result's code in *code.
  std::function<bool(imsdk::netMgr&, unsigned short, int32_t*)> send;
};

// Builds one row and keeps Req and Res in a lambda that captures nothing; number, manager and code
// pointer arrive at call time. The number is a run-time value, so the compiler cannot check that
// the two types belong to it. Whoever adds a row must pick the records that the command's handler
// works on.
template <class Req, class Res>
expectRow expect(unsigned short cmd, const char* method, int args,
                 lastIs last = lastIs::code) {
  return {cmd, method, args, last, [](imsdk::netMgr& net, unsigned short c, int32_t* code) {
            // Value-initialised, so plain types start at zero as well. The rows for 173 and 175
            // use int as a placeholder request, since those methods take no arguments.
            Req req{};
            Res res{};
            const bool ok = net.sendRequst(c, &req, &res);
            *code = res.code;
            return ok;
          }};
}

// The 128 commands that can be sent with default records and answer with a structure that has a
// code field. Commands 14 and 97 call no server method and 84 answers with a plain number, so
// those three have tests of their own. A new route needs a row here, and the total of 131 in the
// row count test has to grow with it.
const std::vector<expectRow>& expectedRows() {
  using ST = SessionTicket;
  using CDR = CommonDataResult;
  // Built on first use and shared by the tests that walk it, hence const. The order matters to the
  // last code check: 2 runs after 1 and 93 after 92, both of which leave a nonzero last code, so
  // the 0 expected next cannot be a leftover.
  static const std::vector<expectRow> rows = {
      expect<LoginParam, LoginResult>(1, "login_im", 1),
      expect<ST, CDR>(2, "logout", 1, lastIs::zero),
      expect<ST, Timestamp>(3, "getAllTimeStamp", 1),
      expect<ST, GetMyselfResult>(4, "getMyself", 1),
      expect<st_setMyselfParam, CDR>(5, "setMyself", 2),
      expect<st_getBuddyParam, GetBuddyResult>(6, "getBuddy", 2),
      expect<st_getUserParam, GetUserResult>(7, "getUser", 2),
      expect<st_operateBuddyParam, CDR>(8, "OperateBuddy", 2),
      expect<ST, GetBuddyOnlineResult>(9, "getBuddyOnline", 1),
      expect<st_updateOnlineState, CDR>(10, "updateOnlineState", 2),
      expect<st_verifyImage, GetVerifyResult>(11, "verifyImage", 2),
      expect<st_verifyImage_string, GetVerifyResult>(12, "verifyImageForLogin_im", 2),
      expect<st_postContact, PostContactResult>(13, "postContact", 2),
      expect<Registry1Param, Registry1Result>(15, "regiestry1", 1),
      expect<Registry2Param, CDR>(16, "regiestry2", 1),
      expect<Registry3Param, Registry3Result>(17, "regiestry3", 1),
      expect<Registry1Param, Registry1Result>(18, "resetPwd1", 1),
      expect<Registry2Param, CDR>(19, "resetPwd2", 1),
      expect<Registry3Param, Registry3Result>(20, "resetPwd3", 1),
      expect<st_changePwd, CDR>(21, "changePwd", 2),
      expect<st_simpleSearchBuddy, SearchResult>(22, "simpleSearchBuddy", 2),
      expect<st_addBuddyRequest, CDR>(24, "addBuddyRequest", 2),
      expect<st_addBuddyResponse, CDR>(25, "addBuddyResponse", 2),
      expect<ST, BuddyVerifyBoxResult>(26, "getBuddyReqVerifyBox", 1),
      expect<ST, BuddyVerifyBoxResult>(27, "getBuddyRespVerifyBox", 1),
      expect<st_buddyRespVerifyBoxForRead, CDR>(28, "buddyRespVerifyBoxForRead", 2),
      expect<st_buddyReqVerifyBoxForRead, CDR>(29, "buddyReqVerifyBoxForRead", 2),
      expect<st_sendMessage, SendMessageResult>(30, "sendMessage", 2),
      expect<st_transferMessage, TransferMessageResult>(31, "transferMessage", 3),
      expect<st_setMessageForRead, CDR>(32, "setMessageForRead", 3),
      expect<st_getAllMessageCursors2, AllMessageCursorResult>(34, "getAllMessageCursors2", 2),
      expect<st_getMessages, MessageStorageResult>(35, "getMessages", 4),
      expect<ST, GetGroupResult>(38, "getGroups", 1),
      expect<ST, CreateGroupConditionResult>(39, "canCreateGroupNum", 1),
      expect<st_addGroup, CDR>(40, "addGroup", 2),
      expect<st_updateGroupInfo, CDR>(41, "updateGroupInfo", 2),
      expect<st_deleteGroup, CDR>(42, "deleteGroup", 2),
      expect<st_getGroupInfo, GroupInfoResult>(43, "getGroupInfo", 2),
      expect<st_activeGroup, CDR>(44, "activeGroup", 2),
      expect<st_transferGroup, TransferGroupResult>(45, "transferGroup", 3),
      expect<st_updateGroupSet, CDR>(46, "updateGroupSet", 3),
      expect<st_getGroupSet, GroupSetResult>(47, "getGroupSet", 2),
      expect<st_getGroupPages, CommonListResult>(48, "getGroupPages", 2),
      expect<st_getGroupMembers, GroupMembersResult>(49, "getGroupMembers", 3),
      expect<st_getGroupMemberInfo, GroupMemberInfoResult>(50, "getGroupMemberInfo", 3),
      expect<st_updateGroupMemberInfo, CDR>(51, "updateGroupMemberInfo", 2),
      expect<st_removeGroupMembers, RemoveGroupMemberResult>(52, "removeGroupMembers", 3),
      expect<st_quitGroup, CDR>(53, "quitGroup", 2),
      expect<st_setShieldGroupMessage, CDR>(54, "setShieldGroupMessage", 3),
      expect<st_groupInviteRequest, GroupInviteRequestResult>(55, "groupInviteRequest", 2),
      expect<st_groupVerifyRequest, CDR>(56, "groupVerifyRequest", 2),
      expect<st_groupInviteResponse, GroupInviteResponseResult>(57, "groupInviteResponse", 2),
      expect<st_groupVerifyResponse, GroupVerifyResponseResult>(58, "groupVerifyResponse", 2),
      expect<st_groupResponseForRead, CDR>(59, "groupResponseForRead", 2),
      expect<st_groupRequestForRead, GroupRequestForReadResult>(60, "groupRequestForRead", 3),
      expect<st_getGroupRequestForUserID, GroupRequestResult>(61, "getGroupRequestForUserID",
                                                              2),
      expect<ST, GroupResponseResult>(62, "getGroupResponseForUserID", 1),
      expect<ST, GetEnterpriseResult>(63, "getEnterpriseListByUser", 1),
      expect<st_getVisibleOrgUsers, OrgUserAndChildNodes>(64, "get_visible_org_users", 3),
      expect<st_queryEnterpriseUserlist, QueryEnUserListResult>(
          65, "query_enterprise_userlist", 2),
      expect<st_enterpriseID, CommonMapResult>(66, "getEntOrgsTimestamp", 2),
      expect<st_enterpriseID, GetEntAppResult>(67, "getEntApp", 2),
      expect<st_getAppInfo, GetAppInfoResult>(68, "getAppInfo", 2),
      expect<st_pushMsgToApp, CDR>(69, "pushMsgToApp", 3),
      expect<st_operPushMsg, SendMessageResult>(77, "operPushMsg", 3),
      expect<st_getPushMsgCursor, GetPushMsgCursorResult>(78, "getPushMsgCursor", 3),
      expect<st_getPushMsgs, GetPushMsgsResult>(79, "getPushMsgs", 3),
      expect<st_updatePushMsgCursor, CDR>(80, "updatePushMsgCursor", 3),
      expect<ST, CDR>(81, "getHaveNewOfNews", 1),
      expect<ST, CDR>(82, "getClientKey", 1),
      expect<st_getMembersOnline, GetBuddyOnlineResult>(83, "getMembersOnline", 2),
      expect<st_viewBurnMessage, CDR>(85, "viewBurnMessage", 3),
      expect<st_reportPluginStatus, CDR>(86, "reportPluginStatus", 2),
      expect<st_receiveNotice, CDR>(87, "setupReceiveNotice", 2),
      expect<st_receiveNotice, CDR>(88, "getIosReceiveNoticeSettings", 2),
      expect<st_setHiddenAccountNew, HiddenPWDResult>(89, "setHiddenAccountNew", 3),
      expect<st_setHiddenAccountNew, HiddenPWDResult>(90, "deleteHiddenAccountNew", 3),
      expect<ST, HiddenPWDResult>(91, "getHiddenAccountNew", 1),
      expect<st_verifyHiddenInfo, HiddenPWDResult>(92, "verifyHiddenInfo", 2),
      expect<st_resetHiddenPWD, CDR>(93, "resetHiddenPWD", 3, lastIs::zero),
      expect<st_iosSetOnlineType, CDR>(94, "iosSetOnlineType", 2, lastIs::zero),
      expect<st_setIosDeviceToken, CDR>(95, "setIosDeviceToken", 2),
      expect<st_qOnlineS, OnlineRet>(96, "qOnlineS", 2),
      expect<st_deleteDelayMsg, CDR>(104, "deleteDelayMsg", 2),
      expect<st_updateDelayMsg, CDR>(105, "updateDelayMsg", 2),
      expect<st_addGroupMember, AddGroupMemberResult>(106, "addGroupMember", 2),
      expect<st_addGroupMember, AddGroupMemberResult>(107, "inviteAddGroupMembers", 2),
      expect<st_authenticationUserInfo, AuthenticationResult>(110, "authenticationUserInfo",
                                                              2),
      expect<st_authenticationVerifyMessage, CDR>(111, "authenticationVerifyMessage", 2),
      expect<st_userAccountOperation, CDR>(112, "userAccountOperation", 2),
      expect<st_deleteGroupFile, CDR>(115, "deleteGroupFile", 3),
      expect<st_batchDeleteGroupFile, CDR>(116, "batchDeleteGroupFile", 3),
      expect<st_getGroupFiles, GroupFileQueryResult>(117, "getGroupFiles", 3),
      expect<st_getAllGroupFilePagesTimestamp, CommonListResult>(
          118, "getAllGroupFilePagesTimestamp", 2),
      expect<st_setLimitHistoryMessage, CDR>(119, "setLimitHistoryMessage", 2),
      expect<ST, CDR>(120, "clearUserMessage", 1),
      expect<st_setUserSetting, CDR>(121, "setUserSetting", 3),
      expect<st_setUserSetting, CDR>(122, "getUserSetting", 2),
      expect<st_addToBWlist, CDR>(123, "batch_add_list", 3),
      expect<st_removeFromBWlist, CDR>(124, "clearBlacklist", 1),  // the list is empty
      expect<ST, CDR>(125, "clearBlacklist", 1),
      expect<ST, CommonListResult>(126, "getBlacklist", 1),
      expect<st_setNoDisturbMode, CDR>(127, "setNoDisturbMode", 2),
      expect<ST, CommonSettingServerResult>(128, "getNoDisturbMode", 1),
      expect<st_updateShareOption, CDR>(129, "updateShareOption", 2),
      expect<st_getShareOptions, CommonListResult>(130, "getShareOptions", 2),
      expect<st_setUserToTargetSwitch, CDR>(131, "setUserToTargetSwitch", 2),
      expect<st_getUserToTargetSwitch, CommonSettingServerResult>(132, "getUserToTargetSwitch",
                                                                  3),
      expect<st_setPersonDataSwitch, CDR>(133, "setPersonDataSwitch", 2),
      expect<st_getPersonDataSwitch, CommonSettingServerResult>(134, "getPersonDataSwitch", 2),
      expect<st_setPersonDefinition, CDR>(135, "setPersonDefinition", 2),
      expect<st_getPersonDefinition, GetPersonDefinitionResult>(136, "getPersonDefinition", 2),
      expect<st_setIosNotReadMsgCount, CDR>(137, "setIosNotReadMsgCount", 2),
      expect<ST, InterWorkingGetGroupResult>(138, "getAllOutterGroups", 1),
      expect<ST, InterWorkingGroupTimestamps>(139, "getAllOutterGroupsTimestamps", 1),
      expect<ST, OutSideGroupNoticeResult>(140, "getOutsideGroupNoticeForUnread", 1),
      expect<st_setOutsideGroupNoticeForRead, CDR>(141, "setOutsideGroupNoticeForRead", 2),
      expect<st_getEnterpriseImages, EnterpriseImagelResult>(142, "getEnterpriseImages", 2),
      expect<st_editUserGroupImage, CDR>(143, "editUserGroupImage", 3),
      expect<st_getUserGroupImage, CDR>(144, "getUserGroupImage", 2),
      expect<int, PasswordStipulate>(173, "get_password_stipulate", 0),
      expect<int, CDR>(175, "getServerTime", 0),
      expect<st_getUrlInfo, WebUrlInfoResult>(176, "get_weburl_info", 2),
      expect<st_faceToFaceJoin, LBSRet>(177, "qLBSS", 2),
      expect<st_multiOpSTParam, MultiOpSTRet>(178, "MultiOperateWithST", 2),
      expect<st_enDParam, EnDRet>(179, "qEnDS", 2),
      expect<st_pltFParam, PltFRet>(185, "qPltFS", 2),
      expect<st_EmotParam, EmotRet>(186, "qEmotS", 2),
  };
  return rows;
}

// The numbers that have a name but no route to the server.
std::vector<unsigned> unroutedNumbers() {
  // Single numbers first, then the closed ranges below, 55 in all. The last four here lie above
  // 186, the highest routed number, and 65535 is the largest value an unsigned short holds, so the
  // casts in the tests change none of them.
  std::vector<unsigned> n = {23,  33,  36,  37,  108, 109,  113,
                             114, 183, 184, 187, 200, 1000, 65535};
  for (unsigned c = 70; c <= 76; c++) n.push_back(c);
  for (unsigned c = 98; c <= 103; c++) n.push_back(c);
  for (unsigned c = 145; c <= 170; c++) n.push_back(c);
  n.push_back(181);
  n.push_back(182);
  return n;
}

// Compares both directions. Finding each expected number while the table has exactly as many rows
// as there are expected numbers leaves no room for a second row of the same number or for a row
// nobody expects.
TEST(reqCallTableRows, EveryRoutedNumberHasOneRowAndNoOtherNumberHasOne) {
  std::set<unsigned> routed;
  // A set, so a number entered twice in expectedRows() counts once and the total below comes out
  // short of 131.
  for (const expectRow& e : expectedRows()) routed.insert(e.cmd);
  routed.insert(14);  // served without a remote call
  routed.insert(84);  // the pending-notification count
  routed.insert(97);
  EXPECT_EQ(routed.size(), 131u);  // the 130 rows and the link preview (176)
  // The distance between the two ends is the number of rows, duplicates included, which a lookup
  // by number alone would not reveal.
  EXPECT_EQ(static_cast<size_t>(imsdk::callRowsEnd() - imsdk::callRowsBegin()), routed.size());
  for (unsigned cmd : routed)
    EXPECT_NE(imsdk::findCallRow(static_cast<unsigned short>(cmd)), nullptr) << cmd;
  for (unsigned cmd : unroutedNumbers())
    EXPECT_EQ(imsdk::findCallRow(static_cast<unsigned short>(cmd)), nullptr) << cmd;
  // The gaps that unroutedNumbers() leaves out. With them 0 to 186 is covered completely: 131
  // routed, 51 from the list and these 5 make 187. They are only looked up here; the traffic test
  // sends just the numbers of the list.
  for (unsigned cmd : {0u, 171u, 172u, 174u, 180u})
    EXPECT_EQ(imsdk::findCallRow(static_cast<unsigned short>(cmd)), nullptr) << cmd;
}

// Pins the trace text, the tag and the handling class for a sample of rows. The texts do not
// follow from the method names, as with 173, which calls get_password_stipulate but is traced as
// on_getPwRule, so they have to be written out.
TEST(reqCallTableRows, TraceTextsAndHandlingClassesAsPublished) {
  struct traced {
    unsigned short cmd;
    const char* trace;
    const char* tag;
    rowHandling how;
  };
  const traced cases[] = {
      {1, "on_login", "auth", rowHandling::login},
      {2, "on_logout", "auth", rowHandling::logout},
      {3, "on_getAllTimeStamp", "timestamp", rowHandling::D},
      {10, "on_updateOnlineState", "user", rowHandling::keepOnTransport},
      {14, "on_getRecommendContact", "buddy", rowHandling::noMethod},
      {30, "on_sendMessage", "chat", rowHandling::chat},
      {84, "on_getNotifyMsgSize", "chat", rowHandling::notifySize},
      {93, "on_resetHiddenPWD", "buddy", rowHandling::C},
      {94, "on_iosSetOnlineType", "other", rowHandling::C},
      {96, "on_qOnlineS", "other", rowHandling::B},
      {97, "on_reportErrorLog", "other", rowHandling::noMethod},
      {116, "on_batchDeleteGroupFile", "fileInfo", rowHandling::standard},
      {126, "on_getBlacklist", "user", rowHandling::standard},
      {173, "on_getPwRule", "user", rowHandling::D},
      {175, "on_serverTime", "other", rowHandling::B},
      {176, "on_getUrlInfo", "other", rowHandling::standard},
      {178, "on_bindEmailOrPhoneNumber1", "user", rowHandling::B},
      {185, "on_querymarketApplication", "ent", rowHandling::B},
      {186, "on_querymarketEmoticon", "ent", rowHandling::B},
  };
  for (const traced& c : cases) {
    const imsdk::callRow* row = imsdk::findCallRow(c.cmd);
    // Fatal, because the next lines read through the pointer; the comparisons after it are not, so
    // one run reports all differing fields.
    ASSERT_NE(row, nullptr) << c.cmd;
    EXPECT_STREQ(row->trace, c.trace) << c.cmd;
    EXPECT_STREQ(row->tag, c.tag) << c.cmd;
    EXPECT_EQ(row->how, c.how) << c.cmd;
  }
  // For these rows only the handling class is compared, without trace text or tag.
  for (unsigned cmd = 4; cmd <= 9; cmd++)
    EXPECT_EQ(imsdk::findCallRow(cmd)->how, rowHandling::D) << cmd;
  for (unsigned cmd : {177u, 179u})
    EXPECT_EQ(imsdk::findCallRow(cmd)->how, rowHandling::B) << cmd;
}

class reqCallTableTest : public netServerTest {};

// Runs the whole table over one manager and one server, so the last code left by a row is still
// there when the next one starts.
TEST_F(reqCallTableTest, EveryRowCallsItsMethodAndCopiesTheCodeAsItsHandlingSays) {
  // Without it the manager refuses each of these commands and nothing reaches the server.
  ASSERT_TRUE(preLogin());
  for (const expectRow& e : expectedRows()) {
    SCOPED_TRACE(e.method + std::string(" for ") + std::to_string(e.cmd));
    // Different for each command, 7001 for 1 up to 7186 for 186, so a code left over from an
    // earlier row cannot pass for this one's. It also tells 124 and 125 apart, which both call
    // clearBlacklist.
    const int32_t scripted = 7000 + e.cmd;
    server.script().code(e.method, scripted);
    // Leaves only this row's traffic in the log, so the size check below means exactly one remote
    // call per command.
    server.log().clear();
    int32_t code = 0;
    // A fatal check inside the loop: the first command that fails here ends the test and the rows
    // after it are not run. The scoped trace names the method and number.
    ASSERT_TRUE(e.send(net, e.cmd, &code));
    EXPECT_EQ(code, scripted);
    const std::vector<callRecord> calls = server.log().calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, e.method);
    EXPECT_EQ(argCount(calls[0]), e.args);
    // The record must hold the scripted code in both cases; only the manager's last code depends
    // on the row.
    EXPECT_EQ(net.getlastNetSuccCode(), e.last == lastIs::code ? scripted : 0);
    const imsdk::callRow* row = imsdk::findCallRow(e.cmd);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(client.logged(row->trace));
  }
}

// True here means that the command was handled, not that it succeeded: the outcome is in the
// result's code, which is filled in locally while the server sees no call.
TEST_F(reqCallTableTest, RowsWithoutAServerMethodSendNothingAndAnswerNotAchieved) {
  ASSERT_TRUE(preLogin());
  server.log().clear();
  for (unsigned short cmd : {14, 97}) {
    st_reportErrorLog request;
    CommonDataResult result;
    result.code = 0;
    EXPECT_TRUE(net.sendRequst(cmd, &request, &result)) << cmd;
    EXPECT_EQ(result.code, imsdk::err_sdk_noAchieve) << cmd;
  }
  EXPECT_EQ(serviceCalls(), 0u);
}

// Command 84 writes a bare int64 instead of a result structure, so the number the server is
// scripted to return is the count itself, and the last code has to be derived from it.
TEST_F(reqCallTableTest, PendingCountIsTheResultAndMinusOneMeansTheSessionIsLost) {
  ASSERT_TRUE(preLogin());
  const SessionTicket st = signIn();
  st_getNotifyMsgSize request;
  request.sessionID = st.sessionID;
  request.ticket = st.ticket;
  // A starting value the server does not return, so the 0 below must have been written by the
  // call.
  int64 count = 99;
  ASSERT_TRUE(net.sendRequst(84, &request, &count));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(net.getlastNetSuccCode(), 0);
  const auto calls = server.log().calls("getNotifyMsgSize");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(argCount(calls[0]), 3);

  // The caller still gets true and the raw -1; the lost session shows only in the last code.
  server.script().code("getNotifyMsgSize", -1);
  ASSERT_TRUE(net.sendRequst(84, &request, &count));
  EXPECT_EQ(count, -1);
  EXPECT_EQ(net.getlastNetSuccCode(), imsdk::err_sessionLost);

  // A positive count is not taken for an error code, and the last code returns to 0, so the lost
  // session of the previous call does not stick.
  server.script().code("getNotifyMsgSize", 3);
  ASSERT_TRUE(net.sendRequst(84, &request, &count));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(net.getlastNetSuccCode(), 0);
}

// One command, two server methods, chosen by whether memList is empty: the first request clears
// the list, the second sends 5 and 6 for removal.
TEST_F(reqCallTableTest, RemovingAnEmptyListClearsTheBlackListAndAFullOneRemovesItsMembers) {
  ASSERT_TRUE(preLogin());
  st_removeFromBWlist request;
  CommonDataResult result;
  ASSERT_TRUE(net.sendRequst(124, &request, &result));
  request.memList = {5, 6};
  ASSERT_TRUE(net.sendRequst(124, &request, &result));
  // Compares names and order together. The log was not cleared after the pre-login, so a call
  // recorded there would fail this too.
  EXPECT_EQ(server.log().names(),
            (std::vector<std::string>{"clearBlacklist", "batch_remove_list"}));
  const auto removed =
      server.log().calls("batch_remove_list")[0].args<APService_batch_remove_list_args>();
  EXPECT_EQ(removed.targetUserIDList, (std::vector<int64_t>{5, 6}));
}

// The null request shows that the row does not read the record; the table test passes an int for
// the same command.
TEST_F(reqCallTableTest, PasswordRuleIgnoresTheRequestRecordAndSendsNoArgument) {
  ASSERT_TRUE(preLogin());
  PasswordStipulate result;
  ASSERT_TRUE(net.sendRequst(173, nullptr, &result));
  const auto calls = server.log().calls("get_password_stipulate");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(argCount(calls[0]), 0);
}

TEST_F(reqCallTableTest, LinkPreviewReachesTheServerWithTicketAndAddress) {
  ASSERT_TRUE(preLogin());
  st_getUrlInfo request;
  // Thrift's setter also marks an optional field as present; one that is merely assigned would be
  // left out when the structure is written.
  request.st.__set_sessionID(42);
  request.url = "https://example.test/page";
  WebUrlInfoResult result;
  ASSERT_TRUE(net.sendRequst(176, &request, &result));
  const auto calls = server.log().calls("get_weburl_info");
  ASSERT_EQ(calls.size(), 1u);
  // Decoded from the recorded call, so the values compared are those that crossed the connection,
  // not the ones in the request.
  const auto args = calls[0].args<APService_get_weburl_info_args>();
  EXPECT_EQ(args.st.sessionID, 42);
  EXPECT_EQ(args.url, "https://example.test/page");
}

TEST_F(reqCallTableTest, UnroutedNumbersAnswerFalseWithoutTrafficAndKeepTheLastCode) {
  ASSERT_TRUE(preLogin());
  // Gives the last code a recognisable value through a routed command first. If it were still 0,
  // the loop could not tell an untouched code from one reset to 0.
  server.script().code("getClientKey", 4321);
  SessionTicket st;
  CommonDataResult key;
  ASSERT_TRUE(net.sendRequst(82, &st, &key));
  ASSERT_EQ(net.getlastNetSuccCode(), 4321);
  // Drops the getClientKey call, so the count at the end covers the unrouted numbers alone.
  server.log().clear();
  for (unsigned cmd : unroutedNumbers()) {
    CommonDataResult result;
    // Differs from both 0 and 4321, so either a cleared record or one filled with the last code
    // would be noticed.
    result.code = 55;
    EXPECT_FALSE(net.sendRequst(static_cast<unsigned short>(cmd), &st, &result)) << cmd;
    EXPECT_EQ(result.code, 55) << cmd;
    EXPECT_EQ(net.getlastNetSuccCode(), 4321) << cmd;
  }
  EXPECT_EQ(serviceCalls(), 0u);
}

// No preLogin() here, on purpose. The same rows that succeed in the table test must answer false,
// leave their result alone and reach no server method.
TEST_F(reqCallTableTest, BeforeAPreLoginEveryCommandButZeroIsRefusedWithoutTraffic) {
  for (const expectRow& e : expectedRows()) {
    int32_t code = 0;
    EXPECT_FALSE(e.send(net, e.cmd, &code)) << e.cmd;
    EXPECT_EQ(code, 0) << e.cmd;  // the result record is untouched
  }
  CommonDataResult result;
  result.code = 55;
  // These two are answered locally after a pre-login, yet the refusal applies to them as well: the
  // code stays 55 instead of becoming err_sdk_noAchieve.
  for (unsigned short cmd : {14, 97}) {
    EXPECT_FALSE(net.sendRequst(cmd, nullptr, &result)) << cmd;
    EXPECT_EQ(result.code, 55);
  }
  EXPECT_EQ(serviceCalls(), 0u);
  // One log line per refused command: 128 from the table and 2 for 14 and 97, 130 together.
  EXPECT_EQ(client.loggedCount("请先进行预登录"), expectedRows().size() + 2);
}

}  // namespace
}  // namespace imtest

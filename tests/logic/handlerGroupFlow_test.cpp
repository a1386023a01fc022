// The group member list (65) with its refresh (165) and member head-image
// checks (169), the file lists (84) of groups and users, and the local
// message search and import (121, 122, 132), with scripted feature classes
// behind the real channels.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/errCode.h"
#include "handlerSupport.h"
#include "support/sessionAt.h"

namespace logictest {

namespace {

// Group ids here start above 0x800000 (8388608), while the user id 100123 lies below it. The file
// list tests depend on this, as the same command serves both kinds of target.
const int64 kGroupA = 0x800001;
const int64 kGroupB = 0x800002;
const int64 kUserPeer = 100123;

// Group members as the store and the server hold them.
struct fakeGroups {
  explicit fakeGroups(IlogicMgr*) {}
  int get_GroupMemList(int64 groupID, void* response) {
    auto* resp = static_cast<resp_getGroupMemList*>(static_cast<_sdkcmd_base*>(response));
    resp->groupID = groupID;
    // A group that was not stored gets an empty entry from the map and so an empty list, still
    // reported with 1. The synchronisation test uses this for kGroupB.
    for (int64 id : stored[groupID]) {
      st_tinyGroupMemberBean m;
      m.userid = id;
      resp->_vt.push_back(m);
    }
    return 1;
  }
  // Counts every attempt, also a failed one. Success copies the server's members into the store,
  // so the next get_GroupMemList shows them. Failure leaves the store as it was.
  bool getGroupMemListFromNet(int64 groupID) {
    fetched++;
    if (!serverUp) return false;
    stored[groupID] = server[groupID];
    return true;
  }
  static std::map<int64, std::vector<int64>> stored;
  static std::map<int64, std::vector<int64>> server;
  static bool serverUp;
  static int fetched;
};
std::map<int64, std::vector<int64>> fakeGroups::stored;
std::map<int64, std::vector<int64>> fakeGroups::server;
bool fakeGroups::serverUp = true;
int fakeGroups::fetched = 0;

// File lists, searches and the import as scripted by g_op.
struct fakeChat {
  explicit fakeChat(IlogicMgr*) {}
  bool getFileList(void*, void* response) { return run("user", response); }
  bool getGroupFileList(void*, void* response) { return run("group", response); }
  bool msgGlobalSearch(void* request, void* response) {
    // Recorded as the handler passes it on, so a test sees the key after trimming.
    key = static_cast<req_msgGlobalSearch*>(request)->key;
    return run("global", response);
  }
  bool msgDetailSearch(void* request, void* response) {
    key = static_cast<req_msgDetailSearch*>(request)->key;
    return run("detail", response);
  }
  // The operation has no return value, so g_op.ok is lost here and the handler can judge the
  // import just by the code left in the response.
  void msgImport(void*, void* response) { run("import", response); }
  // Common end of the operations: it notes which one ran, leaves the scripted code in the response
  // and returns the scripted success. The label is what tells a user's file list from a group's.
  bool run(const char* what, void* response) {
    g_op.calls++;
    ran = what;
    setCodeOf(response, g_op.code);
    return g_op.ok;
  }
  static std::string ran;
  static std::string key;
};
std::string fakeChat::ran;
std::string fakeChat::key;

class groupFlow : public handlerFixture {
 protected:
  // The fakes keep their state in statics shared by all tests, so every test begins with empty
  // stores, a reachable server and no fetches counted.
  void SetUp() override {
    handlerFixture::SetUp();
    fakeGroups::stored.clear();
    fakeGroups::server.clear();
    fakeGroups::serverUp = true;
    fakeGroups::fetched = 0;
    fakeChat::ran.clear();
    fakeChat::key.clear();
  }
  void askMembers(int64 groupID, long long localID) {
    // Moves the clock on by one second, so repeated requests in a test do not come at the same
    // moment. Tests that depend on time must count this step.
    clockOffset::advance(1000);
    auto* req = static_cast<req_groupCommonData*>(
        static_cast<_sdkcmd_base*>(g_cmdData_func(logic_cmd_getGroupMemList, true)));
    req->groupid = groupID;
    req->localID = localID;
    innerMsg msg;
    msg.pData = req;
    msg.len = g_cmdData_size(logic_cmd_getGroupMemList, true);
    // Goes the host's way, through sendtoRequest. Unlike with a direct handler call, the test does
    // not free the record afterwards.
    client.sendtoRequest(logic_cmd_getGroupMemList, &msg, msg.size(), false, 0);
  }
  // As members the swapped slots are in place before SetUp runs and stay for the whole test. Both
  // are needed: the first handler answers from the store, the second does the refresh and reads
  // the same fake.
  slotSwap<logicMgr::cmdFunc> m_list{g_logicMgrcmdFunc[logic_cmd_getGroupMemList],
                                     &logicMgr::groupMemListWith<fakeGroups>};
  slotSwap<logicMgr::otherFunc> m_refresh{g_logicMgrotherFunc[inner_cmd_getGroupmember],
                                          &logicMgr::groupMembersFromNetWith<fakeGroups>};
};

TEST_F(groupFlow, FirstAnswerFromTheStoreSecondAfterTheRefresh) {
  fakeGroups::stored[kGroupA] = {1, 2};
  fakeGroups::server[kGroupA] = {1, 2, 3};
  client.keepRecords = true;
  askMembers(kGroupA, 650);
  ASSERT_EQ(client.kept.size(), 2u);
  auto member = [&](size_t i) {
    return static_cast<resp_getGroupMemList*>(
        static_cast<_sdkcmd_base*>(client.kept[i].second));
  };
  EXPECT_EQ(member(0)->localID, 650);
  EXPECT_EQ(member(0)->_vt.size(), 2u);
  EXPECT_EQ(member(1)->localID, 650);
  // The store held {1, 2} for the first answer. The refresh copied the server's {1, 2, 3} into it,
  // so the second answer, under the same localID, has three members.
  EXPECT_EQ(member(1)->_vt.size(), 3u);
  EXPECT_EQ(fakeGroups::fetched, 1);
  EXPECT_EQ(otherRuns(inner_cmd_updateGMHead), 1u);

  // Refreshed in this session: later lists come from the store alone.
  askMembers(kGroupA, 651);
  // The answers add up over both requests: two for the first, one for the second.
  EXPECT_EQ(answersOf(logic_cmd_getGroupMemList).size(), 3u);
  EXPECT_EQ(fakeGroups::fetched, 1);
}

TEST_F(groupFlow, AFailedRefreshAnswersOnceAndIsTriedAgain) {
  fakeGroups::stored[kGroupA] = {1};
  fakeGroups::serverUp = false;
  askMembers(kGroupA, 1);
  EXPECT_EQ(answersOf(logic_cmd_getGroupMemList).size(), 1u);
  EXPECT_EQ(client.logged("update group memeber failed " + std::to_string(kGroupA)), 1u);
  fakeGroups::serverUp = true;
  askMembers(kGroupA, 2);
  // One answer from the failed round and two from this one, from the store and after the refresh.
  // A failure does not mark the group as refreshed, which is why the second fetch happens.
  EXPECT_EQ(answersOf(logic_cmd_getGroupMemList).size(), 3u);
  EXPECT_EQ(fakeGroups::fetched, 2);
}

TEST_F(groupFlow, WhileLoggingInOnlyTheStoreAnswers) {
  client.setNetStat(enetState_loging);
  askMembers(kGroupA, 3);
  // The state is put back before the checks, so a failing check cannot leave the client logging
  // in.
  client.setNetStat(enetState_Worker);
  EXPECT_EQ(answersOf(logic_cmd_getGroupMemList).size(), 1u);
  EXPECT_EQ(fakeGroups::fetched, 0);
  EXPECT_EQ(otherRuns(inner_cmd_updateGMHead), 0u);
}

TEST_F(groupFlow, DuringTheSynchronisationOnlyGroupsWithoutMembersGoOn) {
  imtest::syncBegins(logic()->state());
  fakeGroups::stored[kGroupA] = {1};
  askMembers(kGroupA, 4);
  EXPECT_EQ(fakeGroups::fetched, 0);
  EXPECT_EQ(otherRuns(inner_cmd_updateGMHead), 0u);
  // Nothing is stored for kGroupB, so its list would stay empty until the synchronisation ends. It
  // is therefore fetched at once, while kGroupA with one stored member has to wait.
  askMembers(kGroupB, 5);
  EXPECT_EQ(fakeGroups::fetched, 1);
  EXPECT_EQ(otherRuns(inner_cmd_updateGMHead), 1u);
  // Ends the synchronisation begun above, naming the current sign-in, so that the state is not
  // left in the middle of an update.
  logic()->endUpdate(logic()->state().now().signIn);
}

TEST_F(groupFlow, HeadChecksAreQueuedOncePerGroupPer30Seconds) {
  logic()->checkGMHead(kGroupA);
  logic()->checkGMHead(kGroupA);
  EXPECT_EQ(otherRuns(inner_cmd_updateGMHead), 1u);
  // The check for kGroupB replaces the remembered kGroupA, so kGroupA is queued again without any
  // wait: 1 + 1 + 1 = 3. The 30 seconds hold back just a repeat of the group checked last.
  logic()->checkGMHead(kGroupB);
  logic()->checkGMHead(kGroupA);
  EXPECT_EQ(otherRuns(inner_cmd_updateGMHead), 3u);
  // The clock also moves on its own while the test runs: the margins keep
  // the checks on their side of the 30 s.
  clockOffset::advance(29000);
  logic()->checkGMHead(kGroupA);
  EXPECT_EQ(otherRuns(inner_cmd_updateGMHead), 3u);
  // 29000 + 1001 = 30001 ms since the last queued check, just past the limit, so the fourth one is
  // queued.
  clockOffset::advance(1001);
  logic()->checkGMHead(kGroupA);
  EXPECT_EQ(otherRuns(inner_cmd_updateGMHead), 4u);
}

// ---- 84 ---------------------------------------------------------------------------

class fileList : public groupFlow {
 protected:
  // One command number has an entry in both tables. The handler in the first answers for users and
  // hands groups over to the one in the second, so both must be scripted.
  slotSwap<logicMgr::cmdFunc> m_db{g_logicMgrcmdFunc[logic_cmd_getFileList],
                                   &logicMgr::fileListWith<fakeChat>};
  slotSwap<logicMgr::otherFunc> m_other{g_logicMgrotherFunc[logic_cmd_getFileList],
                                        &logicMgr::groupFileListWith<fakeChat>};
  void askFiles(int64 target, long long localID) {
    clockOffset::advance(1000);
    auto* req = static_cast<req_getFileList*>(
        static_cast<_sdkcmd_base*>(g_cmdData_func(logic_cmd_getFileList, true)));
    req->targetID = target;
    req->localID = localID;
    innerMsg msg;
    msg.pData = req;
    msg.len = g_cmdData_size(logic_cmd_getFileList, true);
    client.sendtoRequest(logic_cmd_getFileList, &msg, msg.size(), false, 0);
  }
};

TEST_F(fileList, AGroupsListIsAnsweredOnOtherWithTheOperationsCode) {
  g_op.ok = false;
  g_op.code = 1101;
  // The counter is compared as a difference, so records released earlier do not matter.
  int releasedBefore = client.released.load();
  askFiles(kGroupA, 840);
  EXPECT_EQ(fakeChat::ran, "group");
  std::vector<answer> got = client.got();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].localID, 840);
  EXPECT_EQ(got[0].code, 1101);
  EXPECT_EQ(client.logged("other_getFileList 失败"), 1u);
  // Both the host's record and the copy sent to "other" went back.
  EXPECT_EQ(client.released.load() - releasedBefore, 2);
}

TEST_F(fileList, AUsersListAnswersZeroOrMinusOne) {
  for (bool ok : {true, false}) {
    client.clearAnswers();
    g_op.ok = ok;
    // The operation's code 5 must not appear in the answer. For a user just success or failure
    // counts, giving 0 or -1, whereas a group's list passes the code on.
    g_op.code = 5;
    askFiles(kUserPeer, 841);
    EXPECT_EQ(fakeChat::ran, "user");
    std::vector<answer> got = client.got();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].localID, 841);
    EXPECT_EQ(got[0].code, ok ? 0 : -1);
  }
}

// ---- 121, 122, 132 --------------------------------------------------------------

class localSearch : public groupFlow {
 protected:
  slotSwap<logicMgr::otherFunc> m_global{g_logicMgrotherFunc[logic_cmd_msgGlobalSearch],
                                         &logicMgr::msgGlobalSearchWith<fakeChat>};
  slotSwap<logicMgr::otherFunc> m_detail{g_logicMgrotherFunc[logic_cmd_msgDetailSearch],
                                         &logicMgr::msgDetailSearchWith<fakeChat>};
  slotSwap<logicMgr::otherFunc> m_import{g_logicMgrotherFunc[logic_cmd_msgImport],
                                         &logicMgr::msgImportWith<fakeChat>};
  // Req has to be the request type that belongs to cmd: the record is made from the number, and
  // the cast to Req is not checked.
  template <class Req>
  void search(unsigned short cmd, const std::string& key, long long localID) {
    auto* req = static_cast<Req*>(static_cast<_sdkcmd_base*>(g_cmdData_func(cmd, true)));
    req->key = key;
    req->localID = localID;
    innerMsg msg;
    msg.pData = req;
    msg.len = g_cmdData_size(cmd, true);
    client.sendtoRequest(cmd, &msg, msg.size(), false, 0);
  }
};

TEST_F(localSearch, SearchesRefuseAnEmptyKeyAndTrimTheOthers) {
  struct searchCase {
    unsigned short cmd;
    const char* failLine;
  } cases[] = {{logic_cmd_msgGlobalSearch, "local message global search fail!"},
               {logic_cmd_msgDetailSearch, "local message detail search fail!"}};
  for (const searchCase& c : cases) {
    SCOPED_TRACE(c.cmd);
    auto send = [&](const std::string& key, long long id) {
      if (c.cmd == logic_cmd_msgGlobalSearch)
        search<req_msgGlobalSearch>(c.cmd, key, id);
      else
        search<req_msgDetailSearch>(c.cmd, key, id);
    };
    client.clearAnswers();
    g_op = opScript();
    send("", 1);
    EXPECT_EQ(g_op.calls, 0);
    g_op.ok = true;
    send("  hello ", 2);
    EXPECT_EQ(fakeChat::key, "hello");
    send("   ", 3);  // blanks: trimmed after the emptiness test, still searched
    EXPECT_EQ(fakeChat::key, "");
    g_op.ok = false;
    send("x", 4);
    // Four requests were sent, but the empty key was refused before the operation, so three calls
    // remain.
    EXPECT_EQ(g_op.calls, 3);
    std::vector<answer> got = answersOf(c.cmd);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(static_cast<uint32_t>(got[0].code), 0xFF000004u);
    EXPECT_EQ(got[1].code, 0);
    EXPECT_EQ(got[2].code, 0);
    EXPECT_EQ(got[3].code, -1);
    EXPECT_EQ(got[3].localID, 4);
    EXPECT_EQ(client.logged(c.failLine), 1u);
  }
}

TEST_F(localSearch, AnImportThatCouldNotWriteAnswersMinusOne) {
  // g_op.ok is not set, because the import does not return it. The scripted code alone decides the
  // answer.
  for (int code : {0, -1}) {
    client.clearAnswers();
    g_op.code = code;
    auto* req = static_cast<req_msgImport*>(
        static_cast<_sdkcmd_base*>(g_cmdData_func(logic_cmd_msgImport, true)));
    req->localID = 132;
    innerMsg msg;
    msg.pData = req;
    msg.len = g_cmdData_size(logic_cmd_msgImport, true);
    client.sendtoRequest(logic_cmd_msgImport, &msg, msg.size(), false, 0);
    std::vector<answer> got = client.got();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].localID, 132);
    EXPECT_EQ(got[0].code, code);
  }
}

}  // namespace

}  // namespace logictest

// chatLogic's file lists: the four page forms of the file table, the
// synchronisation of a group's file pages by their stamps, the files of
// chosen messages and the file servers of other enterprises.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "chatLogic/chatLogic.h"
#include "cmd/cmdTable.h"
#include "cmd/recFile.h"
#include "cmd/serverParams.h"
#include "core/errCode.h"
#include "core/innerMsg.h"
#include "dbMgr/dbFile/dbFileInfo.h"
#include "dbMgr/dbFile/dbFileTsp.h"
#include "dbMgr/dbUser/dbServer.h"
#include "dbMgr/dbUtils.h"
#include "logic/featureFixture.h"
#include "logic/logicMgr.h"

namespace logictest {
namespace {

using ::com::yox::im::ap::CommonListResult;
using ::com::yox::im::ap::EnterpriseImagelResult;
using ::com::yox::im::ap::GroupFileQueryResult;
using ::com::yox::im::ap::OutSideEntInfo;
using ::com::yox::im::service::GroupFile;

// User and group ids for the rows. What a list call returns depends on which of these stands as a
// row's receiver.
const long long kFriend = 100042;
const long long kOther = 100043;
const long long kGroup = 0x800001;

// Each test fills the file table (eFileInfo) and the stamp table (eFileTsp), scripts the server's
// answers where a group is synchronised, and calls chatLogic with req and resp. It then checks the
// response, the stored stamps and the pages collected in asked.
class fileListTest : public featureFixture {
 protected:
  // The base fixture comes first. Request and response come from the command table, the bool
  // telling which of the two is made, and the cast goes through _sdkcmd_base to reach the derived
  // record.
  void SetUp() override {
    featureFixture::SetUp();
    req = static_cast<req_getFileList*>(
        static_cast<_sdkcmd_base*>(g_cmdData_func(logic_cmd_getFileList, true)));
    resp = static_cast<resp_getFileList*>(
        static_cast<_sdkcmd_base*>(g_cmdData_func(logic_cmd_getFileList, false)));
  }
  // Each record is given back with the command and bool it was made with, before the base fixture
  // goes down.
  void TearDown() override {
    g_cmdData_free(logic_cmd_getFileList, req, true);
    g_cmdData_free(logic_cmd_getFileList, resp, false);
    featureFixture::TearDown();
  }

  // Size and path are derived from the arguments, so a test can predict them: id 10 with the name
  // "a" gives size 10 and path "/f/a". A failed ASSERT here leaves only this helper; the calling
  // test runs on.
  void addFile(long long msgID, long long from, long long to, const std::string& name) {
    st_dbFileInfoBean row;
    row.msgID = msgID;
    row.fromID = from;
    row.toID = to;
    row.name = name;
    row.rpath = "/f/" + name;
    row.size = msgID;
    std::vector<st_dbFileInfoBean> rows{row};
    ASSERT_TRUE(storeOf(eFileInfo, 0)->request(eSetDatas, &rows, nullptr));
  }
  // Keeps the order of the response, so comparing with a vector checks the sorting as well as the
  // contents.
  std::vector<int64> listed() {
    std::vector<int64> ids;
    for (const st_Fileinfo& f : resp->_vt) ids.push_back(f.fileID);
    return ids;
  }
  // Reads the stamps of kGroup, keyed by page counted from 0.
  std::map<int, int64> storedStamps() {
    std::vector<st_dbGroupTmstamp> rows;
    long long group = kGroup;
    storeOf(eFileTsp, 0)->request(eGetDatas, &rows, &group);
    std::map<int, int64> out;
    for (const auto& r : rows) {
      // Checked before the assignment, because the map would silently let a second row of the same
      // page replace the first.
      EXPECT_EQ(out.count(r.page), 0u) << "two stamps of page " << r.page;
      out[r.page] = r.timestamp;
    }
    return out;
  }
  // Pages are counted from 0 here, unlike the page numbers sent to the server, which start at 1.
  void storeStamps(const std::map<int, int64>& stamps) {
    std::vector<st_dbGroupTmstamp> rows;
    for (const auto& s : stamps) rows.push_back(st_dbGroupTmstamp{kGroup, s.first, s.second});
    ASSERT_TRUE(storeOf(eFileTsp, 0)->request(eInsertDatas, &rows, nullptr));
  }
  // The server's stamps; page p (from 1) lists files[p - 1], a page in
  // failing does not complete, one in refused is answered with code 1401.
  // The pages asked for are kept.
  void scriptServer(std::vector<int64> stamps, std::vector<std::vector<int64>> pages,
                    std::vector<int> failing = {}, std::vector<int> refused = {}) {
    // The stamps are captured by value, since the handler runs after scriptServer has returned. A
    // stamp's index is its page: {100, 200} ends up stored as page 0 with 100 and page 1 with 200.
    net().on(net_cmd_getAllGroupFilePagesTimestamp, [stamps](void*, void* result) {
      auto* r = static_cast<CommonListResult*>(result);
      r->code = 0;
      r->list_i64 = stamps;
      return true;
    });
    net().on(net_cmd_getGroupFiles,
             [this, pages, failing, refused](void* param, void* result) {
               int page = static_cast<st_getGroupFiles*>(param)->page;
               // Recorded before the outcome is chosen, so failing and refused pages count as
               // asked too.
               asked.push_back(page);
               // Returning false means the call did not complete; the result is left untouched.
               for (int f : failing)
                 if (f == page) return false;
               auto* r = static_cast<GroupFileQueryResult*>(result);
               r->code = 0;
               // A refusal is a completed call: it returns true, with an error code and no files.
               for (int f : refused) {
                 if (f == page) {
                   r->code = 1401;
                   return true;
                 }
               }
               // Pages start at 1, hence the subtraction. A script needs an entry in pages for
               // each page that may be fetched without failing or being refused, or the index runs
               // past the end.
               for (int64 id : pages[static_cast<size_t>(page - 1)]) {
                 GroupFile file;
                 file.fileID = id;
                 file.groupID = kGroup;
                 file.userID = kFriend;
                 file.fileName = "g" + std::to_string(id);
                 file.fileUrl = "/g/" + std::to_string(id);
                 file.uploadTime = 1700000000000LL;
                 r->files.push_back(file);
               }
               return true;
             });
  }
  // Asks for up to 50 files of the group. It does not reset resp or asked, so a test that calls it
  // twice clears them in between.
  int groupList() {
    req->targetID = kGroup;
    req->msgOffset = 50;
    return chatLogic(ilogic()).getGroupFileList(req, resp);
  }

  req_getFileList* req = nullptr;
  resp_getFileList* resp = nullptr;
  // Server page numbers, from 1, in the order of the calls.
  std::vector<int> asked;
};

// The forms combine a given target or none with reading forwards or backwards. A target is matched
// against the receiver: row 30, sent by kFriend to kUser, is absent from kFriend's lists.
TEST_F(fileListTest, fileListFourQueryForms) {
  addFile(10, kUser, kFriend, "a");
  addFile(20, kUser, kOther, "b");
  addFile(30, kFriend, kUser, "c");
  addFile(40, kUser, kFriend, "d");
  // The begin id is included and the count cuts the list: from 20 forwards with count 2 gives 20
  // and 30, leaving out 40. Backwards from 39 for kFriend skips 40 and 30 and gives 10.
  const struct {
    const char* what;
    long long target;
    long long begin;
    int count;
    int8 flag;
    std::vector<int64> ids;
  } cases[] = {
      {"target forwards", kFriend, 10, 5, 1, {10, 40}},
      {"target backwards", kFriend, 39, 5, 0, {10}},
      {"all forwards", 0, 20, 2, 1, {20, 30}},
      {"all backwards from 0: the newest", 0, 0, 3, 0, {40, 30, 20}},
      {"target backwards from 0", kOther, 0, 5, 0, {20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // One response serves all the cases, so the ids of the previous case must go before the next
    // comparison.
    resp->_vt.clear();
    req->targetID = c.target;
    req->msgBeginID = c.begin;
    req->msgOffset = c.count;
    req->offsetFlag = c.flag;
    EXPECT_EQ(chatLogic(ilogic()).getFileList(req, resp), 1);
    EXPECT_EQ(listed(), c.ids);
  }
}

TEST_F(fileListTest, fileListRowBecomesTheHostsRecord) {
  st_buddyBean buddy;
  buddy.page = 1;
  buddy.info.userid = kFriend;
  buddy.info.name = "Friend";
  // The row holds only the sender's id; the expected name "Friend" comes from this cached buddy.
  cache()->setBuddy(buddy);
  // kFriend is both receiver, so that the target matches, and sender, so that the name can be
  // looked up. The blank in the name must come through unchanged in name and path.
  addFile(10, kFriend, kFriend, "a b.txt");
  req->targetID = kFriend;
  req->offsetFlag = 1;
  req->msgOffset = 5;
  ASSERT_EQ(chatLogic(ilogic()).getFileList(req, resp), 1);
  ASSERT_EQ(resp->_vt.size(), 1u);
  const st_Fileinfo& f = resp->_vt[0];
  EXPECT_EQ(f.fromName, "Friend");
  EXPECT_EQ(f.isEncrypt, 1);
  EXPECT_EQ(f.fileName, "a b.txt");
  EXPECT_EQ(f.fileUrl, "/f/a b.txt");
  EXPECT_EQ(f.fileSize, 10);
  EXPECT_EQ(f.userID, kFriend);
}

// With no stored stamp each page counts as changed. Server pages 1 and 2 are stored as stamp pages
// 0 and 1, and the files of both pages come back as one list, highest id first.
TEST_F(fileListTest, fileGroupStampsNoneFetchesEveryPage) {
  scriptServer({100, 200}, {{1, 2}, {3}});
  EXPECT_EQ(groupList(), 1);
  EXPECT_EQ(asked, (std::vector<int>{1, 2}));
  EXPECT_EQ(storedStamps(), (std::map<int, int64>{{0, 100}, {1, 200}}));
  EXPECT_EQ(listed(), (std::vector<int64>{3, 2, 1}));
  EXPECT_EQ(resp->code, 0);
}

// The script would give files 1 and 2, so an answer of only 5 shows that the list came from the
// table.
TEST_F(fileListTest, fileGroupStampsEqualFetchNoPage) {
  storeStamps({{0, 100}, {1, 200}});
  addFile(5, kFriend, kGroup, "kept");
  scriptServer({100, 200}, {{1}, {2}});
  EXPECT_EQ(groupList(), 1);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(listed(), std::vector<int64>{5});
}

// Page 0 matches at 100, page 1 differs (200 against 250) and page 2 has no stamp, so server pages
// 2 and 3 are fetched. File 1 is already stored and listed again by page 2, yet appears once in
// the answer.
TEST_F(fileListTest, fileGroupStampsStaleFetchOnlyThatPage) {
  storeStamps({{0, 100}, {1, 200}});
  addFile(1, kFriend, kGroup, "g1");
  scriptServer({100, 250, 300}, {{1}, {1, 7}, {8}});
  EXPECT_EQ(groupList(), 1);
  EXPECT_EQ(asked, (std::vector<int>{2, 3}));
  // One stamp per page: the stale one rewritten, the new one added.
  EXPECT_EQ(storedStamps(), (std::map<int, int64>{{0, 100}, {1, 250}, {2, 300}}));
  EXPECT_EQ(listed(), (std::vector<int64>{8, 7, 1}));
}

TEST_F(fileListTest, fileGroupStampsWrittenByPageNotByCount) {
  // Only page 1 is stored; page 0 is new: it must be added, not rewritten
  // over page 1's row.
  storeStamps({{1, 200}});
  scriptServer({100, 200}, {{1}, {2}});
  EXPECT_EQ(groupList(), 1);
  // Stamp page 0 is server page 1. Stamp page 1 already holds 200, so server page 2 is not asked
  // for.
  EXPECT_EQ(asked, std::vector<int>{1});
  EXPECT_EQ(storedStamps(), (std::map<int, int64>{{0, 100}, {1, 200}}));
}

// A failed page does not stop the others: page 2 is still fetched, stamped and listed. The old
// stamp 50 stays, so it still differs from the server's 100 at the next synchronisation. The call
// returns 1 with the list, and the failure shows only in the code.
TEST_F(fileListTest, fileGroupStampsFailedPageKeepsItsStamp) {
  storeStamps({{0, 50}});
  scriptServer({100, 200}, {{1}, {2}}, {1});
  EXPECT_EQ(groupList(), 1);
  EXPECT_EQ(asked, (std::vector<int>{1, 2}));
  EXPECT_EQ(resp->code, -1);
  EXPECT_EQ(storedStamps(), (std::map<int, int64>{{0, 50}, {1, 200}}));
  EXPECT_EQ(listed(), std::vector<int64>{2});
}

// A group's file list of many pages: up to the page bound every page is
// fetched and each file stored once however many pages list it; past it
// nothing is fetched, no stamp is written and the answer carries
// err_sdk_syncBound with the stored list (the wire's 16-bit page number is
// never wrapped).
TEST_F(fileListTest, fileGroupListOfManyPages) {
  // The fields asked and stamps are the expected numbers of page calls and of stored stamps.
  struct {
    const char* name;
    size_t pages;
    size_t asked;
    size_t stamps;
    int code;
  } const cases[] = {
      {"at the bound", 1000, 1000, 1000, 0},
      {"past the bound", 1001, 0, 0, err_sdk_syncBound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both tables are emptied so that the second case does not find the stamps and files of the
    // first, whose stamps are all 7 as well.
    storeOf(eFileTsp, 0)->delAll();
    storeOf(eFileInfo, 0)->delAll();
    addFile(1, kFriend, kGroup, "kept");
    asked.clear();
    resp->_vt.clear();
    resp->code = 0;
    // Every page lists the same two files.
    scriptServer(std::vector<int64>(c.pages, 7),
                 std::vector<std::vector<int64>>(c.pages, {2, 3}));

    EXPECT_EQ(groupList(), 1);
    EXPECT_EQ(asked.size(), c.asked);
    EXPECT_EQ(storedStamps().size(), c.stamps);
    EXPECT_EQ(resp->code, c.code);
    // Counts the ids in the table itself, so that a file stored twice would show.
    std::vector<int64> ids;
    long long group = kGroup;
    storeOf(eFileInfo, 0)->request(eGetFileIdByTarget, &ids, &group);
    // Past the bound only "kept" remains, which makes 1. At the bound files 2 and 3 join it, which
    // makes 3, although 1000 pages listed them.
    EXPECT_EQ(ids.size(), c.asked == 0 ? 1u : 3u);
  }
}

// A page the server refuses keeps its old stamp, so the next list fetches
// it again; the answer carries the refusal.
TEST_F(fileListTest, fileGroupStampsRefusedPageKeepsItsStampAndIsFetchedAgain) {
  storeStamps({{0, 50}});
  scriptServer({100, 200}, {{1}, {2}}, {}, {1});
  EXPECT_EQ(groupList(), 1);
  EXPECT_EQ(asked, (std::vector<int>{1, 2}));
  EXPECT_EQ(resp->code, 1401);
  EXPECT_EQ(storedStamps(), (std::map<int, int64>{{0, 50}, {1, 200}}));
  // The server answers the page now.
  asked.clear();
  resp->_vt.clear();
  resp->code = 0;
  // Nothing is refused now. Page 2 got its stamp 200 in the first round, so only page 1, still at
  // 50 against 100, is asked for again.
  scriptServer({100, 200}, {{1}, {2}});
  EXPECT_EQ(groupList(), 1);
  EXPECT_EQ(asked, std::vector<int>{1});
  EXPECT_EQ(storedStamps(), (std::map<int, int64>{{0, 100}, {1, 200}}));
  EXPECT_EQ(listed(), (std::vector<int64>{2, 1}));
}

// A group's list answered by "other" (84) whose rows cannot be read (the
// table is gone) answers -1, as a user's list does.
TEST_F(fileListTest, fileGroupListThatCannotBeReadAnswersMinusOne) {
  // With no stamps there is no page to fetch, so the synchronisation itself cannot be the cause of
  // the -1.
  scriptServer({}, {});
  ASSERT_TRUE(onFiles(
      [&] { return cache()->getDbUtils()->excuteNonQuery("drop table im_fileInfo"); }));
  for (long long target : {kGroup, kFriend}) {
    SCOPED_TRACE(target);
    // Each pass must see only its own answer, since exactly one is expected below.
    client.clearAnswers();
    auto* request = static_cast<req_getFileList*>(
        static_cast<_sdkcmd_base*>(g_cmdData_func(logic_cmd_getFileList, true)));
    // The answer must carry this id back, which ties it to the request.
    request->localID = 8;
    request->targetID = target;
    request->msgOffset = 10;
    innerMsg msg;
    msg.pData = request;
    msg.len = g_cmdData_size(logic_cmd_getFileList, true);
    // A group's list goes on from "dataBase" to "other", which answers it.
    logic()->onDb(logic_cmd_getFileList, &msg, static_cast<unsigned int>(msg.size()), false);
    client.runPosted();  // what "dataBase" posted while it used the files
    std::vector<answer> got = client.got();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].cmd, logic_cmd_getFileList);
    EXPECT_EQ(got[0].localID, 8);
    EXPECT_EQ(got[0].code, -1);
  }
}

// Without the server's stamps the call returns 0 and lists nothing, unlike a failed page, after
// which it returns 1 with the stored files.
TEST_F(fileListTest, fileGroupStampsCallFailureAnswersMinusOne) {
  net().fail<CommonListResult>(net_cmd_getAllGroupFilePagesTimestamp);
  EXPECT_EQ(groupList(), 0);
  EXPECT_EQ(resp->code, -1);
  EXPECT_TRUE(resp->_vt.empty());
}

// Id 99 has no row and is simply left out, without an error; row 10 exists but was not asked for.
// Success is 0 here, where the list calls return 1.
TEST_F(fileListTest, fileInfosOfChosenMessages) {
  addFile(10, kUser, kFriend, "a");
  addFile(20, kUser, kFriend, "b");
  auto* infoReq = static_cast<req_getFileInfos*>(
      static_cast<_sdkcmd_base*>(g_cmdData_func(logic_cmd_getFileInfos, true)));
  auto* infoResp = static_cast<resp_getFileInfos*>(
      static_cast<_sdkcmd_base*>(g_cmdData_func(logic_cmd_getFileInfos, false)));
  infoReq->fileMsgIds = {20, 99};
  EXPECT_EQ(chatLogic(ilogic()).getFileInfos(infoReq, infoResp), 0);
  // Asserted before the lookup below, because indexing a map with a missing key would add an empty
  // entry.
  ASSERT_EQ(infoResp->fileInfos.size(), 1u);
  EXPECT_EQ(infoResp->fileInfos[20].fileName, "b");
  // TearDown frees only the file list's records, so this pair is freed here.
  g_cmdData_free(logic_cmd_getFileInfos, infoReq, true);
  g_cmdData_free(logic_cmd_getFileInfos, infoResp, false);
}

// A server counts as found only if the call completes with code 0 and the entry has an address.
// With an empty address the name is still handed out; with code 5 the entry is ignored altogether.
TEST_F(fileListTest, fileServerOfAnotherEnterprise) {
  struct serverCase {
    const char* what;
    bool completes;
    int code;
    std::vector<std::pair<std::string, std::string>> entries;  // address, name
    bool found;
    std::string address;
    std::string name;
  };
  const serverCase cases[] = {
      {"named", true, 0, {{"http://e2", "Two"}}, true, "http://e2", "Two"},
      {"no address", true, 0, {{"", "Two"}}, false, "", "Two"},
      {"no entry", true, 0, {}, false, "", ""},
      {"refused", true, 5, {{"http://e2", "Two"}}, false, "", ""},
      {"no network", false, 0, {}, false, "", ""},
  };
  for (const serverCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Hides the fixture's member of the same name. The handler holds it and c by reference, so it
    // is valid only during this pass; the next pass sets its own handler.
    std::vector<int64> asked;
    net().on(net_cmd_getEnterpriseImages, [&c, &asked](void* param, void* result) {
      asked = static_cast<st_getEnterpriseImages*>(param)->orgids;
      auto* r = static_cast<EnterpriseImagelResult*>(result);
      r->code = c.code;
      for (const auto& e : c.entries) {
        OutSideEntInfo info;
        info.serverInfo = e.first;
        info.entName = e.second;
        r->entInfos.push_back(info);
      }
      return c.completes;
    });
    st_dbServerInfo info;
    chatLogic chat(ilogic());
    EXPECT_EQ(chat.getSrvInfo(77, info), c.found);
    EXPECT_EQ(asked, std::vector<int64>{77});
    if (c.found) {
      EXPECT_EQ(info.srvName, "Two");
    }
    // The flag selects what is returned: false the address, true the name.
    EXPECT_EQ(chat.getEntFServer(77, false), c.address);
    EXPECT_EQ(chat.getEntFServer(77, true), c.name);
  }
  // Counted once after the loop, over the ten getEntFServer calls of all five cases.
  EXPECT_EQ(client.logged("getEntFServer failed!"), 3u);
}

}  // namespace
}  // namespace logictest

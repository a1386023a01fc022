// Directory queries against the fake slot, a fake directory server and a
// real "zuj.db": the organisation browser in its three source modes, the
// directory not ready or absent, no network and server codes, the user
// query, local look-ups, and the hooks on the host's local search (29) and
// recent contacts (30).
#include <gtest/gtest.h>

#include "cmd/cmdTable.h"
#include "cmd/recBuddy.h"
#include "core/errCode.h"
#include "fakeDirectory.h"
#include "plugin/entLogic.h"
#include "plugin/recEnt.h"
#include "zujFixture.h"

using namespace imsdkzuj;
using zujtest::fakeDirectory;

namespace {

// Routes the slot's server calls to a fake directory, so each test can check both the reply and
// what was asked of the server. The tests pick the source of an answer through the plug-in's
// state: the entID, and the old and new timestamp maps.
class ZujEntQuery : public zujtest::zujFixture {
 protected:
  void SetUp() override {
    zujtest::zujFixture::SetUp();
    // The lambda runs at each server call, so codes and failures a test sets in m_server between
    // two requests apply from the next one.
    m_slot.m_server = [this](unsigned short cmd, void* param, void* result) {
      return m_server.serve(cmd, param, result);
    };
  }
  // Runs one browse and checks that the reply carries the request's localID, 12. EXPECT does not
  // stop a test, so a null reply is still returned and callers assert on it before reading it. The
  // claimed 777 differs from the entID 50 of the tests, which shows whose number reaches the
  // server.
  resp_getOrgUserAndChildNodes* browse(int64 orgID, int64 claimedEnt = 777) {
    auto* r = request<req_getVisibleOrgUsers>(12);
    r->orgID = orgID;
    r->enterpriseID = claimedEnt;  // never used
    auto* resp = run<resp_getOrgUserAndChildNodes>(zuj_cmd_getVisibleOrgUsers, r);
    EXPECT_NE(resp, nullptr);
    if (resp != nullptr) {
      EXPECT_EQ(resp->localID, 12);
    }
    return resp;
  }
  // Keeps the reply's order, so comparisons with the result check the order of the organisations
  // too.
  static std::vector<int64> orgIDs(const resp_getOrgUserAndChildNodes* r) {
    std::vector<int64> ids;
    for (const auto& o : r->vtOrgInfo) ids.push_back(o.orgID);
    return ids;
  }
  static std::vector<int64> userIDs(const std::vector<st_entpriseUserInfo>& users) {
    std::vector<int64> ids;
    for (const auto& u : users) ids.push_back(u.userID);
    return ids;
  }
  // The stored timestamps as one text, ordered by orgID: organisation 1 at 10 and organisation 11
  // at 0 give "1:10,11:0". An empty table reads as "-".
  std::string stamps() {
    return zujValue(
        "select group_concat(x) from (select orgID || ':' || orgTimeStamp as x from im_orgtimstamp order by orgID)");
  }
  // Organisations and users as a finished synchronisation leaves them.
  void synchronised() {
    // The entID and the new timestamps go in first, because entLogic gets nothing but the plug-in
    // to work from.
    m_plugin.setEntID(50);
    m_plugin.setNewOrgTmp({{1, 10}, {2, 20}, {11, 30}});
    entLogic(&m_plugin).getAllOrgsAndUsersBefore();
    // Forgets the synchronisation's own server calls and log lines, so a test that then expects no
    // calls, or a single log line, counts just its own.
    m_server.calls.clear();
    m_slot.drain();
  }
  fakeDirectory m_server;
};

}  // namespace

// An entID of 0 means the directory is not ready and gives an error code; -1 means there is none,
// which is a success with an empty result. Neither case may reach the server.
TEST_F(ZujEntQuery, TheDirectoryNotReadyOrAbsent) {
  struct caseRow {
    int64 entID;
    int code;
    const char* log;
  } cases[] = {
      {0, imsdk::err_sdk_srvUpdate, "uapdata has not be finished"},
      {-1, 0, "do not have entID"},
  };
  for (const caseRow& c : cases) {
    SCOPED_TRACE(c.entID);
    m_plugin.setEntID(c.entID);
    resp_getOrgUserAndChildNodes* resp = browse(1);
    ASSERT_NE(resp, nullptr);
    EXPECT_EQ(resp->code, c.code);
    EXPECT_TRUE(resp->vtOrgInfo.empty());
    auto* q = request<req_queryEnterpriseUserlist>();
    auto* page = run<resp_queryEnterpriseUserlist>(zuj_cmd_queryEnterpriseUserlist, q);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->code, c.code);
    // One line from the browse and one from the user query: both commands make the same check.
    EXPECT_EQ(m_slot.logged(c.log), 2u);
    EXPECT_TRUE(m_server.calls.empty());
    m_slot.drain();
  }
}

// Empty maps: the root's children come from the server and are kept (with
// their pinyin); the root's users are shown, not kept; no timestamp.
TEST_F(ZujEntQuery, ServerModeBrowsesTheRoot) {
  m_plugin.setEntID(50);
  resp_getOrgUserAndChildNodes* resp = browse(0);
  ASSERT_NE(resp, nullptr);
  EXPECT_EQ(resp->code, 0);
  EXPECT_EQ(m_slot.logged("get org from net"), 1u);
  ASSERT_EQ(m_server.calls.size(), 1u);
  EXPECT_EQ(m_server.calls[0].enterpriseID, 50);  // the directory's, not the request's
  EXPECT_EQ(orgIDs(resp), (std::vector<int64>{1, 2}));
  EXPECT_EQ(userIDs(resp->vtEntUser), std::vector<int64>{900});
  // Initials, then "$$", then the full pinyin. The local search relies on this form to match
  // either part from its start.
  EXPECT_EQ(resp->vtOrgInfo[0].orgNamePinyin, "yfb$$yanfabu");
  EXPECT_EQ(resp->vtOrgInfo[0].isHidden, 1);
  EXPECT_EQ(resp->vtOrgInfo[0].orderNum, 101);
  EXPECT_EQ(zujValue("select group_concat(orgID) from im_org"), "1,2");
  EXPECT_EQ(zujValue("select orgNamePinyin from im_org where orgID = 1"), "yfb$$yanfabu");
  EXPECT_EQ(zujValue("select count(*) from im_entuser"), "0");
  EXPECT_EQ(stamps(), "-");
}

TEST_F(ZujEntQuery, CompareModeFetchesAChangedOrganisationOnce) {
  m_plugin.setEntID(50);
  // No old timestamps are known yet, so organisation 1 counts as changed and is fetched.
  m_plugin.setNewOrgTmp({{1, 10}, {2, 20}});
  resp_getOrgUserAndChildNodes* resp = browse(1);
  ASSERT_NE(resp, nullptr);
  EXPECT_EQ(resp->code, 0);
  EXPECT_EQ(m_server.fetchedOrgs(), std::vector<int64>{1});
  EXPECT_EQ(orgIDs(resp), std::vector<int64>{11});
  EXPECT_EQ(userIDs(resp->vtEntUser), (std::vector<int64>{101, 102}));
  EXPECT_EQ(resp->vtEntUser[0].enNamePy, "zs$$zhangsan");
  EXPECT_EQ(resp->vtEntUser[0].orgName, "");  // organisation 1 not stored yet
  EXPECT_EQ(resp->vtOrgInfo[0].orgNamePinyin.find("$$") != std::string::npos, true);
  // Only the organisation that was browsed is recorded; 2 is in the new map too but has not been
  // fetched.
  EXPECT_EQ(stamps(), "1:10");
  std::map<int64, int64> old;
  m_plugin.getOldOrgTimstamp(old);
  // The map in memory must follow the table, or the next browse would see 1 as changed and fetch
  // it again.
  EXPECT_EQ(old, (std::map<int64, int64>{{1, 10}}));

  // Unchanged now: read from "zuj.db", users included.
  m_slot.drain();
  resp = browse(1);
  // The fake's list of calls is not cleared in this test, so an unchanged list means that no
  // second fetch took place.
  EXPECT_EQ(m_server.fetchedOrgs(), std::vector<int64>{1});
  EXPECT_EQ(orgIDs(resp), std::vector<int64>{11});
  EXPECT_EQ(userIDs(resp->vtEntUser), (std::vector<int64>{101, 102}));

  // An organisation the new map lacks differs too (old -1, new 0).
  m_slot.drain();
  browse(11);
  EXPECT_EQ(m_server.fetchedOrgs(), (std::vector<int64>{1, 11}));
  EXPECT_EQ(m_slot.logged("org can not find"), 2u);  // compared, then recorded
  EXPECT_EQ(stamps(), "1:10,11:0");
}

// After the synchronisation the root's children come from the database without a server call.
// Organisation 11 is stored as well but is a child of 1, so it is not listed here.
TEST_F(ZujEntQuery, TheRootInCompareModeIsReadLocallyOnceStored) {
  synchronised();
  resp_getOrgUserAndChildNodes* resp = browse(0);
  ASSERT_NE(resp, nullptr);
  EXPECT_TRUE(m_server.calls.empty());
  EXPECT_EQ(orgIDs(resp), (std::vector<int64>{1, 2}));
  EXPECT_TRUE(resp->vtEntUser.empty());  // the root's users are never read locally
}

// New timestamps unknown, old ones known: everything from "zuj.db".
TEST_F(ZujEntQuery, LocalModeReadsTheDatabase) {
  synchronised();
  // Empties the new map alone; the old timestamps from synchronised() stay. With both maps empty
  // the browse would go to the server instead.
  m_plugin.setNewOrgTmp({});
  resp_getOrgUserAndChildNodes* resp = browse(2);
  ASSERT_NE(resp, nullptr);
  EXPECT_EQ(m_slot.logged("get org from DB"), 1u);
  EXPECT_TRUE(m_server.calls.empty());
  EXPECT_EQ(userIDs(resp->vtEntUser), std::vector<int64>{201});
  // Filled in here because the synchronisation has stored organisation 2, unlike the first fetch
  // in compare mode, where the name stays empty.
  EXPECT_EQ(resp->vtEntUser[0].orgName, "Sales");
  EXPECT_EQ(resp->code, 0);
}

// A lost connection is reported as -1, a server's refusal with the server's own code. In both
// cases no users and no timestamp are stored, so the organisation still counts as changed: the
// second row fetches it again although its timestamps are the same.
TEST_F(ZujEntQuery, FailedFetchesChangeNothing) {
  struct caseRow {
    const char* what;
    bool noNetwork;
    int serverCode;
    int code;
    const char* log;
  } cases[] = {
      {"no network", true, 0, -1, "getVisibleOrgUsers conmunication fail!"},
      {"a server code", false, 1406, 1406, "getVisibleOrgUsers code = 1406"},
  };
  for (const caseRow& c : cases) {
    SCOPED_TRACE(c.what);
    m_server.failing.clear();
    m_server.codes.clear();
    if (c.noNetwork) m_server.failing.insert(zuj_net_getVisibleOrgUsers);
    m_server.codes[zuj_net_getVisibleOrgUsers] = c.serverCode;
    m_plugin.setEntID(50);
    m_plugin.setNewOrgTmp({{1, 10}});
    resp_getOrgUserAndChildNodes* resp = browse(1);
    ASSERT_NE(resp, nullptr);
    EXPECT_EQ(resp->code, c.code);
    // The reply's user list is checked only for the lost connection; for a server code the test
    // fixes just the code, the log and what is stored.
    if (c.noNetwork) {
      EXPECT_TRUE(resp->vtEntUser.empty());
    }
    EXPECT_EQ(m_slot.logged(c.log), 1u);
    EXPECT_EQ(zujValue("select count(*) from im_entuser"), "0");
    EXPECT_EQ(stamps(), "-");
    m_slot.drain();
  }
}

// Each field gets a value of its own, so a mix-up between two of them would show in what the
// server received. The request's entID 999 must be replaced by the directory's 50, while the page
// size of 500 goes through as it is.
TEST_F(ZujEntQuery, TheServersUserQuery) {
  m_plugin.setEntID(50);
  auto* q = request<req_queryEnterpriseUserlist>(6);
  st_enterpriseUserQueryInfo& info = q->enterpriseUserQueryInfo;
  info.username = "li";
  info.entID = 999;
  info.entOrgID = 2;
  info.pageNo = 3;
  info.pageSize = 500;
  info.entUserID = 4;
  auto* page = run<resp_queryEnterpriseUserlist>(zuj_cmd_queryEnterpriseUserlist, q);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->code, 0);
  EXPECT_EQ(page->localID, 6);
  EXPECT_EQ(page->enUserStruct.total, 41);
  EXPECT_EQ(page->enUserStruct.totalPage, 5);
  ASSERT_EQ(userIDs(page->enUserStruct.vtEnter), (std::vector<int64>{101, 102}));
  // Nothing has been synchronised here, so this name can only come from the server's reply.
  EXPECT_EQ(page->enUserStruct.vtEnter[0].orgName, "wire org");
  EXPECT_EQ(page->enUserStruct.vtEnter[0].enMail, "m101");
  const auto& sent = m_server.lastQuery;
  EXPECT_EQ(sent.username, "li");
  EXPECT_EQ(sent.entID, 50);
  EXPECT_EQ(sent.entOrgID, 2);
  EXPECT_EQ(sent.pageNo, 3);
  EXPECT_EQ(sent.pageSize, 500);
  EXPECT_EQ(sent.entUserID, 4);
  EXPECT_TRUE(sent.__isset.username && sent.__isset.pageSize && sent.__isset.entUserID);
  // Fields the request does not carry must stay unset, not go out as zeros.
  EXPECT_FALSE(sent.__isset.bizStatus || sent.__isset.status);

  m_slot.drain();
  m_server.codes[zuj_net_queryEnterpriseUserlist] = 77;
  page = run<resp_queryEnterpriseUserlist>(zuj_cmd_queryEnterpriseUserlist,
                                           request<req_queryEnterpriseUserlist>());
  EXPECT_EQ(page->code, 77);
  EXPECT_EQ(m_slot.logged("queryEnterpriseUserlist code = 77"), 1u);
  m_slot.drain();
  // The code 77 is still set in the fake, so the -1 below shows that a failed call is reported as
  // such, whatever the server's code.
  m_server.failing.insert(zuj_net_queryEnterpriseUserlist);
  page = run<resp_queryEnterpriseUserlist>(zuj_cmd_queryEnterpriseUserlist,
                                           request<req_queryEnterpriseUserlist>());
  EXPECT_EQ(page->code, -1);
  EXPECT_EQ(m_slot.logged("queryEnterpriseUserlist conmunication fail!"), 1u);
}

TEST_F(ZujEntQuery, LocalLookUps) {
  synchronised();
  // The type selects the look-up: 0 lists an organisation's users, 1 finds a user by the id passed
  // in orgID, 2 finds one by name, and 3 returns nothing. A miss of type 1 or 2 gives one record
  // with userID 0, so callers cannot take a non-empty list for a hit. A quote in a name is part of
  // the name: "O'Neil" finds 102, and the text with OR finds nobody.
  struct caseRow {
    int8 type;
    int64 orgID;
    const char* name;
    std::vector<int64> users;
  } cases[] = {
      {0, 1, "", {101, 102}},  {1, 201, "", {201}},
      {1, 404, "", {0}},  // one empty record
      {2, 0, "O'Neil", {102}}, {2, 0, "O' OR '1'='1", {0}},
      {3, 1, "", {}},
  };
  for (const caseRow& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.type) << " " << c.orgID << " " << c.name);
    auto* r = request<req_qEnUS>();
    r->type = c.type;
    r->orgID = c.orgID;
    r->enName = c.name;
    auto* resp = run<resp_qEnUS>(zuj_cmd_qEnUS, r);
    ASSERT_NE(resp, nullptr);
    EXPECT_EQ(resp->code, 0);
    EXPECT_EQ(userIDs(resp->vtEntUser), c.users);
    m_slot.drain();
  }
  // 11 is stored and 99 is not: an unknown organisation is still a success, with an empty record
  // whose orgID is 0.
  for (int64 id : {11, 99}) {
    auto* r = request<req_getOrgInfo>();
    r->orgID = id;
    auto* resp = run<resp_getOrgInfo>(zuj_cmd_getOrgInfo, r);
    ASSERT_NE(resp, nullptr);
    EXPECT_EQ(resp->code, 0);
    EXPECT_EQ(resp->orgInfo.orgID, id == 11 ? 11 : 0);
    EXPECT_EQ(resp->orgInfo.orgName, id == 11 ? "Team A" : "");
  }
}

TEST_F(ZujEntQuery, LocalSearchHits) {
  synchronised();
  // Types 0x10 and 0x13 search the directory; 0x11, 0x12 and 0x00 leave the result as it was.
  // Digits match anywhere in an id: "11" finds organisation 11 and user 111, "20" finds user 201.
  struct caseRow {
    int8 type;
    const char* key;
    std::vector<int64> orgs;
    std::vector<int64> users;
  } cases[] = {
      {0x10, "Sales", {2}, {}},
      {0x13, "Sales", {2}, {}},
      {0x11, "Sales", {}, {}},
      {0x12, "Sales", {}, {}},
      {0x00, "Sales", {}, {}},
      // A numeric key: ids by their digits, never pinyin.
      {0x10, "11", {11}, {111}},
      {0x10, "20", {}, {201}},
      // Pinyin initials or full pinyin, anchored.
      {0x10, "^zs", {}, {101}},
      {0x10, "^yanfa", {1}, {}},
      // Not the name's bytes, but its pinyin (the key lower-cased).
      {0x10, "TEAM", {11}, {}},
      {0x10, "e", {2, 11}, {102, 201}},
  };
  for (const caseRow& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.type) << " " << c.key);
    imsdk::resp_SearchResult result;
    result.type = c.type;
    result.what = c.key;
    innerMsg msg;
    // The hook adds its hits to the host's own result object, so they are read from result after
    // the call. msg.len is the size of that result, while the last argument of the hook is the
    // size of the envelope.
    msg.pData = static_cast<_sdkcmd_base*>(&result);
    msg.len = result.getSize();
    m_plugin.onpreResponse(imsdk::logic_cmd_simpleSearch, &msg, msg.size());
    std::vector<int64> orgs, users;
    for (const auto& o : result.vtOrgroup) orgs.push_back(o.groupid);
    for (const auto& u : result.vtorgUser) users.push_back(u.userid);
    EXPECT_EQ(orgs, c.orgs);
    EXPECT_EQ(users, c.users);
  }
  imsdk::resp_SearchResult result;
  result.type = 0x10;
  result.what = "Li Lei";
  innerMsg msg;
  msg.pData = static_cast<_sdkcmd_base*>(&result);
  msg.len = result.getSize();
  m_plugin.onpreResponse(imsdk::logic_cmd_simpleSearch, &msg, msg.size());
  // A user's hit names the organisation the user belongs to and leaves the phone numbers empty.
  ASSERT_EQ(result.vtorgUser.size(), 1u);
  EXPECT_EQ(result.vtorgUser[0].name, "Li Lei");
  EXPECT_EQ(result.vtorgUser[0].orgname, "Sales");
  EXPECT_TRUE(result.vtorgUser[0].phonenumbers.empty());
}

TEST_F(ZujEntQuery, SearchResultsOfOrganisations) {
  synchronised();
  imsdk::resp_SearchResult result;
  result.type = 0x13;
  result.what = "Team";
  innerMsg msg;
  msg.pData = static_cast<_sdkcmd_base*>(&result);
  msg.len = result.getSize();
  m_plugin.onpreResponse(imsdk::logic_cmd_simpleSearch, &msg, msg.size());
  ASSERT_EQ(result.vtOrgroup.size(), 1u);
  EXPECT_EQ(result.vtOrgroup[0].groupid, 11);
  EXPECT_EQ(result.vtOrgroup[0].orderid, 1101);
  EXPECT_EQ(result.vtOrgroup[0].groupname, "Team A");
  // For an organisation both name fields hold its own name; orgname is not that of its parent,
  // organisation 1.
  EXPECT_EQ(result.vtOrgroup[0].orgname, "Team A");
}

TEST_F(ZujEntQuery, RecentContactsGetTheirNames) {
  synchronised();
  imsdk::resp_reContactList list;
  // Three cases: 101 is in the directory and has no nickname, so it gets its name and type 1; 102
  // is in the directory too, but its own nickname and type 5 must be kept; 404 is unknown and
  // stays as it was.
  imsdk::st_reContact known, named, unknown;
  known.targetID = 101;
  named.targetID = 102;
  named.nickName = "Nick";
  named.type = 5;
  unknown.targetID = 404;
  // The list holds copies, so the changes are looked for in list._vt and not in the three
  // variables.
  list._vt = {known, named, unknown};
  innerMsg msg;
  msg.pData = static_cast<_sdkcmd_base*>(&list);
  msg.len = list.getSize();
  m_plugin.onpreResponse(imsdk::logic_cmd_reContactList, &msg, msg.size());
  EXPECT_EQ(list._vt[0].nickName, "张三");
  EXPECT_EQ(list._vt[0].type, 1);
  EXPECT_EQ(list._vt[1].nickName, "Nick");
  EXPECT_EQ(list._vt[1].type, 5);
  EXPECT_EQ(list._vt[2].nickName, "");
  EXPECT_EQ(list._vt[2].type, 0);
}

// Member synchronisation by page stamps: which pages are fetched, how each
// page merges into the member table, and which stamps are recorded.
#include <gtest/gtest.h>

#include "cmd/recMember.h"
#include "common/tools.h"
#include "core/errCode.h"
#include "groupFixture.h"
#include "support/sequenceHold.h"

using namespace grouptest;

namespace {

// A server page: its members (ids) or a refusal code.
struct serverPage {
  std::vector<int64> ids;
  int code = 0;
};

struct memberCase {
  const char* name;
  std::map<int, int64> storedStamps;          // stamp page -> stamp
  std::map<int64, int32> storedMembers;       // id -> server page
  std::vector<int64> serverStamps;            // entry i: server page i + 1
  std::map<int, serverPage> pages;            // server page -> content
  std::vector<int> fetched;                   // server pages asked for, in order
  std::map<int64, int32> members;             // afterwards: id -> page
  std::vector<std::pair<int, int64>> stamps;  // afterwards, as stored
};

const std::vector<memberCase> kMemberCases = {
    {"no stored stamps",
     {},
     {},
     {10, 20, 30},
     {{1, {{1, 2}}}, {2, {{3}}}, {3, {{4}}}},
     {1, 2, 3},
     {{1, 1}, {2, 1}, {3, 2}, {4, 3}},
     {{0, 10}, {1, 20}, {2, 30}}},
    {"stamps equal",
     {{0, 10}, {1, 20}},
     {{1, 1}, {3, 2}},
     {10, 20},
     {},
     {},
     {{1, 1}, {3, 2}},
     {{0, 10}, {1, 20}}},
    {"one page stale",
     {{0, 10}, {1, 20}},
     {{1, 1}, {3, 2}},
     {10, 21},
     {{2, {{3, 5}}}},
     {2},
     {{1, 1}, {3, 2}, {5, 2}},
     {{0, 10}, {1, 21}}},
    {"a gap in the stored stamps is fetched by its number",
     {{0, 10}, {2, 30}},
     {{1, 1}, {4, 3}},
     {10, 20, 30},
     {{2, {{2}}}},
     {2},
     {{1, 1}, {2, 2}, {4, 3}},
     {{0, 10}, {1, 20}, {2, 30}}},
    {"more stored stamps than server pages, all equal",
     {{0, 10}, {1, 20}, {2, 30}, {4, 50}},
     {{1, 1}, {9, 5}},
     {10, 20, 30},
     {},
     {},
     {{1, 1}, {9, 5}},
     {{0, 10}, {1, 20}, {2, 30}, {4, 50}}},
    {"a stored page the server dropped goes with a changed page",
     {{0, 10}, {1, 20}},
     {{1, 1}, {2, 2}},
     {11},
     {{1, {{1}}}},
     {1},
     {{1, 1}},
     {{0, 11}}},
    {"a member moved to a later page",
     {{0, 10}, {1, 20}},
     {{1, 1}, {2, 1}, {3, 2}},
     {11, 21},
     {{1, {{1}}}, {2, {{2, 3}}}},
     {1, 2},
     {{1, 1}, {2, 2}, {3, 2}},
     {{0, 11}, {1, 21}}},
    {"a member moved to an earlier page",
     {{0, 10}, {1, 20}},
     {{1, 1}, {3, 2}, {4, 2}},
     {11, 21},
     {{1, {{1, 4}}}, {2, {{3}}}},
     {1, 2},
     {{1, 1}, {3, 2}, {4, 1}},
     {{0, 11}, {1, 21}}},
    {"a member moved from a page not fetched",
     {{0, 10}, {1, 20}},
     {{1, 1}, {3, 2}},
     {11, 20},
     {{1, {{1, 3}}}},
     {1},
     {{1, 1}, {3, 1}},
     {{0, 11}, {1, 20}}},
    {"the last member of a page removed",
     {{0, 10}},
     {{1, 1}, {2, 1}},
     {11},
     {{1, {{1}}}},
     {1},
     {{1, 1}},
     {{0, 11}}},
    {"a member removed between others",
     {{0, 10}},
     {{1, 1}, {2, 1}, {3, 1}},
     {11},
     {{1, {{1, 3}}}},
     {1},
     {{1, 1}, {3, 1}},
     {{0, 11}}},
    {"a refused page keeps its old stamp",
     {{0, 10}, {1, 20}},
     {{1, 1}, {3, 2}},
     {11, 21},
     {{1, {{1, 2}}}, {2, {{}, 9}}},
     {1, 2},
     {{1, 1}, {2, 1}, {3, 2}},
     {{0, 11}, {1, 20}}},
    {"a refused new page records no stamp",
     {{0, 10}},
     {{1, 1}},
     {10, 20},
     {{2, {{}, 9}}},
     {2},
     {{1, 1}},
     {{0, 10}}},
    {"a stamp of page -1 is ignored",
     {{-1, 5}, {0, 10}},
     {{1, 1}},
     {10},
     {},
     {},
     {{1, 1}},
     {{-1, 5}, {0, 10}}},
};

class groupMembers : public groupFixture {
 protected:
  // Scripts call 48 with stamps and call 49 with pages (users named
  // "u<id>"); the pages asked for are recorded.
  void scriptServer(const std::vector<int64>& stamps, const std::map<int, serverPage>& pages) {
    answer<ap::CommonListResult>(
        net_cmd_getGroupPages,
        [stamps](void*, ap::CommonListResult& r) { r.list_i64 = stamps; });
    asked.clear();
    net().on(net_cmd_getGroupMembers, [this, pages](void* param, void* result) {
      int page = static_cast<st_getGroupMembers*>(param)->page;
      asked.push_back(page);
      auto& r = *static_cast<ap::GroupMembersResult*>(result);
      auto it = pages.find(page);
      r.code = it == pages.end() ? 0 : it->second.code;
      if (it == pages.end()) return true;
      // Server order is not sorted.
      for (auto id = it->second.ids.rbegin(); id != it->second.ids.rend(); ++id)
        addUser(r, *id);
      return true;
    });
  }

  static void addUser(ap::GroupMembersResult& r, int64 id, const std::string& remark = "") {
    svc::TinyGroupMemberInfo m;
    m.__set_userID(id);
    m.__set_userName(remark);
    m.__set_userType(1);
    r.members.push_back(m);
    svc::SmallUserBean u;
    u.userID = id;
    u.name = "u" + std::to_string(id);
    u.portraitURL = "http://h/p/" + std::to_string(id) + ".png";
    r.users.push_back(u);
  }

  void seed(const memberCase& c) {
    std::vector<st_dbGroupTmstamp> stamps;
    for (const auto& s : c.storedStamps) stamps.push_back({kGroup, s.first, s.second});
    cache()->setGMTs(kGroup, stamps);
    std::vector<st_dbGroupMemberBean> rows;
    for (const auto& m : c.storedMembers) {
      st_dbGroupMemberBean row = memberRow(kGroup, m.first, m.second);
      row.memberIcon = "http://h/p/" + std::to_string(m.first) + ".png";
      row.memberType = 1;
      row.memberPinyin = tools::getPinYin(row.memberName.c_str());
      rows.push_back(row);
    }
    if (!rows.empty()) {
      ASSERT_TRUE(members(kGroup)->request(eInsertDatas, &rows, nullptr));
    }
  }

  std::vector<int> asked;
};

TEST_F(groupMembers, PageScenarios) {
  for (const memberCase& c : kMemberCases) {
    SCOPED_TRACE(c.name);
    resetStores();
    members(kGroup)->delAll();
    seed(c);
    scriptServer(c.serverStamps, c.pages);

    EXPECT_TRUE(group().getGroupMemListFromNet(kGroup));

    EXPECT_EQ(asked, c.fetched);
    EXPECT_EQ(memberPages(kGroup), c.members);
    EXPECT_EQ(storedStamps(kGroup), c.stamps);
  }
}

TEST_F(groupMembers, RefusedPageIsFetchedAgainAndStoredOnce) {
  std::map<int, serverPage> pages{{1, {{1}}}, {2, {{}, 9}}};
  scriptServer({10, 20}, pages);
  ASSERT_TRUE(group().getGroupMemListFromNet(kGroup));
  EXPECT_EQ(asked, (std::vector<int>{1, 2}));

  pages[2] = serverPage{{2}, 0};
  scriptServer({10, 20}, pages);
  ASSERT_TRUE(group().getGroupMemListFromNet(kGroup));
  EXPECT_EQ(asked, (std::vector<int>{2}));
  EXPECT_EQ(memberPages(kGroup), (std::map<int64, int32>{{1, 1}, {2, 2}}));
  EXPECT_EQ(storedStamps(kGroup), (std::vector<std::pair<int, int64>>{{0, 10}, {1, 20}}));

  scriptServer({10, 20}, pages);
  ASSERT_TRUE(group().getGroupMemListFromNet(kGroup));
  EXPECT_TRUE(asked.empty());
}

// A member list past a bound is refused with a log line and event 65 with
// err_sdk_syncBound: the pages stored before it stay, and no stamp is
// written, so the next run asks again.
TEST_F(groupMembers, AMemberListPastABoundIsRefused) {
  const std::string id = std::to_string(kGroup);
  struct {
    const char* name;
    size_t pages;
    size_t perPage;
    std::vector<int> fetched;
    size_t storedAfter;
    std::string logged;
  } const cases[] = {
      {"more pages than the bound",
       1001,
       1,
       {},
       0,
       "group " + id + " member list of 1001 pages refused: at most 1000 pages"},
      {"members past the bound",
       3,
       4000,
       {1, 2, 3},
       8000,
       "group " + id + " member page 3 refused: the group would pass 10000 members"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resetStores();
    members(kGroup)->delAll();
    const std::vector<int64> stamps(c.pages, 7);
    answer<ap::CommonListResult>(
        net_cmd_getGroupPages,
        [stamps](void*, ap::CommonListResult& r) { r.list_i64 = stamps; });
    asked.clear();
    net().on(net_cmd_getGroupMembers, [this, &c](void* param, void* result) {
      int page = static_cast<st_getGroupMembers*>(param)->page;
      asked.push_back(page);
      auto& r = *static_cast<ap::GroupMembersResult*>(result);
      for (size_t i = 0; i < c.perPage; ++i) {
        svc::TinyGroupMemberInfo m;
        m.__set_userID(100001 + page * 10000 + static_cast<int64>(i));
        r.members.push_back(m);
        svc::SmallUserBean u;
        u.userID = m.userID;
        r.users.push_back(u);
      }
      return true;
    });

    EXPECT_FALSE(group().getGroupMemListFromNet(kGroup));
    EXPECT_EQ(asked, c.fetched);
    EXPECT_EQ(memberPages(kGroup).size(), c.storedAfter);
    EXPECT_TRUE(storedStamps(kGroup).empty());
    EXPECT_EQ(client.logged(c.logged), 1u);
    std::vector<int> told;
    for (const auto& a : client.got())
      if (a.cmd == logic_cmd_getGroupMemList) told.push_back(a.code);
    EXPECT_EQ(told, std::vector<int>{err_sdk_syncBound});
  }
}

// A group near the member bound whose members turned over while the device
// was away (600 of 9,500 replaced, spread over every page): the bound counts
// the server's list, not the stored members plus the new ones, so one run
// converges: every page is taken, the stamps are written and the stored
// members are the server's.
TEST_F(groupMembers, ATurnedOverListNearTheBoundConverges) {
  const int kPages = 10;
  const int64 kPerPage = 950;
  const int64 kReplaced = 60;
  std::vector<st_dbGroupMemberBean> rows;
  std::vector<st_dbGroupTmstamp> oldStamps;
  std::map<int, serverPage> pages;
  std::map<int64, int32> expected;
  for (int p = 1; p <= kPages; ++p) {
    oldStamps.push_back({kGroup, p - 1, 10});
    const int64 base = int64{p} * 100000;
    for (int64 i = 0; i < kPerPage; ++i) {
      st_dbGroupMemberBean row = memberRow(kGroup, base + i, p);
      rows.push_back(row);
      // The first members of each page left; as many new ones came.
      const int64 listed = i < kReplaced ? base + kPerPage + i : base + i;
      pages[p].ids.push_back(listed);
      expected[listed] = p;
    }
  }
  cache()->setGMTs(kGroup, oldStamps);
  ASSERT_TRUE(members(kGroup)->request(eInsertDatas, &rows, nullptr));
  scriptServer(std::vector<int64>(kPages, 11), pages);

  EXPECT_TRUE(group().getGroupMemListFromNet(kGroup));

  EXPECT_EQ(asked.size(), static_cast<size_t>(kPages));
  EXPECT_EQ(memberPages(kGroup), expected);
  std::vector<std::pair<int, int64>> stamps;
  for (int p = 0; p < kPages; ++p) stamps.emplace_back(p, 11);
  EXPECT_EQ(storedStamps(kGroup), stamps);
  EXPECT_FALSE(hostGot(logic_cmd_getGroupMemList));
}

TEST_F(groupMembers, StampRowsUnknownToTheCacheAreReplaced) {
  // A row written behind the cache's back (an older run, a second
  // writer): recording the page again leaves one row for it.
  std::vector<st_dbGroupTmstamp> behind{{kGroup, 0, 3}};
  storeOf(eGroupMemTsp, 0)->request(eInsertDatas, &behind, nullptr);
  scriptServer({10}, {{1, {{1}}}});
  ASSERT_TRUE(group().getGroupMemListFromNet(kGroup));
  EXPECT_EQ(storedStamps(kGroup), (std::vector<std::pair<int, int64>>{{0, 10}}));
}

TEST_F(groupMembers, TransportFailuresWriteNothing) {
  net().fail<ap::CommonListResult>(net_cmd_getGroupPages);
  EXPECT_FALSE(group().getGroupMemListFromNet(kGroup));
  EXPECT_EQ(client.logged("net_cmd_getGroupPages error!"), 1u);

  answer<ap::CommonListResult>(net_cmd_getGroupPages, [](void*, ap::CommonListResult& r) {
    r.list_i64 = {1, 2};
  });
  net().fail<ap::GroupMembersResult>(net_cmd_getGroupMembers);
  EXPECT_FALSE(group().getGroupMemListFromNet(kGroup));
  EXPECT_EQ(client.logged("net_cmd_getGroupMembers error!"), 1u);
  EXPECT_TRUE(memberPages(kGroup).empty());
  EXPECT_TRUE(storedStamps(kGroup).empty());
}

// A stamps call the server refused lists no pages: nothing is written and
// the refresh failed (the group's members are not up to date).
TEST_F(groupMembers, ARefusedStampsCallIsAFailure) {
  memberCase c{};
  c.storedStamps = {{0, 10}};
  c.storedMembers = {{1, 1}};
  seed(c);
  answer<ap::CommonListResult>(net_cmd_getGroupPages,
                               [](void*, ap::CommonListResult& r) { r.code = 1; });
  EXPECT_FALSE(group().getGroupMemListFromNet(kGroup));
  EXPECT_EQ(storedStamps(kGroup), (std::vector<std::pair<int, int64>>{{0, 10}}));
  EXPECT_EQ(memberPages(kGroup).size(), 1u);
}

TEST_F(groupMembers, RowsOfUsersAndApplications) {
  answer<ap::CommonListResult>(net_cmd_getGroupPages,
                               [](void*, ap::CommonListResult& r) { r.list_i64 = {1}; });
  answer<ap::GroupMembersResult>(
      net_cmd_getGroupMembers, [](void*, ap::GroupMembersResult& r) {
        svc::TinyGroupMemberInfo withRemark, without, app, stray;
        withRemark.__set_userID(1);
        withRemark.__set_userName("Boss");
        withRemark.__set_userType(3);
        without.__set_userID(2);
        without.__set_userType(1);
        app.__set_userID(50);
        stray.__set_userID(99);  // neither a user nor an application of the reply
        r.members = {withRemark, without, app, stray};
        svc::SmallUserBean a, b;
        a.userID = 1;
        a.name = "Alice";
        a.__set_sex(2);
        a.portraitURL = "http://h/a.png";
        b.userID = 2;
        b.name = "Bob";
        r.users = {a, b};
        svc::SmallEntAppInfo robot;
        robot.appID = 50;
        robot.appName = "Robot";
        robot.appIcon = "http://h/r.png";
        r.apps = {robot};
      });
  ASSERT_TRUE(group().getGroupMemListFromNet(kGroup));
  EXPECT_EQ(memberPages(kGroup), (std::map<int64, int32>{{1, 1}, {2, 1}, {50, 1}}));

  std::vector<st_dbGroupMemberBean> rows;
  members(kGroup)->request(eGetAllDatas, &rows, nullptr);
  std::map<int64, st_dbGroupMemberBean> byId;
  for (const auto& m : rows) byId[m.memberID] = m;
  EXPECT_EQ(byId[1].memberRemark, "Boss");
  EXPECT_FALSE(byId[1].memberRemarkPinyin.empty());
  EXPECT_EQ(byId[1].sex, 2);
  EXPECT_EQ(byId[1].memberType, 3);
  EXPECT_EQ(byId[2].memberRemark, "");
  EXPECT_EQ(byId[2].memberRemarkPinyin, "");  // nothing carried over from member 1
  EXPECT_EQ(byId[50].memberType, static_cast<int8>(0xF0));
  EXPECT_EQ(byId[50].memberRemark, "Robot");
  EXPECT_EQ(byId[50].memberPinyin, "");
  EXPECT_EQ(byId[50].memberIcon, "http://h/r.png");

  // The host's list: the remark wins over the name, the icon is a file name.
  client.keepRecords = true;
  resp_getGroupMemList list;
  EXPECT_EQ(group().get_GroupMemList(kGroup, &list), 1);
  EXPECT_EQ(list.code, 0);
  EXPECT_EQ(list.groupID, kGroup);
  ASSERT_EQ(list._vt.size(), 3u);
  std::map<int64, st_tinyGroupMemberBean> hostById;
  for (const auto& m : list._vt) hostById[m.userid] = m;
  EXPECT_EQ(hostById[1].memberName, "Boss");
  EXPECT_EQ(hostById[1].pinyin, byId[1].memberRemarkPinyin);
  EXPECT_EQ(hostById[1].avatar, "a.png");
  EXPECT_EQ(hostById[2].memberName, "Bob");
  EXPECT_EQ(hostById[2].pinyin, byId[2].memberPinyin);
  EXPECT_EQ(hostById[1].sex, 2);
}

TEST_F(groupMembers, UnchangedMembersAreNotRewritten) {
  scriptServer({10}, {{1, {{1, 2}}}});
  ASSERT_TRUE(group().getGroupMemListFromNet(kGroup));
  std::vector<int> pages{0};
  std::vector<st_dbGroupMemberBean> added, changed;
  std::vector<int64> removed;
  ASSERT_TRUE(group().updateGrpMemFromNet(pages, kGroup, added, changed, removed));
  EXPECT_TRUE(added.empty());
  EXPECT_TRUE(changed.empty());
  EXPECT_TRUE(removed.empty());
}

// Three member pages: page 2's rows are stored while page 3 is on the
// wire. The store sequence is held from page 2's call until page 3 is
// asked for, so page 3 is asked for only if the walk did not wait for
// page 2's rows; every page is stored and stamped in the end.
TEST_F(groupMembers, TheNextPageIsFetchedWhileAPageIsStored) {
  answer<ap::CommonListResult>(net_cmd_getGroupPages, [](void*, ap::CommonListResult& r) {
    r.list_i64 = {10, 20, 30};
  });
  imtest::sequenceHold hold;
  bool overlapped = false;
  net().on(net_cmd_getGroupMembers, [&](void* param, void* result) {
    const int page = static_cast<st_getGroupMembers*>(param)->page;
    if (page == 2) hold.hold(cache()->storeSeq());
    if (page == 3) {
      overlapped = hold.holding();
      hold.letGo();
    }
    auto& r = *static_cast<ap::GroupMembersResult*>(result);
    r.code = 0;
    addUser(r, page);
    return true;
  });

  EXPECT_TRUE(group().getGroupMemListFromNet(kGroup));

  EXPECT_TRUE(overlapped) << "page 3 was asked for after page 2 was stored";
  EXPECT_FALSE(hold.timedOut());
  EXPECT_EQ(memberPages(kGroup), (std::map<int64, int32>{{1, 1}, {2, 2}, {3, 3}}));
  EXPECT_EQ(storedStamps(kGroup),
            (std::vector<std::pair<int, int64>>{{0, 10}, {1, 20}, {2, 30}}));
}

}  // namespace

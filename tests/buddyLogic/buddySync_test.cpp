// The contact page walk: which pages are fetched for which stamps, and the
// buddies, stored rows, host pushes, stamps and recent contacts that result.
#include <chrono>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "buddyLogic/buddyLogic.h"
#include "cmd/recBuddy.h"
#include "contactIds.h"
#include "core/errCode.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbMessage/dbMessage.h"
#include "dbMgr/dbTimestamp/dbTimestamp.h"
#include "logic/featureFixture.h"
#include "net/netCmd.h"
#include "support/commitFail.h"
#include "support/sequenceHold.h"

using namespace logictest;
namespace ap = com::yox::im::ap;
namespace svc = com::yox::im::service;

namespace {

struct entry {
  int64 id;
  int page;
  std::string remark;
};

struct walkCase {
  const char* name;
  std::vector<entry> cached;
  std::map<std::string, int64> storedStamps;
  std::vector<int64> serverStamps;
  std::map<int, std::vector<entry>> serverPages;  // a missing page is refused
  std::vector<int> fetched;
  std::map<int64, int> after;  // buddy id -> page
  std::vector<int> pushes;     // list flags, in order
  std::map<std::string, int64> stampsAfter;
  std::set<int64> keepRecent;  // recent contacts that survive
};

svc::TinyUserBean wire(const entry& e) {
  svc::TinyUserBean t;
  t.__set_userID(e.id);
  t.__set_name("n" + std::to_string(e.id));
  t.__set_page(static_cast<int16>(e.page));
  t.__set_remark(e.remark);
  return t;
}

st_buddyBean held(const entry& e) {
  st_buddyBean b;
  b.page = e.page;
  b.remark = e.remark;
  b.info.userid = e.id;
  b.info.name = "n" + std::to_string(e.id);
  return b;
}

const walkCase kCases[] = {
    {"NoStoredStamps",
     {},
     {},
     {10},
     {{1, {{A, 1, ""}, {B, 1, ""}}}},
     {1},
     {{A, 1}, {B, 1}},
     {buddy_added},
     {{"buddy1", 10}},
     {}},
    {"EqualStamps",
     {{A, 1, ""}},
     {{"buddy1", 10}},
     {10},
     {},
     {},
     {{A, 1}},
     {},
     {{"buddy1", 10}},
     {A}},
    {"OneStalePage",
     {{A, 1, ""}, {C, 2, ""}},
     {{"buddy1", 10}, {"buddy2", 20}},
     {10, 21},
     {{2, {{C, 2, "friend"}, {D, 2, ""}}}},
     {2},
     {{A, 1}, {C, 2}, {D, 2}},
     {buddy_changed, buddy_added},
     {{"buddy1", 10}, {"buddy2", 21}},
     {A, C}},
    {"StampOfASecondPageOnly",
     {{C, 2, ""}},
     {{"buddy2", 20}},
     {10, 20},
     {{1, {{A, 1, ""}}}},
     {1},
     {{A, 1}, {C, 2}},
     {buddy_added},
     {{"buddy1", 10}, {"buddy2", 20}},
     {C}},
    // The page before the failure is stored; removals and stamps wait for
    // a synchronisation in which every page arrives.
    {"FailedPageKeepsThePagesBeforeIt",
     {{A, 1, ""}},
     {{"buddy1", 10}},
     {11, 20},
     {{1, {{B, 1, ""}}}},
     {1, 2},
     {{A, 1}, {B, 1}},
     {buddy_added},
     {{"buddy1", 10}},
     {A}},
    {"ContactMovedBetweenPages",
     {{A, 1, ""}, {B, 1, ""}, {C, 2, ""}},
     {{"buddy1", 10}, {"buddy2", 20}},
     {11, 21},
     {{1, {{A, 1, ""}}}, {2, {{B, 2, ""}, {C, 2, ""}}}},
     {1, 2},
     {{A, 1}, {B, 2}, {C, 2}},
     {buddy_changed},
     {{"buddy1", 11}, {"buddy2", 21}},
     {A, B, C}},
    // A contact missing from the fetched pages is looked for on the
    // others, up to a page past the list.
    {"ContactRemoved",
     {{A, 1, ""}, {B, 1, ""}, {C, 1, ""}},
     {{"buddy1", 10}},
     {11},
     {{1, {{B, 1, ""}}}, {2, {}}},
     {1, 2},
     {{B, 1}},
     {buddy_removed},
     {{"buddy1", 11}},
     {B}},
    // Small pages are stored together: one write and one host event for
    // the three.
    {"SmallPagesStoredTogether",
     {},
     {},
     {10, 20, 30},
     {{1, {{A, 1, ""}}}, {2, {{B, 2, ""}}}, {3, {{C, 3, ""}}}},
     {1, 2, 3},
     {{A, 1}, {B, 2}, {C, 3}},
     {buddy_added},
     {{"buddy1", 10}, {"buddy2", 20}, {"buddy3", 30}},
     {}},
    // A contact two pages of one write list is added once, as the later
    // page has it.
    {"ContactListedOnTwoPages",
     {},
     {},
     {10, 20},
     {{1, {{A, 1, ""}, {B, 1, ""}}}, {2, {{A, 2, "later"}}}},
     {1, 2},
     {{A, 2}, {B, 1}},
     {buddy_added},
     {{"buddy1", 10}, {"buddy2", 20}},
     {}},
};

void PrintTo(const walkCase& c, std::ostream* os) { *os << c.name; }

class buddyWalk : public featureFixture, public ::testing::WithParamInterface<walkCase> {
 protected:
  void seed(const walkCase& c) {
    for (const entry& e : c.cached) {
      st_buddyBean b = held(e);
      cache()->setBuddy(b);
      st_dbReContactBean recent;
      recent.targetID = e.id;
      recent.lastMsgid = 1;
      recent.time = 1;
      recent.type = 1;
      recent.lastMsg = "hi";
      cache()->setRecontact(recent);
    }
    std::vector<st_dbTimestampBean> rows;
    for (const auto& s : c.storedStamps) {
      st_dbTimestampBean row;
      row.type = STAMP_TYPE_BUDDY;
      row.stampName = s.first;
      row.timestamp = s.second;
      rows.push_back(row);
    }
    if (!rows.empty()) {
      ASSERT_TRUE(stamps()->request(eInsertDatas, &rows, nullptr));
    }
    net().on(net_cmd_getBuddy, [this, c](void* param, void* result) {
      int page = static_cast<st_getBuddyParam*>(param)->page;
      fetched.push_back(page);
      auto& r = *static_cast<ap::GetBuddyResult*>(result);
      auto it = c.serverPages.find(page);
      if (it == c.serverPages.end()) {
        r.code = 5;
        return true;
      }
      // Reversed, so the walk's own sort is needed.
      for (auto e = it->second.rbegin(); e != it->second.rend(); ++e)
        r.tub.push_back(wire(*e));
      return true;
    });
    client.clearAnswers();
    client.keepRecords = true;
  }

  DataStore* stamps() { return storeOf(eTimestamp, 0); }

  std::vector<int> pushFlags() {
    std::vector<int> flags;
    for (auto& k : client.kept)
      if (k.first == logic_cmd_buddylist)
        flags.push_back(
            static_cast<resp_buddyList*>(static_cast<_sdkcmd_base*>(k.second))->flag);
    return flags;
  }

  std::vector<int> fetched;
};

TEST_P(buddyWalk, MergesThePagesWhoseStampChanged) {
  const walkCase& c = GetParam();
  seed(c);
  buddyLogic(ilogic()).updateBuddys(c.serverStamps);

  EXPECT_EQ(fetched, c.fetched);
  std::map<int64, int> cached;
  for (const auto& b : cache()->getBuddys()) cached[b.first] = b.second.page;
  EXPECT_EQ(cached, c.after);
  std::map<int64, st_buddyBean> rows;
  ASSERT_TRUE(storeOf(eBuddy, 0)->request(eGetAllDatas, &rows, nullptr));
  std::map<int64, int> stored;
  for (const auto& r : rows) stored[r.first] = r.second.page;
  EXPECT_EQ(stored, c.after);
  EXPECT_EQ(pushFlags(), c.pushes);
  std::map<std::string, int64> stampsAfter;
  int type = STAMP_TYPE_BUDDY;
  ASSERT_TRUE(stamps()->request(eGetDatas, &stampsAfter, &type));
  EXPECT_EQ(stampsAfter, c.stampsAfter);
  std::set<int64> recent;
  for (const auto& r : cache()->getRecontacts()) recent.insert(r.targetID);
  EXPECT_EQ(recent, c.keepRecent);
}

INSTANTIATE_TEST_SUITE_P(Pages, buddyWalk, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<walkCase>& i) {
                           return i.param.name;
                         });

// The file does not take the contacts' rows at once, or at all: a group of
// rows a failed commit took back is written again, and the pages stay
// unstamped while the file lacks their rows, so that the next
// synchronisation fetches them again. The cache and the host have the
// contacts the file holds, no more.
class buddyRowsRefused : public buddyWalk {
 protected:
  std::map<int64, int> storedPages() {
    std::map<int64, st_buddyBean> rows;
    EXPECT_TRUE(storeOf(eBuddy, 0)->request(eGetAllDatas, &rows, nullptr));
    std::map<int64, int> pages;
    for (const auto& r : rows) pages[r.first] = r.second.page;
    return pages;
  }
  std::map<std::string, int64> storedStamps() {
    std::map<std::string, int64> named;
    int type = STAMP_TYPE_BUDDY;
    EXPECT_TRUE(stamps()->request(eGetDatas, &named, &type));
    return named;
  }
  std::map<int64, int> cachedPages() {
    std::map<int64, int> pages;
    for (const auto& b : cache()->getBuddys()) pages[b.first] = b.second.page;
    return pages;
  }
};

TEST_F(buddyRowsRefused, AGroupAFailedCommitTookBackIsWrittenAgain) {
  const walkCase& c = kCases[0];  // a first synchronisation
  seed(c);
  imtest::commitFail failing(cache()->getDbUtils());
  failing.failNext(1);
  buddyLogic(ilogic()).updateBuddys(c.serverStamps);
  EXPECT_EQ(failing.failed(), 1);
  EXPECT_EQ(storedPages(), c.after);
  EXPECT_EQ(storedStamps(), c.stampsAfter);
  EXPECT_EQ(cachedPages(), c.after);
}

TEST_F(buddyRowsRefused, PagesWhoseRowsTheFileLacksStayUnstamped) {
  const walkCase& c = kCases[0];
  seed(c);
  {
    imtest::commitFail failing(cache()->getDbUtils());
    failing.failNext(-1);
    buddyLogic(ilogic()).updateBuddys(c.serverStamps);
    EXPECT_GE(failing.failed(), 2);  // the group, then the group written again
  }
  EXPECT_TRUE(storedPages().empty());
  EXPECT_TRUE(storedStamps().empty());
  EXPECT_TRUE(cachedPages().empty());
  EXPECT_TRUE(pushFlags().empty());
  // The next synchronisation of the session finds them missing.
  buddyLogic(ilogic()).updateBuddys(c.serverStamps);
  EXPECT_EQ(storedPages(), c.after);
  EXPECT_EQ(storedStamps(), c.stampsAfter);
  EXPECT_EQ(cachedPages(), c.after);
  EXPECT_EQ(pushFlags(), c.pushes);
}

// A list of three pages of 1,500 contacts: the first group (pages 1 and
// 2) is stored while page 3 is fetched. The store sequence is held from
// page 2's fetch until page 3 is asked for, so page 3 is asked for only
// if the synchronisation did not wait for the first group's rows; a
// group a failed commit took back meanwhile is written again.
class buddyPagesOverlap : public buddyRowsRefused {
 protected:
  void syncWith(int failedCommits) {
    const int kPages = 3;
    const int kPerPage = 1500;
    imtest::sequenceHold hold;
    bool overlapped = false;
    net().on(net_cmd_getBuddy, [&](void* param, void* result) {
      const int page = static_cast<st_getBuddyParam*>(param)->page;
      if (page == 2) hold.hold(cache()->storeSeq());
      if (page == 3) {
        overlapped = hold.holding();
        hold.letGo();
      }
      auto& r = *static_cast<ap::GetBuddyResult*>(result);
      for (int i = 0; i < kPerPage; ++i) r.tub.push_back(wire({page * 100000 + i, page, ""}));
      return true;
    });
    imtest::commitFail failing(cache()->getDbUtils());
    failing.failNext(failedCommits);
    buddyLogic(ilogic()).updateBuddys({10, 20, 30});

    EXPECT_TRUE(overlapped) << "page 3 was asked for after the first group was stored";
    EXPECT_FALSE(hold.timedOut());
    EXPECT_EQ(failing.failed(), failedCommits);
    EXPECT_EQ(storedPages().size(), static_cast<size_t>(kPages * kPerPage));
    EXPECT_EQ(cachedPages(), storedPages());
    EXPECT_EQ(storedStamps(),
              (std::map<std::string, int64>{{"buddy1", 10}, {"buddy2", 20}, {"buddy3", 30}}));
  }
};

TEST_F(buddyPagesOverlap, TheNextPageIsFetchedWhileAGroupIsStored) { syncWith(0); }

TEST_F(buddyPagesOverlap, AGroupWhoseCommitFailsMeanwhileIsWrittenAgain) { syncWith(1); }

// A first page of a whole group (2,000 contacts), then a second page: the
// host is told of the first page's contacts while the second is on the
// wire, not once it arrived, and of the pages in their order.
TEST_F(buddyPagesOverlap, AGroupIsToldWhileTheNextPageIsOnTheWire) {
  const int kPerPage = 2000;
  client.keepRecords = true;
  bool toldMeanwhile = false;
  net().on(net_cmd_getBuddy, [&](void* param, void* result) {
    const int page = static_cast<st_getBuddyParam*>(param)->page;
    if (page == 2) {
      // Bounded far above the follow-up's work: a hang check, not a budget.
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!toldMeanwhile && std::chrono::steady_clock::now() < end) {
        for (const auto& a : client.got()) toldMeanwhile |= a.cmd == logic_cmd_buddylist;
        if (!toldMeanwhile) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    auto& r = *static_cast<ap::GetBuddyResult*>(result);
    for (int i = 0; i < kPerPage; ++i) r.tub.push_back(wire({page * 100000 + i, page, ""}));
    return true;
  });
  buddyLogic(ilogic()).updateBuddys({10, 20});

  EXPECT_TRUE(toldMeanwhile) << "the first group was told only once the next page arrived";
  std::vector<int> pages;
  for (auto& k : client.kept) {
    if (k.first != logic_cmd_buddylist) continue;
    auto* list = static_cast<resp_buddyList*>(static_cast<_sdkcmd_base*>(k.second));
    EXPECT_EQ(list->flag, buddy_added);
    ASSERT_EQ(list->tub.size(), static_cast<size_t>(kPerPage));
    for (size_t i = 1; i < list->tub.size(); ++i)
      EXPECT_EQ(list->tub[i].userid / 100000, list->tub[0].userid / 100000);
    pages.push_back(static_cast<int>(list->tub[0].userid / 100000));
  }
  EXPECT_EQ(pages, (std::vector<int>{1, 2}));
  EXPECT_EQ(cachedPages(), storedPages());
}

class buddySync : public featureFixture {};

TEST_F(buddySync, AChangedRemarkGivesOneChangedBuddyWithItsPinyin) {
  st_buddyBean b = held({A, 1, ""});
  cache()->setBuddy(b);
  net().on(net_cmd_getBuddy, [](void*, void* result) {
    static_cast<ap::GetBuddyResult*>(result)->tub.push_back(wire({A, 1, "abc"}));
    return true;
  });
  EXPECT_EQ(buddyLogic(ilogic()).getBuddysfromNet({1}, 1), 0);
  st_buddyBean now = cache()->getBuddy(A);
  EXPECT_EQ(now.remark, "abc");
  EXPECT_FALSE(now.remarkPy.empty());
  EXPECT_FALSE(now.info.pinyin.empty());
}

TEST_F(buddySync, AHiddenBuddyKeepsItsMarkWhenItChanges) {
  st_buddyBean b = held({A, 1, ""});
  b.isstar = 0x2000;
  cache()->setBuddy(b);
  net().on(net_cmd_getBuddy, [](void*, void* result) {
    static_cast<ap::GetBuddyResult*>(result)->tub.push_back(wire({A, 1, "abc"}));
    return true;
  });
  EXPECT_EQ(buddyLogic(ilogic()).getBuddysfromNet({1}, 1), 0);
  EXPECT_EQ(cache()->getBuddy(A).isstar & 0x2000, 0x2000);
}

// A contact added on the server while the last page is full pushes that
// page's last contact to a page the stamps did not list: the contact is
// still on the list, and keeps its conversation. A page past the list ends
// the look; only a contact no page lists is removed.
TEST_F(buddySync, AContactPushedToANewPageKeepsItsMessages) {
  for (const entry& e : {entry{A, 1, ""}, entry{C, 1, ""}, entry{D, 1, ""}}) {
    st_buddyBean b = held(e);
    cache()->setBuddy(b);
  }
  st_dbMessageBean m;
  m.targetID = C;
  m.fromeUserID = C;
  m.toUserID = kUser;
  m.msgID = 5;
  m.msgType = 2;
  m.body = "{\"t\":\"kept\"}";
  ASSERT_TRUE(cache()->insertMessage(C, m, nullptr));
  const std::map<int, std::vector<entry>> server = {
      {1, {{A, 1, ""}, {B, 1, ""}}}, {2, {{C, 2, ""}}}, {3, {}}};
  std::vector<int> fetched;
  net().on(net_cmd_getBuddy, [&](void* param, void* result) {
    const int page = static_cast<st_getBuddyParam*>(param)->page;
    fetched.push_back(page);
    auto it = server.find(page);
    if (it == server.end()) return false;
    for (const entry& e : it->second)
      static_cast<ap::GetBuddyResult*>(result)->tub.push_back(wire(e));
    return true;
  });
  // The stamps name one page, fetched before the list grew.
  buddyLogic(ilogic()).updateBuddys({11});
  EXPECT_EQ(fetched, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(cache()->getBuddy(C).page, 2);
  EXPECT_EQ(cache()->getBuddy(D).page, -1) << "listed on no page";
  EXPECT_EQ(cache()->getBuddy(B).page, 1);
  std::vector<st_dbMessageBean> rows;
  ASSERT_TRUE(storeOf(eMessage, C)->request(eGetAllDatas, &rows, nullptr));
  EXPECT_EQ(rows.size(), 1u);
  std::set<int64> recent;
  for (const auto& r : cache()->getRecontacts()) recent.insert(r.targetID);
  EXPECT_EQ(recent.count(C), 1u);
}

// Without the whole list (a page fails) no contact is removed, and the
// stamps wait for the next synchronisation.
TEST_F(buddySync, ARemovalWaitsForTheWholeList) {
  for (const entry& e : {entry{A, 1, ""}, entry{C, 1, ""}}) {
    st_buddyBean b = held(e);
    cache()->setBuddy(b);
  }
  net().on(net_cmd_getBuddy, [](void* param, void* result) {
    if (static_cast<st_getBuddyParam*>(param)->page != 1) return false;
    static_cast<ap::GetBuddyResult*>(result)->tub.push_back(wire({A, 1, ""}));
    return true;
  });
  EXPECT_EQ(buddyLogic(ilogic()).getBuddysfromNet({1}, 1), -1);
  EXPECT_EQ(cache()->getBuddy(C).page, 1);
}

TEST_F(buddySync, ATransportFailureAppliesNothing) {
  net().fail<ap::GetBuddyResult>(net_cmd_getBuddy);
  EXPECT_EQ(buddyLogic(ilogic()).getBuddysfromNet({1}, 1), -1);
  EXPECT_EQ(client.logged("get buddys error!"), 1u);
  EXPECT_TRUE(cache()->getBuddys().empty());
}

TEST_F(buddySync, NoPagesMeansNoCall) {
  EXPECT_EQ(buddyLogic(ilogic()).getBuddysfromNet({}, 3), 0);
  EXPECT_TRUE(net().sent.empty());
}

// An application contact's name is chosen for the client language.
TEST_F(buddySync, AnApplicationContactGetsTheNameOfTheLanguage) {
  const int64 app = 90001;
  net().on(net_cmd_getBuddy, [](void*, void* result) {
    svc::TinyUserBean t;
    t.__set_userID(app);
    t.__set_page(1);
    t.__set_name("{\"name\":\"A\",\"name_en\":\"B\"}");
    static_cast<ap::GetBuddyResult*>(result)->tub.push_back(t);
    return true;
  });
  EXPECT_EQ(buddyLogic(ilogic()).getBuddysfromNet({1}, 1), 0);
  st_buddyBean b = cache()->getBuddy(app);
  EXPECT_EQ(b.info.name, "A");  // language 1 until a login reads the setting
  EXPECT_EQ(b.isstar & 0x1000, 0x1000);
}

// ---- the bounds of one synchronisation --------------------------------------

struct boundCase {
  const char* name;
  std::vector<int64> pages;
  int pageCount;
  size_t perPage;  // entries the server lists on each page
  std::vector<int> fetched;
  size_t cachedAfter;
  const char* logged;
};

const boundCase kBounds[] = {
    {"MorePagesThanTheBound",
     {1},
     1001,
     1,
     {},
     0,
     "buddy list of 1001 pages refused: at most 1000 pages"},
    {"PageNumberBeyondSixteenBits",
     {40000},
     1,
     1,
     {},
     0,
     "buddy page 40000 refused: no such page"},
    {"PageNumberZero", {0}, 1, 1, {}, 0, "buddy page 0 refused: no such page"},
    {"ContactsBeyondTheBound",
     {1, 2, 3},
     3,
     8000,
     {1, 2, 3},
     16000,
     "buddy page 3 refused: the list would pass 20000 contacts"},
};

void PrintTo(const boundCase& c, std::ostream* os) { *os << c.name; }

class buddyBounds : public featureFixture, public ::testing::WithParamInterface<boundCase> {};

// A list past a bound is refused with a log line and event 6 with
// err_sdk_syncBound; the pages stored before it stay, nothing of the refused
// page is kept.
TEST_P(buddyBounds, AListPastABoundIsRefused) {
  const boundCase& c = GetParam();
  std::vector<int> fetched;
  net().on(net_cmd_getBuddy, [&](void* param, void* result) {
    int page = static_cast<st_getBuddyParam*>(param)->page;
    fetched.push_back(page);
    auto& r = *static_cast<ap::GetBuddyResult*>(result);
    for (size_t i = 0; i < c.perPage; ++i)
      r.tub.push_back(wire({A + page * 100000 + static_cast<int64>(i), page, ""}));
    return true;
  });
  EXPECT_EQ(buddyLogic(ilogic()).getBuddysfromNet(c.pages, c.pageCount), -1);
  EXPECT_EQ(fetched, c.fetched);
  EXPECT_EQ(cache()->getBuddys().size(), c.cachedAfter);
  EXPECT_EQ(client.logged(c.logged), 1u);
  // The host is told once, with an event 6 carrying the bound's code.
  std::vector<int> told;
  for (const auto& a : client.got())
    if (a.code == err_sdk_syncBound) told.push_back(a.cmd);
  EXPECT_EQ(told, std::vector<int>{logic_cmd_buddylist});
}

INSTANTIATE_TEST_SUITE_P(Bounds, buddyBounds, ::testing::ValuesIn(kBounds),
                         [](const ::testing::TestParamInfo<boundCase>& i) {
                           return i.param.name;
                         });

// A contact list near the bound that turned over while the device was away
// (20 of 19,990 replaced, spread over every page, so that the cached
// contacts and the new ones together pass 20,000): the bound counts the
// server's list, not the cached contacts plus the new ones, so one
// synchronisation converges: the stamps are written and the cached and
// stored contacts are the server's.
TEST_F(buddySync, ATurnedOverListNearTheBoundConverges) {
  const int kPages = 10;
  const int64 kPerPage = 1999;
  const int64 kReplaced = 2;
  std::vector<st_buddyBean> cachedList;
  std::map<int, std::vector<svc::TinyUserBean>> pages;
  std::map<int64, int> expected;
  std::vector<st_dbTimestampBean> oldStamps;
  for (int p = 1; p <= kPages; ++p) {
    st_dbTimestampBean row;
    row.type = STAMP_TYPE_BUDDY;
    row.stampName = "buddy" + std::to_string(p);
    row.timestamp = 10;
    oldStamps.push_back(row);
    const int64 base = A + int64{p} * 100000;
    for (int64 i = 0; i < kPerPage; ++i) {
      cachedList.push_back(held({base + i, p, ""}));
      // The first contacts of each page left; as many new ones came.
      const int64 listed = i < kReplaced ? base + kPerPage + i : base + i;
      pages[p].push_back(wire({listed, p, ""}));
      expected[listed] = p;
    }
  }
  std::vector<st_buddyBean> none;
  cache()->setBuddys(none, cachedList, none);
  ASSERT_TRUE(storeOf(eTimestamp, 0)->request(eInsertDatas, &oldStamps, nullptr));
  client.clearAnswers();
  std::vector<int> fetched;
  net().on(net_cmd_getBuddy, [&](void* param, void* result) {
    int page = static_cast<st_getBuddyParam*>(param)->page;
    fetched.push_back(page);
    static_cast<ap::GetBuddyResult*>(result)->tub = pages[page];
    return true;
  });

  buddyLogic(ilogic()).updateBuddys(std::vector<int64>(kPages, 11));

  // Every page, and the one past the list that confirms the removals.
  EXPECT_EQ(fetched.size(), static_cast<size_t>(kPages) + 1);
  std::map<int64, int> cachedAfter;
  for (const auto& b : cache()->getBuddys()) cachedAfter[b.first] = b.second.page;
  EXPECT_EQ(cachedAfter, expected);
  std::map<int64, st_buddyBean> rows;
  ASSERT_TRUE(storeOf(eBuddy, 0)->request(eGetAllDatas, &rows, nullptr));
  std::map<int64, int> stored;
  for (const auto& r : rows) stored[r.first] = r.second.page;
  EXPECT_EQ(stored, expected);
  std::map<std::string, int64> stampsAfter;
  int type = STAMP_TYPE_BUDDY;
  ASSERT_TRUE(storeOf(eTimestamp, 0)->request(eGetDatas, &stampsAfter, &type));
  ASSERT_EQ(stampsAfter.size(), static_cast<size_t>(kPages));
  for (const auto& s : stampsAfter) EXPECT_EQ(s.second, 11) << s.first;
  for (const auto& a : client.got()) EXPECT_EQ(a.code, 0) << a.cmd;
}

// The server's stamps name more pages than the bound: nothing is fetched
// and no stamp is stored.
TEST_F(buddySync, StampsOfMorePagesThanTheBoundFetchNothing) {
  std::vector<int64> stamps(1001, 7);
  buddyLogic(ilogic()).updateBuddys(stamps);
  EXPECT_TRUE(net().sent.empty());
  std::map<std::string, int64> stored;
  int type = STAMP_TYPE_BUDDY;
  ASSERT_TRUE(storeOf(eTimestamp, 0)->request(eGetDatas, &stored, &type));
  EXPECT_TRUE(stored.empty());
  EXPECT_EQ(client.logged("updateBuddys from net error!"), 1u);
}

}  // namespace

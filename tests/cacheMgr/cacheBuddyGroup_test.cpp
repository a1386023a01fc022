// Buddies and groups: push order of buddy changes, pages of the ordered
// list and bad pages, group refresh with removal events and kept level
// bits, member-fetch flags, member-page timestamps, search, interworking
// server names and the own record's push.
#include <sqlite3.h>

#include "cacheMgr/cacheTestClient.h"
#include "cmd/recGroup.h"
#include "cmd/recProfile.h"
#include "common/safeName.h"
#include "common/tools.h"
#include "dbMgr/dbUser/dbServer.h"
#include "support/commitCount.h"
#include "support/sequenceSettle.h"

using namespace cachetest;

namespace {

// Sets what the cache answers in memory beside the rows its stores hold, so a test can tell a
// change that was written through from one that only reached the cache. The groups it builds carry
// just an id, a name and level bits.
class BuddyGroupTest : public CacheTest {
 protected:
  std::map<int64, st_buddyBean> storedBuddies() {
    return storedRows<std::map<int64, st_buddyBean>>(eBuddy);
  }

  std::vector<st_dbGroupBean> storedGroups() {
    return storedRows<std::vector<st_dbGroupBean>>(eGroup);
  }

  // The commits of the main file while action runs.
  template <class F>
  int mainCommits(F action) {
    // The action is run here, between the two readings of the commit count, so a test's setup has
    // to stay outside it or its commits would be counted too.
    return imtest::commitCount::during(cache.storeSeq(), cache.getDbUtils(), action);
  }

  // Maps stamp name to timestamp for one kind of stamp. The kind is handed to the request as its
  // argument, because the kinds name their stamps differently: the inner group list has the single
  // name <<group>>, the outer list one name per group id.
  std::map<std::string, int64> stamps(int type) {
    return storedRows<std::map<std::string, int64>>(eTimestamp, 0, eGetDatas, &type);
  }

  // The level is a set of bits: the tests below see 0x10 on outer groups, 0x100 as a local pin,
  // and the low bits as the list sent them.
  st_dbGroupBean group(int64 id, const std::string& name, int32 level) {
    st_dbGroupBean g;
    g.groupID = id;
    g.groupName = name;
    g.level = level;
    return g;
  }
};

TEST_F(BuddyGroupTest, BuddyChangesPushRemovedThenChangedThenAdded) {
  std::vector<st_buddyBean> none;
  std::vector<st_buddyBean> first{buddy(kPeer, 1), buddy(kPeer + 1, 1)};
  cache.setBuddys(none, first, none);
  // Forgets the push of the setup, so that the three counted below belong to the second call
  // alone.
  client.clearPosted();

  std::vector<st_buddyBean> del{buddy(kPeer, 1)};
  std::vector<st_buddyBean> upd{buddy(kPeer + 1, 1, "renamed")};
  std::vector<st_buddyBean> ins{buddy(kPeer + 2, 2)};
  // The arguments go removed, added, changed, but the pushes are expected as removed (16), changed
  // (8), added (6).
  cache.setBuddys(del, ins, upd);
  std::vector<resp_buddyList*> pushed = client.posted<resp_buddyList>(logic_cmd_buddylist);
  ASSERT_EQ(pushed.size(), 3u);
  EXPECT_EQ(pushed[0]->flag, 16);
  EXPECT_EQ(pushed[0]->tub[0].userid, kPeer);
  EXPECT_EQ(pushed[1]->flag, 8);
  EXPECT_EQ(pushed[1]->tub[0].name, "renamed");
  EXPECT_EQ(pushed[2]->flag, 6);
  EXPECT_EQ(pushed[2]->tub[0].userid, kPeer + 2);

  std::map<int64, st_buddyBean> rows = storedBuddies();
  EXPECT_EQ(rows.count(kPeer), 0u);
  EXPECT_EQ(rows[kPeer + 1].info.name, "renamed");
  EXPECT_EQ(rows.count(kPeer + 2), 1u);
  EXPECT_FALSE(cache.isBuddy(kPeer));
  // An id that is no contact still gets a record back; its page of -1 tells it from a real one,
  // since pages count from 1.
  EXPECT_EQ(cache.getBuddy(kPeer).page, -1);
}

TEST_F(BuddyGroupTest, OrderedBuddysByPageDropBadPages) {
  std::vector<st_buddyBean> none;
  // Pages 1 and 3 are good. The others lie just below the range, just above it and at the largest
  // 32-bit int, where adding one to the page would overflow.
  std::vector<st_buddyBean> ins{buddy(kPeer, 1), buddy(kPeer + 1, 3), buddy(kPeer + 2, 0),
                                buddy(kPeer + 3, MAX_BUDDY_PAGE + 1),
                                buddy(kPeer + 4, 0x7FFFFFFF)};
  cache.setBuddys(none, ins, none);
  client.clearPosted();

  std::vector<std::vector<st_buddyBean>> pages;
  cache.getOrderedBuddys(pages);
  // Page p is found at index p - 1, and a page nobody is on keeps its place: with contacts on
  // pages 1 and 3 there are three lists, the middle one empty.
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].size(), 1u);
  EXPECT_TRUE(pages[1].empty());
  ASSERT_EQ(pages[2].size(), 1u);
  EXPECT_EQ(pages[2][0].info.userid, kPeer + 1);

  // Asking for the ordered list is what drops the bad contacts: each must be gone from memory and
  // from the file, with a log line naming it.
  for (int64 bad : {kPeer + 2, kPeer + 3, kPeer + 4}) {
    EXPECT_FALSE(cache.isBuddy(bad));
    EXPECT_EQ(storedBuddies().count(bad), 0u);
    EXPECT_TRUE(client.logged("this buddy page error, buddyId = " + std::to_string(bad)));
  }
  std::vector<resp_buddyList*> pushed = client.posted<resp_buddyList>(logic_cmd_buddylist);
  // The three dropped contacts are told in one removal push, not one push each.
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(pushed[0]->flag, 16);
  EXPECT_EQ(pushed[0]->tub.size(), 3u);
}

// The three contacts cover the choice of key: a has one for its remark and one for its name, and
// the remark's wins; b has only the name's; c is given neither and must not inherit the one of b
// before it in the list.
TEST_F(BuddyGroupTest, BuddySummariesTakeTheirOwnPinyin) {
  st_buddyBean a = buddy(kPeer, 1);
  a.remarkPy = "zs$$zhangsan";
  a.info.pinyin = "a$$a";
  a.info.avatar = "http://h/p/a.jpg";
  a.isstar = 1;
  st_buddyBean b = buddy(kPeer + 1, 1);
  b.info.pinyin = "ls$$lisi";
  st_buddyBean c = buddy(kPeer + 2, 1);
  std::vector<st_buddyBean> list{a, b, c};
  cache.sendBuddyToUI(5, list, cacheMgr::to_callback);
  std::vector<resp_buddyList*> pushed = client.posted<resp_buddyList>(logic_cmd_buddylist);
  ASSERT_EQ(pushed.size(), 1u);
  ASSERT_EQ(pushed[0]->tub.size(), 3u);
  EXPECT_EQ(pushed[0]->tub[0].pinyin, "zs$$zhangsan");
  EXPECT_EQ(pushed[0]->tub[0].avatar, "a.jpg");
  EXPECT_EQ(pushed[0]->tub[0].flag, 1);
  EXPECT_EQ(pushed[0]->tub[1].pinyin, "ls$$lisi");
  EXPECT_EQ(pushed[0]->tub[2].pinyin, "");
  std::vector<st_buddyBean> empty;
  cache.sendBuddyToUI(5, empty, cacheMgr::to_callback);
  // The posts were not cleared in between, so a count still at one shows that an empty list pushes
  // nothing.
  EXPECT_EQ(client.posted<resp_buddyList>(logic_cmd_buddylist).size(), 1u);
}

TEST_F(BuddyGroupTest, GroupRefreshRemovesOnlyItsKind) {
  std::vector<st_dbGroupBean> inner{group(kGroup, "A", 0), group(kGroup + 1, "B", 0)};
  cache.setInnerGroups(inner, 1);
  std::map<int64, int64> ts;
  std::vector<st_dbGroupBean> outer{group(kGroup + 2, "C", 0)};
  cache.setOuterGroups(outer, ts);
  // The row came with level 0; being in the outer list is what raised the bit.
  EXPECT_EQ(cache.getGroup(kGroup + 2).level & 0x10, 0x10);  // new outer group
  // The pin bit of A is local state.
  st_dbGroupBean pinned = cache.getGroup(kGroup);
  pinned.level |= 0x100;
  cache.setGroup(pinned);
  client.clearPosted();

  // A comes back with level 1 while memory holds the pin. The refresh has to join the two, 0x1
  // from the list and 0x100 from memory, giving 0x101. B is left out and so counts as removed.
  std::vector<st_dbGroupBean> again{group(kGroup, "A2", 1)};
  cache.setGroups(again, STAMP_TYPE_GROUP);
  st_dbGroupBean a = cache.getGroup(kGroup);
  EXPECT_EQ(a.groupName, "A2");
  EXPECT_EQ(a.level, 0x101);
  // The list's row had no pinyin key, so the refresh has to make one, or the group could not be
  // found by pinyin.
  EXPECT_FALSE(a.pingyin.empty());
  EXPECT_EQ(cache.getGroup(kGroup + 1).groupID, 0);           // B removed
  EXPECT_EQ(cache.getGroup(kGroup + 2).groupID, kGroup + 2);  // outer C kept
  std::vector<resp_groupNotify*> events =
      client.posted<resp_groupNotify>(logic_cmd_groupRefresh);
  // One event only, for B. C is missing from the list as well, but it is of the other kind.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]->operType, 32);
  EXPECT_EQ(events[0]->group.info.groupID, kGroup + 1);
  EXPECT_EQ(storedGroups().size(), 2u);

  // Refreshed as an outer group, C stays outer and survives inner refreshes.
  std::vector<st_dbGroupBean> outerAgain{group(kGroup + 2, "C2", 0)};
  cache.setGroups(outerAgain, STAMP_TYPE_OUTGROUP);
  EXPECT_EQ(cache.getGroup(kGroup + 2).level & 0x10, 0x10);
  // This inner list lacks C too, so C survives only if the refresh before it kept the 0x10 bit;
  // without the bit it would pass for an inner group and be removed.
  cache.setGroups(again, STAMP_TYPE_GROUP);
  EXPECT_EQ(cache.getGroup(kGroup + 2).groupName, "C2");

  client.clearPosted();
  // An empty list is a list like any other: it removes every group of its own kind, here C, and
  // leaves the inner A alone.
  std::vector<st_dbGroupBean> noOuter;
  cache.setGroups(noOuter, STAMP_TYPE_OUTGROUP);
  EXPECT_EQ(cache.getGroup(kGroup).groupID, kGroup);  // inner A kept
  events = client.posted<resp_groupNotify>(logic_cmd_groupRefresh);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]->group.info.groupID, kGroup + 2);
}

// A group list that removes nothing is stored in one commit with its
// stamps (the outer list's, one per group, together); one that removes a
// group writes its stamp after the removal, which commits apart.
TEST_F(BuddyGroupTest, AGroupListAndItsStampsShareACommitUnlessItRemoves) {
  std::vector<st_dbGroupBean> two{group(kGroup, "A", 0), group(kGroup + 1, "B", 0)};
  // Two rows and a stamp in one commit, so the file cannot be left with the stamp of a list it
  // does not hold.
  EXPECT_EQ(mainCommits([&] { cache.setInnerGroups(two, 5); }), 1);
  EXPECT_EQ(stamps(STAMP_TYPE_GROUP), (std::map<std::string, int64>{{"<<group>>", 5}}));

  std::vector<st_dbGroupBean> outer{group(kGroup + 2, "C", 0), group(kGroup + 3, "D", 0)};
  std::map<int64, int64> outerStamps{{kGroup + 2, 7}, {kGroup + 3, 8}};
  EXPECT_EQ(mainCommits([&] { cache.setOuterGroups(outer, outerStamps); }), 1);
  EXPECT_EQ(stamps(STAMP_TYPE_OUTGROUP),
            (std::map<std::string, int64>{{std::to_string(kGroup + 2), 7},
                                          {std::to_string(kGroup + 3), 8}}));

  std::vector<st_dbGroupBean> one{group(kGroup, "A", 0)};
  // B is missing from this list, so its removal and then the stamp need commits of their own; the
  // test asks only for more than one, not for an exact number.
  EXPECT_GT(mainCommits([&] { cache.setInnerGroups(one, 6); }), 1);
  EXPECT_EQ(stamps(STAMP_TYPE_GROUP), (std::map<std::string, int64>{{"<<group>>", 6}}));
  EXPECT_EQ(cache.getGroup(kGroup + 1).groupID, 0);
  // A of the inner list and both outer groups remain, since the inner refresh may not touch C and
  // D.
  EXPECT_EQ(storedGroups().size(), 3u);
}

// A group list's stamp says the list is stored: it is written only with
// every row of it, whether the list removes groups or not.
TEST_F(BuddyGroupTest, AGroupListsStampOnlyWithAllItsRows) {
  // The condition lets A in and refuses B, so the list fails halfway. In SQLite an abort undoes
  // the failing statement but leaves the transaction open, so it is up to the store's own code to
  // hold back the stamp.
  const std::string refuse =
      "create trigger refuse before insert on im_group when new.groupID > " +
      std::to_string(kGroup) + " begin select raise(abort, 'refused'); end";
  ASSERT_TRUE(cache.onStores([&] {
    return sqlite3_exec(cache.getDbUtils()->handle(), refuse.c_str(), nullptr, nullptr,
                        nullptr) == SQLITE_OK;
  }));
  std::vector<st_dbGroupBean> two{group(kGroup, "A", 0), group(kGroup + 1, "B", 0)};
  cache.setInnerGroups(two, 5);
  EXPECT_TRUE(stamps(STAMP_TYPE_GROUP).empty());
  // B leaves the list, C comes and is refused.
  std::vector<st_dbGroupBean> next{group(kGroup, "A", 0), group(kGroup + 2, "C", 0)};
  cache.setInnerGroups(next, 6);
  // A missing stamp proves something only once the store's pending work has run; checked earlier,
  // a stamp written late would go unnoticed.
  imtest::settle(cache.storeSeq());
  EXPECT_TRUE(stamps(STAMP_TYPE_GROUP).empty());
}

// The group list in memory and the host's removal events follow what the
// file took: a list whose rows the file refused is stored by the next
// refresh of the same list, and a group whose removal it refused is
// neither forgotten nor told gone, and removed by the next refresh.
TEST_F(BuddyGroupTest, AGroupListTheFileRefusedIsStoredByTheNextRefresh) {
  std::vector<st_dbGroupBean> first{group(kGroup, "A", 0)};
  ASSERT_TRUE(cache.setInnerGroups(first, 5));
  client.clearPosted();
  // Neither trigger has a condition, so every insert and every delete on the group table fails,
  // which covers both halves of a refresh: the new row and the removal.
  const std::string refuse =
      "create trigger refuse before insert on im_group begin select raise(abort, 'refused'); "
      "end; create trigger keep before delete on im_group begin select raise(abort, "
      "'refused'); end";
  ASSERT_TRUE(cache.onStores([&] {
    return sqlite3_exec(cache.getDbUtils()->handle(), refuse.c_str(), nullptr, nullptr,
                        nullptr) == SQLITE_OK;
  }));
  // A leaves the list, B comes.
  std::vector<st_dbGroupBean> next{group(kGroup + 1, "B", 0)};
  // The failure has to leave everything as the first list set it: A in memory, B unknown, no
  // removal event, and the stamp still 5. A stamp of 6 would claim a list the file does not have.
  EXPECT_FALSE(cache.setInnerGroups(next, 6));
  EXPECT_EQ(cache.getGroup(kGroup).groupID, kGroup);
  EXPECT_EQ(cache.getGroup(kGroup + 1).groupID, 0);
  EXPECT_TRUE(client.posted<resp_groupNotify>(logic_cmd_groupRefresh).empty());
  EXPECT_EQ(stamps(STAMP_TYPE_GROUP), (std::map<std::string, int64>{{"<<group>>", 5}}));

  ASSERT_TRUE(cache.onStores([&] {
    return sqlite3_exec(cache.getDbUtils()->handle(), "drop trigger refuse; drop trigger keep",
                        nullptr, nullptr, nullptr) == SQLITE_OK;
  }));
  // The same group and the same stamp as the refused attempt. It works only if that attempt left
  // no trace in memory: had B been remembered as stored, its row would not be written now.
  std::vector<st_dbGroupBean> again{group(kGroup + 1, "B", 0)};
  EXPECT_TRUE(cache.setInnerGroups(again, 6));
  imtest::settle(cache.storeSeq());
  EXPECT_EQ(cache.getGroup(kGroup).groupID, 0);
  EXPECT_EQ(cache.getGroup(kGroup + 1).groupID, kGroup + 1);
  ASSERT_EQ(storedGroups().size(), 1u);
  EXPECT_EQ(storedGroups()[0].groupID, kGroup + 1);
  std::vector<resp_groupNotify*> events =
      client.posted<resp_groupNotify>(logic_cmd_groupRefresh);
  // Nothing was cleared since the refused attempt, so a single event shows that A's removal was
  // told once, when the file had really taken it.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]->group.info.groupID, kGroup);
  EXPECT_EQ(stamps(STAMP_TYPE_GROUP), (std::map<std::string, int64>{{"<<group>>", 6}}));
}

// A pushed contact change the file refused leaves the cache and the stamps
// as the file has them, and no later push stamps the refused contact's
// page (a push on page p writes the stamp named p + 1): only a
// synchronisation that fetched the page again does.
TEST_F(BuddyGroupTest, APushedChangeTheFileRefusedLeavesItsPageUnstamped) {
  // The two contacts sit on different pages on purpose: a push for page 2 names the stamp buddy3,
  // and one for page 1 names buddy2, the stamp of the page whose change will be refused.
  ASSERT_TRUE(cache.setBuddy(buddy(kPeer, 2, "a")));
  ASSERT_TRUE(cache.setBuddy(buddy(kPeer + 1, 1, "b")));
  std::vector<st_dbTimestampBean> rows;
  // All three stamps start at 10, below the 11, 12 and 13 of the pushes, so any stamp that gets
  // written shows. The rows go to the table by a direct request, past the cache.
  for (int page : {1, 2, 3}) {
    st_dbTimestampBean row;
    row.type = STAMP_TYPE_BUDDY;
    row.stampName = "buddy" + std::to_string(page);
    row.timestamp = 10;
    rows.push_back(row);
  }
  ASSERT_TRUE(onFiles([&] {
    return client.dataMgr.create(eTimestamp, 0)->request(eInsertDatas, &rows, nullptr);
  }));
  // Only updates of this one contact are refused; the other contact on page 1 must still be
  // storable.
  const std::string refuse =
      "create trigger refuse before update on im_buddy when "
      "new.buddyID = " +
      std::to_string(kPeer) + " begin select raise(abort, 'refused'); end";
  ASSERT_TRUE(cache.onStores([&] {
    return sqlite3_exec(cache.getDbUtils()->handle(), refuse.c_str(), nullptr, nullptr,
                        nullptr) == SQLITE_OK;
  }));
  st_buddyBean renamed = buddy(kPeer, 2, "renamed");
  // Operation 2 is a change and 11 its timestamp. Had the file taken it, buddy3 would now be 11.
  EXPECT_FALSE(cache.freshBuddy(2, 11, renamed));
  EXPECT_EQ(cache.getBuddy(kPeer).info.name, "a");
  EXPECT_EQ(storedBuddies().at(kPeer).info.name, "a");
  // A contact of page 1 changes and is stored; the stamp it names is page
  // 2's, which lacks the refused change.
  st_buddyBean other = buddy(kPeer + 1, 1, "other");
  EXPECT_TRUE(cache.freshBuddy(2, 12, other));
  EXPECT_EQ(storedBuddies().at(kPeer + 1).info.name, "other");
  imtest::settle(cache.storeSeq());
  // buddy3 is still 10 because the change itself failed. buddy2 is still 10 although the push with
  // 12 was stored, because a newer stamp there would hide that page 2 lacks a change.
  const std::map<std::string, int64> before{{"buddy1", 10}, {"buddy2", 10}, {"buddy3", 10}};
  EXPECT_EQ(stamps(STAMP_TYPE_BUDDY), before);
  // Once a synchronisation stamped page 2, pushes stamp it again.
  cache.pagesStamped({2});
  st_buddyBean again = buddy(kPeer + 1, 1, "again");
  EXPECT_TRUE(cache.freshBuddy(2, 13, again));
  imtest::settle(cache.storeSeq());
  const std::map<std::string, int64> after{{"buddy1", 10}, {"buddy2", 13}, {"buddy3", 10}};
  EXPECT_EQ(stamps(STAMP_TYPE_BUDDY), after);
}

TEST_F(BuddyGroupTest, MemberFetchFlags) {
  // Asked twice, since asking must not itself mark the group as fetched.
  EXPECT_TRUE(cache.isNeedGGMFNet(kGroup));
  EXPECT_TRUE(cache.isNeedGGMFNet(kGroup));
  // The value 1 means the members were fetched, so the need is now off, despite the method's name.
  // Deleting the entry brings back the default, which is to fetch.
  cache.setNeedGGMFnet(kGroup, 1);
  EXPECT_FALSE(cache.isNeedGGMFNet(kGroup));
  cache.deleteNeedGGMFNet(kGroup);
  EXPECT_TRUE(cache.isNeedGGMFNet(kGroup));
}

TEST_F(BuddyGroupTest, MemberPageTimestamps) {
  ASSERT_TRUE(cache.InitGroupMTs());
  std::vector<st_dbGroupTmstamp> pages{{kGroup, 1, 10}, {kGroup, 2, 20}};
  cache.setGMTs(kGroup, pages);
  EXPECT_EQ(cache.getGMT(kGroup, 2), 20);
  // A new list replaces the group's pages and is not merged into them: page 1 is absent and reads
  // as 0, page 2 goes from 20 to 25, and page 3 is new.
  std::vector<st_dbGroupTmstamp> next{{kGroup, 2, 25}, {kGroup, 3, 30}};
  cache.setGMTs(kGroup, next);
  EXPECT_EQ(cache.getGMT(kGroup, 1), 0);
  EXPECT_EQ(cache.getGMT(kGroup, 2), 25);
  cache.setGMT(kGroup, 3, 31);
  ASSERT_TRUE(cache.InitGroupMTs());  // reload from the store
  std::vector<st_dbGroupTmstamp> got;
  ASSERT_TRUE(cache.getGMTs(kGroup, got));
  ASSERT_EQ(got.size(), 2u);
  // The single stamp set after the list, 31 over 30, has to be in the store to survive the reload.
  EXPECT_EQ(cache.getGMT(kGroup, 3), 31);
  std::vector<st_dbGroupTmstamp> empty;
  // An empty list leaves no rows, so after a reload the group is unknown and the lookup fails.
  // Without the reload, as for the next group, memory still knows it as a group with no pages and
  // the lookup succeeds.
  cache.setGMTs(kGroup, empty);
  ASSERT_TRUE(cache.InitGroupMTs());
  EXPECT_FALSE(cache.getGMTs(kGroup, got));
  cache.setGMTs(kGroup + 1, empty);
  EXPECT_TRUE(cache.getGMTs(kGroup + 1, got));
  EXPECT_TRUE(got.empty());
}

TEST_F(BuddyGroupTest, SearchByTextIdAndPinyin) {
  st_buddyBean a = buddy(112345, 1, "Zhang");
  a.remarkPy = "zs$$zhangsan";
  st_buddyBean b = buddy(200000, 1, "Li");
  b.remarkPy = "nodollar";
  std::vector<st_buddyBean> none;
  std::vector<st_buddyBean> ins{a, b};
  cache.setBuddys(none, ins, none);

  // 123 lies inside the id 112345. ZS matches the initials before the $$ whatever the case, and
  // zhangs the start of the full spelling after it. Li is a name and 20 the start of an id.
  // nodollar finds nobody, though it equals the stored key, because a key without $$ is not
  // searched.
  struct Case {
    std::string key;
    std::vector<int64> hits;
  } const cases[] = {
      {"123", {112345}}, {"ZS", {112345}}, {"zhangs", {112345}},
      {"Li", {200000}},  {"nodollar", {}}, {"20", {200000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    std::string key = c.key;
    std::vector<st_buddyBean> out;
    EXPECT_EQ(cache.searchBuddy(key, out), static_cast<int>(c.hits.size()));
    // Bounded by both sizes, so a wrong number of hits is reported as a failure and does not read
    // past the shorter list.
    for (size_t i = 0; i < out.size() && i < c.hits.size(); i++) {
      EXPECT_EQ(out[i].info.userid, c.hits[i]);
    }
  }
  std::vector<st_dbGroupBean> groups{group(kGroup, "Team", 0)};
  cache.setInnerGroups(groups, 1);
  for (const char* k : {"Tea", "team", "xyz"}) {
    std::string key = k;
    std::vector<st_dbGroupBean> found;
    EXPECT_EQ(cache.searchGroup(key, found), std::string(k) == "xyz" ? 0 : 1) << k;
  }
  // The text begins with the key and yet does not match, as it has no $$ to part initials from
  // spelling.
  EXPECT_FALSE(matchByPinyin("a", "abc"));
  EXPECT_TRUE(matchByPinyin("ZS", "zs$$zhangsan"));
}

// Search text from the host is a pattern: one that backtracking would take
// ages over is answered at once, and one beyond the length cap finds
// nothing - in names, ids and pinyin keys of buddies and groups alike.
TEST_F(BuddyGroupTest, SearchPatternsAreBoundedAndFast) {
  // The same forty letters serve as name, as both halves of the pinyin key and as the group's
  // texts, so each place that is searched meets the costly pattern.
  const std::string name(40, 'a');
  st_buddyBean a = buddy(kPeer, 1, name);
  a.remarkPy = name + "$$" + name;
  std::vector<st_buddyBean> none;
  std::vector<st_buddyBean> ins{a};
  cache.setBuddys(none, ins, none);
  std::vector<st_dbGroupBean> groups{group(kGroup, name, 0)};
  groups[0].pingyin = name + "$$" + name;
  cache.setInnerGroups(groups, 1);

  // Twenty starred letters. Against forty letters and a final b that never comes, plain
  // backtracking could try every way to share the letters among the stars, about 4 quadrillion,
  // before giving up.
  std::string hard;
  for (int i = 0; i < 20; i++) hard += "a*";
  const struct {
    std::string key;
    int hits;
  } cases[] = {
      {hard + "b", 0},
      {hard + "a", 1},
      {std::string(tools::kMaxPatternLen, '.'), 0},  // longer than the names
      {std::string(tools::kMaxPatternLen + 1, 'a'), 0},
      {std::string(100000, '*'), 0},
  };
  for (const auto& c : cases) {
    // Cut short, as one key is 100000 characters long and would flood a failure's output.
    SCOPED_TRACE(c.key.substr(0, 50));
    std::string key = c.key;
    std::vector<st_buddyBean> buddies;
    EXPECT_EQ(cache.searchBuddy(key, buddies), c.hits);
    std::vector<st_dbGroupBean> found;
    EXPECT_EQ(cache.searchGroup(key, found), c.hits);
    EXPECT_EQ(matchByPinyin(key, a.remarkPy), c.hits == 1);
  }
}

TEST_F(BuddyGroupTest, InterworkingNamesOtherEnterprises) {
  client.interworking = true;
  ASSERT_TRUE(cache.initSrvInfo());
  // The enterprise is the part of an id above its low 24 bits: 16777216 + 100005 shifted right by
  // 24 gives 1.
  const int64 farUser = (int64(1) << 24) + 100005;  // enterprise 1
  std::vector<st_buddyBean> list{buddy(kPeer, 1), buddy(farUser, 1)};
  // The second round must go like the first: pushing a contact of an unnamed enterprise may not
  // record it as known, or its name would never be asked for.
  for (int round = 0; round < 2; round++) {
    client.clearPosted();
    cache.sendBuddyToUI(5, list, cacheMgr::to_callback);
    resp_buddyList* r = client.posted<resp_buddyList>(logic_cmd_buddylist).at(0);
    EXPECT_FALSE(r->tub[0].isSet_srvName);
    EXPECT_EQ(r->tub[1].srvName, "");
    std::vector<int64> unknown;
    EXPECT_EQ(cache.getEmptySrv(unknown), 1);
    EXPECT_EQ(unknown[0], 1);
  }
  std::map<int64, st_dbServerInfo> rows =
      storedRows<std::map<int64, st_dbServerInfo>>(eServer);
  // An enterprise that is only waiting for its name gets no row in the file; the row comes with
  // addSrvInfo.
  EXPECT_TRUE(rows.empty());

  st_dbServerInfo far;
  far.srvName = "Far";
  far.serverInfo = "addr";
  cache.addSrvInfo(1, far);
  client.clearPosted();
  cache.sendBuddyToUI(5, list, cacheMgr::to_callback);
  EXPECT_EQ(client.posted<resp_buddyList>(logic_cmd_buddylist).at(0)->tub[1].srvName, "Far");
  rows = storedRows<std::map<int64, st_dbServerInfo>>(eServer);
  EXPECT_EQ(rows.count(1), 1u);

  std::vector<st_dbGroupBean> groups{group(kGroup, "near", 0),
                                     group((int64(1) << 24) + 0x800001, "far", 0)};
  cache.setInnerGroups(groups, 1);
  client.clearPosted();
  cache.sendGroupListtoUI(cacheMgr::to_callback);
  resp_getGroupList* g = client.posted<resp_getGroupList>(logic_cmd_getGroups).at(0);
  ASSERT_EQ(g->groups.size(), 2u);
  EXPECT_EQ(g->groups[0].srvName, "");
  EXPECT_EQ(g->groups[1].srvName, "Far");
}

TEST_F(BuddyGroupTest, OwnRecordPush) {
  st_userBean me = cache.getMyself();
  me.info.avatar = "http://h/a/me.png";
  me.info.srcAvatar = "http://h/a/big.png";
  cache.setMyself(me, 5);
  cache.sendMySelftoUI(cacheMgr::to_callback);
  std::vector<resp_getMyself*> pushed = client.posted<resp_getMyself>(logic_cmd_getMyself);
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(pushed[0]->user.info.userid, kMe);
  // The push carries only the last part of each address, the local file name.
  EXPECT_EQ(pushed[0]->user.info.avatar, "me.png");
  EXPECT_EQ(pushed[0]->user.info.srcAvatar, "big.png");
  // Stored through: a reload sees the change.
  ASSERT_TRUE(cache.initMyself());
  // The full address comes back, so the shortening was done on what is pushed and not on the
  // record itself.
  EXPECT_EQ(cache.getMyself().info.avatar, "http://h/a/me.png");
}

// The own record and its stamp share the main file and one commit: both
// are there afterwards, and a record that did not change writes only the
// stamp.
TEST_F(BuddyGroupTest, OwnRecordAndItsStampAreOneCommit) {
  // Takes the first stamp of the own record's kind, or 0 when none is written yet; 0 cannot be
  // mistaken for the 7 and 8 used below.
  const auto stamp = [this] {
    std::map<std::string, int64> named = stamps(STAMP_TYPE_USER);
    return named.empty() ? int64{0} : named.begin()->second;
  };
  st_userBean me = cache.getMyself();
  me.info.name = "renamed";
  // The first round stores the new name with stamp 7. The second passes the same record with 8,
  // and must still commit once so that the stamp moves on.
  for (int64 ts : {7, 8}) {
    EXPECT_EQ(mainCommits([&] { cache.setMyself(me, ts); }), 1) << ts;
    EXPECT_EQ(stamp(), ts);
  }
  ASSERT_TRUE(cache.initMyself());
  EXPECT_EQ(cache.getMyself().info.name, "renamed");
}

// Image names pushed to the host are local file names: an address whose
// last part is no safe name ("..", ".", nothing) is named by its digest.
TEST_F(BuddyGroupTest, PushedImageNamesAreSafeFileNames) {
  st_userBean me = cache.getMyself();
  me.info.avatar = "http://h/a/..";
  me.info.srcAvatar = "http://h/a/.";
  cache.setMyself(me, 5);
  cache.sendMySelftoUI(cacheMgr::to_callback);
  std::vector<resp_getMyself*> mine = client.posted<resp_getMyself>(logic_cmd_getMyself);
  ASSERT_EQ(mine.size(), 1u);
  // The expected name is made from the whole address and not from its last part, so two addresses
  // ending in the same unusable part do not share a name.
  EXPECT_EQ(mine[0]->user.info.avatar, safeName::orDigest("", "http://h/a/.."));
  EXPECT_EQ(mine[0]->user.info.srcAvatar, safeName::orDigest("", "http://h/a/."));
  // An unusable image name is replaced quietly; the push still counts as a success.
  EXPECT_EQ(mine[0]->code, 0);

  st_buddyBean b = buddy(kPeer, 1);
  b.info.avatar = "x/..";
  std::vector<st_buddyBean> list{b};
  cache.sendBuddyToUI(5, list, cacheMgr::to_callback);
  std::vector<resp_buddyList*> buddies = client.posted<resp_buddyList>(logic_cmd_buddylist);
  ASSERT_EQ(buddies.size(), 1u);
  EXPECT_EQ(buddies[0]->tub[0].avatar, safeName::orDigest("", "x/.."));

  st_dbGroupBean g = group(kGroup, "G", 1);
  g.groupIcon = "http://h/g/..";
  cache.setGroup(g);
  client.clearPosted();
  cache.sendGroupListtoUI(cacheMgr::to_callback);
  resp_getGroupList* groups = client.posted<resp_getGroupList>(logic_cmd_getGroups).at(0);
  ASSERT_EQ(groups->groups.size(), 1u);
  EXPECT_EQ(groups->groups[0].icon, safeName::orDigest("", "http://h/g/.."));
}

// The stores keep no presence flags: a record loaded into the caches has
// every flag raised, whatever flags it was stored with.
TEST_F(BuddyGroupTest, LoadedRecordsCarryEveryPresenceFlag) {
  st_buddyBean b = buddy(kPeer, 1);
  cache.setBuddy(b);
  // Both loads replace what the caches held with what the files hold, so the flags checked below
  // come from loading and not from the record set above.
  ASSERT_TRUE(cache.initBuddy());
  ASSERT_TRUE(cache.initMyself());
  const st_tinyUserBean peer = cache.getBuddy(kPeer).info;
  const st_userBean me = cache.getMyself();
  for (const st_tinyUserBean* i : {&peer, &me.info}) {
    EXPECT_TRUE(i->isSet_sex && i->isSet_timezone && i->isSet_userid && i->isSet_birthday &&
                i->isSet_name && i->isSet_pinyin && i->isSet_avatar && i->isSet_srcAvatar &&
                i->isSet_sign && i->isSet_area && i->isSet_nickID && i->isSet_phones &&
                i->isSet_emails);
  }
  EXPECT_TRUE(me.isSet_extend && me.isSet_entExtend && me.isSet_info);
}

TEST_F(BuddyGroupTest, FreshBuddyRemovalTakesItsConversation) {
  st_buddyBean b = buddy(kPeer, 2);
  cache.setBuddy(b);
  st_dbMessageBean m = message(kPeer, 3, kPeer);
  ASSERT_TRUE(cache.insertMessage(kPeer, m, nullptr));
  // Operation 3 is the removal. It reaches past the contact list: the recent conversation and its
  // stored messages have to go as well.
  EXPECT_TRUE(cache.freshBuddy(3, 77, b));
  EXPECT_FALSE(cache.isBuddy(kPeer));
  EXPECT_TRUE(cache.getRecontacts().empty());
  EXPECT_EQ(rowsOf(kPeer), 0);
}

}  // namespace

namespace {

// Adds nothing to the base fixture; the type only gives the login and logout tests a suite name of
// their own.
class CacheLifeTest : public CacheTest {};

TEST_F(CacheLifeTest, LoginLoadsWhatTheStoresHoldAndLogoutEmpties) {
  st_buddyBean b = buddy(kPeer, 2);
  cache.setBuddy(b);
  st_dbGroupBean g;
  g.groupID = kGroup;
  g.groupName = "G";
  cache.setGroup(g);
  st_dbMessageBean m = message(kPeer, 4, kPeer);
  ASSERT_TRUE(cache.insertMessage(kPeer, m, nullptr));
  // An older stamp for the page after the contact's, to be overwritten: the contact is on page 2,
  // so the push below names buddy3 and turns its 5 into 77.
  cache.updateTimestamp(STAMP_TYPE_BUDDY, "buddy3", 5);
  // A buddy change records the timestamp of its page.
  EXPECT_TRUE(cache.freshBuddy(1, 77, b));

  // Empties the memory only. The loads after the next login find the same contact, group and
  // conversation in the files.
  cache.unInitCacheMgr();
  EXPECT_TRUE(cache.getBuddys().empty());
  EXPECT_TRUE(cache.getGroups().empty());
  EXPECT_TRUE(cache.getRecontacts().empty());
  EXPECT_EQ(cache.getMyselfID(), kMe);  // the own record stays

  ASSERT_TRUE(cache.initCacheMgr());
  EXPECT_TRUE(cache.isBuddy(kPeer));
  EXPECT_EQ(cache.getGroup(kGroup).groupName, "G");
  ASSERT_EQ(cache.getRecontacts().size(), 1u);
  std::vector<st_dbTimestampBean> stamps;
  cache.getTimeStamp(stamps);
  // The single stamp also shows that neither the group nor the message set above left one behind.
  ASSERT_EQ(stamps.size(), 1u);
  EXPECT_EQ(stamps[0].stampName, "buddy3");
  EXPECT_EQ(stamps[0].timestamp, 77);
  ASSERT_TRUE(cache.initOther());
  // The check goes by message table: storing a message made the contact's, while the group has a
  // record but no message and so no table.
  EXPECT_TRUE(cache.isMSGExsit("im_msg_" + std::to_string(kPeer)));
  EXPECT_FALSE(cache.isGMExsit(kGroup));
}

TEST_F(CacheLifeTest, AnotherUsersLoginOpensItsOwnFiles) {
  st_buddyBean b = buddy(kPeer, 1);
  cache.setBuddy(b);
  // The login id is what selects the files. It changes here without a logout first, so
  // initCacheMgr itself has to drop the first user's contacts and open the directory named by the
  // new id.
  client.setLocalData(ld_userid, static_cast<long long>(kMe + 1));
  ASSERT_TRUE(cache.initCacheMgr());
  EXPECT_TRUE(cache.getBuddys().empty());
  EXPECT_EQ(cache.getPath(user_rootPath), dir.path() + "/" + std::to_string(kMe + 1) + "/");
}

}  // namespace

namespace {

// Records the image checks the cache asks for and fetches nothing. Both contact checks write to
// one list, so a test does not depend on which of them the cache picks.
class RecordingCheck : public IheadImgCheck {
 public:
  void checkBuddyHI_small(int64 userid, const std::string& url) override {
    buddies.push_back({userid, url});
  }
  void checkGroupHI_small(int64 groupID, const std::string& url) override {
    groups.push_back({groupID, url});
  }
  void checkBuddyHI_Box(int64 userid, const std::string& url, const std::string&) override {
    buddies.push_back({userid, url});
  }
  std::vector<std::pair<int64, std::string>> buddies;
  std::vector<std::pair<int64, std::string>> groups;
};

TEST_F(BuddyGroupTest, HeadImagesAreCheckedWithTheStoredAddress) {
  RecordingCheck check;
  // The cache is given the address of a local object, so it has to be taken back with null before
  // the test ends.
  cache.setHeadImgCheck(&check);
  st_buddyBean b = buddy(kPeer, 1);
  b.info.avatar = "http://h/p/b.png";
  std::vector<st_buddyBean> list{b};
  cache.sendBuddyToUI(16, list, cacheMgr::to_callback);
  EXPECT_TRUE(check.buddies.empty());  // removed buddies need no image
  // Flag 6 is an addition, so this contact's image is wanted; flag 16 above was a removal of the
  // same contact.
  cache.sendBuddyToUI(6, list, cacheMgr::to_callback);
  ASSERT_EQ(check.buddies.size(), 1u);
  // The check needs the full address to get the image, while the host is given only the file name,
  // as the group's icon shows below.
  EXPECT_EQ(check.buddies[0].second, "http://h/p/b.png");
  st_dbGroupBean g = group(kGroup, "G", 0);
  g.groupIcon = "http://h/g/icon.png";
  cache.setGroup(g);
  cache.sendGroupListtoUI(cacheMgr::to_callback);
  ASSERT_EQ(check.groups.size(), 1u);
  EXPECT_EQ(check.groups[0].second, "http://h/g/icon.png");
  EXPECT_EQ(client.posted<resp_getGroupList>(logic_cmd_getGroups).at(0)->groups[0].icon,
            "icon.png");
  cache.setHeadImgCheck(nullptr);
}

}  // namespace

// Message search over the history file with display names from the caches:
// groups, buddies, strangers and group members.
#include "cacheMgr/cacheTestClient.h"
#include "dbMgr/dbGroupMember/dbGroupMember.h"
#include "dbMgr/dbMessage/dbMsgSearch.h"
#include "dbMgr/dbUser/dbStranger.h"

using namespace cachetest;

namespace {

// Adds nothing to CacheTest; it only gives these tests their own suite name. Googletest builds a
// new fixture for each test, so each one starts signed in as kMe with its own folder, client and
// cache.
class CacheSearchTest : public CacheTest {};

TEST_F(CacheSearchTest, ConversationsAndSendersAreNamed) {
  st_buddyBean b = buddy(kPeer, 1, "Ann");
  b.info.sex = 2;
  b.info.avatar = "http://h/ann.png";
  cache.setBuddy(b);
  st_dbGroupBean g;
  g.groupID = kGroup;
  g.groupName = "Team";
  g.groupIcon = "http://h/team.png";
  cache.setGroup(g);
  st_dbStranger s;
  s.userID = kPeer + 1;
  s.name = "Stan";
  s.sex = 1;
  s.portraitURL = "http://h/stan.png";
  // The stranger and the group member are written straight to their stores, not through a cache
  // setter as the buddy and the group are, so the write has to run inside onFiles.
  ASSERT_TRUE(onFiles(
      [&] { return client.dataMgr.create(eStranger, 0)->request(eSetData, &s, nullptr); }));
  std::vector<st_dbGroupMemberBean> members(1);
  members[0].groupID = kGroup;
  members[0].memberID = kPeer + 2;
  members[0].memberName = "Mia";
  members[0].memberIcon = "http://h/mia.png";
  members[0].sex = 2;
  ASSERT_TRUE(onFiles([&] {
    return client.dataMgr.create(eGroupMember, kGroup)
        ->request(eInsertDatas, &members, nullptr);
  }));

  for (int64 t : {kPeer, kPeer + 1, kGroup}) {
    // In the group the sender is the member kPeer + 2; in the two other conversations the sender
    // is the conversation's own id. The same body in all three lets one key hit each conversation
    // once.
    st_dbMessageBean m = message(t, 1, t == kGroup ? kPeer + 2 : t, 0, "{\"body\":\"hello\"}");
    ASSERT_TRUE(cache.insertMessage(t, m, nullptr));
  }
  dbMsgSearch search(cache.getBackMsgDbUtils(), &cache);
  std::vector<st_msgGlobalSearch> hits;
  int64 cursor = 0;
  ASSERT_TRUE(onFiles([&] { return search.msgGlobalSearch(hits, "ell", cursor, 0, 0, 0); }));
  ASSERT_EQ(hits.size(), 3u);
  std::map<int64, st_simpleSearchInfo> byTarget;
  for (st_msgGlobalSearch& h : hits) {
    // The caches' names, off the store sequence.
    dbMsgSearch::nameFromCaches(cache, h.targetID, h.info);
    byTarget[h.targetID] = h.info;
  }
  EXPECT_EQ(byTarget[kPeer].name, "Ann");
  EXPECT_EQ(byTarget[kPeer].targetFlag, 2);
  EXPECT_EQ(byTarget[kPeer].avatr, "ann.png");
  EXPECT_EQ(byTarget[kPeer + 1].name, "Stan");
  EXPECT_EQ(byTarget[kPeer + 1].avatr, "stan.png");
  EXPECT_EQ(byTarget[kGroup].name, "Team");
  EXPECT_EQ(byTarget[kGroup].targetFlag, 8);
  EXPECT_EQ(byTarget[kGroup].avatr, "team.png");

  std::vector<st_msgBean> msgs;
  rec::senderInfoMap senders;
  // Limits the search to the group, so one of the three stored messages comes back.
  int64 target = kGroup;
  ASSERT_TRUE(onFiles(
      [&] { return search.msgDetailSearch(msgs, senders, "hell", target, 0, 0, 0, 0); }));
  ASSERT_EQ(msgs.size(), 1u);
  // The map is keyed by sender id, not by conversation. An absent sender would show up here as an
  // empty name, because operator[] inserts a blank entry.
  EXPECT_EQ(senders[kPeer + 2].name, "Mia");
  EXPECT_EQ(senders[kPeer + 2].avatr, "mia.png");
}

// The chat logic searches through the history stores the data manager
// hands out: they reach the cache's names through the user's files.
TEST_F(CacheSearchTest, HistoryStoreSearchesWithTheCachesNames) {
  st_buddyBean b = buddy(kPeer, 1, "Ann");
  cache.setBuddy(b);
  st_dbMessageBean m = message(kPeer, 1, kPeer, 0, "{\"body\":\"hello\"}");
  ASSERT_TRUE(cache.insertMessage(kPeer, m, nullptr));
  std::string key = "ell";
  int64 cursor = 0;
  int32 count = 0;
  int64 start = 0, end = 0;
  // The store receives untyped pointers, so order and pointed-to types are the contract: key,
  // cursor, count, start, end. The locals must outlive the request.
  std::vector<void*> args{&key, &cursor, &count, &start, &end};
  std::vector<st_msgGlobalSearch> hits;
  ASSERT_TRUE(onFiles([&] {
    DataStore* history = client.dataMgr.create(eMessageBack, kPeer);
    return history != nullptr && history->request(eMsgGlobalSearch, &hits, &args);
  }));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].targetID, kPeer);
  dbMsgSearch::nameFromCaches(cache, hits[0].targetID, hits[0].info);
  EXPECT_EQ(hits[0].info.name, "Ann");
}

}  // namespace

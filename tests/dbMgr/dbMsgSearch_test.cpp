// Message search: the body slice, global search with its table cursor,
// time bounds, per-conversation search with its message cursor, the sender
// map, display names from the host, and the request entry of the search
// and of the conversation store.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "dbMgr/dbMessage/dbMessage.h"
#include "dbMgr/dbMessage/dbMsgSearch.h"
#include "dbMgr/dbTestSupport.h"
#include "dbMgr/dbUtils.h"
#include "msgHostTestSupport.h"

using namespace imsdk;

namespace {

const int64 kGroupTarget = 0x800001;

class MsgSearchTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(db.open(dir.file("backimsg.db").c_str(), "")); }

  void add(int64 target, int64 id, const std::string& text, int64 timeMs = 0, int32 type = 2,
           int64 from = 100100) {
    dbMessage store(target, &db, nullptr);
    st_dbMessageBean m;
    m.targetID = target;
    m.msgID = id;
    m.fromeUserID = from;
    m.msgType = type;
    m.time = timeMs;
    m.body = "{\"body\":\"" + text + "\"}";
    ASSERT_TRUE(store.insertMessage(m));
  }

  dbtest::TempDir dir;
  dbUtils db;
  dbMsgSearch search{&db, nullptr};
};

TEST(MsgSearchBody, SliceIsBoundsChecked) {
  struct Case {
    const char* body;
    bool ok;
    const char* text;
  } const cases[] = {
      {"{\"body\":\"hello\"}", true, "hello"},
      {"{\"b\":\"\"}", true, ""},
      {"no colon at all", false, ""},
      {":", false, ""},
      {"x:y", false, ""},
      {"ab:\"c", false, ""},
      {"", false, ""},
      {"{\"k\":\"a:b\"}", true, "a:b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    std::string text = "stale";
    EXPECT_EQ(dbMsgSearch::bodyText(c.body, text), c.ok);
    EXPECT_EQ(text, c.text);
  }
  EXPECT_TRUE(dbMsgSearch::bodyMatches("{\"body\":\"hello\"}", "ell"));
  EXPECT_FALSE(dbMsgSearch::bodyMatches("{\"body\":\"hello\"}", "Hello"));
  EXPECT_FALSE(dbMsgSearch::bodyMatches("{\"body\":\"hello\"}", "}"));
  EXPECT_FALSE(dbMsgSearch::bodyMatches("hello", "ell"));
}

TEST_F(MsgSearchTest, GlobalSearchPagesByConversation) {
  add(100001, 1, "hello");
  add(100001, 2, "shell");
  add(100002, 1, "nothing");
  add(100003, 1, "yellow");
  add(100004, 1, "bell");
  add(100004, 2, "bell", 0, 5);  // not a text message
  std::vector<std::pair<int64, int32> > seen;
  int64 cursor = 0;
  std::vector<int64> cursors;
  do {
    std::vector<st_msgGlobalSearch> hits;
    ASSERT_TRUE(search.msgGlobalSearch(hits, "ell", cursor, 1, 0, 0));
    ASSERT_EQ(hits.size(), 1u);
    seen.push_back({hits[0].targetID, hits[0].amount});
    cursors.push_back(cursor);
  } while (cursor != 0 && seen.size() < 5);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], std::make_pair(int64(100001), int32(2)));
  EXPECT_EQ(seen[1], std::make_pair(int64(100003), int32(1)));
  EXPECT_EQ(seen[2], std::make_pair(int64(100004), int32(1)));
  EXPECT_EQ(cursors, (std::vector<int64>{100002, 100004, 0}));

  std::vector<st_msgGlobalSearch> all;
  cursor = 0;
  ASSERT_TRUE(search.msgGlobalSearch(all, "ell", cursor, 0, 0, 0));
  EXPECT_EQ(all.size(), 3u);
  EXPECT_EQ(cursor, 0);
}

TEST_F(MsgSearchTest, TimeBoundsAreInclusiveSeconds) {
  for (int64 t : {9999, 10000, 15000, 20000, 20001}) add(100001, t, "hello", t);
  st_msgGlobalSearch hit;
  EXPECT_EQ(search.searchAmountInTable(hit, "ell", "im_msg_100001", 10, 20), 3);
  EXPECT_EQ(hit.amount, 3);
  EXPECT_EQ(hit.targetID, 100001);
  EXPECT_EQ(search.searchAmountInTable(hit, "ell", "im_msg_100001", 0, 0), 5);
  std::vector<st_msgGlobalSearch> hits;
  int64 cursor = 0;
  EXPECT_FALSE(search.msgGlobalSearch(hits, "ell", cursor, 0, 20, 10));
  std::vector<st_msgBean> msgs;
  rec::senderInfoMap senders;
  int64 target = 100001;
  EXPECT_FALSE(search.msgDetailSearch(msgs, senders, "ell", target, 0, 0, 20, 10));
  ASSERT_TRUE(search.msgDetailSearch(msgs, senders, "ell", target, 0, 0, 10, 20));
  EXPECT_EQ(msgs.size(), 3u);
}

// Times are seconds; bounds beyond the milliseconds a 64-bit value holds
// count as the earliest or latest time instead of overflowing.
TEST_F(MsgSearchTest, ExtremeTimeBoundsSaturate) {
  const int64 kMax = std::numeric_limits<int64>::max();
  const int64 kMin = std::numeric_limits<int64>::min();
  add(100001, 1, "hello", -5000);
  add(100001, 2, "hello", 5000);
  add(100001, 3, "hello", kMax);
  const struct {
    int64 start;
    int64 end;
    int hits;
  } cases[] = {
      {1, kMax, 2},                // 5000 and the latest time
      {kMax / 1000 + 1, kMax, 1},  // the start saturates to the latest time
      {kMax / 100, kMax / 10, 1},
      {kMin, -1, 1},  // -5000 only
      {kMin, kMin / 10, 0},
      {-10, kMax, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
    st_msgGlobalSearch hit;
    EXPECT_EQ(search.searchAmountInTable(hit, "ell", "im_msg_100001", c.start, c.end), c.hits);
    std::vector<st_msgBean> msgs;
    rec::senderInfoMap senders;
    int64 target = 100001;
    ASSERT_TRUE(search.msgDetailSearch(msgs, senders, "ell", target, 0, 0, c.start, c.end));
    EXPECT_EQ(static_cast<int>(msgs.size()), c.hits);
  }
}

// Conversations are named from the cached group or buddy, else from the
// stranger store; senders of a group from its member store.
TEST_F(MsgSearchTest, NamesComeFromTheHost) {
  dbtest::FakeSearchNames names(&db);
  st_dbGroupBean g;
  g.groupID = kGroupTarget;
  g.groupName = "Team";
  g.groupIcon = "http://h/team.png";
  names.groups[kGroupTarget] = g;
  st_buddyBean b;
  b.info.userid = 100001;
  b.info.name = "Ann";
  b.info.sex = 2;
  b.info.avatar = "http://h/ann.png";
  names.buddies[100001] = b;
  st_dbStranger s;
  s.userID = 100002;
  s.name = "Stan";
  s.sex = 1;
  s.portraitURL = "http://h/stan.png";
  ASSERT_EQ(names.strangers.setStranger(s), 1);
  std::vector<st_dbGroupMemberBean> members(1);
  members[0].groupID = kGroupTarget;
  members[0].memberID = 100300;
  members[0].memberName = "Mia";
  members[0].memberIcon = "http://h/mia.png";
  members[0].sex = 2;
  ASSERT_TRUE(
      names.searchStore(eGroupMember, kGroupTarget)->request(eInsertDatas, &members, nullptr));

  add(100001, 1, "hello");
  add(100002, 1, "hello");
  add(100003, 1, "hello");  // nobody knows this one
  add(kGroupTarget, 1, "hello", 0, 2, 100300);
  dbMsgSearch named(&db, &names);
  std::vector<st_msgGlobalSearch> hits;
  int64 cursor = 0;
  ASSERT_TRUE(named.msgGlobalSearch(hits, "ell", cursor, 0, 0, 0));
  std::map<int64, st_simpleSearchInfo> byTarget;
  for (st_msgGlobalSearch& h : hits) {
    // The stores named what they hold; the caches name the rest.
    if (h.targetID == 100002) {
      EXPECT_EQ(h.info.name, "Stan");
    }
    dbMsgSearch::nameFromCaches(names, h.targetID, h.info);
    byTarget[h.targetID] = h.info;
  }
  ASSERT_EQ(byTarget.size(), 4u);
  EXPECT_EQ(byTarget[100001].name, "Ann");
  EXPECT_EQ(byTarget[100001].targetFlag, 2);
  EXPECT_EQ(byTarget[100001].avatr, "ann.png");
  EXPECT_EQ(byTarget[100002].name, "Stan");
  EXPECT_EQ(byTarget[100002].targetFlag, 1);
  EXPECT_EQ(byTarget[100002].avatr, "stan.png");
  EXPECT_EQ(byTarget[100003].name, "");
  EXPECT_EQ(byTarget[kGroupTarget].name, "Team");
  EXPECT_EQ(byTarget[kGroupTarget].targetFlag, 8);
  EXPECT_EQ(byTarget[kGroupTarget].avatr, "team.png");

  std::vector<st_msgBean> msgs;
  rec::senderInfoMap senders;
  int64 target = kGroupTarget;
  ASSERT_TRUE(named.msgDetailSearch(msgs, senders, "ell", target, 0, 0, 0, 0));
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(senders[100300].name, "Mia");
  EXPECT_EQ(senders[100300].targetFlag, 2);
  EXPECT_EQ(senders[100300].avatr, "mia.png");
}

// The conversation store answers the two search codes over its own file,
// with the names of its host, as the chat logic asks the history stores.
TEST_F(MsgSearchTest, ConversationStoreServesBothSearchCodes) {
  dbtest::MsgFilesHost files;
  ASSERT_TRUE(files.open(dir.path() + "/work-"));
  dbtest::FakeSearchNames names(&files.msg);
  st_buddyBean b;
  b.info.name = "Ann";
  names.buddies[100001] = b;
  files.names = &names;
  add(100001, 1, "hello");  // in the history file of this fixture
  add(100001, 2, "shell");
  dbMessage history(100001, &db, &files);

  std::string key = "ell";
  int64 cursor = 0;
  int32 count = 0;
  int64 start = 0;
  int64 end = 0;
  std::vector<st_msgGlobalSearch> hits;
  std::vector<void*> five{&key, &cursor, &count, &start, &end};
  ASSERT_TRUE(history.request(eMsgGlobalSearch, &hits, &five));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].amount, 2);
  dbMsgSearch::nameFromCaches(names, hits[0].targetID, hits[0].info);
  EXPECT_EQ(hits[0].info.name, "Ann");

  std::vector<st_msgBean> msgs;
  rec::senderInfoMap senders;
  int64 target = 100001;
  int64 from = 0;
  std::vector<void*> two{&msgs, &senders};
  std::vector<void*> six{&key, &target, &from, &count, &start, &end};
  ASSERT_TRUE(history.request(eMsgDetailSearch, &two, &six));
  EXPECT_EQ(msgs.size(), 2u);
  EXPECT_FALSE(history.request(eMsgDetailSearch, &two, &five));
  EXPECT_FALSE(history.request(eMsgGlobalSearch, nullptr, &five));

  // Without a host the search runs with empty names; without a connection
  // it fails.
  dbMessage bare(100001, &db, nullptr);
  hits.clear();
  cursor = 0;
  ASSERT_TRUE(bare.request(eMsgGlobalSearch, &hits, &five));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].info.name, "");
  dbUtils closed;
  dbMessage none(100001, &closed, &files);
  EXPECT_FALSE(none.request(eMsgGlobalSearch, &hits, &five));
}

TEST_F(MsgSearchTest, DetailSearchPagesByMessageId) {
  const char* texts[] = {"hello", "no", "shell", "bell", "none", "cell", "well"};
  for (int i = 0; i < 7; i++)
    add(kGroupTarget, 10 + i, texts[i], 0, 2, i % 2 == 0 ? 100100 : 100200);
  std::vector<st_msgBean> msgs;
  rec::senderInfoMap senders;
  int64 target = kGroupTarget;
  ASSERT_TRUE(search.msgDetailSearch(msgs, senders, "ell", target, 0, 2, 0, 0));
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].messageID, 10);
  EXPECT_EQ(msgs[1].messageID, 12);
  EXPECT_EQ(msgs[0].message, "{\"body\":\"hello\"}");
  EXPECT_EQ(msgs[0].targetID, kGroupTarget);
  EXPECT_EQ(target, 13);  // the next row of the query, matching or not

  int64 next = target;
  target = kGroupTarget;
  msgs.clear();
  ASSERT_TRUE(search.msgDetailSearch(msgs, senders, "ell", target, next, 2, 0, 0));
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].messageID, 13);
  EXPECT_EQ(msgs[1].messageID, 15);
  EXPECT_EQ(target, 16);

  next = target;
  target = kGroupTarget;
  msgs.clear();
  ASSERT_TRUE(search.msgDetailSearch(msgs, senders, "ell", target, next, 2, 0, 0));
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(target, 0);
  EXPECT_EQ(senders.size(), 2u);  // one entry per sender
}

TEST_F(MsgSearchTest, RequestEntryChecksItsVectors) {
  add(100001, 1, "hello");
  std::vector<st_msgGlobalSearch> hits;
  std::string key = "ell";
  int64 cursor = 0;
  int32 count = 0;
  int64 start = 0;
  int64 end = 0;
  std::vector<void*> five{&key, &cursor, &count, &start, &end};
  EXPECT_TRUE(search.request(eMsgGlobalSearch, &hits, &five));
  EXPECT_EQ(hits.size(), 1u);
  std::vector<void*> four{&key, &cursor, &count, &start};
  EXPECT_FALSE(search.request(eMsgGlobalSearch, &hits, &four));

  std::vector<st_msgBean> msgs;
  rec::senderInfoMap senders;
  int64 target = 100001;
  int64 from = 0;
  std::vector<void*> two{&msgs, &senders};
  std::vector<void*> six{&key, &target, &from, &count, &start, &end};
  EXPECT_TRUE(search.request(eMsgDetailSearch, &two, &six));
  EXPECT_EQ(msgs.size(), 1u);
  EXPECT_FALSE(search.request(eMsgDetailSearch, &two, &five));
  EXPECT_FALSE(search.request(eGetData, &two, &six));
}

TEST_F(MsgSearchTest, NoConnection) {
  dbUtils closed;
  dbMsgSearch none(&closed, nullptr);
  std::vector<st_msgGlobalSearch> hits;
  int64 cursor = 0;
  EXPECT_FALSE(none.msgGlobalSearch(hits, "a", cursor, 0, 0, 0));
  st_msgGlobalSearch hit;
  EXPECT_EQ(none.searchAmountInTable(hit, "a", "im_msg_1", 0, 0), -1);
  std::vector<st_msgBean> msgs;
  rec::senderInfoMap senders;
  EXPECT_FALSE(none.msgDetailSearch(msgs, senders, "a", cursor, 0, 0, 0, 0));
}

}  // namespace

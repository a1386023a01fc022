// History pages across the working set and the history table, chosen
// messages, messages by type, the searches, the import and pinning.
#include "cmd/cmdTable.h"
#include "core/errCode.h"
#include "messageFixture.h"

using namespace chattest;

namespace {

// A begin of 0 with flag 0 starts at the newest message, and offset is the number of rows wanted.
// The expected ids ascend in both directions: 5 backwards from 23 is 19 to 23.
struct pageCase {
  const char* name;
  long long begin;
  int offset;
  int flag;               // 0 backwards
  long long first, last;  // expected ids, in order
};

// History: 1..30; working set: 21..30.
const pageCase kPages[] = {
    {"newest page", 0, 5, 0, 26, 30},
    {"older page inside the working set", 25, 3, 0, 23, 25},
    {"page reaching into the history", 23, 5, 0, 19, 23},
    {"start below the working set", 10, 4, 0, 7, 10},
    {"more than the working set holds", 0, 50, 0, 1, 30},
    {"newer inside the working set", 22, 3, 1, 22, 24},
    {"newer from the history", 5, 3, 1, 5, 7},
};

// Ids 21 to 30 lie in both stores, so a page that touches both must still give each message once.
class historyPageTest : public messageFixture, public ::testing::WithParamInterface<pageCase> {
 protected:
  void SetUp() override {
    messageFixture::SetUp();
    put(eMessageBack, kPeer, rows(kPeer, 1, 30));
    put(eMessage, kPeer, rows(kPeer, 21, 30));
  }
};

TEST_P(historyPageTest, GivesTheRowsOfThePage) {
  const pageCase& c = GetParam();
  // Makes sure the working set holds just its ten rows, so that the cases for older messages
  // really have to reach the history.
  ASSERT_EQ(storedIds(kPeer).size(), 10u);
  req_getHistoryMsg req;
  req.targetID = kPeer;
  req.msgBeginID = c.begin;
  req.msgOffset = c.offset;
  req.offsetFlag = static_cast<int8>(c.flag);
  resp_getHistoryMsg resp;
  ASSERT_TRUE(chat().getHistoryMsg(&req, &resp));
  EXPECT_EQ(resp.targetID, kPeer);
  std::vector<int64> ids;
  for (const st_msgBean& m : resp._vt) ids.push_back(m.messageID);
  std::vector<int64> want;
  // Both ends are included. For begin 23 and offset 5, the ids 21 to 23 are in the working set
  // while 19 and 20 exist only in the history.
  for (long long id = c.first; id <= c.last; ++id) want.push_back(id);
  EXPECT_EQ(ids, want);
}

INSTANTIATE_TEST_SUITE_P(table, historyPageTest, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<pageCase>& info) {
                           std::string n = info.param.name;
                           // Test names may hold only letters, digits and underscores, so "newest
                           // page" becomes "newest_page". The cast is needed because isalnum is
                           // undefined for negative char values.
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

using historyTest = messageFixture;

// The id lists are stored as text and come back as numbers. One uses a semicolon and the other a
// comma, so both separators must be understood, and -1 must survive as an ordinary entry.
TEST_F(historyTest, RecordsCarryTheRowsFields) {
  st_dbMessageBean m = row(kPeer, 7, kMe);
  m.toUserID = kPeer;
  m.relatedUsers = "3;-1";
  m.limitRange = "4,5";
  m.localID = 99;
  put(eMessage, kPeer, {m});
  req_getHistoryMsg req;
  req.targetID = kPeer;
  // The begin id and the direction keep their defaults; only target and count are set.
  req.msgOffset = 10;
  resp_getHistoryMsg resp;
  ASSERT_TRUE(chat().getHistoryMsg(&req, &resp));
  ASSERT_EQ(resp._vt.size(), 1u);
  const st_msgBean& r = resp._vt[0];
  EXPECT_EQ(r.sendUserID, kMe);
  EXPECT_EQ(r.receTargetID, kPeer);
  EXPECT_EQ(r.relatedUsers, (std::vector<int64>{3, -1}));
  EXPECT_EQ(r.limitRange, (std::vector<int64>{4, 5}));
  EXPECT_EQ(r.localID, 99);
  EXPECT_EQ(r.message, m.body);
}

TEST_F(historyTest, ChosenMessagesAreReadHoweverManyIdsThereAre) {
  put(eMessage, kPeer, rows(kPeer, 1, 600));
  req_getAppointMsg req;
  req.targetID = kPeer;
  // Gives each id from 1 to 1000 once, in scattered order: the product modulo 1000 equals 3 * id
  // modulo 1000, and 3 shares no factor with 1000. Id 1 gives 4, id 2 gives 7 and id 1000 gives 1.
  // The ids 601 to 1000 have no row and are left out of the answer.
  for (long long id = 1; id <= 1000; ++id) req._vt.push_back(id * 1000003 % 1000 + 1);
  resp_getAppointMsg resp;
  EXPECT_EQ(chat().getAppointMsg(&req, &resp), 1);
  EXPECT_EQ(resp.code, 0);
  EXPECT_EQ(resp.targetID, kPeer);
  EXPECT_EQ(resp._vt.size(), 600u) << "ids far beyond what an 8000-byte text holds";
  EXPECT_EQ(resp._vt[0].receTargetID, kPeer);

  // An empty id list is refused through the code alone; the call still returns 1.
  req_getAppointMsg none;
  none.targetID = kPeer;
  resp_getAppointMsg refused;
  EXPECT_EQ(chat().getAppointMsg(&none, &refused), 1);
  EXPECT_EQ(refused.code, static_cast<int>(err_sdk_param));
}

// Messages 2 and 4 get type 5, while 1 and 3 keep the type 2 that row() sets.
TEST_F(historyTest, MessagesOfOneType) {
  std::vector<st_dbMessageBean> msgs = rows(kPeer, 1, 4);
  msgs[1].msgType = 5;
  msgs[3].msgType = 5;
  put(eMessage, kPeer, msgs);
  req_getMsgByType req;
  req.targetId = kPeer;
  req.msgType = 5;
  resp_getMsgByType resp;
  chat().getMsgByType(&req, &resp);
  ASSERT_EQ(resp.msgs.size(), 2u);
  EXPECT_EQ(resp.msgs[0].messageType, 5);
}

TEST_F(historyTest, SearchesFindTextInTheHistory) {
  std::vector<st_dbMessageBean> msgs = rows(kPeer, 1, 3);
  // The only body with the key; the others read "message 1" and "message 3".
  msgs[1].body = "{\"text\":\"hello there\"}";
  put(eMessage, kPeer, msgs);
  req_msgGlobalSearch global;
  global.key = "hello";
  global.count = 10;
  resp_msgGlobalSearch found;
  EXPECT_TRUE(chat().msgGlobalSearch(&global, &found));
  // The global search gives one result per conversation with its number of hits, not the messages
  // themselves.
  ASSERT_EQ(found.results.size(), 1u);
  EXPECT_EQ(found.results[0].targetID, kPeer);
  EXPECT_EQ(found.results[0].amount, 1);
  EXPECT_EQ(found.key, "hello");

  // The detail search stays inside one conversation and returns the matching messages.
  req_msgDetailSearch detail;
  detail.targetId = kPeer;
  detail.key = "hello";
  detail.count = 10;
  resp_msgDetailSearch hits;
  EXPECT_TRUE(chat().msgDetailSearch(&detail, &hits));
  ASSERT_EQ(hits.msgs.size(), 1u);
  EXPECT_EQ(hits.msgs[0].messageID, 2);
  EXPECT_EQ(hits.targetId, kPeer);
}

TEST_F(historyTest, ImportWritesEachConversation) {
  req_msgImport req;
  for (long long id : {1, 2, 3, 4, 5}) {
    st_msgBean m;
    // Sorts the mixed list into two conversations: 2 and 4 go to the group, 1, 3 and 5 to the
    // peer.
    m.targetID = id % 2 == 0 ? kGroup : kPeer;
    m.receTargetID = m.targetID;
    m.sendUserID = kOtherSender;
    m.messageID = id;
    m.sendTime = id * 1000;
    m.messageType = 2;
    m.message = "{\"t\":\"imported\"}";
    m.relatedUsers = {kMe, -1};
    m.localID = 500 + id;
    req.messages.push_back(m);
  }
  resp_commonResult done;
  // Preset to a value other than 0, so that the check below proves the import wrote the code.
  done.code = 99;
  chat().msgImport(&req, &done);
  EXPECT_EQ(done.code, 0);
  EXPECT_EQ(storedIds(kPeer), (std::vector<int64>{1, 3, 5}));
  EXPECT_EQ(storedIds(kGroup), (std::vector<int64>{2, 4}));
  auto group = stored(kGroup);
  // The numbers are stored as text joined by semicolons. The first group row is message 2, hence
  // local id 502.
  EXPECT_EQ(group[0].relatedUsers, "100001;-1");
  EXPECT_EQ(group[0].localID, 502);
  // Importing again changes nothing.
  chat().msgImport(&req, nullptr);
  // The message ids are already stored, so the second import, which is also made without a
  // response record, adds no rows.
  EXPECT_EQ(stored(kPeer).size(), 3u);
}

TEST_F(historyTest, AnImportThatCannotWriteAConversationAnswersMinusOne) {
  req_msgImport req;
  st_msgBean m;
  m.targetID = kPeer;
  m.receTargetID = kPeer;
  m.sendUserID = kOtherSender;
  m.messageID = 1;
  m.message = "{\"t\":\"imported\"}";
  req.messages.push_back(m);
  logic()->closeUserData();  // no message store to write to
  resp_commonResult done;
  chat().msgImport(&req, &done);
  EXPECT_EQ(done.code, -1);
  // Opens the user's stores again before the fixture is torn down.
  ASSERT_TRUE(logic()->openUserData());
}

// Pinning uses bit 0x100 of a group's level and bit 0x4000 of a buddy's isstar. The bits set
// beforehand, 0x10 and 0x2000, must outlast both setting and clearing.
TEST_F(historyTest, PinningSetsAndClearsTheBits) {
  st_dbGroupBean group;
  group.groupID = kGroup;
  group.groupName = "team";
  group.level = 0x10;
  cache()->setGroup(group);
  st_buddyBean buddy;
  buddy.info.userid = kPeer;
  buddy.page = 1;
  buddy.isstar = 0x2000;
  cache()->setBuddy(buddy);
  // The check of the pinned state below needs an entry of the group among the recent contacts.
  st_dbMessageBean m = row(kGroup, 1);
  ASSERT_TRUE(cache()->insertMessage(kGroup, m, nullptr));

  // The peer is pinned and then unpinned, so its isstar must be back at 0x2000. The last target is
  // a user who is not in the cache.
  struct {
    long long target;
    int type;
  } const steps[] = {{kGroup, 1}, {kPeer, 1}, {kPeer, 0}, {100777, 1}};
  for (const auto& s : steps) {
    req_chatTop req;
    req.targetId = s.target;
    req.type = static_cast<int8>(s.type);
    chat().chatTop(&req, nullptr);
  }
  EXPECT_EQ(cache()->getGroup(kGroup).level, 0x110);
  EXPECT_EQ(cache()->getBuddy(kPeer).isstar, 0x2000);
  EXPECT_EQ(cache()->getBuddy(100777).page, -1) << "no buddy is made";
  // Stays false if the group has no entry at all, so the check covers both the entry and its
  // status bit 4.
  bool pinned = false;
  for (const st_dbReContactBean& e : cache()->getRecontacts())
    if (e.targetID == kGroup) pinned = (e.status & 4) != 0;
  EXPECT_TRUE(pinned);

  req_chatTop unpin;
  unpin.targetId = kGroup;
  unpin.type = 0;
  chat().chatTop(&unpin, nullptr);
  // 0x110 without the pin bit 0x100 is 0x10, the level from before.
  EXPECT_EQ(cache()->getGroup(kGroup).level, 0x10);
}

// Looks at the buddy's bit while it is set; the test above sees the buddy only after unpinning.
TEST_F(historyTest, PinningABuddySetsItsBit) {
  st_buddyBean buddy;
  buddy.info.userid = kPeer;
  buddy.page = 1;
  cache()->setBuddy(buddy);
  req_chatTop req;
  req.targetId = kPeer;
  req.type = 1;
  chat().chatTop(&req, nullptr);
  EXPECT_EQ(cache()->getBuddy(kPeer).isstar, 0x4000);
}

}  // namespace

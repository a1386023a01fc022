// The offline pull after a login against a scripted server: cursors, pages
// of 30, the unread / already-seen split, stored rows, marks and events.
#include <algorithm>
#include <map>
#include <ostream>
#include <string>

#include "cmd/cmdTable.h"
#include "cmd/serverParams.h"
#include "messageFixture.h"
#include "net/netCmd.h"
#include "support/commitCount.h"

using namespace chattest;
using com::yox::im::ap::AllMessageCursorResult;
using com::yox::im::ap::MessageStorageResult;
using com::yox::im::service::MessageStorageBean;
using com::yox::im::service::MessageStorageCursor;

namespace {

const long long kOther = 100003;

// The server side of one test: conversations with their messages and the
// user's read marks, answering cursors and pages as the service does.
struct fakeConversations {
  std::map<long long, std::vector<MessageStorageBean>> msgs;
  std::map<long long, long long> readMark;
  // Every page is the first one, wherever it was asked to start (a faulty
  // server whose cursor never moves past the first page).
  bool repeatFirstPage = false;

  void add(long long target, long long id, long long from,
           const std::string& text = "{\"t\":1}", std::vector<int64> related = {}) {
    MessageStorageBean m;
    m.sendUserID = from;
    m.receTargetID = (target == kGroup || from == kMe) ? target : kMe;
    m.sendTime = id * 1000;
    m.__set_message(text);
    m.messageType = 2;
    m.messageID = id;
    if (!related.empty()) m.__set_relatedUsers(related);
    msgs[target].push_back(m);
  }

  void serve(logictest::ScriptNet& net) {
    net.on(net_cmd_getAllMessageCursors2, [this](void*, void* r) {
      auto* result = static_cast<AllMessageCursorResult*>(r);
      for (auto& c : msgs) {
        MessageStorageCursor cursor;
        cursor.targetID = c.first;
        cursor.maxReadID = readMark[c.first];
        cursor.maxUnreadID = c.second.back().messageID;
        result->cursors.push_back(cursor);
      }
      return true;
    });
    net.on(net_cmd_getMessages, [this](void* p, void* r) {
      auto* param = static_cast<st_getMessages*>(p);
      auto* result = static_cast<MessageStorageResult*>(r);
      const auto& all = msgs[param->targetID];
      const long long from = repeatFirstPage ? 0 : param->messageID;
      size_t i = 0;
      while (i < all.size() && all[i].messageID <= from) ++i;
      size_t end = std::min(all.size(), i + static_cast<size_t>(-param->size));
      result->msgs.messageList.assign(all.begin() + i, all.begin() + end);
      result->msgs.messageIDOfLate = end < all.size() && end > i ? all[end - 1].messageID : 0;
      result->msgs.maxReadID = readMark[param->targetID];
      return true;
    });
  }
};

class offlinePullTest : public messageFixture {
 protected:
  void SetUp() override {
    messageFixture::SetUp();
    client.keepRecords = true;
    server.serve(net());
  }
  std::vector<resp_msgList*> events(unsigned short cmd) { return kept<resp_msgList>(cmd); }
  // The host is told of a conversation's unread messages round by round,
  // as each is stored: the counts add up to total, and each names the
  // newest of its round, the last one newest.
  void expectToldInRounds(long long target, int total, int64 newest) {
    SCOPED_TRACE(target);
    int counted = 0;
    int64 last = 0;
    for (resp_msgList* e : events(logic_cmd_unReadmsgList)) {
      ASSERT_EQ(e->msglist.size(), 1u);
      const st_ureadMsgList& entry = e->msglist[0];
      if (entry.msg.targetID != target) continue;
      EXPECT_GT(entry.msg.messageID, last);
      last = entry.msg.messageID;
      counted += entry.unReadCnt;
    }
    EXPECT_EQ(counted, total);
    EXPECT_EQ(last, newest);
  }
  // Every message the conversation keeps (the working table keeps the
  // newest only).
  std::vector<int64> historyIds(long long target) {
    std::vector<int64> ids;
    for (const st_dbMessageBean& m : stored(target, eMessageBack)) ids.push_back(m.msgID);
    return ids;
  }
  // Member refreshes run at once here; each begins with the page stamps.
  size_t groupRefreshes() {
    return static_cast<size_t>(
        std::count(net().sent.begin(), net().sent.end(), net_cmd_getGroupPages));
  }

  fakeConversations server;
};

TEST_F(offlinePullTest, EqualCursorIdsFetchNoPage) {
  server.add(kPeer, 10, kPeer);
  server.readMark[kPeer] = 10;
  chat().updateOfflineMsgs();
  EXPECT_EQ(calls(net_cmd_getAllMessageCursors2), 1u);
  EXPECT_EQ(calls(net_cmd_getMessages), 0u);
  EXPECT_TRUE(stored(kPeer).empty());
  EXPECT_TRUE(client.got().empty());
}

TEST_F(offlinePullTest, APageOfEmptyTextsStopsTheConversation) {
  for (int id = 1; id <= 40; ++id) server.add(kPeer, id, kPeer, "");
  chat().updateOfflineMsgs();
  EXPECT_EQ(calls(net_cmd_getMessages), 1u);
  EXPECT_TRUE(stored(kPeer).empty());
  EXPECT_TRUE(client.got().empty());
}

TEST_F(offlinePullTest, PagesThroughEveryMessageAndReportsTheNewest) {
  for (int id = 1; id <= 100; ++id) server.add(kPeer, id, kPeer);
  chat().updateOfflineMsgs();
  EXPECT_EQ(calls(net_cmd_getMessages), 4u) << "pages of 30";
  EXPECT_EQ(stored(kPeer).size(), 100u);
  auto unread = events(logic_cmd_unReadmsgList);
  ASSERT_EQ(unread.size(), 1u);
  ASSERT_EQ(unread[0]->msglist.size(), 1u);
  EXPECT_EQ(unread[0]->msglist[0].unReadCnt, 100);
  EXPECT_EQ(unread[0]->msglist[0].msg.messageID, 100);
  EXPECT_EQ(unread[0]->msglist[0].msg.targetID, kPeer);
  EXPECT_TRUE(events(logic_cmd_devicemsgList).empty());
  st_dbMsgHelper h = marks(kPeer);
  EXPECT_EQ(h.maxCansetReaded, 100);
  EXPECT_EQ(h.maxReadedID, 0);
  EXPECT_EQ(groupRefreshes(), 0u) << "no group conversation";
}

TEST_F(offlinePullTest, MessagesReadElsewhereAndOwnMessagesAreAlreadySeen) {
  for (int id = 1; id <= 6; ++id) server.add(kPeer, id, id == 6 ? kMe : kPeer);
  // Read on another device up to 3; the start stays 0 since the cursor's
  // mark is taken from a separate reply.
  server.readMark[kPeer] = 0;
  net().on(net_cmd_getMessages, [this](void* p, void* r) {
    auto* result = static_cast<MessageStorageResult*>(r);
    result->msgs.messageList = server.msgs[kPeer];
    result->msgs.maxReadID = 3;
    (void)p;
    return true;
  });
  chat().updateOfflineMsgs();
  auto seen = events(logic_cmd_devicemsgList);
  auto unread = events(logic_cmd_unReadmsgList);
  ASSERT_EQ(seen.size(), 1u);
  ASSERT_EQ(unread.size(), 1u);
  EXPECT_EQ(seen[0]->msglist[0].unReadCnt, 4) << "1-3 read elsewhere, 6 sent by the user";
  EXPECT_EQ(seen[0]->msglist[0].msg.messageID, 6);
  EXPECT_EQ(unread[0]->msglist[0].unReadCnt, 2);
  EXPECT_EQ(unread[0]->msglist[0].msg.messageID, 5);
  EXPECT_EQ(stored(kPeer).size(), 6u);
}

TEST_F(offlinePullTest, AMentionOfEverybodyBecomesTheMentionMark) {
  server.add(kGroup, 1, kOther);
  server.add(kGroup, 2, kOther, "{\"t\":\"@all\"}", {-1});
  server.add(kGroup, 3, kOther, "{\"t\":\"@me\"}", {kMe});
  chat().updateOfflineMsgs();
  EXPECT_EQ(marks(kGroup).lastAtMsgID, 2);
  EXPECT_EQ(stored(kGroup).size(), 3u);
  EXPECT_EQ(groupRefreshes(), 1u) << "one member refresh per unread group";
}

// The mention mark stays until the conversation is read: a later pull
// without a mention, or with a newer one, leaves the oldest unread one.
TEST_F(offlinePullTest, TheMentionMarkStaysUntilRead) {
  server.add(kGroup, 1, kOther, "{\"t\":\"@all\"}", {-1});
  chat().updateOfflineMsgs();
  ASSERT_EQ(marks(kGroup).lastAtMsgID, 1);
  server.add(kGroup, 2, kOther);
  chat().updateOfflineMsgs();
  EXPECT_EQ(marks(kGroup).lastAtMsgID, 1) << "a pull without a mention";
  server.add(kGroup, 3, kOther, "{\"t\":\"@me\"}", {kMe});
  chat().updateOfflineMsgs();
  EXPECT_EQ(marks(kGroup).lastAtMsgID, 1) << "a newer mention";
  EXPECT_EQ(stored(kGroup).size(), 3u);
}

TEST_F(offlinePullTest, OwnMentionsOfEverybodyAreNoMention) {
  server.add(kGroup, 1, kMe, "{\"t\":\"@all\"}", {-1});
  chat().updateOfflineMsgs();
  EXPECT_EQ(marks(kGroup).lastAtMsgID, 0);
  EXPECT_EQ(groupRefreshes(), 0u) << "nothing unread";
}

TEST_F(offlinePullTest, ARepeatedPullInsertsNothing) {
  for (int id = 1; id <= 40; ++id) server.add(kPeer, id, kPeer);
  chat().updateOfflineMsgs();
  ASSERT_EQ(stored(kPeer).size(), 40u);
  // The marks are lost: the same messages come again.
  onFiles([&] { return cache()->deleteMarks(kPeer); });
  client.clearAnswers();
  chat().updateOfflineMsgs();
  EXPECT_EQ(calls(net_cmd_getMessages), 4u) << "both pulls fetched";
  EXPECT_EQ(stored(kPeer).size(), 40u);
  EXPECT_EQ(marks(kPeer).maxCansetReaded, 40);
}

TEST_F(offlinePullTest, ACursorThatDoesNotAdvanceEndsThePull) {
  for (int id = 1; id <= 70; ++id) server.add(kPeer, id, kPeer);
  server.repeatFirstPage = true;
  chat().updateOfflineMsgs();
  EXPECT_EQ(calls(net_cmd_getMessages), 2u) << "the second page names the same cursor";
  EXPECT_EQ(stored(kPeer).size(), 30u);
}

TEST_F(offlinePullTest, ACursorFailureSkipsTheWholePull) {
  net().fail<AllMessageCursorResult>(net_cmd_getAllMessageCursors2);
  chat().updateOfflineMsgs();
  EXPECT_EQ(calls(net_cmd_getMessages), 0u);
  EXPECT_EQ(client.logged("get getAllMessageCursors error!"), 1u);
}

TEST_F(offlinePullTest, AFailingPageKeepsWhatCameBefore) {
  for (int id = 1; id <= 50; ++id) server.add(kPeer, id, kPeer);
  int pages = 0;
  net().on(net_cmd_getMessages, [&](void* p, void* r) {
    if (++pages == 2) return false;
    auto* result = static_cast<MessageStorageResult*>(r);
    const auto& all = server.msgs[kPeer];
    result->msgs.messageList.assign(all.begin(), all.begin() + 30);
    result->msgs.messageIDOfLate = 30;
    (void)p;
    return true;
  });
  chat().updateOfflineMsgs();
  EXPECT_EQ(stored(kPeer).size(), 30u);
}

TEST_F(offlinePullTest, TheSettableMarkNeverMovesBack) {
  st_dbMsgHelper h;
  h.targetID = kPeer;
  h.maxCansetReaded = 50;
  ASSERT_TRUE(onFiles([&] { return helper().add(h); }));
  // Messages that are all known already: the table says nothing newer
  // than the mark, and the mark stays.
  std::vector<resp_msgBean> unread(1);
  unread[0].msg.messageID = 20;
  unread[0].msg.sendUserID = kPeer;
  unread[0].msg.receTargetID = kMe;
  unread[0].msg.message = "x";
  std::vector<resp_msgBean> none;
  int64 maxId = 50;
  chat().saveMsgtoDb(kPeer, maxId, unread, none);
  EXPECT_EQ(marks(kPeer).maxCansetReaded, 50);
}

TEST_F(offlinePullTest, TheNewestMessageWinsTiesByOrder) {
  std::vector<resp_msgBean> list(3);
  list[0].msg.messageID = 5;
  list[0].msg.message = "first";
  list[1].msg.messageID = 9;
  list[1].msg.message = "newest";
  list[2].msg.messageID = 9;
  list[2].msg.message = "tie";
  st_ureadMsgList entry;
  chat().getMaxIDMsg(list, entry);
  EXPECT_EQ(entry.unReadCnt, 3);
  EXPECT_EQ(entry.msg.message, "newest");
}

TEST_F(offlinePullTest, PullUnreadStopsOnARepeatingCursor) {
  for (int id = 1; id <= 70; ++id) server.add(kPeer, id, kPeer);
  int64 target = kPeer;
  EXPECT_EQ(chat().pullUnReadMsg(target), 1);
  EXPECT_EQ(calls(net_cmd_getMessages), 3u);
  server.repeatFirstPage = true;
  EXPECT_EQ(chat().pullUnReadMsg(target), 1);
  net().fail<MessageStorageResult>(net_cmd_getMessages);
  EXPECT_EQ(chat().pullUnReadMsg(target), 0);
}

// ---- the bounds of one conversation's pull -----------------------------------

struct pullBound {
  const char* name;
  int perPage;  // 0: the asked 30
  int total;    // messages of the conversation
  size_t calls;
  size_t rounds;  // rounds cut by the bound
};

const pullBound kPullBounds[] = {
    {"PagesOfThirty", 0, 10000, 334, 3},
    {"PagesLargerThanAsked", 2000, 4500, 3, 1},
};

void PrintTo(const pullBound& c, std::ostream* os) { *os << c.name; }

class offlinePullBound : public offlinePullTest,
                         public ::testing::WithParamInterface<pullBound> {};

// A conversation past the bound (3,000 messages or 100 pages) is pulled in
// rounds, each handed over once the one before is stored, until it is complete:
// every message is stored, the host is told of each round as it is stored
// (the counts add up to the whole, the last names the newest message), and
// a message pushed after it follows the settable mark, leaving no hole.
TEST_P(offlinePullBound, APullPastTheBoundGoesOnInRoundsToTheEnd) {
  const pullBound& c = GetParam();
  for (int id = 1; id <= c.total; ++id) server.add(kPeer, id, kPeer);
  if (c.perPage > 0) {
    net().on(net_cmd_getMessages, [this, &c](void* p, void* r) {
      auto* param = static_cast<st_getMessages*>(p);
      auto* result = static_cast<MessageStorageResult*>(r);
      const auto& all = server.msgs[kPeer];
      const auto first = std::min(all.size(), static_cast<size_t>(param->messageID));
      const size_t end = std::min(all.size(), first + static_cast<size_t>(c.perPage));
      result->msgs.messageList.assign(all.begin() + static_cast<std::ptrdiff_t>(first),
                                      all.begin() + static_cast<std::ptrdiff_t>(end));
      result->msgs.messageIDOfLate = end > first ? all[end - 1].messageID : 0;
      return true;
    });
  }
  chat().updateOfflineMsgs();
  EXPECT_EQ(calls(net_cmd_getMessages), c.calls);
  std::vector<int64> ids = historyIds(kPeer);
  std::sort(ids.begin(), ids.end());
  ASSERT_EQ(ids.size(), static_cast<size_t>(c.total));
  EXPECT_EQ(ids.front(), 1);
  EXPECT_EQ(ids.back(), c.total);
  EXPECT_EQ(marks(kPeer).maxCansetReaded, c.total);
  EXPECT_EQ(events(logic_cmd_unReadmsgList).size(), c.rounds + 1);
  expectToldInRounds(kPeer, c.total, c.total);
  const std::string round = "offline pull of 100002: a round of 3000 messages, ";
  size_t cut = 0;
  for (const std::string& l : client.logLines())
    if (l.compare(0, round.size(), round) == 0) ++cut;
  EXPECT_EQ(cut, c.rounds);

  // The peer's next message follows the newest pulled one.
  st_dbMessageBean pushed = row(kPeer, c.total + 1);
  pushed.lateMsgID = c.total;
  ASSERT_TRUE(cache()->insertMessage(kPeer, pushed, nullptr));
  EXPECT_EQ(marks(kPeer).maxCansetReaded, c.total + 1);
  EXPECT_EQ(historyIds(kPeer).size(), static_cast<size_t>(c.total) + 1);
}

INSTANTIATE_TEST_SUITE_P(Bounds, offlinePullBound, ::testing::ValuesIn(kPullBounds),
                         [](const ::testing::TestParamInfo<pullBound>& i) {
                           return std::string(i.param.name);
                         });

struct pullBatches {
  const char* name;
  int conversations;
  int perConversation;  // messages of each
  int commits;          // batches: the fewest commits of each message file
};

const pullBatches kPullBatches[] = {
    {"FiftyConversationsOfAHundred", 50, 100, 1},
    {"OneConversationPastFifty", 51, 100, 2},
    {"PastTheMessageBound", 10, 700, 2},
    {"OneLongConversation", 1, 4000, 2},
};

void PrintTo(const pullBatches& c, std::ostream* os) { *os << c.name; }

class offlinePullBatches : public offlinePullTest,
                           public ::testing::WithParamInterface<pullBatches> {};

// The conversations of a pull are stored in batches of at most 50
// conversations and about two rounds' worth of messages, each at least one
// commit per file (the store sequence's groups are bounded in time too,
// and every file commits with each group); a conversation cut by the
// round's bound goes on in a batch of its own. Every message is stored and
// the host is told of each conversation's rounds as they are stored, the
// conversations in the server's order.
TEST_P(offlinePullBatches, ConversationsAreStoredInBatchesOfBoundedSize) {
  const pullBatches& c = GetParam();
  const long long first = 300000;
  for (int t = 0; t < c.conversations; ++t)
    for (int id = 1; id <= c.perConversation; ++id) server.add(first + t, id, first + t);
  int historyCommits = 0;
  int workingCommits = 0;
  {
    imtest::commitCount historyCount(cache()->getBackMsgDbUtils());
    imtest::commitCount workingCount(cache()->getMsgDbUtils());
    chat().updateOfflineMsgs();
    historyCommits = historyCount.count();
    workingCommits = workingCount.count();
  }
  EXPECT_GE(historyCommits, c.commits);
  EXPECT_EQ(workingCommits, historyCommits);
  long long told = first;
  for (resp_msgList* e : events(logic_cmd_unReadmsgList)) {
    ASSERT_EQ(e->msglist.size(), 1u);
    EXPECT_GE(e->msglist[0].msg.targetID, told) << "in the server's order";
    told = e->msglist[0].msg.targetID;
  }
  for (int t = 0; t < c.conversations; ++t) {
    expectToldInRounds(first + t, c.perConversation, c.perConversation);
    EXPECT_EQ(historyIds(first + t).size(), static_cast<size_t>(c.perConversation));
    EXPECT_EQ(marks(first + t).maxCansetReaded, c.perConversation);
  }
}

INSTANTIATE_TEST_SUITE_P(Batches, offlinePullBatches, ::testing::ValuesIn(kPullBatches),
                         [](const ::testing::TestParamInfo<pullBatches>& i) {
                           return std::string(i.param.name);
                         });

// A pushed message whose predecessor is not the conversation's settable mark
// shows a gap: the messages in between are pulled and stored, and the marks
// move past them.
TEST_F(offlinePullTest, AGapAPushShowsIsPulled) {
  for (int id = 1; id <= 100; ++id) server.add(kPeer, id, kPeer);
  chat().updateOfflineMsgs();
  ASSERT_EQ(marks(kPeer).maxCansetReaded, 100);
  // The peer sent 101 to 170 while this device heard nothing; 171 is pushed.
  for (int id = 101; id <= 171; ++id) server.add(kPeer, id, kPeer);
  client.clearAnswers();
  st_dbMessageBean pushed = row(kPeer, 171);
  pushed.lateMsgID = 170;
  ASSERT_TRUE(cache()->insertMessage(kPeer, pushed, nullptr));
  client.runPosted();  // the pull, posted while the message was stored

  std::vector<int64> ids = storedIds(kPeer);
  std::sort(ids.begin(), ids.end());
  ASSERT_EQ(ids.size(), 171u);
  EXPECT_EQ(ids.back(), 171);
  EXPECT_EQ(marks(kPeer).maxCansetReaded, 171);
  // The host hears of the messages it missed, not again of the pushed one
  // the device had stored.
  auto unread = events(logic_cmd_unReadmsgList);
  ASSERT_EQ(unread.size(), 1u);
  EXPECT_EQ(unread[0]->msglist.at(0).unReadCnt, 70);
  EXPECT_EQ(unread[0]->msglist.at(0).msg.messageID, 170);
}

}  // namespace

// The message path: read marks by sender, mark state and lateMsgID; the
// mention mark; storing before marking; buffering during the post-login
// synchronisation and committing when it ends, at logout and per user.
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cacheMgr/cacheTestClient.h"
#include "cacheMgr/msgStoreBatch.h"
#include "cmd/recMessage.h"
#include "dbMgr/dbGroupMember/dbGroupMember.h"
#include "dbMgr/dbMsghelper/dbMsghelper.h"
#include "support/commitFail.h"
#include "support/fileReader.h"
#include "support/sequenceSettle.h"

using namespace cachetest;

namespace {

struct MarkCase {
  const char* name;
  bool own;
  bool hasRow;   // the conversation has a marker row before
  int64 readed;  // its maxReadedID
  int64 local;   // its maxCansetReaded
  int64 late;    // the message's lateMsgID
  int64 id;      // the message's msgID
  int64 expReaded;
  int64 expCanset;
  bool expFetch;  // inner command 166 posted: the gap is pulled
};

const MarkCase kMarkCases[] = {
    {"own follows local", true, true, 10, 50, 50, 60, 60, 60, false},
    {"own without late", true, true, 10, 50, 0, 60, 10, 50, true},
    {"own after a gap", true, true, 10, 50, 40, 60, 10, 50, true},
    {"other follows local", false, true, 10, 50, 50, 60, 10, 60, false},
    {"other after a gap", false, true, 10, 50, 40, 60, 10, 50, true},
    {"other older than local", false, true, 10, 50, 0, 45, 10, 50, false},
    {"own first message", true, false, 0, 0, 0, 60, 60, 60, false},
    {"other first message", false, false, 0, 0, 0, 60, 0, 60, false},
    {"own on an empty row", true, true, 0, 0, 0, 60, 60, 60, false},
    {"other on an empty row", false, true, 5, 0, 0, 60, 5, 60, false},
};

class MessageTest : public CacheTest {};

TEST_F(MessageTest, ReadMarksFollowTheMarkerTable) {
  int64 target = kPeer;
  for (const MarkCase& c : kMarkCases) {
    SCOPED_TRACE(c.name);
    ++target;
    client.clearPosted();
    if (c.hasRow) {
      st_dbMsgHelper row{target, c.readed, c.local, 0};
      ASSERT_TRUE(onFiles([&] { return dbMsghelper(cache.getDbUtils()).add(row); }));
    }
    st_dbMessageBean m = message(target, c.id, c.own ? kMe : target, c.late);
    ASSERT_TRUE(cache.insertMessage(target, m, nullptr));
    st_dbMsgHelper h = marks(target);
    EXPECT_EQ(h.maxReadedID, c.expReaded);
    EXPECT_EQ(h.maxCansetReaded, c.expCanset);
    EXPECT_EQ(h.lastAtMsgID, 0);
    ASSERT_EQ(client.others.size(), c.expFetch ? 1u : 0u);
    if (c.expFetch) {
      EXPECT_EQ(client.others[0], inner_cmd_updateMsg);
    }
    EXPECT_EQ(rowsOf(target), 1);
  }
  EXPECT_TRUE(client.logged("msg.msgID(45)<=msgID(50) !!!"));
}

// The recent contact row of target in the file; lastMsgid -1 when there
// is none.
struct storedContact {
  int64 lastMsgid = -1;
  std::string lastMsg;
  std::string whereFrom;
};

storedContact contactRow(dbUtils* db, int64 target) {
  storedContact row;
  auto text = [](sqlite3_stmt* st, int col) {
    const unsigned char* t = sqlite3_column_text(st, col);
    return t != nullptr ? std::string(reinterpret_cast<const char*>(t)) : std::string();
  };
  imtest::onOwner(db, [&] {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        db->handle(),
        "select lastMsgid, lastMsg, whereFrom from im_reContact where targetID = ?", -1, &st,
        nullptr);
    sqlite3_bind_int64(st, 1, target);
    if (sqlite3_step(st) == SQLITE_ROW) {
      row.lastMsgid = sqlite3_column_int64(st, 0);
      row.lastMsg = text(st, 1);
      row.whereFrom = text(st, 2);
    }
    sqlite3_finalize(st);
  });
  return row;
}

// A batch leaves each conversation's settable mark and recent contact row
// as its last message leaves them: a message written alone in between (an
// own one sets both marks) is not undone by the batch, and every
// conversation of the batch gets its rows, committed when the batch ends.
TEST_F(MessageTest, ABatchLeavesEachConversationsMarkAndContactAsItsLastMessage) {
  const int64 second = kPeer + 1;
  for (int64 target : {kPeer, second}) {
    st_dbMessageBean first = message(target, 1, target, 0, "{\"body\":\"first\"}");
    ASSERT_TRUE(cache.insertMessage(target, first, nullptr));
  }
  {
    msgStoreBatch batch(cache);
    for (int64 id = 2; id <= 10; ++id) {
      for (int64 target : {kPeer, second}) {
        st_dbMessageBean m = message(target, id, target, id - 1);
        ASSERT_TRUE(cache.insertMessage(target, m, nullptr));
      }
    }
    st_dbMessageBean own = message(kPeer, 11, kMe, 10);
    ASSERT_TRUE(cache.insertMessage(kPeer, own, nullptr));
    st_dbMessageBean last = message(kPeer, 12, kPeer, 11, "{\"body\":\"last\"}");
    ASSERT_TRUE(cache.insertMessage(kPeer, last, nullptr));
    st_dbMessageBean other = message(second, 11, second, 10, "{\"body\":\"other\"}");
    ASSERT_TRUE(cache.insertMessage(second, other, nullptr));
  }
  EXPECT_EQ(marks(kPeer).maxReadedID, 11);
  EXPECT_EQ(marks(kPeer).maxCansetReaded, 12);
  EXPECT_EQ(marks(second).maxReadedID, 0);
  EXPECT_EQ(marks(second).maxCansetReaded, 11);
  EXPECT_TRUE(client.others.empty());  // no gap seen
  const auto peerRow = contactRow(cache.getDbUtils(), kPeer);
  EXPECT_EQ(peerRow.lastMsgid, 12);
  EXPECT_NE(peerRow.lastMsg.find("last"), std::string::npos);
  const auto secondRow = contactRow(cache.getDbUtils(), second);
  EXPECT_EQ(secondRow.lastMsgid, 11);
  EXPECT_NE(secondRow.lastMsg.find("other"), std::string::npos);
}

// The statements run on the main file whose text begins with prefix, while
// it lives (traced on the store sequence).
class mainFileStatements {
 public:
  mainFileStatements(cacheMgr& cache, const char* prefix) : m_cache(cache), m_prefix(prefix) {
    m_cache.onStores([this] {
      sqlite3_trace_v2(m_cache.getDbUtils()->handle(), SQLITE_TRACE_STMT, &onStatement, this);
      return true;
    });
  }
  ~mainFileStatements() {
    m_cache.onStores([this] {
      sqlite3_trace_v2(m_cache.getDbUtils()->handle(), 0, nullptr, nullptr);
      return true;
    });
  }
  int count() const { return m_count.load(); }

 private:
  static int onStatement(unsigned, void* self, void*, void* text) {
    auto* me = static_cast<mainFileStatements*>(self);
    if (std::string(static_cast<const char*>(text)).rfind(me->m_prefix, 0) == 0) ++me->m_count;
    return 0;
  }
  cacheMgr& m_cache;
  const std::string m_prefix;
  std::atomic<int> m_count{0};
};

// A conversation's settable mark is kept in memory while a batch's
// messages move it, and written once per group, as its last message leaves
// it: not once a message.
TEST_F(MessageTest, ABatchWritesEachConversationsMarkOnce) {
  const int64 second = kPeer + 1;
  for (int64 target : {kPeer, second}) {
    st_dbMessageBean first = message(target, 1, target);
    ASSERT_TRUE(cache.insertMessage(target, first, nullptr));
  }
  mainFileStatements writes(cache, "update im_msgHelper set maxCansetReaded");
  {
    msgStoreBatch batch(cache);
    for (int64 id = 2; id <= 20; ++id) {
      for (int64 target : {kPeer, second}) {
        st_dbMessageBean m = message(target, id, target, id - 1);
        ASSERT_TRUE(cache.insertMessage(target, m, nullptr));
      }
    }
    EXPECT_TRUE(batch.end());
  }
  EXPECT_EQ(writes.count(), 2);
  EXPECT_EQ(marks(kPeer).maxCansetReaded, 20);
  EXPECT_EQ(marks(second).maxCansetReaded, 20);
}

// A batch whose first group is taken back (its history commit fails) and
// whose recent contacts are written by a later group that commits: the
// file's row still names the last message stored, not the one taken back.
TEST_F(MessageTest, ARecentContactNamesNoMessageItsGroupTookBack) {
  st_dbMessageBean first = message(kPeer, 1, kPeer, 0, "{\"body\":\"stored\"}");
  ASSERT_TRUE(cache.insertMessage(kPeer, first, nullptr));
  bool whole = true;
  {
    imtest::commitFail failing(cache.getBackMsgDbUtils());
    failing.failNext(1);
    msgStoreBatch batch(cache);
    st_dbMessageBean next = message(kPeer, 2, kPeer, 1, "{\"body\":\"taken back\"}");
    ASSERT_TRUE(cache.insertMessage(kPeer, next, nullptr));
    // A task of this thread comes after the message's: the group holding
    // the message ends first, and fails.
    ASSERT_TRUE(onFiles([] { return true; }));
    EXPECT_EQ(failing.failed(), 1);
    whole = batch.end();
  }
  EXPECT_FALSE(whole);
  EXPECT_EQ(rowsOf(kPeer), 1);
  const auto row = contactRow(cache.getDbUtils(), kPeer);
  EXPECT_EQ(row.lastMsgid, 1);
  EXPECT_EQ(row.lastMsg, "{\"body\":\"stored\"}");
}

// A mark that cannot be written (from 5 on) fails the group's write: the
// group runs again one by one, each message followed by its own mark's
// write, and the message whose mark the file refuses is taken back with
// its row; the one after it is stored beyond the hole. The
// file's mark and the one kept in memory end at the stored run, and the
// refused message, stored again later, lets the mark follow on over the
// rows stored beyond it.
TEST_F(MessageTest, AMarkTheFileRefusesTakesItsMessageBack) {
  st_dbMessageBean first = message(kPeer, 1, kPeer);
  ASSERT_TRUE(cache.insertMessage(kPeer, first, nullptr));
  ASSERT_TRUE(onFiles([&] {
    return cache.getDbUtils()->excuteNonQuery(
        "create trigger refuseMark before update of maxCansetReaded on im_msgHelper "
        "when new.maxCansetReaded >= 5 begin select raise(abort, 'refused'); end");
  }));
  bool whole = true;
  {
    msgStoreBatch batch(cache);
    for (int64 id = 2; id <= 6; ++id) {
      st_dbMessageBean m = message(kPeer, id, kPeer, id - 1);
      ASSERT_TRUE(cache.insertMessage(kPeer, m, nullptr));
    }
    whole = batch.end();
  }
  EXPECT_FALSE(whole);
  EXPECT_EQ(rowsOf(kPeer), 5);  // 1 to 4 and 6
  EXPECT_EQ(marks(kPeer).maxCansetReaded, 4);
  ASSERT_TRUE(
      onFiles([&] { return cache.getDbUtils()->excuteNonQuery("drop trigger refuseMark"); }));
  st_dbMessageBean again = message(kPeer, 5, kPeer, 4);
  ASSERT_TRUE(cache.insertMessage(kPeer, again, nullptr));
  EXPECT_EQ(rowsOf(kPeer), 6);
  EXPECT_EQ(marks(kPeer).maxCansetReaded, 6);
}

// The events that tell the host of stored messages and the told positions
// they leave for the file once their callbacks returned.
class ToldTest : public MessageTest {
 protected:
  static constexpr int kEvents = 10;
  // The message each event tells of.
  static constexpr int64 kUpTo = 20;

  void SetUp() override {
    MessageTest::SetUp();
    for (int i = 0; i < kEvents; ++i) ASSERT_TRUE(push(target(i), kUpTo, 0, &events[i]));
  }
  static int64 target(int i) { return kPeer + i; }
  // Stores a pushed message of target and posts its event as event (not
  // posted when the files are closing).
  bool push(int64 t, int64 id, int64 late, const void* event) {
    st_dbMessageBean m = message(t, id, t, late);
    return cache.insertMessage(t, m, nullptr,
                               [this, event](const std::vector<int64>& tickets) {
                                 posted[event] = cache.toldPending(event, tickets);
                               });
  }
  // The host's callback got the event and returned.
  void deliver(const void* event) {
    ASSERT_TRUE(cache.toldHanding(event));
    cache.toldDelivered(event);
  }
  int64 toldInFile(int64 t) {
    int64 told = -1;
    onFiles([&] {
      told = dbMsghelper(cache.getDbUtils()).getToldID(t);
      return true;
    });
    return told;
  }
  // Write transactions the main file commits while counting.
  static int onCommit(void* self) {
    ++*static_cast<std::atomic<int>*>(self);
    return 0;
  }
  void countCommits(std::atomic<int>* count) {
    onFiles([&] {
      sqlite3_commit_hook(cache.getDbUtils()->handle(), count != nullptr ? &onCommit : nullptr,
                          count);
      return true;
    });
  }

  int events[kEvents] = {};
  std::map<const void*, bool> posted;
};

// A pushed message is stored, marked and committed before its event goes:
// the file says the host has it only once the event's callback returned,
// so that a process that ends in between leaves it to the next login.
TEST_F(ToldTest, APushedMessageIsToldInTheFileOnlyOnceItsEventReachedTheHost) {
  EXPECT_TRUE(posted[&events[0]]);
  EXPECT_EQ(marks(target(0)).maxCansetReaded, kUpTo);
  EXPECT_EQ(toldInFile(target(0)), 0);
  deliver(&events[0]);
  ASSERT_TRUE(onFiles([] { return true; }));
  EXPECT_EQ(toldInFile(target(0)), kUpTo);
  EXPECT_EQ(toldInFile(target(1)), 0);
}

// The file's position follows what the host got in the order it got it:
// an event that overtakes one stored before it (another thread posted it
// first) never covers the earlier one's messages; messages stored new below
// what the host got (a hole filled) take the position back with their
// rows until their event arrives; and a message taken back with its task
// holds nothing back.
TEST_F(ToldTest, TheFilesPositionNeverCoversMessagesWhoseEventsAreOnTheirWay) {
  const int64 t = target(0);
  int later = 0;
  ASSERT_TRUE(push(t, kUpTo + 1, kUpTo, &later));
  deliver(&later);
  ASSERT_TRUE(onFiles([] { return true; }));
  EXPECT_LT(toldInFile(t), kUpTo);
  deliver(&events[0]);
  ASSERT_TRUE(onFiles([] { return true; }));
  EXPECT_EQ(toldInFile(t), kUpTo + 1);

  // A message beyond a hole the host got, then the hole's messages.
  const int64 hole = kUpTo + 5;
  int beyond = 0;
  ASSERT_TRUE(push(t, hole + 1, hole, &beyond));
  deliver(&beyond);
  ASSERT_TRUE(onFiles([] { return true; }));
  EXPECT_EQ(toldInFile(t), hole + 1);
  int filled[4] = {};
  for (int64 id = kUpTo + 2; id <= hole; ++id)
    ASSERT_TRUE(push(t, id, id - 1, &filled[id - kUpTo - 2]));
  EXPECT_EQ(marks(t).maxCansetReaded, hole + 1);
  EXPECT_EQ(toldInFile(t), kUpTo + 1);
  for (int& e : filled) deliver(&e);
  ASSERT_TRUE(onFiles([] { return true; }));
  EXPECT_EQ(toldInFile(t), hole + 1);

  // A message whose row the file refuses: its task is taken back.
  ASSERT_TRUE(onFiles([&] {
    return cache.getDbUtils()->excuteNonQuery(
        "create trigger refuseRow before update of maxCansetReaded on im_msgHelper "
        "when new.maxCansetReaded = 40 begin select raise(abort, 'refused'); end");
  }));
  int refused = 0;
  int after = 0;
  {
    msgStoreBatch batch(cache);
    ASSERT_TRUE(push(t, 40, hole + 1, &refused));
    ASSERT_TRUE(push(t, 42, 41, &after));
    EXPECT_FALSE(batch.end());
  }
  EXPECT_EQ(posted.count(&refused), 0u);
  deliver(&after);
  ASSERT_TRUE(onFiles([] { return true; }));
  EXPECT_EQ(toldInFile(t), 42);
}

// An event that thousands of later events overtake on their way to the
// host still holds the file's position below its message, and releases it
// once it arrives.
TEST_F(ToldTest, AnEventOvertakenByThousandsHoldsThePositionUntilItArrives) {
  const int64 t = target(0);
  deliver(&events[0]);
  const int kLater = 5000;
  std::vector<int> later(kLater);
  int first = 0;
  {
    msgStoreBatch batch(cache);
    ASSERT_TRUE(push(t, kUpTo + 1, kUpTo, &first));
    for (int i = 0; i < kLater; ++i)
      ASSERT_TRUE(push(t, kUpTo + 2 + i, kUpTo + 1 + i, &later[i]));
    ASSERT_TRUE(batch.end());
  }
  for (int& e : later) deliver(&e);
  ASSERT_TRUE(onFiles([] { return true; }));
  EXPECT_EQ(toldInFile(t), kUpTo);
  deliver(&first);
  ASSERT_TRUE(onFiles([] { return true; }));
  EXPECT_EQ(toldInFile(t), kUpTo + 1 + kLater);
}

// Whatever closes the files keeps what the host got: an event in the
// callback at the close is told in the file, one still on its way is never
// shown and is left to the next login, and no event is posted once the
// files close.
TEST_F(ToldTest, AClosedFileKeepsWhatTheHostGotAndLeavesTheRestToTheNextLogin) {
  deliver(&events[0]);
  ASSERT_TRUE(cache.toldHanding(&events[1]));
  cache.unInitDb();
  cache.toldDelivered(&events[1]);
  EXPECT_FALSE(cache.toldHanding(&events[2]));
  EXPECT_FALSE(cache.toldPending(&events[3], {}));
  signIn(kMe);
  EXPECT_EQ(toldInFile(target(0)), kUpTo);
  EXPECT_EQ(toldInFile(target(1)), kUpTo);
  for (int i = 2; i < kEvents; ++i) EXPECT_EQ(toldInFile(target(i)), 0) << i;
}

// Events delivered back to back while the store is busy: their told
// positions go into the file with the store's next group, not in a
// commit each that would also end the group other work is adding to.
TEST_F(ToldTest, PositionsOfEventsDeliveredBackToBackShareTheStoresCommits) {
  std::atomic<int> commits{0};
  countCommits(&commits);
  std::promise<void> started;
  std::promise<void> released;
  std::thread busy([&] {
    onFiles([&] {
      started.set_value();
      released.get_future().wait();
      return true;
    });
  });
  started.get_future().wait();
  // The delivering thread goes on while the store is busy (a bound far
  // above the time it takes, only reached when it waits for the store).
  auto delivered = std::async(std::launch::async, [&] {
    for (int i = 0; i < kEvents; ++i) deliver(&events[i]);
  });
  EXPECT_EQ(delivered.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  released.set_value();
  busy.join();
  delivered.wait();
  ASSERT_TRUE(onFiles([] { return true; }));
  countCommits(nullptr);
  EXPECT_LT(commits.load(), kEvents);
  for (int i = 0; i < kEvents; ++i) EXPECT_EQ(toldInFile(target(i)), kUpTo) << i;
}

// A group that fails to commit keeps the positions the host got: the
// store's next write takes them, with no event of their own.
TEST_F(ToldTest, APositionOutlivesTheGroupThatFailedToCommitIt) {
  ASSERT_LT(toldInFile(target(0)), kUpTo);
  {
    imtest::commitFail failing(cache.getDbUtils());
    failing.failNext(1);
    deliver(&events[0]);
    ASSERT_TRUE(onFiles([] { return true; }));
    EXPECT_EQ(failing.failed(), 1);
  }
  ASSERT_TRUE(cache.postStores([] { return true; }));
  ASSERT_TRUE(onFiles([] { return true; }));
  EXPECT_EQ(toldInFile(target(0)), kUpTo);
}

TEST_F(MessageTest, SystemKindsLeaveTheMarksAlone) {
  st_dbMessageBean m = message(kGroup, 70, kPeer);
  m.msgType = 256;
  std::vector<int64> everybody{-1};
  ASSERT_TRUE(cache.insertMessage(kGroup, m, &everybody));
  // No mark (the row holds the told position alone).
  const st_dbMsgHelper h = marks(kGroup);
  EXPECT_EQ(h.maxReadedID, 0);
  EXPECT_EQ(h.maxCansetReaded, 0);
  EXPECT_EQ(h.lastAtMsgID, 0);
  EXPECT_EQ(rowsOf(kGroup), 1);
  std::vector<st_dbReContactBean> list = cache.getRecontacts();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].lastMsgid, 70);
  EXPECT_EQ(list[0].type, 2);
}

TEST_F(MessageTest, MentionMarks) {
  struct Case {
    const char* name;
    int64 target;
    int64 from;
    std::vector<int64> rel;
    bool withList;
    bool marked;
  };
  const Case cases[] = {
      {"everybody", kGroup, kPeer, {-1}, true, true},
      {"me", kGroup + 1, kPeer, {kPeer + 5, kMe}, true, true},
      {"others only", kGroup + 2, kPeer, {kPeer + 5}, true, false},
      {"own message", kGroup + 3, kMe, {-1}, true, false},
      {"no list", kGroup + 4, kPeer, {}, false, false},
      {"one-to-one", kPeer + 9, kPeer + 9, {-1}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    st_dbMessageBean m = message(c.target, 80, c.from);
    std::vector<int64> rel = c.rel;
    ASSERT_TRUE(cache.insertMessage(c.target, m, c.withList ? &rel : nullptr));
    EXPECT_EQ(marks(c.target).lastAtMsgID, c.marked ? 80 : 0);
  }
}

TEST_F(MessageTest, AFailedInsertMovesNoMarks) {
  st_dbMsgHelper row{kPeer, 10, 50, 0};
  ASSERT_TRUE(onFiles([&] { return dbMsghelper(cache.getDbUtils()).add(row); }));
  st_dbMessageBean m = message(kPeer + 1, 60, kMe, 50);  // not this table's target
  EXPECT_FALSE(cache.insertMessage(kPeer, m, nullptr));
  st_dbMsgHelper h = marks(kPeer);
  EXPECT_EQ(h.maxReadedID, 10);
  EXPECT_EQ(h.maxCansetReaded, 50);
  EXPECT_TRUE(cache.getRecontacts().empty());
}

// The sender's name of a group's entry, in the list in memory and in the
// file: a contact's remark from the caches, else the name the group's
// stored members give.
TEST_F(MessageTest, GroupEntriesNameTheSender) {
  st_buddyBean b = buddy(kPeer, 1, "Ann");
  b.remark = "Annie";
  cache.setBuddy(b);
  std::vector<st_dbGroupMemberBean> members(1);
  members[0].groupID = kGroup;
  members[0].memberID = kPeer + 2;
  members[0].memberName = "Mia";
  ASSERT_TRUE(onFiles([&] {
    return client.dataMgr.create(eGroupMember, kGroup)
        ->request(eInsertDatas, &members, nullptr);
  }));
  struct Case {
    const char* name;
    int64 from;
    int64 id;
    const char* shown;
  };
  const Case cases[] = {
      {"a contact", kPeer, 90, "Annie"},
      {"a stored member only", kPeer + 2, 91, "Mia"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    st_dbMessageBean m = message(kGroup, c.id, c.from);
    ASSERT_TRUE(cache.insertMessage(kGroup, m, nullptr));
    std::vector<st_dbReContactBean> list = cache.getRecontacts();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].lastMsgid, c.id);
    EXPECT_EQ(list[0].whereFrom, c.shown);
    EXPECT_EQ(list[0].type, 2);
    EXPECT_EQ(contactRow(cache.getDbUtils(), kGroup).whereFrom, c.shown);
  }
}

TEST_F(MessageTest, MessagesDuringTheSyncAreStoredWhenItEnds) {
  logic.updating = true;
  std::vector<int64> everybody{-1};
  for (int64 id = 1; id <= 3; id++) {
    st_dbMessageBean m = message(kGroup, id, kPeer, id - 1);
    ASSERT_TRUE(cache.insertMessage(kGroup, m, &everybody));
  }
  EXPECT_EQ(rowsOf(kGroup), 0);
  EXPECT_EQ(cache.tmpMsgCount(), 3u);
  EXPECT_TRUE(client.logged("insert msg to temp"));
  logic.updating = false;
  cache.commitTmpMsgToDB();
  EXPECT_EQ(cache.tmpMsgCount(), 0u);
  EXPECT_EQ(rowsOf(kGroup), 3);
  st_dbMsgHelper h = marks(kGroup);
  EXPECT_EQ(h.maxCansetReaded, 3);  // stored in arrival order
  EXPECT_EQ(h.lastAtMsgID, 3);      // the mention list travelled with them
}

TEST_F(MessageTest, TheNextMessageAfterTheSyncStoresTheBufferFirst) {
  logic.updating = true;
  st_dbMessageBean first = message(kPeer, 1, kPeer);
  ASSERT_TRUE(cache.insertMessage(kPeer, first, nullptr));
  logic.updating = false;
  st_dbMessageBean second = message(kPeer, 2, kPeer, 1);
  ASSERT_TRUE(cache.insertMessage(kPeer, second, nullptr));
  EXPECT_EQ(rowsOf(kPeer), 2);
  EXPECT_EQ(marks(kPeer).maxCansetReaded, 2);
}

TEST_F(MessageTest, LogoutStoresTheBufferBeforeTheFilesClose) {
  logic.updating = true;
  st_dbMessageBean m = message(kPeer, 5, kPeer);
  ASSERT_TRUE(cache.insertMessage(kPeer, m, nullptr));
  cache.unInitDb();
  EXPECT_EQ(cache.tmpMsgCount(), 0u);
  std::string file = dir.path() + "/" + std::to_string(kMe) + "/db/imsg.db";
  EXPECT_EQ(dbtest::plainQuery(file, "select count(*) from im_msg_" + std::to_string(kPeer)),
            "1");
}

TEST_F(MessageTest, BufferedMessagesNeverReachAnotherUsersFiles) {
  logic.updating = true;
  st_dbMessageBean m = message(kPeer, 5, kPeer);
  ASSERT_TRUE(cache.insertMessage(kPeer, m, nullptr));
  // The session changes hands without the files being closed in between.
  logic.updating = false;
  client.setLocalData(ld_userid, static_cast<long long>(kMe + 50));
  ASSERT_TRUE(cache.initdb(false));
  EXPECT_EQ(cache.tmpMsgCount(), 0u);
  std::string mine = dir.path() + "/" + std::to_string(kMe) + "/db/imsg.db";
  std::string theirs = dir.path() + "/" + std::to_string(kMe + 50) + "/db/imsg.db";
  EXPECT_EQ(dbtest::plainQuery(mine, "select count(*) from im_msg_" + std::to_string(kPeer)),
            "1");
  EXPECT_NE(dbtest::plainQuery(theirs, "select count(*) from im_msg_" + std::to_string(kPeer)),
            "1");
}

TEST_F(MessageTest, MessagesOfAnotherSessionAreDropped) {
  logic.updating = true;
  client.setLocalData(ld_userid, static_cast<long long>(kMe + 60));  // tag: another user
  st_dbMessageBean m = message(kPeer, 5, kPeer);
  ASSERT_TRUE(cache.insertMessage(kPeer, m, nullptr));
  client.setLocalData(ld_userid, static_cast<long long>(kMe));
  cache.commitTmpMsgToDB();
  EXPECT_EQ(cache.tmpMsgCount(), 0u);
  EXPECT_EQ(rowsOf(kPeer), 0);
}

// What storing a message writes is committed when insertMessage returns
// (another connection sees it): the row in both message files, the marks
// and the recent contact; a buffered burst the same, in arrival order.
TEST_F(MessageTest, StoredMessagesAreCommittedInEveryFile) {
  const std::string folder = dir.path() + "/" + std::to_string(kMe) + "/db/";
  const std::string table = "im_msg_" + std::to_string(kPeer);
  const std::string where = " where targetID = " + std::to_string(kPeer);
  auto ids = [&](const char* file) {
    return dbtest::plainQuery(
        folder + file,
        "select group_concat(msgID) from (select msgID from " + table + " order by msgID)");
  };
  st_dbMessageBean first = message(kPeer, 5, kPeer);
  ASSERT_TRUE(cache.insertMessage(kPeer, first, nullptr));
  EXPECT_EQ(ids("imsg.db"), "5");
  EXPECT_EQ(ids("backimsg.db"), "5");
  EXPECT_EQ(dbtest::plainQuery(folder + "imuser.db",
                               "select maxCansetReaded from im_msgHelper" + where),
            "5");
  EXPECT_EQ(
      dbtest::plainQuery(folder + "imuser.db", "select lastMsgid from im_reContact" + where),
      "5");

  logic.updating = true;
  for (int64 id = 6; id <= 9; id++) {
    st_dbMessageBean m = message(kPeer, id, kPeer, id - 1);
    ASSERT_TRUE(cache.insertMessage(kPeer, m, nullptr));
  }
  logic.updating = false;
  cache.commitTmpMsgToDB();
  EXPECT_EQ(ids("imsg.db"), "5,6,7,8,9");
  EXPECT_EQ(ids("backimsg.db"), "5,6,7,8,9");
  EXPECT_EQ(dbtest::plainQuery(folder + "imuser.db",
                               "select maxCansetReaded from im_msgHelper" + where),
            "9");
}

// Batches of two threads share the store sequence's groups: a history
// commit that fails takes back what both wrote, and leaves neither a mark
// without its rows, so that the next offline pull starts before both.
TEST_F(MessageTest, BatchesOfTwoThreadsFailWithTheirGroup) {
  const int64 other = kPeer + 1;
  imtest::fileReader reader;
  // Held until the case ends.
  ASSERT_TRUE(
      reader.holdFor(dir.path() + "/" + std::to_string(kMe) + "/db/backimsg.db", "", 60000));
  bool secondStored = true;
  std::thread second_thread([&] {
    msgStoreBatch batch(cache);
    st_dbMessageBean m = message(other, 7, other);
    cache.insertMessage(other, m, nullptr);
    secondStored = batch.end();
  });
  bool firstStored = true;
  {
    msgStoreBatch batch(cache);
    st_dbMessageBean m = message(kPeer, 5, kPeer);
    cache.insertMessage(kPeer, m, nullptr);
    firstStored = batch.end();
  }
  second_thread.join();
  EXPECT_FALSE(firstStored);
  EXPECT_FALSE(secondStored);
  // No row (nor, perhaps, a table) and no mark of either.
  EXPECT_LE(rowsOf(kPeer), 0);
  EXPECT_LE(rowsOf(other), 0);
  EXPECT_EQ(marks(kPeer).maxCansetReaded, -1);
  EXPECT_EQ(marks(other).maxCansetReaded, -1);
}

TEST_F(MessageTest, ResentMessagesTakeTheServerIds) {
  st_dbMessageBean local = message(kPeer, 777, kMe);
  local.localID = 777;
  ASSERT_TRUE(cache.insertMessage(kPeer, local, nullptr));
  req_sendMessage req;
  req.localID = 777;
  req.targetID = kPeer;
  req.message = "{\"body\":\"hi\"}";
  int64 id = 900;
  int64 last = 0;
  int64 when = 5000;
  EXPECT_TRUE(cache.updateMsgID(&req, id, last, when, 2));
  std::vector<st_dbMessageBean> rows;
  onFiles([&] {
    return client.dataMgr.create(eMessage, kPeer)->request(eGetAllDatas, &rows, nullptr);
  });
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].msgID, 900);
  EXPECT_EQ(cache.getRecontacts()[0].lastMsgid, 900);
}

}  // namespace

// Conversation message tables: mirroring into the history file, trimming of
// the working set, duplicates, reads, the read-mark chain, unread counts,
// re-keying, deletion and the copies of whole message files.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dbMgr/dbMessage/dbMessage.h"
#include "dbMgr/dbUtils.h"
#include "dbTestSupport.h"
#include "msgHostTestSupport.h"

using namespace imsdk;

namespace {

// The conversation most tests use. The outer-file import test spells the same number out in its
// SQL.
const int64 kTarget = 4242;
const int64 kMe = 7;
const int64 kPeer = 9;

// Ids, times and links line up by default: message 5 has time 1005, names message 4 as its
// predecessor and has local id 100005. A time of 0 means "use the default", so a test that needs a
// time of 0 has to set the field itself. A message from kMe is addressed to kPeer, and one from
// another sender to kMe.
st_dbMessageBean msgOf(int64 id, int32 type = 2, int64 time = 0, int64 from = kPeer) {
  st_dbMessageBean m;
  m.toUserID = from == kMe ? kPeer : kMe;
  m.fromeUserID = from;
  m.body = "{\"text\":\"m" + std::to_string(id) + "\"}";
  m.msgType = type;
  m.msgID = id;
  // The link that the read-mark chain follows; it is stored in the column lastMsgID.
  m.lateMsgID = id - 1;
  m.time = time != 0 ? time : 1000 + id;
  m.targetID = kTarget;
  m.msgProperties = "{}";
  m.localID = 100000 + id;
  m.sourceID = "src";
  return m;
}

// Opens a working-set file and a history file for each test. A dbMessage on the working set that
// is given the user mirrors its writes into the history. One built with nullptr instead acts on
// its own file alone, which is how the tests inspect one side without touching the other.
class MessageStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(user.open(dir.path() + "/"));
    // Test files need no durability; spares the disk a sync per insert.
    for (dbUtils* db : {user.getMsgDbUtils(), user.getBackMsgDbUtils()}) {
      db->excuteNonQuery("PRAGMA synchronous=OFF");
    }
  }

  // Rows of the conversation's table in the working set or the history.
  int rows(bool history, int64 target = kTarget) {
    // Built anew for each count and without the user, so looking at one file has no effect on the
    // other.
    dbMessage s(target, history ? user.getBackMsgDbUtils() : user.getMsgDbUtils(), nullptr);
    return s.count(eKeyAll, std::string(), 0);
  }

  // Members are destroyed in reverse order, so declaring the directory first lets the user's files
  // go before the directory that holds them.
  dbtest::TempDir dir;
  dbtest::MsgFilesHost user;  // the user's message files
};

// For single inserts the line runs between types 254 and 255: 254 reaches the history, 255 and 300
// do not. A batch sends type 300 there as well.
TEST_F(MessageStoreTest, SingleInsertMirrorsUserTypesOnlyBatchMirrorsAll) {
  struct Case {
    int32 type;
    bool batch;
    bool inHistory;
  };
  const Case cases[] = {{2, false, true},    {254, false, true}, {255, false, false},
                        {300, false, false}, {300, true, true},  {2, true, true}};
  int64 id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " batch " << c.batch);
    dbMessage work(kTarget, user.getMsgDbUtils(), &user);
    st_dbMessageBean m = msgOf(id, c.type);
    EXPECT_TRUE(c.batch ? work.insertMessages({m}) : work.insertMessage(m));
    st_dbMessageBean got;
    dbMessage back(kTarget, user.getBackMsgDbUtils(), nullptr);
    // getMessage returns true even when the id is not stored and then leaves the bean alone, so
    // the preset -1 is what reveals a missing row.
    got.msgID = -1;
    ASSERT_TRUE(back.getMessage(id, got));
    EXPECT_EQ(got.msgID == id, c.inHistory);
    got = st_dbMessageBean();
    // Whatever the type and the way of inserting, the working set has to hold the message.
    ASSERT_TRUE(work.getMessage(id, got));
    EXPECT_EQ(got.msgID, id);
    // A new id for each case keeps the duplicate check out of the result.
    ++id;
  }
}

// The optional fields that msgOf leaves alone are set here too, so a column dropped or swapped
// between writing and reading shows up.
TEST_F(MessageStoreTest, RowRoundTripsAllColumns) {
  dbMessage work(kTarget, user.getMsgDbUtils(), &user);
  st_dbMessageBean m = msgOf(5);
  m.burnAfterReading = 1;
  m.status = 3;
  m.y = 2026;
  m.m = 12;
  m.d = 13;
  m.limitRange = "1;2;";
  m.format = "fmt";
  m.activeType = 4;
  m.relatedMsgID = 77;
  m.relatedUsers = "8;9;";
  ASSERT_TRUE(work.insertMessage(m));
  st_dbMessageBean got;
  ASSERT_TRUE(work.getMessage(5, got));
  EXPECT_EQ(got.toUserID, m.toUserID);
  EXPECT_EQ(got.fromeUserID, m.fromeUserID);
  EXPECT_EQ(got.body, m.body);
  EXPECT_EQ(got.lateMsgID, m.lateMsgID);
  EXPECT_EQ(got.time, m.time);
  EXPECT_EQ(got.burnAfterReading, 1);
  EXPECT_EQ(got.status, 3);
  EXPECT_EQ(got.msgProperties, "{}");
  // Folds the date into one number: 2026 * 10000 + 12 * 100 + 13. With month and day swapped it
  // would be 20261312.
  EXPECT_EQ(got.y * 10000 + got.m * 100 + got.d, 20261213);
  EXPECT_EQ(got.limitRange, "1;2;");
  EXPECT_EQ(got.format, "fmt");
  EXPECT_EQ(got.activeType, 4);
  EXPECT_EQ(got.relatedMsgID, 77);
  EXPECT_EQ(got.localID, m.localID);
  EXPECT_EQ(got.relatedUsers, "8;9;");
  EXPECT_EQ(got.sourceID, "src");
}

// A bean must name the conversation of the store it is given to, or the insert fails. An empty
// body is different: the insert reports success yet stores nothing, so true does not prove that a
// row exists.
TEST_F(MessageStoreTest, WrongTargetFailsEmptyBodyStoresNothing) {
  dbMessage work(kTarget, user.getMsgDbUtils(), &user);
  st_dbMessageBean other = msgOf(1);
  other.targetID = kTarget + 1;
  EXPECT_FALSE(work.insertMessage(other));
  st_dbMessageBean empty = msgOf(2);
  empty.body.clear();
  EXPECT_TRUE(work.insertMessage(empty));
  EXPECT_EQ(rows(false), 0);
  EXPECT_EQ(rows(true), 0);
}

// With the user's files, inserting a stored id counts as success and adds nothing. The batch skips
// 1 and still stores 2, which leaves 2 rows in each file.
TEST_F(MessageStoreTest, DuplicateIdKeepsOneRowInEachFile) {
  dbMessage work(kTarget, user.getMsgDbUtils(), &user);
  EXPECT_TRUE(work.insertMessage(msgOf(1)));
  EXPECT_TRUE(work.insertMessage(msgOf(1)));
  EXPECT_TRUE(work.insertMessages({msgOf(1), msgOf(2)}));
  EXPECT_EQ(rows(false), 2);
  EXPECT_EQ(rows(true), 2);
  // A store without the user's files has no duplicate check: the insert fails.
  dbMessage plain(kTarget, user.getMsgDbUtils(), nullptr);
  EXPECT_FALSE(plain.insertMessage(msgOf(1)));
}

TEST_F(MessageStoreTest, TrimsWorkingSetAfter5000RowsHistoryKeepsAll) {
  dbMessage work(kTarget, user.getMsgDbUtils(), &user);
  std::vector<st_dbMessageBean> batch;
  // Exactly 5000 rows is still allowed; the batch alone does not trim.
  for (int64 id = 1; id <= 5000; ++id) batch.push_back(msgOf(id));
  ASSERT_TRUE(work.insertMessages(batch));
  EXPECT_EQ(rows(false), 5000);
  // Row 5001 crosses the limit. The trim then cuts down to the low level rather than back to 5000:
  // ids 2002 to 5001 remain, 3000 rows, so the next trim is a long way off.
  ASSERT_TRUE(work.insertMessage(msgOf(5001)));
  EXPECT_EQ(rows(false), MSG_COUNT_LOW_LEVEL);
  EXPECT_EQ(rows(true), 5001);
  // The oldest went: the smallest remaining id is 2002.
  EXPECT_EQ(work.getMin(eKeyMsgId), 2002);
}

// Rows that share a time with the last of the oldest rows go with it: the
// trim takes whole times, never half of the rows of one time.
TEST_F(MessageStoreTest, TrimTakesEveryRowOfTheOldestTimes) {
  dbMessage work(kTarget, user.getMsgDbUtils(), &user);
  // Ids and times run in opposite directions here: id 5000 has time 1000 and id 1 has time 3499. A
  // trim that went by id would remove the wrong rows.
  std::vector<st_dbMessageBean> batch;
  // Two rows per time, given out of time order: times 1000 to 3499.
  for (int64 id = 1; id <= 5000; ++id) batch.push_back(msgOf(id, 2, 1000 + (5000 - id) / 2));
  ASSERT_TRUE(work.insertMessages(batch));
  ASSERT_TRUE(work.insertMessage(msgOf(5001, 2, 9000)));
  // 2,001 rows over the low level: the oldest 2,001 end inside time 2000,
  // whose second row goes too.
  EXPECT_EQ(rows(false), 5001 - 2002);
  EXPECT_EQ(rows(true), 5001);
  // Times 1000 to 1999 account for 2000 rows. The 2001st is the first row of time 2000 and takes
  // its twin along, so the oldest time kept is 2001.
  std::vector<st_dbMessageBean> kept;
  ASSERT_TRUE(work.request(eGetAllDatas, &kept, nullptr));
  // Starts from a stored row, or from 0 when nothing was read, so an empty result fails the
  // comparison below instead of reading past the end.
  int64 oldest = kept.empty() ? 0 : kept[0].time;
  for (const auto& m : kept) oldest = std::min(oldest, m.time);
  EXPECT_EQ(oldest, 2001);
}

// Rows stored in time order but one, stored last with an old time: the
// trim takes it with the oldest, and keeps the newest rows stored before
// it, not the rows stored last.
TEST_F(MessageStoreTest, TrimTakesALateRowOfAnOldTime) {
  dbMessage work(kTarget, user.getMsgDbUtils(), &user);
  std::vector<st_dbMessageBean> batch;
  for (int64 id = 1; id <= 5000; ++id) batch.push_back(msgOf(id));  // times 1001..6000
  ASSERT_TRUE(work.insertMessages(batch));
  // Shares its time, 1500, with message 500, although it has the highest id and is stored last.
  ASSERT_TRUE(work.insertMessage(msgOf(5001, 2, 1500)));
  // The 2,001 oldest times: 1001 to 2000 and the late row's 1500.
  EXPECT_EQ(rows(false), MSG_COUNT_LOW_LEVEL);
  // Ids 1 to 2000 go together with 5001, which leaves ids 2001 to 5000.
  EXPECT_EQ(work.getMin(eKeyMsgId), 2001);
  // The row just inserted is itself trimmed, so a successful insert does not mean that the message
  // stays in the working set. Neither the id nor the order of storing protects it.
  EXPECT_EQ(work.count(eKeyMsgId, int64{5001}, 0), 0);
}

// On an empty conversation the two calls differ: getMaxMsgId succeeds with 0, while getLastMsg
// returns false. Later message 3, of type 300, is the newest row, yet both answer with message 2.
TEST_F(MessageStoreTest, LastMessageAndMaxIdIgnoreSystemKinds) {
  dbMessage work(kTarget, user.getMsgDbUtils(), &user);
  int64 maxId = -1;
  ASSERT_TRUE(work.getMaxMsgId(maxId));
  EXPECT_EQ(maxId, 0);
  st_dbMessageBean last;
  EXPECT_FALSE(work.getLastMsg(last));
  work.insertMessages({msgOf(1), msgOf(2), msgOf(3, 300)});
  ASSERT_TRUE(work.getMaxMsgId(maxId));
  EXPECT_EQ(maxId, 2);
  ASSERT_TRUE(work.getLastMsg(last));
  EXPECT_EQ(last.msgID, 2);
}

TEST_F(MessageStoreTest, ReadsByIdsTypeAndSql) {
  dbMessage work(kTarget, user.getMsgDbUtils(), &user);
  std::vector<st_dbMessageBean> batch;
  std::string ids;
  // Even ids get type 2 and odd ids type 5, so a read by type must find 600 of the 1200. The ids
  // are also joined into one comma-separated text, the form eGetDatas takes.
  for (int64 id = 1; id <= 1200; ++id) {
    batch.push_back(msgOf(id, id % 2 == 0 ? 2 : 5));
    ids += (id == 1 ? "" : ",") + std::to_string(id);
  }
  ASSERT_TRUE(work.insertMessages(batch));
  std::vector<st_dbMessageBean> got;
  ASSERT_TRUE(work.request(eGetDatas, &got, &ids));
  EXPECT_EQ(got.size(), 1200u);

  got.clear();
  // Pasted into a parenthesised id list, this text would close the list and match every row. The
  // request has to fail and return nothing.
  std::string hostile = "1, 2) or (1=1";
  EXPECT_FALSE(work.request(eGetDatas, &got, &hostile));
  EXPECT_TRUE(got.empty());

  // What the last argument points to depends on the operation: a text of ids for eGetDatas, an
  // int8 for eGetMsgByType, a whole statement for eGetDataBySql.
  int8 type = 5;
  ASSERT_TRUE(work.request(eGetMsgByType, &got, &type));
  EXPECT_EQ(got.size(), 600u);

  got.clear();
  std::string sql = "select * from " + work.getName() + " where msgID <= 10 order by msgID";
  ASSERT_TRUE(work.request(eGetDataBySql, &got, &sql));
  ASSERT_EQ(got.size(), 10u);
  EXPECT_EQ(got.back().msgID, 10);
}

TEST_F(MessageStoreTest, UnreadCountSkipsOwnMessagesAndEqualBounds) {
  dbMessage work(kTarget, user.getMsgDbUtils(), &user);
  work.insertMessages({msgOf(1), msgOf(2, 2, 0, kMe), msgOf(3), msgOf(4)});
  int32 n = -1;
  // The list holds the reader's own id and then the two bounds. Message 2 is the reader's own, and
  // one of the two bounds is not counted, so 1, 3 and 4 give 2.
  std::vector<int64> range{kMe, 1, 4};
  ASSERT_TRUE(work.request(eGetMsgCount, &n, &range));
  EXPECT_EQ(n, 2);
  // Equal bounds give 0, and n is overwritten rather than left at 2.
  std::vector<int64> same{kMe, 4, 4};
  ASSERT_TRUE(work.request(eGetMsgCount, &n, &same));
  EXPECT_EQ(n, 0);
  // Without the second bound the request fails instead of assuming one.
  std::vector<int64> shortList{kMe, 1};
  EXPECT_FALSE(work.request(eGetMsgCount, &n, &shortList));
}

// Starting at the base, the mark moves on as long as the next message names the current one as its
// predecessor. In the second case 11 names 10, but 13 names 12, which is not stored, so the mark
// stays at 11. A predecessor of 0 does not break the chain, and with no rows the base itself comes
// back.
TEST_F(MessageStoreTest, ReadableMarkFollowsTheChainOverTheNewestTen) {
  struct Case {
    std::vector<std::pair<int64, int64>> rows;  // msgID, lastMsgID
    int64 base;
    int64 expect;
  };
  const Case cases[] = {
      {{{11, 10}, {12, 11}, {13, 12}}, 10, 13},
      {{{11, 10}, {13, 12}}, 10, 11},  // 12 is missing
      {{{11, 0}, {12, 0}}, 10, 12},    // no predecessor known
      {{}, 10, 10},
  };
  // Each case gets a conversation of its own, 500 and up, so the rows of one cannot extend the
  // chain of another.
  int64 target = 500;
  for (const Case& c : cases) {
    dbMessage work(target, user.getMsgDbUtils(), nullptr);
    std::vector<st_dbMessageBean> batch;
    for (const auto& r : c.rows) {
      st_dbMessageBean m = msgOf(r.first);
      // msgOf fills in kTarget, so the bean has to be moved to the conversation of this store.
      m.targetID = target;
      m.lateMsgID = r.second;
      batch.push_back(m);
    }
    work.insertMessages(batch);
    int64 maxId = -1, base = c.base;
    ASSERT_TRUE(work.request(eGetMaxCansetReadedId, &maxId, &base));
    EXPECT_EQ(maxId, c.expect) << "target " << target;
    ++target;
  }
  // More than ten: only the newest ten are walked, from the base.
  dbMessage work(target, user.getMsgDbUtils(), nullptr);
  std::vector<st_dbMessageBean> batch;
  for (int64 id = 1; id <= 15; ++id) {
    st_dbMessageBean m = msgOf(id);
    m.targetID = target;
    batch.push_back(m);
  }
  work.insertMessages(batch);
  int64 maxId = -1;
  ASSERT_TRUE(work.getMaxCansetReadedId(0, maxId));
  EXPECT_EQ(maxId, 0);  // message 6 names 5, not the base 0
  // The newest ten are messages 6 to 15. Message 6 names 5, so the walk from base 5 connects and
  // runs up to 15.
  ASSERT_TRUE(work.getMaxCansetReadedId(5, maxId));
  EXPECT_EQ(maxId, 15);
}

// The message is first stored under the id 555. eUpdateMsgId then takes a bean with the new values
// and, separately, the old id that finds the row. From there on the message is addressed as 9001,
// which the change of type relies on.
TEST_F(MessageStoreTest, RekeyAndRetypeAreMirroredAndReportFailure) {
  dbMessage work(kTarget, user.getMsgDbUtils(), &user);
  st_dbMessageBean local = msgOf(555);
  local.localID = 555;
  ASSERT_TRUE(work.insertMessage(local));
  st_dbMessageBean server = msgOf(9001);
  server.lateMsgID = 9000;
  server.status = 1;
  int64 oldId = 555;
  ASSERT_TRUE(work.request(eUpdateMsgId, &server, &oldId));
  int32 type = 7;
  int64 msgId = 9001;
  ASSERT_TRUE(work.request(eUpdateMsgType, &type, &msgId));
  // Reads each file through its own plain store, so the check sees the rows themselves and a
  // change that reached just one file would fail.
  for (bool history : {false, true}) {
    dbMessage s(kTarget, history ? user.getBackMsgDbUtils() : user.getMsgDbUtils(), nullptr);
    st_dbMessageBean got;
    ASSERT_TRUE(s.getMessage(9001, got));
    EXPECT_EQ(got.lateMsgID, 9000) << history;
    EXPECT_EQ(got.msgType, 7) << history;
    EXPECT_EQ(got.status, 1) << history;
  }
  // The table vanishes underneath: every write reports the failure.
  ASSERT_TRUE(user.getMsgDbUtils()->excuteNonQuery(("drop table " + work.getName()).c_str()));
  EXPECT_FALSE(work.updateMsgID(555, server));
  EXPECT_FALSE(work.updateMsgType(9001, 3));
  EXPECT_FALSE(work.delData(eKeyMsgId, 9001));
  EXPECT_FALSE(work.delData(eKeyUserId, 9001));
  // A store can be built without a connection; its writes then return false instead of crashing.
  dbMessage closed(kTarget, nullptr, nullptr);
  EXPECT_FALSE(closed.updateMsgType(1, 2));
  EXPECT_FALSE(closed.insertMessage(msgOf(1)));
}

// Message 1 is stored and 2 is not, so one call has to update and insert. The result is checked in
// the history, which proves that both halves are mirrored.
TEST_F(MessageStoreTest, SetSplitsIntoInsertAndUpdate) {
  dbMessage work(kTarget, user.getMsgDbUtils(), &user);
  ASSERT_TRUE(work.insertMessage(msgOf(1)));
  st_dbMessageBean changed = msgOf(1);
  changed.body = "changed";
  ASSERT_TRUE(work.setMessages({changed, msgOf(2)}));
  st_dbMessageBean got;
  dbMessage back(kTarget, user.getBackMsgDbUtils(), nullptr);
  ASSERT_TRUE(back.getMessage(1, got));
  EXPECT_EQ(got.body, "changed");
  EXPECT_EQ(rows(true), 2);
}

// delMessage takes a conversation, a time range and a list of ids. Each conversation starts with
// 10 messages at times 1 to 10. Deleting two ids leaves 8, and the range 3 to 5, both ends
// included, takes 3 more and leaves 5. The second conversation loses only the range and keeps 7.
TEST_F(MessageStoreTest, DeleteByIdsRangeAndAllInBothFiles) {
  for (int64 t : {kTarget, kTarget + 1}) {
    dbMessage work(t, user.getMsgDbUtils(), &user);
    std::vector<st_dbMessageBean> batch;
    for (int64 id = 1; id <= 10; ++id) {
      st_dbMessageBean m = msgOf(id + t * 100);
      m.targetID = t;
      // Replaces the default time, which would start above 1000, so that the range 3 to 5 used
      // below hits three messages.
      m.time = id;
      batch.push_back(m);
    }
    ASSERT_TRUE(work.insertMessages(batch));
  }
  std::vector<int64> ids{kTarget * 100 + 1, kTarget * 100 + 2};
  dbMessage::delMessage(&user, kTarget, 0, 0, ids);
  EXPECT_EQ(rows(false), 8);
  EXPECT_EQ(rows(true), 8);
  std::vector<int64> none;
  dbMessage::delMessage(&user, 0, 3, 5, none);  // every conversation
  EXPECT_EQ(rows(false), 5);
  EXPECT_EQ(rows(true, kTarget + 1), 7);
  // With no range and no ids, nothing narrows the deletion and the whole conversation goes from
  // both files. A caller whose id list happens to be empty gets this as well.
  dbMessage::delMessage(&user, kTarget, 0, 0, none);
  EXPECT_EQ(rows(false), 0);
  EXPECT_EQ(rows(true), 0);
  EXPECT_EQ(rows(false, kTarget + 1), 7);
  // A single delete through a working-set store reaches the history too.
  dbMessage work(kTarget + 1, user.getMsgDbUtils(), &user);
  // Message 10 of the second conversation lay outside the range, so it is still there to delete: 7
  // becomes 6.
  EXPECT_TRUE(work.delData(eKeyMsgId, (kTarget + 1) * 100 + 10));
  EXPECT_EQ(rows(true, kTarget + 1), 6);
  // Afterwards the history no longer lists the conversation, so delAll on a working-set store
  // reaches that file too.
  EXPECT_TRUE(work.delAll());
  std::map<int64, int8> tables;
  dbMessage::initMap(user.getBackMsgDbUtils(), tables);
  EXPECT_EQ(tables.count(kTarget + 1), 0u);
}

// Statements on one connection that read the schema table.
// Statements run on a connection whose text holds a word (any: empty).
class StatementTrace {
 public:
  // Hands SQLite a pointer to this object, so it must stay where it is while tracing. A connection
  // holds one trace callback at a time: a second trace on the same connection would replace this
  // one.
  StatementTrace(dbUtils& db, const std::string& word) : m_db(db.handle()), m_word(word) {
    sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &StatementTrace::onStatement, this);
  }
  // Switches tracing off, as the connection would otherwise call into a destroyed object. The
  // connection therefore has to outlive the trace.
  ~StatementTrace() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
  int count() const { return m_count; }

 private:
  // Static because SQLite calls it as a plain C function; the object comes back through the
  // context pointer. For this kind of event the last argument is the statement's text.
  static int onStatement(unsigned, void* self, void*, void* text) {
    auto* t = static_cast<StatementTrace*>(self);
    // An empty word is found in any text, so a trace built with one counts each statement.
    if (std::string(static_cast<const char*>(text)).find(t->m_word) != std::string::npos)
      ++t->m_count;
    return 0;
  }
  sqlite3* m_db;
  std::string m_word;
  int m_count = 0;
};

// Finding out whether a table exists means reading sqlite_master, so the statements that name it
// stand for the lookups.
class SchemaLookups : public StatementTrace {
 public:
  explicit SchemaLookups(dbUtils& db) : StatementTrace(db, "sqlite_master") {}
};

// A message costs one statement in each file: the table's key, not a
// count before the insert, refuses a stored id, and the working set's
// size is kept rather than counted at every insert.
TEST_F(MessageStoreTest, AnInsertRunsOneStatementInEachFile) {
  dbMessage work(kTarget, user.getMsgDbUtils(), &user);
  ASSERT_TRUE(work.insertMessage(msgOf(1)));  // counts the table once
  // Inside the transactions of the store sequence's group, which it joins.
  DbTranscationHelper historyGroup(&user.back, DbTranscationHelper::commitOnExit);
  DbTranscationHelper workingGroup(&user.msg, DbTranscationHelper::commitOnExit);
  // Attached after both transactions are open and, being declared later, destroyed before they
  // commit. The statements that begin and end the transactions thus stay out of the counts.
  StatementTrace working(user.msg, "");
  StatementTrace history(user.back, "");
  for (int64 id = 2; id <= 51; ++id) ASSERT_TRUE(work.insertMessage(msgOf(id)));
  EXPECT_EQ(working.count(), 50);
  EXPECT_EQ(history.count(), 50);
  // A stored id: refused by the key, not written to the history again.
  EXPECT_TRUE(work.insertMessage(msgOf(10)));
  EXPECT_EQ(working.count(), 51);
  EXPECT_EQ(history.count(), 50);
  // Comes after the checks on the traces because counting rows runs statements on the same two
  // connections. Messages 1 to 51 make 51 rows, the refused one adding none.
  EXPECT_EQ(rows(false), 51);
  EXPECT_EQ(rows(true), 51);
}

// The history side of a conversation is found once, not at every write;
// a forced init (the files of another user now behind the connection)
// looks again and makes a missing history table.
TEST_F(MessageStoreTest, HistoryTableIsLookedUpOncePerConversation) {
  dbMessage work(kTarget, user.getMsgDbUtils(), &user);
  // Starts once the store exists, so only what its writes cause is counted. Inserts, an update and
  // a change of type all share the one lookup allowed below.
  SchemaLookups lookups(user.back);
  for (int64 id = 1; id <= 20; ++id) ASSERT_TRUE(work.insertMessage(msgOf(id)));
  st_dbMessageBean changed = msgOf(3);
  changed.body = "{\"text\":\"changed\"}";
  ASSERT_TRUE(work.updateMessage(changed));
  ASSERT_TRUE(work.updateMsgType(4, 5));
  EXPECT_LE(lookups.count(), 1);
  EXPECT_EQ(rows(true), 20);

  // Removes the history table through another store, behind the back of work, which has already
  // looked it up. The forced init makes it look again.
  dbMessage(kTarget, user.getBackMsgDbUtils(), nullptr).delAll();
  work.init(true);
  ASSERT_TRUE(work.insertMessage(msgOf(21)));
  // Just message 21: the new history table is not refilled with the 20 messages that the working
  // set still holds.
  EXPECT_EQ(rows(true), 1);
}

// Given the user as well, but opened on the history file. 5001 rows are enough to make a
// working-set store trim at a single insert; here all of them stay and the working set gets none.
TEST_F(MessageStoreTest, HistoryStoreNeverMirrorsIntoItselfOrTrims) {
  dbMessage back(kTarget, user.getBackMsgDbUtils(), &user);
  std::vector<st_dbMessageBean> batch;
  for (int64 id = 1; id <= 5001; ++id) batch.push_back(msgOf(id));
  ASSERT_TRUE(back.insertMessages(batch));
  EXPECT_EQ(rows(true), 5001);
  EXPECT_EQ(rows(false), 0);
}

// The table is made before the store opens, under the name the store uses for conversation 77, and
// ends at relatedUsers with no source id after it.
TEST_F(MessageStoreTest, ReadsTablesWithoutSourceIdColumn) {
  std::string create =
      "create table im_msg_77(toUserID BIGINT, fromeUserID BIGINT,body VARCHAR(8000), msgType INTEGER, msgID BIGINT PRIMARY KEY, lastMsgID BIGINT, time_ BIGINT, burnAfterReading INTEGER, status INTEGER,targetID BIGINT, msgProperties VARCHAR(1024), year_ INTEGER, mon INTEGER, day_ INTEGER, limitRange VARCHAR(256), formate VARCHAR(256), activeType INTEGER, relatedMsgID BIGINT, localID BIGINT, relatedUsers VARCHAR(4096))";
  ASSERT_TRUE(user.getMsgDbUtils()->excuteNonQuery(create.c_str()));
  ASSERT_TRUE(user.getMsgDbUtils()->excuteNonQuery(
      "insert into im_msg_77(msgID, body, targetID) values(1, 'x', 77)"));
  dbMessage old(77, user.getMsgDbUtils(), nullptr);
  st_dbMessageBean got;
  // A column that the table lacks leaves the bean's field as the caller set it, instead of
  // clearing it.
  got.sourceID = "kept";
  ASSERT_TRUE(old.getMessage(1, got));
  EXPECT_EQ(got.body, "x");
  EXPECT_EQ(got.sourceID, "kept");
}

TEST_F(MessageStoreTest, TransferCopiesOldLayoutInPagesOf500) {
  // A working-set table of the 0.2.4 layout: device type in column 10.
  std::string create =
      "create table im_msg_88(toUserID BIGINT, fromeUserID BIGINT, body VARCHAR(8000), msgType INTEGER, msgID BIGINT PRIMARY KEY, lastMsgID BIGINT, time_ BIGINT, burnAfterReading INTEGER, status INTEGER, targetID BIGINT, deviceType INTEGER, year_ INTEGER, mon INTEGER, day_ INTEGER, limitRange VARCHAR(256), formate VARCHAR(256), activeType INTEGER, relatedMsgID BIGINT, localID BIGINT)";
  dbUtils* src = user.getMsgDbUtils();
  ASSERT_TRUE(src->excuteNonQuery(create.c_str()));
  // One transaction around all the inserts spares a commit for each of the 1001 rows.
  ASSERT_TRUE(src->beginTransaction());
  // Ids 10 to 1010 are 1001 rows: two full pages of 500 and a third with a single row, so a copy
  // that stopped at the last full page would come out one short.
  for (int id = 10; id < 10 + 1001; ++id) {
    std::string row = "insert into im_msg_88 values(1, 2, 'b', 2, " + std::to_string(id) +
                      ", 0, " + std::to_string(id) +
                      ", 0, 4, 88, 3, 2026, 1, 2, '', '', 0, 0, " + std::to_string(id) + ")";
    ASSERT_TRUE(src->excuteNonQuery(row.c_str()));
  }
  ASSERT_TRUE(src->excuteNonQuery(
      "insert into im_msg_88 values(1, 2, 'sys', 20, 5000, 0, 1, 0, 4, 88, 3, 0, 0, 0, '', '', 0, 0, 0)"));
  ASSERT_TRUE(src->commitTransaction());

  dbtest::TempDir other;
  dbUtils dest;
  ASSERT_TRUE(dest.open(other.file("new.db").c_str(), ""));
  ASSERT_TRUE(dbMessage::transferDB(&user, &dest));
  dbMessage copied(88, &dest, nullptr);
  EXPECT_EQ(copied.count(eKeyAll, std::string(), 0), 1001);  // type 20 stays behind
  st_dbMessageBean got;
  ASSERT_TRUE(copied.getMessage(10, got));
  // The old device type column has no counterpart in the new layout; its 3 is carried over as JSON
  // in the message properties.
  EXPECT_EQ(got.msgProperties, "{\"deviceType\":3}");
  EXPECT_EQ(got.localID, 10);
  // The highest id copied; it would be missing if the copy ended a row early.
  ASSERT_TRUE(copied.getMessage(1010, got));
  EXPECT_EQ(got.msgID, 1010);
}

// The outer file keeps all conversations in one MESSAGE table. The import sorts the rows by
// targetID into a table per conversation: rows 1 and 3 go to 4242, row 2 to 4243. They are written
// to the history as well as to the working set.
TEST_F(MessageStoreTest, ImportsOuterFileReadOnly) {
  dbtest::TempDir other;
  std::string outer = other.file("outer.db");
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(outer.c_str(), &db), SQLITE_OK);
    const char* ddl =
        "create table MESSAGE(_id INTEGER, toUserID, fromeUserID, unused, body, msgType, msgID, lastMsgID, time_, burn, status, targetID, props, y, m, d, limitRange, formate, uuid, activeType, relatedMsgID);"
        "insert into MESSAGE values(1, 7, 9, 0, 'a', 2, 11, 10, 5000, 0, 4, 4242, '{}', 2026, 1, 1, '', '', 'u1', 0, 0);"
        "insert into MESSAGE values(2, 7, 9, 0, 'b', 2, 12, 11, 6000, 0, 4, 4243, '{}', 2026, 1, 1, '', '', 'u2', 0, 0);"
        "insert into MESSAGE values(3, 9, 7, 0, 'c', 2, 13, 12, 7000, 0, 4, 4242, '{}', 2026, 1, 1, '', '', 'u3', 0, 0);";
    ASSERT_EQ(sqlite3_exec(db, ddl, nullptr, nullptr, nullptr), SQLITE_OK);
    // Closed before the file is read for comparison, so this connection can no longer change it.
    sqlite3_close(db);
  }
  // The whole content is kept, so the comparison after the import would show even a one-byte
  // change.
  std::string before = dbtest::readFile(outer);
  ASSERT_TRUE(dbMessage::transferOuterDb(&user, outer));
  EXPECT_EQ(rows(false, 4242), 2);
  EXPECT_EQ(rows(true, 4242), 2);
  EXPECT_EQ(rows(false, 4243), 1);
  dbMessage work(4242, user.getMsgDbUtils(), nullptr);
  st_dbMessageBean got;
  ASSERT_TRUE(work.getMessage(13, got));
  EXPECT_EQ(got.body, "c");
  // The outer table has no local id column; the message's time, 7000, takes its place.
  EXPECT_EQ(got.localID, 7000);
  EXPECT_EQ(got.lateMsgID, 12);
  EXPECT_EQ(dbtest::readFile(outer), before);
  // A path with no file behind it makes the import fail.
  EXPECT_FALSE(dbMessage::transferOuterDb(&user, other.file("missing.db")));
}

}  // namespace

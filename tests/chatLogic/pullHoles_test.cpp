// Pulls cut short - a page that fails, a gap past another gap's reach, a
// round or a pushed batch whose commit fails (on any of the files, or
// because another connection holds a read on one of them), a row a file
// refuses, a round that fails or a stop while the next round is fetched, a
// message without its predecessor - against a scripted server whose
// messages each name the one before: after the engine's next pull every
// message is stored once, the settable mark stands at the last one, no
// read mark sent ever covered a message the device had not stored, the
// host had each pushed message once (39), the counts it was given add up
// to what arrived, and the recent contact names the newest.
#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "apnotify_types.h"
#include "cmd/cmdTable.h"
#include "cmd/recMessage.h"
#include "cmd/serverParams.h"
#include "common/clockOffset.h"
#include "common/retrySchedule.h"
#include "core/innerMsg.h"
#include "logic/syncBounds.h"
#include "messageFixture.h"
#include "net/netCmd.h"
#include "support/commitFail.h"
#include "support/sequenceHold.h"
#include "support/sequenceSettle.h"
#include "support/sessionAt.h"
#include "support/waitUntil.h"

using namespace chattest;
using com::yox::im::ap::AllMessageCursorResult;
using com::yox::im::ap::CommonDataResult;
using com::yox::im::ap::MessageStorageResult;
using com::yox::im::ap::SendMessageResult;
using com::yox::im::service::MessageStorageBean;
using com::yox::im::service::MessageStorageCursor;

namespace {

// A second one-to-one conversation.
constexpr long long kPeer2 = 100004;

// The server: conversations whose messages each name the one before
// (lastMessageID), ids rising across conversations; the user's read marks;
// scripted events at its calls; and the read marks it was sent.
struct chainServer {
  std::map<long long, std::vector<MessageStorageBean>> msgs;
  std::map<long long, long long> readMark;
  long long nextID = 1;
  int pageCalls = 0;
  int failPage = 0;  // this page call (counted from the first) fails
  std::function<void()> atCursors;
  std::function<void(int)> atPage;  // with the page call's number
  std::vector<std::pair<long long, long long>> marksSent;

  MessageStorageBean add(long long target, bool own = false) {
    std::vector<MessageStorageBean>& conv = msgs[target];
    MessageStorageBean m;
    m.sendUserID = own ? kMe : target;
    m.receTargetID = own ? target : kMe;
    m.messageID = nextID++;
    m.sendTime = m.messageID * 1000;
    m.__set_message("{\"t\":\"m" + std::to_string(m.messageID) + "\"}");
    m.messageType = 2;
    m.format = "txt";
    m.msgProperties = "{}";
    m.__set_lastMessageID(conv.empty() ? 0 : conv.back().messageID);
    conv.push_back(m);
    return m;
  }
  std::vector<MessageStorageBean> add(long long target, int n) {
    std::vector<MessageStorageBean> out;
    for (int i = 0; i < n; ++i) out.push_back(add(target));
    return out;
  }
  std::vector<int64> ids(long long target) {
    std::vector<int64> out;
    for (const MessageStorageBean& m : msgs[target]) out.push_back(m.messageID);
    return out;
  }

  void serve(logictest::ScriptNet& net) {
    net.on(net_cmd_getAllMessageCursors2, [this](void*, void* r) {
      if (atCursors) atCursors();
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
      const int call = ++pageCalls;
      if (atPage) atPage(call);
      if (call == failPage) return false;
      auto* param = static_cast<st_getMessages*>(p);
      auto* result = static_cast<MessageStorageResult*>(r);
      const auto& all = msgs[param->targetID];
      size_t i = 0;
      while (i < all.size() && all[i].messageID <= param->messageID) ++i;
      size_t end = std::min(all.size(), i + static_cast<size_t>(-param->size));
      result->msgs.messageList.assign(all.begin() + static_cast<std::ptrdiff_t>(i),
                                      all.begin() + static_cast<std::ptrdiff_t>(end));
      result->msgs.messageIDOfLate = end < all.size() && end > i ? all[end - 1].messageID : 0;
      result->msgs.maxReadID = readMark[param->targetID];
      return true;
    });
    // A message the user sends: the server answers without its
    // predecessor.
    net.on(net_cmd_sendMessage, [this](void* p, void* r) {
      auto* param = static_cast<st_sendMessage*>(p);
      const MessageStorageBean m = add(param->mb.targetID, true);
      auto* result = static_cast<SendMessageResult*>(r);
      result->code = 0;
      result->__set_messageID(m.messageID);
      result->__set_sendTime(m.sendTime);
      result->__set_localID(param->mb.localID);
      return true;
    });
    net.on(net_cmd_setMessageForRead, [this](void* p, void* r) {
      auto* param = static_cast<st_setMessageForRead*>(p);
      marksSent.emplace_back(param->targetID, param->messageID);
      readMark[param->targetID] =
          std::max<long long>(readMark[param->targetID], param->messageID);
      static_cast<CommonDataResult*>(r)->code = 0;
      return true;
    });
  }
};

// A second connection on one of the user's files, as the plug-in's
// read-only connections are: while it holds a read, no other connection
// commits to that file.
class fileReader {
 public:
  bool hold(const std::string& path, const std::string& key) {
    if (!m_db.open(path.c_str(), key.c_str()) || !m_db.beginTransaction()) return false;
    dbDataReader r = m_db.excuteQuery("select count(*) from sqlite_master");
    m_holding = r.read();
    return m_holding;
  }
  void letGo() {
    if (m_holding) m_db.commitTransaction();
    m_holding = false;
    m_db.close();
  }
  ~fileReader() { letGo(); }

 private:
  dbUtils m_db;
  bool m_holding = false;
};

// The rows' steps use the public part.
class pullHoles : public messageFixture {
 public:
  using messageFixture::repairsFor;

  void SetUp() override {
    messageFixture::SetUp();
    client.keepRecords = true;
    server.serve(net());
  }
  void TearDown() override {
    failing.reset();
    reader.letGo();
    messageFixture::TearDown();
  }

  // A read on the user's file called name is held until letGo().
  void holdRead(const char* name) {
    ASSERT_TRUE(reader.hold(cache()->getPath(user_dbPath) + name, cache()->getDbCryptKey()));
  }
  void letGo() { reader.letGo(); }
  // SQL run on the user's file (the history, the working set or the main
  // file) on the store sequence.
  void onFile(dbUtils* file, const std::string& sql) {
    ASSERT_TRUE(onFiles([&] { return file->excuteNonQuery(sql.c_str()); }));
  }
  // A trigger that makes the table refuse the row of id (when given).
  static std::string refusing(const std::string& table, long long id) {
    return "create trigger refuse before insert on " + table +
           " when new.msgID = " + std::to_string(id) +
           " begin select raise(abort, 'refused'); end";
  }

  // The device holds the conversation's first n messages, as a pull leaves
  // them; what the host was told of them is forgotten.
  void synced(long long target, int n) {
    server.add(target, n);
    chat().updateOfflineMsgs();
    ASSERT_EQ(marks(target).maxCansetReaded, server.msgs[target].back().messageID);
    base[target] = static_cast<int>(server.msgs[target].size());
    client.clearAnswers();
  }

  // Pushed messages as the "notify" worker runs them back to back: one
  // batch. Then what was posted meanwhile runs, as the channels would.
  void push(const std::vector<MessageStorageBean>& burst) {
    {
      // The pulls the burst posts run once it has been handled, as the
      // "other" worker takes them beside the "notify" worker.
      logictest::ScriptClient::postsHeld later;
      pushEach(burst);
    }
    client.runPosted();
  }
  void pushEach(const std::vector<MessageStorageBean>& burst) {
    for (size_t i = 0; i < burst.size(); ++i) {
      MessageStorageBean m = burst[i];
      innerMsg msg;
      msg.pData = &m;
      msg.len = sizeof(m);
      logic()->beginNotify(net_notify_msgStore);
      logic()->onNotify(net_notify_msgStore, &msg, msg.size(), false);
      logic()->endNotify(i + 1 < burst.size());
    }
  }
  void push(const MessageStorageBean& m) { push(std::vector<MessageStorageBean>{m}); }

  // The history file's commits fail (from now on, or the next n).
  void failCommits(int n = -1) {
    if (!failing) failing.reset(new imtest::commitFail(cache()->getBackMsgDbUtils()));
    failing->failNext(n);
  }
  void recover() {
    if (failing) failing->disarm();
  }
  // The login's offline pull, inside the synchronisation, which ends with
  // the repair of a batch that failed in it.
  void loginPull() {
    imtest::syncBegins(logic()->state());
    chat().updateOfflineMsgs();
    logic()->endUpdate(logic()->state().now().signIn);
  }

  std::vector<int64> historyIds(long long target) {
    std::vector<st_dbMessageBean> rows;
    onFiles([&] {
      if (DataStore* s = history(target)) s->request(eGetAllDatas, &rows, nullptr);
      return true;
    });
    std::vector<int64> ids;
    for (const st_dbMessageBean& m : rows) ids.push_back(m.msgID);
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  // The host marks the conversation read up to the newest message: the
  // mark sent must not cover a message the device does not hold.
  void readAll(long long target) {
    const size_t before = server.marksSent.size();
    req_setMsgReaded req;
    req.localID = 1;
    req.targetID = target;
    req.msgID = server.msgs[target].back().messageID;
    resp_commonResult resp;
    chat().setMsgReaded(&req, &resp);
    if (server.marksSent.size() == before) return;
    const long long sent = server.marksSent.back().second;
    std::vector<int64> held = historyIds(target);
    int64 missing = 0;
    for (int64 id : server.ids(target)) {
      if (id > sent || missing != 0) break;
      if (!std::binary_search(held.begin(), held.end(), id)) missing = id;
    }
    EXPECT_EQ(missing, 0) << "read mark " << sent << " sent for " << target
                          << " without the message";
  }

  void verify(long long target) {
    SCOPED_TRACE(target);
    const std::vector<int64> all = server.ids(target);
    EXPECT_EQ(historyIds(target), all) << "every message stored once";
    // The working set keeps the newest (it is trimmed past 5000 rows).
    std::vector<int64> working = storedIds(target);
    std::sort(working.begin(), working.end());
    ASSERT_LE(working.size(), all.size());
    EXPECT_EQ(working,
              std::vector<int64>(all.end() - static_cast<std::ptrdiff_t>(working.size()),
                                 all.end()));
    EXPECT_GE(working.size(), std::min<size_t>(all.size(), MSG_COUNT_LOW_LEVEL));
    EXPECT_EQ(marks(target).maxCansetReaded, all.back());
    readAll(target);
    // Each pushed message reached the host once, and the pulls' counts
    // make up the rest.
    std::map<int64, int> pushed;
    for (resp_msgBean* e : kept<resp_msgBean>(logic_cmd_msgStore))
      if (e->msg.targetID == target) ++pushed[e->msg.messageID];
    for (const auto& p : pushed) EXPECT_EQ(p.second, 1) << "message " << p.first;
    EXPECT_EQ(counted(target) + static_cast<int>(pushed.size()),
              static_cast<int>(all.size()) - base[target]);
    // The recent contact names the newest, in the host's list and the file.
    int64 listed = 0;
    for (const st_dbReContactBean& e : cache()->getRecontacts())
      if (e.targetID == target) listed = e.lastMsgid;
    EXPECT_EQ(listed, all.back()) << "the recent contact in memory";
    std::vector<st_dbReContactBean> rows;
    onFiles([&] {
      DataStore* s = data()->create(eRecontact, 0);
      return s != nullptr && s->request(eGetAllDatas, &rows, nullptr);
    });
    int64 stored = 0;
    for (const st_dbReContactBean& e : rows)
      if (e.targetID == target) stored = e.lastMsgid;
    EXPECT_EQ(stored, all.back()) << "the recent contact's row";
  }
  // The messages of target counted in events 56 and 57.
  int counted(long long target) {
    int n = 0;
    for (unsigned short cmd : {logic_cmd_unReadmsgList, logic_cmd_devicemsgList})
      for (resp_msgList* e : kept<resp_msgList>(cmd))
        for (const st_ureadMsgList& entry : e->msglist)
          if (entry.msg.targetID == target) n += entry.unReadCnt;
    return n;
  }

  // Pages of a round cut by the bound.
  static constexpr int kRoundPages = static_cast<int>(syncBounds::kMaxPulledMessages) / 30;

  // The conversation's next pull takes two rounds: the store sequence is
  // held (hold) from the first round's last page on, before the round is
  // handed over; as the second round's first page is asked for, whether
  // the hold still held is kept (overlapped) and meanwhile runs. The hold
  // is let go after it, unless meanwhile did.
  void secondRoundWhileFirstHeld(long long target, std::function<void()> meanwhile) {
    server.add(target, static_cast<int>(syncBounds::kMaxPulledMessages) + 500);
    const int last = server.pageCalls + kRoundPages;
    server.atPage = [this, last, meanwhile](int call) {
      if (call == last) held = hold.hold(cache()->storeSeq());
      if (call != last + 1) return;
      overlapped = hold.holding();
      meanwhile();
      hold.letGo();
    };
  }
  void expectOverlapped() {
    EXPECT_TRUE(held);
    EXPECT_TRUE(overlapped) << "the second round was not fetched while the first was stored";
    EXPECT_FALSE(hold.timedOut());
  }
  // The history's ids of the conversation are its first n messages.
  void expectStoredFirst(long long target, int n) {
    const std::vector<int64> all = server.ids(target);
    EXPECT_EQ(historyIds(target), std::vector<int64>(all.begin(), all.begin() + n));
    EXPECT_EQ(marks(target).maxCansetReaded, all[static_cast<size_t>(n) - 1]);
  }

  chainServer server;
  std::map<long long, int> base;  // messages the device held before the row
  std::unique_ptr<imtest::commitFail> failing;
  fileReader reader;
  imtest::sequenceHold hold;
  bool held = false;
  bool overlapped = false;
};

struct holeRow {
  const char* name;
  std::vector<long long> conversations;
  std::function<void(pullHoles&)> run;
};

void PrintTo(const holeRow& r, std::ostream* os) { *os << r.name; }

const holeRow kHoleRows[] = {
    {"AGapPullWithOneFailedPage",
     {kPeer},
     [](pullHoles& t) {
       t.synced(kPeer, 100);
       t.server.add(kPeer, 300);
       t.server.failPage = t.server.pageCalls + 5;
       t.push(t.server.add(kPeer));  // shows the gap: pulled, and cut
       t.readAll(kPeer);
       t.push(t.server.add(kPeer));  // the next push's pull
     }},
    {"TwoGapsTheSecondPastTheFirstsReach",
     {kPeer},
     [](pullHoles& t) {
       t.synced(kPeer, 100);
       t.server.add(kPeer, 70);
       const int first = t.server.pageCalls + 1;
       t.server.atPage = [&t, first](int call) {
         if (call != first) return;
         // While the first gap is pulled, another opens past its reach.
         t.server.add(kPeer, 299);
         t.push(t.server.add(kPeer));
       };
       t.push(t.server.add(kPeer));
       t.server.atPage = nullptr;
       t.readAll(kPeer);
     }},
    {"ARepairPullCutByAFailedPage",
     {kPeer},
     [](pullHoles& t) {
       t.synced(kPeer, 100);
       // The server holds 50 more; the first is pushed, in a batch that
       // fails.
       const MessageStorageBean first = t.server.add(kPeer, 50).front();
       t.server.atCursors = [&t] {
         // The repair of the failed batch: the disk is back, more came
         // meanwhile, and its third page fails.
         t.server.atCursors = nullptr;
         t.recover();
         t.server.add(kPeer, 150);
         t.server.failPage = t.server.pageCalls + 3;
         t.push(t.server.add(kPeer));
       };
       t.failCommits();
       t.push(first);
       t.readAll(kPeer);
     }},
    {"ALoginPullWhoseFirstRoundsCommitFails",
     {kPeer},
     [](pullHoles& t) {
       t.synced(kPeer, 100);
       t.server.add(kPeer, 7100);
       t.failCommits(1);
       t.loginPull();
       t.readAll(kPeer);
     }},
    {"ANewConversationsFirstBatchFailsBeforeItsNextMessageIsStored",
     {kPeer2},
     [](pullHoles& t) {
       t.base[kPeer2] = 0;
       const MessageStorageBean first = t.server.add(kPeer2);
       t.server.atCursors = [&t] {
         // The repair runs once the next message is stored.
         t.server.atCursors = nullptr;
         t.recover();
         t.push(t.server.add(kPeer2));
       };
       t.failCommits();
       t.push(first);
       t.readAll(kPeer2);
     }},
    {"ANewConversationsGapPullWhoseRoundIsNotStored",
     {kPeer2},
     [](pullHoles& t) {
       // The first message names one the device never stored; the round
       // of the pull it asks for does not commit: the mark does not start
       // over what that round was to store.
       t.base[kPeer2] = 0;
       t.server.add(kPeer2, 5);
       t.server.atCursors = [&t] {
         t.server.atCursors = nullptr;
         t.failCommits(1);
       };
       t.push(t.server.add(kPeer2));
       t.readAll(kPeer2);
     }},
    {"ABatchFailingUntilTheFileRecoversIsRepairedByTime",
     {kPeer},
     [](pullHoles& t) {
       t.synced(kPeer, 10);
       t.failCommits();
       t.push(t.server.add(kPeer));  // it and every repair meanwhile fail
       t.repairsFor(10000);
       t.recover();
       // No other traffic: the repair's next retry stores it.
       t.repairsFor(retryPolicies::kUnstoredMessages.ceilingMs);
       t.readAll(kPeer);
     }},
};

class pullHolesRows : public pullHoles, public ::testing::WithParamInterface<holeRow> {};

TEST_P(pullHolesRows, TheNextPullLeavesNoHole) {
  const holeRow& row = GetParam();
  row.run(*this);
  for (long long target : row.conversations) verify(target);
}

INSTANTIATE_TEST_SUITE_P(Rows, pullHolesRows, ::testing::ValuesIn(kHoleRows),
                         [](const ::testing::TestParamInfo<holeRow>& i) {
                           return std::string(i.param.name);
                         });

// A burst of pushes behind one gap: each shows the gap until it is pulled,
// and all of them post one pull, which brings the conversation whole.
TEST_F(pullHoles, ABurstBehindOneGapPostsOnePull) {
  synced(kPeer, 100);
  server.add(kPeer);  // missed
  const int before = client.postedToOther(inner_cmd_updateMsg);
  push(server.add(kPeer, 1200));
  EXPECT_EQ(client.postedToOther(inner_cmd_updateMsg) - before, 1);
  verify(kPeer);
}

// ---- another connection reading a user file -----------------------------------

// A second connection holds a read on one of the user's files (as the
// plug-in's counts do) while a step stores messages, so that the step's
// commits on that file fail: on the history the group stores nothing; on
// the working set or the main file the files committed before are taken
// back. Once the reader lets go, a login's pull makes the conversation
// whole, and the host was told of each message once.
struct readerStep {
  const char* name;
  long long conversation;
  std::function<void(pullHoles&, const char* file)> run;
};

const readerStep kReaderSteps[] = {
    {"ANewConversationsFirstPushThenTheHostMarksItRead", kPeer2,
     [](pullHoles& t, const char* file) {
       t.base[kPeer2] = 0;
       t.holdRead(file);
       t.push(t.server.add(kPeer2));
       t.readAll(kPeer2);
       t.letGo();
     }},
    {"ALoginPullRound", kPeer,
     [](pullHoles& t, const char* file) {
       t.synced(kPeer, 100);
       t.server.add(kPeer, 300);
       t.holdRead(file);
       t.loginPull();
       t.readAll(kPeer);
       t.letGo();
     }},
    {"ARepairPull", kPeer,
     [](pullHoles& t, const char* file) {
       t.synced(kPeer, 100);
       const MessageStorageBean first = t.server.add(kPeer, 40).front();
       // The push's batch fails, and the read is held as its repair asks
       // for the cursors.
       t.failCommits(1);
       t.server.atCursors = [&t, file] {
         t.server.atCursors = nullptr;
         t.holdRead(file);
       };
       t.push(first);
       t.readAll(kPeer);
       t.letGo();
     }},
    {"APushedBatch", kPeer,
     [](pullHoles& t, const char* file) {
       t.synced(kPeer, 100);
       t.holdRead(file);
       t.push(t.server.add(kPeer, 50));
       t.readAll(kPeer);
       t.letGo();
     }},
};

struct readerCase {
  readerStep step;
  const char* file;
};

void PrintTo(const readerCase& c, std::ostream* os) { *os << c.step.name << " " << c.file; }

class pullHolesBesideAReader : public pullHoles,
                               public ::testing::WithParamInterface<readerCase> {};

TEST_P(pullHolesBesideAReader, TheNextLoginPullLeavesNoHoleAndTellsEachOnce) {
  const readerCase& c = GetParam();
  c.step.run(*this, c.file);
  loginPull();
  verify(c.step.conversation);
}

std::vector<readerCase> readerCases() {
  std::vector<readerCase> out;
  for (const readerStep& step : kReaderSteps)
    for (const char* file : {"backimsg.db", "imsg.db", "imuser.db"})
      out.push_back(readerCase{step, file});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Steps, pullHolesBesideAReader, ::testing::ValuesIn(readerCases()),
                         [](const ::testing::TestParamInfo<readerCase>& i) {
                           std::string file = i.param.file;
                           return std::string(i.param.step.name) + "_" +
                                  file.substr(0, file.find('.'));
                         });

// A second connection holds a read on one of the user's files for a while
// (time of the engine's clock, which the repair follows) while a step
// stores messages. Once the reader lets go, with no other traffic, the
// repair's next retry - within the ceiling of its schedule - stores every
// message; the host is told of each once, and no mark ever runs ahead of
// the rows.
struct heldRead {
  const char* step;
  int64 holdMs;
  const char* file;
};

void PrintTo(const heldRead& c, std::ostream* os) {
  *os << c.step << " " << c.holdMs << " ms " << c.file;
}

class pullHolesBesideAHeldReader : public pullHoles,
                                   public ::testing::WithParamInterface<heldRead> {
 protected:
  // The marks stand on rows: every message up to the settable mark is
  // stored.
  void expectMarkOnRows(long long target) {
    const int64 mark = marks(target).maxCansetReaded;
    const std::vector<int64> held = historyIds(target);
    for (int64 id : server.ids(target)) {
      if (id > mark) break;
      ASSERT_TRUE(std::binary_search(held.begin(), held.end(), id))
          << "the mark " << mark << " runs ahead of message " << id;
    }
  }
};

TEST_P(pullHolesBesideAHeldReader, TheRepairStoresEverythingWithinItsCeiling) {
  const heldRead& c = GetParam();
  synced(kPeer, 100);
  holdRead(c.file);
  if (std::string(c.step) == "loginPull") {
    server.add(kPeer, 300);
    loginPull();
  } else {
    push(server.add(kPeer, 60));
  }
  repairsFor(c.holdMs);
  expectMarkOnRows(kPeer);
  letGo();
  repairsFor(retryPolicies::kUnstoredMessages.ceilingMs);
  verify(kPeer);
}

std::vector<heldRead> heldReads() {
  std::vector<heldRead> out;
  for (const char* step : {"loginPull", "pushedBurst"})
    for (int64 ms : {500, 1000, 3000, 10000})
      for (const char* file : {"imuser.db", "groupMbr.db", "imsg.db", "backimsg.db"})
        out.push_back(heldRead{step, ms, file});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Holds, pullHolesBesideAHeldReader, ::testing::ValuesIn(heldReads()),
                         [](const ::testing::TestParamInfo<heldRead>& i) {
                           std::string file = i.param.file;
                           return std::string(i.param.step) + "_" +
                                  std::to_string(i.param.holdMs) + "ms_" +
                                  file.substr(0, file.find('.'));
                         });

// A row the history refuses for good, beside pushes to another conversation
// spread over an hour: the refused conversation is pulled again on its own
// schedule only (at most three times an hour), whatever the other
// conversation stores; once the file takes the row, its next retry stores
// the conversation whole.
TEST_F(pullHoles, ARowRefusedForGoodIsRetriedOnItsOwnScheduleBesideOtherTraffic) {
  synced(kPeer, 100);
  synced(kPeer2, 10);
  server.add(kPeer, 50);
  const std::string table = "im_msg_" + std::to_string(kPeer);
  onFile(cache()->getBackMsgDbUtils(), refusing(table, server.ids(kPeer)[119]));
  loginPull();
  const size_t cursorsBefore = calls(net_cmd_getAllMessageCursors2);
  const size_t pagesBefore = calls(net_cmd_getMessages);
  // 20 pushes to the other conversation, three minutes apart.
  for (int i = 0; i < 20; ++i) {
    push(server.add(kPeer2));
    repairsFor(180000);
  }
  const size_t retries = calls(net_cmd_getAllMessageCursors2) - cursorsBefore;
  EXPECT_LE(retries, 3u) << "pulls in the hour";
  EXPECT_LE(calls(net_cmd_getMessages) - pagesBefore, retries * syncBounds::kMaxPullPages);
  verify(kPeer2);
  onFile(cache()->getBackMsgDbUtils(), "drop trigger refuse");
  repairsFor(retryPolicies::kRefusedRow.ceilingMs);
  verify(kPeer);
}

// The main file's commit fails (as a failing disk ends it) after the
// history and the working set committed a login pull's round: their rows
// are taken back, so that the repair stores them as new and tells the host.
TEST_F(pullHoles, ARoundWhoseMainFileFailsIsToldWhenTheRepairStoresIt) {
  synced(kPeer, 100);
  server.add(kPeer, 200);
  std::unique_ptr<imtest::commitFail> mainFails;
  onFiles([&] {
    mainFails.reset(new imtest::commitFail(cache()->getDbUtils()));
    mainFails->failNext(1);
    return true;
  });
  loginPull();
  onFiles([&] {
    mainFails.reset();
    return true;
  });
  verify(kPeer);
}

// The recent contacts' write, a batch's last task, fails alone: the rounds
// it follows are stored, and the host is told of their messages.
TEST_F(pullHoles, ARoundIsToldWhenOnlyTheRecentContactsWriteFails) {
  synced(kPeer, 100);
  server.add(kPeer, 50);
  onFile(cache()->getDbUtils(),
         "create trigger refuseContact before update on im_reContact begin "
         "select raise(abort, 'refused'); end");
  loginPull();
  onFile(cache()->getDbUtils(), "drop trigger refuseContact");
  EXPECT_EQ(historyIds(kPeer), server.ids(kPeer));
  EXPECT_EQ(marks(kPeer).maxCansetReaded, server.ids(kPeer).back());
  EXPECT_EQ(counted(kPeer), 50);
}

// ---- rows a file refuses -------------------------------------------------------

// The history refuses one row of a login pull: the round is not stored, the
// mark stays before it, and the pull that follows (the file taking it now)
// stores and tells every message once.
TEST_F(pullHoles, ARowTheHistoryRefusesIsPulledAgain) {
  synced(kPeer, 100);
  server.add(kPeer, 50);
  const long long refused = server.ids(kPeer)[119];
  const std::string table = "im_msg_" + std::to_string(kPeer);
  onFile(cache()->getBackMsgDbUtils(), refusing(table, refused));
  loginPull();
  EXPECT_LT(marks(kPeer).maxCansetReaded, refused);
  EXPECT_EQ(counted(kPeer), 0);
  onFile(cache()->getBackMsgDbUtils(), "drop trigger refuse");
  loginPull();
  verify(kPeer);
}

// The host imports messages one of which the history refuses: the import
// answers its failure, and neither file keeps a row of that conversation.
TEST_F(pullHoles, AnImportWithARowTheHistoryRefusesAnswersItsFailure) {
  const std::string table = "im_msg_" + std::to_string(kPeer2);
  put(eMessage, kPeer2, {row(kPeer2, 1)});  // the conversation's tables exist
  onFile(cache()->getBackMsgDbUtils(), refusing(table, 3));
  req_msgImport req;
  for (long long id : {2, 3, 4}) {
    st_msgBean m;
    m.targetID = kPeer2;
    m.receTargetID = kMe;
    m.sendUserID = kPeer2;
    m.messageID = id;
    m.sendTime = id * 1000;
    m.messageType = 2;
    m.message = "{\"t\":\"imported\"}";
    req.messages.push_back(m);
  }
  resp_commonResult resp;
  resp.code = 12345;
  chat().msgImport(&req, &resp);
  EXPECT_EQ(resp.code, -1);
  EXPECT_EQ(storedIds(kPeer2), std::vector<int64>{1});
  EXPECT_EQ(historyIds(kPeer2), std::vector<int64>{1});
}

// ---- what the host is told -----------------------------------------------------

// A pushed message whose batch is not stored is not told to the host: the
// conversation's first, read on another device before the device stores it
// (the pull then begins past it, at the server's read mark), is never told
// of, as it is never stored.
TEST_F(pullHoles, APushNotStoredIsNotTold) {
  const MessageStorageBean first = server.add(kPeer2);
  failCommits();
  push(first);
  server.readMark[kPeer2] = first.messageID;
  recover();
  loginPull();
  EXPECT_TRUE(kept<resp_msgBean>(logic_cmd_msgStore).empty());
  EXPECT_EQ(counted(kPeer2), 0);
  EXPECT_TRUE(historyIds(kPeer2).empty());
}

// A pushed message whose batch fails and is not repaired before the session
// ends (the file refuses every commit) is told once, by the next login's
// pull that stores it.
TEST_F(pullHoles, APushNotStoredInItsSessionIsToldOnceByTheNextLogin) {
  synced(kPeer, 10);
  failCommits();
  push(server.add(kPeer));
  failing.reset();  // its hook goes with the connection that closes
  logic()->closeUserData();
  ASSERT_TRUE(logic()->openUserData());
  loginPull();
  verify(kPeer);
}

// What a process that ended between a group's commits left: rows in the
// message files whose marks and told position the main file never took.
// The next pull tells the host of them, once.
TEST_F(pullHoles, RowsStoredWithoutTheirMarksAreToldByTheNextPull) {
  synced(kPeer, 10);
  const std::vector<MessageStorageBean> left = server.add(kPeer, 40);
  std::vector<st_dbMessageBean> rows;
  for (const MessageStorageBean& m : left) {
    st_dbMessageBean r = row(kPeer, m.messageID);
    r.lateMsgID = m.lastMessageID;
    rows.push_back(r);
  }
  put(eMessage, kPeer, rows);
  server.add(kPeer, 5);
  loginPull();
  verify(kPeer);
}

// ---- messages that name no predecessor ----------------------------------------

// A pushed message without its predecessor's id, after one the device
// missed: the mark does not pass the missed one; the pull it asks for
// brings it.
TEST_F(pullHoles, APushWithoutItsPredecessorWaitsForThePull) {
  synced(kPeer, 100);
  server.add(kPeer);  // missed
  MessageStorageBean pushed = server.add(kPeer);
  pushed.__isset.lastMessageID = false;
  pushed.lastMessageID = 0;
  push(pushed);
  verify(kPeer);
}

// The first message a conversation without a mark receives names a
// predecessor the device never stored: the mark does not start at it; the
// pull it asks for brings the messages before it, from the server's read
// mark.
TEST_F(pullHoles, ANewConversationsFirstPushNamingAPredecessorWaitsForThePull) {
  base[kPeer2] = 0;
  server.add(kPeer2, 5);  // missed
  push(server.add(kPeer2));
  verify(kPeer2);
}

// A conversation new on the device whose first message names a
// predecessor: the host hears of the message once the pull it asks for is
// over, with the conversation's mark stored and the message counted
// unread - also when the server cannot give what the message names (read
// there), and then the mark starts at the message.
TEST_F(pullHoles, ANewConversationsFirstPushIsToldWithItsMarkStored) {
  const struct {
    const char* name;
    bool messageRead;  // the server's read mark covers the message itself
  } cases[] = {{"its predecessor read on the server", false},
               {"the message read on the server", true}};
  long long target = kPeer2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ++target;
    server.add(target, 5);
    server.readMark[target] = server.msgs[target].back().messageID;
    // The conversation's marks in the file as its 39 reaches the host.
    std::vector<st_dbMsgHelper> atTell;
    client.atHost = [&](unsigned short cmd, void* record) {
      const auto* e = static_cast<resp_msgBean*>(
          static_cast<_sdkrespcmd_base*>(static_cast<_sdkcmd_base*>(record)));
      if (cmd == logic_cmd_msgStore && e->msg.targetID == target)
        atTell.push_back(marks(target));
    };
    const MessageStorageBean m = server.add(target);
    if (c.messageRead) server.readMark[target] = m.messageID;
    push(m);
    client.atHost = nullptr;
    ASSERT_EQ(atTell.size(), 1u);
    EXPECT_EQ(atTell[0].maxCansetReaded, m.messageID);
    EXPECT_EQ(atTell[0].maxReadedID, 0);
    EXPECT_EQ(marks(target).maxCansetReaded, m.messageID);
  }
}

// The server's answer to a message the user sends names no predecessor,
// and the device missed one before it: the mark does not pass the missed
// one; the pull the send asks for brings it.
TEST_F(pullHoles, AnOwnSendWithoutItsPredecessorWaitsForThePull) {
  synced(kPeer, 100);
  server.add(kPeer);  // missed
  req_sendMessage req;
  req.localID = 7;
  req.targetID = kPeer;
  req.message = "{\"text\":\"mine\"}";
  req.messageType = MSG_TEXT;
  auto* resp = pooled<resp_sendMessage>(logic_cmd_sendMessage);
  {
    logictest::ScriptClient::postsHeld later;
    ASSERT_TRUE(chat().sentMessage(&req, resp, false));
  }
  client.runPosted();
  ++base[kPeer];  // the host has its own message from the send's answer
  verify(kPeer);
}

// ---- a conversation that has nothing stored -------------------------------------

// The host marks a conversation without messages on the device read up to
// an id of its choosing: the server is told nothing, so the messages that
// come while the user is signed out arrive with the next login.
TEST_F(pullHoles, AMarkOnAConversationWithNothingStoredMovesNothing) {
  base[kPeer2] = 0;
  req_setMsgReaded req;
  req.localID = 1;
  req.targetID = kPeer2;
  req.msgID = 900000000;
  resp_commonResult resp;
  EXPECT_TRUE(chat().setMsgReaded(&req, &resp));
  EXPECT_EQ(resp.code, 0);
  EXPECT_TRUE(server.marksSent.empty());
  server.add(kPeer2, 2);
  loginPull();
  verify(kPeer2);
}

// ---- fetching while storing -------------------------------------------------

// The second round of a conversation is asked for while the first one waits
// on the store sequence; every message is stored once and the host is told
// each once.
TEST_F(pullHoles, TheNextRoundIsFetchedWhileTheLastIsStored) {
  synced(kPeer, 100);
  secondRoundWhileFirstHeld(kPeer, [] {});
  chat().updateOfflineMsgs();
  expectOverlapped();
  verify(kPeer);
}

// The first round is told to the host as soon as its group commits, while
// the second is still fetched - not once that fetch ends.
TEST_F(pullHoles, ARoundIsToldOnceStoredWhileTheNextIsFetched) {
  synced(kPeer, 100);
  secondRoundWhileFirstHeld(kPeer, [] {});
  const int later = server.pageCalls + kRoundPages + 3;
  bool toldMeanwhile = false;
  std::function<void(int)> held = server.atPage;
  server.atPage = [this, held, later, &toldMeanwhile](int call) {
    held(call);
    if (call != later) return;
    toldMeanwhile = imtest::waitUntil(
        [this] {
          for (const logictest::answer& a : client.got())
            if (a.cmd == logic_cmd_unReadmsgList) return true;
          return false;
        },
        30000);
  };
  chat().updateOfflineMsgs();
  expectOverlapped();
  EXPECT_TRUE(toldMeanwhile);
  verify(kPeer);
}

// The first round's group fails while the second round is fetched: the
// mark stays before the hole, nothing beyond it is stored, and the repair
// after the synchronisation stores every message once.
TEST_F(pullHoles, ARoundThatFailsWhileTheNextIsFetchedLeavesItsHoleToTheNextPull) {
  synced(kPeer, 100);
  // The hook goes on the history file now, on its sequence; it fails
  // commits from the moment the sequence is held.
  failCommits(0);
  int failed = 0;
  secondRoundWhileFirstHeld(kPeer, [this, &failed] {
    failCommits();
    hold.letGo();
    // Every group queued so far is decided: the first round's failed.
    imtest::settle(cache()->storeSeq());
    failed = failing->failed();
    recover();
  });
  imtest::syncBegins(logic()->state());
  chat().updateOfflineMsgs();
  expectOverlapped();
  EXPECT_GE(failed, 1);
  expectStoredFirst(kPeer, 100);
  logic()->endUpdate(logic()->state().now().signIn);  // the repair
  verify(kPeer);
}

// A logout while the second round is fetched and the first waits on the
// store sequence: the synchronisation stops, the first round is stored
// before the files close, the second is not, and the next login's pull
// stores the rest - every message once.
TEST_F(pullHoles, AStopWhileTheNextRoundIsFetchedLosesNothing) {
  synced(kPeer, 100);
  net().answerCode<com::yox::im::ap::Timestamp>(net_cmd_getAllTimeStamp, 0);
  std::thread logout;
  bool stopping = false;
  secondRoundWhileFirstHeld(kPeer, [this, &logout, &stopping] {
    logout = std::thread([this] { logic()->closeUserData(); });
    stopping = imtest::waitUntil([this] { return logic()->syncStopping(); }, 30000);
  });
  imtest::syncBegins(logic()->state());
  EXPECT_TRUE(logic()->other_Login(nullptr, 0, false));
  ASSERT_TRUE(logout.joinable());
  logout.join();
  EXPECT_TRUE(stopping);
  expectOverlapped();

  ASSERT_TRUE(logic()->openUserData());
  expectStoredFirst(kPeer, 100 + static_cast<int>(syncBounds::kMaxPulledMessages));
  loginPull();
  verify(kPeer);
}

}  // namespace

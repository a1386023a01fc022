// Pulls cut short - a page that fails, a gap past another gap's reach, a
// round or a pushed batch whose commit fails, a round that fails or a stop
// while the next round is fetched - against a scripted server
// whose messages each name the one before: after the engine's next pull
// every message is stored once, the settable mark stands at the last one,
// no read mark sent ever covered a message the device had not stored, the
// host had each pushed message once (39) and the counts it was given add
// up to what arrived.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "apnotify_types.h"
#include "cmd/cmdTable.h"
#include "cmd/serverParams.h"
#include "core/innerMsg.h"
#include "logic/syncBounds.h"
#include "messageFixture.h"
#include "net/netCmd.h"
#include "support/commitFail.h"
#include "support/waitUntil.h"

using namespace chattest;
using com::yox::im::ap::AllMessageCursorResult;
using com::yox::im::ap::CommonDataResult;
using com::yox::im::ap::MessageStorageResult;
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

  MessageStorageBean add(long long target) {
    std::vector<MessageStorageBean>& conv = msgs[target];
    MessageStorageBean m;
    m.sendUserID = target;
    m.receTargetID = kMe;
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

// A task that holds the user's store sequence until the test lets it go:
// what is queued behind it is neither run nor decided meanwhile. A hang
// check ends it after far longer than any pull takes.
class sequenceHold {
 public:
  bool hold(storeSequence& sequence) {
    return sequence.post([this] {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_holding = true;
      m_timedOut =
          !m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_go; });
      m_holding = false;
      return true;
    });
  }
  void letGo() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_go = true;
    m_changed.notify_all();
  }
  // The task runs and has not been let go.
  bool holding() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_holding && !m_go;
  }
  bool timedOut() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_timedOut;
  }
  ~sequenceHold() { letGo(); }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_holding = false;
  bool m_go = false;
  bool m_timedOut = false;
};

// The rows' steps use the public part.
class pullHoles : public messageFixture {
 public:
  void SetUp() override {
    messageFixture::SetUp();
    client.keepRecords = true;
    server.serve(net());
  }
  void TearDown() override {
    failing.reset();
    messageFixture::TearDown();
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
    logic()->beginUpdate();
    chat().updateOfflineMsgs();
    logic()->endUpdate();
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
    int counted = 0;
    for (unsigned short cmd : {logic_cmd_unReadmsgList, logic_cmd_devicemsgList})
      for (resp_msgList* e : kept<resp_msgList>(cmd))
        for (const st_ureadMsgList& entry : e->msglist)
          if (entry.msg.targetID == target) counted += entry.unReadCnt;
    EXPECT_EQ(counted + static_cast<int>(pushed.size()),
              static_cast<int>(all.size()) - base[target]);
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
  sequenceHold hold;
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
    {"ABatchFailingPastTheBackOffThenTheFileRecovering",
     {kPeer, kPeer2},
     [](pullHoles& t) {
       t.synced(kPeer, 10);
       t.base[kPeer2] = 0;
       t.failCommits();
       t.push(t.server.add(kPeer));  // it and every repair fail
       t.recover();
       t.push(t.server.add(kPeer2));  // another conversation stores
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

// The first round's group fails while the second round is fetched: the
// mark stays before the hole, nothing beyond it is stored, and the repair
// after the synchronisation stores every message once.
TEST_F(pullHoles, ARoundThatFailsWhileTheNextIsFetchedLeavesItsHoleToTheNextPull) {
  synced(kPeer, 100);
  int failed = 0;
  secondRoundWhileFirstHeld(kPeer, [this, &failed] {
    failCommits();
    hold.letGo();
    // Every group queued so far is decided: the first round's failed.
    cache()->storeSeq().settle();
    failed = failing->failed();
    recover();
  });
  logic()->beginUpdate();
  chat().updateOfflineMsgs();
  expectOverlapped();
  EXPECT_GE(failed, 1);
  expectStoredFirst(kPeer, 100);
  logic()->endUpdate();  // the repair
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
  logic()->beginUpdate();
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

// Stored-message notifications in batches: a burst run back to back with
// the dispatcher's "more of the same queued" shares its commits, and leaves
// byte for byte the rows, marks, recent contacts and host events of the
// same burst run one notification at a time; a read mark waits outside an
// open batch.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apnotify_types.h"
#include "chatLogic/chatLogic.h"
#include "cmd/groupWord.h"
#include "cmd/recBuddy.h"
#include "cmd/recMember.h"
#include "cmd/recMessage.h"
#include "cmd/serverParams.h"
#include "common/clockOffset.h"
#include "common/tools.h"
#include "dbMgr/dbMsghelper/dbMsghelper.h"
#include "dbMgr/dbTestSupport.h"
#include "dbMgr/dbUtils.h"
#include "logic/notifyBatch.h"
#include "logic/testAccounts.h"
#include "scriptNet.h"
#include "support/commitCount.h"
#include "support/commitFail.h"
#include "support/sequenceSettle.h"
#include "support/sessionAt.h"
#include "support/waitUntil.h"

namespace logictest {
namespace {

namespace svc = ::com::yox::im::service;

const int kBurst = 600;  // more than two batches of notifyBatch::kMaxMessages

// A signed-in device with its own folder; its files skip the disk's syncs
// (the rows are what is compared, not their durability).
struct device {
  device() {
    client.keepRecords = true;
    client.root = dir.path() + "/";
    client.setLocalData(ld_userid, kUser);
    client.setNetStat(enetState_Worker);
    opened = logic()->openUserData();
    cache()->onStores([this] {
      for (dbUtils* db : files()) db->excuteNonQuery("PRAGMA synchronous=OFF");
      return true;
    });
    st_userBean me;
    me.info.userid = kUser;
    me.info.isSet_userid = true;
    me.info._set_name("me");
    cache()->setMyself(me, 1);
    client.clearAnswers();
  }
  ~device() {
    client.clearAnswers();
    logic()->closeUserData();
  }

  logicMgr* logic() { return client.logic.get(); }
  cacheMgr* cache() { return logic()->getCacheMgr(); }
  // The main file, the working set and the history.
  std::vector<dbUtils*> files() {
    return {cache()->getDbUtils(), cache()->getMsgDbUtils(), cache()->getBackMsgDbUtils()};
  }

  // One notification as the "notify" worker runs it: sameNext tells
  // whether another stored message is queued behind it.
  void run(svc::MessageStorageBean m, bool sameNext) {
    innerMsg msg;
    msg.pData = &m;
    msg.len = sizeof(m);
    logic()->beginNotify(net_notify_msgStore);
    logic()->onNotify(net_notify_msgStore, &msg, msg.size(), false);
    logic()->endNotify(sameNext);
  }

  // Every row of every table of the three files, in table and row order.
  std::string rows() {
    std::string out;
    for (dbUtils* db : files()) {
      std::vector<std::string> tables;
      each(db, "select name from sqlite_master where type='table' order by name",
           [&](sqlite3_stmt* s) {
             tables.push_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
           });
      for (const std::string& t : tables) {
        out += "[" + t + "]\n";
        each(db, "select * from " + t + " order by rowid", [&](sqlite3_stmt* s) {
          for (int c = 0; c < sqlite3_column_count(s); ++c) {
            const unsigned char* v = sqlite3_column_text(s, c);
            out += std::to_string(sqlite3_column_type(s, c)) + ":" +
                   (v != nullptr ? reinterpret_cast<const char*>(v) : "") + "|";
          }
          out += "\n";
        });
      }
    }
    return out;
  }
  // Every host event in order, with its record's fields.
  std::string events() {
    std::string out;
    for (const auto& k : client.kept)
      out += std::to_string(k.first) + " " +
             static_cast<_sdkcmd_base*>(k.second)->output_parameter() + "\n";
    for (const answer& a : client.got()) out += std::to_string(a.cmd) + ";";
    return out;
  }

  // Each row of sql on db, read where db may be used.
  template <class Row>
  static void each(dbUtils* db, const std::string& sql, Row row) {
    imtest::onOwner(db, [&] {
      sqlite3_stmt* s = nullptr;
      if (sqlite3_prepare_v2(db->handle(), sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return;
      while (sqlite3_step(s) == SQLITE_ROW) row(s);
      sqlite3_finalize(s);
    });
  }

  dbtest::TempDir dir;
  ScriptClient client;
  bool opened = false;
};

// Rows of the conversation's table in a file; -1 without the table.
int64 rowsOf(dbUtils* db, int64 target) {
  int64 n = -1;
  device::each(db, "select count(*) from im_msg_" + std::to_string(target),
               [&](sqlite3_stmt* s) { n = sqlite3_column_int64(s, 0); });
  return n;
}

// The conversation's settable read mark, read on the store sequence.
int64 markOf(device& d, int64 target) {
  int64 mark = 0;
  d.cache()->onStores([&] {
    mark = dbMsghelper(d.cache()->getDbUtils()).getMaxcanSetReaded(target);
    return true;
  });
  return mark;
}

// A second connection on one of the device's files, as the plug-in or the
// older core has.
struct secondConnection {
  secondConnection(device& d, dbUtils* file) {
    std::string path;
    imtest::onOwner(file, [&] {
      const char* name = sqlite3_db_filename(file->handle(), "main");
      if (name != nullptr) path = name;
    });
    opened = !path.empty() && db.open(path.c_str(), d.cache()->getDbCryptKey().c_str());
  }
  // Begins a read of the file and keeps its shared lock until
  // db.commitTransaction(): no other connection's commit succeeds meanwhile.
  bool holdRead() {
    if (!db.beginTransaction()) return false;
    dbDataReader r = db.excuteQuery("select count(*) from sqlite_master");
    return r.read();
  }
  dbUtils db;
  bool opened = false;
};

// A chain of messages from the peer, each after the one before.
std::vector<svc::MessageStorageBean> chain(int n, int64 firstID) {
  std::vector<svc::MessageStorageBean> out;
  for (int i = 0; i < n; ++i) {
    svc::MessageStorageBean m;
    m.messageID = firstID + i;
    m.lastMessageID = i == 0 ? 0 : firstID + i - 1;
    m.sendTime = 1700000000000LL + i * 1000;
    m.__set_message("{\"text\":\"chained " + std::to_string(i) + "\"}");
    m.messageType = 2;
    m.format = "txt";
    m.msgProperties = "{}";
    m.sendUserID = kPeer;
    m.receTargetID = kUser;
    out.push_back(m);
  }
  return out;
}

// A burst with what the message path tells apart: three conversations
// (a peer, a group with mentions of the user and of everybody, the user's
// own messages from another device), chained and broken lastMessageIDs, and
// now and then a kind other than text (the wire's kind is a signed byte).
std::vector<svc::MessageStorageBean> mixedBurst() {
  std::vector<svc::MessageStorageBean> out;
  int64 last[3] = {0, 0, 0};
  for (int i = 0; i < kBurst; ++i) {
    const int conv = i % 3;
    svc::MessageStorageBean m;
    m.messageID = 5000 + i;
    m.sendTime = 1700000000000LL + i * 1000;
    m.__set_message("{\"text\":\"message " + std::to_string(i) + "\"}");
    m.messageType = i % 50 == 49 ? 44 : 2;
    m.format = "txt";
    m.msgProperties = "{}";
    m.lastMessageID = i % 40 == 17 ? 42 : last[conv];  // now and then a gap
    if (conv == 0) {
      m.sendUserID = kPeer;
      m.receTargetID = kUser;
    } else if (conv == 1) {
      m.sendUserID = i % 4 == 1 ? kUser : kPeer;
      m.receTargetID = kGroup;
      if (i % 7 == 1) m.relatedUsers = {kUser};
      if (i % 11 == 1) m.relatedUsers = {-1};
    } else {
      m.sendUserID = kUser;
      m.receTargetID = kOtherPeer;
    }
    last[conv] = m.messageID;
    out.push_back(m);
  }
  return out;
}

TEST(notifyBatch, ABurstInBatchesLeavesExactlyWhatOneByOneLeaves) {
  device single;
  device batched;
  ASSERT_TRUE(single.opened);
  ASSERT_TRUE(batched.opened);
  const std::vector<svc::MessageStorageBean> burst = mixedBurst();

  imtest::commitCount singleCommits(single.cache()->getBackMsgDbUtils());
  for (const svc::MessageStorageBean& m : burst) single.run(m, false);
  imtest::commitCount batchedCommits(batched.cache()->getBackMsgDbUtils());
  const int64 started = tools::get_Startmsec();
  for (size_t i = 0; i < burst.size(); ++i) batched.run(burst[i], i + 1 < burst.size());
  const int64 elapsed = tools::get_Startmsec() - started;

  // Shared commits: the history file committed at most once per batch, not
  // once per message. A batch ends on kMaxMessages, after kMaxMs (so no
  // more such batches than periods of kMaxMs in the run: a busy machine
  // makes more of them, never more than that), or with the last message;
  // batches queued back to back may share a group's commit.
  const int64 full = (kBurst + notifyBatch::kMaxMessages - 1) / notifyBatch::kMaxMessages;
  EXPECT_EQ(singleCommits.count(), kBurst);
  EXPECT_GE(batchedCommits.count(), 1);
  EXPECT_LE(batchedCommits.count(), full + elapsed / notifyBatch::kMaxMs + 1)
      << "the burst took " << elapsed << " ms";
  EXPECT_EQ(batched.logic()->notifyBatchSize(), 0u);  // ended with the last one

  const std::string rows = single.rows();
  EXPECT_NE(rows.find("[im_msg_" + std::to_string(kGroup) + "]"), std::string::npos);
  EXPECT_EQ(batched.rows(), rows);
  EXPECT_EQ(batched.events(), single.events());
}

// A batch ends before any other kind of notification runs.
TEST(notifyBatch, AnotherKindEndsTheBatchFirst) {
  device d;
  ASSERT_TRUE(d.opened);
  std::vector<svc::MessageStorageBean> burst = mixedBurst();
  const int64 started = tools::get_Startmsec();
  d.logic()->beginNotify(net_notify_msgStore);
  innerMsg msg;
  msg.pData = &burst[0];
  msg.len = sizeof(burst[0]);
  d.logic()->onNotify(net_notify_msgStore, &msg, msg.size(), false);
  d.logic()->endNotify(true);  // more stored messages said to follow
  if (d.logic()->notifyBatchSize() == 0u) {
    // Only its time bound ends the batch here: a busy machine took the
    // batch's whole time for one message, and what follows cannot be shown
    // this run.
    EXPECT_GE(tools::get_Startmsec() - started, notifyBatch::kMaxMs);
    GTEST_SKIP() << "one message took the batch's time bound";
  }
  EXPECT_EQ(d.logic()->notifyBatchSize(), 1u);
  d.logic()->beginNotify(net_notify_Present);
  EXPECT_EQ(d.logic()->notifyBatchSize(), 0u);
  // Committed before the other kind runs: another connection sees it.
  secondConnection history(d, d.cache()->getBackMsgDbUtils());
  ASSERT_TRUE(history.opened);
  const svc::MessageStorageBean& first = burst[0];
  const int64 target = first.receTargetID == kUser ? first.sendUserID : first.receTargetID;
  int64 rows = -1;
  device::each(&history.db,
               "select count(*) from im_msg_" + std::to_string(target) +
                   " where msgID = " + std::to_string(first.messageID),
               [&](sqlite3_stmt* st) { rows = sqlite3_column_int64(st, 0); });
  EXPECT_EQ(rows, 1);
  d.logic()->endNotify(false);
}

// Holds the first commit of a connection until let go (or a hang check far
// above any run passes); fails: the commit then fails (is rolled back).
class firstCommitGate {
 public:
  // The hook is set and taken off where db may be used.
  explicit firstCommitGate(dbUtils* db, bool fails = false) : m_file(db), m_fails(fails) {
    imtest::onOwner(m_file, [this] {
      sqlite3_commit_hook(m_file->handle(), &firstCommitGate::onCommit, this);
    });
  }
  ~firstCommitGate() {
    letGo();
    imtest::onOwner(m_file, [this] {
      if (m_file->handle() != nullptr) sqlite3_commit_hook(m_file->handle(), nullptr, nullptr);
    });
  }
  void letGo() {
    std::lock_guard<std::mutex> g(m_lock);
    m_open = true;
    m_changed.notify_all();
  }
  // Whether the first commit was let go by letGo(), not by the hang check.
  bool letGoInTime() const { return m_inTime.load(); }
  // Whether the first commit has begun (is held until let go).
  bool held() const { return m_seen.load(); }

 private:
  static int onCommit(void* self) {
    auto* me = static_cast<firstCommitGate*>(self);
    if (me->m_seen.exchange(true)) return 0;
    std::unique_lock<std::mutex> g(me->m_lock);
    me->m_inTime.store(
        me->m_changed.wait_for(g, std::chrono::seconds(30), [me] { return me->m_open; }));
    return me->m_fails ? 1 : 0;
  }
  dbUtils* m_file;
  const bool m_fails;
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_open = false;
  std::atomic<bool> m_seen{false};
  std::atomic<bool> m_inTime{false};
};

// A batch that ends on its bounds while more is queued does not wait for
// its commit: the next batches' messages are handled while it commits (as
// many as notifyBatch keeps closed and untold), and queue behind it. The
// host hears of each message once, in order.
TEST(notifyBatch, TheNextBatchesAreHandledWhileTheFirstCommits) {
  device d;
  ASSERT_TRUE(d.opened);
  const size_t batches = notifyBatch::kClosedAtMost + 1;
  const std::vector<svc::MessageStorageBean> msgs =
      chain(static_cast<int>(notifyBatch::kMaxMessages * batches + 10), 20000);
  firstCommitGate gate(d.cache()->getBackMsgDbUtils());
  size_t opened = 0;
  for (size_t i = 0; i < msgs.size(); ++i) {
    innerMsg msg;
    svc::MessageStorageBean m = msgs[i];
    msg.pData = &m;
    msg.len = sizeof(m);
    d.logic()->beginNotify(net_notify_msgStore);
    d.logic()->onNotify(net_notify_msgStore, &msg, msg.size(), false);
    if (d.logic()->notifyBatchSize() == 1) ++opened;
    // The last batch that can open without a word of the first is in hand:
    // the first commit may end.
    if (opened == batches) gate.letGo();
    d.logic()->endNotify(i + 1 < msgs.size());
  }
  EXPECT_TRUE(gate.letGoInTime()) << "a later batch waited for the first batch's commit";
  std::vector<int64> told;
  for (const auto& k : d.client.kept)
    if (k.first == logic_cmd_msgStore)
      told.push_back(
          static_cast<resp_msgBean*>(static_cast<_sdkcmd_base*>(k.second))->msg.messageID);
  std::vector<int64> sent;
  for (const svc::MessageStorageBean& m : msgs) sent.push_back(m.messageID);
  EXPECT_EQ(told, sent);
  EXPECT_EQ(rowsOf(d.cache()->getBackMsgDbUtils(), kPeer), static_cast<int64>(msgs.size()));
  EXPECT_EQ(markOf(d, kPeer), msgs.back().messageID);
}

// The first batch starts a conversation's mark and its commit fails; the
// next batch, handled while the first commits (before it was decided), has
// a message of that conversation that names no predecessor. It does not
// start the mark past the message the first batch lost.
TEST(notifyBatch, ANextBatchStartsNoMarkPastWhatTheOneBeforeLost) {
  device d;
  ASSERT_TRUE(d.opened);
  std::vector<svc::MessageStorageBean> first = chain(1, 30000);
  first[0].sendUserID = kOtherPeer;
  std::vector<svc::MessageStorageBean> burst = chain(notifyBatch::kMaxMessages * 2, 30001);
  svc::MessageStorageBean again = first[0];
  again.messageID = 40000;
  again.lastMessageID = 0;
  firstCommitGate failing(d.cache()->getBackMsgDbUtils(), true);
  // The conversation's first message, then others until the batch ends on
  // its bounds; the next batch begins with the conversation's next message.
  d.logic()->beginNotify(net_notify_msgStore);
  innerMsg msg;
  msg.pData = &first[0];
  msg.len = sizeof(first[0]);
  d.logic()->onNotify(net_notify_msgStore, &msg, msg.size(), false);
  d.logic()->endNotify(true);
  size_t next = 0;
  while (d.logic()->notifyBatchSize() != 0 && next < burst.size()) d.run(burst[next++], true);
  ASSERT_EQ(d.logic()->notifyBatchSize(), 0u);
  // The next message comes while the first batch commits: in a later group.
  ASSERT_TRUE(imtest::waitUntil([&] { return failing.held(); }));
  d.logic()->beginNotify(net_notify_msgStore);
  msg.pData = &again;
  msg.len = sizeof(again);
  d.logic()->onNotify(net_notify_msgStore, &msg, msg.size(), false);
  failing.letGo();
  d.logic()->endNotify(false);
  EXPECT_TRUE(failing.letGoInTime());
  EXPECT_EQ(rowsOf(d.cache()->getBackMsgDbUtils(), kOtherPeer), 1);  // the next one only
  EXPECT_LT(markOf(d, kOtherPeer), first[0].messageID);
}

// A read mark sent while a batch is open does not wait for the batch: the
// store sequence commits the group open before the mark reads the stored
// marks, so the mark goes no further than rows that have committed.
TEST(notifyBatch, AReadMarkGoesNoFurtherThanWhatHasCommitted) {
  device d;
  ASSERT_TRUE(d.opened);
  secondConnection history(d, d.cache()->getBackMsgDbUtils());
  ASSERT_TRUE(history.opened);
  // One peer's messages, each after the one before: whichever of them the
  // batch holds has moved the conversation's settable mark once the open
  // group commits.
  const std::vector<svc::MessageStorageBean> burst = chain(31, 5000);
  // The batch stays open (more is said to be queued) unless a busy machine
  // took its whole time bound for one message; the next one then tries.
  size_t next = 0;
  while (next < 30 && d.logic()->notifyBatchSize() == 0) d.run(burst[next++], true);
  if (d.logic()->notifyBatchSize() == 0) GTEST_SKIP() << "no message stored within the bound";
  ASSERT_EQ(d.logic()->notifyBatchSize(), 1u);
  const svc::MessageStorageBean& last = burst[next - 1];
  const int64 target = last.receTargetID == kUser ? last.sendUserID : last.receTargetID;
  // The message's task has run inside the open group: a mark's read goes
  // ahead of a batch's tasks still queued, and would find nothing of it.
  std::atomic<bool> stored{false};
  ASSERT_TRUE(d.cache()->postStores([&stored] {
    stored.store(true);
    return true;
  }));
  ASSERT_TRUE(imtest::waitUntil([&] { return stored.load(); }));

  std::atomic<bool> marked{false};
  std::atomic<int64> rowAtMark{-1};
  d.client.script.on(net_cmd_setMessageForRead, [&](void*, void* result) {
    device::each(&history.db,
                 "select count(*) from im_msg_" + std::to_string(target) +
                     " where msgID = " + std::to_string(last.messageID),
                 [&](sqlite3_stmt* s) { rowAtMark.store(sqlite3_column_int64(s, 0)); });
    marked.store(true);
    static_cast<com::yox::im::ap::CommonDataResult*>(result)->code = 0;
    return true;
  });
  std::thread mark([&] {
    auto* req = static_cast<req_setMsgReaded*>(
        static_cast<_sdkcmd_base*>(g_cmdData_func(logic_cmd_setMsgReaded, true)));
    req->localID = 9;
    req->targetID = target;
    req->msgID = last.messageID;
    innerMsg msg;
    msg.pData = static_cast<_sdkcmd_base*>(req);
    msg.len = g_cmdData_size(logic_cmd_setMsgReaded, true);
    d.logic()->onNetRequest(logic_cmd_setMsgReaded, &msg, msg.size(), false);
  });
  mark.join();
  EXPECT_EQ(d.logic()->notifyBatchSize(), 1u);  // the batch is still open
  EXPECT_TRUE(marked.load());
  EXPECT_EQ(rowAtMark.load(), 1);
  d.run(burst[next], false);
}

// A local write of the host that comes while a batch is open waits for its
// end and commits apart: the batch's failed commit does not take it back.
TEST(notifyBatch, ALocalWriteIsNotTakenBackByAFailedBatch) {
  device d;
  ASSERT_TRUE(d.opened);
  std::vector<svc::MessageStorageBean> msgs = chain(31, 8500);
  svc::MessageStorageBean fromOther = msgs[0];
  fromOther.messageID = 8400;
  fromOther.sendUserID = kOtherPeer;
  d.run(fromOther, false);  // a recent contact to delete, committed
  d.run(msgs[0], false);
  const std::string recent =
      "select count(*) from im_reContact where targetID = " + std::to_string(kOtherPeer);
  auto recentRows = [&] {
    int64 n = -1;
    // The recent contact's row is posted: written once what came before it.
    imtest::settle(d.cache()->storeSeq());
    device::each(d.cache()->getDbUtils(), recent,
                 [&](sqlite3_stmt* s) { n = sqlite3_column_int64(s, 0); });
    return n;
  };
  ASSERT_EQ(recentRows(), 1);

  secondConnection reader(d, d.cache()->getBackMsgDbUtils());
  ASSERT_TRUE(reader.opened);
  ASSERT_TRUE(reader.holdRead());  // no history commit succeeds until the reader ends
  size_t next = 1;
  while (next < 30 && d.logic()->notifyBatchSize() == 0) d.run(msgs[next++], true);
  if (d.logic()->notifyBatchSize() == 0) GTEST_SKIP() << "no message stored within the bound";

  std::thread remove([&] {
    auto* req = static_cast<req_delReContact*>(
        static_cast<_sdkcmd_base*>(g_cmdData_func(logic_cmd_delReContact, true)));
    req->localID = 11;
    req->targetID = kOtherPeer;
    innerMsg msg;
    msg.pData = static_cast<_sdkcmd_base*>(req);
    msg.len = g_cmdData_size(logic_cmd_delReContact, true);
    d.logic()->onDb(logic_cmd_delReContact, &msg, msg.size(), false);
  });
  // Time for the delete to reach the batch; one that joined it would be
  // rolled back with it.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  d.run(msgs[next], false);  // the last of the batch: its history commit fails
  remove.join();
  ASSERT_TRUE(reader.db.commitTransaction());
  EXPECT_EQ(recentRows(), 0);
}

// A write to the user's files that is not the batch's own, made on another
// thread while a batch is open there: a host command that calls the server
// first, local commands outside the host's local-write list, the contact
// sync's store. The batch's history commit fails and takes the batch back;
// the write is still in the file, as the caches and the host were told.
struct foreignWrite {
  const char* what;
  // Runs on its own thread while the batch is open.
  std::function<void(device&)> write;
  // The write's rows as the files hold them afterwards.
  std::function<bool(device&)> kept;
};

// A host command as the "request" channel runs it.
template <class Req, class Fill>
void requestCommand(device& d, unsigned short cmd, Fill fill) {
  auto* req = static_cast<Req*>(static_cast<_sdkcmd_base*>(g_cmdData_func(cmd, true)));
  req->localID = 12;
  fill(*req);
  innerMsg msg;
  msg.pData = static_cast<_sdkcmd_base*>(req);
  msg.len = g_cmdData_size(cmd, true);
  d.logic()->onNetRequest(cmd, &msg, msg.size(), false);
}

// One integer the query reads from the main file; -1 without a row.
int64 mainValue(device& d, const std::string& sql) {
  int64 v = -1;
  device::each(d.cache()->getDbUtils(), sql,
               [&](sqlite3_stmt* s) { v = sqlite3_column_int64(s, 0); });
  return v;
}

const int64 kSyncedBuddy = 100077;
const int64 kGroupPinnedBit = 0x100;  // in a group's level word

std::vector<foreignWrite> foreignWrites() {
  const std::string group = std::to_string(kGroup);
  return {
      {"a group member setting answered by the server",
       [](device& d) {
         d.client.script.on(net_cmd_updateGroupMemberInfo, [](void*, void* result) {
           static_cast<com::yox::im::ap::CommonDataResult*>(result)->code = 0;
           return true;
         });
         requestCommand<req_setGroupMemberInfo>(d, logic_cmd_setGroupMemberInfo,
                                                [](req_setGroupMemberInfo& r) {
                                                  r.groupId = kGroup;
                                                  r.memberId = kUser;
                                                  r.isSet_vSign = true;
                                                  r.vSign = 1;
                                                });
       },
       [group](device& d) {
         const int64 level =
             mainValue(d, "select level_ from im_group where groupID = " + group);
         return level >= 0 && groupWord::vSign(static_cast<int32>(level)) == 1;
       }},
      {"a chat pinned by the host",
       [](device& d) {
         requestCommand<req_chatTop>(d, logic_cmd_chatTop, [](req_chatTop& r) {
           r.targetId = kGroup;
           r.type = 1;
         });
       },
       [group](device& d) {
         const int64 level =
             mainValue(d, "select level_ from im_group where groupID = " + group);
         return level >= 0 && (level & kGroupPinnedBit) != 0;
       }},
      {"messages the host imports",
       [](device& d) {
         auto* req = static_cast<req_msgImport*>(
             static_cast<_sdkcmd_base*>(g_cmdData_func(logic_cmd_msgImport, true)));
         req->localID = 13;
         for (int64 id : {1, 2, 3}) {
           st_msgBean m;
           m.targetID = kOtherPeer;
           m.receTargetID = kOtherPeer;
           m.sendUserID = kOtherPeer;
           m.messageID = id;
           m.sendTime = id * 1000;
           m.messageType = 2;
           m.message = "{\"t\":\"imported\"}";
           req->messages.push_back(m);
         }
         innerMsg msg;
         msg.pData = static_cast<_sdkcmd_base*>(req);
         msg.len = g_cmdData_size(logic_cmd_msgImport, true);
         d.logic()->onOther(logic_cmd_msgImport, &msg, msg.size(), false);
       },
       [](device& d) {
         return rowsOf(d.cache()->getMsgDbUtils(), kOtherPeer) == 3 &&
                rowsOf(d.cache()->getBackMsgDbUtils(), kOtherPeer) == 3;
       }},
      {"a contact the synchronisation stores",
       [](device& d) {
         st_buddyBean b;
         b.page = 1;
         b.info.userid = kSyncedBuddy;
         b.info.isSet_userid = true;
         b.info._set_name("synced");
         std::vector<st_buddyBean> none;
         std::vector<st_buddyBean> added(1, b);
         std::vector<st_buddyBean> none2;
         d.cache()->setBuddys(none, added, none2);
       },
       [](device& d) {
         return mainValue(d, "select count(*) from im_buddy where buddyID = " +
                                 std::to_string(kSyncedBuddy)) == 1;
       }},
  };
}

TEST(notifyBatch, AnotherThreadsWriteIsNotTakenBackByAFailedBatch) {
  for (const foreignWrite& c : foreignWrites()) {
    SCOPED_TRACE(c.what);
    device d;
    ASSERT_TRUE(d.opened);
    st_dbGroupBean g;
    g.groupID = kGroup;
    g.groupName = "club";
    d.cache()->setGroup(g);  // committed before the batch
    std::vector<svc::MessageStorageBean> msgs = chain(31, 8700);
    d.run(msgs[0], false);

    // The next history commit fails: the group that holds the batch's
    // first messages.
    imtest::commitFail failing(d.cache()->getBackMsgDbUtils());
    failing.failNext(1);
    size_t next = 1;
    while (next < 30 && d.logic()->notifyBatchSize() == 0) d.run(msgs[next++], true);
    if (d.logic()->notifyBatchSize() == 0)
      GTEST_SKIP() << "no message stored within the bound";

    // The batch's group has begun (or already failed): its commit comes
    // before the write, which is run ahead of what is still queued.
    // Watched from here while the sequence works: the connection's flag
    // alone is read, the connection taken where it may be.
    sqlite3* history = nullptr;
    imtest::onOwner(d.cache()->getBackMsgDbUtils(),
                    [&] { history = d.cache()->getBackMsgDbUtils()->handle(); });
    const auto hang = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (failing.failed() == 0 && sqlite3_get_autocommit(history) != 0 &&
           std::chrono::steady_clock::now() < hang)
      std::this_thread::yield();
    // Written while the batch is open: it commits apart.
    std::thread writer([&] { c.write(d); });
    writer.join();
    d.run(msgs[next], false);  // the last of the batch
    EXPECT_EQ(failing.failed(), 1);
    EXPECT_LT(rowsOf(d.cache()->getBackMsgDbUtils(), kPeer), static_cast<int64>(next) + 1);
    EXPECT_TRUE(c.kept(d));
  }
}

// Another connection counting in the history file while pushed messages are
// stored (the plug-in's counts do): the batches wait for its reads instead
// of failing, so every message is in both files and the read mark at the
// last one.
TEST(notifyBatch, ReadersOnAnotherConnectionMakeNoBatchFail) {
  device d;
  ASSERT_TRUE(d.opened);
  const int kMessages = 300;
  const std::vector<svc::MessageStorageBean> msgs = chain(kMessages, 7000);
  d.run(msgs[0], false);  // the conversation's tables exist for the counts
  secondConnection reader(d, d.cache()->getBackMsgDbUtils());
  ASSERT_TRUE(reader.opened);
  std::atomic<bool> done{false};
  std::atomic<int> counted{0};
  std::thread counts([&] {
    const std::string sql = "select count(*) from im_msg_" + std::to_string(kPeer);
    while (!done.load()) {
      dbDataReader r = reader.db.excuteQuery(sql.c_str());
      if (r.read()) ++counted;
    }
  });
  for (int i = 1; i < kMessages; ++i) d.run(msgs[i], i + 1 < kMessages && i % 10 != 0);
  done.store(true);
  counts.join();
  EXPECT_GT(counted.load(), 0);
  EXPECT_EQ(rowsOf(d.cache()->getMsgDbUtils(), kPeer), kMessages);
  EXPECT_EQ(rowsOf(d.cache()->getBackMsgDbUtils(), kPeer), kMessages);
  EXPECT_EQ(markOf(d, kPeer), msgs.back().messageID);
}

// A conversation's first batch whose history commit fails for good (a
// reader holds the file past every retry): its tables are rolled back with
// it, and the conversation's next message makes them again and is stored.
TEST(notifyBatch, AFailedFirstBatchLeavesTheConversationWritable) {
  device d;
  ASSERT_TRUE(d.opened);
  const std::vector<svc::MessageStorageBean> msgs = chain(2, 8000);
  secondConnection reader(d, d.cache()->getBackMsgDbUtils());
  ASSERT_TRUE(reader.opened);
  ASSERT_TRUE(reader.holdRead());  // the reader's lock is held until it commits
  d.run(msgs[0], false);
  EXPECT_EQ(rowsOf(d.cache()->getBackMsgDbUtils(), kPeer), -1);  // rolled back
  EXPECT_EQ(rowsOf(d.cache()->getMsgDbUtils(), kPeer), -1);
  ASSERT_TRUE(reader.db.commitTransaction());

  d.run(msgs[1], false);
  EXPECT_EQ(rowsOf(d.cache()->getMsgDbUtils(), kPeer), 1);
  EXPECT_EQ(rowsOf(d.cache()->getBackMsgDbUtils(), kPeer), 1);
}

// A batch that fails for good has the offline pull run again: the
// conversation is whole within the session, and its next push follows on
// without a gap.
TEST(notifyBatch, AFailedBatchIsPulledAgain) {
  device d;
  ASSERT_TRUE(d.opened);
  const std::vector<svc::MessageStorageBean> msgs = chain(3, 9000);
  secondConnection reader(d, d.cache()->getBackMsgDbUtils());
  ASSERT_TRUE(reader.opened);
  ASSERT_TRUE(reader.holdRead());
  // The server holds the first two; the reader lets the file go when the
  // pull starts.
  std::atomic<int> pulls{0};
  d.client.script.on(net_cmd_getAllMessageCursors2, [&](void*, void* r) {
    ++pulls;
    reader.db.commitTransaction();
    svc::MessageStorageCursor cursor;
    cursor.targetID = kPeer;
    cursor.maxReadID = 0;
    cursor.maxUnreadID = msgs[1].messageID;
    static_cast<com::yox::im::ap::AllMessageCursorResult*>(r)->cursors.push_back(cursor);
    return true;
  });
  d.client.script.on(net_cmd_getMessages, [&](void* p, void* r) {
    auto* param = static_cast<st_getMessages*>(p);
    auto* result = static_cast<com::yox::im::ap::MessageStorageResult*>(r);
    for (size_t i = 0; i < 2; ++i)
      if (msgs[i].messageID > param->messageID) result->msgs.messageList.push_back(msgs[i]);
    return true;
  });
  d.run(msgs[0], false);
  EXPECT_EQ(pulls.load(), 1);
  EXPECT_EQ(rowsOf(d.cache()->getBackMsgDbUtils(), kPeer), 2);
  d.run(msgs[2], false);
  EXPECT_EQ(rowsOf(d.cache()->getMsgDbUtils(), kPeer), 3);
  EXPECT_EQ(rowsOf(d.cache()->getBackMsgDbUtils(), kPeer), 3);
  EXPECT_EQ(markOf(d, kPeer), msgs[2].messageID);
  EXPECT_EQ(pulls.load(), 1);  // nothing failed after the first batch
}

// A batch that fails while the synchronisation runs (its own offline pull
// stores in batches too): the repair pull posted then is not dropped with
// the pulls a running synchronisation skips, it runs once the
// synchronisation has ended.
TEST(notifyBatch, ABatchFailedDuringTheSyncIsPulledAfterIt) {
  device d;
  ASSERT_TRUE(d.opened);
  const std::vector<svc::MessageStorageBean> msgs = chain(2, 9500);
  secondConnection reader(d, d.cache()->getBackMsgDbUtils());
  ASSERT_TRUE(reader.opened);
  ASSERT_TRUE(reader.holdRead());
  std::atomic<int> pulls{0};
  d.client.script.on(net_cmd_getAllMessageCursors2, [&](void*, void* r) {
    ++pulls;
    svc::MessageStorageCursor cursor;
    cursor.targetID = kPeer;
    cursor.maxReadID = 0;
    cursor.maxUnreadID = msgs[1].messageID;
    static_cast<com::yox::im::ap::AllMessageCursorResult*>(r)->cursors.push_back(cursor);
    return true;
  });
  d.client.script.on(net_cmd_getMessages, [&](void* p, void* r) {
    auto* param = static_cast<st_getMessages*>(p);
    auto* result = static_cast<com::yox::im::ap::MessageStorageResult*>(r);
    for (const svc::MessageStorageBean& m : msgs)
      if (m.messageID > param->messageID) result->msgs.messageList.push_back(m);
    return true;
  });
  // The synchronisation's own offline pull, whose batch fails.
  imtest::syncBegins(d.logic()->state());
  chatLogic(d.logic()).updateOfflineMsgs();
  EXPECT_EQ(pulls.load(), 1);
  EXPECT_EQ(rowsOf(d.cache()->getBackMsgDbUtils(), kPeer), -1);
  ASSERT_TRUE(reader.db.commitTransaction());
  d.logic()->endUpdate(d.logic()->state().now().signIn);
  EXPECT_EQ(pulls.load(), 2);
  EXPECT_EQ(rowsOf(d.cache()->getMsgDbUtils(), kPeer), 2);
  EXPECT_EQ(rowsOf(d.cache()->getBackMsgDbUtils(), kPeer), 2);
}

}  // namespace
}  // namespace logictest

// Pushed messages in bursts, through the C interface against the local
// access server, into a store slowed on purpose (slowDisk):
// - a burst larger than the "notify" channel: the listener waits for a
//   slot instead of dropping, the server keeps what it has not been told
//   of, and every message is stored and reaches the host exactly once;
// - a burst larger than the host's ring and its overflow while the host holds
//   its callback: the messages are stored, the listener waits, and each
//   reaches the host once when it goes on; a login's offline pull waits
//   while the host is that far behind;
// - a client killed (SIGKILL) while a batch of stored messages commits:
//   after the next login's offline pull every message is stored once;
// - history commits that fail: the read marks stay behind the rows, the
//   host hears of none of them, and the next login's offline pull stores
//   every message and tells the host of each once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "APNotify.h"
#include "cmd/cmdTable.h"
#include "cmd/recProfile.h"
#include "common/clockOffset.h"
#include "core/IlocalData.h"
#include "core/dispatchMgr.h"
#include "core/sdkClient.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbMessage/dbMessage.h"
#include "dbMgr/dbUtils.h"
#include "logic/DataMgr.h"
#include "slowDisk.h"
#include "support/childProcess.h"
#include "support/fileColumn.h"
#include "support/loginWorld.h"
#include "support/serviceData.h"
#include "support/waitUntil.h"

namespace logintest {
namespace {

using namespace imsdk;
using com::yox::im::ap::APNotifyClient;
using message = imtest::serviceData::message;

// Before any client of the process opens a file.
const bool kSlowDisk = slowdisk::install();

const int kBurst = 2000;
const int kWaitMs = 300000;

using imtest::fileColumn;
using imtest::waitUntil;

// n messages of from to to, stored at the server first (an offline pull
// finds them there), each pushed to to's sessions.
std::vector<message> pushBurst(int64_t from, int64_t to, int n) {
  std::vector<message> sent;
  for (int i = 0; i < n; ++i) {
    message m = worldServer().state().with([&](imtest::serviceData& d) {
      d.addMessage(from, to, "{\"text\":\"burst " + std::to_string(i) + "\"}");
      return d.conversation(from, to)->back();
    });
    worldServer().push(to, "notifySendMessage", &APNotifyClient::send_notifySendMessage, m);
    sent.push_back(m);
  }
  return sent;
}

// Ids of the conversation with target that are stored in the history
// table, ascending.
std::vector<int64_t> storedIds(loginFlow& f, int64_t target) {
  std::vector<st_dbMessageBean> rows;
  f.logic()->getCacheMgr()->withStore(eMessageBack, target, [&](DataStore& s) {
    return s.request(eGetAllDatas, &rows, nullptr);
  });
  std::vector<int64_t> ids;
  for (const st_dbMessageBean& r : rows) ids.push_back(r.msgID);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Signs the flow's account in and waits until the login's synchronisation
// is over (the push listener polls).
void signIn(loginFlow& f) {
  ASSERT_EQ(f.login(1).code, 0);
  ASSERT_TRUE(f.waitSynced());
  ASSERT_TRUE(waitUntil([&] { return !f.logic()->isUpdateData(); }, kWaitMs));
}

// Fills the host's overflow (its callback held) past the bound beyond which
// the sources that can wait hold back.
bool putHostBehind(loginFlow& f) {
  auto* client = static_cast<sdkClient*>(f.client);
  while (!client->hostBehind())
    if (client->offerReponse(logic_cmd_wakeUpfinish, nullptr, 0) <= 0) return false;
  return true;
}

std::vector<int64_t> idsOf(const std::vector<message>& msgs) {
  std::vector<int64_t> ids;
  for (const message& m : msgs) ids.push_back(m.messageID);
  return ids;
}

TEST(pushBurst, AFullChannelHoldsTheListenerAndEveryMessageArrivesOnce) {
  ASSERT_TRUE(kSlowDisk);
  loginFlow f;
  const int64_t peer = worldServer().addAccount(f.login_ + "peer", kPassword);
  ASSERT_NO_FATAL_FAILURE(signIn(f));
  const int64_t session = f.sessionID();
  imtest::pushHub& hub = worldServer().hub();

  // The "notify" worker stands still until the listener has filled its
  // channel.
  dispatchMgr* d = static_cast<sdkClient*>(f.client)->dispatcher();
  const int notify = d->regMsgchannle("notify", nullptr, nullptr, 0);
  ASSERT_GE(notify, 0);
  d->pauseChannel(notify, true);
  const std::vector<message> sent = pushBurst(peer, f.user, kBurst);
  ASSERT_TRUE(f.waitLogged("notify channel full, waiting for a slot", 1, kWaitMs));
  // The server has been told of exactly what the channel holds; it keeps
  // the rest.
  EXPECT_EQ(hub.pending(session, hub.lastCursor(session)), kBurst - dispatchMgr::kRingSize);
  EXPECT_EQ(f.host.count(logic_cmd_msgStore), 0u);

  // Every sync now costs the store 2 ms more.
  slowdisk::setSyncDelay(2);
  d->pauseChannel(notify, false);
  const bool delivered = f.host.waitFor(logic_cmd_msgStore, kBurst, kWaitMs);
  const bool stored =
      waitUntil([&] { return storedIds(f, peer).size() >= sent.size(); }, kWaitMs);
  slowdisk::setSyncDelay(0);
  ASSERT_TRUE(delivered);
  ASSERT_TRUE(stored);

  std::vector<int64_t> toHost;
  for (const hostEvent& e : f.host.of(logic_cmd_msgStore)) toHost.push_back(e.messageID);
  EXPECT_EQ(toHost, idsOf(sent));  // each once, in order
  EXPECT_EQ(storedIds(f, peer), idsOf(sent));
  EXPECT_TRUE(waitUntil([&] { return hub.pending(session, hub.lastCursor(session)) == 0; }));
  EXPECT_EQ(f.logged("not posted"), 0u);
}

TEST(pushBurst, AFailedHistoryCommitLeavesTheMessagesToTheNextPull) {
  ASSERT_TRUE(kSlowDisk);
  const int burst = 50;
  loginFlow f;
  const int64_t peer = worldServer().addAccount(f.login_ + "peer", kPassword);
  ASSERT_NO_FATAL_FAILURE(signIn(f));
  const int64_t session = f.sessionID();
  imtest::pushHub& hub = worldServer().hub();

  // Every commit of the history file fails while the burst is stored.
  const long failedBefore = slowdisk::failedSyncs();
  slowdisk::failSyncs("backimsg.db");
  const std::vector<message> sent = pushBurst(peer, f.user, burst);
  const bool drained =
      waitUntil([&] { return hub.pending(session, hub.lastCursor(session)) == 0; }, kWaitMs);
  const bool failed = f.waitLogged("message batch not stored", 1, kWaitMs);
  // The logout waits for the open batch to end.
  EXPECT_EQ(f.logout(), 0);
  slowdisk::stopFailing();
  ASSERT_TRUE(drained);
  ASSERT_TRUE(failed);
  ASSERT_GT(slowdisk::failedSyncs(), failedBefore);
  // The host hears of no message the files did not take.
  EXPECT_EQ(f.host.count(logic_cmd_msgStore), 0u);

  ASSERT_EQ(f.login(2).code, 0);
  ASSERT_TRUE(f.waitSynced());
  ASSERT_TRUE(waitUntil([&] { return !f.logic()->isUpdateData(); }, kWaitMs));
  EXPECT_EQ(storedIds(f, peer), idsOf(sent));
  // The next login's pull tells it of each, once.
  int counted = 0;
  for (const hostEvent& e : f.host.of(logic_cmd_unReadmsgList))
    if (e.targetID == peer) counted += e.count;
  EXPECT_EQ(counted, burst);
}

// A host that holds its callback does not hold the "notify" worker: every
// message is stored meanwhile, and what the host's ring cannot take waits
// in its overflow. Once the overflow is above its bound the listener stops
// polling and the server keeps the rest; once the host lets go every
// message reaches it, each once, in order.
TEST(pushBurst, AHeldCallbackHoldsTheListenerNotTheNotifyWorker) {
  const int burst = 2400;
  loginFlow f;
  const int64_t peer = worldServer().addAccount(f.login_ + "peer", kPassword);
  ASSERT_NO_FATAL_FAILURE(signIn(f));
  const int64_t session = f.sessionID();
  imtest::pushHub& hub = worldServer().hub();
  heldHost held(f.host);
  const std::vector<message> sent = pushBurst(peer, f.user, burst);
  ASSERT_TRUE(waitUntil([&] { return f.logged("the push listener waits") != 0; }, kWaitMs));
  // The server keeps what the listener does not ask for; what it handed
  // over is stored, though the host has seen none of it.
  EXPECT_GT(hub.pending(session, hub.lastCursor(session)), 0);
  const size_t storedWhileHeld = storedIds(f, peer).size();
  EXPECT_GT(storedWhileHeld, static_cast<size_t>(dispatchMgr::kRingSize));
  EXPECT_LE(f.host.count(logic_cmd_msgStore), 1u);
  f.host.letGo();
  EXPECT_TRUE(f.host.waitFor(logic_cmd_msgStore, burst, kWaitMs));
  ASSERT_TRUE(waitUntil([&] { return storedIds(f, peer).size() >= sent.size(); }, kWaitMs));
  std::vector<int64_t> toHost;
  for (const hostEvent& e : f.host.of(logic_cmd_msgStore)) toHost.push_back(e.messageID);
  EXPECT_EQ(toHost, idsOf(sent));  // each once, in order
  EXPECT_EQ(f.logged("dropped"), 0u);
  EXPECT_EQ(f.logged("waits for a slot"), 0u);
}

// A login while the host's overflow is above its bound (the host holds its
// callback on the first of many events): the offline pull waits before its
// first batch and asks the server for no page; once the host goes on, it
// stores every message.
TEST(pushBurst, TheOfflinePullWaitsWhileTheHostIsBehind) {
  const int waiting = 20;
  loginFlow f;
  const int64_t peer = worldServer().addAccount(f.login_ + "peer", kPassword);
  std::vector<int64_t> offline;
  for (int i = 0; i < waiting; ++i)
    offline.push_back(worldServer().state().with([&](imtest::serviceData& d) {
      return d.addMessage(peer, f.user, "{\"text\":\"offline " + std::to_string(i) + "\"}");
    }));
  heldHost held(f.host);
  ASSERT_TRUE(putHostBehind(f));
  ASSERT_EQ(f.login(1).code, 0);
  ASSERT_TRUE(f.waitLogged("the offline pull waits", 1, 30000));
  EXPECT_EQ(f.calls("getMessages"), 0u);
  f.host.letGo();
  ASSERT_TRUE(waitUntil([&] { return storedIds(f, peer).size() >= offline.size(); }, kWaitMs));
  EXPECT_EQ(storedIds(f, peer), offline);
  EXPECT_GE(f.logged("the offline pull goes on"), 1u);
}

// A wake-up's catch-up pull runs on the "net" worker: while the host is
// behind it asks the server for no message (the server keeps them) and
// ends, instead of holding the worker; a synchronous command behind it is
// answered while the host still holds its callback.
TEST(pushBurst, ACatchUpPullEndsEarlyWhileTheHostIsBehind) {
  loginFlow f;
  const int64_t peer = worldServer().addAccount(f.login_ + "peer", kPassword);
  ASSERT_NO_FATAL_FAILURE(signIn(f));
  const int64_t session = f.sessionID();
  imtest::pushHub& hub = worldServer().hub();
  int off = 0;
  ASSERT_EQ(setConfig(f.id, cfg_notifyStatus, &off), 1);
  ASSERT_TRUE(waitUntil([&] { return !f.client->getNetMgr()->isNotifyRun(); }));
  const std::vector<message> waiting = pushBurst(peer, f.user, 5);
  const int64_t pending = hub.pending(session, hub.lastCursor(session));
  ASSERT_GE(pending, 5);
  heldHost held(f.host);
  ASSERT_TRUE(putHostBehind(f));
  clockOffset::advance(121000);  // past the spacing of wake-ups
  f.postBare(logic_cmd_wakeUpStart);
  ASSERT_TRUE(f.waitLogged("pullNotifyMsg: the host is behind", 1, 30000));
  _sdkcmd_base req;
  req.localID = 77;
  resp_getNoDisturbMode answer;
  answer.code = 12345;
  ASSERT_GT(sendRequest(f.id, logic_cmd_getNoDisturbMode, &req, sizeof(req), &answer), 0);
  EXPECT_EQ(answer.localID, 77);
  EXPECT_NE(answer.code, 12345);
  EXPECT_EQ(hub.pending(session, hub.lastCursor(session)), pending);
}

// ---- a stop in the middle of a burst ----------------------------------------------------

// Pushed messages wait on the "notify" channel, whose worker stands still,
// when the client stops: the stop drops them, unstored, instead of storing
// each first. The device's next login brings every one of them into its
// history, each once.
TEST(pushBurst, MessagesAStopDropsComeWithTheNextLogin) {
  const int queued = 300;
  loginFlow f;
  const int64_t peer = worldServer().addAccount(f.login_ + "peer", kPassword);
  ASSERT_NO_FATAL_FAILURE(signIn(f));
  const int64_t session = f.sessionID();
  imtest::pushHub& hub = worldServer().hub();
  dispatchMgr* d = static_cast<sdkClient*>(f.client)->dispatcher();
  d->pauseChannel(d->regMsgchannle("notify", nullptr, nullptr, 0), true);
  const std::vector<message> sent = pushBurst(peer, f.user, queued);
  // The server has handed every message over; none is stored.
  ASSERT_TRUE(
      waitUntil([&] { return hub.pending(session, hub.lastCursor(session)) == 0; }, kWaitMs));
  EXPECT_TRUE(storedIds(f, peer).empty());
  f.restartClient();
  EXPECT_GE(f.logged("dropped at stop"), static_cast<size_t>(queued));

  ASSERT_EQ(f.login(2).code, 0);
  ASSERT_TRUE(f.waitSynced());
  ASSERT_TRUE(waitUntil([&] { return !f.logic()->isUpdateData(); }, kWaitMs));
  EXPECT_EQ(storedIds(f, peer), idsOf(sent));
}

// ---- kill -9 while a batch commits ---------------------------------------------------

using imtest::childProcess;

TEST(pushBurst, AClientKilledWhileABatchCommitsLosesNothingTheOfflinePullKeeps) {
  const int burst = 600;
  loginFlow f;
  const int64_t peer = worldServer().addAccount(f.login_ + "peer", kPassword);
  // The account signs in on this device in another process; its history
  // commits hold once the host has seen 200 messages, and it is killed
  // there.
  childProcess child({IMTEST_CRASH_HOST, worldRoot(), worldServer().preLoginAddress(),
                      f.login_, kPassword, "hold", "200"});
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.waitLine("synced", 60000)) << child.last;
  const std::vector<message> sent = pushBurst(peer, f.user, burst);
  ASSERT_TRUE(child.waitLine("held", kWaitMs)) << child.last;
  // The stalled client goes on telling the server of more than its host saw
  // before the history stalled (those never commit); it is killed once it
  // has.
  const std::vector<int64_t> sessions =
      worldServer().state().with([&](imtest::serviceData& d) { return d.sessionsOf(f.user); });
  ASSERT_EQ(sessions.size(), 1u);
  imtest::pushHub& hub = worldServer().hub();
  EXPECT_TRUE(waitUntil(
      [&] { return burst - hub.pending(sessions[0], hub.lastCursor(sessions[0])) > 200; },
      kWaitMs));
  child.kill9();

  // What the killed client left: every file whole, each message its host
  // was told of in the history (events leave after the commit), and the
  // conversation's mark on rows stored without a hole.
  const std::string key = worldServer().state().with(
      [&](imtest::serviceData& d) { return d.findAccount(f.user)->privateKey; });
  const std::string folder = worldRoot() + "/" + std::to_string(f.user) + "/db/";
  for (const char* file : {"imuser.db", "groupMbr.db", "imsg.db", "backimsg.db"})
    EXPECT_EQ(fileColumn(folder + file, key, "PRAGMA integrity_check"),
              std::vector<std::string>{"ok"})
        << file;
  std::vector<int64_t> kept;
  for (const std::string& id : fileColumn(folder + "backimsg.db", key,
                                          "select msgID from im_msg_" + std::to_string(peer)))
    kept.push_back(std::stoll(id));
  std::sort(kept.begin(), kept.end());
  for (int i = 0; i < 200; ++i)
    EXPECT_TRUE(std::binary_search(kept.begin(), kept.end(), sent[i].messageID))
        << "told to the host and lost: " << sent[i].messageID;
  const std::vector<std::string> mark = fileColumn(
      folder + "imuser.db", key,
      "select maxCansetReaded from im_msgHelper where targetID = " + std::to_string(peer));
  ASSERT_EQ(mark.size(), 1u);
  for (const message& m : sent) {
    if (m.messageID <= std::stoll(mark[0])) {
      EXPECT_TRUE(std::binary_search(kept.begin(), kept.end(), m.messageID))
          << "the mark " << mark[0] << " passes a message not stored: " << m.messageID;
    }
  }

  // The same device signs in again: the offline pull brings back what the
  // killed batch did not commit.
  ASSERT_EQ(f.login(2).code, 0);
  ASSERT_TRUE(f.waitSynced());
  ASSERT_TRUE(waitUntil([&] { return !f.logic()->isUpdateData(); }, kWaitMs));
  EXPECT_EQ(storedIds(f, peer), idsOf(sent));
}

}  // namespace
}  // namespace logintest

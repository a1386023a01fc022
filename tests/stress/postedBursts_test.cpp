// Posted bursts across sessions: a signed-in client's "notify" channel
// takes bursts of stored messages as the poll's decoder hands them over,
// its batches commit in the store sequence's groups while the host's
// callback returns and the told hand-off gives the files what the host got,
// and each session ends its own way - after the burst, by a logout in the
// middle of one, by a stop in the middle of one. Every message ends up in
// the history table (what a session's end left unstored comes with the
// next login), and a burst a session waited for reached the host once per
// message. Run on tmpfs where the machine has one (the store's commits
// come fastest there), and under the sanitizers with the whole suite.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "cacheMgr/cacheMgr.h"
#include "cmd/cmdTable.h"
#include "dbMgr/dbMessage/dbMessage.h"
#include "dbMgr/dbUtils.h"
#include "support/loginWorld.h"
#include "support/postedMessages.h"

namespace logintest {
namespace {

using namespace imsdk;
using message = com::yox::im::service::MessageStorageBean;

// More than three of the "notify" channel's batches (256 messages each).
const int kBurst = 1000;
// Far above any burst's time on a loaded machine: a hang check only.
const int kHangMs = 300000;

// How a session ends once its burst is posted.
enum class sessionEnd {
  afterTheBurst,  // every message stored and told, then a logout
  logoutInBurst,  // a logout while the burst is handled
  stopInBurst,    // the client stopped while the burst is handled
};

// n messages of peer to user, as the server stores them.
std::vector<message> burst(int64_t peer, int64_t user, int n) {
  std::vector<message> out;
  worldServer().state().with([&](imtest::serviceData& d) {
    for (int i = 0; i < n; ++i) {
      d.addMessage(peer, user, "{\"text\":\"posted " + std::to_string(i) + "\"}");
      out.push_back(d.conversation(peer, user)->back());
    }
  });
  return out;
}

// The ids of the history table of the conversation with peer, read on the
// store sequence (the one thread the user's connections may be used on);
// none while the files are closed.
std::set<int64_t> historyIds(loginFlow& f, int64_t peer) {
  std::set<int64_t> ids;
  cacheMgr* cache = f.logic()->getCacheMgr();
  const std::string sql = "select msgID from " + dbMessage::tableName(peer);
  cache->onStores([&] {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(cache->getBackMsgDbUtils()->handle(), sql.c_str(), -1, &st,
                           nullptr) != SQLITE_OK)
      return true;
    while (sqlite3_step(st) == SQLITE_ROW) ids.insert(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    return true;
  });
  return ids;
}

// The messages of msgs the history table lacks.
std::vector<int64_t> missing(const std::set<int64_t>& stored,
                             const std::vector<message>& msgs) {
  std::vector<int64_t> out;
  for (const message& m : msgs)
    if (stored.count(m.messageID) == 0) out.push_back(m.messageID);
  return out;
}

// Waits until the history table holds every message of msgs; the ones it
// still lacks after the hang check's bound.
std::vector<int64_t> waitStored(loginFlow& f, int64_t peer, const std::vector<message>& msgs) {
  std::vector<int64_t> lacking;
  for (int waited = 0; waited < kHangMs; waited += 20) {
    lacking = missing(historyIds(f, peer), msgs);
    if (lacking.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return lacking;
}

TEST(postedBursts, EveryMessageIsStoredAndAWaitedBurstToldOnce) {
  loginFlow f;
  const int64_t peer = worldServer().addAccount("peer" + std::to_string(f.user), kPassword);
  worldServer().addContact(f.user, peer);
  std::vector<message> all;
  for (sessionEnd end :
       {sessionEnd::afterTheBurst, sessionEnd::logoutInBurst, sessionEnd::stopInBurst}) {
    ASSERT_EQ(f.login(1).code, 0);
    ASSERT_TRUE(f.waitSynced(kHangMs));
    const size_t toldBefore = f.host.count(logic_cmd_msgStore);
    const std::vector<message> msgs = burst(peer, f.user, kBurst);
    all.insert(all.end(), msgs.begin(), msgs.end());
    imtest::postStoredMessages(f.client, msgs);
    switch (end) {
      case sessionEnd::afterTheBurst: {
        ASSERT_TRUE(f.host.waitFor(logic_cmd_msgStore, toldBefore + kBurst, kHangMs));
        EXPECT_EQ(waitStored(f, peer, msgs), std::vector<int64_t>());
        std::map<int64_t, int> told;
        for (const hostEvent& e : f.host.of(logic_cmd_msgStore)) ++told[e.messageID];
        for (const message& m : msgs)
          EXPECT_EQ(told[m.messageID], 1) << "message " << m.messageID;
        f.logout();
        break;
      }
      case sessionEnd::logoutInBurst: f.logout(); break;
      case sessionEnd::stopInBurst: f.restartClient(); break;
    }
  }
  // What the ends in the middle of a burst left unstored comes with the
  // next login's pull.
  ASSERT_EQ(f.login(1).code, 0);
  ASSERT_TRUE(f.waitSynced(kHangMs));
  EXPECT_EQ(waitStored(f, peer, all), std::vector<int64_t>());
  f.logout();
}

}  // namespace
}  // namespace logintest

// A client killed (SIGKILL) at random moments of a login's synchronisation,
// again and again, while the server holds more offline messages each time:
// once a login has run to its end, the device holds every message (none
// lost), and the host was told of each exactly once (none told twice, none
// stored and never told), whatever a kill cut short - a round fetched, a
// group committing on some of the files, the events on their way to the
// host - but for what the host got above the told position the file held
// at the kill (the event in hand, and those whose callbacks returned since
// the store's last commit): the next login tells that again, and nothing
// at or below the position. Every file is whole after each kill.
//
// The host is a process of its own (crashHost ... tell), which writes each
// event it receives before its callback returns. The short form kills a
// handful of times; IMTEST_LONG_KILLS=N kills N times (the long form) and
// prints the counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cmd/cmdTable.h"
#include "dbMgr/dbDataReader.h"
#include "dbMgr/dbUtils.h"
#include "support/childProcess.h"
#include "support/loginWorld.h"
#include "support/serviceData.h"

namespace logintest {
namespace pullcrash {

using imtest::childProcess;
using imtest::serviceData;

const int kWaitMs = 300000;
const int kShortKills = 5;
const int kPeers = 4;
const int kPerPeerAndLogin = 300;

// Ids of the rows sql yields in one of the user's files, opened with its key
// on a connection of the test's own.
std::vector<int64_t> fileIds(const std::string& path, const std::string& key,
                             const std::string& sql) {
  std::vector<int64_t> out;
  imsdk::dbUtils db;
  if (!db.open(path.c_str(), key.c_str())) return out;
  imsdk::dbDataReader r = db.excuteQuery(sql.c_str());
  while (r.read()) {
    int64 v = 0;
    r.getColumnValue(0, v);
    out.push_back(v);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// One event the host was told: count messages of target, the newest of
// them newest. toldInFile: the conversation's told position in the file
// once the process that told it ended.
struct toldEvent {
  long long target = 0;
  int count = 0;
  long long newest = 0;
  int64_t toldInFile = 0;
};

std::vector<toldEvent> toldIn(const std::vector<std::string>& lines) {
  std::vector<toldEvent> out;
  for (const std::string& line : lines) {
    std::istringstream in(line);
    std::string word;
    int cmd = 0;
    toldEvent e;
    if (in >> word >> cmd >> e.target >> e.count >> e.newest && word == "told")
      out.push_back(e);
  }
  return out;
}

// What the host was told, message by message: an event tells the count
// newest messages of its conversation up to the one it names (a round's
// messages new to the host follow one another).
// The messages above the file's told position when their process ended are
// counted apart: the file takes what an event told after its callback
// returned, so the next login may tell those again - never one at or below
// that position.
struct tally {
  std::map<long long, std::map<int64_t, int>> times;   // conversation -> id -> told
  std::map<long long, std::map<int64_t, int>> inHand;  // ... told above the file's position
  size_t stray = 0;  // events naming more than the conversation holds

  void add(const toldEvent& e, const std::vector<int64_t>& ids) {
    auto end = std::upper_bound(ids.begin(), ids.end(), e.newest);
    if (end - ids.begin() < e.count) {
      ++stray;
      return;
    }
    for (auto it = end - e.count; it != end; ++it)
      ++(*it > e.toldInFile ? inHand : times)[e.target][*it];
  }
};

int kills() {
  const char* n = std::getenv("IMTEST_LONG_KILLS");
  return n != nullptr && std::atoi(n) > 0 ? std::atoi(n) : kShortKills;
}

class pullCrash : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < kPeers; ++i)
      peers.push_back(
          worldServer().addAccount(f.login_ + "peer" + std::to_string(i), kPassword));
  }

  // The peers' next messages to the account, on the server.
  void moreOffline() {
    worldServer().state().with([&](serviceData& d) {
      for (int64_t peer : peers)
        for (int i = 0; i < kPerPeerAndLogin; ++i)
          d.addMessage(peer, f.user, "{\"text\":\"offline " + std::to_string(i) + "\"}");
      return 0;
    });
  }
  std::vector<int64_t> serverIds(int64_t peer) {
    return worldServer().state().with([&](serviceData& d) {
      std::vector<int64_t> ids;
      if (const auto* c = d.conversation(f.user, peer))
        for (const auto& m : *c) ids.push_back(m.messageID);
      return ids;
    });
  }

  // A login of the account in a host of its own; what it was told is kept.
  // killAfterMs >= 0: killed that long after it started; else it runs until
  // its synchronisation is over (true when it got there).
  bool hostLogin(int killAfterMs) {
    childProcess child({IMTEST_CRASH_HOST, worldRoot(), worldServer().preLoginAddress(),
                        f.login_, kPassword, "tell", "-"});
    if (!child.started()) return false;
    bool synced = true;
    if (killAfterMs >= 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
      child.kill9();
    } else {
      synced = child.waitLine("synced", kWaitMs);
      child.kill9();
    }
    child.drain(kWaitMs);
    std::vector<toldEvent> got = toldIn(child.lines);
    const std::map<long long, int64_t> positions = toldPositions();
    for (toldEvent& e : got) {
      auto p = positions.find(e.target);
      e.toldInFile = p == positions.end() ? 0 : p->second;
    }
    told.insert(told.end(), got.begin(), got.end());
    return synced;
  }

  // Each peer's told position in the main file, as the next login reads it.
  std::map<long long, int64_t> toldPositions() {
    const std::string key = worldServer().state().with(
        [&](serviceData& d) { return d.findAccount(f.user)->privateKey; });
    const std::string main = worldRoot() + "/" + std::to_string(f.user) + "/db/imuser.db";
    std::map<long long, int64_t> out;
    for (int64_t peer : peers) {
      const std::vector<int64_t> at =
          fileIds(main, key,
                  "select ifnull(cast(backup2 as integer), maxCansetReaded) from im_msgHelper "
                  "where targetID = " +
                      std::to_string(peer));
      if (!at.empty()) out[peer] = at.front();
    }
    return out;
  }

  // The files the killed client left that SQLite does not find whole.
  size_t brokenFiles() {
    const std::string key = worldServer().state().with(
        [&](serviceData& d) { return d.findAccount(f.user)->privateKey; });
    const std::string folder = worldRoot() + "/" + std::to_string(f.user) + "/db/";
    size_t broken = 0;
    for (const char* file : {"imuser.db", "groupMbr.db", "imsg.db", "backimsg.db"}) {
      std::vector<std::string> verdict;
      imsdk::dbUtils db;
      if (db.open((folder + file).c_str(), key.c_str())) {
        imsdk::dbDataReader r = db.excuteQuery("PRAGMA integrity_check");
        while (r.read()) {
          std::string v;
          r.getColumnValue(0, v);
          verdict.push_back(v);
        }
      }
      if (verdict != std::vector<std::string>{"ok"}) ++broken;
    }
    return broken;
  }

  loginFlow f;
  std::vector<int64_t> peers;
  std::vector<toldEvent> told;
};

TEST_F(pullCrash, KillsDuringTheLoginsSynchronisationLoseNothingAndTellEachMessageOnce) {
  // A first login measures how long one takes.
  moreOffline();
  const auto began = std::chrono::steady_clock::now();
  ASSERT_TRUE(hostLogin(-1));
  const int syncMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - began)
                                          .count());
  const unsigned seed = std::random_device()();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> moment(0, std::max(syncMs, 1));
  const int n = kills();
  size_t broken = 0;
  for (int i = 0; i < n; ++i) {
    moreOffline();
    ASSERT_TRUE(hostLogin(moment(random))) << "kill " << i;
    broken += brokenFiles();
  }
  // The next login runs to its end.
  ASSERT_TRUE(hostLogin(-1));

  const std::string key = worldServer().state().with(
      [&](serviceData& d) { return d.findAccount(f.user)->privateKey; });
  const std::string history = worldRoot() + "/" + std::to_string(f.user) + "/db/backimsg.db";
  size_t lost = 0;
  size_t total = 0;
  tally byMessage;
  std::map<long long, std::vector<int64_t>> ids;
  for (int64_t peer : peers) ids[peer] = serverIds(peer);
  for (const toldEvent& e : told) byMessage.add(e, ids[e.target]);
  size_t twice = 0;
  size_t never = 0;
  size_t again = 0;
  for (int64_t peer : peers) {
    const std::vector<int64_t> stored =
        fileIds(history, key, "select msgID from im_msg_" + std::to_string(peer));
    for (int64_t id : ids[peer]) {
      ++total;
      const bool kept = std::binary_search(stored.begin(), stored.end(), id);
      const int times = byMessage.times[peer][id];
      const int inHand = byMessage.inHand[peer][id];
      if (!kept) ++lost;
      if (times > 1) ++twice;
      if (kept && times + inHand == 0) ++never;
      if (times == 1 && inHand != 0) ++again;
    }
  }
  std::printf(
      "pullCrash: %d kills (seed %u, a login's synchronisation about %d ms), %zu "
      "messages: %zu lost, %zu told twice, %zu stored and never told, %zu stray events, "
      "%zu files not whole after a kill; %zu told again after a kill cut their "
      "event's told position\n",
      n, seed, syncMs, total, lost, twice, never, byMessage.stray, broken, again);
  EXPECT_EQ(lost, 0u);
  EXPECT_EQ(twice, 0u);
  EXPECT_EQ(never, 0u);
  EXPECT_EQ(byMessage.stray, 0u);
  EXPECT_EQ(broken, 0u);
}

}  // namespace pullcrash
}  // namespace logintest

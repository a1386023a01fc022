// A client that ends at random moments of a login, again and again, while
// the server holds more messages each time; then a login runs to its end.
// The device must hold every message (none lost), and the host must have
// been told of each exactly once (none told twice, none stored and never
// told), whatever the end cut short - a round fetched, a group committing
// on some of the files, the events on their way to the host. The
// campaigns (a table), each with a slow callback:
// - killed (SIGKILL) during the synchronisation;
// - killed while pushed messages are told: a burst after the
//   synchronisation, or pushes during a large one, stored while its events
//   are on their way;
// - logged out, or signed into another account on the same client, while
//   the pull's events are told, then stopped with uninitClient and ended
//   normally; or ended by the process's exit without a stop.
// After a kill the next login may tell again what the killed host got
// above the told position its files held, and nothing at or below it:
// the events in the callback at the kill or whose positions were queued
// for the files then (the host's last events), and those that a message
// of their conversation still queued for the callback held back. An end
// that is no kill leaves nothing above the files' positions. Every file is
// whole after each end.
//
// The host is a process of its own (crashHost), which writes each event it
// receives before its callback returns. The short form ends a handful of
// times per campaign; IMTEST_LONG_KILLS=N ends N times (the long form) and
// prints the counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "APNotify.h"
#include "cmd/cmdTable.h"
#include "dbMgr/dbDataReader.h"
#include "dbMgr/dbUtils.h"
#include "support/childProcess.h"
#include "support/loginWorld.h"
#include "support/serviceData.h"

namespace logintest {
namespace pullcrash {

using com::yox::im::ap::APNotifyClient;
using imtest::childProcess;
using imtest::serviceData;

const int kWaitMs = 300000;
const int kShortKills = 5;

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
  int cmd = 0;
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
    toldEvent e;
    if (in >> word >> e.cmd >> e.target >> e.count >> e.newest && word == "told")
      out.push_back(e);
  }
  return out;
}

// The ids an event tells of: the count newest of its conversation up to the
// one it names (a round's messages new to the host follow one another);
// empty when the conversation holds fewer.
std::vector<int64_t> idsOf(const toldEvent& e, const std::vector<int64_t>& ids) {
  auto end = std::upper_bound(ids.begin(), ids.end(), e.newest);
  if (end - ids.begin() < e.count) return {};
  return std::vector<int64_t>(end - e.count, end);
}

// What the host was told, message by message. The messages above the
// file's told position when their process ended are counted apart: the
// file takes what an event told after its callback returned, so the next
// login may tell those again - never one at or below that position.
struct tally {
  std::map<long long, std::map<int64_t, int>> times;   // conversation -> id -> told
  std::map<long long, std::map<int64_t, int>> inHand;  // ... told above the file's position
  size_t stray = 0;  // events naming more than the conversation holds

  void add(const toldEvent& e, const std::vector<int64_t>& ids) {
    const std::vector<int64_t> told = idsOf(e, ids);
    if (told.empty()) {
      ++stray;
      return;
    }
    for (int64_t id : told) ++(id > e.toldInFile ? inHand : times)[e.target][id];
  }
};

int ends() {
  const char* n = std::getenv("IMTEST_LONG_KILLS");
  return n != nullptr && std::atoi(n) > 0 ? std::atoi(n) : kShortKills;
}

// How one login of the account ends.
struct loginRun {
  std::string mode = "tell";  // crashHost's mode
  std::string arg = "-";      // and its argument
  // Killed once the host wrote this many events, or got where a run that
  // is not killed goes (then waited killDelayMs); < 0: not killed - it runs
  // until its synchronisation is over and it was told of every message
  // pushed to it (tell), or ends by itself (logout, switch, exit).
  int killAfterEvents = -1;
  int killDelayMs = 0;
  // Pushed once the host wrote "signed in", and once it wrote "synced".
  int pushDuring = 0;
  int pushAfter = 0;
};

// Where a run stands, from the host's lines read so far.
struct runProgress {
  int events = 0;
  bool synced = false;
  bool ended = false;   // it ended by itself ("ended")
  bool failed = false;  // it wrote why it could not go on
  // The messages pushed to it that it was not told of yet, per
  // conversation.
  std::map<long long, std::set<int64_t>> untold;

  // Where a run in tell mode goes: its synchronisation over, and told of
  // every message pushed to it.
  bool arrived() const { return synced && untold.empty(); }
};

// One campaign: its peers' offline messages before each login, the host's
// callback per message event, how each login ends (kill, logout, switch,
// exit) and the messages pushed during it.
struct campaignRow {
  const char* name;
  int peers;
  int perLogin;
  int callbackMs;
  const char* end;
  // Killed at a random moment from the start (within a whole login's
  // time), else once the host wrote a random number of events.
  bool killByTime;
  int pushDuring;
  int pushAfter;
};

const campaignRow kCampaigns[] = {
    // Kills during the login's synchronisation.
    {"SyncKills", 4, 300, 5, "kill", true, 0, 0},
    // Kills in a burst of pushes after the synchronisation.
    {"PushBurstKills", 4, 100, 10, "kill", false, 0, 400},
    // Kills while pushes during a large synchronisation are stored and
    // told, its events still on their way to the host.
    {"PushesDuringALargeSyncKills", 120, 50, 5, "kill", false, 20, 0},
    // A logout, or another account's login on the same client, while the
    // pull's events are told, then a normal end.
    {"Logouts", 100, 20, 5, "logout", false, 0, 0},
    {"Switches", 100, 20, 5, "switch", false, 0, 0},
    // The host's process exits without stopping the client while the
    // pull's events are told.
    {"Exits", 100, 20, 5, "exit", false, 0, 0},
};

// A campaign is named by its row's name in a failure.
void PrintTo(const campaignRow& c, std::ostream* os) { *os << c.name; }

class pullCrash : public ::testing::TestWithParam<campaignRow> {
 protected:
  void addPeers(int n) {
    for (int i = 0; i < n; ++i)
      peers.push_back(worldServer().addAccount(
          f.login_ + "peer" + std::to_string(peers.size()), kPassword));
  }

  // n messages of each peer to the account, on the server.
  void moreOffline(int n) {
    worldServer().state().with([&](serviceData& d) {
      for (int64_t peer : peers)
        for (int i = 0; i < n; ++i)
          d.addMessage(peer, f.user, "{\"text\":\"offline " + std::to_string(i) + "\"}");
      return 0;
    });
  }
  // n messages of the peers in turn, stored at the server and pushed to the
  // account's sessions; they are added to untold.
  void pushMore(int n, std::map<long long, std::set<int64_t>>& untold) {
    for (int i = 0; i < n; ++i) {
      const int64_t peer = peers[static_cast<size_t>(i) % peers.size()];
      const serviceData::message m = worldServer().state().with([&](serviceData& d) {
        d.addMessage(peer, f.user, "{\"text\":\"pushed " + std::to_string(i) + "\"}");
        return d.conversation(peer, f.user)->back();
      });
      worldServer().push(f.user, "notifySendMessage", &APNotifyClient::send_notifySendMessage,
                         m);
      untold[peer].insert(m.messageID);
    }
  }
  std::vector<int64_t> serverIds(int64_t peer) {
    return worldServer().state().with([&](serviceData& d) {
      std::vector<int64_t> ids;
      if (const auto* c = d.conversation(f.user, peer))
        for (const auto& m : *c) ids.push_back(m.messageID);
      return ids;
    });
  }
  std::string key() {
    return worldServer().state().with(
        [&](serviceData& d) { return d.findAccount(f.user)->privateKey; });
  }
  std::string userFile(const char* name) {
    return worldRoot() + "/" + std::to_string(f.user) + "/db/" + name;
  }
  std::vector<int64_t> storedIds(int64_t peer) {
    return fileIds(userFile("backimsg.db"), key(),
                   "select msgID from im_msg_" + std::to_string(peer));
  }

  // Takes one line of the host's into p, pushing what run asks for.
  void take(const std::string& line, const loginRun& run, runProgress& p) {
    if (line == "signed in" && run.pushDuring > 0) pushMore(run.pushDuring, p.untold);
    if (line == "synced") {
      if (run.pushAfter > 0) pushMore(run.pushAfter, p.untold);
      p.synced = true;
    }
    if (line == "ended") p.ended = true;
    if (line.rfind("login failed", 0) == 0 || line == "not reached" ||
        line == "no notification channel")
      p.failed = true;
    const std::vector<toldEvent> e = toldIn({line});
    if (e.empty()) return;
    ++p.events;
    auto u = p.untold.find(e[0].target);
    if (u == p.untold.end()) return;
    for (int64_t id : idsOf(e[0], serverIds(e[0].target))) u->second.erase(id);
    if (u->second.empty()) p.untold.erase(u);
  }

  // A login of the account in a host of its own, ended as run says; what
  // it was told is kept, and after a kill what it was told again is
  // checked against what the kill may leave. False when a run that is not
  // killed did not get where it was to go.
  bool hostLogin(const loginRun& run) {
    std::vector<std::string> args = {
        IMTEST_CRASH_HOST, worldRoot(), worldServer().preLoginAddress(), f.login_, kPassword,
        run.mode,          run.arg};
    childProcess child(args);
    if (!child.started()) return false;
    const bool killed = run.killAfterEvents >= 0;
    const bool byItself = run.mode != "tell";
    runProgress p;
    for (;;) {
      if (killed && (p.events >= run.killAfterEvents || p.arrived())) {
        std::this_thread::sleep_for(std::chrono::milliseconds(run.killDelayMs));
        break;
      }
      if (!killed && !byItself && p.arrived()) break;
      // It ended (or, far past any login's time, hangs).
      if (!child.nextLine(kWaitMs)) break;
      take(child.lines.back(), run, p);
    }
    child.kill9();
    child.drain(kWaitMs);
    fullEvents = p.events;
    const bool reached = !p.failed && (byItself ? p.ended : killed || p.arrived());
    std::vector<toldEvent> got = toldIn(child.lines);
    const std::map<long long, int64_t> positions = toldPositions();
    for (toldEvent& e : got) {
      auto at = positions.find(e.target);
      e.toldInFile = at == positions.end() ? 0 : at->second;
    }
    // A run in tell mode ends killed too, once it got where it was to go.
    // One that ended by itself excuses nothing it told (the event in the
    // callback as its process exited included): what the next login tells
    // again of it is told twice.
    if (byItself) {
      for (toldEvent& e : got) {
        aboveAfterEnd += e.newest > e.toldInFile ? 1 : 0;
        e.toldInFile = std::numeric_limits<int64_t>::max();
      }
    } else {
      checkToldAgain(got);
    }
    if (!reached) lastLines = child.lines;
    told.insert(told.end(), got.begin(), got.end());
    broken += brokenFiles();
    return reached;
  }

  // What a killed host got above its files' told positions is its last
  // events (none of whose positions reached the files), or was held back
  // by a message of the conversation that the host never got: counts the
  // events that are neither.
  void checkToldAgain(const std::vector<toldEvent>& got) {
    std::vector<bool> above(got.size(), false);
    std::map<long long, std::vector<int64_t>> ids;
    for (int64_t peer : peers) ids[peer] = serverIds(peer);
    for (size_t i = 0; i < got.size(); ++i) {
      const std::vector<int64_t> m = idsOf(got[i], ids[got[i].target]);
      above[i] = !m.empty() && m.back() > got[i].toldInFile;
      for (int64_t id : m) againThisEnd += id > got[i].toldInFile ? 1 : 0;
    }
    size_t trailing = got.size();
    while (trailing > 0 && above[trailing - 1]) --trailing;
    for (size_t i = 0; i < trailing; ++i) {
      if (!above[i]) continue;
      const toldEvent& e = got[i];
      std::set<int64_t> gotHere;
      for (const toldEvent& g : got)
        if (g.target == e.target)
          for (int64_t id : idsOf(g, ids[g.target])) gotHere.insert(id);
      bool heldBack = false;
      for (int64_t id : storedIds(e.target))
        heldBack = heldBack || (id > e.toldInFile && gotHere.count(id) == 0);
      if (!heldBack) ++againUnbounded;
    }
    againMostEvents = std::max(
        againMostEvents, static_cast<size_t>(std::count(above.begin(), above.end(), true)));
    againMost = std::max(againMost, againThisEnd);
    againThisEnd = 0;
  }

  // Each peer's told position in the main file, as the next login reads it.
  std::map<long long, int64_t> toldPositions() {
    std::map<long long, int64_t> out;
    for (int64_t peer : peers) {
      const std::vector<int64_t> at =
          fileIds(userFile("imuser.db"), key(),
                  "select ifnull(cast(backup2 as integer), maxCansetReaded) from im_msgHelper "
                  "where targetID = " +
                      std::to_string(peer));
      if (!at.empty()) out[peer] = at.front();
    }
    return out;
  }

  // The files the ended client left that SQLite does not find whole.
  size_t brokenFiles() {
    size_t n = 0;
    for (const char* file : {"imuser.db", "groupMbr.db", "imsg.db", "backimsg.db"}) {
      std::vector<std::string> verdict;
      imsdk::dbUtils db;
      if (db.open(userFile(file).c_str(), key().c_str())) {
        imsdk::dbDataReader r = db.excuteQuery("PRAGMA integrity_check");
        while (r.read()) {
          std::string v;
          r.getColumnValue(0, v);
          verdict.push_back(v);
        }
      }
      if (verdict != std::vector<std::string>{"ok"}) ++n;
    }
    return n;
  }

  // Once a login ran to its end: every message at the server, stored and
  // told once. what names the campaign in the printed counts.
  void verdict(const std::string& what, unsigned seed, int n) {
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
      const std::vector<int64_t> stored = storedIds(peer);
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
        "%s: %d ends (seed %u), %zu messages: %zu lost, %zu told twice, %zu stored and never "
        "told, %zu stray events, %zu files not whole after an end; %zu told again after a "
        "kill cut their event's told position (in one kill at most %zu messages, at most %zu "
        "events), %zu events told again beyond what the kill may leave, %zu events above the "
        "files' positions after an end that was no kill\n",
        what.c_str(), n, seed, total, lost, twice, never, byMessage.stray, broken, again,
        againMost, againMostEvents, againUnbounded, aboveAfterEnd);
    EXPECT_EQ(lost, 0u);
    EXPECT_EQ(twice, 0u);
    EXPECT_EQ(never, 0u);
    EXPECT_EQ(byMessage.stray, 0u);
    EXPECT_EQ(broken, 0u);
    EXPECT_EQ(againUnbounded, 0u);
    EXPECT_EQ(aboveAfterEnd, 0u);
  }

  // The last line of the last run that did not get where it was to go.
  std::string lastLine() const { return lastLines.empty() ? "(none)" : lastLines.back(); }

  // How the campaign c ends its i-th login: one like first, killed at a
  // random moment within syncMs or after a random event of the fullEvents
  // a whole login took, or logged out (or switched) after such an event.
  loginRun nth(const campaignRow& c, const loginRun& first, int syncMs, int fullEvents,
               std::mt19937& random) {
    loginRun run = first;
    const std::string end = c.end;
    if (end == "kill" && c.killByTime) {
      run.killAfterEvents = 0;
      run.killDelayMs = std::uniform_int_distribution<int>(0, std::max(syncMs, 1))(random);
    } else if (end == "kill") {
      run.killAfterEvents = std::uniform_int_distribution<int>(0, fullEvents)(random);
      run.killDelayMs = std::uniform_int_distribution<int>(0, 20)(random);
    } else {
      run.mode = end;
      const int at = std::uniform_int_distribution<int>(1, std::max(fullEvents, 1))(random);
      run.arg += ":" + std::to_string(at);
      if (end == "switch") run.arg += ":" + otherLogin();
    }
    return run;
  }
  std::string otherLogin() const { return f.login_ + "other"; }

  // A first login of the campaign c runs to its end, measuring its time
  // and events; then as many logins as the form asks (ends()) end as c
  // says, each after perLogin more messages of each peer; then one runs
  // to its end, and the verdict is given.
  void campaign(const campaignRow& c) {
    addPeers(c.peers);
    if (std::string(c.end) == "switch") {
      ASSERT_GT(worldServer().addAccount(otherLogin(), kPassword), 0);
    }
    moreOffline(c.perLogin);
    loginRun first;
    first.arg = std::to_string(c.callbackMs);
    first.pushDuring = c.pushDuring;
    first.pushAfter = c.pushAfter;
    const auto began = std::chrono::steady_clock::now();
    ASSERT_TRUE(hostLogin(first)) << lastLine();
    const int syncMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now() - began)
                                            .count());
    const int events = fullEvents;
    const unsigned seed = std::random_device()();
    std::mt19937 random(seed);
    const int n = ends();
    for (int i = 0; i < n; ++i) {
      moreOffline(c.perLogin);
      const loginRun run = nth(c, first, syncMs, events, random);
      ASSERT_TRUE(hostLogin(run)) << c.name << " " << i << ": " << lastLine();
    }
    ASSERT_TRUE(hostLogin(loginRun())) << lastLine();
    verdict(c.name, seed, n);
  }

  loginFlow f;
  std::vector<int64_t> peers;
  std::vector<toldEvent> told;
  // The events the last run wrote; the lines of the last run that did not
  // get where it was to go.
  int fullEvents = 0;
  std::vector<std::string> lastLines;
  size_t broken = 0;
  size_t againThisEnd = 0;
  size_t againMost = 0;
  size_t againMostEvents = 0;
  size_t againUnbounded = 0;
  size_t aboveAfterEnd = 0;
};

TEST_P(pullCrash, EveryMessageIsStoredAndToldOnce) { campaign(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Campaigns, pullCrash, ::testing::ValuesIn(kCampaigns),
                         [](const ::testing::TestParamInfo<campaignRow>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace pullcrash
}  // namespace logintest

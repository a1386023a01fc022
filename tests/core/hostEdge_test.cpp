// The engine at the host's edge waits for nothing the host owns: a
// standard output that nobody reads, a callback that does not keep up
// (what waits for it keeps its bound, and a stop hands it a bounded tail);
// and two clients of one root share its day file without tearing a line.
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cmd/cmdTable.h"
#include "cmd/recBase.h"
#include "common/ownerOnly.h"
#include "core/IClientMgr.h"
#include "core/errCode.h"
#include "core/pcLogSink.h"
#include "core/sdkClient.h"
#include "coreTestUtil.h"
#include "support/childProcess.h"
#include "support/otherAccount.h"
#include "support/todaysLog.h"
#include "support/waitUntil.h"

namespace {

using namespace imsdk;

// Hang checks: ten times the bound of a stop, and of the exit.
const int kHangMs = 20000;

// Lines of a day file that contain text, the lines its writer dropped
// (which it counts in lines of their own), and the lines it counts as
// missed by standard output.
struct dayFileCount {
  size_t with = 0;
  size_t dropped = 0;
  size_t missed = 0;
};

dayFileCount linesWith(const std::string& path, const std::string& text) {
  std::ifstream in(path);
  dayFileCount n;
  const std::string droppedMark = "<log> ";
  const std::string missedMark = "<log> standard output missed ";
  for (std::string line; std::getline(in, line);) {
    if (line.find(text) != std::string::npos) ++n.with;
    const size_t mark = line.find(droppedMark);
    if (mark != std::string::npos && line.find(" log lines dropped") != std::string::npos)
      n.dropped += std::stoul(line.substr(mark + droppedMark.size()));
    const size_t missed = line.find(missedMark);
    if (missed != std::string::npos)
      n.missed += std::stoul(line.substr(missed + missedMark.size()));
  }
  return n;
}

long long msSince(std::chrono::steady_clock::time_point began) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now() - began)
      .count();
}

// A host whose standard output is a pipe that nobody reads logs far more
// than the pipe holds: neither its engine threads nor uninitClient wait for
// the pipe, and the day file gets every line and, from the stop, the count
// of those standard output never got. A second client logs as much
// and the host returns from main: its process ends, with the pipe still
// unread, or once its reader has gone - the second client's lines then
// fail to reach it, without a SIGPIPE ending the host. The stop's and the
// exit's times are printed; the checks are hang checks far above them.
class HostOutput : public ::testing::TestWithParam<bool> {};

TEST_P(HostOutput, AStandardOutputNobodyReadsHoldsNothingUp) {
  const bool readerGone = GetParam();
  const int kLines = 20000;  // about a megabyte, far more than a pipe holds
  RootDir root;
  imtest::childProcess host({IMTEST_UNREAD_OUTPUT_HOST, root.path(), std::to_string(kLines)},
                            imtest::childProcess::unreadOutput);
  ASSERT_TRUE(host.started());
  ASSERT_TRUE(host.waitLine("logged", kHangMs)) << host.last;
  ASSERT_TRUE(host.waitLine("stopped", kHangMs)) << host.last;
  std::printf("[ log ] output unread: uninitClient %s ms\n", host.last.c_str() + 5);
  // The stop found standard output blocked: what it never got is counted
  // in the day file (whose writer may finish after the stop, on a loaded
  // machine).
  dayFileCount first;
  EXPECT_TRUE(imtest::waitUntil(
      [&] { return (first = linesWith(imtest::todaysLog(root.path()), "")).missed > 0; },
      kHangMs));
  EXPECT_LE(first.missed, first.with + first.dropped);  // at most every line it logged
  std::printf("[ log ] standard output missed %zu lines of the first client\n", first.missed);
  if (readerGone) host.closeOutput();
  ASSERT_TRUE(host.tell("again"));
  ASSERT_TRUE(host.waitLine("logged again", kHangMs)) << host.last;
  const auto exiting = std::chrono::steady_clock::now();
  int status = 0;
  ASSERT_TRUE(host.waitExit(kHangMs, &status));
  std::printf("[ log ] output %s: the process ended %lld ms after main returned\n",
              readerGone ? "closed" : "unread", msSince(exiting));
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Every line, or the count of those the day file's writer could not
  // take in time (a loaded machine).
  const dayFileCount logged =
      linesWith(imtest::todaysLog(root.path()), "<sdklog_warn><comm><app> sdk cmd erro");
  EXPECT_EQ(logged.with + logged.dropped, 2u * kLines);
  std::printf("[ log ] the day file: %zu lines, %zu dropped\n", logged.with, logged.dropped);
}

INSTANTIATE_TEST_SUITE_P(Readers, HostOutput, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ReaderGone" : "NeverRead");
                         });

// True when a line's time stamp ("HH:MM:SS.mmm<") begins at line[at].
bool stampAt(const std::string& line, size_t at) {
  static const char kForm[] = "00:00:00.000<";
  const size_t size = sizeof(kForm) - 1;
  if (at + size > line.size()) return false;
  for (size_t i = 0; i < size; ++i) {
    const char c = line[at + i];
    if (kForm[i] == '0' ? (c < '0' || c > '9') : c != kForm[i]) return false;
  }
  return true;
}

// Two clients of one host process log at once, each from a thread of its
// own: their sinks write the root's day file at the same time, and every
// line lands whole - it begins with its time stamp and holds no other
// line - and each line logged is there or counted as dropped.
TEST(DayFile, TwoClientsOfOneRootNeverTearALine) {
  const int kLines = 20000;
  RootDir root;
  imtest::childProcess host({IMTEST_SHARED_ROOT_HOST, root.path(), std::to_string(kLines)});
  ASSERT_TRUE(host.started());
  ASSERT_TRUE(host.waitLine("done", kHangMs)) << host.last;
  int status = 0;
  ASSERT_TRUE(host.waitExit(kHangMs, &status));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string dayFile = imtest::todaysLog(root.path());
  std::ifstream in(dayFile);
  size_t lines = 0;
  size_t torn = 0;
  for (std::string line; std::getline(in, line); ++lines) {
    bool whole = stampAt(line, 0);
    for (size_t at = 1; whole && at < line.size(); ++at) whole = !stampAt(line, at);
    if (!whole && ++torn <= 3) ADD_FAILURE() << "torn: " << line.substr(0, 120);
  }
  EXPECT_EQ(torn, 0u) << "of " << lines << " lines";
  const dayFileCount logged = linesWith(dayFile, "<sdklog_warn><comm><app> sdk cmd erro");
  EXPECT_EQ(logged.with + logged.dropped, 2u * kLines);
  std::printf("[ log ] two clients of one root: %zu lines, %zu dropped\n", logged.with,
              logged.dropped);
}

// A host whose callback stands still until it is let go, then takes each
// event in delayMs; it counts the events by command and localID.
class gatedHost : public imMsgCallBack {
 public:
  explicit gatedHost(int delayMs) : m_delayMs(delayMs) {}
  int onMsg(unsigned short cmd, void* record, int) override {
    const long long localID =
        record != nullptr ? static_cast<_sdkcmd_base*>(record)->localID : -1;
    {
      std::unique_lock<std::mutex> guard(m_lock);
      ++m_entered;
      m_changed.notify_all();
      m_changed.wait(guard, [this] { return !m_held; });
    }
    if (m_delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs));
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_seen[{cmd, localID}];
    ++m_delivered;
    m_changed.notify_all();
    return 0;
  }
  void hold(bool on) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_held = on;
    m_changed.notify_all();
  }
  // Waits until the callback was entered n times, or delivered n events.
  bool waitEntered(size_t n) {
    return waitFor([&] { return m_entered >= n; });
  }
  bool waitDelivered(size_t n) {
    return waitFor([&] { return m_delivered >= n; });
  }
  size_t delivered() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_delivered;
  }
  std::map<std::pair<unsigned short, long long>, int> seen() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_seen;
  }

 private:
  template <class Done>
  bool waitFor(Done done) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::milliseconds(kHangMs), done);
  }

  const int m_delayMs;
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_held = false;
  size_t m_entered = 0;
  size_t m_delivered = 0;
  std::map<std::pair<unsigned short, long long>, int> m_seen;
};

sdkClient* clientOf(int id) { return static_cast<sdkClient*>(getClientMgr()->getClient(id)); }

// Bytes of the heap in live allocations.
size_t liveHeap() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// What docs/host-details.md states a callback that does not keep up can cost: the
// answers and events that wait for it, and the memory they take (without
// the texts of the events that carry any).
const size_t kStatedWaiting = 8000;
const size_t kStatedBytes = 4u << 20;

// The callback stands still while the host posts 200,000 commands as fast
// as it can: once the host is behind, a command is refused at once with
// err_sdk_busy, so what waits for the callback stays within the stated
// bound; once the callback goes on, every command taken is answered
// exactly once, and none refused is answered.
TEST(HostBehind, ACallbackThatStandsStillCostsAtMostTheStatedBound) {
  const int kCommands = 200000;
  RootDir root;
  gatedHost host(0);
  const int id = initClient(root.path().c_str(), &host);
  ASSERT_GT(id, 0);
  _sdkcmd_base req;
  req.localID = 0;
  ASSERT_GT(sendRequest(id, logic_cmd_getNoDisturbMode, &req, sizeof(req), nullptr), 0);
  ASSERT_TRUE(host.waitDelivered(1));
  const size_t heapBefore = liveHeap();
  host.hold(true);
  std::vector<long long> taken;
  int refused = 0;
  for (int i = 1; i <= kCommands; ++i) {
    req.localID = i;
    const int posted = sendRequest(id, logic_cmd_getNoDisturbMode, &req, sizeof(req), nullptr);
    if (posted > 0)
      taken.push_back(i);
    else if (posted == static_cast<int>(err_sdk_busy))
      ++refused;
  }
  EXPECT_EQ(taken.size() + static_cast<size_t>(refused), static_cast<size_t>(kCommands));
  EXPECT_LE(taken.size(), kStatedWaiting);
  // Every command taken is answered into what waits for the callback.
  dispatchMgr* d = clientOf(id)->dispatcher();
  const int reponse = d->regMsgchannle("reponse", nullptr, nullptr, 0);
  ASSERT_TRUE(host.waitEntered(2));
  const bool answered =
      imtest::waitUntil([&] { return d->queued(reponse) + 1 >= taken.size(); }, kHangMs);
  const size_t heapPeak = liveHeap();
  const size_t cost = heapPeak > heapBefore ? heapPeak - heapBefore : 0;
  std::printf("[ behind ] %zu of %d commands taken, %zu waiting: %zu bytes (%zu per answer)\n",
              taken.size(), kCommands, d->queued(reponse) + 1, cost,
              taken.empty() ? 0 : cost / taken.size());
  EXPECT_TRUE(answered);
  EXPECT_LE(cost, kStatedBytes);
  host.hold(false);
  ASSERT_TRUE(host.waitDelivered(1 + taken.size()));
  uninitClient(id);
  const auto seen = host.seen();
  EXPECT_EQ(seen.size(), 1 + taken.size());  // nothing else, none refused
  for (long long localID : taken) {
    const auto it = seen.find({logic_cmd_getNoDisturbMode, localID});
    ASSERT_NE(it, seen.end()) << localID;
    EXPECT_EQ(it->second, 1) << localID;
  }
}

// A log sink of the C interface that also keeps its lines for the test.
class keptLog : public pcLogSink {
 public:
  keptLog(const std::string& root, CaptureLog& to) : pcLogSink(root), m_to(to) {}
  int onloglog(enlogLvl level, const char* line) override {
    m_to.onloglog(level, line);
    return pcLogSink::onloglog(level, line);
  }

 private:
  CaptureLog& m_to;
};

// The number behind "stop: " in the line that counts what a stop dropped.
size_t droppedAtStop(CaptureLog& log) {
  for (const std::string& line : log.lines()) {
    const size_t at = line.find("stop: ");
    if (at != std::string::npos && line.find("for the host dropped") != std::string::npos)
      return std::stoul(line.substr(at + 6));
  }
  return 0;
}

// 8,000 events wait for a callback that stands still, then takes a
// millisecond each, when uninitClient comes: the stop hands the callback
// only the newest of them (its bound) and drops the rest, counted in a line
// at error level, so it returns within its bound whatever waits.
TEST(HostStop, AStopHandsTheCallbackABoundedTailOfWhatWaits) {
  const size_t kWaiting = 8000;
  RootDir root;
  gatedHost host(1);
  CaptureLog log;
  const int id = initClient(root.path().c_str(), &host);
  ASSERT_GT(id, 0);
  sdkClient* client = clientOf(id);
  IlogSink* own = client->getLogSink();
  client->setLogSink(new keptLog(root.path(), log));
  delete static_cast<pcLogSink*>(own);
  host.hold(true);
  for (size_t i = 0; i < kWaiting; ++i)
    ASSERT_GT(client->offerReponse(logic_cmd_wakeUpfinish, nullptr, 0), 0);
  ASSERT_TRUE(host.waitEntered(1));
  const auto began = std::chrono::steady_clock::now();
  std::future<void> stopped = std::async(std::launch::async, [id] { uninitClient(id); });
  const bool trimmed = imtest::waitUntil([&] { return droppedAtStop(log) != 0; }, kHangMs);
  host.hold(false);
  ASSERT_EQ(stopped.wait_for(std::chrono::milliseconds(kHangMs)), std::future_status::ready);
  std::printf("[ stop ] %zu events waiting, a 1 ms callback: uninitClient %lld ms\n", kWaiting,
              msSince(began));
  ASSERT_TRUE(trimmed);
  // The host loses answers: said at error level.
  EXPECT_EQ(log.count("<sdklog_err><comm><other> stop: "), 1u);
  // The one held when the stop came, and the tail.
  EXPECT_LE(host.delivered(), 1 + sdkClient::kStopTail);
  EXPECT_EQ(host.delivered() + droppedAtStop(log), kWaiting);
}

}  // namespace

namespace {

const uid_t kOtherUid = 65534;

// The lines entriesOf gathers (nftw's callback takes no state of its own).
std::vector<std::string>& nftwState() {
  static std::vector<std::string>* const lines = new std::vector<std::string>();
  return *lines;
}

// What another account or a slip of the deployment left in a root, the
// outcome of initClient on it (a client, or 0), what the log must say of
// it (a text of one line, null: nothing asked) and an entry of the root
// that must still be there afterwards (null: none).
struct plantedRoot {
  const char* name;
  bool needsOtherUid;  // another account's entries: only as root
  bool (*plant)(const std::string& root, const std::string& outside);
  bool starts;
  std::string (*logged)(const std::string& root);
  std::string (*stays)(const std::string& root);
};

bool writeText(const std::string& path, const char* text, mode_t mode) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::fputs(text, f);
  return std::fclose(f) == 0 && chmod(path.c_str(), mode) == 0;
}

// Today's day-log name directly in the root, where initClient removes the
// engine's own day files.
std::string todaysRootLog(const std::string& root) {
  const std::string inPublic = imtest::todaysLog(root);
  return root + inPublic.substr(inPublic.rfind('/') + 1);
}

const plantedRoot kPlantedRoots[] = {
    {"another account's public/ with a 0666 settings file", true,
     [](const std::string& r, const std::string&) {
       const std::string pub = r + "public";
       return mkdir(pub.c_str(), 0777) == 0 && chmod(pub.c_str(), 0777) == 0 &&
              writeText(pub + "/imsys.db", "theirs", 0666) &&
              chown((pub + "/imsys.db").c_str(), kOtherUid, kOtherUid) == 0 &&
              chown(pub.c_str(), kOtherUid, kOtherUid) == 0;
     },
     false,
     [](const std::string& r) { return "refused " + r + "public: owned by another user"; },
     nullptr},
    {"a link at public/", false,
     [](const std::string& r, const std::string& out) {
       return symlink(out.c_str(), (r + "public").c_str()) == 0;
     },
     false, [](const std::string& r) { return "refused " + r + "public: a link"; }, nullptr},
    {"a link at today's day log", false,
     [](const std::string& r, const std::string& out) {
       return mkdir((r + "public").c_str(), 0700) == 0 &&
              writeText(out + "chosen", "theirs", 0644) &&
              symlink((out + "chosen").c_str(), imtest::todaysLog(r).c_str()) == 0;
     },
     true, [](const std::string& r) { return "refused " + imtest::todaysLog(r) + ": a link"; },
     nullptr},
    {"a FIFO at the key file", false,
     [](const std::string& r, const std::string&) {
       return mkdir((r + "public").c_str(), 0700) == 0 &&
              mkfifo((r + "public/imsys.key").c_str(), 0600) == 0;
     },
     true,
     [](const std::string& r) {
       return "refused " + r + "public/imsys.key: not a regular file of the user's";
     },
     nullptr},
    {"a key file whose content is refused", false,
     [](const std::string& r, const std::string&) {
       return mkdir((r + "public").c_str(), 0700) == 0 &&
              writeText(r + "public/imsys.key", "\nphrase on the second line\n", 0600);
     },
     true,
     [](const std::string& r) {
       return "refused " + r + "public/imsys.key: its first line is empty";
     },
     nullptr},
    {"another account's file named as a day log in the root", true,
     [](const std::string& r, const std::string&) {
       return writeText(todaysRootLog(r), "theirs", 0644) &&
              chown(todaysRootLog(r).c_str(), kOtherUid, kOtherUid) == 0;
     },
     true, nullptr, &todaysRootLog},
    {"a link named as a day log in the root", false,
     [](const std::string& r, const std::string& out) {
       return writeText(out + "chosen", "theirs", 0644) &&
              symlink((out + "chosen").c_str(), todaysRootLog(r).c_str()) == 0;
     },
     true, nullptr, &todaysRootLog},
};

// Every entry under dir (links not followed) with its mode, owner and,
// for a file, its bytes.
std::string entriesOf(const std::string& dir) {
  std::string out;
  nftwState().clear();
  nftw(
      dir.c_str(),
      [](const char* f, const struct stat* st, int, FTW*) {
        std::string line = std::string(f) + " " + std::to_string(st->st_mode) + " " +
                           std::to_string(st->st_uid) + " " + std::to_string(st->st_size);
        if (S_ISREG(st->st_mode)) {
          std::ifstream in(f, std::ios::binary);
          line += " " + std::string(std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>());
        }
        nftwState().push_back(line);
        return 0;
      },
      16, FTW_PHYS);
  for (const std::string& line : nftwState()) out += line + "\n";
  return out;
}

// What the root-check host said: its lines ("first ID", "second ID",
// "done") and its log lines, read until it ended.
struct hostRun {
  bool ended = false;
  std::vector<std::string> lines;

  bool said(const std::string& text) const { return saidTimes(text) != 0; }
  // The number of its lines that hold text.
  size_t saidTimes(const std::string& text) const {
    size_t n = 0;
    for (const std::string& line : lines) n += line.find(text) != std::string::npos;
    return n;
  }
  // The id of "first" or "second"; -1 when the host never said it.
  int client(const std::string& which) const {
    for (const std::string& line : lines)
      if (line.rfind(which + " ", 0) == 0) return std::stoi(line.substr(which.size() + 1));
    return -1;
  }
};

// The number of lines of the file at path that hold text.
size_t linesHolding(const std::string& path, const std::string& text) {
  std::ifstream in(path);
  size_t n = 0;
  for (std::string line; std::getline(in, line);) n += line.find(text) != std::string::npos;
  return n;
}

hostRun runRootCheckHost(const std::string& root,
                         const std::vector<std::string>& options = {}) {
  hostRun run;
  std::vector<std::string> args{IMTEST_ROOT_CHECK_HOST, root};
  args.insert(args.end(), options.begin(), options.end());
  imtest::childProcess host(args, imtest::childProcess::linesOnStdout);
  if (!host.started()) return run;
  const bool drained = host.drain(kHangMs);
  int status = 0;
  run.ended = drained && host.waitExit(kHangMs, &status) && WIFEXITED(status) &&
              WEXITSTATUS(status) == 0;
  if (!run.ended) host.kill9();
  run.lines = host.lines;
  return run;
}

}  // namespace

// What another account or a deployment left in a root of the user's: the
// engine writes nothing into what is not the user's, changes no link's
// target, removes no entry of the root that is not its own day file, and
// initClient returns (0 where the shared folder is refused), also with a
// FIFO at the key file, for a second client as for the first; what it
// refused is in the log, with the path and why. (A root that other
// accounts may write, even a sticky one, is refused as a whole: see
// TheRootIsTheUsersBeforeAnythingUnderItIsUsed.)
TEST(RootCheck, WhatIsNotTheUsersIsNeitherUsedNorWaitedFor) {
  for (const plantedRoot& p : kPlantedRoots) {
    SCOPED_TRACE(p.name);
    if (p.needsOtherUid && geteuid() != 0) {
      std::printf("skipped (needs root to chown): %s\n", p.name);
      continue;
    }
    RootDir root;
    RootDir outside;
    ASSERT_TRUE(p.plant(root.path(), outside.path()));
    const std::string before = entriesOf(outside.path());
    const std::string settingsBefore = entriesOf(root.path() + "public/imsys.db");
    const std::string staysBefore = p.stays != nullptr ? entriesOf(p.stays(root.path())) : "";
    const hostRun run = runRootCheckHost(root.path());
    ASSERT_TRUE(run.ended) << "initClient or uninitClient did not return";
    for (const char* client : {"first", "second"})
      EXPECT_EQ(run.client(client) != 0, p.starts) << client;
    EXPECT_TRUE(run.said("done"));
    if (p.logged != nullptr) {
      EXPECT_TRUE(run.said(p.logged(root.path()))) << p.logged(root.path());
    }
    EXPECT_EQ(entriesOf(outside.path()), before);
    if (!p.starts) {
      EXPECT_EQ(entriesOf(root.path() + "public/imsys.db"), settingsBefore);
    }
    if (p.stays != nullptr) {
      EXPECT_NE(staysBefore, "");
      EXPECT_EQ(entriesOf(p.stays(root.path())), staysBefore);
    }
  }
}

namespace {

// A root, the folders above it, and what initClient makes of it: a client,
// or 0 with a log line naming the folder refused and why. exchanged (null:
// none) is what another account renames with a folder of its own, over
// and over, while the host starts its clients.
struct rootPlace {
  const char* name;
  bool needsOtherUid;
  // The account the host runs as (kUserUid, the user the root is made for;
  // 0: the test's own).
  uid_t runAs;
  // Makes the root under base (a fresh folder of the user's, 0755); its
  // path, or empty.
  std::string (*make)(const std::string& base);
  bool starts;
  std::string (*refused)(const std::string& base);
  std::string (*exchanged)(const std::string& base);
};

std::string madeFolder(const std::string& path, mode_t mode) {
  return mkdir(path.c_str(), mode) == 0 && chmod(path.c_str(), mode) == 0 ? path + "/" : "";
}

// The user of the roots made for another account than the test's: the
// host runs as it.
const uid_t kUserUid = 10001;

// A folder made as madeFolder, owned by uid.
std::string folderOf(const std::string& path, mode_t mode, uid_t uid) {
  const std::string made = madeFolder(path, mode);
  return !made.empty() && chown(path.c_str(), uid, uid) == 0 ? made : "";
}

const rootPlace kRootPlaces[] = {
    {"a 0700 root in a folder of the user's", false, 0,
     [](const std::string& b) { return madeFolder(b + "r", 0700); }, true, nullptr, nullptr},
    {"a 0700 root below a folder of the system the user may only search (0711)", true,
     kUserUid,
     [](const std::string& b) {
       return !madeFolder(b + "x711", 0711).empty() ? folderOf(b + "x711/r", 0700, kUserUid)
                                                    : "";
     },
     true, nullptr, nullptr},
    {"a sticky root every account can write", false, 0,
     [](const std::string& b) { return madeFolder(b + "r", 01777); }, false,
     [](const std::string& b) { return "refused " + b + "r: other accounts may write it"; },
     nullptr},
    {"a root another account made, which the user may not read", true, kUserUid,
     [](const std::string& b) { return folderOf(b + "r", 0700, kOtherUid); }, false,
     [](const std::string& b) { return "refused " + b + "r: owned by another user"; },
     nullptr},
    {"a 0700 root in a sticky folder every account can write", true, 0,
     [](const std::string& b) {
       return chmod(b.c_str(), 01777) == 0 ? madeFolder(b + "r", 0700) : "";
     },
     true, nullptr, [](const std::string& b) { return b + "r"; }},
    {"a 0700 root in a folder another account can write, not sticky", true, 0,
     [](const std::string& b) {
       return chmod(b.c_str(), 0777) == 0 ? madeFolder(b + "r", 0700) : "";
     },
     false,
     [](const std::string& b) {
       return "refused " + b.substr(0, b.size() - 1) +
              ": other accounts may write it and it is not sticky";
     },
     [](const std::string& b) { return b + "r"; }},
    {"a root every account can write, not sticky", true, 0,
     [](const std::string& b) { return madeFolder(b + "r", 0777); }, false,
     [](const std::string& b) {
       return "refused " + b + "r: other accounts may write it and it is not sticky";
     },
     [](const std::string& b) { return b + "r/public"; }},
    {"a root another account owns", true, 0,
     [](const std::string& b) {
       const std::string r = madeFolder(b + "r", 0755);
       return !r.empty() && chown(r.c_str(), kOtherUid, kOtherUid) == 0 ? r : "";
     },
     false, [](const std::string& b) { return "refused " + b + "r: owned by another user"; },
     nullptr},
    {"a link at the root another account made", true, 0,
     [](const std::string& b) {
       const std::string target = madeFolder(b + "mine", 0700);
       return !target.empty() && chmod(b.c_str(), 01777) == 0 &&
                      symlink(target.c_str(), (b + "r").c_str()) == 0 &&
                      lchown((b + "r").c_str(), kOtherUid, kOtherUid) == 0
                  ? b + "r/"
                  : "";
     },
     false,
     [](const std::string& b) { return "refused " + b + "r: a link another account made"; },
     nullptr},
};

// Another account exchanging what with a folder of its own, over and over,
// in a process of its own, until it is ended; null when its folder could
// not be made.
std::unique_ptr<imtest::otherAccount> exchanging(const std::string& what,
                                                 const std::string& theirs) {
  if (!imtest::otherAccount::ownFolder(theirs, 0777)) return nullptr;
  return std::make_unique<imtest::otherAccount>([what, theirs] {
    syscall(SYS_renameat2, AT_FDCWD, what.c_str(), AT_FDCWD, theirs.c_str(), 2 /* exchange */);
    return false;
  });
}

// A regular file of the user's under dir that another account could read,
// or that lies in a folder another account owns; empty when none.
std::string readableByOthers(const std::string& dir) {
  nftwState().clear();
  nftw(
      dir.c_str(),
      [](const char* f, const struct stat* st, int, FTW*) {
        if (!S_ISREG(st->st_mode) || st->st_uid != geteuid()) return 0;
        const std::string path(f);
        struct stat folder;
        const bool othersFolder =
            lstat(path.substr(0, path.rfind('/')).c_str(), &folder) == 0 &&
            folder.st_uid != geteuid();
        if ((st->st_mode & 044) != 0 || othersFolder) nftwState().push_back(path);
        return 0;
      },
      16, FTW_PHYS);
  return nftwState().empty() ? std::string() : nftwState().front();
}

}  // namespace

// The root is the user's before anything under it is opened: it and every
// folder above it belong to the user or the system and no other account
// can write them, unless the folder is sticky (the root itself not even
// then); a folder above it that the user may only search passes; a root
// that fails starts no client, and the log names the folder and why, once
// on standard output and once on standard error for each initClient. Another account that
// exchanges the root (or public/) with a folder of its own meanwhile gets
// no file of the user's it could read.
TEST(RootCheck, TheRootIsTheUsersBeforeAnythingUnderItIsUsed) {
  for (const rootPlace& p : kRootPlaces) {
    SCOPED_TRACE(p.name);
    if (p.needsOtherUid && geteuid() != 0) {
      std::printf("skipped (no second account to play without root): %s\n", p.name);
      continue;
    }
    RootDir base;
    RootDir logs;
    ASSERT_EQ(chmod(base.path().c_str(), 0755), 0);
    const std::string root = p.make(base.path());
    ASSERT_FALSE(root.empty());
    const std::string errors = logs.path() + "stderr";
    std::vector<std::string> options{"--stderr", errors};
    if (p.runAs != 0) options.insert(options.end(), {"--as", std::to_string(p.runAs)});
    hostRun run;
    {
      std::unique_ptr<imtest::otherAccount> other;
      if (p.exchanged != nullptr) {
        other = exchanging(p.exchanged(base.path()), base.path() + "theirs");
        ASSERT_TRUE(other && other->running());
      }
      run = runRootCheckHost(root, options);
    }
    ASSERT_TRUE(run.ended) << "initClient or uninitClient did not return";
    EXPECT_EQ(run.client("first") != 0, p.starts);
    if (p.refused != nullptr) {
      // Each refused initClient says so once on each output.
      const std::string refused = p.refused(base.path());
      EXPECT_EQ(run.saidTimes(refused), 2u) << refused;
      EXPECT_EQ(linesHolding(errors, refused), 2u) << refused;
    }
    EXPECT_EQ(readableByOthers(base.path()), "");
  }
}

namespace {

// A folder of count links (link0, link1 ...) to a file "in" beside them,
// under base: what the host's --refusals has the engine refuse. Its path,
// or "" when it could not be made.
std::string linkFolder(const std::string& base, size_t count) {
  const std::string folder = base + "x";
  if (mkdir(folder.c_str(), 0700) != 0 || !writeText(folder + "/in", "in", 0600)) return "";
  for (size_t i = 0; i < count; ++i)
    if (symlink((folder + "/in").c_str(), (folder + "/link" + std::to_string(i)).c_str()) != 0)
      return "";
  return folder;
}

}  // namespace

// What the engine refuses before the first log sink exists reaches that
// sink: each line once on standard output and once in the day log, up to
// 64 lines, then a count of the rest (the key file's note, made before the
// sink too, is one of them); each is shown once on standard error as it is
// refused.
TEST(RootCheck, RefusalsBeforeTheFirstLogReachItOncePerOutput) {
  const struct {
    size_t refusals;
    size_t kept;
  } cases[] = {{40, 40}, {70, 64}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusals);
    RootDir base;
    const std::string links = linkFolder(base.path(), c.refusals);
    ASSERT_FALSE(links.empty());
    const std::string root = base.path() + "r/";
    const std::string errors = base.path() + "stderr";
    const hostRun run = runRootCheckHost(
        root, {"--stderr", errors, "--refusals", links, std::to_string(c.refusals)});
    ASSERT_TRUE(run.ended) << "initClient or uninitClient did not return";
    ASSERT_NE(run.client("first"), 0);
    for (size_t i = 0; i < c.refusals; ++i) {
      const std::string line = "refused " + links + "/link" + std::to_string(i) + ": a link";
      const size_t logged = i < c.kept ? 1 : 0;
      EXPECT_EQ(run.saidTimes(line), logged) << line;
      EXPECT_EQ(linesHolding(imtest::todaysLog(root), line), logged) << line;
      EXPECT_EQ(linesHolding(errors, line), 1u) << line;
    }
    const std::string count =
        "refused file checks: " + std::to_string(c.refusals + 1 - c.kept) +
        " more lines reported before the log existed were dropped";
    const size_t counted = c.refusals + 1 > ownerOnly::kKeptLines ? 1 : 0;
    EXPECT_EQ(run.saidTimes("more lines reported before the log existed"), counted);
    EXPECT_EQ(run.saidTimes(count), counted) << count;
    if (counted == 0) {
      // The key file's note too, though every settings operation reads it.
      const std::string note = "imsys.key: none: the built-in settings phrase is used";
      EXPECT_EQ(run.saidTimes(note), 1u);
      EXPECT_EQ(linesHolding(imtest::todaysLog(root), note), 1u);
      EXPECT_EQ(linesHolding(errors, note), 1u);
    }
  }
}

// A root refused for a reason that names no folder of it (a name too long
// for the system) is logged also when the same thread refused something
// before: once for each initClient.
TEST(RootCheck, ARefusedRootIsLoggedAfterAnEarlierRefusalOnTheSameThread) {
  RootDir base;
  const std::string links = linkFolder(base.path(), 1);
  ASSERT_FALSE(links.empty());
  const std::string root = base.path() + std::string(300, 'n') + "/";
  const hostRun run = runRootCheckHost(root, {"--refusals", links, "1"});
  ASSERT_TRUE(run.ended) << "initClient or uninitClient did not return";
  EXPECT_EQ(run.client("first"), 0);
  EXPECT_TRUE(run.said("refused " + links + "/link0: a link"));
  const std::string refused = "refused " + root + ": " + strerror(ENAMETOOLONG);
  EXPECT_EQ(run.saidTimes(refused), 2u) << refused;
}

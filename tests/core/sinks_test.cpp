// Response sink, log sink and synchronous waits.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recBuddy.h"
#include "common/clockOffset.h"
#include "core/SyncHelper.h"
#include "core/cliMgr.h"
#include "core/errCode.h"
#include "core/innerMsg.h"
#include "core/logWriter.h"
#include "core/pcLogSink.h"
#include "core/pcReponseSink.h"
#include "core/sdkClient.h"
#include "coreTestUtil.h"

using namespace imsdk;

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string readAll(const std::string& path) {
  std::string out;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
    fclose(f);
  }
  return out;
}

void touch(const std::string& path) {
  if (FILE* f = fopen(path.c_str(), "w")) fclose(f);
}

tm dateOf(int year, int mon, int day) {
  tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = mon - 1;
  t.tm_mday = day;
  t.tm_hour = 12;
  return t;
}

// A hang check for the sink's writers, far above what writing takes.
const int kFlushMs = 10000;

// A log sink whose clock the test sets.
class ClockedLogSink : public pcLogSink {
 public:
  explicit ClockedLogSink(const std::string& root) : pcLogSink(root) {}
  tm m_now{};

 protected:
  tm now() override { return m_now; }
};

// The answer of the synchronous call call, as the code answering it posts
// it.
innerMsg answerOf(_sdkrespcmd_base& resp, uint64_t call) {
  innerMsg msg;
  msg.pData = static_cast<_sdkcmd_base*>(&resp);
  msg.len = resp.getSize();
  msg.call = call;
  return msg;
}

}  // namespace

TEST(LogSink, RemovesDayFilesSevenToElevenDaysOld) {
  RootDir root;
  ASSERT_EQ(mkdir((root.path() + "public").c_str(), 0755), 0);
  pcLogSink probe(root.path());  // only to name the files
  time_t nowSec = time(nullptr);
  for (int back = 0; back <= 13; back++) {
    time_t t = nowSec - back * 86400;
    tm d{};
    localtime_r(&t, &d);
    touch(probe.dayFile(d));
    touch(root.path() + probe.dayFile(d).substr(probe.folder().size()));
  }
  pcLogSink sink(root.path());
  for (int back = 0; back <= 13; back++) {
    time_t t = nowSec - back * 86400;
    tm d{};
    localtime_r(&t, &d);
    std::string name = probe.dayFile(d).substr(probe.folder().size());
    EXPECT_EQ(exists(root.path() + "public/" + name), back < 7 || back > 11) << back;
    EXPECT_EQ(exists(root.path() + name), back > 4) << back;
  }
}

TEST(LogSink, WritesLinesToTheDayFileAndRotatesOnAnyDateChange) {
  RootDir root;
  ASSERT_EQ(mkdir((root.path() + "public").c_str(), 0755), 0);
  ClockedLogSink sink(root.path());
  const char* names[] = {"2026-01-15", "2026-01-15", "2026-02-15", "2027-02-15", "2027-02-16"};
  tm dates[] = {dateOf(2026, 1, 15), dateOf(2026, 1, 15), dateOf(2026, 2, 15),
                dateOf(2027, 2, 15), dateOf(2027, 2, 16)};
  testing::internal::CaptureStdout();
  for (int i = 0; i < 5; i++) {
    sink.m_now = dates[i];
    EXPECT_EQ(sink.onloglog(enlog_debug, ("line " + std::to_string(i)).c_str()), 1);
  }
  ASSERT_TRUE(sink.flush(kFlushMs));
  std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(console, "line 0\nline 1\nline 2\nline 3\nline 4\n");
  std::string pub = root.path() + "public/";
  EXPECT_EQ(readAll(pub + names[0]), "line 0\nline 1\n");
  EXPECT_EQ(readAll(pub + names[2]), "line 2\n");
  EXPECT_EQ(readAll(pub + names[3]), "line 3\n");
  EXPECT_EQ(readAll(pub + names[4]), "line 4\n");
}

TEST(LogSink, WithoutFolderLinesStillReachTheConsole) {
  ClockedLogSink sink("/nonexistent-root-of-test/");
  sink.m_now = dateOf(2026, 3, 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(sink.onloglog(enlog_err, "still here"), 1);
  ASSERT_TRUE(sink.flush(kFlushMs));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "still here\n");
}

// The sinks of two clients with one root write the same day file at once,
// each line a few hundred bytes long: every line lands whole, none inside
// another's. The lines fit the writers' bound, so each of them is there.
TEST(LogSink, TwoClientsOnOneDayFileNeverTearALine) {
  // In rounds, so that both writers write many batches while the other
  // does.
  const int kRounds = 50;
  const int kLines = 100 * kRounds;
  RootDir root;
  ASSERT_EQ(mkdir((root.path() + "public").c_str(), 0755), 0);
  const auto lineOf = [](char who, int i) {
    return std::string("sink ") + who + " line " + std::to_string(i) + " " +
           std::string(200 + (i * 397) % 800, who) + " end";
  };
  std::string file;
  testing::internal::CaptureStdout();
  {
    ClockedLogSink a(root.path());
    ClockedLogSink b(root.path());
    a.m_now = b.m_now = dateOf(2026, 3, 1);
    file = a.dayFile(a.m_now);
    std::atomic<int> ready{0};
    const auto logs = [&](pcLogSink& sink, char who) {
      ++ready;
      while (ready.load() < 2) std::this_thread::yield();
      for (int i = 0; i < kLines; ++i) {
        sink.onloglog(enlog_debug, lineOf(who, i).c_str());
        if ((i + 1) % (kLines / kRounds) == 0)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    };
    std::thread first([&] { logs(a, 'a'); });
    std::thread second([&] { logs(b, 'b'); });
    first.join();
    second.join();
    ASSERT_TRUE(a.flush(kFlushMs));
    ASSERT_TRUE(b.flush(kFlushMs));
  }
  testing::internal::GetCapturedStdout();
  std::vector<int> next(2, 0);  // of each sink, the line it wrote next
  size_t torn = 0;
  std::string text = readAll(file);
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    char who = '?';
    int i = -1;
    if (sscanf(line.c_str(), "sink %c line %d ", &who, &i) != 2 ||
        (who != 'a' && who != 'b') || line != lineOf(who, i)) {
      if (++torn <= 3) ADD_FAILURE() << "torn: " << line.substr(0, 80) << "...";
      continue;
    }
    // Each sink's lines in the order it logged them.
    const int of = who == 'a' ? 0 : 1;
    EXPECT_EQ(i, next[of]);
    next[of] = i + 1;
  }
  EXPECT_EQ(torn, 0u);
  EXPECT_EQ(next[0], kLines);
  EXPECT_EQ(next[1], kLines);
}

// An output that stands still until the test lets it go, and keeps what
// reaches it.
struct heldOutput {
  std::mutex lock;
  std::condition_variable changed;
  bool held = true;
  bool entered = false;
  std::vector<std::string> lines;
};

class heldTarget : public logWriter::target {
 public:
  explicit heldTarget(std::shared_ptr<heldOutput> out) : m_out(std::move(out)) {}
  bool write(const std::string& text, const tm&) override {
    std::unique_lock<std::mutex> guard(m_out->lock);
    m_out->entered = true;
    m_out->changed.notify_all();
    m_out->changed.wait(guard, [this] { return !m_out->held; });
    m_out->lines.push_back(text);
    return true;
  }

 private:
  std::shared_ptr<heldOutput> m_out;
};

// A writer whose output stands still keeps at most its bound of text and
// never makes the logging thread wait: a line beyond the bound is dropped
// and counted. Once the output goes on, a line of the count stands in the
// place of the lines dropped - before the next line that found room, or
// last, when the writer closes first.
TEST(LogWriter, DropsAndCountsWhatItsBoundCannotHold) {
  for (const bool lineAfter : {true, false}) {
    SCOPED_TRACE(lineAfter);
    auto out = std::make_shared<heldOutput>();
    const tm day = dateOf(2026, 3, 1);
    const std::string filler(1000, 'x');
    size_t taken = 0;
    {
      logWriter writer(std::make_unique<heldTarget>(out));
      ASSERT_TRUE(writer.take("first", day));
      {
        std::unique_lock<std::mutex> guard(out->lock);
        ASSERT_TRUE(out->changed.wait_for(guard, std::chrono::seconds(10),
                                          [&] { return out->entered; }));
      }
      while (writer.take(filler.c_str(), day)) ++taken;
      for (int i = 0; i < 4; ++i) EXPECT_FALSE(writer.take(filler.c_str(), day));
      EXPECT_EQ(writer.dropped(), 5u);
      EXPECT_EQ(taken, (logWriter::kQueuedBytes - sizeof("first")) / (filler.size() + 1));
      {
        std::lock_guard<std::mutex> guard(out->lock);
        out->held = false;
        out->changed.notify_all();
      }
      if (lineAfter) {
        ASSERT_TRUE(writer.take("after", day));
        ASSERT_TRUE(writer.flush(10000));
      }
    }
    std::lock_guard<std::mutex> guard(out->lock);
    ASSERT_EQ(out->lines.size(), taken + (lineAfter ? 3 : 2));
    EXPECT_EQ(out->lines[0], "first\n");
    EXPECT_EQ(out->lines[taken], filler + "\n");
    const std::string& count = out->lines[taken + 1];
    EXPECT_NE(count.find("<sdklog_warn><comm><log> 5 log lines dropped"), std::string::npos)
        << count;
    if (lineAfter) {
      EXPECT_EQ(out->lines.back(), "after\n");
    }
  }
}

// Every synchronous call has an identity of its own, also two of one
// client and command: nothing but the client id limits them.
TEST(SyncWaits, EveryCallHasAnIdentityOfItsOwn) {
  IM_RUN_ALONE_IN_A_PROCESS();
  SyncHelper* sync = SyncHelper::instance();
  sync->init(3);
  resp_commonResult a, b, c;
  EXPECT_EQ(sync->regist(87, 4, &a), 0u);  // beyond the clients made room for
  const uint64_t first = sync->regist(87, 3, &a);
  const uint64_t second = sync->regist(87, 3, &b);
  const uint64_t third = sync->regist(87, 2, &c);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  ASSERT_NE(third, 0u);
  EXPECT_NE(first, second);
  EXPECT_NE(second, third);
  EXPECT_EQ(sync->getData(first), &a);
  EXPECT_EQ(sync->getData(second), &b);
  EXPECT_EQ(sync->waiting(3), 2u);
  sync->withdraw(first);
  sync->withdraw(second);
  sync->withdraw(third);
  EXPECT_EQ(sync->waiting(3), 0u);
  EXPECT_EQ(sync->getData(first), nullptr);
}

// Only a record that carries the call's identity is taken: not one of
// another call, nor one that carries none (a push, the engine's own
// records), whatever its localID; nor one of another number or client.
TEST(SyncWaits, DeliveryWakesTheMatchingWaiterOnly) {
  SyncHelper* sync = SyncHelper::instance();
  sync->init(2);
  resp_pwRuleResult mine;
  const uint64_t call = sync->regist(87, 1, &mine);
  ASSERT_NE(call, 0u);
  resp_pwRuleResult other;
  other.localID = 5;
  EXPECT_EQ(sync->deliver(87, 1, answerOf(other, call + 1)), SyncHelper::kNotTaken);
  EXPECT_EQ(sync->deliver(87, 1, answerOf(other, 0)), SyncHelper::kNotTaken);
  EXPECT_EQ(sync->deliver(88, 1, answerOf(other, call)), SyncHelper::kNotTaken);
  EXPECT_EQ(sync->deliver(87, 2, answerOf(other, call)), SyncHelper::kNotTaken);
  std::thread waiter([&] { EXPECT_TRUE(sync->wait(call)); });
  resp_pwRuleResult answer;
  answer.localID = 5;
  static_cast<_sdkrespcmd_base&>(answer).code = err_sdk_noAchieve;
  answer.what = "rule";
  while (!sync->deliver(87, 1, answerOf(answer, call))) std::this_thread::yield();
  waiter.join();
  EXPECT_EQ(static_cast<_sdkrespcmd_base&>(mine).code, err_sdk_noAchieve);
  EXPECT_EQ(mine.what, "rule");
  EXPECT_EQ(sync->waiting(1), 0u);
}

// A caller released by its time-out owns its answer: the late answer is
// taken and dropped (not copied, not left to the host's callback), and
// until it comes the call stays owed.
TEST(SyncWaits, WaitsEndAfterTheTimeOutAndLateAnswersAreDropped) {
  SyncHelper* sync = SyncHelper::instance();
  sync->init(1);
  sync->setTimeoutMs(50);
  resp_commonResult mine;
  const uint64_t call = sync->regist(3, 1, &mine);
  ASSERT_NE(call, 0u);
  EXPECT_FALSE(sync->wait(call));
  EXPECT_EQ(sync->waiting(1), 0u);
  EXPECT_EQ(sync->owed(1), 1u);
  resp_commonResult late;
  late.code = 7;
  EXPECT_EQ(sync->deliver(3, 1, answerOf(late, call)), SyncHelper::kDropped);
  EXPECT_EQ(mine.code, 0);
  EXPECT_EQ(sync->owed(1), 0u);
  // Its answer came: another record of the call goes to the host.
  EXPECT_EQ(sync->deliver(3, 1, answerOf(late, call)), SyncHelper::kNotTaken);
  sync->setTimeoutMs(SyncHelper::kDefaultTimeoutMs);
}

// The time-out is measured on the engine's clock: moving it ends a wait
// at once, and a stop's forget lets a released caller's call go.
TEST(SyncWaits, TheTimeOutFollowsTheEnginesClock) {
  SyncHelper* sync = SyncHelper::instance();
  sync->init(1);
  resp_commonResult mine;
  const uint64_t call = sync->regist(87, 1, &mine);
  ASSERT_NE(call, 0u);
  std::atomic<bool> returned{false};
  std::thread waiter([&] {
    EXPECT_FALSE(sync->wait(call));
    returned = true;
  });
  clockOffset::advance(SyncHelper::kDefaultTimeoutMs - 60000);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(returned);
  // A whole time-out more: past the deadline whether the wait began before
  // the first move or after it.
  clockOffset::advance(SyncHelper::kDefaultTimeoutMs);
  waiter.join();
  clockOffset::reset();
  EXPECT_EQ(sync->owed(1), 1u);
  sync->forget(1);
  EXPECT_EQ(sync->owed(1), 0u);
  EXPECT_FALSE(sync->awaited(call));
}

class ResponseSink : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string root = m_root.path();
    getClientMgr()->setRootPath(root);
    m_client = getClientMgr()->buildClient();
    ASSERT_NE(m_client, nullptr);
    SyncHelper::instance()->init(m_client->getClientID());
    m_sink.setCallBack(&m_callback);
  }
  void TearDown() override { getClientMgr()->freeClient(m_client->getClientID()); }

  // A pooled response record of cmd in an innerMsg, the answer of call.
  innerMsg pooled(unsigned short cmd, long long localID, uint64_t call) {
    innerMsg msg;
    auto* r = static_cast<_sdkrespcmd_base*>(m_client->getCmdData(cmd, false));
    r->localID = localID;
    r->code = 11;
    msg.pData = r;
    msg.len = r->getSize();
    msg.call = call;
    return msg;
  }

  RootDir m_root;
  IClient* m_client = nullptr;
  KeepCallback m_callback;
  pcReponseSink m_sink;
};

TEST_F(ResponseSink, MessageWithoutPayloadReachesTheCallback) {
  EXPECT_EQ(m_sink.onReponse(m_client, logic_cmd_logout, nullptr, nullptr, nullptr), 1);
  auto got = m_callback.got();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].cmd, logic_cmd_logout);
  EXPECT_FALSE(got[0].hasRecord);
  EXPECT_EQ(got[0].len, 0);
  m_sink.releaseReponse(m_client, logic_cmd_logout, nullptr);
}

TEST_F(ResponseSink, SynchronousWaiterTakesTheResponseInsteadOfTheCallback) {
  int id = m_client->getClientID();
  resp_pwRuleResult host;
  const uint64_t call = SyncHelper::instance()->regist(logic_cmd_getPwRule, id, &host);
  ASSERT_NE(call, 0u);
  innerMsg msg = pooled(logic_cmd_getPwRule, 9, call);
  m_sink.onReponse(m_client, logic_cmd_getPwRule, &msg, nullptr, nullptr);
  EXPECT_TRUE(SyncHelper::instance()->wait(call));
  // The record declares a field of its own named code; the result code is
  // the base's.
  EXPECT_EQ(static_cast<_sdkrespcmd_base&>(host).code, 11);
  EXPECT_TRUE(m_callback.got().empty());
  // A second record of the call, once it was answered, goes to the host.
  innerMsg other = pooled(logic_cmd_getPwRule, 10, call);
  m_sink.onReponse(m_client, logic_cmd_getPwRule, &other, nullptr, nullptr);
  ASSERT_EQ(m_callback.got().size(), 1u);
  EXPECT_EQ(m_callback.got()[0].localID, 10);
  m_sink.releaseReponse(m_client, logic_cmd_getPwRule, &msg);
  m_sink.releaseReponse(m_client, logic_cmd_getPwRule, &other);
}

// A record the engine sends on its own (a push) is never a synchronous
// caller's answer, whatever its command and localID: a caller of 6 waiting
// under localID 0 stays waiting while the push reaches the callback, and
// takes the answer made for it.
TEST_F(ResponseSink, APushNeverAnswersAWaitingCaller) {
  int id = m_client->getClientID();
  resp_buddyList mine;
  const uint64_t call = SyncHelper::instance()->regist(logic_cmd_buddylist, id, &mine);
  ASSERT_NE(call, 0u);
  innerMsg push = pooled(logic_cmd_buddylist, 0, 0);
  static_cast<resp_buddyList*>(static_cast<_sdkcmd_base*>(push.pData))->flag = 6;
  m_sink.onReponse(m_client, logic_cmd_buddylist, &push, nullptr, nullptr);
  ASSERT_EQ(m_callback.got().size(), 1u);
  EXPECT_EQ(m_callback.got()[0].cmd, logic_cmd_buddylist);
  EXPECT_EQ(SyncHelper::instance()->waiting(id), 1u);
  EXPECT_EQ(mine.flag, 0);
  innerMsg answer = pooled(logic_cmd_buddylist, 0, call);
  static_cast<resp_buddyList*>(static_cast<_sdkcmd_base*>(answer.pData))->flag = 5;
  m_sink.onReponse(m_client, logic_cmd_buddylist, &answer, nullptr, nullptr);
  EXPECT_TRUE(SyncHelper::instance()->wait(call));
  EXPECT_EQ(mine.flag, 5);
  EXPECT_EQ(m_callback.got().size(), 1u);
  m_sink.releaseReponse(m_client, logic_cmd_buddylist, &push);
  m_sink.releaseReponse(m_client, logic_cmd_buddylist, &answer);
}

TEST_F(ResponseSink, ReleasedRecordsGoBackToTheirPool) {
  innerMsg msg = pooled(logic_cmd_login, 1, 0);
  pcReponseSink silent;  // no callback: nothing delivered, record still returned
  silent.onReponse(m_client, logic_cmd_login, &msg, nullptr, nullptr);
  silent.releaseReponse(m_client, logic_cmd_login, &msg);
  EXPECT_EQ(m_client->getCmdData(logic_cmd_login, false), msg.pData);
  m_client->freeCmdata(logic_cmd_login, msg.pData, false);
}

TEST_F(ResponseSink, RecentContactPagesOfEveryFlagGoBackToThePool) {
  for (int8 flag : {1, 2, 4, 5, 8}) {
    innerMsg msg = pooled(logic_cmd_reContactList, 0, 0);
    static_cast<resp_reContactList*>(static_cast<_sdkcmd_base*>(msg.pData))->flag = flag;
    m_sink.releaseReponse(m_client, logic_cmd_reContactList, &msg);
    void* next = m_client->getCmdData(logic_cmd_reContactList, false);
    EXPECT_EQ(next, msg.pData) << static_cast<int>(flag);
    m_client->freeCmdata(logic_cmd_reContactList, next, false);
  }
}

TEST(SyncWaits, ContinuesWakesWithoutACopy) {
  SyncHelper* sync = SyncHelper::instance();
  sync->init(2);
  resp_commonResult mine;
  mine.code = 3;
  const uint64_t call = sync->regist(14, 2, &mine);
  ASSERT_NE(call, 0u);
  EXPECT_TRUE(sync->continues(call));
  EXPECT_FALSE(sync->continues(call));
  EXPECT_TRUE(sync->wait(call));
  EXPECT_EQ(mine.code, 3);
  EXPECT_EQ(sync->waiting(2), 0u);
}

// A registration woken and then withdrawn unwaited (a cancel, or its
// answer, met a command that was not posted) leaves nothing behind: the
// next caller waits for its own answer and takes it.
// The call a wake case wakes.
static uint64_t g_woken = 0;

TEST(SyncWaits, AWakeOfAWithdrawnWaiterDoesNotReachTheNextCaller) {
  SyncHelper* sync = SyncHelper::instance();
  sync->init(8);
  struct wakeCase {
    const char* name;
    std::function<void(SyncHelper*)> wake;
  } const cases[] = {
      {"cancel", [](SyncHelper* s) { s->cancel(8); }},
      {"continues", [](SyncHelper* s) { EXPECT_TRUE(s->continues(g_woken)); }},
  };
  for (const wakeCase& c : cases) {
    SCOPED_TRACE(c.name);
    resp_commonResult first;
    g_woken = sync->regist(87, 8, &first);
    ASSERT_NE(g_woken, 0u);
    c.wake(sync);
    sync->withdraw(g_woken);
    EXPECT_EQ(sync->waiting(8), 0u);
    resp_commonResult second;
    const uint64_t call = sync->regist(87, 8, &second);
    ASSERT_NE(call, 0u);
    // The answer comes a little later, from another thread: a wake left
    // over from the first registration would end this wait before it.
    std::atomic<bool> returned{false};
    std::atomic<bool> delivered{false};
    std::thread answering([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      resp_commonResult answer;
      answer.localID = 31;
      answer.code = 77;
      bool taken = false;
      while (!returned && !(taken = sync->deliver(87, 8, answerOf(answer, call))))
        std::this_thread::yield();
      delivered = taken;
    });
    const bool answered = sync->wait(call);
    returned = true;
    answering.join();
    EXPECT_TRUE(delivered);
    EXPECT_TRUE(answered);
    EXPECT_EQ(second.code, 77);
    EXPECT_EQ(sync->waiting(8), 0u);
  }
}

// Restores the process's time-out of synchronous waits on the way out.
class TimeoutScope {
 public:
  explicit TimeoutScope(int ms) { SyncHelper::instance()->setTimeoutMs(ms); }
  ~TimeoutScope() { SyncHelper::instance()->setTimeoutMs(SyncHelper::kDefaultTimeoutMs); }
};

// A call is awaited while its answer is a caller's: from its registration
// until that answer came, through a time-out that released its caller; an
// answer copied already leaves any other record to the host.
TEST(SyncWaits, ACallIsAwaitedUntilItsCallersAnswerCame) {
  SyncHelper* sync = SyncHelper::instance();
  sync->init(2);
  TimeoutScope scope(20);
  resp_reContactList released;
  const uint64_t call = sync->regist(30, 2, &released);
  ASSERT_NE(call, 0u);
  EXPECT_TRUE(sync->awaited(call));
  EXPECT_FALSE(sync->awaited(call + 1));
  EXPECT_FALSE(sync->wait(call));  // 20 ms
  EXPECT_TRUE(sync->awaited(call));
  resp_reContactList late;
  late.localID = 77;
  EXPECT_EQ(sync->deliver(30, 2, answerOf(late, call)), SyncHelper::kDropped);
  EXPECT_FALSE(sync->awaited(call));

  resp_reContactList answered;
  const uint64_t next = sync->regist(30, 2, &answered);
  ASSERT_NE(next, 0u);
  EXPECT_EQ(sync->deliver(30, 2, answerOf(late, next)), SyncHelper::kCopied);
  EXPECT_FALSE(sync->awaited(next));
  EXPECT_TRUE(sync->wait(next));
  EXPECT_FALSE(sync->awaited(next));
}

TEST(SyncWaits, OnlyFileTransfersWaitForTheirAnswerWithoutTimeOut) {
  for (long long cmd : {37, 38, 60, 74, 75, 118})
    EXPECT_TRUE(SyncHelper::waitsForAnswer(cmd)) << cmd;
  for (long long cmd : {0, 2, 19, 36, 39, 59, 61, 73, 76, 87, 117, 119, 11037})
    EXPECT_FALSE(SyncHelper::waitsForAnswer(cmd)) << cmd;
}

// A transfer's waiter outlasts many time-outs and still takes its answer;
// a waiter of any other command gives up after one.
TEST(SyncWaits, FileTransfersAreNotCutByTheTimeOut) {
  SyncHelper* sync = SyncHelper::instance();
  sync->init(4);
  const size_t others = sync->waiting(4);  // left by earlier tests of the process
  TimeoutScope scope(20);
  const long long transfers[] = {37, 38, 60, 74, 75, 118};
  resp_commonResult records[6];
  uint64_t calls[6];
  std::atomic<int> returned{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 6; i++) {
    calls[i] = sync->regist(transfers[i], 4, &records[i]);
    ASSERT_NE(calls[i], 0u);
    waiters.emplace_back([&, i] {
      EXPECT_TRUE(sync->wait(calls[i]));
      returned++;
    });
  }
  resp_commonResult other;
  const uint64_t otherCall = sync->regist(19, 4, &other);
  EXPECT_FALSE(sync->wait(otherCall));  // 20 ms
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(returned.load(), 0);
  EXPECT_EQ(sync->waiting(4), others + 6);
  for (int i = 0; i < 6; i++) {
    resp_commonResult answer;
    answer.localID = 100 + i;
    answer.code = 200 + i;
    EXPECT_TRUE(sync->deliver(transfers[i], 4, answerOf(answer, calls[i])));
  }
  for (auto& w : waiters) w.join();
  for (int i = 0; i < 6; i++) EXPECT_EQ(records[i].code, 200 + i);
  EXPECT_EQ(sync->waiting(4), others);
}

// A client that goes releases its callers unanswered, untimed ones too;
// another client's caller keeps waiting for its own answer.
TEST(SyncWaits, CancelReleasesTheWaitersOfOneClient) {
  SyncHelper* sync = SyncHelper::instance();
  sync->init(6);
  resp_commonResult sending, asking, elsewhere;
  const uint64_t send = sync->regist(logic_cmd_sendFiles, 5, &sending);
  const uint64_t ask = sync->regist(logic_cmd_logout, 5, &asking);
  const uint64_t away = sync->regist(logic_cmd_sendFiles, 6, &elsewhere);
  ASSERT_NE(send, 0u);
  ASSERT_NE(ask, 0u);
  ASSERT_NE(away, 0u);
  std::thread a([&] { EXPECT_FALSE(sync->wait(send)); });
  std::thread b([&] { EXPECT_FALSE(sync->wait(ask)); });
  std::atomic<bool> otherDone{false};
  std::thread c([&] {
    EXPECT_TRUE(sync->wait(away));
    otherDone = true;
  });
  sync->cancel(5);
  a.join();
  b.join();
  resp_commonResult late;
  late.localID = 1;
  late.code = 9;
  // The released caller's answer is its own: dropped, not copied.
  EXPECT_EQ(sync->deliver(logic_cmd_sendFiles, 5, answerOf(late, send)), SyncHelper::kDropped);
  EXPECT_EQ(sending.code, 0);
  EXPECT_EQ(sync->owed(5), 1u);  // the logout's, still to come
  sync->forget(5);
  EXPECT_EQ(sync->owed(5), 0u);
  EXPECT_EQ(sync->getData(send), nullptr);
  EXPECT_EQ(sync->getData(ask), nullptr);
  EXPECT_FALSE(otherDone.load());
  EXPECT_TRUE(sync->deliver(logic_cmd_sendFiles, 6, answerOf(late, away)));
  c.join();
  EXPECT_EQ(elsewhere.code, 9);
}

// Many callers of one client and command at once: each gets exactly its
// own answer, whatever order the answers come in.
TEST(SyncWaits, ManyWaitersEachTakeTheirOwnAnswer) {
  SyncHelper* sync = SyncHelper::instance();
  sync->init(7);
  const size_t others = sync->waiting(7);  // left by earlier tests of the process
  const int kWaiters = 40;
  const int64 kBase = 7000000;
  std::vector<resp_commonResult> records(kWaiters);
  std::vector<uint64_t> calls(kWaiters);
  std::vector<std::thread> waiters;
  for (int i = 0; i < kWaiters; i++) {
    calls[i] = sync->regist(logic_cmd_getPwRule, 7, &records[i]);
    ASSERT_NE(calls[i], 0u);
    waiters.emplace_back([&, i] { EXPECT_TRUE(sync->wait(calls[i])); });
  }
  for (int i = kWaiters - 1; i >= 0; i -= 2) {
    resp_commonResult answer;
    answer.localID = kBase + i;
    answer.code = 1000 + i;
    EXPECT_TRUE(sync->deliver(logic_cmd_getPwRule, 7, answerOf(answer, calls[i])));
  }
  for (int i = 0; i < kWaiters; i += 2) {
    resp_commonResult answer;
    answer.localID = kBase + i;
    answer.code = 1000 + i;
    EXPECT_TRUE(sync->deliver(logic_cmd_getPwRule, 7, answerOf(answer, calls[i])));
  }
  for (auto& w : waiters) w.join();
  for (int i = 0; i < kWaiters; i++) EXPECT_EQ(records[i].code, 1000 + i) << i;
  EXPECT_EQ(sync->waiting(7), others);
}

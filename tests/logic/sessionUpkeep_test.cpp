// The logic manager keeping a session up, on the test clock: the check
// timer never waits for the notification channel's start, a re-login
// refused by the spacing is retried even when its timer fires before
// setTimer has returned, a failed timestamp fetch after a login schedules
// the next re-login, and a login that cannot take its answer record does
// not begin.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/clockOffset.h"
#include "core/dispatchMgr.h"
#include "dbMgr/dbTestSupport.h"
#include "logic/testAccounts.h"
#include "scriptNet.h"
#include "support/sessionAt.h"
#include "support/waitUntil.h"

namespace logictest {
namespace {

namespace ap = ::com::yox::im::ap;

const int kReloginSpacingMs = 30000;

using imtest::waitUntil;

// A network manager whose notification start can be held up, as a probe
// of an unreachable server holds it for its connect time-out.
class holdingNet : public ScriptNet {
 public:
  bool startNotify() override {
    std::unique_lock<std::mutex> g(m_lock);
    m_entered++;
    m_changed.notify_all();
    m_changed.wait(g, [this] { return !m_held; });
    return ScriptNet::startNotify();
  }
  void hold() {
    std::lock_guard<std::mutex> g(m_lock);
    m_held = true;
  }
  void release() {
    std::lock_guard<std::mutex> g(m_lock);
    m_held = false;
    m_changed.notify_all();
  }
  // Waits until n starts have begun.
  bool waitEntered(int n) {
    std::unique_lock<std::mutex> g(m_lock);
    return m_changed.wait_for(g, std::chrono::seconds(5), [&] { return m_entered >= n; });
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_held = false;
  int m_entered = 0;
};

// Timers on a dispatcher's timer thread, which runs on the engine's clock;
// the restart of the notification channel runs on a thread of its own, as
// on an "other" worker. Other posts run at once.
class timedClient : public ScriptClient {
 public:
  timedClient() {
    m_timers.setTimerProc(&timedClient::fire);
    m_timers.initialize();
  }
  ~timedClient() {
    holding.release();
    m_timers.unInitialize();
    std::lock_guard<std::mutex> g(m_workerLock);
    for (std::thread& t : m_workers) t.join();
  }

  InetMgr* getNetMgr() override { return &holding; }
  int setTimer(int ms, bool repeat) override { return m_timers.setTimer(ms, this, repeat); }
  void killTimer(short id) override { m_timers.killTimer(id); }
  int sendtoOther(short cmd, void* data, int len, bool sync, int value) override {
    if (cmd != inner_cmd_restartNotify)
      return ScriptClient::sendtoOther(cmd, data, len, sync, value);
    std::lock_guard<std::mutex> g(m_workerLock);
    m_workers.emplace_back(
        [this, cmd] { logic->onOther(static_cast<unsigned short>(cmd), nullptr, 0, false); });
    return 1;
  }

  holdingNet holding;

 private:
  static void fire(unsigned int id, void* self) {
    static_cast<timedClient*>(self)->logic->onTimer(static_cast<short>(id));
  }

  dispatchMgr m_timers{this};
  std::mutex m_workerLock;
  std::vector<std::thread> m_workers;
};

// A signed-in client with the user's databases open, whose timers run.
class sessionUpkeep : public ::testing::Test {
 protected:
  void SetUp() override {
    client.root = dir.path() + "/";
    client.setLocalData(ld_userid, kUser);
    client.setNetStat(enetState_Worker);
    client.runRequests = false;  // re-logins are counted, not run
    ASSERT_TRUE(logic()->openUserData());
    client.clearAnswers();
  }
  void TearDown() override {
    client.holding.release();
    client.clearAnswers();
    logic()->closeUserData();
    clockOffset::reset();
  }

  logicMgr* logic() { return client.logic.get(); }
  holdingNet& net() { return client.holding; }
  // The synchronisation after a login, with the timestamps answered with
  // code (or not at all).
  void synchronise(bool timestamps) {
    if (timestamps)
      net().answerCode<ap::Timestamp>(net_cmd_getAllTimeStamp, 0);
    else
      net().fail<ap::Timestamp>(net_cmd_getAllTimeStamp);
    imtest::syncBegins(logic()->state());
    ASSERT_TRUE(logic()->other_Login(nullptr, 0, false));
  }

  dbtest::TempDir dir;
  timedClient client;
};

TEST_F(sessionUpkeep, AReloginTimerFiresOnTimeWhileTheChannelsRestartIsHeldUp) {
  synchronise(true);  // arms the check timer
  ASSERT_EQ(net().started.load(), 1);
  net().hold();
  clockOffset::advance(kReloginSpacingMs);  // the check finds the channel stopped
  ASSERT_TRUE(net().waitEntered(2));
  // Meanwhile the session is lost: one re-login goes out, the next is
  // refused by the spacing and armed for its end.
  client.setNetStat(enetState_ReLogin);
  logic()->reConnect();
  logic()->reConnect();
  ASSERT_EQ(client.requests.load(), 1);
  clockOffset::advance(kReloginSpacingMs);
  EXPECT_TRUE(waitUntil([&] { return client.requests.load() == 2; }));
  net().release();
}

TEST_F(sessionUpkeep, AFailedTimestampFetchSchedulesTheNextRelogin) {
  struct timestampCase {
    const char* name;
    bool engineTriedFirst;   // an engine's re-login went out just before
    int sinceLastReloginMs;  // clock moved before the synchronisation
    int posted;              // re-logins posted by the synchronisation itself
  };
  // The spacing counts the engine's own attempts only: the client's
  // creation and the login just made do not hold the first one.
  const timestampCase cases[] = {
      {"the engine's first: posted at once", false, 0, 1},
      {"within the spacing of the engine's last: armed for its end", true, 0, 0},
      {"past the spacing: posted at once", false, kReloginSpacingMs, 1},
  };
  for (const timestampCase& c : cases) {
    SCOPED_TRACE(c.name);
    client.requests.store(0);
    if (c.engineTriedFirst) {
      client.setNetStat(enetState_ReLogin);
      logic()->reConnect();
      ASSERT_EQ(client.requests.load(), 1);
      client.requests.store(0);
    }
    client.setNetStat(enetState_Worker);
    clockOffset::advance(c.sinceLastReloginMs);
    synchronise(false);
    EXPECT_EQ(client.getNetStat(), enetState_ReLogin);
    EXPECT_EQ(client.requests.load(), c.posted);
    clockOffset::advance(kReloginSpacingMs);
    EXPECT_TRUE(waitUntil([&] { return client.requests.load() == 1; }));
    // The next one, if any, waits for the spacing again.
    clockOffset::advance(kReloginSpacingMs);
  }
}

// Timers that fire at once, each on a thread of its own, as a short timer
// may before setTimer has returned: the firing moves the clock by the
// timer's time first. setTimer returns once the firing is done, or after
// a while when the firing has to wait.
class promptTimerClient : public FakeClient {
 public:
  ~promptTimerClient() {
    std::lock_guard<std::mutex> g(m_lock);
    for (std::thread& t : m_fired) t.join();
  }
  int setTimer(int ms, bool) override {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> fired = done->get_future();
    std::lock_guard<std::mutex> g(m_lock);
    const short id = m_next++;
    m_fired.emplace_back([this, ms, id, done] {
      clockOffset::advance(ms);
      logic->onTimer(id);
      done->set_value();
    });
    fired.wait_for(std::chrono::milliseconds(200));
    return id;
  }

 private:
  std::mutex m_lock;
  std::vector<std::thread> m_fired;
  short m_next = 10;
};

TEST(sessionUpkeepTimers, ARefusedReloginIsRetriedWhenItsTimerFiresBeforeSetTimerReturned) {
  promptTimerClient client;
  client.runRequests = false;
  client.setNetStat(enetState_ReLogin);
  clockOffset::advance(kReloginSpacingMs);
  client.logic->reConnect();
  client.logic->reConnect();  // refused; its retry fires at once
  EXPECT_TRUE(waitUntil([&] { return client.requests.load() == 2; }));
  clockOffset::reset();
}

TEST(sessionUpkeepLogin, ALoginThatCannotTakeItsAnswerRecordDoesNotBegin) {
  struct recordCase {
    const char* name;
    enNetStat state;
    bool hostRecord;
  };
  const recordCase cases[] = {
      {"a user login", enetState_noLogin, true},
      {"an engine's re-login", enetState_ReLogin, false},
  };
  for (const recordCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClient client;
    client.noRecords = true;
    client.setNetStat(c.state);
    clockOffset::advance(1000);
    client.request(logic_cmd_login, 5, c.hostRecord);
    EXPECT_EQ(client.getNetStat(), c.state);
  }
  clockOffset::reset();
}

}  // namespace
}  // namespace logictest

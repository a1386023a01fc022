// The "notify" worker leaves its channel with a batch of stored messages
// open - a stop that wakes it (an immediate one here) finds it in the
// middle of a run of stored messages - and the batch ends on its way out:
// its locks do not stay with a thread that is gone, so a logout, which
// waits outside any open batch, still runs. The stored messages the stop
// gives back unrun are released and logged.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "APNotify.h"
#include "core/IlocalData.h"
#include "core/dispatchMgr.h"
#include "core/sdkClient.h"
#include "support/loginWorld.h"
#include "support/waitUntil.h"

namespace logintest {
namespace {

using namespace imsdk;
using com::yox::im::ap::APNotifyClient;

const int kStopWaitMs = 20000;

int64_t sessionOf(loginFlow& f) {
  long long id = 0;
  f.client->getLData()->getLocalData(ld_sessionid, id);
  return id;
}

TEST(stopBatch, AWorkerLeavingWithABatchOpenEndsIt) {
  loginFlow f;
  const int64_t peer = worldServer().addAccount(f.login_ + "peer", kPassword);
  ASSERT_EQ(f.login(1).code, 0);
  ASSERT_TRUE(f.waitSynced());
  ASSERT_TRUE(imtest::waitUntil([&] { return !f.logic()->isUpdateData(); }, kStopWaitMs));
  const int64_t session = sessionOf(f);
  imtest::pushHub& hub = worldServer().hub();
  dispatchMgr* d = static_cast<sdkClient*>(f.client)->dispatcher();
  const int notify = d->regMsgchannle("notify", nullptr, nullptr, 0);
  dispatchMgr::tag_Channel* ch = d->getChannel(notify);
  ASSERT_NE(ch, nullptr);
  auto push = [&](int64_t id) {
    worldServer().push(f.user, "notifySendMessage", &APNotifyClient::send_notifySendMessage,
                       textMessage(peer, f.user, id));
  };
  auto delivered = [&] { return hub.pending(session, hub.lastCursor(session)) == 0; };

  // The worker takes the first stored message and waits for the store,
  // which a task ahead of it holds; two more queue behind it.
  std::promise<void> release;
  std::shared_future<void> go = release.get_future().share();
  ASSERT_TRUE(f.logic()->getCacheMgr()->postStores([go] {
    go.wait();
    return true;
  }));
  push(9001);
  const bool taken =
      imtest::waitUntil([&] { return delivered() && ch->m_list.empty(); }, kStopWaitMs);
  push(9002);
  push(9003);
  const bool queued = imtest::waitUntil(
      [&] { return delivered() && d->nextQueued(notify) == net_notify_msgStore; },
      kStopWaitMs);
  std::atomic<bool> stopped{false};
  std::thread stop([&] {
    d->stopChannel(notify, true);
    stopped.store(true);
  });
  const bool stopBegan = imtest::waitUntil([&] { return !ch->m_running.load(); }, kStopWaitMs);
  release.set_value();
  stop.join();
  ASSERT_TRUE(taken);
  ASSERT_TRUE(queued);
  ASSERT_TRUE(stopBegan);
  ASSERT_TRUE(stopped.load());

  // The first message ran with more of its kind queued: its batch was open
  // when the worker left.
  EXPECT_TRUE(storedMessage(f, peer, 9001));
  EXPECT_EQ(f.logged("notify 145 dropped at stop"), 2u);
  EXPECT_EQ(f.logout(), 0);
}

}  // namespace
}  // namespace logintest

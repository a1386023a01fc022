// A client killed (SIGKILL) between the server's receipt of a message it
// sent and the store of that message: the device's next login brings the
// message into its history. The server counts the sender's own message as
// read, so the pull goes on from the conversation's mark on the device, not
// from the server's read mark.
#include <gtest/gtest.h>

#include <string>

#include "support/childProcess.h"
#include "support/loginWorld.h"
#include "support/waitUntil.h"

namespace logintest {
namespace {

using imtest::childProcess;
using imtest::serviceData;

const int kSendWaitMs = 300000;

TEST(sendCrash, AMessageTheServerTookIsInTheHistoryAfterTheNextLogin) {
  loginFlow f;
  const int64_t peer = worldServer().addAccount(f.login_ + "peer", kPassword);
  // The device holds the conversation up to this message when it sends.
  const int64_t before = worldServer().state().with([&](serviceData& d) {
    return d.addMessage(peer, f.user, "{\"text\":\"before the send\"}");
  });
  imtest::callRule held;
  held.times = 1;
  held.afterRun = true;
  worldServer().script().hold("sendMessage", held);
  struct release {
    ~release() { worldServer().script().letGo(); }
  } letGo;

  childProcess child({IMTEST_CRASH_HOST, worldRoot(), worldServer().preLoginAddress(),
                      f.login_, kPassword, "send", std::to_string(peer)});
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.waitLine("synced", kSendWaitMs)) << child.last;
  ASSERT_TRUE(child.waitLine("posted", kSendWaitMs)) << child.last;
  // The server has stored the message; its answer waits, and the client is
  // killed before it hears it.
  auto sent = [&] {
    return worldServer().state().with([&](serviceData& d) {
      const auto* c = d.conversation(f.user, peer);
      return c != nullptr && c->size() == 2 ? c->back().messageID : int64_t(0);
    });
  };
  ASSERT_TRUE(imtest::waitUntil([&] { return sent() != 0; }, kSendWaitMs));
  child.kill9();
  worldServer().script().letGo();

  ASSERT_EQ(f.login(2).code, 0);
  ASSERT_TRUE(f.waitSynced());
  ASSERT_TRUE(imtest::waitUntil([&] { return !f.logic()->isUpdateData(); }, kSendWaitMs));
  EXPECT_TRUE(storedMessage(f, peer, before));
  EXPECT_TRUE(storedMessage(f, peer, sent()));
}

}  // namespace
}  // namespace logintest

// The synchronisation after a login and the notifications, through the C
// interface against the local access server: the calls the server sees,
// the organisation load offered to the plug-ins, the queued read marks,
// the messages that arrive meanwhile, the kick-off and the server error.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "APNotify.h"
#include "cmd/recApp.h"
#include "cmd/recMessage.h"
#include "cmd/recProfile.h"
#include "common/clockOffset.h"
#include "common/tools.h"
#include "core/IPlugin.h"
#include "core/IPluginSlot.h"
#include "core/InetMgr.h"
#include "core/errCode.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbMessage/dbMessage.h"
#include "logic/DataMgr.h"
#include "support/loginWorld.h"
#include "support/quietPlugin.h"
#include "support/waitUntil.h"

namespace logintest {
namespace {

using namespace imsdk;
using com::yox::im::ap::APNotifyClient;

using imtest::waitUntil;

// The end of the synchronisation's last step.
bool waitSynced(loginFlow& f, size_t n = 1) { return f.waitLogged("onOther msg = 2", n); }

// A plug-in that takes the organisation load (170) and nothing else.
class orgPlugin : public imtest::quietPlugin {
 public:
  std::string getName() override { return "orgtestplugin"; }
  bool onOther(unsigned short cmd, void* data, unsigned int len) override {
    if (cmd != inner_cmd_initEntOrg) return false;
    std::lock_guard<std::mutex> g(lock);
    if (data != nullptr && len >= sizeof(st_entIDwTS)) {
      st_entIDwTS value;
      std::memcpy(&value, data, sizeof(value));
      loads.push_back(value.entID);
    }
    return true;
  }
  void getCmdRange(st_msgRange& range) override { range = {300, 310}; }

  std::vector<long long> got() {
    std::lock_guard<std::mutex> g(lock);
    return loads;
  }

 private:
  std::mutex lock;
  std::vector<long long> loads;
};

// The index of the first call of the server log that matches, or -1.
template <class Pred>
int firstCall(Pred match) {
  std::vector<imtest::callRecord> calls = worldServer().log().calls();
  for (size_t i = 0; i < calls.size(); ++i)
    if (match(calls[i])) return static_cast<int>(i);
  return -1;
}

TEST(syncLogin, TimestampsComeFirstThenTheNotificationChannel) {
  loginFlow f;
  EXPECT_EQ(f.login(1).code, 0);
  ASSERT_TRUE(waitSynced(f));
  EXPECT_FALSE(f.logic()->isUpdate());
  int stamps =
      firstCall([](const imtest::callRecord& c) { return c.name == "getAllTimeStamp"; });
  ASSERT_GE(stamps, 0);
  ASSERT_TRUE(waitUntil([] {
    return firstCall([](const imtest::callRecord& c) { return c.endpoint == "push"; }) >= 0;
  }));
  int polls = firstCall([](const imtest::callRecord& c) { return c.endpoint == "push"; });
  EXPECT_LT(stamps, polls);
  EXPECT_EQ(f.calls("getAllTimeStamp"), 1u);
  EXPECT_EQ(f.logged("启动notify失败"), 0u);
}

// The first login refreshes what the stamps call for, after the stamps and
// before the polls; a second login with unchanged stamps refreshes nothing.
TEST(syncLogin, StampsDriveTheRefreshesAndEqualStampsRefreshNothing) {
  loginFlow f;
  const int64_t peer = worldServer().addAccount(f.login_ + "-peer", "x", "Peer");
  worldServer().addContact(f.user, peer);
  EXPECT_EQ(f.login(1).code, 0);
  ASSERT_TRUE(waitSynced(f));
  int stamps =
      firstCall([](const imtest::callRecord& c) { return c.name == "getAllTimeStamp"; });
  for (const char* refresh : {"getMyself", "getBuddy"}) {
    int at = firstCall([&](const imtest::callRecord& c) { return c.name == refresh; });
    EXPECT_GT(at, stamps) << refresh;
  }
  const size_t selves = f.calls("getMyself");
  const size_t pages = f.calls("getBuddy");
  EXPECT_EQ(selves, 1u);
  EXPECT_GE(pages, 1u);

  EXPECT_EQ(f.logout(), 0);
  f.restartClient();
  EXPECT_EQ(f.login(2).code, 0);
  ASSERT_TRUE(waitSynced(f, 2));  // the log keeps the first client's lines
  EXPECT_EQ(f.calls("getAllTimeStamp"), 2u);
  EXPECT_EQ(f.calls("getMyself"), selves);
  EXPECT_EQ(f.calls("getBuddy"), pages);
}

TEST(syncLogin, PasswordChangeCodeGivesNoSynchronisation) {
  loginFlow f;
  imtest::callRule rule;
  rule.times = 1;
  rule.code = err_needChgPassWord;
  rule.keepResult = true;
  worldServer().script().set("login_im", rule);
  EXPECT_EQ(f.login(2).code, err_needChgPassWord);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(f.calls("getAllTimeStamp"), 0u);
  EXPECT_TRUE(f.logic()->isUpdate());
  EXPECT_EQ(f.logged("catch readed"), 0u);
}

// The engine's first re-login goes out at once, however recent the host's
// login; its timestamps fail too, and the next one waits for the spacing
// of the engine's own attempts.
TEST(syncLogin, FailedTimestampsLeaveTheSessionToBeRenewed) {
  loginFlow f;
  worldServer().script().fault("getAllTimeStamp", imtest::callFault::drop, 8);
  EXPECT_EQ(f.login(3).code, 0);
  ASSERT_TRUE(f.waitCalls("login_im", 2));
  ASSERT_TRUE(waitSynced(f, 2));
  EXPECT_EQ(f.state(), enetState_ReLogin);
  EXPECT_FALSE(f.logic()->isUpdate());
  EXPECT_EQ(f.logged("启动notify网络通道"), 0u);
  EXPECT_EQ(f.calls("login_im"), 2u);

  clockOffset::advance(31000);
  ASSERT_TRUE(f.waitCalls("login_im", 3));
}

// The timestamps fail within the login's minimum interval on the engine's
// clock (the answer is held while the clock goes back to just after the
// login began, then dropped): the re-login the synchronisation posts is
// the engine's own, which that interval of the host's logins does not
// hold, and it signs the session in again at once.
TEST(syncLogin, AReLoginRightAfterTheLoginIsNotHeldByTheLoginsInterval) {
  loginFlow f;
  imtest::callRule dropped;
  dropped.fault = imtest::callFault::drop;
  dropped.times = 2;  // the call and the engine's one retry on a new connection
  worldServer().script().hold("getAllTimeStamp", dropped);
  const int64 loginBegan = tools::get_Startmsec();
  EXPECT_EQ(f.login(3).code, 0);
  ASSERT_TRUE(f.waitCalls("getAllTimeStamp", 1));
  clockOffset::advance(loginBegan + 100 - tools::get_Startmsec());
  worldServer().script().letGo();
  // No clock moved: the re-login is not held by the interval.
  ASSERT_TRUE(f.waitCalls("login_im", 2));
  ASSERT_TRUE(waitSynced(f, 2));
  // Its own timestamps may meet the second drop (when the first call was
  // not tried again); then the engine's next re-login, after its spacing,
  // signs the session in.
  worldServer().script().clear("getAllTimeStamp");
  clockOffset::advance(31000);
  EXPECT_TRUE(waitUntil([&] { return f.state() == enetState_Worker; }));
}

TEST(syncLogin, OrganisationLoadNamesTheSmallestEnterprise) {
  struct row {
    const char* name;
    std::map<int64_t, int64_t> enterprises;
    long long expected;
  };
  const row rows[] = {{"none", {}, 0}, {"several", {{9, 1}, {4, 2}, {7, 3}}, 4}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    orgPlugin plugin;
    loginFlow f;
    worldServer().state().with([&](imtest::serviceData& d) {
      d.findAccount(f.user)->enterpriseStamps = r.enterprises;
    });
    ASSERT_TRUE(f.client->getPluginSlot()->regPlugin(&plugin));
    EXPECT_EQ(f.login(4).code, 0);
    ASSERT_TRUE(waitSynced(f));
    ASSERT_TRUE(waitUntil([&] { return !plugin.got().empty(); }));
    EXPECT_EQ(plugin.got(), std::vector<long long>{r.expected});
    f.client->getPluginSlot()->unregPlugin(&plugin);
  }
}

TEST(syncLogin, ReadMarksQueuedBeforeTheLoginAreDelivered) {
  loginFlow f;
  int64_t peer = worldServer().addAccount(f.login_ + "peer", kPassword);
  worldServer().addContact(f.user, peer);
  int64_t ids[3];
  for (int64_t& id : ids)
    id = worldServer().state().with(
        [&](imtest::serviceData& d) { return d.addMessage(peer, f.user, "hi"); });
  ReadedMsgStore* queue = f.logic()->getReadedMsgStore();
  for (int64_t id : ids) queue->addMsg(id, peer);
  EXPECT_EQ(f.login(5).code, 0);
  ASSERT_TRUE(waitSynced(f));
  EXPECT_EQ(f.logged("catch readed = 3"), 1u);
  EXPECT_EQ(f.calls("setMessageForRead"), 3u);
  EXPECT_FALSE(queue->isunReadMsg());
  int64_t mark = worldServer().state().with(
      [&](imtest::serviceData& d) { return d.findAccount(f.user)->readMarks[peer]; });
  EXPECT_EQ(mark, ids[2]);
}

TEST(syncLogin, UndeliveredReadMarkStaysQueued) {
  loginFlow f;
  ReadedMsgStore* queue = f.logic()->getReadedMsgStore();
  queue->addMsg(1, 999999);
  worldServer().script().code("setMessageForRead", 1401);
  EXPECT_EQ(f.login(6).code, 0);
  ASSERT_TRUE(waitSynced(f));
  ASSERT_EQ(queue->getMsgs().size(), 1u);
  EXPECT_EQ(queue->getMsgs()[0].targetId, 999999);
}

TEST(syncLogin, MessagesPushedDuringTheSynchronisationAreStored) {
  loginFlow f;
  int64_t peer = worldServer().addAccount(f.login_ + "peer", kPassword);
  // The synchronisation is held while the message is waiting at the server.
  worldServer().script().delay("getAllTimeStamp", 800);
  EXPECT_EQ(f.login(7).code, 0);
  EXPECT_EQ(
      worldServer().push(f.user, "notifySendMessage", &APNotifyClient::send_notifySendMessage,
                         textMessage(peer, f.user, 4242)),
      1);
  ASSERT_TRUE(waitSynced(f));
  ASSERT_TRUE(f.host.waitFor(logic_cmd_msgStore, 1));
  EXPECT_TRUE(waitUntil([&] { return storedMessage(f, peer, 4242); }));
  EXPECT_EQ(f.logic()->getCacheMgr()->tmpMsgCount(), 0u);
}

TEST(syncLogin, NotificationsReachTheHostAsTheirEvents) {
  loginFlow f;
  EXPECT_EQ(f.login(8).code, 0);
  ASSERT_TRUE(waitSynced(f));
  int64_t peer = worldServer().addAccount(f.login_ + "peer", kPassword);
  worldServer().push(f.user, "notifySendMessage", &APNotifyClient::send_notifySendMessage,
                     textMessage(peer, f.user, 5151));
  com::yox::im::ap::OperateUserInfo me;
  me.ub.__set_name("renamed");
  worldServer().push(f.user, "notifyOperateUser", &APNotifyClient::send_notifyOperateUser, me);
  com::yox::im::ap::FaceJoinGroupBean room;
  room.roomID = "room";
  worldServer().push(f.user, "notifyFaceJoinGroup", &APNotifyClient::send_notifyFaceJoinGroup,
                     room);
  com::yox::im::ap::GroupMembersRefreshBean empty;
  empty.operType = 1;
  worldServer().push(f.user, "notifyGroupMembersRefresh",
                     &APNotifyClient::send_notifyGroupMembersRefresh, empty);
  EXPECT_TRUE(f.host.waitFor(logic_cmd_msgStore, 1));
  EXPECT_TRUE(f.host.waitFor(logic_cmd_operateUser, 1));
  EXPECT_TRUE(f.host.waitFor(logic_cmd_faceJoinGroup, 1));
  EXPECT_TRUE(waitUntil([&] { return storedMessage(f, peer, 5151); }));
  EXPECT_EQ(f.logic()->getCacheMgr()->getMyself().info.name, "renamed");
  EXPECT_TRUE(f.waitLogged("服务器推送群成员数目 = 0", 1));
  EXPECT_EQ(f.host.of(logic_cmd_groupMembersRefresh).size(), 0u);
}

TEST(syncLogin, OwnPresenceOnTheSameDeviceLogsOut) {
  loginFlow f;
  EXPECT_EQ(f.login(9).code, 0);
  ASSERT_TRUE(waitSynced(f));
  com::yox::im::ap::PresentBean other;
  other.userID = f.user;
  other.deviceType = 2;
  other.flag = 1;
  worldServer().push(f.user, "notifyPresent", &APNotifyClient::send_notifyPresent, other);
  ASSERT_TRUE(f.host.waitFor(logic_cmd_present, 1));
  EXPECT_EQ(f.state(), enetState_Worker);
  com::yox::im::ap::PresentBean same = other;
  same.deviceType = 1;
  worldServer().push(f.user, "notifyPresent", &APNotifyClient::send_notifyPresent, same);
  ASSERT_TRUE(f.host.waitFor(logic_cmd_present, 2));
  EXPECT_TRUE(waitUntil([&] { return f.state() == enetState_noLogin; }));
  clockOffset::advance(1000);
  req_setMySelf me;
  me.localID = 91;
  resp_commonResult resp;
  EXPECT_GT(sendRequest(f.id, logic_cmd_setMyself, &me, sizeof(me), &resp), 0);
  EXPECT_EQ(resp.code, -1);
  EXPECT_EQ(resp.localID, 91);
}

TEST(syncLogin, ServerErrorLogsInAgain) {
  loginFlow f;
  EXPECT_EQ(f.login(10).code, 0);
  ASSERT_TRUE(waitSynced(f));
  EXPECT_EQ(f.calls("login_im"), 1u);
  // Past the spacing of re-logins.
  clockOffset::advance(31000);
  worldServer().push(f.user, "notifyError", &APNotifyClient::send_notifyError, 1101);
  ASSERT_TRUE(f.waitCalls("login_im", 2));
  ASSERT_TRUE(waitSynced(f, 2));
  EXPECT_EQ(f.state(), enetState_Worker);
  // The engine's own login answers the host with localID 0 (the first
  // answer went back with the synchronous command).
  ASSERT_TRUE(f.host.waitFor(logic_cmd_login, 1));
  EXPECT_EQ(f.host.of(logic_cmd_login).back().localID, 0);
}

// A logout while the synchronisation waits for the server: the logout
// waits for the step under way, the steps after it never run, the files
// close behind it, and the next login synchronises in full.
TEST(syncLogin, LogoutDuringTheSynchronisationStopsItBeforeTheFilesClose) {
  loginFlow f;
  const int64_t peer = worldServer().addAccount(f.login_ + "-peer", kPassword);
  worldServer().addContact(f.user, peer);
  worldServer().script().delay("getBuddy", 600);
  EXPECT_EQ(f.login(11).code, 0);
  ASSERT_TRUE(f.waitCalls("getBuddy", 1));
  EXPECT_EQ(f.logout(), 0);
  EXPECT_EQ(f.state(), enetState_noLogin);
  EXPECT_TRUE(f.waitLogged("update_data stopped: logged out", 1));
  EXPECT_EQ(f.calls("getAllMessageCursors2"), 0u);
  // The "other" worker logs the synchronisation's command once its handler
  // has returned, after the line above.
  EXPECT_TRUE(f.waitLogged("onOther msg = 2", 1));
  EXPECT_EQ(f.logged("onOther msg = 2"), 1u);

  EXPECT_EQ(f.login(12).code, 0);
  ASSERT_TRUE(waitSynced(f, 2));
  EXPECT_EQ(f.calls("getAllMessageCursors2"), 1u);
  EXPECT_EQ(f.state(), enetState_Worker);
}

// Logouts and logins racing the synchronisation at every point of it: each
// command is answered, nothing crashes, and the last login ends synced.
TEST(syncLogin, LogoutsAtAnyPointOfTheSynchronisationAreSafe) {
  loginFlow f;
  const int64_t peer = worldServer().addAccount(f.login_ + "-peer", kPassword);
  worldServer().addContact(f.user, peer);
  for (int round = 0; round < 12; ++round) {
    EXPECT_EQ(f.login(100 + round).code, 0) << round;
    std::this_thread::sleep_for(std::chrono::milliseconds(round * 3));
    EXPECT_EQ(f.logout(), 0) << round;
  }
  EXPECT_EQ(f.login(200).code, 0);
  EXPECT_TRUE(f.waitLoginsDone());
  EXPECT_TRUE(waitUntil([&] { return f.calls("SendEmptyRequest") > 0; }));
  EXPECT_EQ(f.state(), enetState_Worker);
}

}  // namespace
}  // namespace logintest

// Two accounts one after the other on one client of the C interface,
// against the local access server, with a worker held across the end of
// the first session: what was queued for the first user - pushed
// notifications, a host command - reaches neither the next user's host nor
// the next user's files, and the push channel of each new session reports
// itself up once, with nothing of the ended session's listener after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "APNotify.h"
#include "cmd/cmdTable.h"
#include "cmd/recMessage.h"
#include "cmd/recProfile.h"
#include "cmd/recUser.h"
#include "common/workSession.h"
#include "core/IdispatchMgr.h"
#include "core/IlocalData.h"
#include "core/dispatchMgr.h"
#include "core/errCode.h"
#include "core/reponseOutbox.h"
#include "core/sdkClient.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbMessage/dbMessage.h"
#include "dbMgr/dbUser/dbLocalSetting.h"
#include "logic/DataMgr.h"
#include "support/loginWorld.h"
#include "support/waitUntil.h"

namespace logintest {
namespace {

using namespace imsdk;
using com::yox::im::ap::APNotifyClient;
using message = imtest::serviceData::message;

using imtest::waitUntil;

// A second account, signed in on the flow's client in place of the first.
class twoUsers {
 public:
  twoUsers() : next(f.login_ + "next"), nextUser(worldServer().addAccount(next, kPassword)) {}

  // The first account, and the second.
  int signInFirst(long long localID) { return signIn(f.login_, localID); }
  int signInNext(long long localID) { return signIn(next, localID); }

  // One of the worker channels stands still until resumed.
  void hold(const char* channel) { pause(channel, true); }
  void resume(const char* channel) { pause(channel, false); }

  // Waits until the host has received everything posted to it so far (its
  // channel delivers in order: a bare event posted now comes last).
  bool delivered() {
    const size_t fences = f.host.count(logic_cmd_wakeUpfinish);
    f.client->getDispatchMgr()->sendtoReponse(logic_cmd_wakeUpfinish, nullptr, 0, false, 0);
    return f.host.waitFor(logic_cmd_wakeUpfinish, fences + 1);
  }
  // The states of the network (109) the host received, in order.
  std::vector<int> netStates() {
    std::vector<int> states;
    for (const hostEvent& e : f.host.of(logic_cmd_netNotifyer)) states.push_back(e.netState);
    return states;
  }

  loginFlow f;
  const std::string next;
  const int64_t nextUser;

 private:
  int signIn(const std::string& account, long long localID) {
    const size_t polls = f.calls("SendEmptyRequest");
    req_LoginParamBean req = f.request(localID);
    req.user = account;
    const int code = f.login(req).code;
    // Signed in once the synchronisation ended and the channel polls.
    if (code == 0 && (!f.waitCalls("SendEmptyRequest", polls + 1) ||
                      !waitUntil([&] { return !f.logic()->isUpdateData(); })))
      return -1;
    return code;
  }
  void pause(const char* channel, bool on) {
    dispatchMgr* d = static_cast<sdkClient*>(f.client)->dispatcher();
    const int id = d->regMsgchannle(channel, nullptr, nullptr, 0);
    ASSERT_GE(id, 0);
    d->pauseChannel(id, on);
  }
};

// Ids of the conversation with target in the signed-in user's history and
// working set.
std::vector<int64_t> storedIds(loginFlow& f, int64_t target) {
  std::vector<int64_t> ids;
  for (eDataType table : {eMessageBack, eMessage}) {
    std::vector<st_dbMessageBean> rows;
    f.logic()->getCacheMgr()->withStore(
        table, target, [&](DataStore& s) { return s.request(eGetAllDatas, &rows, nullptr); });
    for (const st_dbMessageBean& r : rows) ids.push_back(r.msgID);
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

// The local setting of key in the signed-in user's files ("" when none).
std::string settingOf(loginFlow& f, const std::string& key) {
  std::vector<std::string> keys{key};
  std::vector<st_dbLocalSettingBean> rows;
  f.logic()->getCacheMgr()->withStore(
      eLocalSetting, 0, [&](DataStore& s) { return s.request(eGetDatas, &rows, &keys); });
  return rows.empty() ? std::string() : rows.front().val;
}

// n messages of from to to, stored at the server first (an offline pull
// finds them there), each pushed to to's sessions.
std::vector<int64_t> pushMessages(int64_t from, int64_t to, int n) {
  std::vector<int64_t> ids;
  for (int i = 0; i < n; ++i) {
    message m = worldServer().state().with([&](imtest::serviceData& d) {
      d.addMessage(from, to, "{\"text\":\"queued " + std::to_string(i) + "\"}");
      return d.conversation(from, to)->back();
    });
    worldServer().push(to, "notifySendMessage", &APNotifyClient::send_notifySendMessage, m);
    ids.push_back(m.messageID);
  }
  return ids;
}

TEST(SessionBoundary,
     NotificationsQueuedWhenTheSessionEndsReachNeitherTheNextHostNorItsFiles) {
  twoUsers w;
  loginFlow& f = w.f;
  const int64_t peer = worldServer().addAccount(f.login_ + "peer", kPassword);
  ASSERT_EQ(w.signInFirst(1), 0);
  const int64_t session = f.sessionID();
  imtest::pushHub& hub = worldServer().hub();

  // Thirty messages wait on the held "notify" worker; the server has been
  // told that the client took them all.
  w.hold("notify");
  const std::vector<int64_t> sent = pushMessages(peer, f.user, 30);
  ASSERT_TRUE(waitUntil([&] {
    return hub.lastCursor(session) != 0 && hub.pending(session, hub.lastCursor(session)) == 0;
  }));
  EXPECT_EQ(f.logout(), 0);
  ASSERT_EQ(w.signInNext(2), 0);
  w.resume("notify");

  // Each was run or dropped, and what the host was sent has arrived.
  ASSERT_TRUE(waitUntil([&] {
    return f.logged("onNotify msg = 145") + f.logged("onNotify 145 of an ended session") >=
           sent.size();
  }));
  ASSERT_TRUE(w.delivered());
  EXPECT_EQ(f.logged("onNotify 145 of an ended session"), sent.size());
  EXPECT_EQ(f.host.count(logic_cmd_msgStore), 0u);
  EXPECT_TRUE(storedIds(f, f.user).empty());
  EXPECT_TRUE(storedIds(f, peer).empty());

  // The first user's next login brings them from the server.
  EXPECT_EQ(f.logout(), 0);
  ASSERT_EQ(w.signInFirst(3), 0);
  EXPECT_TRUE(waitUntil([&] { return storedIds(f, peer) == sent; }));
}

// Commands queued on "dataBase" and "other" (their workers stand still)
// when the session ends are answered as cancelled at its end - before the
// next user's login is answered, not when a worker comes to them - once
// each, and the one that would write writes nothing.
TEST(SessionBoundary, CommandsQueuedWhenTheSessionEndsAreAnsweredAtItsEnd) {
  twoUsers w;
  loginFlow& f = w.f;
  ASSERT_EQ(w.signInFirst(1), 0);

  w.hold("dataBase");
  w.hold("other");
  req_localSetting req;
  req.localID = 77;
  req.type = 0;  // insert
  st_localSetting item;
  item.key = "queued";
  item.val = "first user's";
  req.items.push_back(item);
  f.post(logic_cmd_localSetting, req, sizeof(req));
  req_msgGlobalSearch search;
  search.localID = 78;
  search.key = "queued";
  f.post(logic_cmd_msgGlobalSearch, search, sizeof(search));
  ASSERT_TRUE(f.waitLogged("transCmdToDb msg = 108", 1));
  ASSERT_TRUE(f.waitLogged("onRequest msg = 121 start", 1));
  EXPECT_EQ(f.logout(), 0);
  // (Its synchronisation waits for "other".)
  req_LoginParamBean next = f.request(2);
  next.user = w.next;
  ASSERT_EQ(f.login(next).code, 0);
  // Answered by the time the next login was: the host has both.
  ASSERT_TRUE(w.delivered());
  const struct {
    unsigned short cmd;
    long long localID;
  } queued[] = {{logic_cmd_localSetting, 77}, {logic_cmd_msgGlobalSearch, 78}};
  for (const auto& q : queued) {
    SCOPED_TRACE(q.cmd);
    ASSERT_EQ(f.host.count(q.cmd), 1u);
    const hostEvent answer = f.host.of(q.cmd).front();
    EXPECT_EQ(answer.localID, q.localID);
    EXPECT_EQ(answer.code, static_cast<int>(err_sdk_cancle));
  }
  w.resume("dataBase");
  w.resume("other");
  ASSERT_TRUE(w.delivered());
  for (const auto& q : queued) EXPECT_EQ(f.host.count(q.cmd), 1u) << q.cmd;
  EXPECT_EQ(settingOf(f, "queued"), "");
  EXPECT_EQ(f.logged("queued msg = 108 of an ended session"), 1u);
  EXPECT_EQ(f.logged("queued msg = 121 of an ended session"), 1u);

  // Nor did it reach the first user's files.
  EXPECT_EQ(f.logout(), 0);
  ASSERT_EQ(w.signInFirst(3), 0);
  EXPECT_EQ(settingOf(f, "queued"), "");
}

// After a kick-off the same user signs in again, and after a second one
// another user: each session's host hears the push channel up, and of the
// kicked session's listener neither a late "down" nor a reset of the
// request connection follows.
TEST(SessionBoundary, AfterAKickOffTheNextSessionHearsThePushChannelUpAndNothingOfTheOld) {
  twoUsers w;
  loginFlow& f = w.f;
  ASSERT_EQ(w.signInFirst(1), 0);
  ASSERT_TRUE(waitUntil([&] { return w.netStates() == std::vector<int>{0}; }));

  struct round {
    const char* who;
    bool nextUser;
  };
  const round rounds[] = {{"the same user", false}, {"another user", true}};
  long long localID = 2;
  size_t quits = f.logged("notify quit!!!!");
  for (const round& r : rounds) {
    SCOPED_TRACE(r.who);
    const size_t before = w.netStates().size();
    const size_t resets = f.logged("notify quit: the request connection is reset");
    f.client->getDispatchMgr()->sendtoNet(inner_cmd_kickOff, nullptr, 0, false, 0);
    ASSERT_TRUE(waitUntil([&] { return f.state() == enetState_noLogin; }));
    ASSERT_EQ(r.nextUser ? w.signInNext(localID++) : w.signInFirst(localID++), 0);
    // The kicked session's listener has left.
    ASSERT_TRUE(f.waitLogged("notify quit!!!!", ++quits));
    ASSERT_TRUE(waitUntil([&] { return w.netStates().size() >= before + 2; }));
    ASSERT_TRUE(w.delivered());
    const std::vector<int> states = w.netStates();
    EXPECT_EQ(std::vector<int>(states.begin() + before, states.end()),
              (std::vector<int>{-1, 0}));
    EXPECT_EQ(f.logged("notify quit: the request connection is reset"), resets);
  }
}

// A logout cuts the listener's long poll: the host hears the push channel
// down once, and nothing of the listener's end (the cut read is an error
// of no known kind) reads as the channel coming up again.
TEST(SessionBoundary, ALogoutLeavesThePushChannelDown) {
  twoUsers w;
  loginFlow& f = w.f;
  ASSERT_EQ(w.signInFirst(1), 0);
  ASSERT_TRUE(waitUntil([&] { return w.netStates() == std::vector<int>{0}; }));
  const size_t quits = f.logged("notify quit!!!!");
  EXPECT_EQ(f.logout(), 0);
  ASSERT_TRUE(f.waitLogged("notify quit!!!!", quits + 1));
  ASSERT_TRUE(w.delivered());
  EXPECT_EQ(w.netStates(), (std::vector<int>{0, -1}));
}

// An event a worker of the session made under a lock (a "dataBase" or
// "notify" handler's), kept in its outbox while the session ends: it
// never reaches the host after the logout's answer, where it would be
// taken for the next account's.
TEST(SessionBoundary, AnEventOfAnEndedSessionNeverFollowsItsLogoutsAnswer) {
  twoUsers w;
  loginFlow& f = w.f;
  ASSERT_EQ(w.signInFirst(1), 0);
  const int64_t messageID = 777001;
  {
    workSession::scope owner(f.logic()->loginSession());
    reponseOutbox held;
    auto* event = static_cast<resp_msgBean*>(
        static_cast<_sdkcmd_base*>(f.client->getCmdData(logic_cmd_msgStore, false)));
    ASSERT_NE(event, nullptr);
    event->msg.messageID = messageID;
    ASSERT_TRUE(f.logic()->sendResponse(logic_cmd_msgStore, event, false));
    std::thread logout([&] { EXPECT_EQ(f.logout(), 0); });
    logout.join();
  }
  ASSERT_TRUE(w.delivered());
  for (const hostEvent& e : f.host.got())
    EXPECT_FALSE(e.cmd == logic_cmd_msgStore && e.messageID == messageID);
  EXPECT_GE(f.logged("event 39 of an ended session"), 1u);
}

}  // namespace
}  // namespace logintest

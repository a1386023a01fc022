// Synchronous callers and the engine's own records, and what the host hears
// when a session is lost and comes back, through the C interface against
// the local access server with real sign-ins: a waiting caller takes its
// own call's answer and nothing the engine sends on its own (its re-login's
// answer, a follow-up or bound event), whatever localID both carry; a loss
// is told once (109 -1) and a return after its synchronisation (109 0);
// "no network" holds for clients made after it; a push connection that
// closes is no loss; a login queued behind a logout signs in, and nothing of
// the ended session's work follows the logout.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "APNotify.h"
#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recBuddy.h"
#include "cmd/recFile.h"
#include "cmd/recGroup.h"
#include "cmd/recMember.h"
#include "common/clockOffset.h"
#include "core/IPluginSlot.h"
#include "core/SyncHelper.h"
#include "core/errCode.h"
#include "core/holdPlugin.h"
#include "support/callRule.h"
#include "support/loginWorld.h"
#include "support/quietPlugin.h"
#include "support/serviceData.h"
#include "support/waitUntil.h"

namespace callidtest {
namespace {

using namespace imsdk;
using namespace logintest;

const int kCallWaitMs = 10000;

// The types of event 109 told after the first `told`, once the last told
// is 0 again; the engine's clock moves 31 s first, past the spacing of its
// re-login and its channel's check.
std::vector<int> toldUntilUp(loginFlow& f, size_t told) {
  clockOffset::advance(31000);
  const bool up = imtest::waitUntil(
      [&] {
        std::vector<int> all = toldStates(f);
        return all.size() > told && all.back() == 0;
      },
      kCallWaitMs);
  EXPECT_TRUE(up) << "no 109 with type 0 came";
  std::vector<int> all = toldStates(f);
  return std::vector<int>(all.begin() + static_cast<long>(std::min(told, all.size())),
                          all.end());
}

// Holds the client's "net" worker in the plug-ins' stage of command kHold
// until release(): what the "request" worker forwards meanwhile queues
// behind it, in the order it passed the gates.
class netHold : public imtest::quietPlugin {
 public:
  static constexpr unsigned short kHold = 640;

  std::string getName() override { return "netholdtestplugin"; }
  void setPlugSlot(IPluginSlot* slot) override { m_slot = slot; }
  void getCmdRange(st_msgRange& range) override { range = {kHold, kHold}; }
  bool onRequest(unsigned short cmd, void*, unsigned int) override {
    if (cmd != kHold) return false;
    m_slot->sendtoNet(static_cast<short>(kHold), nullptr, 0, false);
    return true;
  }
  bool onNetRequest(unsigned short cmd, void*, unsigned int) override {
    if (cmd != kHold) return false;
    std::unique_lock<std::mutex> g(m_lock);
    m_holding = true;
    m_changed.notify_all();
    // A hang check far above the test's own waits.
    m_changed.wait_for(g, std::chrono::seconds(60), [&] { return m_released; });
    return true;
  }
  // Registers with the client's slot and holds its "net" worker.
  bool hold(IPluginSlot* slot, int id) {
    if (!slot->regPlugin(this) || sendRequest(id, kHold, nullptr, 0, nullptr) <= 0)
      return false;
    std::unique_lock<std::mutex> g(m_lock);
    return m_changed.wait_for(g, std::chrono::seconds(10), [&] { return m_holding; });
  }
  void release() {
    std::lock_guard<std::mutex> g(m_lock);
    m_released = true;
    m_changed.notify_all();
  }

 private:
  IPluginSlot* m_slot = nullptr;
  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_holding = false;
  bool m_released = false;
};

// Two ways the engine comes to sign a lost session in again by itself.
struct lossCase {
  const char* name;
  // Loses the flow's session; the engine's re-login is posted once the
  // "request" worker forwarded n logins to "net".
  void (*lose)(loginFlow& f, networkSwitch& network);
};

const char kToNet[] = ">>>>> transCmdToNet msg = 2,";

const lossCase kLosses[] = {
    {"the network went and came back",
     [](loginFlow&, networkSwitch& network) {
       network.set(0);
       network.set(1);
     }},
    {"the server ended the session",
     [](loginFlow& f, networkSwitch&) {
       ASSERT_EQ(worldServer().push(f.user, "notifyError",
                                    &com::yox::im::ap::APNotifyClient::send_notifyError,
                                    static_cast<int32_t>(1101)),
                 1);
     }},
};

// Another account's synchronous login with localID 0 - every record's
// default - sent right behind the engine's own re-login: the caller gets
// its own answer (err_logined: the re-login signed the session in first),
// never the re-login's answer with the other account's id, which reaches
// the callback as event 2 with localID 0; the caller's refusal does not.
TEST(CallIdentity, ASynchronousLoginNeverTakesTheEnginesReLogin) {
  for (const lossCase& loss : kLosses) {
    SCOPED_TRACE(loss.name);
    netHold holder;
    loginFlow f;
    networkSwitch network(f.id);
    const int64_t bob = worldServer().addAccount(f.login_ + "-bob", kPassword);
    signInAndWaitTold(f, 1);
    ASSERT_TRUE(holder.hold(f.client->getPluginSlot(), f.id));
    const size_t forwarded = f.logged(kToNet);
    const size_t logins = f.host.of(logic_cmd_login).size();
    loss.lose(f, network);
    ASSERT_TRUE(f.waitLogged(kToNet, forwarded + 1, kCallWaitMs));
    req_LoginParamBean req = f.request(0);
    req.user = f.login_ + "-bob";
    resp_LoginResultBean mine;
    std::thread caller([&] { mine = f.login(req); });
    ASSERT_TRUE(f.waitLogged(kToNet, forwarded + 2, kCallWaitMs));
    holder.release();
    caller.join();
    EXPECT_EQ(mine.code, err_logined);
    EXPECT_EQ(mine.localID, 0);
    EXPECT_NE(mine.userid, f.user);
    EXPECT_NE(mine.userid, bob);
    ASSERT_TRUE(f.host.waitFor(logic_cmd_login, logins + 1, kCallWaitMs));
    EXPECT_TRUE(f.waitLoginsDone());
    const std::vector<hostEvent> told = f.host.of(logic_cmd_login);
    ASSERT_EQ(told.size(), logins + 1);
    EXPECT_EQ(told[logins].localID, 0);
    EXPECT_EQ(told[logins].code, 0);
    EXPECT_EQ(f.state(), enetState_Worker);
  }
}

// What the engine sends on its own of a host command's number while a
// synchronous caller of that number waits with the same localID: the
// contact list's bound event (6), a group's member list sent again once
// the server's came (65, another group's), the member list's bound event
// (65). Each reaches the callback; the caller, held in the "request"
// worker meanwhile, then gets the answer of its own call.
struct ownRecordCase {
  const char* name;
  unsigned short cmd;
  int32_t code;        // the engine's record's
  int64_t otherGroup;  // 65: the group the engine's record names
};

const ownRecordCase kOwnRecords[] = {
    {"the contacts' bound event", logic_cmd_buddylist, err_sdk_syncBound, 0},
    {"a second member list", logic_cmd_getGroupMemList, 0, 88001},
    {"the members' bound event", logic_cmd_getGroupMemList, err_sdk_syncBound, 88002},
};

TEST(CallIdentity, TheEnginesOwnRecordsNeverAnswerAWaitingCaller) {
  holdPlugin holder;
  loginFlow f;
  signInAndWaitTold(f, 1);
  ASSERT_TRUE(holder.regAndHold(f.client->getPluginSlot(), f.id));
  const int64_t kGroup = 77001;
  const long long kLocalID = 7;
  struct caller {
    resp_buddyList contacts;
    resp_getGroupMemList members;
    std::thread thread;
  };
  std::vector<caller> callers(sizeof(kOwnRecords) / sizeof(kOwnRecords[0]));
  // Every caller waits behind the held worker, all with one localID.
  for (size_t i = 0; i < callers.size(); i++) {
    const ownRecordCase& c = kOwnRecords[i];
    caller& mine = callers[i];
    static_cast<_sdkrespcmd_base&>(mine.contacts).code = 12345;
    static_cast<_sdkrespcmd_base&>(mine.members).code = 12345;
    const size_t waiting = SyncHelper::instance()->waiting(f.id);
    mine.thread = std::thread([&mine, &f, c] {
      if (c.cmd == logic_cmd_buddylist) {
        EXPECT_GT(sendRequest(f.id, c.cmd, nullptr, 0, &mine.contacts), 0);
        return;
      }
      req_groupCommonData req;
      req.localID = kLocalID;
      req.groupid = kGroup;
      EXPECT_GT(sendRequest(f.id, c.cmd, &req, sizeof(req), &mine.members), 0);
    });
    ASSERT_TRUE(imtest::waitUntil(
        [&] { return SyncHelper::instance()->waiting(f.id) == waiting + 1; }, kCallWaitMs));
  }
  // The engine's own records, sent as its synchronisation sends them: from
  // no command's run, with the callers' localIDs.
  for (const ownRecordCase& c : kOwnRecords) {
    SCOPED_TRACE(c.name);
    const size_t before = f.host.of(c.cmd).size();
    void* record = f.client->getCmdData(c.cmd, false);
    ASSERT_NE(record, nullptr);
    auto* resp = static_cast<_sdkrespcmd_base*>(static_cast<_sdkcmd_base*>(record));
    resp->localID = c.cmd == logic_cmd_buddylist ? 0 : kLocalID;
    resp->setResult(c.code);
    if (c.cmd == logic_cmd_getGroupMemList)
      static_cast<resp_getGroupMemList*>(resp)->groupID = c.otherGroup;
    f.logic()->sendResponse(c.cmd, resp, false);
    EXPECT_TRUE(f.host.waitFor(c.cmd, before + 1, kCallWaitMs));
  }
  holder.release();
  for (size_t i = 0; i < callers.size(); i++) {
    SCOPED_TRACE(kOwnRecords[i].name);
    callers[i].thread.join();
    if (kOwnRecords[i].cmd == logic_cmd_buddylist) {
      EXPECT_EQ(static_cast<_sdkrespcmd_base&>(callers[i].contacts).code, 0);
      EXPECT_EQ(callers[i].contacts.flag, buddy_whole);
    } else {
      EXPECT_EQ(static_cast<_sdkrespcmd_base&>(callers[i].members).code, 0);
      EXPECT_EQ(callers[i].members.groupID, kGroup);
      EXPECT_EQ(callers[i].members.localID, kLocalID);
    }
  }
}

// A synchronous command that the engine hands on to another worker (a
// group's file list goes on to "other" as a copy of its record) is
// answered there, to its caller.
TEST(CallIdentity, ACommandHandedOnIsAnsweredToItsCaller) {
  loginFlow f;
  int64_t club = 0;
  worldServer().state().with(
      [&](imtest::serviceData& d) { club = d.addGroup(f.user, "club", {}); });
  signInAndWaitTold(f, 1);
  // A lost answer would hold the caller for the whole time-out.
  SyncHelper::instance()->setTimeoutMs(kCallWaitMs);
  req_getFileList req;
  req.localID = 3;
  req.targetID = club;
  resp_getFileList mine;
  static_cast<_sdkrespcmd_base&>(mine).code = 12345;
  EXPECT_GT(sendRequest(f.id, logic_cmd_getFileList, &req, sizeof(req), &mine), 0);
  SyncHelper::instance()->setTimeoutMs(SyncHelper::kDefaultTimeoutMs);
  EXPECT_EQ(static_cast<_sdkrespcmd_base&>(mine).code, 0);
  EXPECT_EQ(mine.localID, 3);
  EXPECT_EQ(SyncHelper::instance()->owed(f.id), 0u);
  EXPECT_TRUE(f.host.of(logic_cmd_getFileList).empty());
}

// The server ends the session (its notifyError push): the host hears the
// loss (109 -1), the engine's re-login (2, localID 0, code 0) and, once
// that login's synchronisation is done, the return (109 0) - in that order,
// each once.
TEST(SessionNotices, AServerEndedSessionIsToldLostThenBack) {
  loginFlow f;
  signInAndWaitTold(f, 1);
  const size_t before = f.host.got().size();
  ASSERT_EQ(worldServer().push(f.user, "notifyError",
                               &com::yox::im::ap::APNotifyClient::send_notifyError,
                               static_cast<int32_t>(1101)),
            1);
  const size_t told = toldStates(f).size();
  ASSERT_TRUE(f.host.waitFor(logic_cmd_netNotifyer, told + 2, kCallWaitMs));
  std::vector<std::pair<unsigned short, int>> seen;
  const std::vector<hostEvent> got = f.host.got();
  for (size_t i = before; i < got.size(); i++) {
    if (got[i].cmd == logic_cmd_netNotifyer) seen.push_back({got[i].cmd, got[i].netState});
    if (got[i].cmd == logic_cmd_login) seen.push_back({got[i].cmd, got[i].code});
  }
  const std::vector<std::pair<unsigned short, int>> expected = {
      {logic_cmd_netNotifyer, -1}, {logic_cmd_login, 0}, {logic_cmd_netNotifyer, 0}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(f.host.of(logic_cmd_login).back().localID, 0);
  EXPECT_EQ(f.state(), enetState_Worker);
}

// Ten "no network" notices in a row, each undone at once: one loss, told
// once; the session comes back once the network stays.
TEST(SessionNotices, AFlappingNetworkTellsOneLoss) {
  loginFlow f;
  networkSwitch network(f.id);
  signInAndWaitTold(f, 1);
  const size_t told = toldStates(f).size();
  for (int i = 0; i < 10; i++) {
    network.set(0);
    network.set(1);
  }
  // A re-login the engine's spacing put off comes once its time passed.
  EXPECT_EQ(toldUntilUp(f, told), (std::vector<int>{-1, 0}));
}

// "No network" holds for every client of the process, also one made after
// it: its login is answered -1 and nothing goes to the server.
TEST(SessionNotices, NoNetworkHoldsForAClientMadeAfterIt) {
  loginFlow f;
  networkSwitch network(f.id);
  network.set(0);
  f.restartClient();
  const size_t calls = f.calls("login_im");
  resp_LoginResultBean resp = f.login(3);
  EXPECT_EQ(resp.code, err_net);
  EXPECT_EQ(f.calls("login_im"), calls);
  network.set(1);
  resp = f.login(4);
  EXPECT_EQ(resp.code, 0) << resp.what;
}

// A login queued right behind a logout is no work of the session the
// logout ends: it signs in, answered after the logout.
TEST(SessionNotices, ALoginQueuedBehindALogoutSignsIn) {
  holdPlugin holder;
  loginFlow f;
  signInAndWaitTold(f, 1);
  ASSERT_TRUE(holder.regAndHold(f.client->getPluginSlot(), f.id));
  const size_t logouts = f.host.of(logic_cmd_logout).size();
  clockOffset::advance(1000);
  ASSERT_GT(sendRequest(f.id, logic_cmd_logout, nullptr, 0, nullptr), 0);
  resp_LoginResultBean mine;
  std::thread caller([&] { mine = f.login(2); });
  ASSERT_TRUE(imtest::waitUntil([&] { return SyncHelper::instance()->waiting(f.id) == 1; },
                                kCallWaitMs));
  holder.release();
  caller.join();
  EXPECT_EQ(mine.code, 0) << mine.what;
  EXPECT_EQ(mine.userid, f.user);
  ASSERT_TRUE(f.host.waitFor(logic_cmd_logout, logouts + 1, kCallWaitMs));
  EXPECT_EQ(f.state(), enetState_Worker);
}

// The server closes the push connection while the session stands: the
// host hears the push connection's failure (3), never a loss (-1), which
// would have it sign in again over a standing session (a login then
// answered err_logined); the engine signs nobody in again, and the channel
// is up again (0) once it polls again after its wait.
TEST(SessionNotices, APushConnectionClosedWhileTheSessionStandsIsNoLoss) {
  loginFlow f;
  signInAndWaitTold(f, 1);
  const size_t told = toldStates(f).size();
  const size_t logins = f.host.of(logic_cmd_login).size();
  const size_t errors = f.logged("notify other error");
  // The held poll is answered; the next one finds its connection closed.
  worldServer().script().fault("SendEmptyRequest", imtest::callFault::drop);
  ASSERT_EQ(worldServer().push(f.user, "noticeReply",
                               &com::yox::im::ap::APNotifyClient::send_noticeReply),
            1);
  ASSERT_TRUE(f.waitLogged("notify other error", errors + 1, kCallWaitMs));
  EXPECT_EQ(f.state(), enetState_Worker);
  // The listener polls again after its wait.
  EXPECT_EQ(toldUntilUp(f, told), (std::vector<int>{3, 0}));
  EXPECT_EQ(f.host.of(logic_cmd_login).size(), logins);
  EXPECT_EQ(f.state(), enetState_Worker);
}

// A group's member list that the host's 65 fetches from the server is work
// of the session: once a logout ended the session, nothing of the fetch
// reaches the server (its next page) or the host (the list sent again).
TEST(SessionNotices, AMemberFetchThatOutlivesALogoutEndsWithIt) {
  loginFlow f;
  int64_t club = 0;
  worldServer().state().with(
      [&](imtest::serviceData& d) { club = d.addGroup(f.user, "club", {}); });
  signInAndWaitTold(f, 1);
  // Two pages of members, both changed since the login's synchronisation.
  std::vector<int64_t> members;
  for (int i = 0; i < imtest::serviceData::kMemberPageSize + 10; i++)
    members.push_back(
        worldServer().addAccount(f.login_ + "-m" + std::to_string(i), kPassword));
  worldServer().state().with([&](imtest::serviceData& d) {
    for (int64_t m : members) d.addMember(club, m);
  });
  imtest::callRule held;
  held.times = 1;
  worldServer().script().hold("getGroupMembers", held);
  const size_t pages = f.calls("getGroupMembers");
  req_groupCommonData req;
  req.localID = 9;
  req.groupid = club;
  f.post(logic_cmd_getGroupMemList, req, sizeof(req));
  // The first page's answer is held; the session ends meanwhile.
  ASSERT_TRUE(f.waitCalls("getGroupMembers", pages + 1, kCallWaitMs));
  const unsigned int session = f.logic()->loginSession();
  f.postBare(logic_cmd_logout);
  ASSERT_TRUE(
      imtest::waitUntil([&] { return f.logic()->loginSession() != session; }, kCallWaitMs));
  worldServer().script().letGo();
  ASSERT_TRUE(f.host.waitFor(logic_cmd_logout, 1, kCallWaitMs));
  ASSERT_TRUE(f.waitLogged("update group memeber failed", 1, kCallWaitMs));
  const std::vector<hostEvent> got = f.host.got();
  size_t logout = 0;
  while (got[logout].cmd != logic_cmd_logout) logout++;
  for (size_t i = logout + 1; i < got.size(); i++)
    EXPECT_NE(got[i].cmd, logic_cmd_getGroupMemList);
  EXPECT_EQ(f.calls("getGroupMembers"), pages + 1);
}

}  // namespace
}  // namespace callidtest

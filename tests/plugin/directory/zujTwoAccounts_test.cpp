// Two accounts, one after the other, on one client of the C interface with
// the real libzujplugin.so, against the local access server: once a
// session ends - by a logout or by a kick-off - the plug-in reaches none of
// that user's files, the user's notes take nothing more, and the next user
// never receives the previous user's rooms. One row per way a session
// ends; each row runs its own server on 127.0.0.1. A task message of the
// previous user still queued when the session ends reaches no plug-in, nor
// does an enterprise refresh made in her session.
#include <gtest/gtest.h>

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "ap_types.h"
#include "aphead_types.h"
#include "cmd/cmdTable.h"
#include "cmd/recApp.h"
#include "cmd/recMessage.h"
#include "common/clockOffset.h"
#include "core/IdispatchMgr.h"
#include "core/IlogicMgr.h"
#include "core/InetMgr.h"
#include "core/dispatchMgr.h"
#include "core/errCode.h"
#include "core/innerMsg.h"
#include "core/sdkClient.h"
#include "logic/logicMgr.h"
#include "net/netCmd.h"
#include "plugin/recEnt.h"
#include "plugin/recNote.h"
#include "plugin/recTask.h"
#include "plugin/zujCmd.h"
#include "pluginHost.h"
#include "support/localServer.h"
#include "support/sessionAt.h"

namespace {

using namespace imsdk;
using namespace imsdkzuj;
using pluginhost::hostClient;
using pluginhost::waitUntil;

// One delivery to the host with a record.
struct delivered {
  unsigned short cmd;
  long long localID;
  int code;
};

// Keeps every delivery with a record in order, the room names of every
// room list (11012) that reaches the host, and the codes of the answers to
// added notes (11019).
class roomLists : public imMsgCallBack {
 public:
  int onMsg(unsigned short cmd, void* record, int) override {
    if (record != nullptr) {
      auto* resp = static_cast<_sdkrespcmd_base*>(static_cast<_sdkcmd_base*>(record));
      std::lock_guard<std::mutex> guard(m_lock);
      m_delivered.push_back(delivered{cmd, resp->localID, resp->code});
    }
    if (cmd == zuj_cmd_AddNote && record != nullptr) {
      std::lock_guard<std::mutex> guard(m_lock);
      m_noteCodes.push_back(
          static_cast<_sdkrespcmd_base*>(static_cast<_sdkcmd_base*>(record))->code);
      return 0;
    }
    if (cmd != zuj_cmd_getAllRooms || record == nullptr) return 0;
    auto* rooms = static_cast<resp_getAllRooms*>(static_cast<_sdkcmd_base*>(record));
    std::vector<std::string> names;
    for (const st_room& r : rooms->vtRoom) names.push_back(r.roomName);
    std::lock_guard<std::mutex> guard(m_lock);
    m_lists.push_back(names);
    return 0;
  }
  size_t count() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lists.size();
  }
  std::vector<int> noteCodes() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_noteCodes;
  }
  // The place of the first delivery of cmd with localID among all, or -1.
  int placeOf(unsigned short cmd, long long localID) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (size_t i = 0; i < m_delivered.size(); i++)
      if (m_delivered[i].cmd == cmd && m_delivered[i].localID == localID)
        return static_cast<int>(i);
    return -1;
  }
  // The code of that delivery; it must have come.
  int codeOf(unsigned short cmd, long long localID) {
    const int at = placeOf(cmd, localID);
    EXPECT_GE(at, 0) << cmd << " " << localID;
    std::lock_guard<std::mutex> guard(m_lock);
    return at >= 0 ? m_delivered[static_cast<size_t>(at)].code : 12345;
  }
  // Whether a list from the first-th on named room.
  bool named(size_t first, const std::string& room) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (size_t i = first; i < m_lists.size(); i++)
      for (const std::string& name : m_lists[i])
        if (name == room) return true;
    return false;
  }

 private:
  std::mutex m_lock;
  std::vector<std::vector<std::string>> m_lists;
  std::vector<int> m_noteCodes;
  std::vector<delivered> m_delivered;
};

// The server with two accounts, whose user folders start empty, and one
// client of the C interface.
class twoAccounts {
 public:
  twoAccounts() {
    EXPECT_TRUE(server.start());
    alice = server.addAccount("iso-alice", "secret", "Alice");
    bob = server.addAccount("iso-bob", "secret", "Bob");
    carol = server.addAccount("iso-carol", "secret", "Carol");
    // Ids restart with every server; the root folder is the process's.
    for (int64_t user : {alice, bob})
      pluginhost::removeTree(pluginhost::processRoot() + std::to_string(user));
    session.start();
  }
  ~twoAccounts() {
    session.stop();
    server.stop();
    clockOffset::reset();
  }
  twoAccounts(const twoAccounts&) = delete;
  twoAccounts& operator=(const twoAccounts&) = delete;

  bool login(const std::string& account) { return session.login(account); }
  void logout() { session.logout(); }
  // alice belongs to enterprise ent: its head office, and one colleague in
  // it.
  static const int64_t kHeadOffice = 20;
  void aliceWorksAt(int64_t ent) {
    server.state().with([&](imtest::serviceData& d) {
      d.addEnterprise(ent, "Alice Works");
      d.addOrganisation(ent, kHeadOffice, 0, "Head office");
      d.addEntUser(ent, kHeadOffice, 5101, "Colleague");
      d.joinEnterprise(alice, ent);
    });
  }
  // The client takes its session for lost, as a server's 1101 leaves it
  // (without the re-login that follows): the session is held, its files
  // open, and nobody is signed in.
  void loseSession() { imtest::sessionAt(session.client()->session(), enetState_ReLogin); }
  // A task message (11000) to user to, sent without waiting.
  void postTask(long long localID, int64_t to) {
    req_sendMessage req;
    req.localID = localID;
    req.targetID = to;
    req.messageType = kZujTaskMsgType;
    req.message = "a task";
    req.msgProperties = "{\"isTask\":1}";
    EXPECT_GT(sendRequest(session.id(), zuj_cmd_sendTaskMsg, &req, sizeof(req), nullptr), 0);
  }
  // Waits for the delivery of cmd with localID.
  bool answered(unsigned short cmd, long long localID) {
    return waitUntil([&] { return host.placeOf(cmd, localID) >= 0; });
  }
  // With "dataBase" paused: bob's login posted as login is answered 0,
  // and once "dataBase" runs again the note posted as note in the session
  // before it is answered as cancelled ahead of that login and stored
  // nowhere.
  void noteCancelledBeforeLogin(long long note, long long login) {
    ASSERT_TRUE(answered(logic_cmd_login, login));
    EXPECT_EQ(host.codeOf(logic_cmd_login, login), 0);
    pause("dataBase", false);
    ASSERT_TRUE(session.loginsDone());
    ASSERT_TRUE(answered(zuj_cmd_AddNote, note));
    EXPECT_LT(host.placeOf(zuj_cmd_AddNote, note), host.placeOf(logic_cmd_login, login));
    EXPECT_EQ(host.codeOf(zuj_cmd_AddNote, note), err_sdk_cancle);
    EXPECT_TRUE(noteTitles().empty());
  }
  // The server reports the signed-in user on this kind of device again:
  // the engine ends the session.
  void kickOff(int64_t user) {
    IClient* client = session.client();
    void* record = client->getNetMgr()->getNotifyData(net_notify_Present);
    ASSERT_NE(record, nullptr);
    auto* bean = static_cast<com::yox::im::ap::PresentBean*>(record);
    bean->userID = user;
    bean->deviceType = hostClient::kDeviceType;
    bean->flag = 1;
    innerMsg msg;
    msg.pData = bean;
    msg.len = sizeof(*bean);
    client->getDispatchMgr()->sendtoNotifyer(net_notify_Present, &msg, msg.size(), false, 0);
    EXPECT_TRUE(waitUntil([&] { return client->getNetStat() == enetState_noLogin; }));
  }

  // ---- the plug-in's commands, answered synchronously ----
  template <class Resp>
  Resp ask(unsigned short cmd, _sdkcmd_base* request, int size) {
    return session.ask<Resp>(cmd, request, size);
  }
  int createRoom(const std::string& name) {
    req_createRoom req;
    req.roomName = name;
    return ask<resp_commonResult>(zuj_cmd_createRoom, &req, sizeof(req)).value_i32;
  }
  std::vector<std::string> rooms() {
    std::vector<std::string> names;
    for (const st_room& r : ask<resp_getAllRooms>(zuj_cmd_getAllRooms, nullptr, 0).vtRoom)
      names.push_back(r.roomName);
    return names;
  }
  resp_commonResult addNote(const std::string& title) {
    req_AddNote req;
    req.noteInfo.title = title;
    req.noteInfo.isSet_title = true;
    req.noteInfo.content = "about " + title;
    req.noteInfo.isSet_content = true;
    return ask<resp_commonResult>(zuj_cmd_AddNote, &req, sizeof(req));
  }
  // The note sent without waiting for its answer.
  void postNote(const std::string& title, long long localID = 0) {
    req_AddNote req;
    req.localID = localID;
    req.noteInfo.title = title;
    req.noteInfo.isSet_title = true;
    EXPECT_GT(sendRequest(session.id(), zuj_cmd_AddNote, &req, sizeof(req), nullptr), 0);
  }
  // One of the client's worker channels stands still, or goes on.
  void pause(const char* channel, bool on) {
    dispatchMgr* d = static_cast<sdkClient*>(session.client())->dispatcher();
    const int id = d->regMsgchannle(channel, nullptr, nullptr, 0);
    ASSERT_GE(id, 0);
    d->pauseChannel(id, on);
  }
  // The messages waiting on one of the client's worker channels.
  size_t queuedOn(const char* channel) {
    dispatchMgr* d = static_cast<sdkClient*>(session.client())->dispatcher();
    return d->queued(d->regMsgchannle(channel, nullptr, nullptr, 0));
  }
  // A task message (type 17) for the signed-in user, queued on the
  // "notify" worker as the push listener queues it: stamped with the
  // session now current.
  void queueTask(int64_t messageID, int64_t from) {
    IClient* client = session.client();
    void* record = client->getNetMgr()->getNotifyData(net_notify_msgStore);
    ASSERT_NE(record, nullptr);
    auto* bean = static_cast<com::yox::im::service::MessageStorageBean*>(record);
    bean->messageID = messageID;
    bean->sendUserID = from;
    bean->sendTime = 1000;
    bean->messageType = kZujTaskMsgType;
    bean->message = "a task";
    bean->msgProperties = "{\"isTask\":1,\"isFinish\":0}";
    innerMsg msg;
    msg.pData = bean;
    msg.len = sizeof(*bean);
    msg.session = client->getLogicMgr()->loginSession();
    ASSERT_NE(client->getDispatchMgr()->sendtoNotifyer(net_notify_msgStore, &msg, msg.size(),
                                                       false, 0),
              0);
  }
  // An enterprise refresh (170) of the signed-in user's enterprise, made
  // as the synchronisation after a login makes it.
  void queueRefresh(int64_t enterprise) {
    st_entIDwTS org;
    org.entID = enterprise;
    org.whiteListTS = 0;
    ASSERT_TRUE(
        session.client()->getLogicMgr()->postTask(inner_cmd_initEntOrg, &org, sizeof(org)));
  }
  size_t logged(const std::string& text) { return session.log.count(text); }
  // Returns once every notification queued so far has run (the "notify"
  // worker takes them in order).
  void notifyDrained() {
    session.client()->getDispatchMgr()->sendtoNotifyer(net_cmd_max - 1, nullptr, 0, true, 0);
  }
  // The ids of the tasks the user received, and of those in the history.
  std::vector<int64> taskIds() {
    std::vector<int64> ids;
    for (unsigned short cmd : {zuj_cmd_getReceiveTaskMsgs, zuj_cmd_getHistoryTaskMsgs})
      for (const st_task& t : ask<resp_taskMsgCom>(cmd, nullptr, 0).vtTask)
        ids.push_back(t.msgID);
    return ids;
  }
  resp_getNotes notes() {
    req_getNotes req;
    req.noteOffset = 50;
    return ask<resp_getNotes>(zuj_cmd_getNotes, &req, sizeof(req));
  }
  std::vector<std::string> noteTitles() {
    std::vector<std::string> titles;
    for (const st_baseNoteinfo& n : notes().notes) titles.push_back(n.title);
    return titles;
  }

  imtest::localServer server;
  int64_t alice = 0;
  int64_t bob = 0;
  int64_t carol = 0;  // never signs in here: whom the tasks go to
  roomLists host;
  hostClient session{server, &host};
};

// One way a signed-in user's session ends; endHeld ends it the same way
// while the "notify" worker is held (a kick-off then comes straight from
// the "net" worker, as the presence handler sends it); post queues the end
// on the "net" worker and returns.
struct sessionEnd {
  const char* name;
  void (*end)(twoAccounts& w, int64_t user);
  void (*endHeld)(twoAccounts& w);
  void (*post)(twoAccounts& w);
};

const sessionEnd kSessionEnds[] = {
    {"Logout", [](twoAccounts& w, int64_t) { w.logout(); }, [](twoAccounts& w) { w.logout(); },
     [](twoAccounts& w) {
       clockOffset::advance(1000);
       EXPECT_GT(sendRequest(w.session.id(), logic_cmd_logout, nullptr, 0, nullptr), 0);
     }},
    {"KickOff", [](twoAccounts& w, int64_t user) { w.kickOff(user); },
     [](twoAccounts& w) {
       IClient* client = w.session.client();
       client->getDispatchMgr()->sendtoNet(inner_cmd_kickOff, nullptr, 0, false, 0);
       EXPECT_TRUE(waitUntil([&] { return client->getNetStat() == enetState_noLogin; }));
     },
     [](twoAccounts& w) {
       w.session.client()->getDispatchMgr()->sendtoNet(inner_cmd_kickOff, nullptr, 0, false,
                                                       0);
     }},
};

const sessionEnd& kKickOff = kSessionEnds[1];

void PrintTo(const sessionEnd& s, std::ostream* os) { *os << s.name; }

class ZujTwoAccounts : public ::testing::TestWithParam<sessionEnd> {};

}  // namespace

TEST_P(ZujTwoAccounts, TheNextUserNeverReachesThePreviousUsersFiles) {
  const sessionEnd& how = GetParam();
  twoAccounts w;
  ASSERT_TRUE(w.login("iso-alice"));
  ASSERT_GT(w.createRoom("alice's room"), 0);
  ASSERT_EQ(w.addNote("alice's note").code, 0);
  ASSERT_EQ(w.rooms(), std::vector<std::string>{"alice's room"});

  how.end(w, w.alice);
  // Nothing of alice's is read or written any more.
  EXPECT_NE(w.addNote("after the end").code, 0);
  resp_getNotes none = w.notes();
  EXPECT_NE(none.code, 0);
  EXPECT_TRUE(none.notes.empty());
  EXPECT_TRUE(w.rooms().empty());

  // The same user again: her files, as she left them.
  size_t before = w.host.count();
  ASSERT_TRUE(w.login("iso-alice"));
  EXPECT_TRUE(w.host.named(before, "alice's room"));
  EXPECT_EQ(w.noteTitles(), std::vector<std::string>{"alice's note"});
  EXPECT_EQ(w.rooms(), std::vector<std::string>{"alice's room"});

  // The next user: no list he receives names alice's room.
  how.end(w, w.alice);
  before = w.host.count();
  ASSERT_TRUE(w.login("iso-bob"));
  EXPECT_GT(w.host.count(), before);  // his own list arrived
  EXPECT_FALSE(w.host.named(before, "alice's room"));
  EXPECT_TRUE(w.rooms().empty());
  EXPECT_TRUE(w.noteTitles().empty());
  ASSERT_EQ(w.notes().code, 0);
  EXPECT_FALSE(w.host.named(before, "alice's room"));
}

// A note sent in alice's session and still queued on the "dataBase" worker
// when her session ends is answered with a failure by the end itself,
// before bob's login is answered, and lands in nobody's notes.
TEST_P(ZujTwoAccounts, ACommandQueuedWhenTheSessionEndsIsRefused) {
  const sessionEnd& how = GetParam();
  twoAccounts w;
  ASSERT_TRUE(w.login("iso-alice"));
  w.pause("dataBase", true);
  w.postNote("queued", 61);
  // The "request" stage has passed it on: nothing else goes to "dataBase".
  ASSERT_TRUE(waitUntil([&] { return w.queuedOn("dataBase") >= 1; }));
  how.end(w, w.alice);
  w.session.postLogin("iso-bob", 62);
  ASSERT_NO_FATAL_FAILURE(w.noteCancelledBeforeLogin(61, 62));
  EXPECT_EQ(w.host.noteCodes(), std::vector<int>{static_cast<int>(err_sdk_cancle)});
  how.end(w, w.bob);
  ASSERT_TRUE(w.login("iso-alice"));
  EXPECT_TRUE(w.noteTitles().empty());
}

// An enterprise query, which runs on "net", queued there behind the end of
// alice's session, is answered as cancelled, as a "dataBase" command is,
// and asks the server nothing.
TEST_P(ZujTwoAccounts, ANetCommandQueuedBehindTheSessionsEndIsRefused) {
  const sessionEnd& how = GetParam();
  twoAccounts w;
  w.aliceWorksAt(7101);
  ASSERT_TRUE(w.login("iso-alice"));
  ASSERT_TRUE(waitUntil([&] { return w.logged("orgAndEntuser: directory refreshed") >= 1; }));
  const size_t fetches = w.server.log().count("get_visible_org_users");

  w.pause("net", true);
  how.post(w);
  req_getVisibleOrgUsers query;
  query.localID = 63;
  query.orgID = twoAccounts::kHeadOffice;
  EXPECT_GT(
      sendRequest(w.session.id(), zuj_cmd_getVisibleOrgUsers, &query, sizeof(query), nullptr),
      0);
  // Both wait on "net", the end first.
  ASSERT_TRUE(waitUntil([&] { return w.queuedOn("net") >= 2; }));
  w.pause("net", false);

  ASSERT_TRUE(w.answered(zuj_cmd_getVisibleOrgUsers, 63));
  EXPECT_EQ(w.host.codeOf(zuj_cmd_getVisibleOrgUsers, 63), err_sdk_cancle);
  EXPECT_EQ(w.server.log().count("get_visible_org_users"), fetches);
}

// A task message pushed to alice and still queued on the "notify" worker
// when her session ends and bob's begins is seen by no plug-in: it lands
// in nobody's task list.
TEST_P(ZujTwoAccounts, ATaskMessageQueuedWhenTheSessionEndsReachesNoTaskList) {
  const sessionEnd& how = GetParam();
  twoAccounts w;
  ASSERT_TRUE(w.login("iso-alice"));
  w.pause("notify", true);
  w.queueTask(7701, w.bob);
  how.endHeld(w);
  ASSERT_TRUE(w.login("iso-bob"));
  w.pause("notify", false);
  w.notifyDrained();

  EXPECT_TRUE(w.taskIds().empty());
  how.end(w, w.bob);
  ASSERT_TRUE(w.login("iso-alice"));
  EXPECT_TRUE(w.taskIds().empty());
}

// alice's enterprise refresh, still queued on the "other" worker when her
// session ends and bob's begins, is dropped before any plug-in sees it:
// nothing of her enterprise is fetched for bob or stored in his files.
TEST_P(ZujTwoAccounts, AnEnterpriseRefreshQueuedWhenTheSessionEndsLoadsNothingForTheNext) {
  const sessionEnd& how = GetParam();
  const int64_t kEnt = 7101;
  twoAccounts w;
  w.aliceWorksAt(kEnt);
  ASSERT_TRUE(w.login("iso-alice"));
  const std::string refreshed = "orgAndEntuser: directory refreshed";
  ASSERT_TRUE(waitUntil([&] { return w.logged(refreshed) >= 1; }));

  w.pause("other", true);
  w.queueRefresh(kEnt);
  how.end(w, w.alice);
  const size_t fetches = w.server.log().count("get_visible_org_users");
  const size_t aliceRefreshes = w.logged("from server entID = 7101");
  ASSERT_TRUE(w.login("iso-bob"));
  w.pause("other", false);

  // Dropped, or (as it was) run for bob to its end.
  ASSERT_TRUE(waitUntil([&] {
    return w.logged("onOther 170 of an ended session") >= 1 || w.logged(refreshed) >= 2;
  }));
  EXPECT_EQ(w.logged("onOther 170 of an ended session"), 1u);
  EXPECT_EQ(w.logged("from server entID = 7101"), aliceRefreshes);
  EXPECT_EQ(w.server.log().count("get_visible_org_users"), fetches);
  EXPECT_TRUE(w.ask<resp_getEnterpriseListByUser>(zuj_cmd_getEnterpriseListByUser, nullptr, 0)
                  .vtEntpriseInfo.empty());
}

INSTANTIATE_TEST_SUITE_P(SessionEnds, ZujTwoAccounts, ::testing::ValuesIn(kSessionEnds),
                         [](const ::testing::TestParamInfo<sessionEnd>& info) {
                           return std::string(info.param.name);
                         });

// A note still on the "request" channel when a kick-off ends alice's
// session (an end that does not pass that channel) is answered as
// cancelled before bob's login, which the host sent after it, and lands in
// nobody's notes.
TEST(ZujKickOff, ANoteStillOnTheRequestChannelIsAnsweredBeforeTheNextLogin) {
  twoAccounts w;
  ASSERT_TRUE(w.login("iso-alice"));
  w.pause("dataBase", true);
  w.pause("request", true);
  w.postNote("queued", 64);
  kKickOff.endHeld(w);
  w.session.postLogin("iso-bob", 65);
  w.pause("request", false);
  w.noteCancelledBeforeLogin(64, 65);
}

// ---- a session lost, then a login -------------------------------------------------

// How alice's session stands when she sends a task that reaches "net"
// behind bob's login, and what the task is answered: lost, it is
// cancelled with the session that bob's login ends; signed out, it is
// refused as sent signed out.
struct taskBeforeALogin {
  const char* name;
  void (*leave)(twoAccounts& w);
  int code;
};

const taskBeforeALogin kTasksBeforeALogin[] = {
    {"Lost", [](twoAccounts& w) { w.loseSession(); }, static_cast<int>(err_sdk_cancle)},
    {"SignedOut", [](twoAccounts& w) { w.logout(); }, kZujNotDone},
};

void PrintTo(const taskBeforeALogin& t, std::ostream* os) { *os << t.name; }

class ZujTaskBeforeALogin : public ::testing::TestWithParam<taskBeforeALogin> {};

// The task is answered before bob's login is, and never sent, least of
// all from bob's account.
TEST_P(ZujTaskBeforeALogin, IsNeverSentAsTheNextAccount) {
  const taskBeforeALogin& row = GetParam();
  twoAccounts w;
  ASSERT_TRUE(w.login("iso-alice"));
  row.leave(w);
  const size_t sends = w.server.log().count("sendMessage");
  w.pause("net", true);
  w.pause("dataBase", true);
  w.postTask(71, w.carol);
  w.session.postLogin("iso-bob", 72);
  w.pause("dataBase", false);
  // The task has run on "dataBase" (handed on to "net", behind bob's
  // login, or refused there).
  ASSERT_TRUE(waitUntil([&] { return w.logged("zuj_db_sendTaskMsg===>END") >= 1; }));
  w.pause("net", false);

  ASSERT_TRUE(w.answered(logic_cmd_login, 72));
  EXPECT_EQ(w.host.codeOf(logic_cmd_login, 72), 0);
  ASSERT_TRUE(w.answered(logic_cmd_sendMessage, 71));
  EXPECT_EQ(w.host.codeOf(logic_cmd_sendMessage, 71), row.code);
  EXPECT_LT(w.host.placeOf(logic_cmd_sendMessage, 71), w.host.placeOf(logic_cmd_login, 72));
  ASSERT_TRUE(w.session.loginsDone());
  EXPECT_EQ(w.server.log().count("sendMessage"), sends);
}

INSTANTIATE_TEST_SUITE_P(AliceIs, ZujTaskBeforeALogin, ::testing::ValuesIn(kTasksBeforeALogin),
                         [](const ::testing::TestParamInfo<taskBeforeALogin>& info) {
                           return std::string(info.param.name);
                         });

// Bob signs in over alice's lost session: no room list he receives names
// alice's room.
TEST(ZujLostSession, TheNextAccountNeverReceivesThePreviousUsersRooms) {
  twoAccounts w;
  ASSERT_TRUE(w.login("iso-alice"));
  ASSERT_GT(w.createRoom("alice's room"), 0);
  w.loseSession();
  const size_t before = w.host.count();
  ASSERT_TRUE(w.login("iso-bob"));
  EXPECT_GT(w.host.count(), before);  // his own list arrived
  EXPECT_FALSE(w.host.named(before, "alice's room"));
  EXPECT_TRUE(w.rooms().empty());
  EXPECT_FALSE(w.host.named(before, "alice's room"));
}

// Bob's login over alice's lost session is refused: the client is signed
// out, so the plug-in answers as signed out, shows nothing of alice's and
// writes nothing into her files, and alice's folder is free for her login
// on a second client.
TEST(ZujLostSession, ARefusedLoginEndsTheLostSession) {
  twoAccounts w;
  ASSERT_TRUE(w.login("iso-alice"));
  ASSERT_GT(w.createRoom("alice's room"), 0);
  ASSERT_EQ(w.addNote("alice's note").code, 0);
  w.loseSession();
  const size_t before = w.host.count();
  w.server.script().code("login_im", 1301);
  EXPECT_EQ(w.session.loginCode("iso-bob"), 1301);

  resp_getAllRooms rooms = w.ask<resp_getAllRooms>(zuj_cmd_getAllRooms, nullptr, 0);
  EXPECT_EQ(rooms.code, kZujNotDone);
  EXPECT_TRUE(rooms.vtRoom.empty());
  EXPECT_EQ(w.notes().code, kZujNotDone);
  EXPECT_EQ(w.addNote("after the refusal").code, kZujNotDone);
  EXPECT_FALSE(w.host.named(before, "alice's room"));

  roomLists otherHost;
  hostClient second(w.server, &otherHost);
  second.start();
  ASSERT_TRUE(second.login("iso-alice"));
  req_getNotes req;
  req.noteOffset = 50;
  resp_getNotes notes = second.ask<resp_getNotes>(zuj_cmd_getNotes, &req, sizeof(req));
  ASSERT_EQ(notes.code, 0);
  ASSERT_EQ(notes.notes.size(), 1u);
  EXPECT_EQ(notes.notes[0].title, "alice's note");
  second.stop();
}

// Two accounts, one after the other, on one client of the C interface with
// the real libzujplugin.so, against the local access server: once a
// session ends - by a logout or by a kick-off - the plug-in reaches none of
// that user's files, the user's notes take nothing more, and the next user
// never receives the previous user's rooms. One row per way a session
// ends; each row runs its own server on 127.0.0.1.
#include <gtest/gtest.h>

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "ap_types.h"
#include "cmd/cmdTable.h"
#include "common/clockOffset.h"
#include "core/IdispatchMgr.h"
#include "core/InetMgr.h"
#include "core/dispatchMgr.h"
#include "core/errCode.h"
#include "core/innerMsg.h"
#include "core/sdkClient.h"
#include "net/netCmd.h"
#include "plugin/recNote.h"
#include "plugin/recTask.h"
#include "plugin/zujCmd.h"
#include "pluginHost.h"
#include "support/localServer.h"

namespace {

using namespace imsdk;
using namespace imsdkzuj;
using pluginhost::hostClient;
using pluginhost::waitUntil;

// Keeps the room names of every room list (11012) that reaches the host,
// and the codes of the answers to added notes (11019).
class roomLists : public imMsgCallBack {
 public:
  int onMsg(unsigned short cmd, void* record, int) override {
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
};

// The server with two accounts, whose user folders start empty, and one
// client of the C interface.
class twoAccounts {
 public:
  twoAccounts() {
    EXPECT_TRUE(server.start());
    alice = server.addAccount("iso-alice", "secret", "Alice");
    bob = server.addAccount("iso-bob", "secret", "Bob");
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
  void postNote(const std::string& title) {
    req_AddNote req;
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
  roomLists host;
  hostClient session{server, &host};
};

// One way a signed-in user's session ends.
struct sessionEnd {
  const char* name;
  void (*end)(twoAccounts& w, int64_t user);
};

const sessionEnd kSessionEnds[] = {
    {"Logout", [](twoAccounts& w, int64_t) { w.logout(); }},
    {"KickOff", [](twoAccounts& w, int64_t user) { w.kickOff(user); }},
};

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
// when her session ends and bob's begins is answered with a failure and
// lands in nobody's notes.
TEST_P(ZujTwoAccounts, ACommandQueuedWhenTheSessionEndsIsRefused) {
  const sessionEnd& how = GetParam();
  twoAccounts w;
  ASSERT_TRUE(w.login("iso-alice"));
  w.pause("dataBase", true);
  w.postNote("queued");
  how.end(w, w.alice);
  ASSERT_TRUE(w.login("iso-bob"));
  w.pause("dataBase", false);

  ASSERT_TRUE(waitUntil([&] { return !w.host.noteCodes().empty(); }));
  EXPECT_EQ(w.host.noteCodes(), std::vector<int>{static_cast<int>(err_sdk_cancle)});
  EXPECT_TRUE(w.noteTitles().empty());
  how.end(w, w.bob);
  ASSERT_TRUE(w.login("iso-alice"));
  EXPECT_TRUE(w.noteTitles().empty());
}

INSTANTIATE_TEST_SUITE_P(SessionEnds, ZujTwoAccounts, ::testing::ValuesIn(kSessionEnds),
                         [](const ::testing::TestParamInfo<sessionEnd>& info) {
                           return std::string(info.param.name);
                         });

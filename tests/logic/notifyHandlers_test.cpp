// The notification handlers with real stores and caches: each notification
// is handed to onNotify as the "notify" channel would, and the host event,
// the rows and the caches it changed are read back.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "ap_types.h"
#include "apnotify_types.h"
#include "cmd/groupWord.h"
#include "cmd/recApp.h"
#include "cmd/recBuddy.h"
#include "cmd/recGroup.h"
#include "cmd/recMember.h"
#include "cmd/recMessage.h"
#include "cmd/recProfile.h"
#include "cmd/recSysMsg.h"
#include "common/clockOffset.h"
#include "dbMgr/dbGroupMember/dbGroupMember.h"
#include "dbMgr/dbMsghelper/dbMsghelper.h"
#include "dbMgr/dbSysMsg/dbSysMsg.h"
#include "featureFixture.h"
#include "groupLogic/groupLogic.h"
#include "logic/testAccounts.h"
#include "net/netCmd.h"
#include "support/sessionAt.h"

namespace logictest {
namespace {

namespace ap = ::com::yox::im::ap;
namespace svc = ::com::yox::im::service;

// A further member beside kPeer, so that a test can tell the row a push changed from the row it
// had to leave alone.
const int64 kOther = 100003;

// Fixture for the notification tests. notify() drives the handler, events() and answered() read
// what the host was told, and members() reads a group's rows back from its store. addMember() and
// addGroup() put in place what a push is going to change. SetUp makes kUser, named "me", the
// account in the cache.
class notifyHandlers : public featureFixture {
 protected:
  void SetUp() override {
    featureFixture::SetUp();
    // events() reads client.kept, so the client has to keep the records it is handed from the
    // start of the test.
    client.keepRecords = true;
    st_userBean me;
    me.info.userid = kUser;
    me.info.isSet_userid = true;
    me.info._set_name("me");
    cache()->setMyself(me, 1);
  }

  // Hands record to the "notify" entry as notification type, then runs
  // the tasks it posted, as the worker would after it.
  template <class Rec>
  int notify(unsigned short type, Rec& record) {
    // The message carries the address of the caller's record, so the record has to live until
    // notify() returns. That is why each test holds it in a local variable.
    innerMsg msg;
    msg.pData = &record;
    msg.len = sizeof(record);
    // The result is taken before the posted tasks run, so it is the handler's own: 1 for a record
    // it acted on, 0 for one it passed over, as the tests of ignored records expect.
    const int done = logic()->onNotify(type, &msg, msg.size(), false);
    client.runPosted();
    return done;
  }

  // The records of cmd that reached the host.
  template <class T>
  std::vector<T*> events(unsigned short cmd) {
    // The cast goes by way of _sdkcmd_base and is not checked at run time, so T must be the record
    // type that belongs to cmd. The pointers still belong to the client, and a test that loops
    // calls clearAnswers() first in each round so that the records of the round before are not
    // counted again.
    std::vector<T*> out;
    for (auto& k : client.kept)
      if (k.first == cmd) out.push_back(static_cast<T*>(static_cast<_sdkcmd_base*>(k.second)));
    return out;
  }
  // Counts answers by command alone, without needing their record type. The tests use it to show
  // that the host was told nothing.
  size_t answered(unsigned short cmd) {
    size_t n = 0;
    for (const answer& a : client.got())
      if (a.cmd == cmd) n++;
    return n;
  }

  // Reads through the store of this one group, not through the host's event, so a test can compare
  // what was told with what was written.
  std::vector<st_dbGroupMemberBean> members(int64 groupID) {
    std::vector<st_dbGroupMemberBean> rows;
    storeOf(eGroupMember, groupID)->request(eGetAllDatas, &rows, nullptr);
    return rows;
  }
  // Type 1 is the group's owner and 3 an ordinary member: the transfer test expects 1 for the new
  // owner and 3 for everybody else. The name is made from the id, so two rows cannot be mistaken
  // for each other.
  void addMember(int64 groupID, int64 userID, int8 type) {
    st_dbGroupMemberBean row;
    row.groupID = groupID;
    row.memberID = userID;
    row.memberName = "m" + std::to_string(userID);
    row.memberType = type;
    std::vector<st_dbGroupMemberBean> rows{row};
    storeOf(eGroupMember, groupID)->request(eInsertDatas, &rows, nullptr);
  }
  // The icon is a full URL on purpose. The cache holds it whole while the host is shown just the
  // file name, here "old.png".
  void addGroup(int64 groupID, int64 owner) {
    st_dbGroupBean g;
    g.groupID = groupID;
    g.groupName = "team";
    g.createrID = owner;
    g.groupIcon = "http://img/old.png";
    cache()->setGroup(g);
  }
};

// ---- 145 ----------------------------------------------------------------------

svc::MessageStorageBean message(int64 from, int64 to, int64 id) {
  // Only the ids differ between the messages of these tests. The handler has to work out the
  // conversation from the sender and the receiver, as the record does not name it.
  svc::MessageStorageBean m;
  m.sendUserID = from;
  m.receTargetID = to;
  // In milliseconds this is 14 November 2023, 22:13:20 UTC, far enough from New Year for the
  // stored year to be 2023 in every time zone.
  m.sendTime = 1700000000000LL;
  // The generated setter marks an optional field as present besides storing its value. A plain
  // assignment leaves that mark alone, so use the setter wherever a handler has to see that a
  // field was carried.
  m.__set_message("hello");
  m.messageType = 2;
  m.messageID = id;
  m.format = "txt";
  return m;
}

// A conversation is named after the other side: the group for a group message, the sender for a
// message to the user, and the receiver for the user's own message sent from another device. The
// event and the stored row must agree on it.
TEST_F(notifyHandlers, MessageGoesToItsConversationAndTheHostFirst) {
  struct row {
    const char* name;
    int64 from, to, target;
  };
  const row rows[] = {
      {"group message", kPeer, kGroup, kGroup},
      {"from a peer to me", kPeer, kUser, kPeer},
      {"mine from another device", kUser, kPeer, kPeer},
  };
  // The ids run 11, 12, 13. The last two messages share kPeer's conversation, so the newest row
  // there must change from 12 to 13; a repeated id would let the third case pass on the second
  // one's row.
  int64 id = 10;
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    client.clearAnswers();
    svc::MessageStorageBean m = message(r.from, r.to, ++id);
    EXPECT_EQ(notify(net_notify_msgStore, m), 1);
    auto got = events<resp_msgBean>(logic_cmd_msgStore);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->msg.targetID, r.target);
    EXPECT_EQ(got[0]->msg.messageID, id);
    EXPECT_EQ(got[0]->msg.message, "hello");
    st_dbMessageBean stored;
    // Read from the store of the expected conversation, so a message filed under the wrong side is
    // missed here even if the event named the right one.
    ASSERT_TRUE(storeOf(eMessage, r.target)->request(eGetLastMsg, &stored, nullptr));
    EXPECT_EQ(stored.msgID, id);
    EXPECT_EQ(stored.targetID, r.target);
    EXPECT_EQ(stored.y, 2023);
  }
}

TEST_F(notifyHandlers, MentionOfEverybodySetsTheMentionMark) {
  svc::MessageStorageBean m = message(kPeer, kGroup, 50);
  // The user id -1 stands for everybody, so the mention counts for this user although kUser is not
  // in the list.
  m.__set_relatedUsers({-1});
  notify(net_notify_msgStore, m);
  st_dbMsgHelper marks;
  ASSERT_TRUE(onFiles([&] { return dbMsghelper(cache()->getDbUtils()).get(kGroup, marks); }));
  // The mark holds the id of the message that made the mention, 50, and is kept under the group's
  // id.
  EXPECT_EQ(marks.lastAtMsgID, 50);
}

// The host hears of the message once it is stored, when the
// synchronisation ends.
TEST_F(notifyHandlers, MessageDuringTheSynchronisationIsOnlyBuffered) {
  // From here to endUpdate the state counts as synchronising, which sends the handler down its
  // buffering path.
  imtest::syncBegins(logic()->state());
  svc::MessageStorageBean m = message(kPeer, kUser, 60);
  notify(net_notify_msgStore, m);
  // Both checks are needed: no event and a buffer count of 1 together show that the message is
  // held back, not told early and not lost.
  EXPECT_EQ(events<resp_msgBean>(logic_cmd_msgStore).size(), 0u);
  EXPECT_EQ(cache()->tmpMsgCount(), 1u);
  // endUpdate is given the sign-in it ends, here the current one. It has to empty the buffer,
  // write the row and tell the host, which the next checks take in turn.
  logic()->endUpdate(logic()->state().now().signIn);
  EXPECT_EQ(cache()->tmpMsgCount(), 0u);
  EXPECT_EQ(events<resp_msgBean>(logic_cmd_msgStore).size(), 1u);
  st_dbMessageBean stored;
  ASSERT_TRUE(storeOf(eMessage, kPeer)->request(eGetLastMsg, &stored, nullptr));
  EXPECT_EQ(stored.msgID, 60);
}

// Here the user data is closed while the message is still in the buffer, and the end of the
// synchronisation comes after that. The message must reach the file all the same.
TEST_F(notifyHandlers, MessageBufferedDuringTheSynchronisationIsStoredBeforeLogout) {
  imtest::syncBegins(logic()->state());
  svc::MessageStorageBean m = message(kPeer, kUser, 61);
  notify(net_notify_msgStore, m);
  // This has to come before endUpdate. The other way round the buffer would already be empty at
  // closing, and the test would repeat the one before it.
  logic()->closeUserData();
  logic()->endUpdate(logic()->state().now().signIn);
  // The data is opened again so that the row can be asked for. Finding id 61 then shows that it
  // was written and did not just stay in memory.
  ASSERT_TRUE(logic()->openUserData());
  st_dbMessageBean stored;
  ASSERT_TRUE(storeOf(eMessage, kPeer)->request(eGetLastMsg, &stored, nullptr));
  EXPECT_EQ(stored.msgID, 61);
}

// ---- 147, 148, 152, 153 ------------------------------------------------------------

TEST_F(notifyHandlers, SystemMessagesOfEveryKindReachHostAndStore) {
  svc::SmallUserBean peer;
  peer.name = "peer";
  peer.userID = kPeer;
  peer.portraitURL = "http://img/a/peer.png";

  // The four records have ids 1 to 4 and times 100 to 400, so a field copied from the wrong record
  // shows up as a wrong number.
  ap::BuddyReqVerifyboxBean req;
  req.brb.reqVerifyboxID = 1;
  req.brb.reqUserBean = peer;
  req.brb.requestTime = 100;
  req.brb.requestType = 2;
  ap::BuddyRespVerifyboxBean resp;
  resp.brb.respVerifyboxID = 2;
  resp.brb.respUserBean = peer;
  resp.brb.isAgree = 1;
  resp.brb.responseTime = 200;
  // A reason is given although isAgree is 1. It must still arrive as addInfo, so the text is
  // passed on whatever the answer was.
  resp.brb.refuseReason = "no";
  ap::GroupReqBean greq;
  greq.grq.__set_reqID(3);
  greq.grq.reqUserID = kPeer;
  greq.grq.groupID = kGroup;
  greq.grq.__set_verifyInfo("let me in");
  greq.grq.reqType = 1;
  greq.grq.__set_reqTime(300);
  greq.grq.__set_userBean(peer);
  // Of the four records only this one is given a group name, which the last check of the test
  // looks for in the third event.
  svc::GroupInfo gi;
  gi.__set_groupName("team");
  greq.grq.__set_groupInfo(gi);
  ap::GroupRespBean gresp;
  gresp.grp.__set_respID(4);
  gresp.grp.reqUserID = kPeer;
  gresp.grp.__set_groupID(kGroup);
  gresp.grp.respResult = 1;
  gresp.grp.__set_respTime(400);
  gresp.grp.__set_userBean(peer);

  notify(net_notify_buddyreqVerBox, req);
  notify(net_notify_respBuddy, resp);
  notify(net_notify_reqGroup, greq);
  notify(net_notify_respGroup, gresp);

  // The events are compared by position, so they must come in the order of the four calls above.
  // The size is asserted first because the loop below indexes up to 3.
  auto got = events<resp_SysMsg>(logic_cmd_lastSysMsg);
  ASSERT_EQ(got.size(), 4u);
  struct expect {
    int64 msgID;
    int32 type;
    int64 groupID;
    int32 isResponse;
    int32 opType;
    int32 subType;
    const char* addInfo;
  };
  // The message type follows the kind of notification: 1 buddy request, 2 buddy answer, 3 group
  // request, 4 group answer. Requests pass their own request type on as subType (2 and 1 here) and
  // have isResponse 0. The two answers, both with result 1, give isResponse 2 and opType 1. The
  // buddy records have no group, so theirs is 0.
  const expect rows[] = {{1, 1, 0, 0, 0, 2, ""},
                         {2, 2, 0, 2, 1, 0, "no"},
                         {3, 3, kGroup, 0, 0, 1, "let me in"},
                         {4, 4, kGroup, 2, 1, 0, ""}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i]->msgID, rows[i].msgID);
    EXPECT_EQ(got[i]->msgType, rows[i].type);
    EXPECT_EQ(got[i]->userID, kPeer);
    EXPECT_EQ(got[i]->groupID, rows[i].groupID);
    EXPECT_EQ(got[i]->isResponse, rows[i].isResponse);
    EXPECT_EQ(got[i]->opType, rows[i].opType);
    EXPECT_EQ(got[i]->subType, rows[i].subType);
    EXPECT_EQ(got[i]->addInfo, rows[i].addInfo);
    EXPECT_EQ(got[i]->isRead, 0);
    // The host gets the file name alone, while the row checked below keeps the full URL, from
    // which the image can still be fetched.
    EXPECT_EQ(got[i]->portraitUrl, "peer.png");
    st_dbSysMsgBean row;
    // A system message is found by its id and type together, in this order.
    std::vector<int64> key{rows[i].msgID, rows[i].type};
    ASSERT_TRUE(storeOf(eSysMsg, 0)->request(eGetData, &row, &key));
    EXPECT_EQ(row.msgID, rows[i].msgID);
    EXPECT_EQ(row.portraitUrl, "http://img/a/peer.png");
  }
  EXPECT_EQ(got[2]->groupName, "team");
}

// ---- 150, 151 ---------------------------------------------------------------------

TEST_F(notifyHandlers, BuddyChangeUpdatesCacheAndEventCarriesTheRest) {
  // The cached buddy has a name, a sign and an avatar. The push below carries a remark, a portrait
  // and a status, so the two overlap in the avatar alone.
  st_buddyBean b;
  b.page = 1;
  b.info.userid = kPeer;
  b.info._set_name("old");
  b.info._set_sign("sign");
  b.info._set_avatar("http://img/x/old.png");
  cache()->setBuddy(b);

  ap::OperateBuddyInfo op;
  op.operType = 2;
  op.timestamp = 77;
  op.tub.userID = kPeer;
  op.tub.__set_remark("Pal");
  op.tub.__set_portraitURL("http://img/x/new.png");
  op.tub.__set_status(2);
  notify(net_notify_operateBuddy, op);

  auto got = events<resp_operBuddy>(logic_cmd_operateBuddy);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]->operType, 2);
  EXPECT_EQ(got[0]->tub.userid, kPeer);
  EXPECT_EQ(got[0]->tub.remark, "Pal");
  EXPECT_TRUE(got[0]->tub.isSet_remark);
  EXPECT_EQ(got[0]->tub.name, "old");
  // The name is filled in from the cache, but its flag stays down because the push did not carry
  // it. The flags thus tell the host what changed, and the values give it the whole buddy; the
  // remark, which was carried, has both.
  EXPECT_FALSE(got[0]->tub.isSet_name);
  EXPECT_EQ(got[0]->tub.sign, "sign");
  EXPECT_EQ(got[0]->tub.avatar, "new.png");
  // The push has the status as a number, the event as text: 2 becomes "2".
  EXPECT_EQ(got[0]->tub.status, "2");
  // The event's pinyin is that of the remark, not of the name, and is compared with the cache so
  // that no spelling is fixed here.
  EXPECT_EQ(got[0]->tub.pinyin, cache()->getBuddy(kPeer).remarkPy);
  st_buddyBean now = cache()->getBuddy(kPeer);
  EXPECT_EQ(now.remark, "Pal");
  EXPECT_EQ(now.info.avatar, "http://img/x/new.png");
}

TEST_F(notifyHandlers, OwnProfileChangeKeepsWhatWasNotCarried) {
  // Starts from the user that SetUp stored and adds a sign and an avatar. The push carries
  // neither, so both must survive it.
  st_userBean me = cache()->getMyself();
  me.info._set_sign("old sign");
  me.info._set_avatar("http://img/me/a.png");
  cache()->setMyself(me, 1);

  ap::OperateUserInfo op;
  op.timestamp = 5;
  op.ub.__set_name("new me");
  // The two extension fields get different values, so that entExtend cannot pass with the text of
  // the other one.
  op.ub.__set_extend("e1");
  op.ub.__set_entExtend("e2");
  svc::AccountType phone;
  phone.type = 1;
  phone.accounts = "555";
  // Accounts come as a list of type and text. The entry of type 1 is expected among the phones of
  // the event.
  op.ub.__set_accounts({phone});
  notify(net_notify_operateUser, op);

  auto got = events<resp_operUser>(logic_cmd_operateUser);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]->user.info.name, "new me");
  EXPECT_EQ(got[0]->user.info.sign, "old sign");
  EXPECT_EQ(got[0]->user.info.avatar, "a.png");
  EXPECT_EQ(got[0]->user.entExtend, "e2");
  ASSERT_EQ(got[0]->user.info.phones.size(), 1u);
  EXPECT_EQ(got[0]->user.info.phones[0], "555");
  EXPECT_EQ(cache()->getMyself().info.name, "new me");
  // Shortening the avatar to "a.png" is for the event alone. Written back to the cache, the short
  // form would lose the address of the image.
  EXPECT_EQ(cache()->getMyself().info.avatar, "http://img/me/a.png");
}

// ---- 155, 156 -------------------------------------------------------------------------

TEST_F(notifyHandlers, GroupRefreshAddingAGroupFetchesItsMembers) {
  ap::GroupRefreshBean op;
  op.timestamp = 9;
  op.operType = 1;
  op.groupInfo.__set_groupID(kGroup);
  op.groupInfo.__set_groupName("fresh");
  op.groupInfo.__set_groupIcon("http://img/g/icon.png");
  op.userInfo.userID = kPeer;
  op.userInfo.name = "peer";
  // The member fetch itself is left out: only its post is seen.
  logicMgr::otherFunc fetch = g_logicMgrotherFunc[inner_cmd_getGroupmember];
  // The table of handlers is global. With an empty entry the task is not carried out but leaves a
  // log line with its number, which the last check counts. The entry has to stay empty through
  // notify(), since that also runs the posted tasks.
  g_logicMgrotherFunc[inner_cmd_getGroupmember] = nullptr;
  notify(net_notify_groupRefresh, op);
  // Put back before the first assertion: a failed ASSERT leaves the test at once and would leave
  // the entry empty for the tests after it.
  g_logicMgrotherFunc[inner_cmd_getGroupmember] = fetch;

  auto got = events<resp_groupNotify>(logic_cmd_groupRefresh);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]->operType, 1);
  EXPECT_EQ(got[0]->userID, kPeer);
  EXPECT_EQ(got[0]->group.info.groupID, kGroup);
  EXPECT_EQ(got[0]->group.info.name, "fresh");
  EXPECT_EQ(got[0]->group.info.icon, "icon.png");
  EXPECT_EQ(cache()->getGroup(kGroup).groupName, "fresh");
  EXPECT_EQ(cache()->getGroup(kGroup).groupIcon, "http://img/g/icon.png");
  // The member fetch went to the "other" channel.
  EXPECT_GE(client.logged("onOther erro, msg = 165"), 1u);
}

// Operations 31, 32 and 33 all take the group away. The push names another icon on purpose: the
// event must show the one the user knew, "old.png", with its flag down.
TEST_F(notifyHandlers, GroupGoneKeepsItsIcon) {
  addGroup(kGroup, kUser);
  for (int8 op : {31, 32, 33}) {
    SCOPED_TRACE(op);
    client.clearAnswers();
    ap::GroupRefreshBean refresh;
    refresh.operType = op;
    refresh.groupInfo.__set_groupID(kGroup);
    refresh.groupInfo.__set_groupIcon("http://img/g/other.png");
    notify(net_notify_groupRefresh, refresh);
    auto got = events<resp_groupNotify>(logic_cmd_groupRefresh);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0]->group.info.isSet_icon);
    EXPECT_EQ(got[0]->group.info.icon, "old.png");
    // The round just done removed the group, so it is put back for the next operation.
    addGroup(kGroup, kUser);
  }
}

// A pushed group change or removal the file refuses leaves the group as
// the file has it, in the cache and for the host, and the list's stamp
// where it was: the next refresh of the list finds it.
TEST_F(notifyHandlers, APushedGroupChangeTheFileRefusedIsNotTold) {
  addGroup(kGroup, kUser);
  // raise(abort) makes SQLite fail the statement and undo what it did, so the handler meets a real
  // write error. The triggers come after addGroup and cover update and delete, the two ways in
  // which the pushes below would touch the row.
  ASSERT_TRUE(onFiles([&] {
    return sqlite3_exec(cache()->getDbUtils()->handle(),
                        "create trigger refuseUpdate before update on im_group begin select "
                        "raise(abort, 'refused'); end; create trigger refuseDelete before "
                        "delete on im_group begin select raise(abort, 'refused'); end",
                        nullptr, nullptr, nullptr) == SQLITE_OK;
  }));
  // 2 changes the group and 32 removes it. Both rounds use the same row, which works because a
  // refused push must leave it as it was.
  for (int8 op : {2, 32}) {
    SCOPED_TRACE(op);
    client.clearAnswers();
    ap::GroupRefreshBean refresh;
    refresh.operType = op;
    refresh.timestamp = 900;
    refresh.groupInfo.__set_groupID(kGroup);
    refresh.groupInfo.__set_groupName("renamed");
    notify(net_notify_groupRefresh, refresh);
    EXPECT_EQ(answered(logic_cmd_groupRefresh), 0u);
    // The cache must not run ahead of the file: it keeps "team", neither renamed nor dropped.
    EXPECT_EQ(cache()->getGroup(kGroup).groupName, "team");
    std::map<std::string, int64> stamps;
    int type = STAMP_TYPE_GROUP;
    ASSERT_TRUE(storeOf(eTimestamp, 0)->request(eGetDatas, &stamps, &type));
    // Nothing else in this test writes a stamp for the group list, so an empty result means that
    // the 900 of the push was not stored.
    EXPECT_TRUE(stamps.empty());
  }
}

// A pushed refresh of a group's level keeps what only this device knows of
// the group: the hidden mark, the pin and the outer-group bit, in the
// cache, in im_group and in event 49. A later login whose own list changed
// then still knows the outer group for one and keeps it with its rows.
TEST_F(notifyHandlers, GroupRefreshKeepsTheDevicesOwnLevelBits) {
  // kOuter differs from the other three in the bit 0x1000000 of its id. kJoined is not stored at
  // first; only the login at the end brings it in.
  const int64 kHidden = 0x800011, kPinned = 0x800012, kOuter = 0x1800013, kJoined = 0x800014;
  const int32 kOrdinary = 2;
  struct row {
    const char* name;
    int64 groupID;
    int32 deviceBits;
  };
  // The hidden and outer marks are used as plain masks, while the pin is a field whose value, here
  // 1, is moved into place by put().
  const row rows[] = {
      {"hidden", kHidden, static_cast<int32>(groupWord::kHidden.mask())},
      {"pinned", kPinned, groupWord::put(0, groupWord::kPinned, 1)},
      {"outer", kOuter, static_cast<int32>(groupWord::kOuter.mask())},
  };
  for (const row& r : rows) {
    st_dbGroupBean g;
    g.groupID = r.groupID;
    g.groupName = r.name;
    // The level word holds the server's level in its low bits and the device's marks above them,
    // so the two are simply joined.
    g.level = kOrdinary | r.deviceBits;
    cache()->setGroup(g);
    addMember(r.groupID, kUser, 3);
  }
  // The stamp 7 is the one the server reports for kOuter below. As they are equal, the login has
  // no reason to fetch the outer groups.
  cache()->updateTimestamp(STAMP_TYPE_OUTGROUP, std::to_string(kOuter), 7);

  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    client.clearAnswers();
    ap::GroupRefreshBean refresh;
    refresh.timestamp = 9;
    refresh.operType = groupOp::kChanged;
    refresh.groupInfo.__set_groupID(r.groupID);
    // The server's level comes without any device bit. Taken over as it stands, it would wipe the
    // mark set above; the expected result is 2 joined with that mark.
    refresh.groupInfo.__set_groupLevel(kOrdinary);
    notify(net_notify_groupRefresh, refresh);
    auto got = events<resp_groupNotify>(logic_cmd_groupRefresh);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->group.info.level, kOrdinary | r.deviceBits);
    EXPECT_EQ(cache()->getGroup(r.groupID).level, kOrdinary | r.deviceBits);
    st_dbGroupBean stored;
    // The key is passed by a pointer that is not const, so the id is copied out of the constant
    // row.
    int64 id = r.groupID;
    ASSERT_TRUE(storeOf(eGroup, 0)->request(eGetData, &stored, &id));
    EXPECT_EQ(stored.level, kOrdinary | r.deviceBits);
  }

  // The next login: the user joined a group meanwhile; the outer groups'
  // stamps are unchanged, so only the own list is fetched.
  net().on(net_cmd_getGroups, [&](void*, void* result) {
    auto& answer = *static_cast<ap::GetGroupResult*>(result);
    answer.code = 0;
    // The list leaves kOuter out, as it holds the user's own groups alone. Without its outer bit
    // the group would look like one the user had left, and its rows would go with it.
    for (int64 id : {kHidden, kPinned, kJoined}) {
      svc::TinyGroupInfo g;
      g.groupID = id;
      g.groupName = "own";
      g.groupLevel = kOrdinary;
      answer.groups.push_back(g);
    }
    return true;
  });
  net().on(net_cmd_getAllOutterGroupsTimestamps, [&](void*, void* result) {
    auto& answer = *static_cast<ap::InterWorkingGroupTimestamps*>(result);
    answer.code = 0;
    answer.groupTimestamps[kOuter] = 7;
    return true;
  });
  // 100 is not the 9 that the pushes left as the stamp of the list, so the own list is fetched.
  groupLogic(ilogic()).updateGroups(100);
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Compared under the mask, because here only the device's marks matter and not the rest of the
    // word.
    EXPECT_EQ(cache()->getGroup(r.groupID).level & r.deviceBits, r.deviceBits);
    EXPECT_EQ(members(r.groupID).size(), 1u);
  }
  // Shows that the own list really was fetched and applied. Without this the groups above might
  // have survived just because nothing happened.
  EXPECT_EQ(cache()->getGroup(kJoined).groupID, kJoined);
}

// A pushed refresh keeps the user's own settings of the group (vSign and
// message content mode) and the group's content mode unless the push names
// one: in event 49, the cache and im_group, and after the next login, to
// which the push's own-list stamp leaves nothing to fetch.
TEST_F(notifyHandlers, GroupRefreshKeepsTheUsersOwnLevelBits) {
  // Level 2, vSign 1, own content mode 2, group content mode 1.
  const int32 kHeld = 0x1842;
  st_dbGroupBean g;
  g.groupID = kGroup;
  g.groupName = "team";
  g.level = kHeld;
  cache()->setGroup(g);
  // The pushes run in order on the same group, so the second starts from the level the first one
  // left. It changes the group's content mode from 1 to 2, which moves the word from 0x1842 to
  // 0x2842; the remaining 0x842 is the level and the user's own settings and must not move.
  struct {
    const char* name;
    bool carriesMode;
    int8 mode;
    int32 level;
  } const pushes[] = {
      {"no content mode in the push", false, 0, kHeld},
      {"the group's content mode pushed", true, 2, 0x2842},
  };
  // Reads the row again at each call. It uses EXPECT because ASSERT returns without a value and so
  // cannot stand in a lambda that returns the level.
  auto storedLevel = [&] {
    st_dbGroupBean stored;
    int64 id = kGroup;
    EXPECT_TRUE(storeOf(eGroup, 0)->request(eGetData, &stored, &id));
    return stored.level;
  };
  for (const auto& p : pushes) {
    SCOPED_TRACE(p.name);
    client.clearAnswers();
    ap::GroupRefreshBean refresh;
    refresh.timestamp = 9;
    refresh.operType = groupOp::kChanged;
    refresh.groupInfo.__set_groupID(kGroup);
    refresh.groupInfo.__set_groupLevel(2);
    // The field is set only when the case carries it. Setting it to 0 would mark it as present,
    // which is a different push from one that says nothing about the mode.
    if (p.carriesMode) refresh.groupInfo.__set_groupMessageContentMode(p.mode);
    notify(net_notify_groupRefresh, refresh);
    auto got = events<resp_groupNotify>(logic_cmd_groupRefresh);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->group.info.level, p.level);
    EXPECT_EQ(cache()->getGroup(kGroup).level, p.level);
    EXPECT_EQ(storedLevel(), p.level);
  }

  // The next login: the caches come from the files again, and the own
  // list's stamp is the push's, so the list is not fetched.
  logic()->closeUserData();
  ASSERT_TRUE(logic()->openUserData());
  // Forgets the calls made so far, so that the count below covers this login alone.
  net().sent.clear();
  // The question about the outer groups is made to fail, which keeps them out of this test.
  net().fail<ap::InterWorkingGroupTimestamps>(net_cmd_getAllOutterGroupsTimestamps);
  // 9 is the stamp the pushes carried. As it equals the stored one, the own list must not be asked
  // for, and the level has to come right from the file.
  groupLogic(ilogic()).updateGroups(9);
  EXPECT_EQ(std::count(net().sent.begin(), net().sent.end(), net_cmd_getGroups), 0);
  EXPECT_EQ(cache()->getGroup(kGroup).level, 0x2842);
  EXPECT_EQ(storedLevel(), 0x2842);
}

// A group of another enterprise that a push adds is an outer group: the
// next login's fetch of the own list (which does not name it) leaves it with
// its members and messages, and the outer list keeps it.
TEST_F(notifyHandlers, AnOuterGroupAddedByAPushSurvivesTheNextLogin) {
  // The id has the bit 0x1000000, which the ids of the user's own groups in the test above lack.
  // Nothing else in the push says that the group is an outer one: its name and level are of the
  // ordinary kind.
  const int64 kOuter = 0x1800021;
  logicMgr::otherFunc fetch = g_logicMgrotherFunc[inner_cmd_getGroupmember];
  g_logicMgrotherFunc[inner_cmd_getGroupmember] = nullptr;
  ap::GroupRefreshBean added;
  added.timestamp = 9;
  added.operType = groupOp::kAdded;
  added.groupInfo.__set_groupID(kOuter);
  added.groupInfo.__set_groupName("partners");
  added.groupInfo.__set_groupLevel(2);
  notify(net_notify_groupRefresh, added);
  g_logicMgrotherFunc[inner_cmd_getGroupmember] = fetch;
  EXPECT_TRUE(groupWord::isOutside(cache()->getGroup(kOuter).level));
  addMember(kOuter, kUser, 3);
  svc::MessageStorageBean m = message(kPeer, kOuter, 500);
  notify(net_notify_msgStore, m);
  // Returns the highest message id of the conversation, not a number of messages, so the expected
  // value is 500.
  auto storedMessages = [&] {
    int64 newest = 0;
    storeOf(eMessage, kOuter)->request(eGetMaxMsgId, &newest, nullptr);
    return newest;
  };
  // Checked before the login as well, so that the same value afterwards means the message
  // survived.
  ASSERT_EQ(storedMessages(), 500);

  // The next login: the own list changed (it names another group); the
  // outer list names the pushed group.
  client.clearAnswers();
  net().on(net_cmd_getGroups, [&](void*, void* result) {
    auto& answer = *static_cast<ap::GetGroupResult*>(result);
    answer.code = 0;
    svc::TinyGroupInfo own;
    own.groupID = kGroup;
    own.groupName = "own";
    own.groupLevel = 2;
    answer.groups.push_back(own);
    return true;
  });
  // No stamp was stored for kOuter in this test, so the 7 reported here counts as a change and
  // leads to the fetch answered below.
  net().on(net_cmd_getAllOutterGroupsTimestamps, [&](void*, void* result) {
    auto& answer = *static_cast<ap::InterWorkingGroupTimestamps*>(result);
    answer.code = 0;
    answer.groupTimestamps[kOuter] = 7;
    return true;
  });
  // An outer group arrives inside a result record of its own, set as oneGroup, unlike the own
  // list, whose groups stand directly in the answer.
  net().on(net_cmd_getAllOutterGroups, [&](void*, void* result) {
    auto& answer = *static_cast<ap::InterWorkingGetGroupResult*>(result);
    answer.code = 0;
    ap::GetGroupResult one;
    svc::TinyGroupInfo outer;
    outer.groupID = kOuter;
    outer.groupName = "partners";
    outer.groupLevel = 2;
    one.groups.push_back(outer);
    answer.__set_oneGroup(one);
    return true;
  });
  groupLogic(ilogic()).updateGroups(100);

  EXPECT_EQ(cache()->getGroup(kOuter).groupID, kOuter);
  EXPECT_EQ(members(kOuter).size(), 1u);
  EXPECT_EQ(storedMessages(), 500);
  // Keeping the rows is not enough: the host must not be told that any group is gone, or it would
  // drop the group from its own view.
  for (auto* e : events<resp_groupNotify>(logic_cmd_groupRefresh))
    EXPECT_FALSE(groupOp::isGone(e->operType)) << e->group.info.groupID;
}

// The background image of a pushed group is checked as a background image
// (task 164), not as the group's head image (163).
TEST_F(notifyHandlers, APushedBackgroundImageIsCheckedAsABackground) {
  addGroup(kGroup, kUser);
  ap::GroupRefreshBean refresh;
  refresh.operType = groupOp::kChanged;
  refresh.groupInfo.__set_groupID(kGroup);
  refresh.groupInfo.__set_groupBackgroundURL("http://img/bg/wall.png");
  // Both handlers are taken out, so that either task would leave a log line with its number. With
  // only one of them empty, a task posted to the other would run and the checks below would not
  // see it.
  logicMgr::otherFunc head = g_logicMgrotherFunc[inner_cmd_dlHeadImage];
  logicMgr::otherFunc back = g_logicMgrotherFunc[inner_cmd_dlBkimg];
  g_logicMgrotherFunc[inner_cmd_dlHeadImage] = nullptr;
  g_logicMgrotherFunc[inner_cmd_dlBkimg] = nullptr;
  notify(net_notify_groupRefresh, refresh);
  g_logicMgrotherFunc[inner_cmd_dlHeadImage] = head;
  g_logicMgrotherFunc[inner_cmd_dlBkimg] = back;
  EXPECT_GE(client.logged("onOther erro, msg = 164"), 1u);
  EXPECT_EQ(client.logged("onOther erro, msg = 163"), 0u);
}

// A group the user hides that a push adds (the user joined it again)
// reaches the host, the cache and im_group with its mark.
TEST_F(notifyHandlers, AHiddenGroupAddedByAPushIsMarked) {
  const int32 kHiddenMark = static_cast<int32>(groupWord::kHidden.mask());
  // The group is not in the cache at this point, so the mark cannot come from a cached level as in
  // the test of the device's bits. It has to be looked up in the list of hidden groups.
  cache()->setHiddenGroups({kGroup});
  logicMgr::otherFunc fetch = g_logicMgrotherFunc[inner_cmd_getGroupmember];
  g_logicMgrotherFunc[inner_cmd_getGroupmember] = nullptr;
  ap::GroupRefreshBean added;
  added.operType = groupOp::kAdded;
  added.groupInfo.__set_groupID(kGroup);
  added.groupInfo.__set_groupName("back");
  added.groupInfo.__set_groupLevel(2);
  notify(net_notify_groupRefresh, added);
  g_logicMgrotherFunc[inner_cmd_getGroupmember] = fetch;

  auto got = events<resp_groupNotify>(logic_cmd_groupRefresh);
  ASSERT_EQ(got.size(), 1u);
  // The push said level 2. The host must get it with the mark already joined in, the same word as
  // the cache and the row, or it would show a group the user hides.
  EXPECT_EQ(got[0]->group.info.level, 2 | kHiddenMark);
  EXPECT_EQ(cache()->getGroup(kGroup).level, 2 | kHiddenMark);
  st_dbGroupBean stored;
  int64 id = kGroup;
  ASSERT_TRUE(storeOf(eGroup, 0)->request(eGetData, &stored, &id));
  EXPECT_EQ(stored.level, 2 | kHiddenMark);
}

TEST_F(notifyHandlers, TransferMovesTheOwnerAndKeepsTheGroupID) {
  addGroup(kGroup, kUser);
  addMember(kGroup, kUser, 1);
  addMember(kGroup, kPeer, 3);
  ap::GroupTransferBean op;
  op.userInfo.userID = kPeer;
  op.userInfo.name = "peer";
  op.groupInfo.__set_groupID(kGroup);
  op.groupInfo.__set_groupName("team");
  // The push counts member pages from 1 and the cache from 0, so the stamp 500 for page 1 is read
  // back at index 0.
  op.__set_groupPageTimeStampMap({{1, 500}});
  notify(net_notify_transferGroup, op);

  auto got = events<resp_notifyTransGroup>(logic_cmd_transferGroup);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]->groupID, kGroup);
  EXPECT_EQ(got[0]->userID, kPeer);
  EXPECT_EQ(got[0]->userName, "peer");
  st_dbGroupBean g = cache()->getGroup(kGroup);
  // The group must still be found under its own id with that id in the record; the transfer
  // changes the creator, not the key.
  EXPECT_EQ(g.groupID, kGroup);
  EXPECT_EQ(g.createrID, kPeer);
  st_dbGroupBean stored;
  int64 id = kGroup;
  ASSERT_TRUE(storeOf(eGroup, 0)->request(eGetData, &stored, &id));
  EXPECT_EQ(stored.createrID, kPeer);
  // Both roles must change: the new owner goes from 3 to 1 and the former one from 1 to 3, so that
  // the group has one owner.
  for (const st_dbGroupMemberBean& m : members(kGroup))
    EXPECT_EQ(m.memberType, m.memberID == kPeer ? 1 : 3) << m.memberID;
  EXPECT_EQ(cache()->getGMT(kGroup, 0), 500);
}

// ---- 157, 158 --------------------------------------------------------------------------

TEST_F(notifyHandlers, MemberRefreshUpdatesTheRowAndTheRemarkIsShown) {
  addMember(kGroup, kPeer, 3);
  // Two pages with stamp 1. Page 2 of the push must move index 1 to 900.
  std::vector<st_dbGroupTmstamp> pages{{kGroup, 0, 1}, {kGroup, 1, 1}};
  cache()->setGMTs(kGroup, pages);
  ap::GroupMemberInfoRefreshBean op;
  op.groupID = kGroup;
  op.page = 2;
  op.groupPageTimeStamp = 900;
  op.tinyGroupMemberInfo.__set_userID(kPeer);
  // The push has two names: this one is what the user calls the member, and userInfo.name below is
  // the member's own. The host is shown the first, while the row keeps them apart as memberRemark
  // and memberName.
  op.tinyGroupMemberInfo.__set_userName("buddy remark");
  op.tinyGroupMemberInfo.__set_userType(2);
  op.userInfo.name = "Peer";
  op.userInfo.portraitURL = "http://img/p/p.png";
  notify(net_notify_groupMemberInfoRefresh, op);

  auto got = events<resp_groupMemberInfoRefresh>(logic_cmd_groupMemberInfoRefresh);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]->groupID, kGroup);
  EXPECT_EQ(got[0]->info.userid, kPeer);
  EXPECT_EQ(got[0]->info.memberName, "buddy remark");
  EXPECT_EQ(got[0]->info.userType, 2);
  EXPECT_EQ(got[0]->info.avatar, "p.png");
  auto rows = members(kGroup);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].memberName, "Peer");
  EXPECT_EQ(rows[0].memberRemark, "buddy remark");
  EXPECT_EQ(rows[0].memberType, 2);
  // The row keeps the page as the push counts it, 2, although the stamp of that page lies at index
  // 1.
  EXPECT_EQ(rows[0].page, 2);
  EXPECT_EQ(cache()->getGMT(kGroup, 1), 900);
}

svc::GroupMemberInfo memberInfo(int64 userID, const char* name) {
  svc::GroupMemberInfo m;
  m.__set_groupID(kGroup);
  // An id of 0 leaves the field unset, which gives the record without a user that the removal test
  // needs.
  if (userID != 0) m.__set_userID(userID);
  m.__set_userName(name);
  m.__set_userType(3);
  m.__set_page(1);
  return m;
}

svc::SmallUserBean smallUser(int64 userID, const char* name) {
  svc::SmallUserBean u;
  u.userID = userID;
  u.name = name;
  // The file name is the user's id, so an avatar given to the wrong member is seen at once.
  u.portraitURL = "http://img/u/" + std::to_string(userID) + ".png";
  return u;
}

// Member records and user beans are two lists, and a member is added as far as both reach. With
// two records and one bean that is one member, kPeer; kOther gets neither a row nor a place in the
// event.
TEST_F(notifyHandlers, MembersAddedAsFarAsBothListsGo) {
  ap::GroupMembersRefreshBean op;
  op.operType = 1;
  op.GroupMemberInfoList = {memberInfo(kPeer, "p"), memberInfo(kOther, "o")};
  op.__set_userInfoList({smallUser(kPeer, "Peer")});
  // The stamp of the page is still taken over although one of the members was left out.
  op.groupPageTimeStampMap = {{1, 321}};
  notify(net_notify_groupMembersRefresh, op);

  auto got = events<resp_groupMembersRefresh>(logic_cmd_groupMembersRefresh);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]->operType, 1);
  // The test gives the push itself no group id, so this one has to come from the member records.
  EXPECT_EQ(got[0]->groupID, kGroup);
  ASSERT_EQ(got[0]->infos.size(), 1u);
  EXPECT_EQ(got[0]->infos[0].memberName, "Peer");
  EXPECT_EQ(got[0]->infos[0].avatar, std::to_string(kPeer) + ".png");
  auto rows = members(kGroup);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].memberID, kPeer);
  EXPECT_EQ(cache()->getGMT(kGroup, 0), 321);
}

// A removal needs the member's id alone. The record without one is skipped, and the next record is
// still carried out.
TEST_F(notifyHandlers, MembersRemovedSkippingRecordsWithoutAUser) {
  for (int8 op : {32, 33}) {
    SCOPED_TRACE(op);
    client.clearAnswers();
    addMember(kGroup, kPeer, 3);
    addMember(kGroup, kOther, 3);
    ap::GroupMembersRefreshBean refresh;
    refresh.operType = op;
    // The record without a user comes first, so that giving up at it would leave kPeer in place
    // and fail the test.
    refresh.GroupMemberInfoList = {memberInfo(0, "nobody"), memberInfo(kPeer, "p")};
    // The user bean of another member must not stand in for the record
    // without a user.
    refresh.__set_userInfoList({smallUser(kOther, "Other")});
    notify(net_notify_groupMembersRefresh, refresh);
    auto got = events<resp_groupMembersRefresh>(logic_cmd_groupMembersRefresh);
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0]->infos.size(), 1u);
    EXPECT_EQ(got[0]->infos[0].userid, kPeer);
    auto rows = members(kGroup);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].memberID, kOther);
    // kOther is still stored. The rows are cleared so that the next operation starts from the same
    // two members.
    storeOf(eGroupMember, kGroup)->delAll();
  }
}

TEST_F(notifyHandlers, MemberRefreshesThatNameNothingAreIgnored) {
  struct row {
    const char* name;
    int8 op;
    bool withMembers;
  };
  const row rows[] = {{"unknown operation", 5, true},
                      {"empty member list", 1, false},
                      {"empty removal list", 32, false}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    client.clearAnswers();
    ap::GroupMembersRefreshBean op;
    op.operType = r.op;
    if (r.withMembers) op.GroupMemberInfoList = {memberInfo(kPeer, "p")};
    // The user beans are filled in every case, so the push is ignored because of its operation or
    // its empty member list and not for want of a user.
    op.__set_userInfoList({smallUser(kPeer, "Peer")});
    // 0 says that the push was not acted on; no answer and no row may follow from it either.
    EXPECT_EQ(notify(net_notify_groupMembersRefresh, op), 0);
    EXPECT_EQ(answered(logic_cmd_groupMembersRefresh), 0u);
    EXPECT_TRUE(members(kGroup).empty());
  }
}

// A pushed member change the member file refuses moves no page stamp, in
// memory or in the file, and the host hears of no change (a transfer, which
// the server made whatever the file holds, is still told): the next member
// refresh fetches the pages again.
TEST_F(notifyHandlers, PushedMemberChangesTheFileRefusedMoveNoStamp) {
  // One case: send builds the push and hands it in. An event of 0 leaves out the check that the
  // host heard nothing.
  struct push {
    const char* name;
    unsigned short type;
    unsigned short event;  // 0: told whatever the file did
    std::function<void()> send;
  };
  // Each push brings the stamp 500 for page 1, against the 1 the test stores for it. Between them
  // the cases would change, add and remove rows, so each of the three triggers below has a use.
  const push pushes[] = {
      {"transfer", net_notify_transferGroup, 0,
       [this] {
         ap::GroupTransferBean op;
         op.userInfo.userID = kPeer;
         op.groupInfo.__set_groupID(kGroup);
         op.__set_groupPageTimeStampMap({{1, 500}});
         notify(net_notify_transferGroup, op);
       }},
      {"one member", net_notify_groupMemberInfoRefresh, logic_cmd_groupMemberInfoRefresh,
       [this] {
         ap::GroupMemberInfoRefreshBean op;
         op.groupID = kGroup;
         op.page = 1;
         op.groupPageTimeStamp = 500;
         op.tinyGroupMemberInfo.__set_userID(kPeer);
         op.tinyGroupMemberInfo.__set_userName("remark");
         notify(net_notify_groupMemberInfoRefresh, op);
       }},
      {"members added", net_notify_groupMembersRefresh, logic_cmd_groupMembersRefresh,
       [this] {
         ap::GroupMembersRefreshBean op;
         op.operType = 1;
         op.GroupMemberInfoList = {memberInfo(kOther, "o")};
         op.__set_userInfoList({smallUser(kOther, "Other")});
         op.groupPageTimeStampMap = {{1, 500}};
         notify(net_notify_groupMembersRefresh, op);
       }},
      {"members removed", net_notify_groupMembersRefresh, logic_cmd_groupMembersRefresh,
       [this] {
         ap::GroupMembersRefreshBean op;
         op.operType = 32;
         op.GroupMemberInfoList = {memberInfo(kPeer, "p")};
         op.groupPageTimeStampMap = {{1, 500}};
         notify(net_notify_groupMembersRefresh, op);
       }},
  };
  // The group, its two members and the page stamp must be stored before the triggers are created,
  // since afterwards the table takes no insert either.
  addGroup(kGroup, kUser);
  addMember(kGroup, kUser, 1);
  addMember(kGroup, kPeer, 3);
  std::vector<st_dbGroupTmstamp> pages{{kGroup, 0, 1}};
  ASSERT_TRUE(cache()->setGMTs(kGroup, pages));
  // Each group has a member table of its own with the id in its name, so the triggers bind to this
  // group alone.
  const std::string table = "im_gmb_" + std::to_string(kGroup);
  const std::string refuse = "create trigger refuseInsert before insert on " + table +
                             " begin select raise(abort, 'refused'); end;"
                             "create trigger refuseUpdate before update on " +
                             table +
                             " begin select raise(abort, 'refused'); end;"
                             "create trigger refuseDelete before delete on " +
                             table + " begin select raise(abort, 'refused'); end";
  ASSERT_TRUE(onFiles([&] {
    // The member tables are reached by another handle than im_group, so the triggers have to be
    // created through this one.
    return sqlite3_exec(cache()->getGMBDbUtils()->handle(), refuse.c_str(), nullptr, nullptr,
                        nullptr) == SQLITE_OK;
  }));
  // The cases share one database. That holds because a refused push leaves everything as it was,
  // so each case starts from stamp 1 and two members.
  for (const push& p : pushes) {
    SCOPED_TRACE(p.name);
    client.clearAnswers();
    p.send();
    EXPECT_EQ(cache()->getGMT(kGroup, 0), 1);
    std::map<int64, std::vector<st_dbGroupTmstamp>> stored;
    ASSERT_TRUE(storeOf(eGroupMemTsp, 0)->request(eGetAllDatas, &stored, nullptr));
    // A missing group would give an empty list here, and the assertion stops before the first
    // entry is read.
    ASSERT_EQ(stored[kGroup].size(), 1u);
    EXPECT_EQ(stored[kGroup][0].timestamp, 1);
    if (p.event != 0) EXPECT_EQ(answered(p.event), 0u);
    EXPECT_EQ(members(kGroup).size(), 2u);
  }
}

// ---- 162 ------------------------------------------------------------------------------

TEST_F(notifyHandlers, ServerErrorStopsTheChannelAndLogsInAgain) {
  clockOffset::advance(60000);
  // The request is only counted and not carried out, so the state checked below is the one the
  // error itself set, before any login could change it.
  client.runRequests = false;
  // The record of this notification is the bare error code, not a structure.
  int32_t code = 1101;
  // Compared as a difference, as the channel may have been stopped before this point.
  int stoppedBefore = client.script.stopped.load();
  notify(net_notify_error, code);
  EXPECT_EQ(client.script.stopped.load(), stoppedBefore + 1);
  EXPECT_EQ(client.getNetStat(), enetState_ReLogin);
  // The re-login went to the "request" channel.
  EXPECT_GE(client.requests.load(), 1);
}

// ---- 165 to 170 --------------------------------------------------------------------------

TEST_F(notifyHandlers, RoomEventsCopyTheirRecords) {
  // Each of the three records is sent twice, once as a group event and once as the matching buddy
  // event. Both must give the same fields under their own command, so the loops below run over
  // pairs of commands.
  ap::FaceJoinGroupBean join;
  join.roomID = "r1";
  join.userInfo = smallUser(kPeer, "Peer");
  ap::ExitFaceJoinGroupBean leave;
  leave.roomID = "r2";
  leave.userID = kPeer;
  leave.deleteRoom = 1;
  ap::CreateFaceGroupSuccessBean made;
  made.roomID = "r3";
  made.groupID = kGroup;
  made.joinFlag = 1;
  notify(net_notify_faceJoinGroup, join);
  notify(net_notify_faceAddBuddy, join);
  notify(net_notify_exitFaceJoinGroup, leave);
  notify(net_notify_exitFaceAddBuddy, leave);
  notify(net_notify_createFaceGroupSuccess, made);
  notify(net_notify_faceAddBuddyConfirmp, made);

  for (unsigned short cmd : {logic_cmd_faceJoinGroup, logic_cmd_faceAddBuddy}) {
    auto got = events<resp_faceJoinGroup>(cmd);
    ASSERT_EQ(got.size(), 1u) << cmd;
    EXPECT_EQ(got[0]->roomId, "r1");
    EXPECT_EQ(got[0]->userInfo.userID, kPeer);
    EXPECT_EQ(got[0]->userInfo.name, "Peer");
    // The portrait is cut down to its file name here too; the other fields are passed on as they
    // came.
    EXPECT_EQ(got[0]->userInfo.portraitURL, std::to_string(kPeer) + ".png");
  }
  for (unsigned short cmd : {logic_cmd_exitFaceJoinGroup, logic_cmd_exitFaceAddBuddy}) {
    auto got = events<resp_exitFaceJoinGroup>(cmd);
    ASSERT_EQ(got.size(), 1u) << cmd;
    EXPECT_EQ(got[0]->roomId, "r2");
    EXPECT_EQ(got[0]->userId, kPeer);
    EXPECT_EQ(got[0]->deleteRoom, 1);
  }
  for (unsigned short cmd :
       {logic_cmd_createFaceGroupSuccess, logic_cmd_faceAddBuddyConfirm}) {
    auto got = events<resp_createFaceGroupSuccess>(cmd);
    ASSERT_EQ(got.size(), 1u) << cmd;
    EXPECT_EQ(got[0]->roomId, "r3");
    EXPECT_EQ(got[0]->groupID, kGroup);
    EXPECT_EQ(got[0]->joinFlag, 1);
  }
}

// ---- 181, 184, no handler
// -------------------------------------------------------------------

TEST_F(notifyHandlers, PeerStatusWithoutARecordIsAccepted) {
  // Calls onNotify directly because notify() always hands over a record. A null record must give 0
  // and no event, where a real one gives 1.
  EXPECT_EQ(logic()->onNotify(net_notify_p2pUserStatuschg, nullptr, 0, false), 0);
  EXPECT_EQ(answered(logic_cmd_P2pUserStatusChg), 0u);
  st_netp2pUserStatusChg change;
  change.userID = kPeer;
  change.device = 2;
  change.status = 1;
  EXPECT_EQ(notify(net_notify_p2pUserStatuschg, change), 1);
  auto got = events<resp_P2pUserStatusChg>(logic_cmd_P2pUserStatusChg);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]->userID, kPeer);
  EXPECT_EQ(got[0]->device, 2);
}

// An error of a transfer is handed to the host as the answer to the command that started it, found
// by its localID. bDown chooses the command: receiving files when true, sending them when false.
TEST_F(notifyHandlers, TransferErrorAnswersTheTransferCommand) {
  st_p2pError down;
  down.localID = 41;
  down.errCode = 7;
  down.bDown = true;
  st_p2pError up = down;
  up.localID = 42;
  up.bDown = false;
  notify(net_cmd_p2pError, down);
  notify(net_cmd_p2pError, up);
  auto got = client.got();
  // Exactly two answers in the order of sending, so each error is answered once and the second
  // does not replace the first.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].cmd, logic_cmd_recvFiles);
  EXPECT_EQ(got[0].localID, 41);
  EXPECT_EQ(got[0].code, 7);
  EXPECT_EQ(got[1].cmd, logic_cmd_sendFiles);
  EXPECT_EQ(got[1].localID, 42);
}

// Records are returned by the entry and not by the handlers, so a type without a handler must be
// given back just like one that is dealt with.
TEST_F(notifyHandlers, EveryRecordGoesBackAlsoWithoutAHandler) {
  int64_t outside = 5;
  ap::PushMessageBean push;
  svc::MessageStorageBean m = message(kPeer, kUser, 70);
  // Forgets what was freed while the fixture was set up, as the list is compared whole.
  client.script.freed.clear();
  notify(net_notify_PullOutSideGroupInfo, outside);
  notify(net_notify_pushMessage, push);
  notify(net_notify_msgStore, m);
  // One entry for each record, in the order sent. A missing entry would be a leak and a second one
  // a double free.
  std::vector<int> expected{net_notify_PullOutSideGroupInfo, net_notify_pushMessage,
                            net_notify_msgStore};
  EXPECT_EQ(client.script.freed, expected);
}

}  // namespace
}  // namespace logictest

// Recent contacts: replacement by message id and type, the pin flag, re-
// deriving after deletes, removal, the paged list push, and pushing the
// list while another thread changes it.
#include <chrono>
#include <future>
#include <thread>

#include "cacheMgr/cacheTestClient.h"
#include "common/safeName.h"

using namespace cachetest;

namespace {

// The cases compare up to three views of the recent contact list: the one in memory
// (getRecontacts), the rows in the store (stored) and the records posted to the host
// (client.posted). An entry gets in through setRecontact directly or as a side effect of
// insertMessage.
class RecontactTest : public CacheTest {
 protected:
  // The status is left at its default, so a case that needs a pin sets it through pin(). The
  // default text is not empty because setRecontact refuses an empty one.
  st_dbReContactBean entry(int64 target, int64 lastMsgid, int32 msgType = 2,
                           const std::string& text = "x") {
    st_dbReContactBean e;
    e.targetID = target;
    e.lastMsgid = lastMsgid;
    e.msgType = msgType;
    e.type = 1;
    e.lastMsg = text;
    return e;
  }

  // The size check does not end the test, so an empty list yields a default entry instead of an
  // access beyond the vector's end.
  st_dbReContactBean only() {
    std::vector<st_dbReContactBean> list = cache.getRecontacts();
    EXPECT_EQ(list.size(), 1u);
    return list.empty() ? st_dbReContactBean() : list[0];
  }

  // The list as the store holds it.
  std::vector<st_dbReContactBean> stored() {
    return storedRows<std::vector<st_dbReContactBean>>(eRecontact);
  }

  // The pin goes through setRecontact like a message, but with lastMsgid -1 and no text. Such an
  // entry is accepted with 0 where an ordinary one without text gets -1, and it may change nothing
  // but the status.
  void pin(int64 target, int8 status) {
    st_dbReContactBean top;
    top.targetID = target;
    top.lastMsgid = -1;
    top.status = status;
    EXPECT_EQ(cache.setRecontact(top), 0);
  }
};

TEST_F(RecontactTest, ReplacementByIdOrByAnOddType) {
  // The new id must be greater, not equal: over 100, 101 replaces and 100 does not. A cached type
  // of 300 gives way even to the older id 50, while 255 still follows the id rule.
  struct Case {
    int64 cachedId;
    int32 cachedType;
    int64 newId;
    bool replaced;
  } const cases[] = {
      {100, 2, 90, false},  {100, 2, 100, false},  {100, 2, 101, true},
      {100, 300, 50, true}, {100, 255, 50, false},
  };
  int64 target = kPeer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.newId);
    // Each case takes a fresh conversation, so nothing cached by an earlier case decides it, and
    // back() is the entry just added.
    ++target;
    st_dbReContactBean first = entry(target, c.cachedId, c.cachedType, "old");
    ASSERT_EQ(cache.setRecontact(first), 0);
    st_dbReContactBean next = entry(target, c.newId, 2, "new");
    // The call returns 0 whether or not the entry is replaced, so only the text read back tells
    // the two apart.
    ASSERT_EQ(cache.setRecontact(next), 0);
    std::vector<st_dbReContactBean> list = cache.getRecontacts();
    EXPECT_EQ(list.back().lastMsg, c.replaced ? "new" : "old");
    EXPECT_EQ(stored().back().lastMsg, c.replaced ? "new" : "old");
  }
}

// Loading the list at a login logs whether it holds entries. A list that
// is there is no failure (a host meets it at every login after the first):
// it is logged at trace level; the empty list of a first login keeps its
// error level.
TEST_F(RecontactTest, LoadingAListThatIsThereIsNoError) {
  // Both strings are looked up in the client's log and have to match the logged text exactly.
  const std::string there = "发送联系人列表到ＵＩ";
  const std::string none = "联系人列表为空－－－－";
  EXPECT_EQ(client.levelsOf(none), std::vector<enlogLvl>{enlog_err});
  st_dbReContactBean e = entry(kPeer, 5);
  ASSERT_EQ(cache.setRecontact(e), 0);
  ASSERT_TRUE(cache.initRecontact(true));
  EXPECT_EQ(client.levelsOf(there), std::vector<enlogLvl>{enlog_trace});
  // Still the single record from the set-up's login: the second load found an entry and did not
  // log the empty list again.
  EXPECT_EQ(client.levelsOf(none).size(), 1u);
}

TEST_F(RecontactTest, AnEmptyTextIsRefused) {
  st_dbReContactBean e = entry(kPeer, 5, 2, "");
  EXPECT_EQ(cache.setRecontact(e), -1);
  EXPECT_TRUE(cache.getRecontacts().empty());
  EXPECT_TRUE(stored().empty());
}

TEST_F(RecontactTest, ChatTopSetsAndClearsThePinOnly) {
  st_dbReContactBean e = entry(kPeer, 10, 2, "text");
  ASSERT_EQ(cache.setRecontact(e), 0);
  pin(kPeer, 4);
  // The pin's own empty text and its id -1 must not reach the entry, which is why the text and id
  // are checked along with the status.
  EXPECT_EQ(only().status, 4);
  EXPECT_EQ(only().lastMsg, "text");
  EXPECT_EQ(only().lastMsgid, 10);
  // A newer message keeps the pin.
  st_dbReContactBean newer = entry(kPeer, 11, 2, "newer");
  ASSERT_EQ(cache.setRecontact(newer), 0);
  EXPECT_EQ(only().status, 4);
  EXPECT_EQ(only().lastMsg, "newer");
  EXPECT_EQ(stored()[0].status, 4);
  pin(kPeer, 0);
  EXPECT_EQ(only().status, 0);
  EXPECT_EQ(stored()[0].status, 0);
  // A conversation without an entry gets none.
  pin(kPeer + 1, 4);
  EXPECT_EQ(cache.getRecontacts().size(), 1u);
}

TEST_F(RecontactTest, DeletingMessagesRederivesTheEntry) {
  st_buddyBean b = buddy(kPeer, 1, "Ann");
  cache.setBuddy(b);
  for (int64 id = 5; id <= 7; id++) {
    st_dbMessageBean m =
        message(kGroup, id, kPeer, 0, "{\"body\":\"m" + std::to_string(id) + "\"}");
    // Gives the entry properties, so that their removal at the end of the case can be seen.
    m.msgProperties = "p" + std::to_string(id);
    ASSERT_TRUE(cache.insertMessage(kGroup, m, nullptr));
  }
  pin(kGroup, 4);
  // Deletes the message row alone. The recent contact keeps naming the message until
  // updateRecontact is called with the deleted ids.
  const auto drop = [this](int64 id) {
    ASSERT_TRUE(onFiles(
        [&] { return client.dataMgr.create(eMessage, kGroup)->delData(eKeyMsgId, id); }));
  };
  client.clearPosted();

  // Messages 5 and 6 are not the one shown: nothing changes.
  drop(5);
  drop(6);
  std::vector<int64> ids{5, 6};
  cache.updateRecontact(kGroup, ids);
  EXPECT_EQ(only().lastMsgid, 7);
  EXPECT_TRUE(client.posted<resp_reContactList>(logic_cmd_reContactList).empty());

  // Message 7 goes: the entry falls back to the newest left, keeping its
  // pin, its kind and the sender's name.
  st_dbMessageBean six = message(kGroup, 6, kPeer, 0, "{\"body\":\"m6\"}");
  // Puts back a message older than the one shown. Since 6 is below 7 the entry stays at 7, and 6
  // is the only row left to fall back to once 7 is dropped.
  ASSERT_TRUE(cache.insertMessage(kGroup, six, nullptr));
  drop(7);
  ids = {7};
  cache.updateRecontact(kGroup, ids);
  st_dbReContactBean e = only();
  EXPECT_EQ(e.lastMsgid, 6);
  EXPECT_EQ(e.status, 4);
  EXPECT_EQ(e.type, 2);
  EXPECT_EQ(e.whereFrom, "Ann");
  EXPECT_EQ(stored()[0].lastMsgid, 6);
  std::vector<resp_reContactList*> pushed =
      client.posted<resp_reContactList>(logic_cmd_reContactList);
  ASSERT_EQ(pushed.size(), 1u);
  // A change to one conversation is pushed as a single entry with flag 8, unlike the whole list,
  // which goes out with flag 5 when it fits in one record.
  EXPECT_EQ(pushed[0]->flag, 8);
  ASSERT_EQ(pushed[0]->_vt.size(), 1u);
  // The pushed status also carries other bits, such as 8 for a group, so the pin is tested by its
  // mask and not by equality.
  EXPECT_EQ(pushed[0]->_vt[0].status & 4, 4);

  // Nothing left: the text and properties go, the entry stays.
  drop(6);
  // With a target but no ids the entry is derived again without asking whether the shown message
  // was among those deleted.
  ids.clear();
  cache.updateRecontact(kGroup, ids);
  e = only();
  EXPECT_EQ(e.lastMsg, "");
  EXPECT_EQ(e.msgProp, "");
  EXPECT_EQ(e.status, 4);
}

TEST_F(RecontactTest, RederivingAllPushesTheWholeList) {
  for (int64 t = kPeer; t < kPeer + 3; t++) {
    st_dbMessageBean m = message(t, 1, t);
    ASSERT_TRUE(cache.insertMessage(t, m, nullptr));
  }
  pin(kPeer, 4);
  std::vector<int64> none;
  // Target 0 with no ids derives every conversation again and posts one push for the whole list,
  // not one for each entry.
  cache.updateRecontact(0, none);
  std::vector<resp_reContactList*> pushed =
      client.posted<resp_reContactList>(logic_cmd_reContactList);
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(pushed[0]->flag, 5);
  EXPECT_EQ(pushed[0]->_vt.size(), 3u);
  EXPECT_EQ(cache.getRecontacts()[0].status, 4);
}

TEST_F(RecontactTest, RemovingAnAbsentEntryKeepsItsMarks) {
  st_dbMsgHelper row{kPeer, 1, 2, 0};
  ASSERT_TRUE(onFiles([&] { return dbMsghelper(cache.getDbUtils()).add(row); }));
  // Removing an entry that is not there still reports success, but leaves the marker row in place.
  // Below, with an entry present, the same call takes the marker row along, and marks() then gives
  // -1.
  EXPECT_TRUE(cache.delReContact(kPeer));
  EXPECT_EQ(marks(kPeer).maxCansetReaded, 2);

  st_dbReContactBean e = entry(kPeer, 3);
  ASSERT_EQ(cache.setRecontact(e), 0);
  EXPECT_TRUE(cache.delReContact(kPeer));
  EXPECT_EQ(marks(kPeer).maxCansetReaded, -1);  // row gone
  EXPECT_TRUE(stored().empty());
}

TEST_F(RecontactTest, ListPushPagesOfThirty) {
  // Thirty entries fit in one record with flag 5. Sixty fill two records, flags 1 and 2, and are
  // still closed by an empty one with flag 4; with 61 that closing record carries the last entry.
  struct Case {
    int entries;
    std::vector<std::pair<int, size_t>> records;  // flag, entries
  } const cases[] = {
      {0, {{5, 0}}},
      {30, {{5, 30}}},
      {60, {{1, 30}, {2, 30}, {4, 0}}},
      {61, {{1, 30}, {2, 30}, {4, 1}}},
  };
  // Kept across the cases, which only add what is missing (0, 30, 30 and 1 entries), so the table
  // has to stay in ascending order.
  int have = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    for (; have < c.entries; have++) {
      st_dbReContactBean e = entry(kPeer + have, 1);
      ASSERT_EQ(cache.setRecontact(e), 0);
    }
    client.clearPosted();
    EXPECT_TRUE(cache.sendContactoUI());
    std::vector<resp_reContactList*> pushed =
        client.posted<resp_reContactList>(logic_cmd_reContactList);
    ASSERT_EQ(pushed.size(), c.records.size());
    for (size_t i = 0; i < pushed.size(); i++) {
      EXPECT_EQ(pushed[i]->flag, c.records[i].first);
      EXPECT_EQ(pushed[i]->_vt.size(), c.records[i].second);
    }
  }
}

TEST_F(RecontactTest, EntriesShowNamesAndUnreadCounts) {
  st_buddyBean b = buddy(kPeer, 1, "Ann");
  b.info.sex = 2;
  b.info.avatar = "http://h/img/ann.png";
  cache.setBuddy(b);
  // Each message names the one before it as lateMsgID, so no gap arises. None is the user's own,
  // so the read mark stays at 0 and all three count as unread.
  for (int64 id = 1; id <= 3; id++) {
    st_dbMessageBean m = message(kPeer, id, kPeer, id - 1);
    ASSERT_TRUE(cache.insertMessage(kPeer, m, nullptr));
  }
  st_dbGroupBean g;
  g.groupID = kGroup;
  g.groupName = "Team";
  g.groupIcon = "noslash";
  cache.setGroup(g);
  st_dbMessageBean gm = message(kGroup, 9, kPeer);
  // The value -1 in the mention list stands for everybody, which makes message 9 the group's
  // lastAtMsgID.
  std::vector<int64> everybody{-1};
  ASSERT_TRUE(cache.insertMessage(kGroup, gm, &everybody));
  client.clearPosted();
  ASSERT_TRUE(cache.sendContactoUI());
  std::vector<resp_reContactList*> pushed =
      client.posted<resp_reContactList>(logic_cmd_reContactList);
  ASSERT_EQ(pushed.size(), 1u);
  ASSERT_EQ(pushed[0]->_vt.size(), 2u);
  const st_reContact& peer = pushed[0]->_vt[0];
  EXPECT_EQ(peer.nickName, "Ann");
  EXPECT_EQ(peer.avatar, "ann.png");
  // The low two bits carry the contact's sex, 2 here, and bit 8 marks a group, so each part of the
  // status is masked out before it is compared.
  EXPECT_EQ(peer.status & 3, 2);
  EXPECT_EQ(peer.unreadCnt, 3);
  EXPECT_EQ(peer.lastAtMsgID, 0);
  const st_reContact& group = pushed[0]->_vt[1];
  EXPECT_EQ(group.nickName, "Team");
  EXPECT_EQ(group.avatar, "noslash");  // no file name part: the whole text
  EXPECT_EQ(group.status & 8, 8);
  EXPECT_EQ(group.type, 2);
  EXPECT_EQ(group.lastAtMsgID, 9);
}

// A conversation's image name is a file name even when the stored address
// has no file part: a whole address is never passed on as a name.
TEST_F(RecontactTest, EntryImagesAreNamedBySafeFileNames) {
  // A plain file name is kept and an empty icon stays empty. An address ending in a slash or in
  // two dots, or the two dots alone, is replaced by the name orDigest gives for the whole text.
  const struct {
    std::string icon;
    std::string avatar;
  } cases[] = {
      {"noslash.png", "noslash.png"},
      {"http://h/img/", safeName::orDigest("", "http://h/img/")},
      {"http://h/img/..", safeName::orDigest("", "http://h/img/..")},
      {"..", safeName::orDigest("", "..")},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.icon);
    st_dbGroupBean g;
    g.groupID = kGroup;
    g.groupName = "Team";
    g.groupIcon = c.icon;
    cache.setGroup(g);
    st_reContact rc;
    rc.targetID = kGroup;
    // Only the target is filled in beforehand; the image name comes from the cached group, which
    // each case overwrites with its own icon.
    EXPECT_TRUE(cache.buildRecontact(rc));
    EXPECT_EQ(rc.avatar, c.avatar);
  }
}

TEST_F(RecontactTest, PushingTheListWhileItChanges) {
  for (int i = 0; i < 40; i++) {
    st_dbReContactBean e = entry(kPeer + i, 1);
    ASSERT_EQ(cache.setRecontact(e), 0);
  }
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    // The writer removes entries ahead of the ones it sets: at id 2 it drops kPeer+9, which comes
    // back at id 9. From id 33 to 37 it removes targets 40 to 44, which were never there, so
    // absent entries are covered too.
    for (int64 id = 2; id < 40; id++) {
      st_dbReContactBean e = entry(kPeer + id % 45, id);
      cache.setRecontact(e);
      cache.delReContact(kPeer + (id + 7) % 45);
    }
    stop = true;
  });
  for (int pushes = 0; pushes < 20 && !stop.load(); pushes++) {
    EXPECT_TRUE(cache.sendContactoUI());
  }
  writer.join();
  // How many entries a push finds depends on timing, so only what must hold for each record is
  // checked: at most thirty entries, each with a real target.
  for (resp_reContactList* r : client.posted<resp_reContactList>(logic_cmd_reContactList)) {
    EXPECT_LE(r->_vt.size(), 30u);
    for (const st_reContact& rc : r->_vt) EXPECT_GE(rc.targetID, kPeer);
  }
}

}  // namespace

namespace {

// Every push is posted with no cache lock held: a host callback that reads
// the caches from another thread during the post is not blocked.
TEST_F(RecontactTest, NoPushPostsUnderACacheLock) {
  st_buddyBean b = buddy(kPeer, 1);
  cache.setBuddy(b);
  st_dbGroupBean g;
  g.groupID = kGroup;
  cache.setGroup(g);
  st_dbMessageBean m = message(kPeer, 3, kPeer);
  ASSERT_TRUE(cache.insertMessage(kPeer, m, nullptr));
  int blocked = 0;
  int posts = 0;
  // Set only after the caches are filled, so that posts counts just the five calls below.
  client.onPost = [&](short) {
    ++posts;
    // The caches are read from a second thread because a lock the posting thread can take again
    // would not show up on that thread.
    auto reader = std::async(std::launch::async, [&] {
      cache.getRecontacts();
      cache.getBuddys();
      cache.getGroups();
    });
    if (reader.wait_for(std::chrono::milliseconds(500)) != std::future_status::ready)
      ++blocked;
  };
  cache.sendContactoUI();
  cache.sendBuddyToUI(cacheMgr::to_caller);
  cache.sendGroupListtoUI(cacheMgr::to_caller);
  // Message 3 is the one the entry shows, so this call does push; an id that is not shown would
  // post nothing and leave the count at 4.
  std::vector<int64> ids{3};
  cache.updateRecontact(kPeer, ids);
  std::vector<int64> all;
  cache.updateRecontact(0, all);
  // The callback refers to local variables of this test, so it is removed before they go out of
  // scope.
  client.onPost = nullptr;
  EXPECT_EQ(posts, 5);
  EXPECT_EQ(blocked, 0);
}

}  // namespace

// The conversation cache: window size, whole lists, updates, missing
// conversations and windows that outlive their removal.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "cacheMgr/chatCacheMgr.h"

using namespace imsdk;

namespace {

// lateMsgID is one below the id, so msg(900) carries 899; the update test relies on that.
st_dbMessageBean msg(int64 id) {
  st_dbMessageBean m;
  m.msgID = id;
  m.lateMsgID = id - 1;
  m.msgType = 2;
  return m;
}

std::vector<int64> ids(const std::vector<st_dbMessageBean>& v) {
  std::vector<int64> out;
  for (const auto& m : v) out.push_back(m.msgID);
  return out;
}

TEST(ChatCacheMgr, ElevenAppendsKeepTheNewestTen) {
  chatCacheMgr cache;
  // The first message goes in as a list because appending a single message to a conversation
  // without a window answers false.
  ASSERT_TRUE(cache.addMsgtoCache(1, std::vector<st_dbMessageBean>{msg(1)}));
  // Together with message 1 this makes eleven; the last append pushes out id 1 and leaves 2 to 11.
  for (int64 id = 2; id <= 11; ++id) ASSERT_TRUE(cache.addMsgtoCache(1, msg(id)));
  std::vector<st_dbMessageBean> got;
  ASSERT_TRUE(cache.getMsgFromCache(1, got));
  EXPECT_EQ(ids(got), (std::vector<int64>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(cache.getChatCache(1)->getLastMsgid(), 11);
}

TEST(ChatCacheMgr, WholeListIsCachedAndAnExistingWindowStays) {
  chatCacheMgr cache;
  std::vector<st_dbMessageBean> fifteen;
  for (int64 id = 1; id <= 15; ++id) fifteen.push_back(msg(id));
  // The empty list is refused and leaves no window behind; otherwise the fifteen below would be
  // ignored, as message 99 is.
  EXPECT_FALSE(cache.addMsgtoCache(3, std::vector<st_dbMessageBean>()));
  ASSERT_TRUE(cache.addMsgtoCache(3, fifteen));
  // Answers true although message 99 is dropped: the window already exists.
  EXPECT_TRUE(cache.addMsgtoCache(3, std::vector<st_dbMessageBean>{msg(99)}));
  std::vector<st_dbMessageBean> got;
  ASSERT_TRUE(cache.getMsgFromCache(3, got));
  // A list is not cut to the ten that appending keeps.
  EXPECT_EQ(got.size(), 15u);
  EXPECT_EQ(cache.getChatCache(3)->getLastMsgid(), 15);
}

TEST(ChatCacheMgr, UpdatesTouchOnlyMatchingMessages) {
  chatCacheMgr cache;
  st_dbMessageBean local = msg(500);
  local.lateMsgID = 500;  // stored under its local id
  ASSERT_TRUE(cache.addMsgtoCache(4, std::vector<st_dbMessageBean>{msg(1), local}));
  EXPECT_TRUE(cache.updateMsgType(4, 777, 9));  // not cached: nothing changes
  EXPECT_TRUE(cache.updateMsgType(4, 1, 9));
  st_dbMessageBean server = msg(900);
  server.time = 1234;
  // Finds the message by its old id 500, then takes id, lateMsgID and time from server.
  EXPECT_TRUE(cache.updateMsgID(4, 500, server));
  std::vector<st_dbMessageBean> got;
  cache.getMsgFromCache(4, got);
  EXPECT_EQ(got[0].msgType, 9);
  EXPECT_EQ(got[1].msgID, 900);
  EXPECT_EQ(got[1].lateMsgID, 899);
  EXPECT_EQ(got[1].time, 1234);
  EXPECT_EQ(got[1].msgType, 2);
}

TEST(ChatCacheMgr, MissingConversationAnswersFalse) {
  chatCacheMgr cache;
  std::vector<st_dbMessageBean> got;
  EXPECT_FALSE(cache.addMsgtoCache(5, msg(1)));
  EXPECT_FALSE(cache.getMsgFromCache(5, got));
  EXPECT_FALSE(cache.updateMsgType(5, 1, 2));
  EXPECT_FALSE(cache.updateMsgID(5, 1, msg(2)));
  EXPECT_FALSE(cache.isExsit(5));
  EXPECT_EQ(cache.getChatCache(5), nullptr);
  // Nothing to assert: removing an unknown conversation just has to return.
  cache.delMsgFromCache(5);
}

TEST(ChatCacheMgr, WindowOutlivesRemovalWhileHeld) {
  chatCacheMgr cache;
  ASSERT_TRUE(cache.addMsgtoCache(6, std::vector<st_dbMessageBean>{msg(1)}));
  // Shared ownership keeps the window alive once the cache drops it.
  std::shared_ptr<_chatCache> held = cache.getChatCache(6);
  std::thread remover([&cache] {
    cache.delMsgFromCache(6);
    cache.clear();
  });
  // Appends while the other thread removes the conversation, so the two may interleave in any
  // order.
  for (int64 id = 2; id < 200; ++id) held->addMsgtocache(msg(id));
  remover.join();
  // Checked after the join, when the removal is certainly done; appending to the held window does
  // not bring the conversation back.
  EXPECT_FALSE(cache.isExsit(6));
  std::vector<st_dbMessageBean> got;
  held->getMsg(got);
  EXPECT_EQ(got.back().msgID, 199);
}

}  // namespace

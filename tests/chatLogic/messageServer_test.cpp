// Sending and the offline pull of a signed-in client against the local
// access server: the server's ids reach the rows, and what arrived while
// the client was away is stored once with its marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include "chatLogic/chatLogic.h"
#include "cmd/cmdTable.h"
#include "cmd/recMessage.h"
#include "common/clockOffset.h"
#include "core/torvane.h"
#include "dbMgr/dbMsghelper/dbMsghelper.h"
#include "logic/logicMgr.h"
#include "support/apServiceHandler.h"
#include "support/loginWorld.h"

using namespace imsdk;
using logintest::loginFlow;
using logintest::worldServer;

namespace {

std::atomic<int> g_peers{0};

int64_t newPeer() {
  return worldServer().addAccount("peer" + std::to_string(++g_peers), logintest::kPassword);
}

class messageServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(flow.login(1).code, 0);
    settle();
    chat.reset(new chatLogic(flow.client->getLogicMgr()));
  }
  // The login's synchronisation runs on the "other" channel when there is
  // one; messages are stored directly once it has ended. Without one the
  // flag it would drop is dropped here, and the own record it would fetch
  // is set.
  void settle() {
    logicMgr* logic = flow.logic();
    if (g_logicMgrotherFunc[logic_cmd_login] != nullptr) {
      for (int waited = 0; logic->isUpdateData() && waited < 30000; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } else {
      logic->endUpdate(logic->state().now().signIn);
    }
    if (logic->getCacheMgr()->getMyselfID() == 0) {
      st_userBean me;
      me.info.userid = flow.user;
      logic->getCacheMgr()->setMyself(me, 1);
    }
  }
  std::vector<st_dbMessageBean> rows(int64 target, eDataType kind = eMessage) {
    std::vector<st_dbMessageBean> out;
    flow.logic()->getCacheMgr()->withStore(
        kind, target, [&](DataStore& s) { return s.request(eGetAllDatas, &out, nullptr); });
    return out;
  }
  std::vector<st_dbMessageBean> historyRows(int64 target) {
    return rows(target, eMessageBack);
  }
  st_dbMsgHelper marks(int64 target) {
    st_dbMsgHelper h;
    cacheMgr* cache = flow.logic()->getCacheMgr();
    cache->onStores([&] { return dbMsghelper(cache->getDbUtils()).get(target, h); });
    return h;
  }
  int send(int64 target, const std::string& text, long long localID) {
    req_sendMessage req;
    req.localID = localID;
    req.targetID = target;
    req.message = text;
    req.messageType = MSG_TEXT;
    void* record = flow.client->getCmdData(logic_cmd_sendMessage, false);
    chat->sentMessage(&req, record, false);
    EXPECT_TRUE(flow.host.waitFor(logic_cmd_sendMessage, ++answers));
    return flow.host.of(logic_cmd_sendMessage).back().code;
  }
  size_t serverMessages(int64_t target) {
    return worldServer().state().with([&](imtest::serviceData& d) {
      const auto* c = d.conversation(flow.user, target);
      return c == nullptr ? size_t(0) : c->size();
    });
  }
  int64_t lastServerId(int64_t target) {
    return worldServer().state().with([&](imtest::serviceData& d) {
      return d.conversation(flow.user, target)->back().messageID;
    });
  }

  loginFlow flow;
  std::unique_ptr<chatLogic> chat;
  size_t answers = 0;
};

TEST_F(messageServerTest, ASentMessageIsStoredUnderTheServersId) {
  int64_t bob = newPeer();
  EXPECT_EQ(send(bob, "{\"text\":\"hello\"}", 11), 0);
  ASSERT_EQ(serverMessages(bob), 1u);
  auto stored = rows(bob);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].msgID, lastServerId(bob));
  EXPECT_EQ(stored[0].localID, 11);
  EXPECT_EQ(stored[0].fromeUserID, flow.user);
  EXPECT_EQ(marks(bob).maxReadedID, stored[0].msgID) << "an own message is read";
}

TEST_F(messageServerTest, ARefusedMessageIsKeptForAResend) {
  const int64 nobody = 100000 + 99999;
  EXPECT_EQ(send(nobody, "{\"text\":\"lost\"}", 12), imtest::apServiceHandler::kNoSuchTarget);
  auto stored = rows(nobody);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].msgType, MSG_TEXT | MSG_TYPEX_SEND_ERROR);
}

// A send the server refuses reaches the host with the server's code and
// text, as a host sees it through the C interface: to a user the server
// does not know, and to oneself.
TEST_F(messageServerTest, TheServersRefusalReachesTheHostWithItsCodeAndText) {
  struct refusal {
    const char* name;
    int64 target;
    const char* what;
  } const cases[] = {{"unknown user", 100000 + 99998, "no such target"},
                     {"oneself", flow.user, "a message to oneself"}};
  long long localID = 40;
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    req_sendMessage req;
    req.localID = ++localID;
    req.targetID = c.target;
    req.message = "{\"text\":\"refused\"}";
    req.messageType = MSG_TEXT;
    resp_sendMessage answer;
    clockOffset::advance(1000);  // past the command's interval
    ASSERT_GT(sendRequest(flow.id, logic_cmd_sendMessage, &req, sizeof(req), &answer), 0);
    EXPECT_EQ(answer.code, imtest::apServiceHandler::kNoSuchTarget);
    EXPECT_EQ(answer.what, c.what);
    EXPECT_EQ(answer.localID, localID);
  }
}

TEST_F(messageServerTest, ThePullStoresWhatArrivedWhileAwayOnce) {
  int64_t bob = newPeer();
  int64_t carol = newPeer();
  int64_t team = worldServer().state().with([&](imtest::serviceData& d) {
    // Sent from another device: the server counts the conversation read
    // up to it.
    d.addMessage(flow.user, bob, "{\"t\":\"from my phone\"}");
    for (int i = 0; i < 45; ++i)
      d.addMessage(bob, flow.user, "{\"t\":\"b" + std::to_string(i) + "\"}");
    int64_t g = d.addGroup(carol, "team", {carol, flow.user});
    com::yox::im::service::MessageBean mb;
    mb.userID = carol;
    mb.targetID = g;
    mb.message = "{\"t\":\"@all\"}";
    mb.messageType = 2;
    mb.__set_relatedUsers({-1});
    d.storeMessage(carol, 0, mb);
    return g;
  });

  chat->updateOfflineMsgs();

  EXPECT_EQ(rows(bob).size(), 45u) << "the messages after the server's read mark";
  EXPECT_EQ(marks(bob).maxCansetReaded, lastServerId(bob));
  ASSERT_EQ(rows(team).size(), 1u);
  EXPECT_EQ(marks(team).lastAtMsgID, rows(team)[0].msgID);
  EXPECT_TRUE(flow.host.waitFor(logic_cmd_unReadmsgList, 2));

  const size_t pages = flow.calls("getMessages");
  chat->updateOfflineMsgs();
  EXPECT_EQ(rows(bob).size(), 45u);
  EXPECT_EQ(flow.calls("getMessages"), pages) << "the marks say nothing is new";
}

// The pull stores its conversations a batch at a time, one transaction
// per file: more conversations than one batch holds, each over two pages,
// all arrive once in both tables with their marks and one event each.
TEST_F(messageServerTest, APullOverManyConversationsStoresEveryRowOnce) {
  const int kConversations = 55;
  const int kMessages = 35;
  std::vector<int64_t> peers;
  for (int i = 0; i < kConversations; ++i) peers.push_back(newPeer());
  std::map<int64_t, std::vector<int64>> sent;
  worldServer().state().with([&](imtest::serviceData& d) {
    for (int64_t p : peers) {
      for (int m = 0; m < kMessages; ++m)
        sent[p].push_back(
            d.addMessage(p, flow.user, "{\"t\":\"m" + std::to_string(m) + "\"}"));
    }
  });
  const size_t eventsBefore = flow.host.of(logic_cmd_unReadmsgList).size();

  chat->updateOfflineMsgs();

  auto ids = [](const std::vector<st_dbMessageBean>& rows) {
    std::vector<int64> out;
    for (const st_dbMessageBean& r : rows) out.push_back(r.msgID);
    std::sort(out.begin(), out.end());
    return out;
  };
  for (int64_t p : peers) {
    EXPECT_EQ(ids(rows(p)), sent[p]) << "working table of " << p;
    EXPECT_EQ(ids(historyRows(p)), sent[p]) << "history table of " << p;
    EXPECT_EQ(marks(p).maxCansetReaded, sent[p].back());
  }
  EXPECT_TRUE(flow.host.waitFor(logic_cmd_unReadmsgList, eventsBefore + kConversations));
  EXPECT_EQ(flow.host.of(logic_cmd_unReadmsgList).size(), eventsBefore + kConversations);

  chat->updateOfflineMsgs();
  for (int64_t p : peers) EXPECT_EQ(rows(p).size(), static_cast<size_t>(kMessages));
}

}  // namespace

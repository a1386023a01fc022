// The size bound of a message on both sides, through the C interface
// against the local access server: the engine sends no text it could not
// read back in a reply, and one message the server holds above that bound
// never holds back the messages behind it, pushed while the receiver is
// signed in or pulled at its next sign-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "APService.h"
#include "cmd/cmdTable.h"
#include "cmd/recMessage.h"
#include "common/clockOffset.h"
#include "core/errCode.h"
#include "dbMgr/dbMsghelper/dbMsghelper.h"
#include "net/transport/sdkHttpClient.h"
#include "support/loginWorld.h"
#include "support/waitUntil.h"

namespace logintest {
namespace {

using namespace imsdk;

const size_t kMB = 1000 * 1000;

// Sends text from f to target synchronously through the C interface; the
// answer. The engine's clock moves past the send's minimum interval first,
// so that sends in a row are never refused as too often.
resp_sendMessage sendText(loginFlow& f, int64_t target, const std::string& text,
                          long long localID) {
  clockOffset::advance(1000);
  req_sendMessage req;
  req.localID = localID;
  req.targetID = target;
  req.message = text;
  req.messageType = MSG_TEXT;
  resp_sendMessage resp;
  resp.code = 12345;
  EXPECT_GT(sendRequest(f.id, logic_cmd_sendMessage, &req, sizeof(req), &resp), 0);
  return resp;
}

// The conversation's settable mark on f's device.
int64_t settableMark(loginFlow& f, int64_t target) {
  st_dbMsgHelper h;
  cacheMgr* cache = f.logic()->getCacheMgr();
  cache->onStores([&] { return dbMsghelper(cache->getDbUtils()).get(target, h); });
  return h.maxCansetReaded;
}

// The sizes the server was asked pages of target's conversation with,
// from the call first on.
std::vector<int> pageSizes(int64_t target, size_t first) {
  std::vector<int> sizes;
  const std::vector<imtest::callRecord> calls = worldServer().log().calls("getMessages");
  for (size_t i = first; i < calls.size(); ++i) {
    const auto args = calls[i].args<com::yox::im::ap::APService_getMessages_args>();
    if (args.targetID == target) sizes.push_back(args.size);
  }
  return sizes;
}

TEST(messageSize, ATextTooLargeToComeBackIsRefusedAndNothingIsSent) {
  loginFlow alice;
  ASSERT_EQ(alice.login(1).code, 0);
  const int64_t bob = worldServer().addAccount(alice.login_ + "-bob", kPassword);
  const size_t sent = alice.calls("sendMessage");
  const resp_sendMessage answer = sendText(alice, bob, std::string(5 * kMB, 'x'), 7);
  EXPECT_EQ(answer.code, err_sdk_tooLarge);
  EXPECT_EQ(answer.localID, 7);
  EXPECT_EQ(alice.calls("sendMessage"), sent);
  // Not kept to be sent again: it never could be.
  std::vector<st_dbMessageBean> rows;
  alice.logic()->getCacheMgr()->withStore(
      eMessage, bob, [&](DataStore& s) { return s.request(eGetAllDatas, &rows, nullptr); });
  EXPECT_TRUE(rows.empty());
  // The bound is the largest reply less its envelope: just below it goes.
  const size_t fits = static_cast<size_t>(sdkHttpClient::kMaxRequestBytes) - 1024;
  EXPECT_EQ(sendText(alice, bob, std::string(fits, 'y'), 8).code, 0);
  EXPECT_EQ(alice.calls("sendMessage"), sent + 1);
}

// The body of message id as stored in f's conversation with target; empty
// when none is stored.
std::string storedBody(loginFlow& f, int64_t target, int64_t id) {
  st_dbMessageBean row;
  int64_t key = id;
  f.logic()->getCacheMgr()->withStore(
      eMessage, target, [&](DataStore& s) { return s.request(eGetData, &row, &key); });
  return row.msgID == id ? row.body : std::string();
}

// Texts just below the bound reach the receiver whole: pushed while it is
// signed in, and pulled at its next sign-in, where two of them are more
// than one page can carry.
TEST(messageSize, TextsBelowTheBoundReachTheReceiver) {
  loginFlow alice;
  loginFlow bob;
  ASSERT_EQ(alice.login(1).code, 0);
  ASSERT_EQ(bob.login(1).code, 0);
  const std::string text(3900 * 1000, 't');
  const resp_sendMessage pushed = sendText(alice, bob.user, text, 9);
  ASSERT_EQ(pushed.code, 0);
  ASSERT_TRUE(bob.host.waitFor(logic_cmd_msgStore, 1, 30000));
  const hostEvent got = bob.host.of(logic_cmd_msgStore).front();
  EXPECT_EQ(got.code, 0);
  EXPECT_EQ(got.messageID, pushed.messageID);
  EXPECT_EQ(got.text.size(), text.size());
  ASSERT_TRUE(imtest::waitUntil(
      [&] { return settableMark(bob, alice.user) == pushed.messageID; }, 30000));
  EXPECT_EQ(storedBody(bob, alice.user, pushed.messageID).size(), text.size());

  ASSERT_EQ(bob.logout(), 0);
  const int64_t first = sendText(alice, bob.user, text, 10).messageID;
  const int64_t second = sendText(alice, bob.user, text, 11).messageID;
  ASSERT_NE(second, 0);
  ASSERT_EQ(bob.login(2).code, 0);
  ASSERT_TRUE(
      imtest::waitUntil([&] { return settableMark(bob, alice.user) == second; }, 30000));
  EXPECT_EQ(storedBody(bob, alice.user, first).size(), text.size());
  EXPECT_EQ(storedBody(bob, alice.user, second).size(), text.size());
}

// One message above the bound, held and pushed by the server between two
// the engine sends: the receiver, signed in all along or signing in
// afterwards, is told of it, its mark passes it and the next message is
// stored; the pages that met it were asked again smaller.
struct oversizedCase {
  const char* name;
  bool signedInMeanwhile;
};

class messageSizeOversized : public ::testing::TestWithParam<oversizedCase> {};

TEST_P(messageSizeOversized, HoldsBackNothingBehindIt) {
  loginFlow alice;
  loginFlow bob;
  ASSERT_EQ(alice.login(1).code, 0);
  ASSERT_EQ(bob.login(1).code, 0);
  // The conversation begins on bob's device.
  const int64_t before = sendText(alice, bob.user, "before", 1).messageID;
  ASSERT_TRUE(imtest::waitUntil([&] { return settableMark(bob, alice.user) == before; }));
  if (!GetParam().signedInMeanwhile) ASSERT_EQ(bob.logout(), 0);

  const size_t pagesBefore = worldServer().log().count("getMessages");
  com::yox::im::service::MessageBean big;
  big.__set_targetID(bob.user);
  big.__set_message(std::string(5 * kMB, 'b'));
  big.__set_messageType(MSG_TEXT);
  big.__set_format("txt");
  const int64_t bigID = worldServer().deliver(alice.user, big);
  ASSERT_NE(bigID, 0);
  const resp_sendMessage after = sendText(alice, bob.user, "after", 2);
  ASSERT_EQ(after.code, 0);
  if (!GetParam().signedInMeanwhile) ASSERT_EQ(bob.login(3).code, 0);

  ASSERT_TRUE(imtest::waitUntil(
      [&] { return settableMark(bob, alice.user) == after.messageID; }, 30000));
  EXPECT_TRUE(storedMessage(bob, alice.user, after.messageID));
  EXPECT_FALSE(storedMessage(bob, alice.user, bigID));
  // The host hears of the one it cannot have, once: its event follows the
  // commit that moved the mark.
  std::vector<hostEvent> tooLarge;
  auto told = [&] {
    tooLarge.clear();
    for (const hostEvent& e : bob.host.of(logic_cmd_msgStore)) {
      if (e.code == err_sdk_tooLarge) tooLarge.push_back(e);
    }
    return !tooLarge.empty();
  };
  ASSERT_TRUE(imtest::waitUntil(told, 30000));
  ASSERT_EQ(tooLarge.size(), 1u);
  EXPECT_EQ(tooLarge[0].messageID, bigID);
  EXPECT_EQ(tooLarge[0].userid, alice.user);
  EXPECT_EQ(tooLarge[0].targetID, alice.user);
  EXPECT_TRUE(tooLarge[0].text.empty());
  // The page holding it was asked again with fewer messages, down to it
  // alone, and the pull went on after it.
  const std::vector<int> sizes = pageSizes(alice.user, pagesBefore);
  const std::vector<int> halving{-30, -15, -7, -3, -1};
  ASSERT_GE(sizes.size(), halving.size() + 1);
  EXPECT_EQ(std::vector<int>(sizes.begin(), sizes.begin() + 5), halving);
}

INSTANTIATE_TEST_SUITE_P(Cases, messageSizeOversized,
                         ::testing::Values(oversizedCase{"SignedIn", true},
                                           oversizedCase{"AtTheNextLogin", false}),
                         [](const ::testing::TestParamInfo<oversizedCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace logintest

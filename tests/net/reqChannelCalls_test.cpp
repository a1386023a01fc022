// The request channel's commands against the local server: the failure
// rules of each handling class (open refused by the server check, the
// connection dropped during the call, an exception reply), logout's
// reconnect, and command 0's choice of the server it moves to.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "cmd/serverParams.h"
#include "core/CLockHelper.h"
#include "core/errCode.h"
#include "net/netCmd.h"
#include "net/netServerTest.h"
#include "net/reqChannel.h"
#include "net/ticketParams.h"

namespace imtest {
namespace {

using namespace com::yox::im::ap;
using imsdk::reqChannel;

// Both codes can stand for one and the same failure: after a refused certificate the table below
// expects kCert in some places and kNet in others, depending on the command's handling class.
constexpr int kCert = imsdk::err_sdk_srvCertInvalidat;
constexpr int kNet = imsdk::err_net;
constexpr int kUntouched = 55;  // the code a result record holds before the call
constexpr int kEarlier = 77;    // the last code before the call

// Holds the request lock for the whole command and gives it up on return, so passed() and
// socketOpen() can take it for themselves afterwards. The void pointers must point to the types
// the command number stands for; the compiler cannot check the pairing.
int sendOn(reqChannel& ch, unsigned short cmd, void* request, void* result) {
  imsdk::CLockHelper guard(&ch.reqLock(), true);
  return ch.sendReuest(cmd, request, result);
}

// Asks about the command sent before, under a new hold of the lock. The answer still belongs to
// that command because each test here uses its channel from one thread only.
reqChannel::callResult passed(reqChannel& ch, std::string* what = nullptr) {
  imsdk::CLockHelper guard(&ch.reqLock(), true);
  return ch.passedOn(what);
}

bool socketOpen(reqChannel& ch) {
  imsdk::CLockHelper guard(&ch.reqLock(), true);
  return ch.isSocketOpen();
}

class reqChannelCallsTest : public netServerTest {
 protected:
  // A channel of its own, pointed at the local server's service endpoint.
  std::unique_ptr<reqChannel> channel() {
    // The guard refers to a lock inside the channel. Returning the unique_ptr leaves the channel
    // at its heap address, so the lock is still there when the guard lets go of it.
    auto ch = std::make_unique<reqChannel>(&client);
    imsdk::CLockHelper guard(&ch->reqLock(), true);
    ch->setServer("127.0.0.1", server.servicePort());
    return ch;
  }
};

// One row of a handling class, sent with a result whose code (84: the
// count) starts at kUntouched; *code receives it after the call.
struct rowCase {
  const char* name;
  unsigned short cmd;
  const char* method;  // empty: the row sends nothing
  // Returns what sendReuest answered; the record's code comes back through the pointer, so one
  // table can hold rows with different request and result types.
  std::function<int(reqChannel&, int64_t*)> send;
};

// Fixes the request and result types while they are still known, since sendReuest only sees void
// pointers. A wrong pair for a command number would compile and then misread memory.
template <class Req, class Res>
rowCase rowOf(const char* name, unsigned short cmd, const char* method) {
  return {name, cmd, method, [cmd](reqChannel& ch, int64_t* code) {
            Req req{};
            Res res{};
            // A bare int64_t has no code member, so the choice has to be made at compile time; a
            // plain if would not compile for command 84.
            if constexpr (std::is_same_v<Res, int64_t>) {
              res = kUntouched;
              const int r = sendOn(ch, cmd, &req, &res);
              *code = res;
              return r;
            } else {
              // Starting from 55 rather than 0 tells a record the call left alone from one it
              // filled with a success code.
              res.code = kUntouched;
              const int r = sendOn(ch, cmd, &req, &res);
              *code = res.code;
              return r;
            }
          }};
}

// The three places a failure can show: the return of sendReuest, the code in the caller's record,
// and the channel's lastCode().
struct outcome {
  int answer;
  int64_t code;
  int last;
};

struct failureCase {
  rowCase row;
  outcome openRefused;
  outcome dropped;
  outcome exceptionReply;
};

// Built once and shared by the three table tests. The places may disagree: when the open is
// refused, command 175 puts kNet in the record while lastCode() is kCert; when the connection
// drops, the record has kNet and lastCode() is 0. Command 84 never has its count written, so it
// stays 55. The row without a method answers 1 and leaves lastCode() at 77 in all three cases.
const std::vector<failureCase>& failureCases() {
  static const std::vector<failureCase> cases = {
      {rowOf<SessionTicket, CommonListResult>("standard", 126, "getBlacklist"),
       {0, kNet, kNet},
       {0, kNet, kNet},
       {0, kUntouched, 0}},
      {rowOf<int, CommonDataResult>("B", 175, "getServerTime"),
       {0, kNet, kCert},
       {0, kNet, 0},
       {0, kUntouched, 0}},
      {rowOf<st_resetHiddenPWD, CommonDataResult>("C", 93, "resetHiddenPWD"),
       {0, kNet, kNet},
       {0, kNet, kNet},
       {0, kUntouched, 0}},
      {rowOf<SessionTicket, GetMyselfResult>("D", 4, "getMyself"),
       {0, kNet, kCert},
       {0, kNet, 0},
       {0, kUntouched, 0}},
      {rowOf<st_updateOnlineState, CommonDataResult>("online state", 10, "updateOnlineState"),
       {0, kNet, kNet},
       {0, kNet, 0},
       {0, kUntouched, 0}},
      {rowOf<st_sendMessage, SendMessageResult>("send message", 30, "sendMessage"),
       {0, kNet, kCert},
       {0, kNet, kNet},
       {0, kUntouched, 0}},
      {rowOf<LoginParam, LoginResult>("login", 1, "login_im"),
       {0, kCert, kCert},
       {0, kNet, 0},
       {0, kNet, 0}},
      {rowOf<SessionTicket, CommonDataResult>("logout", 2, "logout"),
       {0, kNet, kCert},
       {0, kNet, 0},
       {0, kUntouched, 0}},
      {rowOf<st_getNotifyMsgSize, int64_t>("pending count", 84, "getNotifyMsgSize"),
       {0, kUntouched, kCert},
       {0, kUntouched, kNet},
       {0, kUntouched, 0}},
      {rowOf<st_reportErrorLog, CommonDataResult>("no method", 97, ""),
       {1, imsdk::err_sdk_noAchieve, kEarlier},
       {1, imsdk::err_sdk_noAchieve, kEarlier},
       {1, imsdk::err_sdk_noAchieve, kEarlier}},
  };
  return cases;
}

class reqChannelFailures : public reqChannelCallsTest {};

TEST_F(reqChannelFailures, OpenRefusedByTheServerCheck) {
  // The fixture's root does not vouch for this leaf, so the handshake fails before a request can
  // be written. Without the switch every row would simply succeed, hence the ASSERT.
  ASSERT_TRUE(server.switchCertificate(loopbackTlsServer::certPath("other-leaf.pem"),
                                       loopbackTlsServer::certPath("other-leaf.key")));
  for (const failureCase& c : failureCases()) {
    SCOPED_TRACE(c.row.name);
    auto ch = channel();
    // A nonzero earlier code shows whether the command reset lastCode() to 0 or never touched it.
    ch->setLastCode(kEarlier);
    int64_t code = 0;
    EXPECT_EQ(c.row.send(*ch, &code), c.openRefused.answer);
    EXPECT_EQ(code, c.openRefused.code);
    EXPECT_EQ(ch->lastCode(), c.openRefused.last);
    // A failed open is fully told by the codes; nothing is left over for the caller to handle, so
    // passedOn() reports call_ok.
    EXPECT_EQ(passed(*ch), reqChannel::call_ok);
  }
  EXPECT_EQ(serviceCalls(), 0u);
}

TEST_F(reqChannelFailures, ConnectionDroppedDuringTheCall) {
  for (const failureCase& c : failureCases()) {
    SCOPED_TRACE(c.row.name);
    auto ch = channel();
    ch->setLastCode(kEarlier);
    // The row without a method sends nothing, so there is no call for a fault to act on.
    if (*c.row.method != '\0') server.script().fault(c.row.method, callFault::drop);
    int64_t code = 0;
    EXPECT_EQ(c.row.send(*ch, &code), c.dropped.answer);
    EXPECT_EQ(code, c.dropped.code);
    EXPECT_EQ(ch->lastCode(), c.dropped.last);
    EXPECT_EQ(passed(*ch), reqChannel::call_ok);
    EXPECT_FALSE(socketOpen(*ch));
  }
  // The client belongs to the fixture and outlives the channel of each row, so lines logged inside
  // the loop can be checked once after it.
  EXPECT_TRUE(client.logged("on_sendMessage 222222"));
  EXPECT_TRUE(client.logged("登录失败: "));
}

TEST_F(reqChannelFailures, ExceptionReplyIsPassedOnWithTheConnectionClosed) {
  for (const failureCase& c : failureCases()) {
    SCOPED_TRACE(c.row.name);
    auto ch = channel();
    ch->setLastCode(kEarlier);
    const bool sends = *c.row.method != '\0';
    if (sends) server.script().fault(c.row.method, callFault::exception);
    int64_t code = 0;
    EXPECT_EQ(c.row.send(*ch, &code), c.exceptionReply.answer);
    EXPECT_EQ(code, c.exceptionReply.code);
    EXPECT_EQ(ch->lastCode(), c.exceptionReply.last);
    std::string what;
    // Apart from login, a sending row ends with the record at 55 and lastCode() at 0, which does
    // not name the failure; passedOn() is where the caller learns of the exception.
    EXPECT_EQ(passed(*ch, &what), sends ? reqChannel::call_application : reqChannel::call_ok);
    if (sends) {
      EXPECT_NE(what.find("scripted failure"), std::string::npos) << what;
    }
    EXPECT_FALSE(socketOpen(*ch));
  }
}

TEST_F(reqChannelFailures, MalformedReplyIsPassedOnAsAnOtherFailure) {
  auto ch = channel();
  // The fault is used up by one call: the second send below succeeds without the script being
  // reset.
  server.script().fault("getBlacklist", callFault::hugeList);
  SessionTicket st;
  CommonListResult result;
  EXPECT_EQ(sendOn(*ch, 126, &st, &result), 0);
  EXPECT_EQ(passed(*ch), reqChannel::call_other);
  EXPECT_FALSE(socketOpen(*ch));
  // The next call starts on a fresh connection and succeeds.
  EXPECT_EQ(sendOn(*ch, 126, &st, &result), 1);
  EXPECT_EQ(passed(*ch), reqChannel::call_ok);
}

// A request counts as out once it was written whole, whatever came back;
// a call that failed before - no route, no method, no server yet, a
// connection that cannot be opened - cannot have reached the server.
TEST_F(reqChannelCallsTest, ARequestIsOutOnlyOnceItWasWrittenWhole) {
  struct outCase {
    const char* name;
    unsigned short cmd;
    std::function<void()> arrange;
    bool pointed;  // the channel knows the server
    bool out;
  };
  // Order matters, as the rows share one server: stopping it has to come last. A failed call may
  // still count as out, as the dropped and exception rows show.
  const outCase cases[] = {
      {"answered", 82, [] {}, true, true},
      {"dropped once received", 82,
       [this] { server.script().fault("getClientKey", callFault::drop); }, true, true},
      {"answered by an exception", 82,
       [this] { server.script().fault("getClientKey", callFault::exception); }, true, true},
      {"no route", 200, [] {}, true, false},
      {"no method", net_cmd_getRecommendContact, [] {}, true, false},
      {"no server yet", 82, [] {}, false, false},
      {"the server gone", 82, [this] { server.stop(); }, true, false},
  };
  for (const outCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    auto ch = c.pointed ? channel() : std::make_unique<reqChannel>(&client);
    SessionTicket st;
    CommonDataResult result;
    sendOn(*ch, c.cmd, &st, &result);
    // Taken only after sendOn has released the lock, and declared after ch so that it is released
    // before the channel is destroyed.
    imsdk::CLockHelper guard(&ch->reqLock(), true);
    EXPECT_EQ(ch->requestWentOut(), c.out);
  }
}

TEST_F(reqChannelCallsTest, LogoutClosesTheConnectionSoTheNextCallReconnects) {
  auto ch = channel();
  SessionTicket st;
  CommonListResult list;
  ASSERT_EQ(sendOn(*ch, 126, &st, &list), 1);
  ASSERT_TRUE(socketOpen(*ch));
  server.script().code("logout", 9);
  CommonDataResult result;
  ASSERT_EQ(sendOn(*ch, 2, &st, &result), 1);
  // The server's 9 goes to the caller's record only. The call itself worked, so it answers 1 and
  // lastCode() is 0.
  EXPECT_EQ(result.code, 9);
  EXPECT_EQ(ch->lastCode(), 0);
  EXPECT_FALSE(socketOpen(*ch));
  ASSERT_EQ(sendOn(*ch, 126, &st, &list), 1);
  EXPECT_TRUE(socketOpen(*ch));
  EXPECT_EQ(server.log().names(),
            (std::vector<std::string>{"getBlacklist", "logout", "getBlacklist"}));
}

TEST_F(reqChannelCallsTest, PreLoginMovesTheChannelToTheServerItNames) {
  reqChannel ch(&client);
  st_preJsonResult answer;
  // The result record also carries input: area names the address to ask. The channel was given no
  // server, so the host and port checked below can only come from the reply.
  answer.area = server.preLoginAddress();
  PreloginParam param;
  ASSERT_EQ(sendOn(ch, 0, &param, &answer), 1);
  imsdk::CLockHelper guard(&ch.reqLock(), true);
  EXPECT_EQ(ch.host(), "127.0.0.1");
  EXPECT_EQ(ch.port(), server.servicePort());
  EXPECT_TRUE(ch.hasStack());
}

TEST_F(reqChannelCallsTest, AnswerHeldByTheCallerIsUsedWithoutTrafficUnlessItReportsAnError) {
  struct heldCase {
    const char* name;
    int8_t err;
    std::string host;
    int port;
    int answer;
    bool moves;
  };
  // Of the flags tried, only 0 lets the answer be used. An unusable host or port still answers 1
  // but leaves the channel where it was. The range must be checked before narrowing: 70000 cut to
  // 16 bits would become the valid-looking port 4464.
  const heldCase cases[] = {
      {"error reported", 1, "127.0.0.1", 4000, 0, false},
      {"error flag missing", -1, "127.0.0.1", 4000, 0, false},
      {"server named", 0, "127.0.0.1", 4000, 1, true},
      {"no host", 0, "", 4000, 1, false},
      {"port zero", 0, "127.0.0.1", 0, 1, false},
      {"port above 16 bits", 0, "127.0.0.1", 70000, 1, false},
      {"negative port", 0, "127.0.0.1", -80, 1, false},
  };
  for (const heldCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto ch = channel();
    st_preJsonResult answer;
    answer.ResType = "Perlogin";
    answer.err = c.err;
    answer.result.login.host.outterip = c.host;
    answer.result.login.host.Loginport = c.port;
    // The request may be null here because a held answer is used without sending anything.
    EXPECT_EQ(sendOn(*ch, 0, nullptr, &answer), c.answer);
    imsdk::CLockHelper guard(&ch->reqLock(), true);
    EXPECT_EQ(ch->port(), c.moves ? c.port : server.servicePort());
  }
  EXPECT_TRUE(server.preLogin().queries().empty());
}

TEST_F(reqChannelCallsTest, UpgradeAnswerKeepsTheCurrentServer) {
  auto ch = channel();
  server.preLogin().setReply(preLoginReply::forceUp);
  st_preJsonResult answer;
  answer.area = server.preLoginAddress();
  PreloginParam param;
  // Answers 1 because a reply was obtained, although it names an upgrade and not a server to move
  // to.
  ASSERT_EQ(sendOn(*ch, 0, &param, &answer), 1);
  EXPECT_EQ(answer.ResType, "ForceUp");
  EXPECT_EQ(answer.result.update.VersionName, "9.9.9");
  SessionTicket st;
  CommonListResult list;
  EXPECT_EQ(sendOn(*ch, 126, &st, &list), 1);  // still the service endpoint
}

TEST_F(reqChannelCallsTest, FailedPreLoginLeavesTheRecordAndTheChannelAsTheyWere) {
  reqChannel ch(&client);
  server.script().fault("pre", callFault::drop, 2);
  st_preJsonResult answer;
  answer.area = server.preLoginAddress();
  answer.mark = "m";
  PreloginParam param;
  EXPECT_EQ(sendOn(ch, 0, &param, &answer), 0);
  EXPECT_EQ(answer.area, server.preLoginAddress());
  EXPECT_EQ(answer.mark, "m");
  // ResType has to stay empty: the held-answer test fills it to have a record used without
  // traffic, and a failed attempt must not leave a record that looks answered.
  EXPECT_TRUE(answer.ResType.empty());
  EXPECT_TRUE(client.logged("预登录失败: "));
  imsdk::CLockHelper guard(&ch.reqLock(), true);
  EXPECT_FALSE(ch.hasStack());
}

}  // namespace
}  // namespace imtest

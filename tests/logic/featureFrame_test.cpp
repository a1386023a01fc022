// The feature logic's shared frame: the remote-call step (ticket, transport
// failure, server refusal, accepted codes, the row's options), the
// code-line check, host events and the application-name lookup.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "cmd/recAccount.h"
#include "cmd/serverParams.h"
#include "core/errCode.h"
#include "logic/featureFrame.h"
#include "net/netCmd.h"
#include "scriptNet.h"

using namespace imsdk;
using namespace logictest;
using com::yox::im::ap::CommonDataResult;
using com::yox::im::ap::SessionTicket;

namespace {

// A row's code line is a printf format that gets the server's code as its single argument, so it
// must hold exactly one %ld. Checking this at compile time stops a bad row before it can run.
static_assert(validCodeLine("update group code = %ld"), "one %ld");
static_assert(validCodeLine("code!=0, code = %ld!"), "one %ld");
static_assert(!validCodeLine("code = %d"), "%d is not the row's conversion");
static_assert(!validCodeLine("no conversion"), "one conversion is needed");
static_assert(!validCodeLine("%ld %ld"), "only one conversion");
static_assert(!validCodeLine("%s %ld"), "no other conversion");

// This row names no accepted codes, so only 0 counts as success.
const remoteOp kUpdate{net_cmd_iosSetOnlineType, LogTagGroup,
                       "update group conmunication fail!", "update group code = %ld"};
// The numbers at the end are server codes that count as success besides 0; for them the response
// gets 0, not the code itself.
const remoteOp kAnswer{net_cmd_iosSetOnlineType,
                       LogTagBuddy,
                       "answer conmunication fail!",
                       "answer code!=0, code = %ld",
                       {142, 144, 146, 151, 160}};

class FeatureFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    st_Ticket ticket;
    ticket.sessionID = 77;
    ticket.ticket = "T-1";
    // runRemote takes the ticket from this cache, so it has to be stored before a test makes its
    // call.
    getCacheMgr(logic())->setSessionTicket(ticket);
    // No scripted call gives 12345, so a test can tell a response that was written from one left
    // alone.
    response.code = 12345;
  }
  IlogicMgr* logic() { return client.logic.get(); }

  ScriptClient client;
  resp_commonResult response;
};

TEST_F(FeatureFrame, ACompletedCallCarriesTheTicketWithItsFlagsRaised) {
  st_iosSetOnlineType seen;
  client.script.on(net_cmd_iosSetOnlineType, [&](void* param, void* result) {
    // The handler gets the parameter as a void pointer, and the cast must match the type passed to
    // runRemote. The copy lets the test look at it after the call.
    seen = *static_cast<st_iosSetOnlineType*>(param);
    static_cast<CommonDataResult*>(result)->code = 0;
    return true;
  });
  st_iosSetOnlineType param;
  param.isCloudOnline = true;
  CommonDataResult result;
  EXPECT_TRUE(runRemote(logic(), kUpdate, param, result, &response));
  EXPECT_EQ(response.code, 0);
  EXPECT_EQ(seen.st.sessionID, 77);
  EXPECT_EQ(seen.st.ticket, "T-1");
  // Thrift leaves an optional field out of the message when its flag is down, so filling in the
  // values alone would not send the ticket.
  EXPECT_TRUE(seen.st.__isset.sessionID);
  EXPECT_TRUE(seen.st.__isset.ticket);
  // What the caller filled in before the call is kept next to the added ticket.
  EXPECT_TRUE(seen.isCloudOnline);
  EXPECT_TRUE(client.logLines().empty());
}

TEST_F(FeatureFrame, ABareTicketIsTheParameterItself) {
  SessionTicket seen;
  client.script.on(net_cmd_logout, [&](void* param, void*) {
    seen = *static_cast<SessionTicket*>(param);
    return true;
  });
  // Here the ticket is not a member of a larger record but the whole parameter, and it is filled
  // in directly.
  SessionTicket param;
  CommonDataResult result;
  const remoteOp logout{net_cmd_logout, LogTagAuth, "logout conmunication fail!",
                        "code = %ld"};
  // The response may be null; the outcome is then known from the return value alone.
  EXPECT_TRUE(runRemote(logic(), logout, param, result, nullptr));
  EXPECT_EQ(seen.sessionID, 77);
  EXPECT_EQ(seen.ticket, "T-1");
}

// This record has no ticket to fill in, so the call goes out with just what the caller set.
TEST_F(FeatureFrame, ARecordWithoutTicketIsSentAsFilled) {
  st_verifyImage_string seen;
  client.script.on(net_cmd_verifyImageForLogin, [&](void* param, void*) {
    seen = *static_cast<st_verifyImage_string*>(param);
    return true;
  });
  st_verifyImage_string param;
  param.user = "alice";
  com::yox::im::ap::GetVerifyResult result;
  const remoteOp captcha{net_cmd_verifyImageForLogin, LogTagAuth,
                         "captcha conmunication fail!", "code = %ld"};
  EXPECT_TRUE(runRemote(logic(), captcha, param, result, &response));
  EXPECT_EQ(seen.user, "alice");
}

TEST_F(FeatureFrame, OutcomesOfOneCall) {
  // completes says whether the network delivers the call. In the row where it does not, serverCode
  // is not used. A null line means that nothing may be logged.
  struct {
    const char* name;
    const remoteOp* op;
    bool completes;
    int serverCode;
    bool success;
    int responseCode;
    const char* line;
  } cases[] = {
      {"transport failure", &kUpdate, false, -1, false, -1,
       "update group conmunication fail!"},
      {"server refusal", &kUpdate, true, 1304, false, 1304, "update group code = 1304"},
      {"success", &kUpdate, true, 0, true, 0, nullptr},
      {"accepted code", &kAnswer, true, 146, true, 0, nullptr},
      {"last accepted code", &kAnswer, true, 160, true, 0, nullptr},
      {"code not accepted", &kAnswer, true, 143, false, 143, "answer code!=0, code = 143"},
  };
  // The code 143 lies between the accepted 142 and 144 and is still refused, so codes are matched
  // one by one and not as a range. The code 160 shows that the last entry of the list is reached
  // too.
  for (const auto& c : cases) {
    // Each case gets a client of its own, so that scripts and log lines of one case do not show up
    // in the next.
    ScriptClient each;
    if (c.completes)
      each.script.answerCode<CommonDataResult>(c.op->cmd, c.serverCode);
    else
      each.script.fail<CommonDataResult>(c.op->cmd);
    st_iosSetOnlineType param;
    CommonDataResult result;
    resp_commonResult resp;
    resp.code = 12345;
    EXPECT_EQ(runRemote(each.logic.get(), *c.op, param, result, &resp), c.success) << c.name;
    EXPECT_EQ(resp.code, c.responseCode) << c.name;
    std::vector<std::string> lines = each.logLines();
    if (c.line == nullptr) {
      EXPECT_TRUE(lines.empty()) << c.name;
    } else {
      ASSERT_EQ(lines.size(), 1u) << c.name;
      EXPECT_EQ(lines[0], c.line) << c.name;
    }
  }
}

// A scripted client that also keeps each line's level.
class LevelClient : public ScriptClient {
 public:
  // This override keeps the line in its own list and does not pass it on to the base class, so
  // tests with this client read lines and not logLines().
  void vloglog(enlogLvl level, enLogModel, const char*, const char* format,
               va_list ap) override {
    char text[2048];
    // The text is formatted at once because the arguments in ap are valid only during the call. A
    // line longer than 2047 characters is cut.
    vsnprintf(text, sizeof(text), format, ap);
    lines.emplace_back(level, text);
  }
  std::vector<std::pair<enlogLvl, std::string>> lines;
};

TEST(RemoteOptions, TheRowSaysWhatTheResponseGetsAndWhatIsLogged) {
  // A copying row hands the server's code to the response unchanged. Built this way it has no line
  // for a refusal, so 1304 is returned without a log entry, while a transport failure still logs
  // its text.
  const remoteOp copy = copyCodeOp(net_cmd_iosSetOnlineType, LogTagUser, "copy fail!");
  // With copyingCode() an accepted code is a success but is not turned into 0: 321 gives ok and a
  // response code of 321, unlike 146 with kAnswer above.
  const remoteOp copyAccepting = remoteOp{
      net_cmd_iosSetOnlineType,
      LogTagGroup,
      "invite fail!",
      "invite code = %ld",
      {321}}.copyingCode();
  // Empty texts switch off both log lines; the codes 7 and -1 still reach the outcome and the
  // response.
  const remoteOp quiet{net_cmd_iosSetOnlineType, LogTagChat, "", ""};
  // loggedAt returns a changed row and leaves copy as it was, so the cases using copy still expect
  // the warning level.
  const remoteOp traced = copy.loggedAt(enlog_trace);
  struct {
    const char* name;
    const remoteOp* op;
    bool completes;
    int serverCode;
    bool ok;
    int code;
    int responseCode;
    const char* line;
    // Compared only in cases that expect a line; in the others the value has no effect.
    enlogLvl level;
  } cases[] = {
      {"copied refusal", &copy, true, 1304, false, 1304, 1304, nullptr, enlog_warn},
      {"copied success", &copy, true, 0, true, 0, 0, nullptr, enlog_warn},
      {"copied transport failure", &copy, false, -1, false, -1, -1, "copy fail!", enlog_warn},
      {"copied accepted code", &copyAccepting, true, 321, true, 321, 321, nullptr, enlog_warn},
      {"copied refusal with its line", &copyAccepting, true, 5, false, 5, 5, "invite code = 5",
       enlog_warn},
      {"quiet refusal", &quiet, true, 7, false, 7, 7, nullptr, enlog_warn},
      {"quiet transport failure", &quiet, false, -1, false, -1, -1, nullptr, enlog_warn},
      {"failure line at trace", &traced, false, -1, false, -1, -1, "copy fail!", enlog_trace},
  };
  for (const auto& c : cases) {
    LevelClient each;
    if (c.completes)
      each.script.answerCode<CommonDataResult>(c.op->cmd, c.serverCode);
    else
      each.script.fail<CommonDataResult>(c.op->cmd);
    st_iosSetOnlineType param;
    CommonDataResult result;
    resp_commonResult resp;
    resp.code = 12345;
    // done tells whether the call went through, ok whether its code was accepted, and code is the
    // server's own number or -1. A refusal with 1304 therefore gives done true and ok false.
    remoteOutcome call = runRemote(each.logic.get(), *c.op, param, result, &resp);
    EXPECT_EQ(call.done, c.completes) << c.name;
    EXPECT_EQ(call.ok, c.ok) << c.name;
    EXPECT_EQ(call.code, c.code) << c.name;
    EXPECT_EQ(resp.code, c.responseCode) << c.name;
    if (c.line == nullptr) {
      EXPECT_TRUE(each.lines.empty()) << c.name;
    } else {
      ASSERT_EQ(each.lines.size(), 1u) << c.name;
      EXPECT_EQ(each.lines[0].first, c.level) << c.name;
      EXPECT_EQ(each.lines[0].second, c.line) << c.name;
    }
  }
}

TEST_F(FeatureFrame, AResultWithoutACodeCountsAsAccepted) {
  // The handler completes the call without touching the result, whose type has no code to judge.
  client.script.on(net_cmd_getAllTimeStamp, [](void*, void*) { return true; });
  const remoteOp stamps{net_cmd_getAllTimeStamp, LogTagAuth, "", ""};
  SessionTicket ticket;
  com::yox::im::ap::Timestamp result;
  remoteOutcome call = runRemote(logic(), stamps, ticket, result, &response);
  EXPECT_TRUE(call.ok);
  EXPECT_EQ(call.code, 0);
  // With no code to report, the response gets 0 in place of the 12345 it started with.
  EXPECT_EQ(response.code, 0);
  EXPECT_EQ(ticket.sessionID, 77);
}

TEST_F(FeatureFrame, WithoutNetworkTheResponseSaysMinusOne) {
  // No script: the network manager refuses every call.
  st_iosSetOnlineType param;
  CommonDataResult result;
  // A call that the network manager refuses ends like a transport failure, with false and -1.
  EXPECT_FALSE(runRemote(logic(), kUpdate, param, result, &response));
  EXPECT_EQ(response.code, -1);
}

TEST_F(FeatureFrame, AnEventReachesTheHostWithItsRecord) {
  auto* event = takeEvent<resp_upgrade>(logic(), logic_cmd_upgrade);
  // The record can be null, so it is checked before a field is set.
  ASSERT_NE(event, nullptr);
  event->gradeType = 1;
  // After posting, the test no longer uses event and looks only at what the client kept of the
  // answer.
  EXPECT_TRUE(postEvent(logic(), logic_cmd_upgrade, event, false));
  std::vector<answer> got = client.got();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].cmd, logic_cmd_upgrade);
  EXPECT_TRUE(got[0].hasRecord);
}

TEST_F(FeatureFrame, WithoutRecordsNoEventIsTaken) {
  // A client that hands out no records makes takeEvent return null, so callers must be ready to
  // drop the event.
  client.noRecords = true;
  EXPECT_EQ(takeEvent<resp_upgrade>(logic(), logic_cmd_upgrade), nullptr);
}

// Language 1 reads name and language 2 reads name_en. There is no fallback from one to the other:
// with only name present, language 2 gives an empty string.
TEST(GetNameByLanguage, PicksTheMemberOfTheLanguage) {
  const std::string app = R"({"name":"应用","name_en":"App"})";
  struct {
    int language;
    std::string json;
    std::string name;
  } cases[] = {
      {1, app, "应用"},
      {2, app, "App"},
      {0, app, ""},
      {3, app, ""},
      {1, "[]", ""},
      {1, "{}", ""},
      {2, R"({"name":"only"})", ""},
      {1, "not json", ""},
      {1, "", ""},
      {1, R"({"name":5})", ""},
  };
  // Text that is empty, is not JSON or is not an object, and a member that is not a string, such
  // as 5, must all end in an empty name and not in an error.
  for (const auto& c : cases)
    EXPECT_EQ(getNameByLanguage(c.language, c.json), c.name) << c.language << " " << c.json;
}

}  // namespace

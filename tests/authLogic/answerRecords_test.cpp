// Every answer carries its own outcome, through the C interface against the
// local access server: an answer the engine makes after a refusal of the
// same command reads its own code, a burst whose excess is refused busy
// leaves the answers the handler made reading 0, and a refused login
// carries nothing of an earlier user's answer.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recBuddy.h"
#include "cmd/recGroup.h"
#include "cmd/recMessage.h"
#include "common/clockOffset.h"
#include "core/errCode.h"
#include "support/loginWorld.h"

namespace logintest {
namespace {

using namespace imsdk;

const int kAnswerWaitMs = 10000;

// The events of cmd that came after the first `from` of them.
std::vector<hostEvent> answersSince(HostLog& host, unsigned short cmd, size_t from) {
  std::vector<hostEvent> all = host.of(cmd);
  return std::vector<hostEvent>(all.begin() + static_cast<long>(std::min(from, all.size())),
                                all.end());
}

// The commands that read the user's files and answer while signed in,
// refused (-1) while signed out.
const unsigned short kReads[] = {logic_cmd_buddylist, logic_cmd_reContactList,
                                 logic_cmd_getHistoryMsg, logic_cmd_getGroups};

// Sends cmd posted (result null) or synchronously; the synchronous answer's
// code, or for a posted one the code of its first answer.
int sendRead(loginFlow& f, unsigned short cmd, long long localID, bool sync) {
  // 6 keeps a minimum interval between two calls.
  clockOffset::advance(1000);
  req_getHistoryMsg history;
  history.localID = localID;
  history.targetID = f.user + 1;
  history.msgOffset = 20;
  void* request = cmd == logic_cmd_getHistoryMsg ? &history : nullptr;
  const int length = request != nullptr ? static_cast<int>(sizeof(history)) : 0;
  if (sync) {
    resp_buddyList buddies;
    resp_reContactList contacts;
    resp_getHistoryMsg messages;
    resp_getGroupList groups;
    _sdkrespcmd_base* result = &groups;
    if (cmd == logic_cmd_buddylist) result = &buddies;
    if (cmd == logic_cmd_reContactList) result = &contacts;
    if (cmd == logic_cmd_getHistoryMsg) result = &messages;
    result->code = 12345;
    EXPECT_GT(sendRequest(f.id, cmd, request, length, result), 0) << cmd;
    return result->code;
  }
  const size_t before = f.host.count(cmd);
  EXPECT_GT(sendRequest(f.id, cmd, request, length, nullptr), 0) << cmd;
  EXPECT_TRUE(f.host.waitFor(cmd, before + 1, kAnswerWaitMs)) << cmd;
  std::vector<hostEvent> answers = answersSince(f.host, cmd, before);
  return answers.empty() ? 12345 : answers.front().code;
}

// After a logout, 6, 30, 31 and 32 are refused -1, posted and synchronous;
// after the next login their answers, and the login's own events 6 and
// 30, read 0: none carries the refusal's code.
TEST(AnswerRecords, AnswersAfterRefusalsReadTheirOwnCode) {
  loginFlow f;
  const int64_t buddy = worldServer().addAccount(f.login_ + "-buddy", kPassword);
  worldServer().addContact(f.user, buddy);
  ASSERT_EQ(f.login(1).code, 0);
  ASSERT_TRUE(f.waitSynced());
  ASSERT_TRUE(f.host.waitFor(logic_cmd_buddylist, 1, kAnswerWaitMs));
  EXPECT_EQ(f.logout(), 0);

  long long localID = 100;
  for (unsigned short cmd : kReads) {
    for (bool sync : {false, true}) {
      SCOPED_TRACE(std::to_string(cmd) + (sync ? " synchronous" : " posted"));
      EXPECT_EQ(sendRead(f, cmd, ++localID, sync), -1);
    }
  }

  const size_t buddyEvents = f.host.count(logic_cmd_buddylist);
  const size_t contactEvents = f.host.count(logic_cmd_reContactList);
  ASSERT_EQ(f.login(2).code, 0);
  ASSERT_TRUE(f.host.waitFor(logic_cmd_buddylist, buddyEvents + 1, kAnswerWaitMs));
  ASSERT_TRUE(f.host.waitFor(logic_cmd_reContactList, contactEvents + 1, kAnswerWaitMs));
  for (const hostEvent& e : answersSince(f.host, logic_cmd_buddylist, buddyEvents))
    EXPECT_EQ(e.code, 0) << "the login's event 6";
  for (const hostEvent& e : answersSince(f.host, logic_cmd_reContactList, contactEvents))
    EXPECT_EQ(e.code, 0) << "the login's event 30";

  for (unsigned short cmd : kReads) {
    for (bool sync : {false, true}) {
      SCOPED_TRACE(std::to_string(cmd) + (sync ? " synchronous" : " posted"));
      EXPECT_EQ(sendRead(f, cmd, ++localID, sync), 0);
    }
  }
}

// 5,000 distinct history queries of one conversation (each from its own
// message id) posted at once: what the boundary refuses is refused busy -
// by sendRequest, or answered so with a record that reads as new (no
// conversation) - and every answer the handler made names the conversation
// and reads 0. Each query sendRequest took is answered once.
TEST(AnswerRecords, AHistoryBurstsHandlerAnswersNeverReadBusy) {
  const int kQueries = 5000;
  const long long kFirstID = 1000;
  loginFlow f;
  const long long target = f.user + 1;
  ASSERT_EQ(f.login(1).code, 0);
  ASSERT_TRUE(f.waitSynced());
  const size_t before = f.host.count(logic_cmd_getHistoryMsg);
  int refusedAtSend = 0;
  for (int i = 0; i < kQueries; i++) {
    req_getHistoryMsg query;
    query.localID = kFirstID + i;
    query.targetID = target;
    query.msgBeginID = 1 + i;
    query.msgOffset = 20;
    const int posted =
        sendRequest(f.id, logic_cmd_getHistoryMsg, &query, sizeof(query), nullptr);
    if (posted == err_sdk_busy) {
      refusedAtSend++;
      continue;
    }
    ASSERT_GT(posted, 0) << i;
  }
  const size_t taken = static_cast<size_t>(kQueries - refusedAtSend);
  // A hang check far above the burst's time.
  ASSERT_TRUE(f.host.waitFor(logic_cmd_getHistoryMsg, before + taken, 120000));
  std::vector<bool> seen(kQueries, false);
  int made = 0;
  int refusedBusy = 0;
  for (const hostEvent& e : answersSince(f.host, logic_cmd_getHistoryMsg, before)) {
    const long long query = e.localID - kFirstID;
    ASSERT_TRUE(query >= 0 && query < kQueries) << e.localID;
    EXPECT_FALSE(seen[query]) << "answered twice: " << e.localID;
    seen[query] = true;
    if (e.targetID != 0) {
      made++;
      EXPECT_EQ(e.targetID, target) << e.localID;
      EXPECT_EQ(e.code, 0) << "the handler's answer to " << e.localID;
    } else {
      refusedBusy++;
      EXPECT_EQ(e.code, err_sdk_busy) << e.localID;
    }
  }
  EXPECT_EQ(static_cast<size_t>(made + refusedBusy), taken);
  std::printf(
      "[ burst ] %d queries: %d refused busy by sendRequest, %d answered busy, %d "
      "answered by the handler\n",
      kQueries, refusedAtSend, refusedBusy, made);
}

// A login refused while another user is signed in answers with a record
// that carries nothing of the login answered before it: no user id, no
// text, no image path of the other user. So does one refused within the
// login's interval (err_sdk_tooOften, before it reaches the login's
// handler): the engine's clock is set back for it.
TEST(AnswerRecords, ARefusedLoginCarriesNoOtherUsersData) {
  loginFlow f;
  const std::string bob = f.login_ + "-bob";
  worldServer().addAccount(bob, kPassword);
  resp_LoginResultBean alice = f.login(1);
  ASSERT_EQ(alice.code, 0);
  ASSERT_EQ(alice.userid, f.user);
  const struct {
    long long localID;
    int64_t clockMove;
    int refusal;
  } kRefusals[] = {{2, 1000, err_logined}, {3, -60000, err_sdk_tooOften}};
  for (const auto& r : kRefusals) {
    SCOPED_TRACE(r.refusal);
    req_LoginParamBean request = f.request(r.localID);
    request.user = bob;
    const size_t before = f.host.count(logic_cmd_login);
    clockOffset::advance(r.clockMove);
    ASSERT_GT(sendRequest(f.id, logic_cmd_login, &request, sizeof(request), nullptr), 0);
    ASSERT_TRUE(f.host.waitFor(logic_cmd_login, before + 1, kAnswerWaitMs));
    if (r.clockMove < 0) clockOffset::advance(-r.clockMove);
    std::vector<hostEvent> answers = answersSince(f.host, logic_cmd_login, before);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].localID, r.localID);
    EXPECT_EQ(answers[0].code, r.refusal);
    EXPECT_EQ(answers[0].userid, 0);
    EXPECT_EQ(answers[0].text, "");
    EXPECT_EQ(answers[0].path, "");
  }
}

}  // namespace
}  // namespace logintest

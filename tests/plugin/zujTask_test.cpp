// Tasks against the fake slot and a real "zuj.db": the send path of 11000,
// the server's confirmation (also after its copy arrived first), capture
// from the stored-message notification and the message pull, the lists,
// the body, pinning and finishing.
#include <gtest/gtest.h>

#include "ap_types.h"
#include "cmd/cmdTable.h"
#include "cmd/recMessage.h"
#include "core/errCode.h"
#include "plugin/recTask.h"
#include "zujFixture.h"

using namespace imsdkzuj;
using com::yox::im::ap::MessageStorageResult;
using com::yox::im::ap::SendMessageResult;
using com::yox::im::service::MessageStorageBean;
using imsdk::req_sendMessage;
using imsdk::resp_commonResult;

namespace {

// timeTask is larger than 32 bits can hold, so a narrowed field on the way through the record, the
// table or the parser would show. isFinish 0 keeps the task out of the history list.
const char kOpenTask[] =
    "{\"timeZone\":8,\"timeTask\":1700000000000,\"isFinish\":0,\"isTask\":1}";
// The fraction in timeZone tells truncation from rounding: -3.9 must be read as -3, where rounding
// or flooring gives -4. isFinish 1 sends the row to the history list.
const char kDoneTask[] = "{\"timeZone\":-3.9,\"timeTask\":5,\"isFinish\":1,\"isTask\":1}";

// Time and body are derived from the id, so a test can tell which message a row came from: id 501
// gives sendTime 1501 and "body 501".
MessageStorageBean bean(int64 id, int64 from, int8 type, const std::string& props,
                        std::vector<int64> related = {}) {
  MessageStorageBean b;
  b.messageID = id;
  b.sendUserID = from;
  b.sendTime = 1000 + id;
  b.messageType = type;
  b.message = "body " + std::to_string(id);
  b.msgProperties = props;
  b.relatedUsers = related;
  return b;
}

// The helpers call the plug-in's entry points directly, so each test fixes the order in which
// send, server copy and confirmation arrive.
class ZujTask : public zujtest::zujFixture {
 protected:
  // Sends a task through 11000 as the host would; the record the plug-in
  // forwarded to "net" as command 19, or null.
  void* send(int64 localID, int16 type, const std::string& props, std::vector<int64> related) {
    req_sendMessage app;
    app.localID = localID;
    app.messageType = type;
    app.message = "task " + std::to_string(localID);
    app.msgProperties = props;
    app.relatedUsers = related;
    // The record transData returns, not the local app, is what goes on to onDb.
    void* record = m_plugin.transData(zuj_cmd_sendTaskMsg, &app, sizeof(app));
    innerMsg msg;
    msg.pData = record;
    msg.len = static_cast<int>(sizeof(req_sendMessage));
    msg.session = m_plugin.filesSession();
    EXPECT_TRUE(m_plugin.onDb(zuj_cmd_sendTaskMsg, &msg, msg.size()));
    // A test may send several tasks, so the last post is taken as this send's. With nothing posted
    // to "net" the result is null, which the cancelled send relies on.
    std::vector<zujtest::posted> net =
        m_slot.postsOf(imsdk::logic_cmd_sendMessage, zujtest::ch_net);
    return net.empty() ? nullptr : net.back().record;
  }
  // The time is derived from the server id, so a confirmed row is recognisable: 7001 gives 16001,
  // unlike the 0 of an unconfirmed row or the 1000 + id of a bean.
  void confirm(int64 localID, int64 serverID, int code = 0) {
    SendMessageResult r;
    r.code = code;
    r.localID = localID;
    r.messageID = serverID;
    r.sendTime = 9000 + serverID;
    m_plugin.onpostServer(zuj_net_sendMessage, &r, 0);
  }
  void notify(const MessageStorageBean& b) {
    innerMsg msg;
    msg.pData = const_cast<MessageStorageBean*>(&b);
    msg.len = sizeof(b);
    // The answer must be false for captured tasks and ordinary messages alike.
    EXPECT_FALSE(m_plugin.onNotify(zuj_notify_msgStore, &msg, msg.size()));
  }
  // The messages are filled in even when code is an error, so a failed pull tests that the code
  // alone keeps them out of the table.
  void pull(const std::vector<MessageStorageBean>& beans, int code = 0) {
    MessageStorageResult r;
    r.code = code;
    r.msgs.messageList = beans;
    m_plugin.onpostServer(zuj_net_getMessages, &r, 0);
  }
  std::vector<st_task> list(unsigned short cmd) {
    auto* resp = run<resp_taskMsgCom>(cmd, request<_sdkcmd_base>());
    EXPECT_NE(resp, nullptr);
    // The ASSERT macros need a void function, so a missing response is reported by EXPECT and the
    // helper returns an empty list instead of reading through null.
    if (resp == nullptr) return {};
    EXPECT_EQ(resp->code, 0);
    return resp->vtTask;
  }
  std::vector<int64> ids(unsigned short cmd) {
    std::vector<int64> out;
    for (const st_task& t : list(cmd)) out.push_back(t.msgID);
    return out;
  }
  // The ordered subquery makes the joined text ascending whatever the insertion order, so one
  // string comparison checks the whole set of rows.
  std::string rows() {
    return zujValue(
        "select group_concat(msgID, ',') from (select msgID from im_task order by msgID)");
  }
  // col is pasted into the statement as it is, so an expression works too: "count(*)" gives "0"
  // for an absent row.
  std::string column(const char* col, int64 msgID) {
    return zujValue(std::string("select ") + col +
                    " from im_task where msgID = " + std::to_string(msgID));
  }
};

}  // namespace

TEST_F(ZujTask, SendingStoresTheTaskAndForwardsTheHostsRecord) {
  // The low byte of 0x0111 is 17, the task type used elsewhere in these tests; with a higher bit
  // also set the message must still be taken as a task.
  void* forwarded = send(31, 0x0111, kOpenTask, {5, 6});
  ASSERT_NE(forwarded, nullptr);
  EXPECT_EQ(static_cast<req_sendMessage*>(static_cast<_sdkcmd_base*>(forwarded))->localID, 31);
  EXPECT_TRUE(m_slot.returns().empty());                     // still the host's, on its way
  EXPECT_TRUE(m_slot.postsOf(zuj_cmd_sendTaskMsg).empty());  // the host answers as 19
  EXPECT_TRUE(m_slot.postsOf(imsdk::logic_cmd_sendMessage).empty());
  EXPECT_EQ(m_plugin.getSendTasklocalID(), std::vector<int64>{31});

  std::vector<st_task> sent = list(zuj_cmd_getSendTaskMsgs);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].msgID, 31);
  // Sender and time stay 0 until the server confirms. Sender 0 on an unfinished row is also what
  // puts it in the sent list.
  EXPECT_EQ(sent[0].fromeUserID, 0);
  EXPECT_EQ(sent[0].sendTime, 0);
  EXPECT_EQ(sent[0].body, "task 31");
  EXPECT_EQ(sent[0].properties.timeZone, 8);
  EXPECT_EQ(sent[0].properties.timeTask, 1700000000000LL);
  EXPECT_EQ(sent[0].properties.isTask, 1);
  // The ids are kept as one text joined by semicolons and split again into vtRelatedUsers for the
  // reader.
  EXPECT_EQ(sent[0].relatedUsers, "5;6");
  EXPECT_EQ(sent[0].vtRelatedUsers, (std::vector<int64>{5, 6}));
  EXPECT_EQ(m_slot.logged("FUNCTION: zuj_db_sendTaskMsg===>END"), 1u);
}

// A task sent while its client stops finds the "net" channel closed: it is
// cancelled with the client, answered err_sdk_cancle as the host's send,
// and nothing waits for its confirmation.
TEST_F(ZujTask, ATaskCaughtByTheStopIsAnsweredCancelled) {
  m_slot.m_netStopped = true;
  EXPECT_EQ(send(33, 0x0111, kOpenTask, {5}), nullptr);
  std::vector<zujtest::posted> answers = m_slot.postsOf(imsdk::logic_cmd_sendMessage);
  ASSERT_EQ(answers.size(), 1u);
  auto* answer = static_cast<_sdkrespcmd_base*>(static_cast<_sdkcmd_base*>(answers[0].record));
  EXPECT_EQ(answer->localID, 33);
  EXPECT_EQ(answer->code, imsdk::err_sdk_cancle);
  EXPECT_TRUE(m_plugin.getSendTasklocalID().empty());
}

// Only a successful result of a pending task changes a row, and once.
TEST_F(ZujTask, ConfirmationRekeysAPendingTask) {
  // The steps build on each other: each expects the rows the one before left. After acceptance 31
  // has become 7001 and so sorts behind 32.
  struct step {
    const char* what;
    int64 localID;
    int code;
    const char* rowsAfter;
  } steps[] = {
      {"refused by the server", 31, 5, "31,32"},
      {"not a pending task", 99, 0, "31,32"},
      {"accepted", 31, 0, "32,7001"},
      {"the same result again", 31, 0, "32,7001"},
  };
  send(31, 17, kOpenTask, {});
  send(32, 17, kOpenTask, {});
  for (const step& s : steps) {
    SCOPED_TRACE(s.what);
    confirm(s.localID, 7001, s.code);
    EXPECT_EQ(rows(), s.rowsAfter);
  }
  EXPECT_EQ(column("sendTime", 7001), "16001");
  EXPECT_EQ(m_plugin.getSendTasklocalID(), std::vector<int64>{32});
  // The handler is entered for all four results, including the refused and the unknown one, which
  // change nothing.
  EXPECT_EQ(m_slot.logged("FUNCTION: onpost_sendMessage===>BEGIN"), 4u);
}

// The server's copy came back (notification or pull) before the send
// result: one row under the server id remains, with the marks the user
// gave the local row meanwhile.
TEST_F(ZujTask, TheServerCopyFirstEndsAsOneRow) {
  struct caseRow {
    const char* what;
    bool byPull;
    bool pinLocal;
    bool finishLocal;
  } cases[] = {
      {"notification, untouched", false, false, false},
      {"pull, pinned meanwhile", true, true, false},
      {"notification, finished meanwhile", false, false, true},
  };
  // The cases share one database, so each takes its own pair of ids: 40 and 8040, 41 and 8041, 42
  // and 8042.
  int64 localID = 40;
  for (const caseRow& c : cases) {
    SCOPED_TRACE(c.what);
    int64 serverID = 8000 + localID;
    send(localID, 17, kOpenTask, {});
    // The marks go on under the local id, so they must be set before confirm, after which no row
    // has that id.
    if (c.pinLocal) {
      auto* top = request<req_topTaskMsg>();
      top->msgID = localID;
      top->top = 1;
      run<resp_commonResult>(zuj_cmd_topTaskMsg, top);
    }
    if (c.finishLocal) {
      auto* finish = request<req_taskMsgCom>();
      finish->msgID = localID;
      run<resp_commonResult>(zuj_cmd_finishTaskMsg, finish);
    }
    // The copy itself is open and unpinned, so a "1" found under the server id afterwards can only
    // have come from the local row.
    MessageStorageBean copy = bean(serverID, 1001, 17, kOpenTask);
    if (c.byPull)
      pull({copy});
    else
      notify(copy);
    confirm(localID, serverID);
    EXPECT_EQ(column("count(*)", localID), "0");
    EXPECT_EQ(column("count(*)", serverID), "1");
    EXPECT_EQ(column("top", serverID), c.pinLocal ? "1" : "0");
    EXPECT_EQ(column("isFinish", serverID), c.finishLocal ? "1" : "0");
    localID++;
  }
  EXPECT_TRUE(m_plugin.getSendTasklocalID().empty());
}

TEST_F(ZujTask, ArrivingTasksAreCaptured) {
  notify(bean(501, 77, 17, kOpenTask, {1001}));
  // The properties describe a task, but type 1 keeps the message out: the type decides, not
  // isTask.
  notify(bean(502, 77, 1, kOpenTask));  // an ordinary message
  notify(bean(503, 77, 17, kDoneTask));
  // Unusable properties do not stop the capture: 504 and 506 are stored because their type is 17,
  // while 505 is dropped for type 3 despite good properties.
  pull({bean(504, 78, 17, "not json"), bean(505, 78, 3, kOpenTask), bean(506, 0, 17, "[1]")});
  pull({bean(507, 78, 17, kOpenTask)}, 12);  // a failed pull
  EXPECT_EQ(rows(), "501,503,504,506");

  // Each stored row appears in one list: finished ones in history, unfinished ones under sent when
  // the sender is 0 and under received otherwise.
  EXPECT_EQ(ids(zuj_cmd_getReceiveTaskMsgs), (std::vector<int64>{501, 504}));
  EXPECT_EQ(ids(zuj_cmd_getHistoryTaskMsgs), std::vector<int64>{503});
  EXPECT_EQ(ids(zuj_cmd_getSendTaskMsgs), std::vector<int64>{506});  // sender 0
  std::vector<st_task> received = list(zuj_cmd_getReceiveTaskMsgs);
  EXPECT_EQ(received[0].fromeUserID, 77);
  EXPECT_EQ(received[0].sendTime, 1501);
  EXPECT_EQ(received[0].vtRelatedUsers, std::vector<int64>{1001});
  EXPECT_EQ(received[1].properties.isTask, 0);  // not a JSON object: all 0
  EXPECT_EQ(received[1].relatedUsers, "");
  EXPECT_TRUE(received[1].vtRelatedUsers.empty());
  EXPECT_EQ(list(zuj_cmd_getHistoryTaskMsgs)[0].properties.timeZone, -3);  // truncated
}

// A later arrival of the same message overwrites the whole row.
TEST_F(ZujTask, APushedTaskIsOverwrittenByThePull) {
  notify(bean(601, 77, 17, kOpenTask));
  auto* top = request<req_topTaskMsg>();
  top->msgID = 601;
  top->top = 1;
  run<resp_commonResult>(zuj_cmd_topTaskMsg, top);
  EXPECT_EQ(column("top", 601), "1");
  pull({bean(601, 77, 17, kDoneTask)});
  EXPECT_EQ(rows(), "601");
  // The pin is lost here because a plain arrival replaces the row; marks are carried over only
  // when a confirmation merges a local row into the server's.
  EXPECT_EQ(column("top", 601), "0");
  EXPECT_EQ(column("isFinish", 601), "1");
}

TEST_F(ZujTask, TogglesAndBody) {
  notify(bean(701, 77, 17, kOpenTask));
  struct step {
    unsigned short cmd;
    const char* isFinish;
    const char* top;
  } steps[] = {
      {zuj_cmd_finishTaskMsg, "1", "0"},
      {zuj_cmd_reCoveryTaskMsg, "0", "0"},
      {zuj_cmd_topTaskMsg, "0", "1"},
  };
  // All steps act on the same row, and both columns are checked each time, so a command that
  // disturbs the other mark fails.
  for (const step& s : steps) {
    SCOPED_TRACE(s.cmd);
    _sdkcmd_base* record = nullptr;
    if (s.cmd == zuj_cmd_topTaskMsg) {
      auto* r = request<req_topTaskMsg>(3);
      r->msgID = 701;
      r->top = 1;
      record = r;
    } else {
      auto* r = request<req_taskMsgCom>(3);
      r->msgID = 701;
      record = r;
    }
    auto* resp = run<resp_commonResult>(s.cmd, record);
    ASSERT_NE(resp, nullptr);
    EXPECT_EQ(resp->code, 0);
    EXPECT_EQ(resp->localID, 3);
    EXPECT_EQ(column("isFinish", 701), s.isFinish);
    EXPECT_EQ(column("top", 701), s.top);
  }
  // 701 is stored and 702 is not: asking for an unknown task still succeeds with code 0 and gives
  // an empty body.
  for (int64 id : {701, 702}) {
    auto* body = request<req_taskMsgCom>();
    body->msgID = id;
    auto* resp = run<resp_commonResult>(zuj_cmd_getBodyTaskMsg, body);
    ASSERT_NE(resp, nullptr);
    EXPECT_EQ(resp->code, 0);
    EXPECT_EQ(resp->value_str, id == 701 ? "body 701" : "");
  }
}

TEST(ZujTaskJson, ParseJsonReadsTheFourNumbers) {
  struct caseRow {
    const char* text;
    bool ok;
    int32 timeZone;
    int64 timeTask;
    int32 isFinish;
    int32 isTask;
  } cases[] = {
      {kOpenTask, true, 8, 1700000000000LL, 0, 1},
      {"{\"isFinish\":1}", true, 0, 0, 1, 0},
      {"{\"isTask\":\"1\",\"timeTask\":2.7}", true, 0, 2, 0, 0},
      {"[]", false, 9, 9, 9, 9},
      {"", false, 9, 9, 9, 9},
      {"{", false, 9, 9, 9, 9},
  };
  zuj_plugin plugin;
  for (const caseRow& c : cases) {
    SCOPED_TRACE(c.text);
    // The nines show what the parser wrote. Text that is no JSON object returns false and leaves
    // all four at 9; an object sets all four, with 0 for a missing key or a string such as "1",
    // and 2.7 becomes 2.
    st_msgProperties p{9, 9, 9, 9};
    EXPECT_EQ(plugin.parse_json(c.text, p), c.ok);
    EXPECT_EQ(p.timeZone, c.timeZone);
    EXPECT_EQ(p.timeTask, c.timeTask);
    EXPECT_EQ(p.isFinish, c.isFinish);
    EXPECT_EQ(p.isTask, c.isTask);
  }
}

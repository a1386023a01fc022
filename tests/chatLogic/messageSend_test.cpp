// Sending a message: the type word, the server's outcome, noStore and a
// resend decide the answer, the stored rows and whether the server is
// asked.
#include <set>

#include "cmd/cmdTable.h"
#include "cmd/recMessage.h"
#include "cmd/serverParams.h"
#include "dbMgr/dbFile/dbFileInfo.h"
#include "messageFixture.h"
#include "net/netCmd.h"

using namespace chattest;
using com::yox::im::ap::SendMessageResult;

namespace {

// How the scripted server ends a send. noMessageId answers code 0 but sets no message id, which
// the table expects to fail like a transport failure.
enum outcome { accepted, refused, transport, noMessageId };

// The server's id differs from both the local id 77 and the seeded row id 1111, so finding it on a
// row proves the row was re-keyed.
const long long kServerId = 5001;
const long long kSendTime = 1700000000123LL;
const long long kHostLocalId = 77;

// One row of the table: the first fields set up the send, those from result on are what the
// answer, the call count and the store must show.
struct sendCase {
  const char* name;
  // The low byte is the type and the bits above it are flags: 0x102 goes out as 2, yet its row
  // keeps 0x102.
  int typeWord;
  outcome server;
  bool noStore;
  bool resend;  // a failed row of the same local id is stored before
  // expected
  bool result;
  // A refusal passes the server's own 113 through; -1 stands for both a failed transport and a
  // reply without an id.
  int code;
  bool serverCalled;
  int rows;
  int storedType;       // of the one row, when rows == 1
  bool storedAtServer;  // the row carries the server's id
};

// A failed text is stored with 0x200 added, 2 | 0x200 = 0x202, and an accepted resend clears that
// flag again. 0x105 and 0x103 answer success without asking the server, so the voice case succeeds
// although its script would refuse.
const sendCase kSendCases[] = {
    {"text accepted", 2, accepted, false, false, true, 0, true, 1, 2, true},
    {"text refused", 2, refused, false, false, false, 113, true, 1, 0x202, false},
    {"transport failure", 2, transport, false, false, false, -1, true, 1, 0x202, false},
    {"reply without id", 2, noMessageId, false, false, false, -1, true, 1, 0x202, false},
    {"noStore accepted", 2, accepted, true, false, true, 0, true, 0, 0, false},
    {"noStore refused", 2, refused, true, false, false, 113, true, 0, 0, false},
    {"image kept locally", 0x105, accepted, false, false, true, 0, false, 1, 0x105, false},
    {"voice kept locally", 0x103, refused, false, false, true, 0, false, 1, 0x103, false},
    {"text with the local flag is sent", 0x102, accepted, false, false, true, 0, true, 1,
     0x102, true},
    {"image with two flags is sent", 0x505, accepted, false, false, true, 0, true, 1, 0x505,
     true},
    {"resend accepted re-keys the row", 0x202, accepted, false, true, true, 0, true, 1, 2,
     true},
    {"resend refused keeps the row", 0x202, refused, false, true, false, 113, true, 1, 0x202,
     false},
};

class messageSendTest : public messageFixture, public ::testing::WithParamInterface<sendCase> {
 protected:
  // Must run before the send, since it installs the handler that the send will meet.
  void script(outcome o) {
    if (o == transport) {
      net().fail<SendMessageResult>(net_cmd_sendMessage);
      return;
    }
    net().on(net_cmd_sendMessage, [this, o](void* p, void* r) {
      auto* param = static_cast<st_sendMessage*>(p);
      auto* result = static_cast<SendMessageResult*>(r);
      sentBean = param->mb;
      result->code = o == refused ? 113 : 0;
      result->__set_what(o == refused ? "refused" : "");
      if (o == accepted) {
        result->__set_messageID(kServerId);
        result->__set_sendTime(kSendTime);
        result->__set_localID(param->mb.localID);
        result->__set_lastMessageID(kServerId - 1);
      }
      // True means a reply arrived, even a refusing one; only the transport case fails the call
      // itself.
      return true;
    });
  }
  req_sendMessage request(int typeWord) {
    req_sendMessage req;
    req.localID = kHostLocalId;
    req.targetID = kPeer;
    req.message = "{\"text\":\"hi\"}";
    req.messageType = static_cast<int16>(typeWord);
    req.format = "fmt";
    // Two entries in each list, so that the stored rows show the separator as well as the values.
    req.relatedUsers = {kPeer, 5};
    req.limitRange = {1, 2};
    return req;
  }

  com::yox::im::service::MessageBean sentBean;
};

TEST_P(messageSendTest, AnswersStoresAndCallsAsTheOutcomeSays) {
  const sendCase& c = GetParam();
  script(c.server);
  // The earlier failure is seeded under id 1111 with the request's local id 77. Ending with one
  // row shows the resend found it by that local id instead of inserting a second.
  if (c.resend) {
    st_dbMessageBean failed = row(kPeer, 1111, kUser);
    failed.localID = kHostLocalId;
    failed.msgType = 0x202;
    put(eMessage, kPeer, {failed});
  }
  req_sendMessage req = request(c.typeWord);
  req.noStore = c.noStore ? 1 : 0;
  auto* resp = pooled<resp_sendMessage>(logic_cmd_sendMessage);

  EXPECT_EQ(chat().sentMessage(&req, resp, false), c.result);

  auto answers = kept<resp_sendMessage>(logic_cmd_sendMessage);
  ASSERT_EQ(answers.size(), 1u) << "one answer, as command 19";
  EXPECT_EQ(answers[0]->code, c.code);
  // A failed transport still counts as one call; zero is expected only for the types kept locally.
  EXPECT_EQ(calls(net_cmd_sendMessage), c.serverCalled ? 1u : 0u);
  auto rows = stored(kPeer);
  ASSERT_EQ(static_cast<int>(rows.size()), c.rows);
  // With noStore there is no row, and reading rows[0] below would run past the end.
  if (c.rows != 1) return;
  EXPECT_EQ(rows[0].msgType, c.storedType);
  EXPECT_EQ(rows[0].localID, kHostLocalId);
  if (c.storedAtServer) {
    EXPECT_EQ(rows[0].msgID, kServerId);
    EXPECT_EQ(rows[0].time, kSendTime);
    EXPECT_EQ(answers[0]->messageID, kServerId);
  } else {
    // The answer names the row's local id (or the unchanged row of a
    // failed resend).
    if (!c.resend) {
      EXPECT_EQ(answers[0]->messageID, rows[0].msgID);
    }
    EXPECT_NE(rows[0].msgID, kServerId);
  }
  // A resent row was seeded by the test, not built from this request, so these fields are compared
  // only for a first send.
  if (!c.resend) {
    EXPECT_EQ(rows[0].relatedUsers, "100002;5");
    EXPECT_EQ(rows[0].limitRange, "1;2");
    EXPECT_EQ(rows[0].format, "fmt");
  }
}

INSTANTIATE_TEST_SUITE_P(table, messageSendTest, ::testing::ValuesIn(kSendCases),
                         [](const ::testing::TestParamInfo<sendCase>& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names: "text accepted" becomes "text_accepted".
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

using messageSendOther = messageFixture;

TEST_F(messageSendOther, SendsTheLowByteTheSenderAndTheSdkId) {
  com::yox::im::service::MessageBean sent;
  net().on(net_cmd_sendMessage, [&](void* p, void* r) {
    sent = static_cast<st_sendMessage*>(p)->mb;
    // Any nonzero code will do: the test looks at what was sent, not at the answer.
    static_cast<SendMessageResult*>(r)->code = 5;
    return true;
  });
  req_sendMessage req;
  req.localID = 1;
  req.targetID = kGroup;
  req.message = "x";
  req.messageType = 0x102;
  req.noStore = 1;
  auto* resp = pooled<resp_sendMessage>(logic_cmd_sendMessage);
  chat().sentMessage(&req, resp, false);
  EXPECT_EQ(sent.messageType, 2);
  EXPECT_EQ(sent.userID, kUser) << "sender 0 is the signed-in user";
  EXPECT_EQ(sent.targetID, kGroup);
  EXPECT_TRUE(sent.__isset.SDKID);
}

TEST_F(messageSendOther, EveryFailedMessageKeepsARowOfItsOwn) {
  net().answerCode<SendMessageResult>(net_cmd_sendMessage, 113);
  client.keepRecords = true;
  for (int i = 0; i < 5; ++i) {
    req_sendMessage req;
    req.localID = 100 + i;
    req.targetID = kPeer;
    req.message = "m";
    req.messageType = 2;
    chat().sentMessage(&req, pooled<resp_sendMessage>(logic_cmd_sendMessage), false);
  }
  // The set folds equal ids together, so a size of 5 needs five distinct ids, not merely five
  // rows.
  std::set<long long> ids;
  for (long long id : storedIds(kPeer)) ids.insert(id);
  EXPECT_EQ(ids.size(), 5u) << "every failed message keeps a row of its own";
}

TEST_F(messageSendOther, AFileMessageRekeysItsFileRow) {
  DataStore* files = storeOf(eFileInfo, 0);
  ASSERT_NE(files, nullptr);
  st_dbFileInfoBean file;
  // Until the message has a server id, its file row is keyed by the local id, 77.
  file.msgID = kHostLocalId;
  file.name = "a.txt";
  std::vector<st_dbFileInfoBean> in{file};
  ASSERT_TRUE(files->request(eInsertDatas, &in, nullptr));
  // This reply sets no local id, so the key of the file row has to come from the request.
  net().on(net_cmd_sendMessage, [](void*, void* r) {
    auto* result = static_cast<SendMessageResult*>(r);
    result->code = 0;
    result->__set_messageID(kServerId);
    result->__set_sendTime(kSendTime);
    return true;
  });
  req_sendMessage req;
  req.localID = kHostLocalId;
  req.targetID = kPeer;
  req.message = "{\"file\":\"a.txt\"}";
  req.messageType = 6;
  chat().sentMessage(&req, pooled<resp_sendMessage>(logic_cmd_sendMessage), false);
  // Both counts matter: one under 5001 and none under 77 shows the row was moved, not copied.
  EXPECT_EQ(files->count(eKeyMsgId, kServerId, 0), 1);
  EXPECT_EQ(files->count(eKeyMsgId, kHostLocalId, 0), 0);
}

}  // namespace

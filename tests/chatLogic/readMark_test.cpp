// Read marks: the conversation's stored marks, the network state and the
// synchronisation decide the answer, the server call, the queue and the
// local mark, as the command reference says; and the system messages' read
// flags and pages.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "cmd/cmdTable.h"
#include "cmd/recSysMsg.h"
#include "cmd/serverParams.h"
#include "core/errCode.h"
#include "dbMgr/dbSysMsg/dbSysMsg.h"
#include "messageFixture.h"
#include "net/netCmd.h"
#include "support/sessionAt.h"

using namespace chattest;
using com::yox::im::ap::CommonDataResult;

namespace {

// How the faked server treats the call. A refusal is a call that goes through and brings back code
// 7, which must reach the response; unreachable makes the call itself fail, which must end as -1.
enum serverAnswer { ok, refusedWith7, unreachable };

// Rows fill these fields by position, so adding or moving a field means changing all of kMarkCases
// with it. When hasRow is false, rowRead and rowCanSet are not used.
struct markCase {
  const char* name;
  bool hasRow;
  long long rowRead;    // maxReadedID of the row
  long long rowCanSet;  // maxCansetReaded of the row
  enNetStat netState;
  bool syncing;
  serverAnswer server;
  long long requested;
  // expected
  bool result;
  int code;
  // For an unreachable server a non-zero value just says that one call is expected; the id itself
  // is not compared, because no handler sees it.
  long long sentId;  // 0: no server call
  size_t queued;
  long long localMark;  // maxReadedID afterwards (0: no row)
  // What the command reference says of 21 that the case shows, in its
  // words (null: nothing of its own).
  const char* reference;
};

// The id sent is the row's settable mark, whatever id was asked for: with rowCanSet 50, requests
// for 10 and for 90 both send 50 and leave the local mark at 50. With rowRead already 50 there is
// nothing to move, so the request is refused. Offline and synchronising rows leave the local mark
// at 0 and queue one entry instead.
const markCase kMarkCases[] = {
    // Nothing stored that a mark covers: nothing is sent, queued or marked.
    {"new conversation", false, 0, 0, enetState_Worker, false, ok, 40, true, 0, 0, 0, 0,
     "0 with nothing sent when the conversation has nothing stored"},
    {"a row without a settable mark", true, 0, 0, enetState_Worker, false, ok, 40, true, 0, 0,
     0, 0, nullptr},
    {"nothing stored offline", false, 0, 0, enetState_noLogin, false, ok, 50, true, 0, 0, 0, 0,
     nullptr},
    {"goes to the newest stored", true, 0, 50, enetState_Worker, false, ok, 10, true, 0, 50, 0,
     50, "marks the conversation read up to the newest message stored"},
    {"a newer id is not read either", true, 0, 50, enetState_Worker, false, ok, 90, true, 0,
     50, 0, 50, "msgID is not read"},
    {"nothing new is refused", true, 50, 50, enetState_Worker, false, ok, 60, false,
     static_cast<int>(err_setMsgreaded_invalidMsgid), 0, 0, 50,
     "0xFF000010 (err_setMsgreaded_invalidMsgid) when nothing newer than the mark is stored, "
     "and nothing is sent"},
    {"offline is queued", true, 0, 50, enetState_ReLogin, false, ok, 50, true, -1, 0, 1, 0,
     nullptr},
    {"no login is queued", true, 0, 50, enetState_noLogin, false, ok, 50, true, -1, 0, 1, 0,
     nullptr},
    {"synchronising is queued", true, 0, 50, enetState_Worker, true, ok, 50, true, 0, 0, 1, 0,
     "0 while the login's synchronisation runs"},
    {"server refusal still marks", true, 0, 50, enetState_Worker, false, refusedWith7, 50,
     true, 7, 50, 0, 50, "the server's code when it refuses"},
    {"unreachable still marks", true, 0, 50, enetState_Worker, false, unreachable, 50, true,
     -1, 50, 0, 50, "-1 when it cannot be reached (the device's mark moves all the same)"},
};

// What the command reference (docs/commands.md, printed from the record's
// declaration in src/cmd/recMessage.h) says of req_setMsgReaded: its
// paragraph and field table, as one text.
std::string referenceOf21() {
  // A reference that cannot be opened gives an empty text, so the anchor is not found and the
  // result is empty, which the caller asserts against.
  std::ifstream in(IMTEST_COMMAND_REFERENCE);
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string text = whole.str();
  const size_t from = text.find("<a id=\"r-req_setMsgReaded\">");
  if (from == std::string::npos) return std::string();
  // The section ends at the next level-four heading. If none follows, find gives npos, and npos -
  // from is still longer than the rest, so substr stops at the end of the text.
  return text.substr(from, text.find("\n#### ", from) - from);
}

class readMarkTest : public messageFixture, public ::testing::WithParamInterface<markCase> {};

TEST_P(readMarkTest, AnswersCallsQueuesAndMarks) {
  const markCase& c = GetParam();
  // Without a row the conversation is unknown to the store, and marks(kPeer) is expected to read 0
  // afterwards.
  if (c.hasRow) {
    st_dbMsgHelper h;
    h.targetID = kPeer;
    h.maxReadedID = c.rowRead;
    h.maxCansetReaded = c.rowCanSet;
    ASSERT_TRUE(onFiles([&] { return helper().add(h); }));
  }
  long long sentId = 0;
  // The failing call leaves sentId at 0, which is why the comparison of ids further down skips
  // this case.
  if (c.server == unreachable) {
    net().fail<CommonDataResult>(net_cmd_setMessageForRead);
  } else {
    // Both records arrive as void pointers, so the casts must name the types that belong to this
    // command. Returning true means the call was delivered, also when the code is 7.
    net().on(net_cmd_setMessageForRead, [&](void* p, void* r) {
      sentId = static_cast<st_setMessageForRead*>(p)->messageID;
      static_cast<CommonDataResult*>(r)->code = c.server == ok ? 0 : 7;
      return true;
    });
  }
  client.setNetStat(c.netState);
  // Synchronisation is switched on separately from the network state, so a case can be online
  // (enetState_Worker) and still have to queue.
  if (c.syncing) imtest::syncBegins(logic()->state());
  req_setMsgReaded req;
  req.localID = 9;
  req.targetID = kPeer;
  req.msgID = c.requested;
  resp_commonResult resp;
  // A value that no case expects, so that an expected 0 proves the handler wrote the code.
  resp.code = 12345;

  EXPECT_EQ(chat().setMsgReaded(&req, &resp), c.result);
  // The checks below run after synchronisation has ended. For the synchronising case they
  // therefore also require that ending it neither sends the queued mark nor empties the queue.
  if (c.syncing) logic()->endUpdate(logic()->state().now().signIn);

  EXPECT_EQ(resp.code, c.code);
  EXPECT_EQ(calls(net_cmd_setMessageForRead), c.sentId != 0 ? 1u : 0u);
  if (c.server != unreachable) {
    EXPECT_EQ(sentId, c.sentId);
  }
  EXPECT_EQ(logic()->getReadedMsgStore()->getMsgs().size(), c.queued);
  EXPECT_EQ(marks(kPeer).maxReadedID, c.localMark);
  // The handler answers once with the response record; nothing else.
  EXPECT_TRUE(client.got().empty());
  // Ties the row to the documentation: the quoted words must appear literally in the section for
  // the command, so rewording the reference, or wrapping a quoted phrase over two lines, fails the
  // case.
  if (c.reference != nullptr) {
    const std::string reference = referenceOf21();
    ASSERT_FALSE(reference.empty()) << "no req_setMsgReaded in " << IMTEST_COMMAND_REFERENCE;
    EXPECT_NE(reference.find(c.reference), std::string::npos)
        << "the command reference does not say \"" << c.reference << "\":\n"
        << reference;
  }
}

INSTANTIATE_TEST_SUITE_P(table, readMarkTest, ::testing::ValuesIn(kMarkCases),
                         [](const ::testing::TestParamInfo<markCase>& info) {
                           // GoogleTest accepts letters, digits and underscores in a parameter
                           // name and needs the names to be unique, so "offline is queued" becomes
                           // "offline_is_queued". Two case names that differ just in punctuation
                           // would clash.
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

using readMarkFlow = messageFixture;

// The group's mark is queued while the client logs in again, then the peer's mark is set online.
// The order of sent shows that the new mark goes first and the queue follows it.
TEST_F(readMarkFlow, AQueuedMarkGoesOutWithTheNextOne) {
  for (const auto& m : {std::make_pair(kGroup, 30LL), std::make_pair(kPeer, 8LL)}) {
    st_dbMsgHelper h;
    h.targetID = m.first;
    h.maxCansetReaded = m.second;
    ASSERT_TRUE(onFiles([&] { return helper().add(h); }));
  }
  std::vector<std::pair<long long, long long>> sent;
  net().on(net_cmd_setMessageForRead, [&](void* p, void* r) {
    auto* param = static_cast<st_setMessageForRead*>(p);
    sent.emplace_back(param->targetID, param->messageID);
    static_cast<CommonDataResult*>(r)->code = 0;
    return true;
  });
  req_setMsgReaded req;
  req.targetID = kGroup;
  req.msgID = 30;
  resp_commonResult resp;
  client.setNetStat(enetState_ReLogin);
  chat().setMsgReaded(&req, &resp);
  // Coming back online must not send the queue by itself; if it did, the group's mark would be
  // first in sent.
  client.setNetStat(enetState_Worker);
  req.targetID = kPeer;
  req.msgID = 8;
  chat().setMsgReaded(&req, &resp);

  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], std::make_pair(kPeer, 8LL));
  EXPECT_EQ(sent[1], std::make_pair(kGroup, 30LL));
  EXPECT_TRUE(logic()->getReadedMsgStore()->getMsgs().empty());
  EXPECT_EQ(marks(kGroup).maxReadedID, 30);
  EXPECT_EQ(marks(kPeer).maxReadedID, 8);
}

// The flush after a mark reached the server never takes a conversation's
// mark back: a queued mark older than one the server took in the same
// flush (or than the mark just sent) is not sent, and the local mark only
// moves forward. Only what the server took leaves the queue, and exactly
// that.
TEST_F(readMarkFlow, TheFlushNeverMovesAMarkBackAndRemovesWhatItSent) {
  struct flushCase {
    const char* name;
    std::vector<std::pair<long long, long long>> queued;  // (target, id), oldest first
    std::vector<long long> refusedIds;                    // the server answers 7
    // The live mark is checked on its own and cut off before this list is compared.
    std::vector<std::pair<long long, long long>> sent;    // after the live mark (peer, 8)
    std::vector<std::pair<long long, long long>> left;
    long long groupMark;
  };
  // In the first case 40 is taken, so 20 is older and is dropped from the queue without a call. In
  // the last, 10 is refused and stays queued, while 20 is still sent and moves the group's mark to
  // 20.
  const flushCase cases[] = {
      {"an older mark after a newer one",
       {{kGroup, 40}, {kGroup, 20}},
       {},
       {{kGroup, 40}},
       {},
       40},
      {"a mark older than the live one",
       {{kPeer, 5}, {kGroup, 30}},
       {},
       {{kGroup, 30}},
       {},
       30},
      {"a refused mark stays, the next goes",
       {{kGroup, 10}, {kGroup, 20}},
       {10},
       {{kGroup, 10}, {kGroup, 20}},
       {{kGroup, 10}},
       20},
  };
  for (const flushCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so queue and marks are reset first. A group mark of 30 left
    // from the second case would break the 20 expected in the third.
    logic()->getReadedMsgStore()->clear();
    onFiles([&] { return cache()->deleteMarks(kGroup); });
    onFiles([&] { return cache()->deleteMarks(kPeer); });
    // Only the peer gets a row; the group's mark is expected to be set by the flush without one.
    st_dbMsgHelper stored;
    stored.targetID = kPeer;
    stored.maxCansetReaded = 8;
    ASSERT_TRUE(onFiles([&] { return helper().add(stored); }));
    std::vector<std::pair<long long, long long>> sent;
    // Registered anew for each case, because the handler refers to this round's sent and c.
    net().on(net_cmd_setMessageForRead, [&](void* p, void* r) {
      auto* param = static_cast<st_setMessageForRead*>(p);
      sent.emplace_back(param->targetID, param->messageID);
      bool refused = std::find(c.refusedIds.begin(), c.refusedIds.end(), param->messageID) !=
                     c.refusedIds.end();
      static_cast<CommonDataResult*>(r)->code = refused ? 7 : 0;
      return true;
    });
    // The pairs hold target then id, but addMsg takes the id first, hence the swap.
    for (const auto& q : c.queued) logic()->getReadedMsgStore()->addMsg(q.second, q.first);
    req_setMsgReaded req;
    req.targetID = kPeer;
    req.msgID = 8;
    resp_commonResult resp;
    ASSERT_TRUE(chat().setMsgReaded(&req, &resp));
    // Must hold before sent[0] and sent.begin() + 1 are used.
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0], std::make_pair(kPeer, 8LL));
    std::vector<std::pair<long long, long long>> after(sent.begin() + 1, sent.end());
    EXPECT_EQ(after, c.sent);
    std::vector<std::pair<long long, long long>> left;
    for (const auto& m : logic()->getReadedMsgStore()->getMsgs())
      left.emplace_back(m.targetId, m.msgID);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(marks(kGroup).maxReadedID, c.groupMark);
    EXPECT_EQ(marks(kPeer).maxReadedID, 8);
  }
}

// The mention at 11 lies below the new mark 12, so lastAtMsgID must drop to 0 along with the move.
TEST_F(readMarkFlow, MarkingReadClearsTheMentionMark) {
  st_dbMsgHelper h;
  h.targetID = kGroup;
  h.maxCansetReaded = 12;
  h.lastAtMsgID = 11;
  ASSERT_TRUE(onFiles([&] { return helper().add(h); }));
  net().answerCode<CommonDataResult>(net_cmd_setMessageForRead, 0);
  req_setMsgReaded req;
  req.targetID = kGroup;
  req.msgID = 12;
  resp_commonResult resp;
  chat().setMsgReaded(&req, &resp);
  EXPECT_EQ(marks(kGroup).lastAtMsgID, 0);
  EXPECT_EQ(marks(kGroup).maxReadedID, 12);
}

// ---- system messages ----

class sysMsgTest : public messageFixture {
 protected:
  void SetUp() override {
    messageFixture::SetUp();
    std::vector<st_dbSysMsgBean> rows;
    // Ids 1 to 5 get times 1000 to 5000; even ids have type 2 and odd ids type 1. The tests below
    // count on these values.
    for (int i = 1; i <= 5; ++i) {
      st_dbSysMsgBean m;
      m.msgID = i;
      m.userID = kPeer;
      m.msgType = i % 2 == 0 ? 2 : 1;
      m.time = i * 1000;
      m.portraitUrl = "http://h/img/p" + std::to_string(i) + ".png";
      rows.push_back(m);
    }
    store = storeOf(eSysMsg, 0);
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->request(eInsertDatas, &rows, nullptr));
  }
  bool isRead(long long id, int type) {
    st_dbSysMsgBean m;
    std::vector<int64> key{id, type};
    store->request(eGetData, &m, &key);
    return m.isRead != 0;
  }
  DataStore* store = nullptr;
};

TEST_F(sysMsgTest, PagesNewestFirstOrOldestFirst) {
  // A begin of 2000 is compared with the time and includes the row at it: flag 0 walks back to ids
  // 2, 1 and flag 1 walks on to 2, 3. A begin of 0 starts at the newest or the oldest end.
  struct {
    long long begin;
    int offset;
    int flag;
    std::vector<int64> ids;
  } const pages[] = {
      {0, 3, 0, {5, 4, 3}},
      {2000, 5, 0, {2, 1}},
      {2000, 2, 1, {2, 3}},
      {0, 2, 1, {1, 2}},
  };
  for (const auto& p : pages) {
    req_getSysMsgList req;
    // No stored row has type 7, yet rows of types 1 and 2 come back: the type is echoed in the
    // response and does not filter.
    req.type = 7;
    req.msgBeginID = p.begin;
    req.msgOffset = p.offset;
    req.offsetFlag = static_cast<int8>(p.flag);
    resp_getSysMsgList resp;
    EXPECT_EQ(chat().getSysMsgList(&req, &resp), 1);
    EXPECT_EQ(resp.type, 7);
    std::vector<int64> ids;
    for (const resp_SysMsg& m : resp.sysMsgVt) ids.push_back(m.msgID);
    EXPECT_EQ(ids, p.ids) << "begin " << p.begin << " flag " << p.flag;
    if (!resp.sysMsgVt.empty()) {
      // The stored address is cut to its last part, so id 5 gives "p5.png".
      EXPECT_EQ(resp.sysMsgVt[0].portraitUrl, "p" + std::to_string(p.ids[0]) + ".png");
    }
  }
}

TEST_F(sysMsgTest, ReadFlagsAreLocalAndGoToTheServerForAnswers) {
  struct {
    int type;
    bool callSucceeds;
    int result;
    unsigned short serverCmd;  // 0: none
  } const cases[] = {
      {1, true, 1, 0},
      {3, true, 1, 0},
      {2, true, 1, net_cmd_buddyRespVerifyBoxForRead},
      {2, false, 0, net_cmd_buddyRespVerifyBoxForRead},
      {4, true, 1, net_cmd_groupResponseForRead},
  };
  for (const auto& c : cases) {
    // Cleared so that the count below covers this case alone; the stored rows carry over from case
    // to case.
    net().sent.clear();
    if (c.callSucceeds) {
      net().answerCode<CommonDataResult>(net_cmd_buddyRespVerifyBoxForRead, 0);
      net().answerCode<CommonDataResult>(net_cmd_groupResponseForRead, 0);
    } else {
      net().fail<CommonDataResult>(net_cmd_buddyRespVerifyBoxForRead);
    }
    req_setSysMsgReaded req;
    req.type = static_cast<int8>(c.type);
    req.msgIDs = {2, 4};
    EXPECT_EQ(chat().setSysMsgReaded(&req), c.result) << "type " << c.type;
    // Two ids are marked, but one call per request is expected, not one per id.
    EXPECT_EQ(net().sent.size(), c.serverCmd != 0 ? 1u : 0u) << "type " << c.type;
    if (c.serverCmd != 0) {
      EXPECT_EQ(net().sent[0], c.serverCmd);
    }
  }
  EXPECT_TRUE(isRead(2, 2));
  EXPECT_TRUE(isRead(4, 2)) << "set locally even when the server call failed";
  // Id 1 is in no request, so its flag must stay unset.
  EXPECT_FALSE(isRead(1, 1));
}

}  // namespace

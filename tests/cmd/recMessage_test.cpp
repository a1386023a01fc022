// Message records: resets, defaults, the message type word, and the dumps
// that differ from the common form (the sender's session id masked).
#include <gtest/gtest.h>

#include "cmd/recAllFields.h"
#include "cmd/recMessage.h"
#include "cmd/recTestUtil.h"

namespace imsdk {
namespace {

using test::B;
using test::checkReset;
using test::L;

using test::kMasked;

// The first list in a row is what the reset clears and the second is what survives it. In the rows
// before the base reset localID and code are among the survivors, so a reused record still carries
// its old id and result code until they are assigned.
TEST(MessageRecords, ResetTable) {
  checkReset<req_sendMessage>(
      "req_sendMessage",
      "userID targetID isBurn noStore activeType relatedMsgID limitRange "
      "relatedUsers msgProperties",
      "localID message messageType maccode format sourceID");
  // The message itself survives; only the two lists inside it are emptied.
  checkReset<resp_msgBean>("resp_msgBean", "msg.limitRange msg.relatedUsers",
                           "localID code msg");
  checkReset<resp_msgList>("resp_msgList", "msglist", "localID code");
  checkReset<resp_getHistoryMsg>("resp_getHistoryMsg", "_vt", "localID code targetID");
  checkReset<req_getAppointMsg>("req_getAppointMsg", "_vt", "localID targetID");
  checkReset<resp_getAppointMsg>("resp_getAppointMsg", "_vt", "localID code targetID");
  // Besides emptying the id list, this reset also clears bSyncSrv, while the target and the time
  // window stay as they were.
  checkReset<req_delMsg>("req_delMsg", "idVt bSyncSrv", "localID targetID startTime endTime");
  checkReset<req_msgImport>("req_msgImport", "messages", "localID");
  checkReset<resp_getMsgByType>("resp_getMsgByType", "msgs", "localID code");
  checkReset<resp_msgGlobalSearch>("resp_msgGlobalSearch", "results",
                                   "localID code key nextTargetId");
  checkReset<resp_msgDetailSearch>("resp_msgDetailSearch", "senderInfos msgs",
                                   "localID code targetId nextMsgId key");
  // The base reset.
  checkReset<req_getHistoryMsg>("req_getHistoryMsg", "localID",
                                "targetID msgBeginID msgOffset offsetFlag");
  // With the base reset the rule turns round: localID is cleared but targetID and msgID keep their
  // old values.
  checkReset<req_setMsgReaded>("req_setMsgReaded", "localID", "targetID msgID");
  checkReset<req_chatTop>("req_chatTop", "localID", "targetId type");
  checkReset<req_getMsgByType>("req_getMsgByType", "localID", "targetId msgType");
  checkReset<req_delDelayMsg>("req_delDelayMsg", "localID", "targetID msgID");
  checkReset<req_updateDelayMsg>("req_updateDelayMsg", "localID", "targetID msg");
  checkReset<req_msgGlobalSearch>("req_msgGlobalSearch", "localID",
                                  "targetId count msgType key startTime endTime");
  checkReset<req_msgDetailSearch>("req_msgDetailSearch", "localID",
                                  "targetId msgType msgId count key startTime endTime");
  checkReset<req_transferOuterMsgDb>("req_transferOuterMsgDb", "localID", "outerDbPath");
  checkReset<req_getUrlInfo>("req_getUrlInfo", "localID", "url");
  // For responses the base reset also clears code, while what and the message ids and times stay.
  checkReset<resp_sendMessage>("resp_sendMessage", "localID code",
                               "what messageID sendTime lastMessageID");
  checkReset<resp_getUrlInfo>("resp_getUrlInfo", "localID code", "url title img desc");
}

TEST(MessageRecords, SearchDefaults) {
  req_msgGlobalSearch g;
  EXPECT_EQ(g.count, 1);
  // The two searches start from the same message type, since MSG_TEXT is 2, but from different
  // counts: 1 for the global search and 0 for the detail search. A detail search therefore needs
  // its count set by the caller if it is to be other than 0.
  EXPECT_EQ(g.msgType, MSG_TEXT);
  EXPECT_EQ(g.targetId, 0);
  EXPECT_TRUE(g.key.empty());
  req_msgDetailSearch d;
  EXPECT_EQ(d.msgType, 2);
  EXPECT_EQ(d.count, 0);
}

TEST(MessageRecords, TypeWord) {
  // The word combines a content type in the low bits with failure flags above them: 0x205 is 0x200
  // for the send error plus 5 for an image. The two helpers split it, so comparing the raw word
  // with MSG_IMG would miss a failed image.
  const int16 failedImage = 0x205;
  EXPECT_EQ(msgContentType(failedImage), MSG_IMG);
  EXPECT_EQ(msgFailFlags(failedImage), MSG_TYPEX_SEND_ERROR);
  EXPECT_EQ(msgContentType(MSG_IMG | MSG_TYPEX_DOWNLOAD_FAILED), MSG_IMG);
  // The numeric values are pinned: 1024 + 5 is 1029 for an image and 1024 + 6 is 1030 for a file.
  EXPECT_EQ(MSG_IMG | MSG_TYPEX_DOWNLOAD_FAILED, 1029);
  EXPECT_EQ(MSG_FILE | MSG_TYPEX_DOWNLOAD_FAILED, 1030);
  // 17 is 0x11 and so takes five bits. The lowest flag checked here is 0x100, which leaves the
  // content types and the flags without a shared bit.
  EXPECT_EQ(MSG_TASK, 17);
  EXPECT_EQ(MSG_TYPEX_UPLOAD_FAILED, 0x100);
}

// Builds the expected dump from the message's own values, in the order the record writes them.
// Both list counts are fixed at 0, so it fits only messages whose limitRange and relatedUsers are
// empty.
std::string msgDump(const st_msgBean& m) {
  const std::string c = "st_msgBean::";
  return L(c + "sendUserID", std::to_string(m.sendUserID)) +
         L(c + "receTargetID", std::to_string(m.receTargetID)) +
         L(c + "sendTime", std::to_string(m.sendTime)) +
         L(c + "targetID", std::to_string(m.targetID)) + L(c + "message", m.message) +
         L(c + "isBurn", B(m.isBurn)) + L(c + "messageType", std::to_string(m.messageType)) +
         L(c + "messageID", std::to_string(m.messageID)) + L(c + "format", m.format) +
         L(c + "lastMessageID", std::to_string(m.lastMessageID)) +
         L(c + "senderSessionID", kMasked) + L(c + "limitRange.size()", "0") +
         L(c + "msgProperties", m.msgProperties) + L(c + "activeType", B(m.activeType)) +
         L(c + "relatedUsers.size()", "0") +
         L(c + "relatedMsgID", std::to_string(m.relatedMsgID)) +
         L(c + "localID", std::to_string(m.localID)) + L(c + "sourceID", m.sourceID);
}

// All 18 fields in order; empty lists write their count line only; the two
// 8-bit fields write a raw byte (NUL when 0); the session id is masked.
TEST(MessageRecords, MessageDump) {
  st_msgBean m;
  m.sendUserID = 1;
  m.receTargetID = 2;
  m.sendTime = 3;
  m.targetID = 4;
  m.message = "hi";
  // The type is dumped as the whole word in decimal, flags included, so this one appears as 517
  // and not as the image type 5.
  m.messageType = 0x205;
  m.messageID = 5;
  m.format = "f";
  m.lastMessageID = 6;
  // A long number that occurs in no other field, so the search for its digits below can only hit
  // the session id.
  m.senderSessionID = 987654321;
  m.msgProperties = "p";
  m.relatedMsgID = 7;
  m.localID = 8;
  m.sourceID = "src";
  const std::string dump = m.output_parameter();
  EXPECT_EQ(dump, msgDump(m));
  EXPECT_EQ(dump.find("987654321"), std::string::npos);
  // The NUL is added as a char because a string literal passed to the constructor would end at it.
  // The search uses the string's stored length and so compares the NUL and the line end too.
  EXPECT_NE(dump.find(std::string("isBurn \xEF\xBC\x9D ") + '\0' + "\n"), std::string::npos);

  resp_msgBean r;
  // The wrapped message is dumped through the response as well, so the mask has to hold in the
  // nested text. The outer record only adds its own three names around it.
  r.msg = m;
  const std::string c = "resp_msgBean::";
  EXPECT_EQ(r.output_parameter(),
            L(c + "localID", "0") + L(c + "code", "0") + L(c + "msg", dump));
}

TEST(MessageRecords, DelMsgDumpsOnlyItsWindowAndIds) {
  req_delMsg r;
  r.localID = 1;
  // targetID and bSyncSrv are given values other than their defaults, yet the expected text has no
  // line for either. Adding them to the dump would break this test.
  r.targetID = 2;
  r.startTime = 3;
  r.endTime = 4;
  r.idVt = {10, 11};
  r.bSyncSrv = true;
  const std::string c = "req_delMsg::";
  EXPECT_EQ(r.output_parameter(), L(c + "localID", "1") + L(c + "startTime", "3") +
                                      L(c + "endTime", "4") + L(c + "idVt.size()", "2") +
                                      L(c + "idVt[ 0 ]", "10") + L(c + "idVt[ 1 ]", "11"));
}

TEST(MessageRecords, GlobalSearchDumpOmitsTheKeyword) {
  req_msgGlobalSearch r;
  r.localID = 1;
  r.targetId = 2;
  // The key is filled so that a line for it would show up. count and msgType are not assigned and
  // appear with their defaults, 1 and 2.
  r.key = "needle";
  r.startTime = 5;
  r.endTime = 6;
  const std::string c = "req_msgGlobalSearch::";
  EXPECT_EQ(r.output_parameter(), L(c + "localID", "1") + L(c + "targetId", "2") +
                                      L(c + "count", "1") + L(c + "msgType", "2") +
                                      L(c + "startTime", "5") + L(c + "endTime", "6"));
}

// Senders by position in key order, no key written, map left unchanged.
TEST(MessageRecords, DetailSearchWritesSendersByPosition) {
  resp_msgDetailSearch r;
  r.localID = 1;
  r.code = 0;
  r.targetId = 2;
  r.nextMsgId = 3;
  r.key = "k";
  // The larger key is inserted first on purpose. The expected dump puts 42 at position 0 and 1001
  // at position 1, so the order comes from the keys and not from insertion.
  r.senderInfos[1001].name = "late";
  r.senderInfos[1001].targetFlag = 1;
  r.senderInfos[42].name = "early";
  r.senderInfos[42].avatr = "a.png";
  const std::string s = "st_simpleSearchInfo::";
  // Each sender's dump becomes the value of one senderInfos line, with targetFlag as a raw byte.
  const std::string early =
      L(s + "targetFlag", B(0)) + L(s + "name", "early") + L(s + "avatr", "a.png");
  const std::string late =
      L(s + "targetFlag", B(1)) + L(s + "name", "late") + L(s + "avatr", "");
  const std::string c = "resp_msgDetailSearch::";
  EXPECT_EQ(r.output_parameter(),
            L(c + "localID", "1") + L(c + "code", "0") + L(c + "targetId", "2") +
                L(c + "nextMsgId", "3") + L(c + "key", "k") +
                L(c + "senderInfos.size()", "2") + L(c + "senderInfos[ 0 ]", early) +
                L(c + "senderInfos[ 1 ]", late) + L(c + "msgs.size()", "0"));
  // The map is checked after the dump because looking up a position such as 0 with operator[]
  // would insert an empty sender under that key and raise the size to 3.
  ASSERT_EQ(r.senderInfos.size(), 2u);
  EXPECT_EQ(r.senderInfos.count(42), 1u);
  EXPECT_EQ(r.senderInfos.count(1001), 1u);

  resp_msgDetailSearch copy;
  EXPECT_EQ(copy.copyfrom(&r), 1);
  // The size is compared before the lookup, since operator[] on the copy would itself add a
  // missing key.
  EXPECT_EQ(copy.senderInfos.size(), 2u);
  EXPECT_EQ(copy.senderInfos[42].name, "early");
}

TEST(MessageRecords, RecordsWithoutOwnDumpWriteTheirBase) {
  req_chatTop a;
  req_msgImport b;
  req_getMsgByType c;
  req_delDelayMsg d;
  req_updateDelayMsg e;
  req_getUrlInfo f;
  // None of these requests adds lines of its own, so one loop over base pointers covers them all.
  // Giving one of them its own dump means taking it out of this list.
  for (_sdkcmd_base* r : std::initializer_list<_sdkcmd_base*>{&a, &b, &c, &d, &e, &f}) {
    r->localID = 4;
    EXPECT_EQ(r->output_parameter(), L("_sdkcmd_base::localID", "4"));
  }
  resp_getMsgByType g;
  resp_getUrlInfo h;
  // The responses write one line more than the requests, for code, and use the prefix of the
  // response base.
  for (_sdkrespcmd_base* r : std::initializer_list<_sdkrespcmd_base*>{&g, &h}) {
    r->localID = 4;
    r->code = 5;
    EXPECT_EQ(r->output_parameter(),
              L("_sdkrespcmd_base::localID", "4") + L("_sdkrespcmd_base::code", "5"));
  }
}

TEST(MessageRecords, SizesAreTheirOwn) {
  // Unlike records that report the size of their base, these two must report their full size, own
  // fields included.
  req_sendMessage s;
  resp_msgDetailSearch d;
  EXPECT_EQ(s.getSize(), static_cast<int32>(sizeof(req_sendMessage)));
  EXPECT_EQ(d.getSize(), static_cast<int32>(sizeof(resp_msgDetailSearch)));
}

}  // namespace
}  // namespace imsdk

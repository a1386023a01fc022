// The message converter: each use's fields, and local ids that never
// repeat.
#include <gtest/gtest.h>

#include "chatLogic/msgConverter.h"
#include "common/tools.h"

using namespace imsdk;

namespace {

// Fields that could be confused differ in value, such as sender 1, receiver 2 and conversation 3,
// so a mix-up shows. The type 0x202 has more than its low byte set, which matters for the storage
// form.
st_msgBean sample() {
  st_msgBean m;
  m.sendUserID = 1;
  m.receTargetID = 2;
  m.targetID = 3;
  m.sendTime = 1700000000000LL;
  m.message = "body";
  m.isBurn = 1;
  m.messageType = 0x202;
  m.messageID = 9;
  m.format = "f";
  m.lastMessageID = 8;
  m.senderSessionID = 77;
  m.limitRange = {4, 5};
  m.msgProperties = "p";
  m.activeType = 6;
  m.relatedUsers = {-1, 7};
  m.relatedMsgID = 10;
  m.localID = 11;
  m.sourceID = "s";
  return m;
}

// The shared fields must be equal for each use. The flags say whether the year is set, whether the
// local id is kept or newly made, and whether the source id is taken over.
TEST(messageConverter, RowsDifferOnlyWhereTheirUseSays) {
  struct {
    const char* use;
    msgConverter::options opt;
    bool dated;
    bool localIdKept;
    bool localIdNow;
    bool source;
  } const uses[] = {
      {"sent", msgConvert::kSentRow, false, true, false, true},
      {"server", msgConvert::kServerRow, true, false, true, false},
      {"import", msgConvert::kImportRow, false, true, false, false},
      {"delayed", msgConvert::kDelayRow, false, false, false, false},
  };
  for (const auto& u : uses) {
    // Read before the conversion, so a local id made from the clock cannot be smaller.
    const int64 before = tools::get_mill_sec();
    st_dbMessageBean row = msgConverter(u.opt).toRow(sample());
    SCOPED_TRACE(u.use);
    EXPECT_EQ(row.toUserID, 2);
    EXPECT_EQ(row.fromeUserID, 1);
    EXPECT_EQ(row.targetID, 3);
    EXPECT_EQ(row.msgType, 0x202);
    EXPECT_EQ(row.msgID, 9);
    EXPECT_EQ(row.lateMsgID, 8);
    EXPECT_EQ(row.time, 1700000000000LL);
    EXPECT_EQ(row.burnAfterReading, 1);
    EXPECT_EQ(row.limitRange, "4;5");
    EXPECT_EQ(row.relatedUsers, "-1;7");
    EXPECT_EQ(row.format, "f");
    EXPECT_EQ(row.activeType, 6);
    EXPECT_EQ(row.relatedMsgID, 10);
    EXPECT_EQ(row.y != 0, u.dated);
    if (u.dated) {
      // getYear takes seconds, so the send time is given here without its last three digits.
      EXPECT_EQ(row.y, tools::getYear(1700000000));
    }
    if (u.localIdKept) {
      EXPECT_EQ(row.localID, 11);
    }
    if (u.localIdNow) {
      EXPECT_GE(row.localID, before);
    }
    // A delayed row neither keeps the message's local id 11 nor gets a new one.
    if (!u.localIdKept && !u.localIdNow) {
      EXPECT_EQ(row.localID, 0);
    }
    EXPECT_EQ(row.sourceID, u.source ? "s" : "");
  }
}

// A history record takes the row's receiver, 2, and a chosen record its conversation, 3. The
// source id is in the row but is not passed on to either record.
TEST(messageConverter, RecordsFromRowsNameTheReceiverAsTheirUseSays) {
  st_dbMessageBean row = msgConverter(msgConvert::kSentRow).toRow(sample());
  st_msgBean history = msgConverter(msgConvert::kHistoryRecord).toRecord(row);
  st_msgBean chosen = msgConverter(msgConvert::kChosenRecord).toRecord(row);
  EXPECT_EQ(history.receTargetID, 2);
  EXPECT_EQ(chosen.receTargetID, 3);
  for (const st_msgBean* r : {&history, &chosen}) {
    EXPECT_EQ(r->relatedUsers, (std::vector<int64>{-1, 7}));
    EXPECT_EQ(r->limitRange, (std::vector<int64>{4, 5}));
    EXPECT_EQ(r->localID, 11);
    EXPECT_EQ(r->senderSessionID, 0) << "not kept in a row";
    EXPECT_EQ(r->sourceID, "");
  }
}

// The type 0x202 shrinks to 2. Optional wire fields need their __isset flag or they are not sent.
// Conversation, local id and burn mark do not survive the round trip.
TEST(messageConverter, StorageFormBothWays) {
  com::yox::im::service::MessageStorageBean wire = msgConverter::toStorage(sample());
  EXPECT_EQ(wire.messageType, 2) << "the low byte";
  EXPECT_EQ(wire.senderSessionID, 77);
  EXPECT_TRUE(wire.__isset.relatedUsers);
  st_msgBean back = msgConverter::fromStorage(wire);
  EXPECT_EQ(back.messageID, 9);
  EXPECT_EQ(back.relatedUsers, (std::vector<int64>{-1, 7}));
  EXPECT_EQ(back.targetID, 0) << "the conversation is filled by the caller";
  EXPECT_EQ(back.localID, 0);
  EXPECT_EQ(back.isBurn, 0);
}

// 20000 calls in a tight loop can fall many to a millisecond, so the clock alone would repeat;
// each id must be greater than the last.
TEST(messageConverter, LocalIdsNeverRepeat) {
  int64 last = 0;
  for (int i = 0; i < 20000; ++i) {
    int64 id = msgConverter::newLocalId();
    ASSERT_GT(id, last);
    last = id;
  }
  // The ids must also keep up with the clock, at most one second behind it.
  EXPECT_GE(last, tools::get_mill_sec() - 1000);
}

}  // namespace

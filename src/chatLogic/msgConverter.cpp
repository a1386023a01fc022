// msgConverter: the conversions of a chat message between the host's record,
// the local row and the server's storage form.
#include "chatLogic/msgConverter.h"

#include <algorithm>
#include <atomic>

#include "common/tools.h"

namespace imsdk {

namespace {

// splitIds has to accept this separator, or the id lists that toRow stores would not read back in
// toRecord.
const char* const kListSep = ";";

std::vector<int64> splitIds(const std::string& text) {
  std::vector<int64> ids;
  tools::stringToInt64dvt(text, ';', ids);
  return ids;
}

}  // namespace

// Fields whose option is off keep the defaults of st_dbMessageBean. senderSessionID is not written
// to the row, so it does not survive a round trip through toRecord.
st_dbMessageBean msgConverter::toRow(const st_msgBean& msg) const {
  st_dbMessageBean row;
  row.toUserID = msg.receTargetID;
  row.fromeUserID = msg.sendUserID;
  row.body = msg.message;
  // The whole type word goes into the row, local flags included, so a message stored for resending
  // keeps its 0x200 mark.
  row.msgType = msg.messageType;
  row.msgID = msg.messageID;
  row.lateMsgID = msg.lastMessageID;
  row.time = msg.sendTime;
  row.burnAfterReading = msg.isBurn;
  row.targetID = msg.targetID;
  row.msgProperties = msg.msgProperties;
  row.limitRange = tools::int64_To_String(msg.limitRange, kListSep);
  row.format = msg.format;
  row.activeType = msg.activeType;
  row.relatedMsgID = msg.relatedMsgID;
  row.relatedUsers = tools::int64_To_String(msg.relatedUsers, kListSep);
  if (m_opt.calendarDate) {
    // One local-time conversion for the three fields.
    int16 year = 0;
    int8 month = 0;
    int8 day = 0;
    // sendTime is in milliseconds and time_t in seconds: 1700000000123 becomes 1700000000.
    tools::Time_YMD(static_cast<time_t>(msg.sendTime / 1000), year, month, day);
    row.y = year;
    row.m = month;
    row.d = day;
  }
  switch (m_opt.localId) {
    case localId_message: row.localID = msg.localID; break;
    case localId_now: row.localID = tools::get_mill_sec(); break;
    case localId_none: break;
  }
  if (m_opt.sourceID) row.sourceID = msg.sourceID;
  return row;
}

st_msgBean msgConverter::toRecord(const st_dbMessageBean& row) const {
  st_msgBean msg;
  msg.sendUserID = row.fromeUserID;
  // The choice matters only where the two columns differ; rows built through fromRequest hold the
  // same id in both.
  msg.receTargetID = m_opt.receiverIsTarget ? row.targetID : row.toUserID;
  msg.sendTime = row.time;
  msg.targetID = row.targetID;
  msg.message = row.body;
  msg.isBurn = static_cast<int8>(row.burnAfterReading);
  // Sixteen bits are needed here: the flags 0x100 and 0x200 would be lost in an int8.
  msg.messageType = static_cast<int16>(row.msgType);
  msg.messageID = row.msgID;
  msg.format = row.format;
  msg.lastMessageID = row.lateMsgID;
  msg.limitRange = splitIds(row.limitRange);
  msg.msgProperties = row.msgProperties;
  msg.activeType = static_cast<int8>(row.activeType);
  msg.relatedUsers = splitIds(row.relatedUsers);
  msg.relatedMsgID = row.relatedMsgID;
  msg.localID = row.localID;
  return msg;
}

// toRow copies targetID as it stands, so a row built from this record has no conversation id
// unless the caller fills it in between.
st_msgBean msgConverter::fromStorage(const com::yox::im::service::MessageStorageBean& in) {
  st_msgBean msg;
  msg.format = in.format;
  msg.message = in.message;
  msg.sendTime = in.sendTime;
  msg.messageID = in.messageID;
  msg.sendUserID = in.sendUserID;
  msg.limitRange = in.limitRange;
  msg.activeType = in.activeType;
  msg.messageType = static_cast<int16>(in.messageType);
  msg.receTargetID = in.receTargetID;
  msg.relatedUsers = in.relatedUsers;
  msg.relatedMsgID = in.relatedMsgID;
  msg.lastMessageID = in.lastMessageID;
  msg.msgProperties = in.msgProperties;
  msg.senderSessionID = in.senderSessionID;
  return msg;
}

com::yox::im::service::MessageStorageBean msgConverter::toStorage(const st_msgBean& msg) {
  com::yox::im::service::MessageStorageBean out;
  out.__set_format(msg.format);
  out.__set_message(msg.message);
  out.__set_sendTime(msg.sendTime);
  out.__set_messageID(msg.messageID);
  out.__set_sendUserID(msg.sendUserID);
  out.__set_limitRange(msg.limitRange);
  out.__set_activeType(msg.activeType);
  // The narrowing keeps only the low byte, which strips the local flags: 0x0203 goes out as 0x03.
  out.__set_messageType(static_cast<int8>(msg.messageType));
  out.__set_receTargetID(msg.receTargetID);
  out.__set_relatedUsers(msg.relatedUsers);
  out.__set_relatedMsgID(msg.relatedMsgID);
  out.__set_lastMessageID(msg.lastMessageID);
  out.__set_msgProperties(msg.msgProperties);
  out.__set_senderSessionID(msg.senderSessionID);
  return out;
}

// messageID, sendTime and lastMessageID are left for the caller: recordLocalDBTable takes them
// from the server's result, recordLocalDBTableEx sets all three to one newLocalId value.
st_msgBean msgConverter::fromRequest(const req_sendMessage& req) {
  st_msgBean msg;
  msg.sendUserID = req.userID;
  msg.receTargetID = req.targetID;
  msg.targetID = req.targetID;
  msg.message = req.message;
  msg.isBurn = req.isBurn;
  msg.messageType = req.messageType;
  msg.format = req.format;
  msg.limitRange = req.limitRange;
  msg.msgProperties = req.msgProperties;
  msg.activeType = req.activeType;
  msg.relatedUsers = req.relatedUsers;
  msg.relatedMsgID = req.relatedMsgID;
  msg.localID = req.localID;
  msg.sourceID = req.sourceID;
  return msg;
}

int64 msgConverter::newLocalId() {
  static std::atomic<int64> last{0};
  // One load before the loop is enough, because a failed compare_exchange_weak writes the current
  // value into prev and the next round starts from that.
  int64 prev = last.load();
  int64 next;
  do {
    // With 1000 handed out last, a clock reading of 1000, or of 990 after being set back, gives
    // 1001, while 1005 is taken as it is. Ids therefore keep rising across threads, and may run
    // ahead of the clock during a burst.
    next = std::max(tools::get_mill_sec(), prev + 1);
  } while (!last.compare_exchange_weak(prev, next));
  return next;
}

}  // namespace imsdk

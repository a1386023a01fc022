// msgConverter: the one place where a chat message changes form - the
// host's record (st_msgBean), the local row (st_dbMessageBean) and the
// server's storage form (MessageStorageBean). The conversions differ only
// in a few fields; a converter is built with the options of its use, and
// the named presets below are the uses there are.
#ifndef IMSDK_CHATLOGIC_MSGCONVERTER_H
#define IMSDK_CHATLOGIC_MSGCONVERTER_H

#include "ap_types.h"
#include "cmd/recMessage.h"
#include "dbMgr/dbMessage/dbMessage.h"

namespace imsdk {

class msgConverter {
 public:
  // Where a row's localID comes from.
  enum localIdFrom { localId_message, localId_now, localId_none };

  struct options {
    // Row: y/m/d from the send time (local calendar date).
    bool calendarDate = false;
    localIdFrom localId = localId_message;
    // Row: sourceID copied.
    bool sourceID = false;
    // Record from row: receTargetID from the row's targetID instead of
    // its toUserID.
    bool receiverIsTarget = false;
  };

  explicit msgConverter(const options& o) : m_opt(o) {}

  // Host record to local row; lists joined with ";".
  st_dbMessageBean toRow(const st_msgBean& msg) const;
  // Local row to host record; lists split at ";" or ",". senderSessionID
  // and sourceID stay empty.
  st_msgBean toRecord(const st_dbMessageBean& row) const;
  // Server storage form to host record; targetID, isBurn, localID and
  // sourceID stay empty.
  static st_msgBean fromStorage(const com::yox::im::service::MessageStorageBean& msg);
  // Host record to server storage form (the fields a delayed message
  // update sends).
  static com::yox::im::service::MessageStorageBean toStorage(const st_msgBean& msg);
  // A host's send request as a host record: the sender, receiver and
  // conversation, the whole type word and the request's own fields.
  static st_msgBean fromRequest(const req_sendMessage& req);
  // The id of a row made on this device (a message not sent, or kept
  // here only): the time in milliseconds, but never one handed out before
  // in this process, so that two rows made in the same millisecond do not
  // collide on the table's key.
  static int64 newLocalId();

 private:
  options m_opt;
};

// The presets.
namespace msgConvert {
// Rows written by the send path (sent or kept locally).
const msgConverter::options kSentRow{false, msgConverter::localId_message, true, false};
// Rows of messages fetched from the server (stamped with the time now as
// local id, as a server message has none of this client).
const msgConverter::options kServerRow{true, msgConverter::localId_now, false, false};
// Rows of pushed messages: dated as fetched ones, but with no local id (the
// message is not this client's) and with the source id, which the push
// carries.
const msgConverter::options kPushedRow{true, msgConverter::localId_none, true, false};
// Rows of messages the host imports.
const msgConverter::options kImportRow{false, msgConverter::localId_message, false, false};
// Rows rewritten by a delayed-message update.
const msgConverter::options kDelayRow{false, msgConverter::localId_none, false, false};
// Records of the history pages.
const msgConverter::options kHistoryRecord{};
// Records of chosen messages and of messages by type.
const msgConverter::options kChosenRecord{false, msgConverter::localId_message, false, true};
}  // namespace msgConvert

}  // namespace imsdk

#endif

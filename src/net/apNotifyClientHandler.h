// apNotifyClientHandler: receives the notification calls that the push
// processor decodes from a long poll's answer. Each call makes the
// notification's record (notifyRecords), fills it with a copy of the
// argument, posts it to the client's "notify" worker channel, whose
// consumer returns it with freeNotifyData, and only then moves the
// notification cursor of its channel to the call's first argument:
// the next poll acknowledges to the server only what was posted.
// noticeReply only moves the cursor. The handler decides nothing about a
// notification's meaning.
//
// An answer that came without its long texts (above the reading budget,
// sdkHttpClient::textsLeftOut) is not posted: the cursor passes it with a
// log line, so the notifications behind it come; a message among such
// answers reaches the device by the pull, which tells the host of it.
//
// A handler posts only while its owner's poll is current (a listener of
// the channel's generation, a pull no stop has cut); a full "notify"
// channel holds the call meanwhile: it waits for a slot in steps of
// kSlotWaitMs (the poll that follows waits with it, and the server keeps
// what comes after). When the owner stops, the record is dropped with a
// log line and the cursor stays, so the server delivers the notification
// again to the next poll.
//
// Deliveries of one channel are claimed one at a time (notifyChannel::
// claimDelivery): an answer whose poll carried a cursor that another
// handler has moved since was delivered by that handler's poll, and is
// dropped with a trace line instead of reaching the host twice.
//
// Each record is posted with the login session its handler was stamped
// with (innerMsg::session), so that a notification still queued when that
// session ends never reaches the next user's host or files.
//
// One handler per listening thread or pull, used by that thread only. A
// handler without a channel ignores every call.
#ifndef IMSDK_NET_APNOTIFYCLIENTHANDLER_H
#define IMSDK_NET_APNOTIFYCLIENTHANDLER_H

#include <cstdint>
#include <functional>

#include "APNotify.h"
#include "core/sdkEnums.h"
#include "net/netCmd.h"

// X(call, type, argument): the calls whose argument is a structure, with
// the notification type they post (the other three calls are notifyError
// 162, noticePullOutSideGroupInfo 163 and noticeReply, which posts nothing).
#define IM_AP_NOTIFY_STRUCT_CALLS(X)                                                         \
  X(notifySendMessage, net_notify_msgStore, ::com::yox::im::service::MessageStorageBean)     \
  X(notifyPresent, net_notify_Present, PresentBean)                                          \
  X(notifyReqBuddy, net_notify_buddyreqVerBox, BuddyReqVerifyboxBean)                        \
  X(notifyRespBuddy, net_notify_respBuddy, BuddyRespVerifyboxBean)                           \
  X(notifyPushMessage, net_notify_pushMessage, PushMessageBean)                              \
  X(notifyOperateBuddy, net_notify_operateBuddy, OperateBuddyInfo)                           \
  X(notifyOperateUser, net_notify_operateUser, OperateUserInfo)                              \
  X(notifyReqGroup, net_notify_reqGroup, GroupReqBean)                                       \
  X(notifyRespGroup, net_notify_respGroup, GroupRespBean)                                    \
  X(noticeAdminRespGroupDone, net_notify_adminRespGroupDone, GroupRespDoneBean)              \
  X(notifyGroupRefresh, net_notify_groupRefresh, GroupRefreshBean)                           \
  X(notifyTransferGroup, net_notify_transferGroup, GroupTransferBean)                        \
  X(notifyGroupMemberInfoRefresh, net_notify_groupMemberInfoRefresh,                         \
    GroupMemberInfoRefreshBean)                                                              \
  X(notifyGroupMembersRefresh, net_notify_groupMembersRefresh, GroupMembersRefreshBean)      \
  X(notifyEnterpriseRegisterMessage, net_notify_enterpriseRegisterMessage,                   \
    EnterpriseRegisterBean)                                                                  \
  X(notifyTransferMessage, net_notify_transferMessage,                                       \
    ::com::yox::im::service::MessageStorageBean)                                             \
  X(notifyReqResource, net_notify_reqResource, ResourceBean)                                 \
  X(notifyMessageStatusStatsInfo, net_notify_MessageStatusStatsInfo, MessageStatusStatsBean) \
  X(notifyFaceJoinGroup, net_notify_faceJoinGroup, FaceJoinGroupBean)                        \
  X(notifyExitFaceJoinGroup, net_notify_exitFaceJoinGroup, ExitFaceJoinGroupBean)            \
  X(notifyCreateFaceGroupSuccess, net_notify_createFaceGroupSuccess,                         \
    CreateFaceGroupSuccessBean)                                                              \
  X(notifyFaceAddBuddy, net_notify_faceAddBuddy, FaceJoinGroupBean)                          \
  X(notifyExitFaceAddBuddy, net_notify_exitFaceAddBuddy, ExitFaceJoinGroupBean)              \
  X(notifyFaceAddBuddyConfirm, net_notify_faceAddBuddyConfirmp, CreateFaceGroupSuccessBean)

namespace imsdk {
class IClient;
class notifyChannel;
}  // namespace imsdk

namespace com {
namespace yox {
namespace im {
namespace ap {

class apNotifyClientHandler : virtual public APNotifyIf {
 public:
  apNotifyClientHandler();
  ~apNotifyClientHandler() override;

  // The channel whose cursor the calls move, the session the polls run
  // for (the cursor moves only while it is the channel's session), and the
  // client whose "notify" channel receives the records; nothing is owned.
  void attach(imsdk::notifyChannel* channel, int64_t sessionID, imsdk::IClient* client);
  // The client's login session the polls run in: every record posted
  // carries it, and the "notify" worker drops one whose session has ended.
  void stampWith(unsigned int loginSession) { m_loginSession = loginSession; }

#define IM_AP_NOTIFY_DECLARE(call, type, argument) \
  void call(const int64_t id, const argument& value) override;
  IM_AP_NOTIFY_STRUCT_CALLS(IM_AP_NOTIFY_DECLARE)
#undef IM_AP_NOTIFY_DECLARE
  void notifyError(const int64_t id, const int32_t code) override;
  void noticePullOutSideGroupInfo(const int64_t id, const int64_t groupID) override;
  void noticeReply(const int64_t id) override;

  // The cursor the poll now being answered carried. Without one (a handler
  // fed by hand) deliveries are still claimed one at a time, but not
  // compared.
  void expectCursor(int64_t cursor);
  // While current() holds the polls are their channel's: a post is made
  // only then (the test and the post are one step, notifyChannel::
  // offerWhile, so nothing follows a stop of the listener or pull), and it
  // waits for a slot of the full "notify" channel only then. Without it a
  // post is tried once.
  void currentWhile(std::function<bool()> current);
  // Whether the answer now being handled came without its long texts.
  void leftOutWhen(std::function<bool()> leftOut);

  // An error the channel itself raises (1101 lost session, -1 stalled
  // connection): posted as a net_notify_error record; the cursor stays.
  void postError(int32_t code);

  // Records this handler has posted so far.
  uint64_t posted() const { return m_posted; }
  // Steps this handler waited for a slot of the "notify" channel so far.
  uint64_t slotWaits() const { return m_slotWaits; }

  static constexpr int kSlotWaitMs = 5;

  apNotifyClientHandler(const apNotifyClientHandler&) = delete;
  apNotifyClientHandler& operator=(const apNotifyClientHandler&) = delete;

 private:
  // Posts value as a record of Type, then moves the cursor to id.
  template <unsigned short Type, class Value>
  void deliver(int64_t id, const Value& value);
  // Posts value as a record of Type, waiting for a slot as allowed; false,
  // with the record released and a log line, when it was not posted.
  template <unsigned short Type, class Value>
  bool post(const Value& value);
  // Claims the delivery of the current answer; false when it must be
  // dropped (delivered already, or the owner stopped while another
  // delivery was under way).
  bool claim(int64_t id);
  bool keepWaiting() const { return m_current && m_current(); }
  void log(imsdk::enlogLvl level, const char* format, ...)
      __attribute__((format(printf, 3, 4)));

  imsdk::notifyChannel* m_pChannel;
  int64_t m_sessionID;
  imsdk::IClient* m_pClient;
  unsigned int m_loginSession;
  bool m_hasExpected;
  int64_t m_expected;
  std::function<bool()> m_current;
  std::function<bool()> m_leftOut;
  uint64_t m_posted;
  uint64_t m_slotWaits;
};

}  // namespace ap
}  // namespace im
}  // namespace yox
}  // namespace com

#endif

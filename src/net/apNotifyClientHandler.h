// apNotifyClientHandler: receives the notification calls that the push
// processor decodes from a long poll's answer. Each call moves the
// notification cursor of its channel to the call's first argument, then
// makes the notification's record (notifyRecords), fills it with a copy of
// the argument and posts it to the client's "notify" worker channel, whose
// consumer returns it with freeNotifyData. noticeReply only moves the
// cursor. The handler decides nothing about a notification's meaning.
//
// One handler per listening thread or pull, used by that thread only. A
// handler without a channel ignores every call.
#ifndef IMSDK_NET_APNOTIFYCLIENTHANDLER_H
#define IMSDK_NET_APNOTIFYCLIENTHANDLER_H

#include <cstdint>

#include "APNotify.h"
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

#define IM_AP_NOTIFY_DECLARE(call, type, argument) \
  void call(const int64_t id, const argument& value) override;
  IM_AP_NOTIFY_STRUCT_CALLS(IM_AP_NOTIFY_DECLARE)
#undef IM_AP_NOTIFY_DECLARE
  void notifyError(const int64_t id, const int32_t code) override;
  void noticePullOutSideGroupInfo(const int64_t id, const int64_t groupID) override;
  void noticeReply(const int64_t id) override;

  // An error the channel itself raises (1101 lost session, -1 stalled
  // connection): posted as a net_notify_error record; the cursor stays.
  void postError(int32_t code);

  // Records this handler has posted so far.
  uint64_t posted() const { return m_posted; }

  apNotifyClientHandler(const apNotifyClientHandler&) = delete;
  apNotifyClientHandler& operator=(const apNotifyClientHandler&) = delete;

 private:
  // Moves the cursor to id, then posts value as a record of Type.
  template <unsigned short Type, class Value>
  void deliver(int64_t id, const Value& value);
  template <unsigned short Type, class Value>
  void post(const Value& value);

  imsdk::notifyChannel* m_pChannel;
  int64_t m_sessionID;
  imsdk::IClient* m_pClient;
  uint64_t m_posted;
};

}  // namespace ap
}  // namespace im
}  // namespace yox
}  // namespace com

#endif

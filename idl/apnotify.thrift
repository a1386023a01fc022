// Beans of the notifications the server pushes, and the one-way push
// interface APNotify whose calls answer the long poll of APHold. The first
// argument of every push (wire name sessionID) is the notification cursor
// that the next poll sends back.

include "aphead.thrift"

namespace cpp com.yox.im.ap

// ---- Notification beans ------------------------------------------------------

struct NotifyResult {
  1: i16 errorCode
}

struct PresentBean {
  1: i64 userID
  2: i8 deviceType
  3: i8 flag
  4: string deviceInfo
}

struct ResourceBean {
  1: i64 appID
  2: i8 resourceType
  3: i8 deviceType
}

struct OperateBuddyInfo {
  1: i8 operType
  2: aphead.TinyUserBean tub
  3: i64 timestamp
}

struct OperateUserInfo {
  2: aphead.UserBean ub
  4: i64 timestamp
}

struct BuddyReqVerifyboxBean {
  1: aphead.BuddyReqBean brb
  2: i64 timestamp
}

struct BuddyRespVerifyboxBean {
  1: aphead.BuddyRespBean brb
  2: i64 timestamp
}

struct GroupReqBean {
  1: aphead.GroupRequest grq
  2: i64 timestamp
}

struct GroupRespBean {
  1: aphead.GroupResponse grp
  2: i64 timestamp
}

struct GroupRespDoneBean {
  1: aphead.GroupResponse grp
  2: i64 timestamp
  3: i64 reqID
}

struct GroupRefreshBean {
  1: i64 timestamp
  2: aphead.GroupInfo groupInfo
  3: i8 operType
  4: optional aphead.SmallUserBean userInfo
}

struct GroupTransferBean {
  1: aphead.SmallUserBean userInfo
  2: aphead.TinyGroupInfo groupInfo
  3: optional map<i16, i64> groupPageTimeStampMap
}

struct GroupMemberInfoRefreshBean {
  1: optional aphead.SmallUserBean userInfo
  2: aphead.TinyGroupMemberInfo tinyGroupMemberInfo
  3: i16 page
  4: i64 groupPageTimeStamp
  5: i64 groupID
  6: optional aphead.SmallEntAppInfo appInfo
}

struct GroupMembersRefreshBean {
  1: i8 operType
  2: list<aphead.GroupMemberInfo> GroupMemberInfoList
  3: optional list<aphead.SmallUserBean> userInfoList
  4: map<i16, i64> groupPageTimeStampMap
  5: optional list<aphead.SmallEntAppInfo> appList
}

struct EnterpriseRegisterBean {
  1: i8 code
  2: string message
  3: string registerEmail
  4: i64 registerUserID
  5: i64 registerTime
}

struct PushMessageBean {
  1: i64 previousMsgID
  2: aphead.PushMsgBean msgBean
}

struct MessageStatusStatsBean {
  1: i64 messageID
  2: optional map<i8, i32> statusMap
  3: optional map<i8, i32> feedbackMap
  4: i64 timestamp
}

struct FaceJoinGroupBean {
  1: string roomID
  2: aphead.SmallUserBean userInfo
}

struct ExitFaceJoinGroupBean {
  1: string roomID
  2: i64 userID
  3: optional i8 deleteRoom
}

struct CreateFaceGroupSuccessBean {
  1: string roomID
  2: optional i64 groupID
  3: optional i8 joinFlag
}

struct AppMsgBean {
  1: aphead.SmallEntAppInfo smallEntAppInfo
  2: i8 operType
}

// ---- The push interface: 27 one-way calls ------------------------------------

service APNotify {
  oneway void notifySendMessage(1: i64 sessionID, 2: aphead.MessageStorageBean mb)
  oneway void notifyPresent(1: i64 sessionID, 2: PresentBean pb)
  oneway void notifyReqBuddy(1: i64 sessionID, 2: BuddyReqVerifyboxBean b)
  oneway void notifyRespBuddy(1: i64 sessionID, 2: BuddyRespVerifyboxBean b)
  oneway void notifyPushMessage(1: i64 sessionID, 2: PushMessageBean b)
  oneway void notifyOperateBuddy(1: i64 sessionID, 2: OperateBuddyInfo obi)
  oneway void notifyOperateUser(1: i64 sessionID, 2: OperateUserInfo obi)
  oneway void notifyReqGroup(1: i64 sessionID, 2: GroupReqBean obi)
  oneway void notifyRespGroup(1: i64 sessionID, 2: GroupRespBean obi)
  oneway void noticeAdminRespGroupDone(1: i64 sessionID, 2: GroupRespDoneBean obi)
  oneway void notifyGroupRefresh(1: i64 sessionID, 2: GroupRefreshBean obi)
  oneway void notifyTransferGroup(1: i64 sessionID, 2: GroupTransferBean obi)
  oneway void notifyGroupMemberInfoRefresh(1: i64 sessionID, 2: GroupMemberInfoRefreshBean obi)
  oneway void notifyGroupMembersRefresh(1: i64 sessionID, 2: GroupMembersRefreshBean obi)
  oneway void notifyEnterpriseRegisterMessage(1: i64 sessionID, 2: EnterpriseRegisterBean obi)
  oneway void notifyTransferMessage(1: i64 sessionID, 2: aphead.MessageStorageBean mb)
  oneway void notifyReqResource(1: i64 sessionID, 2: ResourceBean rb)
  oneway void notifyError(1: i64 sessionID, 2: i32 code)
  oneway void noticePullOutSideGroupInfo(1: i64 sessionID, 2: i64 groupID)
  oneway void noticeReply(1: i64 sessionID)
  oneway void notifyMessageStatusStatsInfo(1: i64 sessionID, 2: MessageStatusStatsBean msb)
  oneway void notifyFaceJoinGroup(1: i64 sessionID, 2: FaceJoinGroupBean msb)
  oneway void notifyExitFaceJoinGroup(1: i64 sessionID, 2: ExitFaceJoinGroupBean msb)
  oneway void notifyCreateFaceGroupSuccess(1: i64 sessionID, 2: CreateFaceGroupSuccessBean msb)
  oneway void notifyFaceAddBuddy(1: i64 sessionID, 2: FaceJoinGroupBean msb)
  oneway void notifyExitFaceAddBuddy(1: i64 sessionID, 2: ExitFaceJoinGroupBean msb)
  oneway void notifyFaceAddBuddyConfirm(1: i64 sessionID, 2: CreateFaceGroupSuccessBean msb)
}

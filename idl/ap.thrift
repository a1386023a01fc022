// Parameters and results of the access service's request interface
// APService, and the service itself: every request the engine makes of the
// server is one two-way call below. Method names travel on the wire as they
// stand (misspellings included), so they must never be "corrected".
// Fields marked optional are written only while their presence flag is
// raised; the others are written on every write.

include "aphead.thrift"
include "apnotify.thrift"

namespace cpp com.yox.im.ap

// ---- Sign-in, time stamps, session ticket and account ------------------------

struct VerifyInfo {
  1: i8 type
  2: binary image
}

struct LoginParam {
  1: i8 userType
  2: string user
  3: string pwd
  4: string macAddr
  5: i8 deviceType
  16: optional i8 tick
  17: optional string deviceInfo
  18: optional i8 status
  20: optional i8 status_flag
  21: optional string clientIP
  22: optional string version
  23: optional i64 sdkid
  24: optional string markSign
  200: optional string ip
}

struct PluginParam {
  1: i8 deviceType
  2: i8 status
  3: string macAddr
}

struct EnterpriseTimestamp {
  1: i64 orgsTimestamp
  2: i64 appTimestamp
  3: i64 enterprisets
}

// Result of getAllTimeStamp; unlike every other result it carries the
// result head (code, what) as fields 202 and 203.
struct Timestamp {
  1: i64 myselfID
  2: i64 mysetID
  3: i64 reqVerifyboxID
  4: i64 respVerifyboxID
  5: i64 buddyGroupID
  6: i64 groupListID
  7: i64 recommendID
  8: i64 groupInviteID
  9: i64 groupRequestID
  10: i64 groupResponID
  11: optional i64 enterpriseListID
  13: optional i64 enterpriseAppID
  15: optional i64 outterEntNoticeTS
  21: optional i64 whiteListTS
  23: optional i64 dataDictID
  50: i64 pushMessageID
  51: optional string serverTS
  121: list<i64> buddysID
  122: optional list<i64> webEmotionID
  202: i32 code
  203: optional string what
  204: optional map<i64, EnterpriseTimestamp> enterprisesTs
  205: optional EnterpriseTimestamp enTs
}

struct VerifyParam {
  1: string info
  2: i8 nextImage
  3: optional string macaddr
}

struct LoginResult {
  1: i32 code
  2: optional string what
  3: optional i32 sessionTimeout
  4: optional i64 sessionID
  5: optional i64 userID
  6: optional i64 serverTime
  7: optional string privateKey
  8: optional string ticket
  9: optional string area
  11: optional i64 remainLockTime
}

// Argument 1 of nearly every call. Both fields are optional: a caller raises
// both flags (through the setters) before the ticket goes out.
struct SessionTicket {
  1: optional i64 sessionID
  2: optional string ticket
}

struct GetBuddyResult {
  1: i32 code
  2: optional string what
  3: optional i64 timestamp
  4: optional list<aphead.TinyUserBean> tub
}

struct GetMyselfResult {
  1: i32 code
  2: optional string what
  3: optional i64 timestamp
  4: optional aphead.UserBean ub
}

struct GetUserResult {
  1: i32 code
  2: optional string what
  3: optional aphead.SmallUserBean ub
}

struct GetVerifyResult {
  1: i32 code
  2: optional string what
  3: optional VerifyInfo verify
}

struct ContactParam {
  1: list<aphead.ContactBean> cb
  2: optional i8 flag
}

struct RecommendContactResult {
  1: i32 code
  2: optional string what
  3: optional i64 timestamp
  4: optional list<aphead.RecommendContact> recommends
}

struct PostContactResult {
  1: i32 code
  2: optional string what
  3: optional aphead.HandledContactBean hcb
}

struct GroupInviteRequestResult {
  1: i32 code
  2: optional string what
  3: optional map<i64, i64> reqIDs
  4: optional map<i16, i64> pageTimestamps
}

struct Registry1Param {
  1: i8 userType
  2: string user
  3: optional i64 sdkid
  4: optional i32 tzone
  5: optional string deviceinfo
  6: optional string country
  7: optional string markSign
  8: optional string lang
}

struct Registry1Result {
  1: i32 code
  2: optional string what
  3: i64 registryID
  4: optional string sendNumber
  5: i32 reregistryTimeout
  6: optional string nation
}

struct Registry2Param {
  1: i64 registryID
  2: string code
  3: optional i64 sdkid
  4: optional string markSign
}

struct Registry3Param {
  1: i64 registryID
  2: string name
  3: string pwd
  4: optional i64 sdkid
  5: optional i8 pwdStrength
  6: optional string markSign
}

struct RePwdParam {
  1: string oldPwd
  2: string newPwd
  3: optional i8 pwdStrength
}

struct Registry3Result {
  1: i32 code
  2: optional string what
  3: optional string usr
  4: optional i64 userID
}

// ---- Search, messages and group results --------------------------------------

struct SimpleSearchParam {
  1: i8 area
  2: string keyword
}

struct orgUserInfo {
  1: optional i64 userid
  2: optional string name
  3: optional list<string> phonenumbers
  4: optional list<string> emails
  5: optional string orgname
  6: optional string portraitURL
}

struct orgGroupInfo {
  1: optional i64 groupid
  2: optional string groupname
  3: optional string orgname
  4: optional string groupIcon
}

struct SearchResult {
  1: i32 code
  2: optional string what
  3: optional list<aphead.SmallUserBean> sub
  4: optional list<aphead.GroupInfo> gi
  5: optional list<aphead.EnterpriseBean> eb
  6: optional list<aphead.SmallEntAppInfo> seai
  7: optional list<orgUserInfo> users
  8: optional list<orgGroupInfo> groups
}

struct SendMessageResult {
  1: i32 code
  2: optional string what
  3: optional i64 messageID
  4: optional i64 sendTime
  5: optional i64 localID
  6: optional i64 lastMessageID
}

struct TransferMessageResult {
  1: i32 code
  2: optional string what
  3: optional i64 sendTime
  4: optional i64 localID
}

struct OperateBuddyBean {
  1: optional i8 operType
  2: optional i8 isDeleteOtherSide
  3: optional i8 tinyUserType
  4: optional i8 starBuddy
  5: optional i64 userID
  6: optional i64 groupID
  7: optional string remark
  8: optional string backgroundURL
}

struct AllMessageCursorResult {
  1: i32 code
  2: optional string what
  3: optional list<aphead.MessageStorageCursor> cursors
}

struct MessageStorageResult {
  1: i32 code
  2: optional string what
  3: optional aphead.Messages msgs
}

struct GroupInfoResult {
  1: i32 code
  2: optional string what
  3: optional i64 listTimestamp
  4: optional aphead.GroupInfo group
}

struct GetGroupResult {
  1: i32 code
  2: optional string what
  3: optional i64 listTimestamp
  4: optional list<aphead.TinyGroupInfo> groups
  5: optional list<aphead.ShieldGroupMessageSet> shieldList
}

struct CreateGroupConditionResult {
  1: i32 code
  2: optional string what
  3: optional map<i8, i32> cond
}

struct TransferGroupResult {
  1: i32 code
  2: optional string what
  3: optional map<i16, i64> pageTimestamps
}

struct GroupMembersResult {
  1: i32 code
  2: optional string what
  3: optional i64 pageTimestamp
  4: optional list<aphead.TinyGroupMemberInfo> members
  5: optional list<aphead.SmallUserBean> users
  6: optional list<aphead.SmallEntAppInfo> apps
}

struct GroupMemberInfoResult {
  1: i32 code
  2: optional string what
  3: optional aphead.GroupMemberInfo gmi
}

struct UpdateGroupMemberResult {
  1: i32 code
  2: optional string what
  3: optional i16 page
  4: optional i64 pageTimestamp
}

struct RemoveGroupMemberResult {
  1: i32 code
  2: optional string what
  3: optional map<i16, i64> pageTimestamps
}

struct GroupVerifyRequestBean {
  3: i64 groupID
  4: optional string verifyInfo
}

// ---- Group requests, enterprises and organisations ---------------------------

struct GroupInviteRequestBean {
  3: i64 groupID
  4: optional string verifyInfo
  8: optional list<i64> inviteUsers
}

struct GroupResponseBean {
  1: i64 reqID
  3: i64 groupID
  5: i8 respResult
  6: optional string refuseReason
}

struct GroupVerifyResponseResult {
  1: i32 code
  2: optional string what
  3: optional i16 page
  4: optional i8 respResult
  5: optional i64 reqTimestamp
  6: optional i64 pageTimestamp
  7: optional i64 respID
}

struct GroupInviteResponseResult {
  1: i32 code
  2: optional string what
  3: optional i8 respResult
  4: optional i64 reqTimestamp
  5: optional i64 listTimestamp
  6: optional i64 respID
  7: optional aphead.SmallUserBean userBean
}

struct GroupRequestResult {
  1: i32 code
  2: optional string what
  3: optional i64 reqTimestamp
  4: optional list<aphead.GroupRequest> groupRequests
}

struct GroupResponseResult {
  1: i32 code
  2: optional string what
  3: optional i64 respTimestamp
  4: optional list<aphead.GroupResponse> groupResponses
}

struct GroupRequestForReadResult {
  1: i32 code
  2: optional string what
  3: optional i64 inviteReqTimestamp
  4: optional i64 verifyReqTimestamp
}

struct GroupSetResult {
  1: i32 code
  2: optional string what
  3: optional aphead.GroupSet gset
}

struct GroupShieldInfo {
  1: i8 receiveMsgType
  2: optional string receiveTimePeriod
}

struct GetEnterpriseResult {
  1: i32 code
  2: optional string what
  3: optional list<aphead.EnterpriseBean> ents
}

struct GetSingleEnterpriseResult {
  1: i32 code
  2: optional string what
  3: optional aphead.EnterpriseBean enbean
}

struct GetOrganizationResult {
  1: i32 code
  2: optional string what
  3: optional list<aphead.OrganizationBean> orgs
}

struct EnUParam {
  1: optional i8 type
  2: optional i64 oid
  3: optional i64 eid
  4: optional map<string, string> queryParam
}

struct EnURet {
  1: i32 code
  2: optional string what
  3: optional list<aphead.EnterpriseUserBean> us
}

struct OnlineParam {
  1: optional i8 type
  2: optional string appleID
  3: optional string token
  4: optional bool vb1
  5: optional bool vb2
}

struct OnlineRet {
  1: i32 code
  2: optional string what
}

struct IosNParam {
  1: optional i8 type
  2: optional i32 count
  3: optional string appleID
  4: optional string token
}

struct IosNRet {
  1: i32 code
  2: optional string what
}

struct GetOrgUserResult {
  1: i32 code
  2: optional string what
  3: optional list<aphead.EnterpriseUserBean> users
}

struct OrgUserAndChildNodes {
  1: i32 code
  2: optional string what
  3: optional list<aphead.EnterpriseUserBean> users
  4: optional list<aphead.OrganizationBean> obeans
}

// ---- Push cursors, applications, online states, hidden accounts, group members ----

struct QueryPushCursorBean {
  1: optional list<i64> items
}

struct UpdatePushCursorBean {
  2: optional i64 teamID
  3: i64 msgID
}

struct GetPushMsgCursorResult {
  1: i32 code
  2: optional string what
  3: optional list<aphead.PushMsgCursor> cursors
}

struct GetPushMsgsResult {
  1: i32 code
  2: optional string what
  3: optional aphead.PushMsgList msgs
}

struct GetEntAppResult {
  1: i32 code
  2: optional string what
  3: optional list<aphead.SmallEntAppInfo> applist
}

struct GetAppInfoResult {
  1: i32 code
  2: optional string what
  3: optional aphead.SmallEntAppInfo app
}

struct OnlineBean {
  1: i64 userID
  2: i64 connectID
  3: i8 deviceType
  4: i8 flag
}

struct GetBuddyOnlineResult {
  1: i32 code
  2: optional string what
  3: optional list<OnlineBean> obs
}

struct OnlineState {
  1: i8 flag
}

struct IosNoticeInfo {
  1: optional string token
  2: optional i8 receiveType
}

struct HiddenPWDResult {
  1: i32 code
  2: optional string what
  3: optional i64 timestamp
  4: optional map<string, list<i64>> haccounts
}

struct HiddenAccountInfo {
  1: i64 targetID
  2: i64 sendMsgUserID
  3: string message
}

struct ErrorLogParam {
  1: i8 clientType
  2: string errorLog
  3: optional string errorDesc
}

struct OrgInfo {
  1: optional aphead.OrganizationBean ob
  2: optional list<aphead.EnterpriseUserBean> ub
}

struct OrgInfoResult {
  1: i32 code
  2: optional string what
  3: optional OrgInfo info
}

struct OrgInfosResult {
  1: i32 code
  2: optional string what
  3: optional i8 isOk
  4: optional list<OrgInfo> orginfos
}

struct AddGroupMemberInfo {
  1: i64 groupid
  2: optional i8 groupActive
  3: optional list<i64> members
}

struct AddGroupMemberResult {
  1: i32 code
  2: optional string what
  3: optional map<i16, i64> groupPageTimeStampMap
  4: optional map<i64, i64> groupTimeStampMap
}

struct InterWorkingGetGroupResult {
  1: i32 code
  2: optional string what
  3: optional GetGroupResult oneGroup
  4: optional list<GetGroupResult> results
}

struct InterWorkingGroupTimestamps {
  1: i32 code
  2: optional string what
  3: optional map<i64, i64> groupTimestamps
}

// ---- Outside groups, authentication, group files and the generic results -----

struct OutsideGroupNotice {
  1: optional i8 noticeType
  2: optional i64 noticeID
  3: optional apnotify.GroupRefreshBean groupRefresh
  4: optional apnotify.GroupMembersRefreshBean groupMemberRefresh
  5: optional apnotify.GroupRespBean groupResp
  6: optional i64 createTime
}

struct OutSideGroupNoticeResult {
  1: i32 code
  2: optional string what
  3: optional list<OutsideGroupNotice> notices
}

struct OutSideEntInfo {
  1: i64 entID
  2: string serverInfo
  3: string entName
}

struct EnterpriseImagelResult {
  1: i32 code
  2: optional string what
  3: optional list<OutSideEntInfo> entInfos
}

struct AuthenticationParam {
  1: optional i8 userType
  2: optional i8 operation
  3: optional string user
  4: optional string lang
}

struct AuthenticationResult {
  1: i32 code
  2: optional string what
  3: optional i32 reregistryTimeout
  4: optional i64 registryID
  5: optional string sendNumber
  6: optional string nation
}

struct AuthenticationServerCode {
  1: optional i8 operation
  2: optional i64 registryID
  3: optional i64 sdkid
  4: optional string code
}

struct UserAccountOperate {
  1: optional i8 operation
  2: optional i64 registryID
  3: optional string code
}

struct GroupFileQueryResult {
  1: i32 code
  2: optional string what
  3: optional list<aphead.GroupFile> files
}

struct CommonSettingServerResult {
  1: i32 code
  2: optional string what
  3: optional aphead.NoDisturbMode mode_
  4: optional aphead.UserToTargetSwitch sw_
  5: optional list<aphead.PersonalDataSwitch> dataSw_
  6: optional list<aphead.OrgOpenConfig> listOrgConfigs
}

struct CommonContainerResult {
  1: i32 code
  2: optional string what
  3: optional list<i64> listValue64
}

struct CommonDataResult {
  1: i32 code
  2: optional string what
  3: optional i8 value_byte
  4: optional i16 value_i16
  5: optional i32 value_i32
  6: optional i64 value_i64
  7: optional string value_str
}

struct BuddyVerifyBoxResult {
  1: i32 code
  2: optional string what
  3: optional i64 timestamp
  4: optional list<aphead.BuddyReqBean> reqBean
  5: optional list<aphead.BuddyRespBean> resBean
}

struct CommonListResult {
  1: i32 code
  2: optional string what
  3: optional list<i64> list_i64
}

struct CommonMapResult {
  1: i32 code
  2: optional string what
  3: optional map<i16, i64> map_i16_i64
  4: optional map<i64, i64> map_i64_i64
}

struct PersonDataSwitchParam {
  1: optional i64 userID
  2: i8 switchType
}

struct PersonDefinitionParam {
  1: optional i64 userID
  2: aphead.PersonDefinition info
}

struct GetPersonDefinitionResult {
  1: i32 code
  2: optional string what
  3: optional list<aphead.PersonDefinition> infos
}

struct SettingList {
  1: i8 addType
  2: optional i64 id
}

struct QueryEnUserListResult {
  1: i32 code
  2: optional string what
  3: optional aphead.EnUserStruct es
}

// ---- Password rule, web addresses and the short multi-purpose queries --------

struct PasswordStipulate {
  1: i32 code
  2: optional string what
  3: optional i16 stipulate
}

struct UrlContentResult {
  1: string url
  2: optional string title
  3: optional string img
  4: optional string des
}

struct WebUrlInfoResult {
  1: i32 code
  2: optional string what
  3: optional UrlContentResult urlinfo
}

struct IOSAppClearMsgInfo {
  1: optional i32 count
  2: optional i64 appid
  3: optional string token
}

struct getEnUserbyUserIDResult {
  1: i32 code
  2: optional string what
  3: optional list<aphead.EnterpriseUserBean> listEnUserBean
}

struct FuSSParam {
  1: optional i8 type
  2: optional aphead.GroupSearchParam gsp
}

struct FuSRet {
  1: i32 code
  2: optional string what
  3: optional i64 value64
  4: optional aphead.GroupPage gp
}

struct SettingSParam {
  1: optional i8 type
  2: optional i64 value64
}

struct SettingRet {
  1: i32 code
  2: optional string what
  3: optional map<string, string> mapKsVs
}

struct EnDParam {
  1: optional i8 type
  2: optional map<string, string> wheremap
}

struct EnDRet {
  1: i32 code
  2: optional string what
  3: optional list<aphead.EnterpriseDictionary> listEnDic
}

struct LBSParam {
  1: optional i8 type
  2: optional i64 value64_1
  3: optional i64 value64_2
  4: optional string value_str_1
  5: optional string value_str_2
  6: optional list<i64> value64_list_1
  7: optional aphead.FaceJoinGroup faceJoinGroup
  8: optional aphead.GroupInfo groupInfo
}

struct LBSRet {
  1: i32 code
  2: optional string what
  3: optional aphead.FaceJoinGroupResult gp
}

struct MultiOpSTParam {
  1: optional i8 type
  2: optional i8 step
  3: optional AuthenticationParam autParam
  4: optional AuthenticationServerCode autCode
  5: optional UserAccountOperate operate
}

struct MultiOpSTRet {
  1: i32 code
  2: optional string what
  3: optional i64 value64_1
  4: optional aphead.Result ret
  5: optional AuthenticationResult autRet
}

struct PltFParam {
  1: optional i8 type
  2: optional i32 value32_1
  3: optional i64 value64_1
  4: optional aphead.SmallMarketAppQueryParam query
}

struct PltFRet {
  1: i32 code
  2: optional string what
  3: optional aphead.SmallMarketAppPage page
  4: optional list<aphead.SmallMarketAppInfo> listSMAppInfo
}

struct EmotParam {
  1: optional i8 type
  2: optional string value_str_1
  3: optional aphead.EmoticonPackagePage page
  4: optional aphead.Emoticon emoticon
}

struct EmotRet {
  1: i32 code
  2: optional string what
  3: optional aphead.EmoticonOPResult result
  4: optional aphead.EmoticonPackage emotPkg
  5: optional aphead.EmoticonPackagePage page
  6: optional list<aphead.Emoticon> listEmotion
}

// ---- The request interface: 146 two-way calls, in interface order ------------

service APService {
  LoginResult login_im(1: LoginParam param)
  GetVerifyResult verifyImageForLogin_im(1: string user, 2: VerifyParam param)
  CommonDataResult logout(1: SessionTicket st)
  Timestamp getAllTimeStamp(1: SessionTicket st)
  GetVerifyResult verifyImage(1: SessionTicket st, 2: VerifyParam param)
  PostContactResult postContact(1: SessionTicket st, 2: ContactParam cp)
  Registry1Result regiestry1(1: Registry1Param rp)
  CommonDataResult regiestry2(1: Registry2Param rp)
  Registry3Result regiestry3(1: Registry3Param rp)
  Registry1Result resetPwd1(1: Registry1Param rp)
  CommonDataResult resetPwd2(1: Registry2Param rp)
  Registry3Result resetPwd3(1: Registry3Param rp)
  CommonDataResult changePwd(1: SessionTicket st, 2: RePwdParam rp)
  CommonDataResult setMyself(1: SessionTicket st, 2: aphead.UserBean ub)
  GetMyselfResult getMyself(1: SessionTicket st)
  GetBuddyResult getBuddy(1: SessionTicket st, 2: i16 page)
  GetUserResult getUser(1: SessionTicket st, 2: i64 userID)
  SearchResult simpleSearchBuddy(1: SessionTicket st, 2: SimpleSearchParam sep)
  CommonDataResult OperateBuddy(1: SessionTicket st, 2: OperateBuddyBean obb)
  GetBuddyOnlineResult getBuddyOnline(1: SessionTicket st)
  GetBuddyOnlineResult getMembersOnline(1: SessionTicket st, 2: list<i64> members)
  CommonDataResult updateOnlineState(1: SessionTicket st, 2: OnlineState os)
  CommonDataResult addBuddyRequest(1: SessionTicket st, 2: aphead.RequestBuddyBean buddyReqBean)
  CommonDataResult addBuddyResponse(1: SessionTicket st, 2: aphead.ResponseBuddyBean buddyRespBean)
  BuddyVerifyBoxResult getBuddyReqVerifyBox(1: SessionTicket st)
  BuddyVerifyBoxResult getBuddyRespVerifyBox(1: SessionTicket st)
  CommonDataResult buddyRespVerifyBoxForRead(1: SessionTicket st, 2: list<i64> respVerifyboxIDList)
  CommonDataResult buddyReqVerifyBoxForRead(1: SessionTicket st, 2: list<aphead.ReqVerifyParam> reqVerifyboxIDList)
  SendMessageResult sendMessage(1: SessionTicket st, 2: aphead.MessageBean mb)
  TransferMessageResult transferMessage(1: SessionTicket st, 2: i8 type, 3: aphead.MessageBean mb)
  CommonDataResult setMessageForRead(1: SessionTicket st, 2: i64 targetID, 3: i64 messageID)
  AllMessageCursorResult getAllMessageCursors2(1: SessionTicket st, 2: list<i64> groupids)
  MessageStorageResult getMessages(1: SessionTicket st, 2: i64 targetID, 3: i64 messageID, 4: i16 size)
  GetGroupResult getGroups(1: SessionTicket st)
  CreateGroupConditionResult canCreateGroupNum(1: SessionTicket st)
  CommonDataResult addGroup(1: SessionTicket st, 2: aphead.GroupInfo groupInfo)
  CommonDataResult updateGroupInfo(1: SessionTicket st, 2: aphead.GroupInfo groupInfo)
  CommonDataResult deleteGroup(1: SessionTicket st, 2: i64 groupID)
  GroupInfoResult getGroupInfo(1: SessionTicket st, 2: i64 groupID)
  CommonDataResult activeGroup(1: SessionTicket st, 2: i64 groupID)
  TransferGroupResult transferGroup(1: SessionTicket st, 2: i64 groupID, 3: i64 toUserID)
  CommonDataResult updateGroupSet(1: SessionTicket st, 2: i64 groupID, 3: aphead.GroupSet gset)
  GroupSetResult getGroupSet(1: SessionTicket st, 2: i64 groupID)
  CommonListResult getGroupPages(1: SessionTicket st, 2: i64 groupID)
  GroupMembersResult getGroupMembers(1: SessionTicket st, 2: i64 groupID, 3: i16 page)
  GroupMemberInfoResult getGroupMemberInfo(1: SessionTicket st, 2: i64 groupID, 3: i64 targetID)
  CommonDataResult updateGroupMemberInfo(1: SessionTicket st, 2: aphead.GroupMemberInfo groupMemberInfo)
  RemoveGroupMemberResult removeGroupMembers(1: SessionTicket st, 2: i64 groupID, 3: list<i64> removeGroupMembers)
  CommonDataResult quitGroup(1: SessionTicket st, 2: i64 groupID)
  CommonDataResult setShieldGroupMessage(1: SessionTicket st, 2: i64 groupID, 3: GroupShieldInfo gsi)
  GroupInviteRequestResult groupInviteRequest(1: SessionTicket st, 2: GroupInviteRequestBean groupRequest)
  CommonDataResult groupVerifyRequest(1: SessionTicket st, 2: GroupVerifyRequestBean groupRequest)
  GroupInviteResponseResult groupInviteResponse(1: SessionTicket st, 2: GroupResponseBean groupResponse)
  GroupVerifyResponseResult groupVerifyResponse(1: SessionTicket st, 2: GroupResponseBean groupResponse)
  CommonDataResult groupResponseForRead(1: SessionTicket st, 2: list<i64> respIDs)
  GroupRequestForReadResult groupRequestForRead(1: SessionTicket st, 2: list<i64> inviteIDs, 3: map<i64, list<i64>> verifyIDs)
  GroupRequestResult getGroupRequestForUserID(1: SessionTicket st, 2: i8 reqType)
  GroupResponseResult getGroupResponseForUserID(1: SessionTicket st)
  GetEnterpriseResult getEnterpriseListByUser(1: SessionTicket st)
  GetSingleEnterpriseResult getSingleEnterpriseInfo(1: SessionTicket st, 2: i64 enterpriseID)
  GetOrganizationResult getSonOrg(1: SessionTicket st, 2: i64 orgID, 3: i64 enterpriseID)
  GetOrgUserResult getOrgUser(1: SessionTicket st, 2: i64 orgID, 3: i64 enterpriseID)
  OrgUserAndChildNodes getOrgUserAndChildNodes(1: SessionTicket st, 2: i64 orgID, 3: i64 enterpriseID)
  CommonMapResult getEntOrgsTimestamp(1: SessionTicket st, 2: i64 enterpriseID)
  GetEntAppResult getEntApp(1: SessionTicket st, 2: i64 enterpriseID)
  GetAppInfoResult getAppInfo(1: SessionTicket st, 2: i64 appID)
  CommonDataResult pushMsgToApp(1: SessionTicket st, 2: i64 appid, 3: string body)
  SendMessageResult operPushMsg(1: SessionTicket st, 2: string servicetype, 3: aphead.PushMsgBean msg)
  GetPushMsgCursorResult getPushMsgCursor(1: SessionTicket st, 2: string servicetype, 3: QueryPushCursorBean havBean)
  GetPushMsgsResult getPushMsgs(1: SessionTicket st, 2: string servicetype, 3: aphead.GetPushMsgsBean getPushMsgsBean)
  CommonDataResult updatePushMsgCursor(1: SessionTicket st, 2: string servicetype, 3: UpdatePushCursorBean updateCursor)
  CommonDataResult getHaveNewOfNews(1: SessionTicket st)
  CommonDataResult getClientKey(1: SessionTicket st)
  CommonDataResult viewBurnMessage(1: SessionTicket st, 2: i64 targetID, 3: i64 messageID)
  CommonDataResult reportPluginStatus(1: SessionTicket st, 2: PluginParam param)
  CommonDataResult setupReceiveNotice(1: SessionTicket st, 2: IosNoticeInfo info)
  CommonDataResult getIosReceiveNoticeSettings(1: SessionTicket st, 2: IosNoticeInfo info)
  CommonDataResult iosSetOnlineType(1: SessionTicket st, 2: bool isCloudOnline)
  CommonDataResult setIosDeviceToken(1: SessionTicket st, 2: string token)
  OnlineRet qOnlineS(1: SessionTicket st, 2: OnlineParam param)
  HiddenPWDResult setHiddenAccountNew(1: SessionTicket st, 2: string pwd, 3: list<i64> hiddenIDs)
  HiddenPWDResult deleteHiddenAccountNew(1: SessionTicket st, 2: string pwd, 3: list<i64> hiddenIDs)
  HiddenPWDResult getHiddenAccountNew(1: SessionTicket st)
  HiddenPWDResult verifyHiddenInfo(1: SessionTicket st, 2: list<HiddenAccountInfo> hiddenAccountInfos)
  CommonDataResult resetHiddenPWD(1: SessionTicket st, 2: string oldpwd, 3: string newpwd)
  CommonDataResult deleteDelayMsg(1: SessionTicket st, 2: i64 messageID)
  CommonDataResult updateDelayMsg(1: SessionTicket st, 2: aphead.MessageStorageBean mb)
  OrgInfoResult getOrgInfo(1: SessionTicket st, 2: i64 enterpriseID, 3: i64 orgID)
  OrgInfosResult getOrgInfos(1: SessionTicket st, 2: i64 enterpriseID, 3: i32 size)
  AddGroupMemberResult addGroupMember(1: SessionTicket st, 2: AddGroupMemberInfo addGroupMemberBean)
  AddGroupMemberResult inviteAddGroupMembers(1: SessionTicket st, 2: AddGroupMemberInfo addGroupMemberBean)
  AuthenticationResult authenticationUserInfo(1: SessionTicket st, 2: AuthenticationParam param)
  CommonDataResult authenticationVerifyMessage(1: SessionTicket st, 2: AuthenticationServerCode aCode)
  CommonDataResult userAccountOperation(1: SessionTicket st, 2: UserAccountOperate op)
  CommonDataResult deleteGroupFile(1: SessionTicket st, 2: i64 groupID, 3: i64 groupFile)
  CommonDataResult batchDeleteGroupFile(1: SessionTicket st, 2: i64 groupID, 3: list<i64> groupFiles)
  GroupFileQueryResult getGroupFiles(1: SessionTicket st, 2: i64 groupID, 3: i16 page)
  CommonListResult getAllGroupFilePagesTimestamp(1: SessionTicket st, 2: i64 groupID)
  CommonDataResult setLimitHistoryMessage(1: SessionTicket st, 2: i64 targetID)
  CommonDataResult clearUserMessage(1: SessionTicket st)
  CommonDataResult editUserGroupImage(1: SessionTicket st, 2: i64 groupID, 3: string userBackgroundURL)
  CommonDataResult getUserGroupImage(1: SessionTicket st, 2: i64 groupID)
  CommonDataResult setUserSetting(1: SessionTicket st, 2: i32 digits, 3: i8 value)
  CommonDataResult getUserSetting(1: SessionTicket st, 2: i32 digits)
  CommonDataResult addToBlacklist(1: SessionTicket st, 2: i64 targetID)
  CommonDataResult removeFromBlacklist(1: SessionTicket st, 2: i64 targetUserID)
  CommonDataResult clearBlacklist(1: SessionTicket st)
  CommonListResult getBlacklist(1: SessionTicket st)
  CommonDataResult setNoDisturbMode(1: SessionTicket st, 2: aphead.NoDisturbMode noDisturbMode)
  CommonSettingServerResult getNoDisturbMode(1: SessionTicket st)
  CommonDataResult setUserToTargetSwitch(1: SessionTicket st, 2: aphead.UserToTargetSwitch userToTargetSwitch)
  CommonSettingServerResult getUserToTargetSwitch(1: SessionTicket st, 2: i64 targetUserId, 3: i8 modeType)
  CommonDataResult setPersonDataSwitch(1: SessionTicket st, 2: aphead.PersonalDataSwitch personalDataSwitch)
  CommonSettingServerResult getPersonDataSwitch(1: SessionTicket st, 2: PersonDataSwitchParam param)
  CommonDataResult updateShareOption(1: SessionTicket st, 2: list<aphead.ShareOption> shareOptionList)
  CommonListResult getShareOptions(1: SessionTicket st, 2: i8 shareType)
  // The one call whose result is a bare i64 rather than a structure.
  i64 getNotifyMsgSize(1: i64 sessionID, 2: string ticket, 3: i64 notifyID)
  CommonDataResult setPersonDefinition(1: SessionTicket st, 2: PersonDefinitionParam param)
  GetPersonDefinitionResult getPersonDefinition(1: SessionTicket st, 2: PersonDefinitionParam param)
  InterWorkingGetGroupResult getAllOutterGroups(1: SessionTicket st)
  InterWorkingGroupTimestamps getAllOutterGroupsTimestamps(1: SessionTicket st)
  OutSideGroupNoticeResult getOutsideGroupNoticeForUnread(1: SessionTicket st)
  CommonDataResult setOutsideGroupNoticeForRead(1: SessionTicket st, 2: list<i64> noticeIDs)
  EnterpriseImagelResult getEnterpriseImages(1: SessionTicket st, 2: list<i64> orgids)
  CommonDataResult setIosNotReadMsgCount(1: SessionTicket st, 2: i32 count)
  CommonSettingServerResult get_org_openconfigs(1: SessionTicket st, 2: i64 teamid)
  CommonListResult get_target_openorgs(1: SessionTicket st, 2: i64 teamid, 3: i64 orgid)
  OrgUserAndChildNodes get_visible_org_users(1: SessionTicket st, 2: i64 enterpriseID, 3: i64 orgID)
  CommonDataResult batch_add_list(1: SessionTicket st, 2: SettingList settingList, 3: list<i64> userIDList)
  CommonDataResult batch_remove_list(1: SessionTicket st, 2: SettingList settingList, 3: list<i64> targetUserIDList)
  QueryEnUserListResult query_enterprise_userlist(1: SessionTicket st, 2: aphead.EnterpriseUserQueryParam queryParam)
  CommonDataResult query_user_listexist(1: SessionTicket st, 2: SettingList settingList, 3: i64 targetID)
  PasswordStipulate get_password_stipulate()
  WebUrlInfoResult get_weburl_info(1: SessionTicket st, 2: string url)
  CommonDataResult setAlreadyReadMsgCount(1: SessionTicket st, 2: IOSAppClearMsgInfo info)
  IosNRet qIosNS(1: SessionTicket st, 2: IosNParam param)
  CommonDataResult registerUser(1: Registry3Param rp, 2: aphead.RegisterParam registerParam)
  CommonDataResult getServerTime()
  getEnUserbyUserIDResult getEnUserbyUserID(1: SessionTicket st, 2: i64 userID, 3: i64 enterpriseID)
  EnURet qEnUS(1: SessionTicket st, 2: EnUParam param)
  FuSRet qFuSS(1: SessionTicket st, 2: FuSSParam param)
  EnDRet qEnDS(1: SessionTicket st, 2: EnDParam param)
  LBSRet qLBSS(1: SessionTicket st, 2: LBSParam param)
  MultiOpSTRet MultiOperateWithST(1: SessionTicket st, 2: MultiOpSTParam param)
  PltFRet qPltFS(1: SessionTicket st, 2: PltFParam param)
  EmotRet qEmotS(1: SessionTicket st, 2: EmotParam param)
}

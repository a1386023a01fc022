// Shared beans of the access-service interface: users, messages, contacts,
// groups, members, push messages, enterprises, applications, settings,
// emoticons and operation logs. The other interface documents carry these
// as fields, list elements and call arguments.
//
// Rules kept throughout: field ids, names and types are the service's and
// travel on the wire, so they never change; a field is either default
// (always written) or optional (written only while its flag is up); no field
// is required and none has a default value.

namespace cpp com.yox.im.service

// ---- User profiles ------------------------------------------------------

struct YMD {
  1: i16 year
  2: i8 month
  3: i8 day
}

struct AccountType {
  1: i8 type
  2: string accounts
  3: optional string mark
}

// Another user's public profile. Id 4 is not used.
struct SmallUserBean {
  1: optional string phoneNum
  2: optional string email
  3: string name
  5: optional i8 sex
  6: i8 status
  7: string portraitURL
  8: optional string sign
  9: i64 userID
  10: optional i64 qqNum
  11: optional i8 match
  12: optional list<string> phoneNums
  13: optional list<string> emails
  14: string oriPortraitURL
  15: optional YMD birthday
  16: optional string accountName
  17: optional i64 lockDeadline
  18: optional i64 remainLockDuration
  19: optional i64 SDKID
  20: optional double score
  21: optional string area
  22: optional string entExtend
  23: optional list<AccountType> accounts
  24: optional string orgID
  25: optional i64 roleID
  26: optional i8 bizStatus
  27: optional i8 uploadFlag
}

// One entry of the signed-in user's buddy list.
struct TinyUserBean {
  1: i64 userID
  2: optional string name
  3: optional i8 sex
  4: optional i8 status
  5: optional string portraitURL
  6: optional string remark
  7: optional i64 groupID
  8: optional string sign
  9: optional i16 page
  10: optional i8 tinyUserType
  11: optional i8 starBuddy
  12: optional i8 timeZone
  13: optional list<string> phoneNums
  14: optional list<string> emails
  15: optional string oriPortraitURL
  16: optional string backgroundURL
  17: optional string accountName
  18: optional string area
  19: optional YMD birthday
  20: optional i64 lockDeadline
  21: optional i64 remainLockDuration
  22: optional i64 SDKID
  23: optional list<AccountType> accounts
}

// The signed-in user's own full profile.
struct UserBean {
  1: optional i64 userID
  2: optional string phoneNum
  3: optional string email
  4: optional i16 userType
  5: optional string name
  6: optional string pwd
  7: optional i8 sex
  8: optional string area
  9: optional YMD birthday
  10: optional string school
  11: optional i64 qqNum
  12: optional string maccode
  13: optional i8 status
  14: optional string portraitURL
  15: optional string sign
  16: optional i8 timeZone
  17: optional list<string> phoneNums
  18: optional list<string> emails
  19: optional string oriPortraitURL
  20: optional string idcard
  21: optional string accountName
  22: optional string extend
  23: optional i64 lockDeadline
  24: optional i64 remainLockDuration
  25: optional i64 SDKID
  26: optional string entExtend
  27: optional list<AccountType> accounts
  28: optional i8 regFlag
  29: optional i8 pwdStrength
  30: optional string orgID
  31: optional i64 roleID
  32: optional i8 bizStatus
  33: optional i8 uploadFlag
}

// ---- Chat messages ------------------------------------------------------

// A message as the service stores and delivers it. Id 5 is not used.
struct MessageStorageBean {
  1: i64 sendUserID
  2: i64 receTargetID
  3: i64 sendTime
  4: optional string message
  6: i8 messageType
  7: i64 messageID
  8: string format
  9: optional i64 lastMessageID
  10: optional i64 senderSessionID
  11: optional list<i64> limitRange
  12: optional string msgProperties
  13: optional i8 activeType
  14: optional list<i64> relatedUsers
  15: optional i64 relatedMsgID
  16: optional i64 SDKID
  17: optional i8 setRead
  18: optional string sourceID
}

// A message the client sends.
struct MessageBean {
  1: i64 userID
  2: i64 targetID
  3: string message
  4: i8 isBurn
  5: i8 messageType
  6: i64 localID
  7: optional string maccode
  8: string format
  9: optional list<i64> limitRange
  10: optional string msgProperties
  11: optional i8 activeType
  12: optional list<i64> relatedUsers
  13: optional i64 relatedMsgID
  14: optional i64 SDKID
  15: optional i8 setRead
  16: optional string sourceID
}

// ---- Buddy requests -----------------------------------------------------

struct RequestBuddyBean {
  1: i8 requestType
  2: i64 userID
  3: optional list<string> verifyInfo
  4: optional i64 groupID
  5: optional string remark
  6: optional i64 reqVerifyboxID
  7: optional i64 SDKID
}

struct ResponseBuddyBean {
  1: i64 userID
  2: optional string refuseReason
  3: optional i64 groupID
  4: optional string remark
  5: i8 isAgree
  6: i64 reqVerifyboxID
  7: optional i64 SDKID
}

// One entry of the buddy-request verification box.
struct BuddyReqBean {
  1: i64 reqVerifyboxID
  2: SmallUserBean reqUserBean
  3: list<string> verifyInfo
  4: i8 requestType
  5: i64 requestTime
  6: i8 isResponse
}

// One entry of the buddy-response verification box.
struct BuddyRespBean {
  1: i64 respVerifyboxID
  2: SmallUserBean respUserBean
  3: string refuseReason
  4: i8 isAgree
  5: i64 responseTime
}

// ---- Conversation positions and message pages -------------------------

struct MessageStorageCursor {
  1: i64 userID
  2: i64 targetID
  3: i64 maxReadID
  4: i64 maxUnreadID
  5: optional i64 SDKID
}

struct Messages {
  1: i64 messageIDOfLate
  2: list<MessageStorageBean> messageList
  3: i64 maxReadID
  4: optional i64 SDKID
}

// ---- Address book -------------------------------------------------------

struct ContactBean {
  1: string contactNum
  2: string name
  3: i8 source
  4: optional i64 SDKID
}

struct RecommendContact {
  1: ContactBean contact
  2: SmallUserBean sub
  3: optional SmallUserBean recommend
  4: i8 isBuddy
}

struct AutoAttentionBean {
  1: ContactBean cb
  2: TinyUserBean tub
}

struct HandledContactBean {
  1: optional list<AutoAttentionBean> aabs
  2: optional map<i16, i64> pageTimestamp
  3: list<RecommendContact> recommends
  4: i64 timestamp
  5: optional i64 SDKID
}

// ---- Groups -------------------------------------------------------------

struct GroupValueAddedAttr {
  1: optional i64 groupValueAddedAttr
  2: optional i32 groupMemberNum
}

// A group summary; its ids differ from those of GroupInfo.
struct TinyGroupInfo {
  1: optional i64 groupID
  2: optional string groupName
  3: optional string groupIcon
  4: optional string groupBulletin
  5: optional i8 groupLevel
  6: optional i32 groupMemberNum
  7: optional i64 createUser
  8: optional i64 createTime
  9: optional i64 relatedGroupID
  10: optional i64 relatedEnterpriseID
  11: optional string groupBackgroundURL
  12: optional string extendProperties
  13: optional i64 SDKID
  14: optional i8 groupMessageContentMode
  15: optional string groupBrief
  16: optional i8 groupSearch
}

struct GroupInfo {
  1: optional i64 groupID
  2: optional string groupName
  3: optional string groupIcon
  4: optional string groupType
  5: optional string groupBrief
  6: optional string groupBulletin
  7: optional i8 groupLevel
  8: optional i8 groupSearch
  9: optional i8 groupActive
  10: optional i32 groupMemberNum
  11: optional GroupValueAddedAttr groupAddedAttr
  12: optional i64 createUser
  13: optional i64 createTime
  14: optional i64 relatedGroupID
  15: optional i64 relatedEnterpriseID
  16: optional string groupBackgroundURL
  17: optional string serverInfo
  18: optional string extendProperties
  19: optional i64 SDKID
  20: optional i8 groupMessageContentMode
  21: optional i8 uploadFlag
}

// A request to join a group, or an invitation into it.
struct GroupRequest {
  1: optional i64 reqID
  2: i64 reqUserID
  3: i64 groupID
  4: optional string verifyInfo
  5: i8 reqType
  6: optional i64 reqTime
  7: optional i8 status
  8: optional list<i64> inviteUsers
  9: optional GroupInfo groupInfo
  10: optional SmallUserBean userBean
  11: optional i64 SDKID
}

struct GroupSet {
  1: optional i8 verifyType
  2: optional i8 isAllow
  3: optional i64 SDKID
}

struct GroupResponse {
  1: optional i64 respID
  2: i64 reqUserID
  3: optional i64 groupID
  4: optional i64 respUserID
  5: i8 respResult
  6: optional string refuseReason
  7: optional i64 respTime
  8: i8 respType
  9: optional GroupInfo groupInfo
  10: optional SmallUserBean userBean
  11: optional i64 SDKID
}

// ---- Group members ------------------------------------------------------

struct TinyGroupMemberInfo {
  1: optional i64 userID
  2: optional string userName
  3: optional i8 userType
  4: optional string avatar
  5: optional i64 SDKID
  6: optional i8 vSign
}

// One member's message settings for one group; ids 1 to 9 are not used.
struct ShieldGroupMessageSet {
  10: optional i8 pcMsgSet
  11: optional i8 phoneMsgSet
  12: optional i8 htmlMsgSet
  13: optional string receiveTimePeriod
  14: optional i8 groupMessageContentMode
  15: optional i8 vsign
}

struct GroupMemberInfo {
  1: optional i64 groupID
  2: optional i64 userID
  3: optional string userName
  4: optional i8 userSex
  5: optional string tel
  6: optional string email
  7: optional string remark
  8: optional i8 userType
  9: optional i16 page
  10: optional ShieldGroupMessageSet shieldSet
  11: optional string avatar
  12: optional i64 SDKID
  13: optional i8 vSign
}

// ---- Push messages and enterprise directory -----------------------------

struct PushMsgBean {
  1: optional i8 msgType
  2: optional i64 msgID
  3: optional i64 createUserID
  4: optional i64 fromTeamID
  5: optional list<i64> targetUserIDs
  6: optional string title
  7: optional string body
  8: optional string format
  9: optional i64 originalMsgID
  10: optional i8 status
  11: optional i64 createTime
  12: optional i8 operType
  13: optional i64 localID
  14: string maccode
  15: optional i8 havVaild
  16: optional i64 SDKID
}

struct EnterpriseBean {
  1: optional i64 enterpriseID
  2: optional string fullName
  3: optional string shortName
  4: optional string keyWords
  5: optional i64 sector
  6: optional i64 sectorDetail
  7: optional i8 type
  8: optional i64 provinceID
  9: optional i64 cityID
  10: optional i64 areaID
  11: optional string address
  12: optional string postcode
  13: optional string phone
  14: optional string fax
  15: optional string email
  16: optional string homepage
  17: optional string introduction
  18: optional string logUrl
  19: optional i8 status
  20: optional i64 creationDate
  21: optional i64 updatedDate
}

// One organisation unit, a node of an enterprise's organisation tree.
struct OrganizationBean {
  1: optional i64 OrgID
  2: optional i64 enterpriseID
  3: optional string orgName
  4: optional string orgCode
  5: optional i8 leaf
  6: optional i64 parentOrgID
  7: optional string remark
  8: optional i64 orderNum
  9: optional i64 branchID
  10: optional string departID
  11: optional i8 departLevel
  12: optional i64 subOrgNum
  13: optional i64 subUserNum
  14: optional i8 isHidden
  15: optional i64 provinceID
  16: optional string provinceName
  17: optional i64 cityID
  18: optional string cityName
  19: optional i64 areaID
  20: optional string areaName
  21: optional string extend
}

// One user's place in an enterprise.
struct EnterpriseUserBean {
  1: optional i64 userID
  2: optional i64 enterpriseID
  3: optional i64 orgID
  4: optional i64 roleID
  5: optional string Enname
  6: optional string duty
  7: optional string Enmail
  8: optional string Enmobile
  9: optional i8 status
  10: optional i64 orderNum
  11: optional i64 newOrgID
  12: optional string orgName
  13: optional string extend
  14: optional string accountName
  15: optional i8 bizStatus
  16: optional string userHead
}

struct PushMsgCursor {
  1: i64 userID
  2: optional i64 teamID
  3: i64 maxReadID
  4: i64 maxUnreadID
}

struct GetPushMsgsBean {
  1: i64 userID
  2: optional i64 teamID
  3: optional i8 msgType
  4: i64 endMsgID
  5: i16 pageSize
  6: i8 getType
  7: optional i64 SDKID
}

struct PushMsgList {
  1: i64 msgIDOfLate
  2: list<PushMsgBean> msgList
}

// ---- Votes, tasks, delayed messages and message statistics --------------

struct VoteBean {
  1: i64 userID
  2: i64 msgID
  3: optional i64 teamID
  4: optional i8 isReplenish
  5: optional list<i8> voteItemIDs
  6: optional string voteItem
  7: optional i64 SDKID
}

struct TaskBean {
  1: i64 userID
  2: optional i64 msgID
  3: optional i64 teamID
  4: optional string replyContent
  5: optional i64 replyTime
  6: optional i64 SDKID
}

struct DelayMessage {
  1: optional i64 delayMsgID
  2: optional i64 sendUserID
  3: string receiverIDs
  4: i64 sendTime
  5: optional string message
  6: i8 messageType
  7: string format
  8: optional string msgProperties
  9: optional i8 activeType
  10: optional i8 status
  11: optional i64 createTime
}

struct MessageStatusStatsInfo {
  1: i64 messageID
  2: optional map<i8, i32> statusMap
  3: optional map<i8, i32> feedbackMap
  4: optional i64 SDKID
}

struct MessageStatusDetailInfo {
  1: i64 messageID
  2: optional map<i8, list<i64>> statusMap
  3: optional map<i8, i32> feedbackMap
}

struct UrlContent {
  1: string url
  2: optional string title
  3: optional string img
  4: optional string description
  5: optional i32 code
}

// ---- Applications and the application market ---------------------------

struct SmallEntAppInfo {
  1: string appSign
  2: string appName
  3: string appIcon
  4: i64 appID
  5: optional string appHomeUrl
  6: optional i64 entID
  7: optional string entName
  8: optional map<string, string> configItems
  9: optional string appSecret
  10: optional string appToken
  11: optional string appMenus
  12: optional i8 openIDEncoded
  13: optional string subAccount
  14: optional i8 appSubType
  15: optional i8 recommend
  16: optional i8 defaultInstall
  17: optional string extend
  18: optional string deviceTypes
}

struct AppMarketPage {
  1: list<SmallEntAppInfo> apps
  2: i64 totalCount
  3: i64 totalPage
}

struct AppMarketQuery {
  1: i32 pageNum
  2: i32 pageSize
  3: string appName
}

struct SmallMarketAppInfo {
  1: optional i64 appID
  2: string appSign
  3: string appName
  4: string appIcon
  5: i64 entID
  6: optional i8 status
  7: optional string appFunctintroduce
  8: optional string version
  9: optional i64 ownerId
  10: optional i8 appType
  11: optional i8 defaultInstall
  12: optional i8 showInMy
  13: optional string mainUrl
  14: optional string adminUrl
  15: optional string myUrl
  16: optional string packageName
  17: optional string downloadUrl
  18: optional string urlScheme
  19: optional string quickUrl
  20: optional string extend
  21: optional string activityName
}

struct SmallMarketAppQueryParam {
  1: optional i32 pageNum
  2: optional i32 pageSize
  3: optional i32 deviceType
  4: optional i64 userID
  5: optional string appName
}

struct SmallMarketAppPage {
  1: optional i32 pageNum
  2: optional i32 pageSize
  3: optional i32 count
  4: optional i32 totalPage
  5: optional list<SmallMarketAppInfo> marketAppInfos
}

// ---- Personal settings and switches -------------------------------------

struct ShareOption {
  1: i8 shareType
  2: i64 targetUserID
  3: optional i64 SDKID
}

struct PersonalDataSwitch {
  1: i8 switchType
  2: optional i8 value
  3: optional i64 SDKID
}

struct NoDisturbMode {
  1: optional i32 startTimer
  2: optional i32 endTimer
  3: optional i8 value
  4: optional i64 SDKID
}

struct UserToTargetSwitch {
  1: optional i64 targetUserId
  2: optional i8 typeValue
  3: i8 modeType
  4: optional i64 SDKID
}

struct PersonDefinition {
  1: i8 defType
  2: optional string value
  3: optional i64 SDKID
}

struct OrgOpenConfig {
  1: i64 teamID
  2: i64 openOrgID
  3: list<i64> targetOrgIDs
  4: optional i64 SDKID
}

struct NewPersonalDataSwitch {
  1: i64 currentUserId
  2: i32 switchType
  3: optional string value
  4: optional i64 SDKID
  5: optional string extendValue
}

// ---- Connection binding, registration, verify box, results -------------

struct ConnectBind {
  1: i64 sessionID
  2: string sn
  3: i8 type
  4: string pwd
  5: string ip
  6: i32 port
}

struct Result {
  1: i32 code
  2: optional string message
  3: optional i64 result
}

struct ReqVerifyParam {
  1: i64 reqVerifyboxID
  2: i64 reqUserID
  3: optional i64 SDKID
}

struct RegisterParam {
  1: optional list<AccountType> accounts
  2: optional string pwd
  3: optional string name
  4: optional i8 sex
  5: optional i8 status
  6: optional i64 SDKID
  7: optional i8 pwdStrength
  8: optional string entExtend
  9: optional string orgID
  10: optional i64 roleID
  11: optional i8 bizStatus
}

struct AccountBinding {
  1: i64 userID
  2: AccountType accountType
  3: i8 operation
  4: i64 SDKID
  5: string lang
}

// ---- Enterprise directory queries, dictionaries and user pages ----------

struct EnterpriseUserQueryParam {
  1: optional string username
  2: optional i64 entID
  3: optional i64 entOrgID
  4: optional i32 pageNo
  5: optional i32 pageSize
  6: optional i64 entUserID
  7: optional i8 bizStatus
  8: optional i8 status
}

struct EnUserStruct {
  1: list<EnterpriseUserBean> EnterpriseUserList
  2: i64 total
  3: i64 totalPage
}

struct UserQueryParam {
  1: optional string tableName
  2: optional i32 tableSerial
  3: optional i32 pageNo
  4: optional i32 pageSize
  5: optional i64 SDKID
}

struct EnterpriseDictionary {
  1: i32 id
  2: i32 parentId
  3: string dicValue
  4: string dickey
  5: string extend
}

struct EnterpriseDictionaryStruct {
  1: list<EnterpriseDictionary> enDics
  2: i64 total
  3: i64 totalPage
}

struct SmallUserPage {
  1: list<SmallUserBean> userList
  2: i64 total
  3: i64 totalPage
  4: i32 pageNo
  5: i32 pageSize
}

// ---- Group files, searches and group pages ------------------------------

struct GroupFile {
  1: i64 fileID
  2: i64 groupID
  3: i64 userID
  4: optional i16 page
  5: string fileName
  6: string fileUrl
  7: i64 fileSize
  8: i32 isEncrypt
  9: optional i64 uploadTime
  10: optional string secretKey
  11: optional i64 SDKID
}

struct SearchParam {
  1: string condition
  2: optional i8 type
  3: optional i32 area
  4: optional map<string, string> extendParam
}

struct SearchOrgAndUserResult {
  1: optional list<OrganizationBean> orgs
  2: optional list<EnterpriseUserBean> users
}

struct GroupPage {
  1: i32 pageNo
  2: i32 pageSize
  3: i64 totalPage
  4: i64 totalCount
  5: list<GroupInfo> items
}

struct GroupSearchParam {
  1: i32 pageNo
  2: i32 pageSize
  3: optional string groupName
  4: optional string policeTypeID
  5: optional string provinceID
  6: optional string cityID
  7: optional map<string, string> queryCondition
}

// ---- Face-to-face group joining -----------------------------------------

struct FaceJoinGroup {
  1: i64 userID
  2: double longitude
  3: double latitude
  4: optional string password
  5: i64 SDKID
  6: i8 operation
}

struct FaceJoinGroupResult {
  1: i8 result
  2: optional string roomID
  3: optional list<SmallUserBean> userList
  4: i64 SDKID
  5: optional string randomCode
}

// ---- Emoticons ----------------------------------------------------------

struct EmoticonOPResult {
  1: i32 resultCode
  2: optional string resultMessage
  3: optional list<string> successList
  4: optional list<string> failList
}

struct Emoticon {
  1: optional string mdCode
  2: optional string description
  3: optional i64 userID
  4: optional i64 createTime
  5: optional string mainUrl
  6: optional i8 property
  7: optional i8 emoStatus
  8: optional string packageCode
  9: optional i8 type
  10: optional i8 category
  11: optional string label
  12: optional string thumbnailUrl
  13: optional string meaning
}

struct EmoticonPackage {
  1: optional string mdCode
  2: optional string description
  3: optional i64 userID
  4: optional i64 createTime
  5: optional string mainUrl
  6: optional i8 property
  7: optional i8 packStatus
  8: optional string name
  9: optional string bannerUrl
  10: optional i8 type
  11: optional i8 category
  12: optional string label
  13: optional string iconUrl
  14: optional string coverUrl
  15: optional string instruction
}

struct EmoticonPackagePage {
  1: optional i32 pageNum
  2: optional i16 pageSize
  3: optional i64 totalPage
  4: optional i64 totalItems
  5: optional list<EmoticonPackage> items
  6: i64 SDKID
}

// ---- Operation logs -----------------------------------------------------

struct OperationLog {
  1: optional i64 logId
  2: optional i32 type
  3: optional i64 adminId
  4: optional string adminName
  5: optional string businessName
  6: optional string tableName
  7: optional string result
  8: optional i64 createAt
  9: optional string extend
}

struct OperationLogPage {
  1: optional i32 pageNum
  2: optional i32 pageSize
  3: optional i32 count
  4: optional i32 totalPage
  5: optional list<OperationLog> logs
}

struct OperationLogArgs {
  1: optional i64 logId
  2: optional string argsKey
  3: optional string argsValue
  4: optional string argsType
  5: optional i64 createAt
  6: optional string extend
}

struct OperationLogArgsPage {
  1: optional i32 pageNum
  2: optional i32 pageSize
  3: optional i32 count
  4: optional i32 totalPage
  5: optional list<OperationLogArgs> ArgsLogs
}

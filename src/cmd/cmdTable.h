// The command table: the command numbers of the engine (host commands and
// events below 160, internal tasks from 161 to 171) and the factories that
// make the commands' request and response records. The factory rows below
// generate the factory functions; each command's row of the catalogue
// (cmdCatalog.h) names its factory, which fills the slot table, the
// destroyers and resets through which the record pools free and renew
// records by their concrete types, the record sizes and types.
//
// To give a command its records: add a factory row (unless its factory is
// already listed - two commands may share one), name it in the command's
// catalogue row, and include the records' header in cmdTable.cpp. rec_none
// (cmdFactory.h)
// stands for "no record in this direction"; a command whose factory makes
// the response type in both directions names that type twice.
#ifndef IMSDK_CMD_CMDTABLE_H
#define IMSDK_CMD_CMDTABLE_H

#include <typeinfo>

namespace imsdk {

// Host commands and host-bound responses and events. 93, 98, 102, 103 and
// 112 have no name. The older core (IM_LEGACY) numbers its own set: 155
// entries, its enterprise commands at 93, 98, 102, 103 and 112, nothing at
// 99 to 101, the peer-to-peer lists at 153 and 154 and no emoticon
// commands; the newer commands it lacks keep their names beyond its table
// (1000 plus the newer number), so that the one command catalogue
// (cmdCatalog.h) serves both builds.
enum enLogicCmd {
  logic_cmd_progress = 0,
  logic_cmd_upgrade = 1,
  logic_cmd_login = 2,
  logic_cmd_logout = 3,
  logic_cmd_verifyImg = 4,
  logic_cmd_loginAuto = 5,
  logic_cmd_buddylist = 6,
  logic_cmd_offlineLogin = 7,
  logic_cmd_getServerTime = 8,
  logic_cmd_reg1 = 9,
  logic_cmd_reg2 = 10,
  logic_cmd_resetPw1 = 11,
  logic_cmd_resetPw2 = 12,
  logic_cmd_setMyself = 13,
  logic_cmd_getMyself = 14,
  logic_cmd_opuser = 15,
  logic_cmd_changePw = 16,
  logic_cmd_getBuddyOnline = 17,
  logic_cmd_onlineState = 18,
  logic_cmd_sendMessage = 19,
  logic_cmd_transferMessage = 20,
  logic_cmd_setMsgReaded = 21,
  logic_cmd_getFileInfos = 22,
  logic_cmd_getHiddenAccountNew = 23,
  logic_cmd_addBuddyRequest = 24,
  logic_cmd_addBuddyResponse = 25,
  logic_cmd_buddyReqVerForead = 26,
  logic_cmd_getMsgByType = 27,
  logic_cmd_getUser = 28,
  logic_cmd_simpleSearch = 29,
  logic_cmd_reContactList = 30,
  logic_cmd_getHistoryMsg = 31,
  logic_cmd_getGroups = 32,
  logic_cmd_createGroup = 33,
  logic_cmd_groupVerifyReq = 34,
  logic_cmd_groupInviteReq = 35,
  logic_cmd_PullOutSideGroupInfo = 36,
  logic_cmd_sendFiles = 37,
  logic_cmd_recvFiles = 38,
  logic_cmd_msgStore = 39,
  logic_cmd_present = 40,
  logic_cmd_buddyreqVerBox = 41,
  logic_cmd_buddyRespVerifybox = 42,
  logic_cmd_pushMessage = 43,
  logic_cmd_operateBuddy = 44,
  logic_cmd_operateUser = 45,
  logic_cmd_reqGroup = 46,
  logic_cmd_respGroup = 47,
  logic_cmd_adminRespGroupDone = 48,
  logic_cmd_groupRefresh = 49,
  logic_cmd_transferGroup = 50,
  logic_cmd_groupMemberInfoRefresh = 51,
  logic_cmd_groupMembersRefresh = 52,
  logic_cmd_enterpriseRegisterMessage = 53,
  logic_cmd_reqResource = 54,
  logic_cmd_error = 55,
  logic_cmd_unReadmsgList = 56,
  logic_cmd_devicemsgList = 57,
  logic_cmd_getBuddyInfo = 58,
  logic_cmd_updateHeadImg = 59,
  logic_cmd_setHeadImg = 60,
  logic_cmd_getBuddyVerifyType = 61,
  logic_cmd_groupDelete = 62,
  logic_cmd_groupTrans = 63,
  logic_cmd_groupUpdateInfo = 64,
  logic_cmd_getGroupMemList = 65,
  logic_cmd_removeGroupMember = 66,
  logic_cmd_getGroupInfo = 67,
  logic_cmd_getGroupSet = 68,
  logic_cmd_getGroupMemberInfo = 69,
  logic_cmd_setGroupMemberInfo = 70,
  logic_cmd_setShieldGroupMessage = 71,
  logic_cmd_getUrlInfo = 72,
  logic_cmd_faceToFaceJoin = 73,
  logic_cmd_sendImg = 74,
  logic_cmd_recvImg = 75,
  logic_cmd_setGroupSet = 76,
  logic_cmd_lastSysMsg = 77,
  logic_cmd_getSysMsgList = 78,
  logic_cmd_setSysMsgReaded = 79,
  logic_cmd_setUpiosRecvNotice = 80,
  logic_cmd_setTokenAndOlState = 81,
  logic_cmd_setOLtype = 82,
  logic_cmd_getIosRecvNoticeSettings = 83,
  logic_cmd_getFileList = 84,
  logic_cmd_delGroupFiles = 85,
  logic_cmd_groupVerifyResp = 86,
  logic_cmd_getPwRule = 87,
  logic_cmd_getShieldGroupMessage = 88,
  logic_cmd_getClientKey = 89,
  logic_cmd_perf = 90,
  logic_cmd_wakeUpStart = 91,
  logic_cmd_wakeUpfinish = 92,
#ifdef IM_LEGACY
  logic_cmd_getEnterpriseListByUser = 93,
#endif
  logic_cmd_setNoDisturbMode = 94,
  logic_cmd_getNoDisturbMode = 95,
  logic_cmd_setUserToTargetSwitch = 96,
  logic_cmd_getUserToTargetSwitch = 97,
#ifdef IM_LEGACY
  logic_cmd_getOrgInfo = 98,
  logic_cmd_getVisibleOrgUsers = 102,
  logic_cmd_queryEnterpriseUserlist = 103,
  logic_cmd_qEnUS = 112,
  logic_cmd_queryMarketApplication = 1099,
  logic_cmd_addOrDeleteApplication = 1100,
  logic_cmd_getInstalledApplication = 1101,
#else
  logic_cmd_queryMarketApplication = 99,
  logic_cmd_addOrDeleteApplication = 100,
  logic_cmd_getInstalledApplication = 101,
#endif
  logic_cmd_delReContact = 104,
  logic_cmd_cancleExec = 105,
  logic_cmd_sendErrLog = 106,
  logic_cmd_getAppInfo = 107,
  logic_cmd_localSetting = 108,
  logic_cmd_netNotifyer = 109,
  logic_cmd_getSecUrl = 110,
  logic_cmd_dbUpdateNotifyer = 111,
  logic_cmd_setHiddenAccountNew = 113,
  logic_cmd_deleteHiddenAccountNew = 114,
  logic_cmd_verifyHiddenInfo = 115,
  logic_cmd_resetHiddenPWD = 116,
  logic_cmd_transferOuterMsgDb = 117,
  logic_cmd_downloadFile = 118,
  logic_cmd_setPersonalData = 119,
  logic_cmd_getPersonalData = 120,
  logic_cmd_msgGlobalSearch = 121,
  logic_cmd_msgDetailSearch = 122,
  logic_cmd_updatafinish = 123,
  logic_cmd_addToBWlist = 124,
  logic_cmd_removeFromBWlist = 125,
  logic_cmd_getBWlist = 126,
  logic_cmd_getAppointMsg = 127,
  logic_cmd_delMessage = 128,
  logic_cmd_chatTop = 129,
  logic_cmd_setUserSetting = 130,
  logic_cmd_getUserSetting = 131,
  logic_cmd_msgImport = 132,
  logic_cmd_faceJoinGroup = 133,
  logic_cmd_exitFaceJoinGroup = 134,
  logic_cmd_createFaceGroupSuccess = 135,
  logic_cmd_faceAddBuddy = 136,
  logic_cmd_exitFaceAddBuddy = 137,
  logic_cmd_faceAddBuddyConfirm = 138,
  logic_cmd_delDelayMsg = 139,
  logic_cmd_updateDelayMsg = 140,
  logic_cmd_bindEmailOrPhoneNumber1 = 141,
  logic_cmd_bindEmailOrPhoneNumber2 = 142,
  logic_cmd_bindEmailOrPhoneNumber3 = 143,
  logic_cmd_postContact = 144,
  logic_cmd_updateShareOption = 145,
  logic_cmd_getShareOption = 146,
  logic_cmd_setPersonDefinition = 147,
  logic_cmd_getPersonDefinition = 148,
  logic_cmd_queryExtendedField = 149,
  logic_cmd_setUserGroupImage = 150,
  logic_cmd_getUserGroupImage = 151,
  logic_cmd_bkImgUpdate = 152,
#ifdef IM_LEGACY
  logic_cmd_getP2pUsers = 153,
  logic_cmd_P2pUserStatusChg = 154,
  logic_cmd_max = 155,  // number of entries of the factory table
  logic_cmd_queryEmoticon = 1153,
  logic_cmd_singleQueryEmoticonPackage = 1154,
  logic_cmd_pageQueryEmoticon = 1155,
  logic_cmd_addOrDeleteCustomEmoticon = 1156,
  logic_cmd_p2pSendFilereq = 1159,
#else
  logic_cmd_queryEmoticon = 153,
  logic_cmd_singleQueryEmoticonPackage = 154,
  logic_cmd_pageQueryEmoticon = 155,
  logic_cmd_addOrDeleteCustomEmoticon = 156,
  logic_cmd_getP2pUsers = 157,
  logic_cmd_P2pUserStatusChg = 158,
  logic_cmd_p2pSendFilereq = 159,
  logic_cmd_max = 160,  // number of entries of the factory table
#endif
};

// Internal tasks the engine posts to its own channels; no records here.
enum enInnerCmd {
  inner_cmd_start = 161,  // bound, not a command
  inner_cmd_UpdateHeadImage = 162,
  inner_cmd_dlHeadImage = 163,
  inner_cmd_dlBkimg = 164,
  inner_cmd_getGroupmember = 165,
  inner_cmd_updateMsg = 166,
  inner_cmd_screenBlack = 167,
  inner_cmd_screenLight = 168,
  inner_cmd_updateGMHead = 169,
  inner_cmd_initEntOrg = 170,
  inner_cmd_max = 171,  // bound, not a command
};

// Factory rows: X(factory, request type, response type).
#define IM_CMD_FACTORIES(X)                                                                   \
  X(cmd_progress, resp_Progress, resp_Progress)                                               \
  X(cmd_upgrade, resp_upgrade, resp_upgrade)                                                  \
  X(cmd_login, req_LoginParamBean, resp_LoginResultBean)                                      \
  X(cmd_logout, resp_commonResult, resp_commonResult)                                         \
  X(cmd_verifyImg, req_verifyImg, resp_verifyImg)                                             \
  X(cmd_loginAuto, req_LoginParamBean, resp_LoginResultBean)                                  \
  X(cmd_buddylist, rec_none, resp_buddyList)                                                  \
  X(cmd_offlineLogin, req_offlineLogin, resp_commonResult)                                    \
  X(cmd_getServerTime, rec_none, resp_commonResult)                                           \
  X(cmd_reg1, req_regParam1, resp_regResult1)                                                 \
  X(cmd_reg2, req_regParam2, resp_regResult2)                                                 \
  X(cmd_setMyself, req_setMySelf, resp_commonResult)                                          \
  X(cmd_getMyself, rec_none, resp_getMyself)                                                  \
  X(cmd_opuser, req_opUser, resp_commonResult)                                                \
  X(cmd_changePw, req_Changepw, resp_commonResult)                                            \
  X(cmd_getBuddyOnline, req_getBuddyOnline, resp_getBuddyOnlineResult)                        \
  X(cmd_onlineState, req_onlineState, resp_commonResult)                                      \
  X(cmd_sendMessage, req_sendMessage, resp_sendMessage)                                       \
  X(cmd_setMsgReaded, req_setMsgReaded, resp_commonResult)                                    \
  X(cmd_getFileInfos, req_getFileInfos, resp_getFileInfos)                                    \
  X(cmd_getHiddenAccountNew, req_getHiddenAccountNew, resp_getHiddenAccountNew)               \
  X(cmd_addBuddyRequest, req_addBuddyRequest, resp_commonResult)                              \
  X(cmd_addBuddyResponse, req_addBuddyResponse, resp_commonResult)                            \
  X(cmd_getMsgByType, req_getMsgByType, resp_getMsgByType)                                    \
  X(cmd_getUser, req_getUserFromID, resp_getUserFromID)                                       \
  X(cmd_simpleSearch, req_simpleSearch, resp_SearchResult)                                    \
  X(cmd_reContactList, rec_none, resp_reContactList)                                          \
  X(cmd_getHistoryMsg, req_getHistoryMsg, resp_getHistoryMsg)                                 \
  X(cmd_getGroups, rec_none, resp_getGroupList)                                               \
  X(cmd_createGroup, req_createGroup, resp_createGroup)                                       \
  X(cmd_groupVerifyReq, req_groupVerifyRequest, resp_commonResult)                            \
  X(cmd_groupInviteReq, req_groupInviteRequest, resp_commonResult)                            \
  X(cmd_sendFiles, req_sendFiles, resp_sendFiles)                                             \
  X(cmd_recvFiles, req_recvFiles, resp_recvFiles)                                             \
  X(cmd_msgStore, rec_none, resp_msgBean)                                                     \
  X(cmd_present, rec_none, resp_present)                                                      \
  X(cmd_operateBuddy, rec_none, resp_operBuddy)                                               \
  X(cmd_operateUser, rec_none, resp_operUser)                                                 \
  X(cmd_refreshGroup, rec_none, resp_groupNotify)                                             \
  X(cmd_transferGroup, rec_none, resp_notifyTransGroup)                                       \
  X(cmd_refreshGroupMemberInfo, rec_none, resp_groupMemberInfoRefresh)                        \
  X(cmd_refreshGroupMember, rec_none, resp_groupMembersRefresh)                               \
  X(cmd_unReadmsgList, rec_none, resp_msgList)                                                \
  X(cmd_getBuddyInfo, req_getBuddyInfo, resp_getBuddyInfo)                                    \
  X(cmd_updateHeadImg, rec_none, resp_UpdateHeadImg)                                          \
  X(cmd_setHeadImg, req_setHeadImg, resp_setHeadImg)                                          \
  X(cmd_getBuddyVerifyType, req_getBuddyVerifyType, resp_getBuddyVerifyType)                  \
  X(cmd_deleteGroup, req_groupDelete, resp_commonResult)                                      \
  X(cmd_transGroup, req_groupTrans, resp_commonResult)                                        \
  X(cmd_updateGroupInfo, req_groupInfoUpdate, resp_commonResult)                              \
  X(cmd_getGroupMemList, req_groupCommonData, resp_getGroupMemList)                           \
  X(cmd_removeGroupMember, req_removeGroupMember, resp_commonResult)                          \
  X(cmd_getGroupInfo, req_groupCommonData, resp_getGroupInfo)                                 \
  X(cmd_getGroupSet, req_groupCommonData, resp_getGroupSet)                                   \
  X(cmd_getGroupMemberInfo, req_getMemberInfo, resp_getGroupMemberInfo)                       \
  X(cmd_setGroupMemberInfo, req_setGroupMemberInfo, resp_commonResult)                        \
  X(cmd_setShieldGroupMessage, req_setGroupShieldInfo, resp_commonResult)                     \
  X(cmd_getUrlInfo, req_getUrlInfo, resp_getUrlInfo)                                          \
  X(cmd_faceToFaceJoin, req_faceToFaceJoin, resp_faceToFaceJoin)                              \
  X(cmd_sendImg, req_sendImg, resp_sendImg)                                                   \
  X(cmd_recvImg, req_recvImg, resp_recvImg)                                                   \
  X(cmd_setGroupSet, req_setGroupSet, resp_commonResult)                                      \
  X(cmd_lastSysMsg, rec_none, resp_SysMsg)                                                    \
  X(cmd_getSysMsgList, req_getSysMsgList, resp_getSysMsgList)                                 \
  X(cmd_setSysMsgReaded, req_setSysMsgReaded, resp_commonResult)                              \
  X(cmd_setTokenAndOlState, req_setTokenAndOlState, resp_commonResult)                        \
  X(cmd_setOLtype, req_setOLtype, resp_commonResult)                                          \
  X(cmd_getFileList, req_getFileList, resp_getFileList)                                       \
  X(cmd_delGroupFiles, req_delGroupFiles, resp_commonResult)                                  \
  X(cmd_groupVerifyResp, req_groupVerifyRespons, resp_commonResult)                           \
  X(cmd_getPwRule, _sdkcmd_base, resp_pwRuleResult)                                           \
  X(cmd_getShieldGroupMessage, req_getGroupShieldInfo, resp_getGroupShieldInfo)               \
  X(cmd_getClientKey, rec_none, resp_commonResult)                                            \
  X(cmd_perf, rec_none, resp_commonResult)                                                    \
  X(cmd_setNoDisturbMode, req_setNoDisturbMode, resp_commonResult)                            \
  X(cmd_getNoDisturbMode, _sdkcmd_base, resp_getNoDisturbMode)                                \
  X(cmd_setUserToTargetSwitch, req_setUserToTargetSwitch, resp_commonResult)                  \
  X(cmd_getUserToTargetSwitch, req_getUserToTargetSwitch, resp_getUserToTargetSwitch)         \
  X(cmd_queryMarketApplication, req_queryMarketApplication, resp_queryMarketApplication)      \
  X(cmd_addOrDeleteApplication, req_addOrDeleteApplication, resp_commonResult)                \
  X(cmd_getInstalledApplication, req_getInstalledApplication, resp_getInstalledApplication)   \
  X(cmd_delReContact, req_delReContact, resp_commonResult)                                    \
  X(cmd_cancleExec, req_cancleExec, resp_commonResult)                                        \
  X(cmd_getAppInfo, req_getAppinfo, resp_getAppInfo)                                          \
  X(cmd_localSetting, req_localSetting, resp_localSetting)                                    \
  X(cmd_netNotifyer, resp_netNotifyer, resp_netNotifyer)                                      \
  X(cmd_getSecUrl, req_LoginParamBean, resp_commonResult)                                     \
  X(cmd_dbUpdateNotifyer, resp_commonResult, resp_commonResult)                               \
  X(cmd_setHiddenAccountNew, req_setHiddenAccountNew, resp_HiddenPWDResult)                   \
  X(cmd_deleteHiddenAccountNew, req_deleteHiddenAccountNew, resp_HiddenPWDResult)             \
  X(cmd_verifyHiddenInfo, req_verifyHiddenInfo, resp_HiddenPWDResult)                         \
  X(cmd_resetHiddenPWD, req_resetHiddenPWD, resp_commonResult)                                \
  X(cmd_transferOuterMsgDb, req_transferOuterMsgDb, resp_commonResult)                        \
  X(cmd_downloadFile, req_downloadFile, resp_commonResult)                                    \
  X(cmd_setPersonalData, req_PersonalData, resp_commonResult)                                 \
  X(cmd_getPersonalData, req_PersonalData, resp_PersonalData)                                 \
  X(cmd_msgGlobalSearch, req_msgGlobalSearch, resp_msgGlobalSearch)                           \
  X(cmd_msgDetailSearch, req_msgDetailSearch, resp_msgDetailSearch)                           \
  X(cmd_updatafinish, rec_none, resp_commonResult)                                            \
  X(cmd_addToBWlist, req_addToBWlist, resp_commonResult)                                      \
  X(cmd_removeFromBWlist, req_removeFromBWlist, resp_commonResult)                            \
  X(cmd_getBWlist, req_getBWlist, resp_getBWlist)                                             \
  X(cmd_getAppointMsg, req_getAppointMsg, resp_getAppointMsg)                                 \
  X(cmd_getdelMsg, req_delMsg, resp_commonResult)                                             \
  X(cmd_chatTop, req_chatTop, resp_commonResult)                                              \
  X(cmd_setUserSetting, req_setUserSetting, resp_commonResult)                                \
  X(cmd_getUserSetting, req_getUserSetting, resp_commonResult)                                \
  X(cmd_msgImport, req_msgImport, resp_commonResult)                                          \
  X(cmd_faceJoinGroup, rec_none, resp_faceJoinGroup)                                          \
  X(cmd_exitFaceJoinGroup, rec_none, resp_exitFaceJoinGroup)                                  \
  X(cmd_createFaceGroupSuccess, rec_none, resp_createFaceGroupSuccess)                        \
  X(cmd_delDelayMsg, req_delDelayMsg, resp_commonResult)                                      \
  X(updateDelayMsg, req_updateDelayMsg, resp_commonResult)                                    \
  X(cmd_getbindPhoneNumberOrEmail1, req_authenticationParam, resp_authenticationResult)       \
  X(cmd_getbindPhoneNumberOrEmail2, req_authenticationServerCode, resp_commonResult)          \
  X(cmd_getbindPhoneNumberOrEmail3, req_MultiOpSTParam, resp_commonResult)                    \
  X(cmd_getpostContact, req_postContact, resp_postContactResult)                              \
  X(cmd_updateShareOption, req_shareOption, resp_commonResult)                                \
  X(cmd_getShareOptions, req_sharedType, resp_commonListResult)                               \
  X(cmd_setPersonDefinition, req_personDefinitionParam, resp_commonResult)                    \
  X(cmd_getPersonDefinition, req_getPersonDef, resp_getPersonDefinitionResult)                \
  X(cmd_queryExtendedField, req_queryExtendedField, resp_queryExtendedField)                  \
  X(cmd_setUserGroupImage, req_setUserGroupImage, resp_commonResult)                          \
  X(cmd_getUserGroupImage, req_getUserGroupImage, resp_commonResult)                          \
  X(cmd_bkImgUpdate, rec_none, resp_bkImgUpdate)                                              \
  X(cmd_queryEmoticon, req_queryEmoticon, resp_queryEmoticon)                                 \
  X(cmd_singleQueryEmoticon, req_singleQueryEmoticonPackage, resp_singleQueryEmoticonPackage) \
  X(cmd_pageQueryEmoticon, req_pageQueryEmoticon, resp_pageQueryEmoticon)                     \
  X(cmd_addOrDeleteCustomEmoticon, req_addOrDeleteCustomEmoticon,                             \
    resp_addOrDeleteCustomEmoticon)                                                           \
  X(cmd_getP2pUsers, rec_none, resp_getP2pUser)                                               \
  X(cmd_P2pUserStatusChg, rec_none, resp_P2pUserStatusChg)                                    \
  X(cmd_p2pSendFilereq, rec_none, resp_commonResult)

// The older core's own enterprise commands have factory rows of their own
// in its folder (legacy/recOlderEnt.h), which the table takes in when it
// fills its slots (cmdFactory.h, olderFactoryRows).

// A factory makes a new record of its command: the request record when
// bisReq is true, else the response record; null where the direction has
// none. The caller owns the record and frees it with g_cmdData_free.
typedef void* (*cmdDataFunc)(bool bisReq);

#define IM_DECLARE_FACTORY(fac, Req, Resp) void* fac(bool bisReq);
IM_CMD_FACTORIES(IM_DECLARE_FACTORY)
#undef IM_DECLARE_FACTORY

// The slot table, filled once per process by logicCmdDataFuncInit.
extern cmdDataFunc g_logicCmdDataFunc[logic_cmd_max];

// Fills the slot table; runs once per process whoever calls it first.
void logicCmdDataFuncInit();

// A new record of command cmd in the direction asked, or null when the
// command has no record there or is 160 or above.
void* g_cmdData_func(unsigned short cmd, bool bisReq);

// Destroys a record made by g_cmdData_func(cmd, bisReq) through its
// concrete type; null records and commands without records are ignored.
void g_cmdData_free(unsigned short cmd, void* record, bool bisReq);

// Makes a record made by g_cmdData_func(cmd, bisReq) read as a new one of
// its concrete type: every field, localID and code included, takes its
// constructed value (the record pools' reset, whatever the type's own
// init() keeps). Null records and commands without records are ignored.
void g_cmdData_reset(unsigned short cmd, void* record, bool bisReq);

// Byte size of the record type that g_cmdData_func(cmd, bisReq) makes; 0
// when the command has no record in that direction or is 160 or above.
int g_cmdData_size(unsigned short cmd, bool bisReq);

// The type of the record that g_cmdData_func(cmd, bisReq) makes: what a
// record given for cmd must be (compared with typeid of the record, which
// the records' virtual operations make known). Null when the command has
// no record in that direction or is 160 or above.
const std::type_info* g_cmdData_type(unsigned short cmd, bool bisReq);
// Whether record (a record, read through its _sdkcmd_base part) is of that
// type; false where the command has no record in that direction.
bool g_cmdData_is(unsigned short cmd, const void* record, bool bisReq);

// Assigns the record at src to the record at dst, both of the type that
// g_cmdData_func(cmd, bisReq) makes, with that type's assignment (strings,
// lists and nested records by value). False, with nothing done, when the
// command has no record in that direction.
bool g_cmdData_copy(unsigned short cmd, void* dst, const void* src, bool bisReq);

}  // namespace imsdk

#endif

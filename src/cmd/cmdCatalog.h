// The command catalogue: one row of facts per host command number from 0
// to 159, the single place where they are written down. The record factory
// (cmdTable.cpp) takes each command's factory from it, the host request
// conversion its host form and request record, the logic manager its
// channel, handler, minimum interval and login gate, and the synchronous
// wait whether the command is a file transfer and under which number its
// answer goes out.
//
// Columns of IM_CMD_CATALOG, one X(...) per number in ascending order:
//   number    the logic_cmd_* name (bare digits for the five unnamed ones)
//   factory   the record factory of cmdTable.h (request and response record
//             types), or none
//   form      what the host may send: record (with its request record),
//             bare (without one) or refused
//   route     the channel the "request" gate hands the command to: net,
//             db ("dataBase"), other, here (run on "request" itself) or
//             none (refused as not achieved)
//   handler   the logic manager's handler by name (cmdHandler), or none;
//             the logic manager maps names to its member functions
//   interval  minimum milliseconds between two accepted calls, 0 unlimited
//   login     which callers pass the login gate while not signed in: no
//             (nobody), in (always), ex (unless the user logged out), both
//   transfer  file: a synchronous wait for it lasts until the transfer
//             answers; no: the usual bounded wait
// One more fact of a row, the number its answer goes out as, is the row's
// own number except for the rows of IM_CMD_ANSWERED_AS. The events a
// command causes, and those the engine sends by itself, are the rows of
// IM_CMD_EVENTS. The host's command reference (docs/commands.md) is
// printed from these tables (tools/commandReference.cpp).
#ifndef IMSDK_CMD_CMDCATALOG_H
#define IMSDK_CMD_CMDCATALOG_H

#include <initializer_list>

#include "cmd/cmdTable.h"
#include "common/imTypes.h"

namespace imsdk {

// What the host may do with a command number.
enum enHostCmd {
  host_cmd_refused = 0,  // the host may not send it
  host_cmd_bare = 1,     // sent without a request record
  host_cmd_record = 2,   // sent with a request record
};

enum enCmdRoute {
  route_none = 0,
  route_net = 1,
  route_db = 2,
  route_other = 3,
  route_here = 4,
};

// The login gate: bit pre_in lets the command through while not signed
// in; bit pre_ex lets it through while not signed in unless the user
// logged out or a user login failed.
enum enPreLogin {
  pre_no = 0,
  pre_in = 1,
  pre_ex = 2,
  pre_both = 3,
};

enum enCmdTransfer {
  xfer_no = 0,
  xfer_file = 1,
};

// The logic manager's command handlers, by name.
enum class cmdHandler {
  none,
  cmd_login,
  cmd_login_out,
  cmd_Verfiyimg,
  cmd_login_auto,
  cmd_buddy_list,
  cmd_offLineLogin,
  cmd_getServerTime,
  cmd_Reg1,
  cmd_Reg2,
  cmd_resetPw1,
  cmd_resetPw2,
  cmd_setMySelf,
  cmd_getMySelf,
  cmd_opuser,
  cmd_ChgPw,
  cmd_getBuddyOnline,
  cmd_online_State,
  cmd_send_message,
  cmd_set_msg_read,
  cmd_getFileInfos,
  cmd_getHiddenAccountNew,
  cmd_add_buddy_request,
  cmd_add_buddy_respose,
  cmd_getMsgByType,
  cmd_get_user,
  cmd_simplesearch,
  cmd_getReContactList,
  cmd_get_History_Msg,
  cmd_getGroups,
  cmd_create_Group,
  cmd_groupVerifyReq,
  cmd_groupInviteReq,
  other_sendFiles,
  other_recvFiles,
  cmd_getBudddyinfo,
  other_setHeadImg,
  cmd_getBuddyVerifyType,
  cmd_group_Delete,
  cmd_group_Trans,
  cmd_group_UpdateInfo,
  cmd_getGroupMemList,
  cmd_group_RemoveMember,
  cmd_group_GetDetailInfo,
  cmd_group_GetVerifySet,
  cmd_group_GetMemberDetailInfo,
  cmd_group_SetMemberDetailInfo,
  cmd_group_SetGroupShieldMessage,
  cmd_getUrlInfo,
  cmd_faceToFaceJoin,
  other_sendImg,
  other_recvImg,
  cmd_group_SetVerifySet,
  cmd_getSysMsgList,
  cmd_group_SetSysMsgReaded,
  cmd_setTokenAndOlState,
  cmd_setOLtype,
  cmd_getFileList,
  cmd_delGroupFiles,
  cmd_groupVerifyResp,
  cmd_getPwRule,
  cmd_group_GetGroupShieldMessage,
  cmd_getClientKey,
  cmd_wakeUp,
  cmd_setNoDisturbMode,
  cmd_getNoDisturbMode,
  cmd_setUserToTargetSwitch,
  cmd_getUserToTargetSwitch,
  cmd_queryMarketApplication,
  cmd_addOrDeleteApplication,
  cmd_getInstalledApplication,
  cmd_delReContact,
  transCmdCancle,
  cmd_sendErrLog,
  cmd_getAppInfo,
  cmd_localSetting,
  cmd_getSecUrl,
  cmd_setHiddenAccountNew,
  cmd_deleteHiddenAccountNew,
  cmd_verifyHiddenInfo,
  cmd_resetHiddenPWD,
  cmd_transferOuterMsgDb,
  other_downloadFile,
  cmd_setPersonalData,
  cmd_getPersionalData,
  other_msgGlobalSearch,
  other_msgDetailSearch,
  cmd_addToBWlist,
  cmd_removeFromBWlist,
  cmd_getBWlist,
  cmd_getAppointMsg,
  cmd_delMessage,
  cmd_chatTop,
  cmd_setUserSetting,
  cmd_getUserSetting,
  other_msgImport,
  cmd_delDelayMsg,
  cmd_updateDelayMsg,
  cmd_bindPhoneNumberOrEmail1,
  cmd_bindPhoneNumberOrEmail2,
  cmd_bindPhoneNumberOrEmail3,
  cmd_postContact,
  cmd_updateShareOption,
  cmd_getShareOptions,
  cmd_setPersonDefinition,
  cmd_getPersonDefinition,
  cmd_queryExtendedField,
  cmd_setUserGroupImage,
  cmd_getUserGroupImage,
  cmd_queryEmoticon,
  cmd_singleQueryEmoticonPackage,
  cmd_pageQueryEmoticon,
  cmd_addOrDeleteCustomEmoticon,
  cmd_getP2pUsers,
};

// clang-format off
#define IM_CMD_CATALOG(X) \
  X(logic_cmd_progress,                   cmd_progress,                   refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_upgrade,                    cmd_upgrade,                    refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_login,                      cmd_login,                      record,  net,   cmd_login,                       500, in,   no)   \
  X(logic_cmd_logout,                     cmd_logout,                     bare,    net,   cmd_login_out,                   100, in,   no)   \
  X(logic_cmd_verifyImg,                  cmd_verifyImg,                  record,  net,   cmd_Verfiyimg,                   100, in,   no)   \
  X(logic_cmd_loginAuto,                  cmd_loginAuto,                  record,  net,   cmd_login_auto,                  500, in,   no)   \
  X(logic_cmd_buddylist,                  cmd_buddylist,                  bare,    db,    cmd_buddy_list,                  100, ex,   no)   \
  X(logic_cmd_offlineLogin,               cmd_offlineLogin,               record,  net,   cmd_offLineLogin,                100, ex,   no)   \
  X(logic_cmd_getServerTime,              cmd_getServerTime,              refused, net,   cmd_getServerTime,               0,   no,   no)   \
  X(logic_cmd_reg1,                       cmd_reg1,                       record,  net,   cmd_Reg1,                        200, in,   no)   \
  X(logic_cmd_reg2,                       cmd_reg2,                       record,  net,   cmd_Reg2,                        200, in,   no)   \
  X(logic_cmd_resetPw1,                   cmd_reg1,                       record,  net,   cmd_resetPw1,                    200, in,   no)   \
  X(logic_cmd_resetPw2,                   cmd_reg2,                       record,  net,   cmd_resetPw2,                    200, in,   no)   \
  X(logic_cmd_setMyself,                  cmd_setMyself,                  record,  net,   cmd_setMySelf,                   200, no,   no)   \
  X(logic_cmd_getMyself,                  cmd_getMyself,                  bare,    db,    cmd_getMySelf,                   200, ex,   no)   \
  X(logic_cmd_opuser,                     cmd_opuser,                     record,  net,   cmd_opuser,                      100, no,   no)   \
  X(logic_cmd_changePw,                   cmd_changePw,                   record,  net,   cmd_ChgPw,                       200, no,   no)   \
  X(logic_cmd_getBuddyOnline,             cmd_getBuddyOnline,             record,  net,   cmd_getBuddyOnline,              10,  no,   no)   \
  X(logic_cmd_onlineState,                cmd_onlineState,                record,  net,   cmd_online_State,                10,  no,   no)   \
  X(logic_cmd_sendMessage,                cmd_sendMessage,                record,  net,   cmd_send_message,                100, ex,   no)   \
  X(logic_cmd_transferMessage,            none,                           refused, none,  none,                            100, no,   no)   \
  X(logic_cmd_setMsgReaded,               cmd_setMsgReaded,               record,  net,   cmd_set_msg_read,                0,   no,   no)   \
  X(logic_cmd_getFileInfos,               cmd_getFileInfos,               record,  db,    cmd_getFileInfos,                200, no,   no)   \
  X(logic_cmd_getHiddenAccountNew,        cmd_getHiddenAccountNew,        record,  here,  cmd_getHiddenAccountNew,         0,   no,   no)   \
  X(logic_cmd_addBuddyRequest,            cmd_addBuddyRequest,            record,  net,   cmd_add_buddy_request,           200, no,   no)   \
  X(logic_cmd_addBuddyResponse,           cmd_addBuddyResponse,           record,  net,   cmd_add_buddy_respose,           200, no,   no)   \
  X(logic_cmd_buddyReqVerForead,          none,                           refused, none,  none,                            200, no,   no)   \
  X(logic_cmd_getMsgByType,               cmd_getMsgByType,               record,  db,    cmd_getMsgByType,                0,   no,   no)   \
  X(logic_cmd_getUser,                    cmd_getUser,                    record,  net,   cmd_get_user,                    0,   no,   no)   \
  X(logic_cmd_simpleSearch,               cmd_simpleSearch,               record,  net,   cmd_simplesearch,                100, no,   no)   \
  X(logic_cmd_reContactList,              cmd_reContactList,              bare,    db,    cmd_getReContactList,            0,   no,   no)   \
  X(logic_cmd_getHistoryMsg,              cmd_getHistoryMsg,              record,  db,    cmd_get_History_Msg,             0,   ex,   no)   \
  X(logic_cmd_getGroups,                  cmd_getGroups,                  bare,    db,    cmd_getGroups,                   0,   ex,   no)   \
  X(logic_cmd_createGroup,                cmd_createGroup,                record,  net,   cmd_create_Group,                200, no,   no)   \
  X(logic_cmd_groupVerifyReq,             cmd_groupVerifyReq,             record,  net,   cmd_groupVerifyReq,              200, no,   no)   \
  X(logic_cmd_groupInviteReq,             cmd_groupInviteReq,             record,  net,   cmd_groupInviteReq,              0,   no,   no)   \
  X(logic_cmd_PullOutSideGroupInfo,       none,                           refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_sendFiles,                  cmd_sendFiles,                  record,  other, other_sendFiles,                 100, no,   file) \
  X(logic_cmd_recvFiles,                  cmd_recvFiles,                  record,  other, other_recvFiles,                 0,   no,   file) \
  X(logic_cmd_msgStore,                   cmd_msgStore,                   refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_present,                    cmd_present,                    refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_buddyreqVerBox,             none,                           refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_buddyRespVerifybox,         none,                           refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_pushMessage,                none,                           refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_operateBuddy,               cmd_operateBuddy,               refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_operateUser,                cmd_operateUser,                refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_reqGroup,                   none,                           refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_respGroup,                  none,                           refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_adminRespGroupDone,         none,                           refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_groupRefresh,               cmd_refreshGroup,               refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_transferGroup,              cmd_transferGroup,              refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_groupMemberInfoRefresh,     cmd_refreshGroupMemberInfo,     refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_groupMembersRefresh,        cmd_refreshGroupMember,         refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_enterpriseRegisterMessage,  none,                           refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_reqResource,                none,                           refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_error,                      none,                           refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_unReadmsgList,              cmd_unReadmsgList,              refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_devicemsgList,              cmd_unReadmsgList,              refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_getBuddyInfo,               cmd_getBuddyInfo,               record,  db,    cmd_getBudddyinfo,               0,   no,   no)   \
  X(logic_cmd_updateHeadImg,              cmd_updateHeadImg,              refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_setHeadImg,                 cmd_setHeadImg,                 record,  other, other_setHeadImg,                200, no,   file) \
  X(logic_cmd_getBuddyVerifyType,         cmd_getBuddyVerifyType,         record,  net,   cmd_getBuddyVerifyType,          200, no,   no)   \
  X(logic_cmd_groupDelete,                cmd_deleteGroup,                record,  net,   cmd_group_Delete,                200, no,   no)   \
  X(logic_cmd_groupTrans,                 cmd_transGroup,                 record,  net,   cmd_group_Trans,                 200, no,   no)   \
  X(logic_cmd_groupUpdateInfo,            cmd_updateGroupInfo,            record,  net,   cmd_group_UpdateInfo,            200, no,   no)   \
  X(logic_cmd_getGroupMemList,            cmd_getGroupMemList,            record,  db,    cmd_getGroupMemList,             0,   ex,   no)   \
  X(logic_cmd_removeGroupMember,          cmd_removeGroupMember,          record,  net,   cmd_group_RemoveMember,          200, no,   no)   \
  X(logic_cmd_getGroupInfo,               cmd_getGroupInfo,               record,  db,    cmd_group_GetDetailInfo,         100, ex,   no)   \
  X(logic_cmd_getGroupSet,                cmd_getGroupSet,                record,  net,   cmd_group_GetVerifySet,          200, no,   no)   \
  X(logic_cmd_getGroupMemberInfo,         cmd_getGroupMemberInfo,         record,  db,    cmd_group_GetMemberDetailInfo,   200, ex,   no)   \
  X(logic_cmd_setGroupMemberInfo,         cmd_setGroupMemberInfo,         record,  net,   cmd_group_SetMemberDetailInfo,   200, no,   no)   \
  X(logic_cmd_setShieldGroupMessage,      cmd_setShieldGroupMessage,      record,  net,   cmd_group_SetGroupShieldMessage, 200, no,   no)   \
  X(logic_cmd_getUrlInfo,                 cmd_getUrlInfo,                 record,  net,   cmd_getUrlInfo,                  0,   no,   no)   \
  X(logic_cmd_faceToFaceJoin,             cmd_faceToFaceJoin,             record,  net,   cmd_faceToFaceJoin,              200, no,   no)   \
  X(logic_cmd_sendImg,                    cmd_sendImg,                    record,  other, other_sendImg,                   0,   no,   file) \
  X(logic_cmd_recvImg,                    cmd_recvImg,                    record,  other, other_recvImg,                   0,   no,   file) \
  X(logic_cmd_setGroupSet,                cmd_setGroupSet,                record,  net,   cmd_group_SetVerifySet,          200, no,   no)   \
  X(logic_cmd_lastSysMsg,                 cmd_lastSysMsg,                 refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_getSysMsgList,              cmd_getSysMsgList,              record,  db,    cmd_getSysMsgList,               0,   ex,   no)   \
  X(logic_cmd_setSysMsgReaded,            cmd_setSysMsgReaded,            record,  net,   cmd_group_SetSysMsgReaded,       0,   no,   no)   \
  X(logic_cmd_setUpiosRecvNotice,         none,                           refused, none,  none,                            200, no,   no)   \
  X(logic_cmd_setTokenAndOlState,         cmd_setTokenAndOlState,         record,  net,   cmd_setTokenAndOlState,          200, no,   no)   \
  X(logic_cmd_setOLtype,                  cmd_setOLtype,                  record,  net,   cmd_setOLtype,                   0,   no,   no)   \
  X(logic_cmd_getIosRecvNoticeSettings,   none,                           refused, none,  none,                            200, no,   no)   \
  X(logic_cmd_getFileList,                cmd_getFileList,                record,  db,    cmd_getFileList,                 100, ex,   no)   \
  X(logic_cmd_delGroupFiles,              cmd_delGroupFiles,              record,  db,    cmd_delGroupFiles,               200, no,   no)   \
  X(logic_cmd_groupVerifyResp,            cmd_groupVerifyResp,            record,  net,   cmd_groupVerifyResp,             200, no,   no)   \
  X(logic_cmd_getPwRule,                  cmd_getPwRule,                  record,  net,   cmd_getPwRule,                   200, in,   no)   \
  X(logic_cmd_getShieldGroupMessage,      cmd_getShieldGroupMessage,      record,  db,    cmd_group_GetGroupShieldMessage, 200, no,   no)   \
  X(logic_cmd_getClientKey,               cmd_getClientKey,               bare,    db,    cmd_getClientKey,                200, no,   no)   \
  X(logic_cmd_perf,                       cmd_perf,                       refused, none,  none,                            200, no,   no)   \
  X(logic_cmd_wakeUpStart,                none,                           refused, net,   cmd_wakeUp,                      0,   both, no)   \
  X(logic_cmd_wakeUpfinish,               none,                           refused, none,  none,                            0,   no,   no)   \
  X(93,                                   none,                           refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_setNoDisturbMode,           cmd_setNoDisturbMode,           record,  net,   cmd_setNoDisturbMode,            0,   no,   no)   \
  X(logic_cmd_getNoDisturbMode,           cmd_getNoDisturbMode,           record,  net,   cmd_getNoDisturbMode,            0,   no,   no)   \
  X(logic_cmd_setUserToTargetSwitch,      cmd_setUserToTargetSwitch,      record,  net,   cmd_setUserToTargetSwitch,       0,   no,   no)   \
  X(logic_cmd_getUserToTargetSwitch,      cmd_getUserToTargetSwitch,      record,  net,   cmd_getUserToTargetSwitch,       0,   no,   no)   \
  X(98,                                   none,                           refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_queryMarketApplication,     cmd_queryMarketApplication,     refused, net,   cmd_queryMarketApplication,      0,   no,   no)   \
  X(logic_cmd_addOrDeleteApplication,     cmd_addOrDeleteApplication,     refused, net,   cmd_addOrDeleteApplication,      0,   no,   no)   \
  X(logic_cmd_getInstalledApplication,    cmd_getInstalledApplication,    refused, net,   cmd_getInstalledApplication,     0,   no,   no)   \
  X(102,                                  none,                           refused, none,  none,                            0,   no,   no)   \
  X(103,                                  none,                           refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_delReContact,               cmd_delReContact,               record,  db,    cmd_delReContact,                200, no,   no)   \
  X(logic_cmd_cancleExec,                 cmd_cancleExec,                 record,  here,  transCmdCancle,                  200, no,   no)   \
  X(logic_cmd_sendErrLog,                 none,                           refused, net,   cmd_sendErrLog,                  200, no,   no)   \
  X(logic_cmd_getAppInfo,                 cmd_getAppInfo,                 record,  net,   cmd_getAppInfo,                  200, no,   no)   \
  X(logic_cmd_localSetting,               cmd_localSetting,               record,  db,    cmd_localSetting,                200, no,   no)   \
  X(logic_cmd_netNotifyer,                cmd_netNotifyer,                refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_getSecUrl,                  cmd_getSecUrl,                  record,  net,   cmd_getSecUrl,                   200, in,   no)   \
  X(logic_cmd_dbUpdateNotifyer,           cmd_dbUpdateNotifyer,           refused, none,  none,                            0,   no,   no)   \
  X(112,                                  none,                           refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_setHiddenAccountNew,        cmd_setHiddenAccountNew,        record,  net,   cmd_setHiddenAccountNew,         200, no,   no)   \
  X(logic_cmd_deleteHiddenAccountNew,     cmd_deleteHiddenAccountNew,     record,  net,   cmd_deleteHiddenAccountNew,      200, no,   no)   \
  X(logic_cmd_verifyHiddenInfo,           cmd_verifyHiddenInfo,           record,  net,   cmd_verifyHiddenInfo,            200, no,   no)   \
  X(logic_cmd_resetHiddenPWD,             cmd_resetHiddenPWD,             record,  net,   cmd_resetHiddenPWD,              200, no,   no)   \
  X(logic_cmd_transferOuterMsgDb,         cmd_transferOuterMsgDb,         record,  db,    cmd_transferOuterMsgDb,          0,   no,   no)   \
  X(logic_cmd_downloadFile,               cmd_downloadFile,               record,  other, other_downloadFile,              10,  both, file) \
  X(logic_cmd_setPersonalData,            cmd_setPersonalData,            record,  db,    cmd_setPersonalData,             0,   no,   no)   \
  X(logic_cmd_getPersonalData,            cmd_getPersonalData,            record,  db,    cmd_getPersionalData,            0,   no,   no)   \
  X(logic_cmd_msgGlobalSearch,            cmd_msgGlobalSearch,            record,  other, other_msgGlobalSearch,           0,   no,   no)   \
  X(logic_cmd_msgDetailSearch,            cmd_msgDetailSearch,            record,  other, other_msgDetailSearch,           0,   no,   no)   \
  X(logic_cmd_updatafinish,               cmd_updatafinish,               refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_addToBWlist,                cmd_addToBWlist,                record,  net,   cmd_addToBWlist,                 0,   no,   no)   \
  X(logic_cmd_removeFromBWlist,           cmd_removeFromBWlist,           record,  net,   cmd_removeFromBWlist,            0,   no,   no)   \
  X(logic_cmd_getBWlist,                  cmd_getBWlist,                  record,  net,   cmd_getBWlist,                   0,   no,   no)   \
  X(logic_cmd_getAppointMsg,              cmd_getAppointMsg,              record,  db,    cmd_getAppointMsg,               0,   no,   no)   \
  X(logic_cmd_delMessage,                 cmd_getdelMsg,                  record,  db,    cmd_delMessage,                  0,   no,   no)   \
  X(logic_cmd_chatTop,                    cmd_chatTop,                    record,  here,  cmd_chatTop,                     0,   no,   no)   \
  X(logic_cmd_setUserSetting,             cmd_setUserSetting,             record,  here,  cmd_setUserSetting,              0,   no,   no)   \
  X(logic_cmd_getUserSetting,             cmd_getUserSetting,             record,  here,  cmd_getUserSetting,              0,   no,   no)   \
  X(logic_cmd_msgImport,                  cmd_msgImport,                  record,  other, other_msgImport,                 0,   no,   no)   \
  X(logic_cmd_faceJoinGroup,              cmd_faceJoinGroup,              refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_exitFaceJoinGroup,          cmd_exitFaceJoinGroup,          refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_createFaceGroupSuccess,     cmd_createFaceGroupSuccess,     refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_faceAddBuddy,               cmd_faceJoinGroup,              refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_exitFaceAddBuddy,           cmd_exitFaceJoinGroup,          refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_faceAddBuddyConfirm,        cmd_createFaceGroupSuccess,     refused, none,  none,                            0,   no,   no)   \
  X(logic_cmd_delDelayMsg,                cmd_delDelayMsg,                record,  net,   cmd_delDelayMsg,                 0,   no,   no)   \
  X(logic_cmd_updateDelayMsg,             updateDelayMsg,                 record,  net,   cmd_updateDelayMsg,              0,   no,   no)   \
  X(logic_cmd_bindEmailOrPhoneNumber1,    cmd_getbindPhoneNumberOrEmail1, record,  net,   cmd_bindPhoneNumberOrEmail1,     0,   no,   no)   \
  X(logic_cmd_bindEmailOrPhoneNumber2,    cmd_getbindPhoneNumberOrEmail2, record,  net,   cmd_bindPhoneNumberOrEmail2,     0,   no,   no)   \
  X(logic_cmd_bindEmailOrPhoneNumber3,    cmd_getbindPhoneNumberOrEmail3, record,  net,   cmd_bindPhoneNumberOrEmail3,     0,   no,   no)   \
  X(logic_cmd_postContact,                cmd_getpostContact,             record,  net,   cmd_postContact,                 0,   no,   no)   \
  X(logic_cmd_updateShareOption,          cmd_updateShareOption,          record,  net,   cmd_updateShareOption,           0,   no,   no)   \
  X(logic_cmd_getShareOption,             cmd_getShareOptions,            record,  net,   cmd_getShareOptions,             0,   no,   no)   \
  X(logic_cmd_setPersonDefinition,        cmd_setPersonDefinition,        record,  net,   cmd_setPersonDefinition,         0,   no,   no)   \
  X(logic_cmd_getPersonDefinition,        cmd_getPersonDefinition,        record,  net,   cmd_getPersonDefinition,         0,   no,   no)   \
  X(logic_cmd_queryExtendedField,         cmd_queryExtendedField,         record,  net,   cmd_queryExtendedField,          0,   no,   no)   \
  X(logic_cmd_setUserGroupImage,          cmd_setUserGroupImage,          record,  net,   cmd_setUserGroupImage,           0,   no,   no)   \
  X(logic_cmd_getUserGroupImage,          cmd_getUserGroupImage,          record,  net,   cmd_getUserGroupImage,           0,   no,   no)   \
  X(logic_cmd_bkImgUpdate,                cmd_bkImgUpdate,                bare,    none,  none,                            0,   no,   no)   \
  X(logic_cmd_queryEmoticon,              cmd_queryEmoticon,              record,  net,   cmd_queryEmoticon,               0,   no,   no)   \
  X(logic_cmd_singleQueryEmoticonPackage, cmd_singleQueryEmoticon,        record,  net,   cmd_singleQueryEmoticonPackage,  0,   no,   no)   \
  X(logic_cmd_pageQueryEmoticon,          cmd_pageQueryEmoticon,          record,  net,   cmd_pageQueryEmoticon,           0,   no,   no)   \
  X(logic_cmd_addOrDeleteCustomEmoticon,  cmd_addOrDeleteCustomEmoticon,  record,  net,   cmd_addOrDeleteCustomEmoticon,   0,   no,   no)   \
  X(logic_cmd_getP2pUsers,                cmd_getP2pUsers,                bare,    db,    cmd_getP2pUsers,                 0,   no,   no)   \
  X(logic_cmd_P2pUserStatusChg,           cmd_P2pUserStatusChg,           bare,    none,  none,                            0,   no,   no)   \
  X(logic_cmd_p2pSendFilereq,             cmd_p2pSendFilereq,             bare,    none,  none,                            0,   no,   no)

// clang-format on

// The commands answered under another number: X(command, answered as). A
// login with the stored ticket is a user login and is answered as one.
#define IM_CMD_ANSWERED_AS(X) X(logic_cmd_loginAuto, logic_cmd_login)

// What makes the engine send an event when no host command does:
// X(source, what, in the reference's words).
#define IM_EVENT_SOURCES(X)                                                          \
  X(ev_push, "a notification the server pushed")                                     \
  X(ev_channel, "the push channel by itself: lost, or up again after its check")     \
  X(ev_images, "a head or background image the engine fetched for a user or group")  \
  X(ev_config, "getConfig(cfg_getLoginDatagain): what the device holds, sent again") \
  X(ev_network, "setConfig(cfg_netStatus): 0 the session lost, after it non-zero its return")

// The sources, numbered above every command number, so that the first
// column of IM_CMD_EVENTS names either.
enum enEventSource : unsigned short {
  ev_before_ = 0xFF00,  // bound, not a source
#define IM_EVENT_SOURCE_ENUM(source, what) source,
  IM_EVENT_SOURCES(IM_EVENT_SOURCE_ENUM)
#undef IM_EVENT_SOURCE_ENUM
};

// The events of a login (2, and 5, which runs the same login): the
// pre-login's progress (localID 2) and a newer version it names (1); the
// schema upgrade of the user's files (111); what the device holds (14, 6,
// 32, 30); then the synchronisation: the own record, contacts and groups
// again as they change (14, 6, 32), what arrived while the user was away
// (56, 57), a group member list past its bound (65), the newest unread
// system message (77), the push channel up (109), and the enterprise
// plug-in's organisation data loaded (123).
#define IM_LOGIN_EVENTS                                                                   \
  logic_cmd_progress, logic_cmd_upgrade, logic_cmd_dbUpdateNotifyer, logic_cmd_getMyself, \
      logic_cmd_buddylist, logic_cmd_getGroups, logic_cmd_reContactList,                  \
      logic_cmd_unReadmsgList, logic_cmd_devicemsgList, logic_cmd_getGroupMemList,        \
      logic_cmd_lastSysMsg, logic_cmd_netNotifyer, logic_cmd_updatafinish

// The events: X(cause, events...) - the numbers the engine sends the host,
// beside the answer of a command, because of cause: a host command's run
// (by its number) or a source above. A number may have several causes.
// clang-format off
#define IM_CMD_EVENTS(X)                                                                  \
  X(logic_cmd_login, IM_LOGIN_EVENTS)                                                     \
  X(logic_cmd_logout, logic_cmd_netNotifyer)                                              \
  X(logic_cmd_loginAuto, IM_LOGIN_EVENTS)                                                 \
  /* an offline login: the upgrade of the user's files, what the device holds */         \
  X(logic_cmd_offlineLogin, logic_cmd_dbUpdateNotifyer, logic_cmd_getMyself,              \
    logic_cmd_buddylist, logic_cmd_getGroups, logic_cmd_reContactList)                    \
  /* registration and a new password begin with the pre-login */                         \
  X(logic_cmd_reg1, logic_cmd_upgrade)                                                    \
  X(logic_cmd_resetPw1, logic_cmd_upgrade)                                                \
  /* a transfer's progress */                                                             \
  X(logic_cmd_sendFiles, logic_cmd_progress)                                              \
  X(logic_cmd_recvFiles, logic_cmd_progress)                                              \
  /* the server's member list with the request's localID, when the device's was stale */ \
  X(logic_cmd_getGroupMemList, logic_cmd_getGroupMemList)                                 \
  X(logic_cmd_sendImg, logic_cmd_progress)                                                \
  X(logic_cmd_recvImg, logic_cmd_progress)                                                \
  X(logic_cmd_wakeUpStart, logic_cmd_wakeUpfinish)                                        \
  X(logic_cmd_downloadFile, logic_cmd_progress)                                           \
  /* the conversation's recent-contact entry */                                           \
  X(logic_cmd_delMessage, logic_cmd_reContactList)                                        \
  /* the pushed messages, presences, contact, profile and group changes, system */       \
  /* messages, face-to-face groups and peer status; the messages a gap in the pushes */  \
  /* showed missing (56, 57); the member list of a new group past its bound (65); the */ \
  /* push channel down at a kick-off (109) */                                            \
  X(ev_push, logic_cmd_msgStore, logic_cmd_present, logic_cmd_operateBuddy,               \
    logic_cmd_operateUser, logic_cmd_groupRefresh, logic_cmd_transferGroup,               \
    logic_cmd_groupMemberInfoRefresh, logic_cmd_groupMembersRefresh,                      \
    logic_cmd_unReadmsgList, logic_cmd_devicemsgList, logic_cmd_getGroupMemList,          \
    logic_cmd_lastSysMsg, logic_cmd_netNotifyer, logic_cmd_faceJoinGroup,                 \
    logic_cmd_exitFaceJoinGroup, logic_cmd_createFaceGroupSuccess, logic_cmd_faceAddBuddy, \
    logic_cmd_exitFaceAddBuddy, logic_cmd_faceAddBuddyConfirm, logic_cmd_P2pUserStatusChg) \
  X(ev_channel, logic_cmd_netNotifyer)                                                    \
  X(ev_images, logic_cmd_updateHeadImg, logic_cmd_bkImgUpdate)                            \
  X(ev_config, logic_cmd_getMyself, logic_cmd_buddylist, logic_cmd_getGroups,             \
    logic_cmd_reContactList)                                                              \
  X(ev_network, logic_cmd_netNotifyer)
// clang-format on

// One row of IM_CMD_EVENTS.
struct cmdEventRow {
  static const int kMax = 24;
  unsigned short cause;
  unsigned short count;
  unsigned short events[kMax];
};

constexpr unsigned short eventCountOf(std::initializer_list<unsigned short> events) {
  return static_cast<unsigned short>(events.size());
}

#define IM_CMD_EVENT_ROW(cause, ...) \
  cmdEventRow{static_cast<unsigned short>(cause), eventCountOf({__VA_ARGS__}), {__VA_ARGS__}},
inline constexpr cmdEventRow kCmdEvents[] = {IM_CMD_EVENTS(IM_CMD_EVENT_ROW)};
#undef IM_CMD_EVENT_ROW

// Whether the engine sends event because of cause (a command's number or
// an enEventSource).
constexpr bool cmdCausesEvent(unsigned short cause, unsigned short event) {
  for (const cmdEventRow& row : kCmdEvents) {
    if (row.cause != cause) continue;
    for (unsigned short i = 0; i < row.count; i++)
      if (row.events[i] == event) return true;
  }
  return false;
}

struct cmdFacts {
  unsigned short cmd;
  enHostCmd form;
  enCmdRoute route;
  cmdHandler handler;
  int32 minIntervalMs;
  enPreLogin login;
  enCmdTransfer transfer;
  // The number the command's answers (refusals included) go out as: the
  // one a synchronous caller waits for and the host callback sees.
  unsigned short answer;
};

// The number cmd is answered as, from IM_CMD_ANSWERED_AS.
constexpr unsigned short answeredAsOf(unsigned short cmd) {
#define IM_CMD_ANSWER_CASE(command, as) \
  if (cmd == static_cast<unsigned short>(command)) return static_cast<unsigned short>(as);
  IM_CMD_ANSWERED_AS(IM_CMD_ANSWER_CASE)
#undef IM_CMD_ANSWER_CASE
  return cmd;
}

#define IM_CMD_FACTS(cmd, factory, form, route, handler, interval, login, transfer) \
  cmdFacts{static_cast<unsigned short>(cmd),                                        \
           host_cmd_##form,                                                         \
           route_##route,                                                           \
           cmdHandler::handler,                                                     \
           interval,                                                                \
           pre_##login,                                                             \
           xfer_##transfer,                                                         \
           answeredAsOf(static_cast<unsigned short>(cmd))},
#ifndef IM_LEGACY
inline constexpr cmdFacts kCmdCatalog[] = {IM_CMD_CATALOG(IM_CMD_FACTS)};
#undef IM_CMD_FACTS

static_assert(sizeof(kCmdCatalog) / sizeof(kCmdCatalog[0]) == logic_cmd_max,
              "one catalogue row per host command number");

constexpr bool catalogInOrder() {
  for (unsigned short i = 0; i < logic_cmd_max; i++)
    if (kCmdCatalog[i].cmd != i) return false;
  return true;
}
static_assert(catalogInOrder(), "catalogue rows stand in ascending order without gaps");
#else
// The older core's set of 155 numbers, derived from the rows above, which
// stand by position for the newer numbers 0 to 159: the older number n
// takes the row of the newer number newerRowOf(n), or none (-1).
inline constexpr cmdFacts kNewerCatalogRows[] = {IM_CMD_CATALOG(IM_CMD_FACTS)};
#undef IM_CMD_FACTS
static_assert(sizeof(kNewerCatalogRows) / sizeof(kNewerCatalogRows[0]) == 160,
              "one catalogue row per newer command number");

constexpr int newerRowOf(unsigned short n) {
  if (n >= 99 && n <= 101) return -1;      // no application-market commands
  if (n == 153 || n == 154) return n + 4;  // the peer-to-peer lists
  return n;
}

struct olderCatalog {
  cmdFacts rows[logic_cmd_max];
  constexpr const cmdFacts& operator[](unsigned short n) const { return rows[n]; }
};

constexpr olderCatalog makeOlderCatalog() {
  olderCatalog c{};
  for (unsigned short n = 0; n < logic_cmd_max; n++) {
    int row = newerRowOf(n);
    c.rows[n] = row < 0 ? cmdFacts{n, host_cmd_refused, route_none, cmdHandler::none,
                                   0, pre_no,           xfer_no,    n}
                        : kNewerCatalogRows[row];
    c.rows[n].cmd = n;
    // A row answered under its own number keeps that in the older numbering.
    if (c.rows[n].answer == row) c.rows[n].answer = n;
  }
  return c;
}
inline constexpr olderCatalog kCmdCatalog = makeOlderCatalog();
#endif

// The facts of a number from 160 up: refused, no route, no handler,
// unlimited, never before login, no transfer (answered as itself: see
// cmdAnsweredAs).
inline constexpr cmdFacts kNoCmdFacts = {0, host_cmd_refused, route_none, cmdHandler::none,
                                         0, pre_no,           xfer_no,    0};

inline const cmdFacts& cmdCatalog(unsigned short cmd) {
  return cmd < logic_cmd_max ? kCmdCatalog[cmd] : kNoCmdFacts;
}

// The number the answers of cmd go out as; a number from 160 up is its
// own (a plug-in's command table says what its commands are answered as).
inline unsigned short cmdAnsweredAs(unsigned short cmd) {
  return cmd < logic_cmd_max ? cmdCatalog(cmd).answer : cmd;
}

// True for the logins (2, 5 and the offline login 7): they begin a
// session rather than work in one.
inline bool cmdBeginsSession(unsigned short cmd) {
  const cmdHandler h = cmdCatalog(cmd).handler;
  return h == cmdHandler::cmd_login || h == cmdHandler::cmd_login_auto ||
         h == cmdHandler::cmd_offLineLogin;
}

// True for the file transfers, whose synchronous wait is not cut short.
inline bool cmdIsFileTransfer(unsigned short cmd) {
  return cmdCatalog(cmd).transfer == xfer_file;
}

}  // namespace imsdk

#endif

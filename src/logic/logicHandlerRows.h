// The pass-through command handlers as rows: one row per host command that
// is answered by one feature operation. A row names the handler, the
// command, the feature class and its operation with the operation's
// arguments, the request and response records, the variant of the answer,
// the log tag and warning line, and a step that follows the operation.
// logicMgr::passThrough<passRow_<handler>> (logicHandlerTemplates.h) runs
// a row; the tables of logicMgrTables.cpp hold the rows of
// IM_LOGIC_PASS_ROWS.
//
// Columns of a row X(handler, cmd, feature, operation, args, request,
// response, variant, tag, line, then):
//   args     the operation's arguments: q the request record, p the
//            response record (both void*)
//   variant  plain: the answer carries the code the operation left;
//            A: as plain, and a failed operation logs line at warn level;
//            B: a failed operation logs line and answers -1;
//            okZero: 0 when the operation succeeded, else -1
//   then     none, userSrvName (the user's enterprise server name into the
//            response) or groupSrvName (the same for a group)
// An operation succeeds when it returns true, 0 (userLogic) or a non-zero
// number (the other feature classes), or returns nothing.
#ifndef IMSDK_LOGIC_LOGICHANDLERROWS_H
#define IMSDK_LOGIC_LOGICHANDLERROWS_H

#include <type_traits>

#include "appLogic/appLogic.h"
#include "chatLogic/chatLogic.h"
#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"
#include "cmd/recApp.h"
#include "cmd/recBase.h"
#include "cmd/recBuddy.h"
#include "cmd/recConfig.h"
#include "cmd/recEntValue.h"
#include "cmd/recFile.h"
#include "cmd/recGroup.h"
#include "cmd/recMember.h"
#include "cmd/recMessage.h"
#include "cmd/recProfile.h"
#include "cmd/recSysMsg.h"
#include "cmd/recUser.h"
#include "groupLogic/groupLogic.h"
#include "logic/featureFrame.h"
#include "userLogic/userLogic.h"

namespace imsdk {

// The record column of a command that has no record in that direction.
struct noRecord {};

// The prefix matters: IM_PASS_ROW_TYPE pastes pass_ in front of the bare word in a row's variant
// column, so B in the cmd_getAppointMsg row becomes pass_B. A new variant needs its enumerator
// here under that prefix, and a misspelt word in a row stops the build as an undeclared name.
// Variant and warning line go together: the A and B rows carry a text, the plain and okZero rows
// an empty one. By the column rules, a cmd_getSysMsgList operation that returns the number 7 is
// answered with 0, and one that returns 0 with -1.
enum passVariant { pass_plain, pass_A, pass_B, pass_okZero };
// Built by pasting like the variants, here with then_ in front of the last column, so none becomes
// then_none. Two rows ask for a step: cmd_get_user with userSrvName and cmd_group_GetDetailInfo
// with groupSrvName. Their operations belong to userLogic and groupLogic, while the lookup type
// that rows inherit from passRowBase is chatLogic, so such a row involves two feature classes.
// That is why the two rows stand in lists of their own, apart from the rows that need a single
// class.
enum passThen { then_none, then_userSrvName, then_groupSrvName };

// What every row shares: the class that asks other enterprises' server
// names.
struct passRowBase {
  using lookup = chatLogic;
};

// userLogic numbers its results 0 for success; the other classes 1.
template <class Feature>
constexpr bool zeroIsSuccess() {
  // Decided at compile time and stored in each row as zeroOk. For passRow_cmd_Reg1 the feature is
  // userLogic, so zeroOk is true and a returned 0 means success while 5 means failure; for
  // passRow_cmd_chatTop it is false and the same two numbers mean the reverse. The match is exact:
  // a class derived from userLogic would count as one of the others. The flag is about numbers
  // only. An operation that returns bool succeeds with true whatever its class, so bool has to be
  // told apart first, since true converts to 1 and would read as a userLogic failure.
  return std::is_same<Feature, userLogic>::value;
}

// clang-format off

// userLogic: the own profile, lookups, contact requests and reports.
#define IM_PASS_ROWS_PROFILE(X) \
  X(cmd_setMySelf, logic_cmd_setMyself, userLogic, set_My_Self, (q, p), req_setMySelf, resp_commonResult, plain, LogTagUser, "", none) \
  X(cmd_opuser, logic_cmd_opuser, userLogic, op_User, (q, p), req_opUser, resp_commonResult, plain, LogTagUser, "", none) \
  X(cmd_getBuddyOnline, logic_cmd_getBuddyOnline, userLogic, get_Buddy_Online, (q, p), req_getBuddyOnline, resp_getBuddyOnlineResult, A, LogTagBuddy, "get Buddy Online communication with server fail!", none) \
  X(cmd_online_State, logic_cmd_onlineState, userLogic, online_State, (q, p), req_onlineState, resp_commonResult, plain, LogTagUser, "", none) \
  X(cmd_add_buddy_request, logic_cmd_addBuddyRequest, userLogic, add_Buddy_Request, (q, p), req_addBuddyRequest, resp_commonResult, plain, LogTagUser, "", none) \
  X(cmd_add_buddy_respose, logic_cmd_addBuddyResponse, userLogic, add_Buddy_Response, (q, p), req_addBuddyResponse, resp_commonResult, plain, LogTagUser, "", none) \
  X(cmd_faceToFaceJoin, logic_cmd_faceToFaceJoin, userLogic, faceToFaceJoin, (q, p), req_faceToFaceJoin, resp_faceToFaceJoin, plain, LogTagUser, "", none) \
  X(cmd_sendErrLog, logic_cmd_sendErrLog, userLogic, send_Errlog, (q, p), noRecord, noRecord, plain, LogTagUser, "", none) \
  X(cmd_postContact, logic_cmd_postContact, userLogic, postContact, (q, p), req_postContact, resp_postContactResult, plain, LogTagUser, "", none)

// userLogic: the user lookup, with the server name of another enterprise.
#define IM_PASS_ROWS_PROFILE_NAMES(X) \
  X(cmd_get_user, logic_cmd_getUser, userLogic, get_userByID, (q, p), req_getUserFromID, resp_getUserFromID, A, LogTagUser, "cmd_get_user communication with server fail!", userSrvName)

// userLogic: account, settings, switches, hidden accounts, lists, market,
// emoticons; appLogic: application information.
#define IM_PASS_ROWS_ACCOUNT(X) \
  X(cmd_Reg1, logic_cmd_reg1, userLogic, reg_param1, (q, p), req_regParam1, resp_regResult1, A, LogTagUser, "register 1 communication with server fail!", none) \
  X(cmd_Reg2, logic_cmd_reg2, userLogic, reg_param2, (q, p), req_regParam2, resp_regResult2, A, LogTagUser, "register 2 communication with server fail!", none) \
  X(cmd_resetPw1, logic_cmd_resetPw1, userLogic, resetpwd_param1, (q, p), req_regParam1, resp_regResult1, A, LogTagUser, "reset password 1 communication with server fail!", none) \
  X(cmd_resetPw2, logic_cmd_resetPw2, userLogic, resetpwd_param2, (q, p), req_regParam2, resp_regResult2, A, LogTagUser, "reset password 2 communication with server fail!", none) \
  X(cmd_ChgPw, logic_cmd_changePw, userLogic, chgpwd, (q, p), req_Changepw, resp_commonResult, A, LogTagUser, "change password communication with server fail!", none) \
  X(cmd_getHiddenAccountNew, logic_cmd_getHiddenAccountNew, userLogic, get_hidden_account_new, (q, p), req_getHiddenAccountNew, resp_getHiddenAccountNew, plain, LogTagUser, "", none) \
  X(cmd_getPwRule, logic_cmd_getPwRule, userLogic, get_PwRule, (p), _sdkcmd_base, resp_pwRuleResult, plain, LogTagUser, "", none) \
  X(cmd_setNoDisturbMode, logic_cmd_setNoDisturbMode, userLogic, setNoDisturbMode, (q, p), req_setNoDisturbMode, resp_commonResult, plain, LogTagUser, "", none) \
  X(cmd_getNoDisturbMode, logic_cmd_getNoDisturbMode, userLogic, getNoDisturbMode, (nullptr, p), _sdkcmd_base, resp_getNoDisturbMode, plain, LogTagUser, "", none) \
  X(cmd_setUserToTargetSwitch, logic_cmd_setUserToTargetSwitch, userLogic, setUserToTargetSwitch, (q, p), req_setUserToTargetSwitch, resp_commonResult, plain, LogTagUser, "", none) \
  X(cmd_getUserToTargetSwitch, logic_cmd_getUserToTargetSwitch, userLogic, getUserToTargetSitch, (q, p), req_getUserToTargetSwitch, resp_getUserToTargetSwitch, plain, LogTagUser, "", none) \
  X(cmd_queryMarketApplication, logic_cmd_queryMarketApplication, userLogic, queryMarketApplication, (q, p), req_queryMarketApplication, resp_queryMarketApplication, plain, LogTagUser, "", none) \
  X(cmd_addOrDeleteApplication, logic_cmd_addOrDeleteApplication, userLogic, addOrDeleteApplication, (q, p), req_addOrDeleteApplication, resp_commonResult, plain, LogTagUser, "", none) \
  X(cmd_getInstalledApplication, logic_cmd_getInstalledApplication, userLogic, getInstalledApplication, (q, p), req_getInstalledApplication, resp_getInstalledApplication, plain, LogTagUser, "", none) \
  X(cmd_getAppInfo, logic_cmd_getAppInfo, appLogic, getAppInfo, (q, p), req_getAppinfo, resp_getAppInfo, plain, LogTagApp, "", none) \
  X(cmd_localSetting, logic_cmd_localSetting, userLogic, localSetting, (q, p), req_localSetting, resp_localSetting, plain, LogTagUser, "", none) \
  X(cmd_getSecUrl, logic_cmd_getSecUrl, userLogic, get_Securl, (q, p), req_LoginParamBean, resp_commonResult, plain, LogTagUser, "", none) \
  X(cmd_setHiddenAccountNew, logic_cmd_setHiddenAccountNew, userLogic, set_hidden_account_new, (q, p), req_setHiddenAccountNew, resp_HiddenPWDResult, plain, LogTagUser, "", none) \
  X(cmd_deleteHiddenAccountNew, logic_cmd_deleteHiddenAccountNew, userLogic, delete_hidden_account_new, (q, p), req_deleteHiddenAccountNew, resp_HiddenPWDResult, plain, LogTagUser, "", none) \
  X(cmd_verifyHiddenInfo, logic_cmd_verifyHiddenInfo, userLogic, verify_hidden_info, (q, p), req_verifyHiddenInfo, resp_HiddenPWDResult, plain, LogTagUser, "", none) \
  X(cmd_resetHiddenPWD, logic_cmd_resetHiddenPWD, userLogic, reset_hidden_pwd, (q, p), req_resetHiddenPWD, resp_commonResult, plain, LogTagUser, "", none) \
  X(cmd_setPersonalData, logic_cmd_setPersonalData, userLogic, set_personalData, (q, p), req_PersonalData, resp_commonResult, plain, LogTagUser, "", none) \
  X(cmd_getPersionalData, logic_cmd_getPersonalData, userLogic, get_personalData, (q, p), req_PersonalData, resp_PersonalData, plain, LogTagUser, "", none) \
  X(cmd_addToBWlist, logic_cmd_addToBWlist, userLogic, addToBWlist, (q, p), req_addToBWlist, resp_commonResult, plain, LogTagUser, "", none) \
  X(cmd_removeFromBWlist, logic_cmd_removeFromBWlist, userLogic, removeFromBWlist, (q, p), req_removeFromBWlist, resp_commonResult, plain, LogTagUser, "", none) \
  X(cmd_getBWlist, logic_cmd_getBWlist, userLogic, getBWlist, (q, p), req_getBWlist, resp_getBWlist, plain, LogTagUser, "", none) \
  X(cmd_setUserSetting, logic_cmd_setUserSetting, userLogic, setUserSetting, (q, p), req_setUserSetting, resp_commonResult, plain, LogTagUser, "", none) \
  X(cmd_getUserSetting, logic_cmd_getUserSetting, userLogic, getUserSetting, (q, p), req_getUserSetting, resp_commonResult, plain, LogTagUser, "", none) \
  X(cmd_bindPhoneNumberOrEmail1, logic_cmd_bindEmailOrPhoneNumber1, userLogic, bindPhoneNumberOrEmail1, (q, p), req_authenticationParam, resp_authenticationResult, plain, LogTagUser, "", none) \
  X(cmd_bindPhoneNumberOrEmail2, logic_cmd_bindEmailOrPhoneNumber2, userLogic, bindPhoneNumberOrEmail2, (q, p), req_authenticationServerCode, resp_commonResult, plain, LogTagUser, "", none) \
  X(cmd_bindPhoneNumberOrEmail3, logic_cmd_bindEmailOrPhoneNumber3, userLogic, bindPhoneNumberOrEmail3, (q, p), req_MultiOpSTParam, resp_commonResult, plain, LogTagUser, "", none) \
  X(cmd_updateShareOption, logic_cmd_updateShareOption, userLogic, updateShareOption, (q, p), req_shareOption, resp_commonResult, plain, LogTagUser, "", none) \
  X(cmd_getShareOptions, logic_cmd_getShareOption, userLogic, getShareOptions, (q, p), req_sharedType, resp_commonListResult, plain, LogTagUser, "", none) \
  X(cmd_setPersonDefinition, logic_cmd_setPersonDefinition, userLogic, setPersonDefinition, (q, p), req_personDefinitionParam, resp_commonResult, plain, LogTagUser, "", none) \
  X(cmd_getPersonDefinition, logic_cmd_getPersonDefinition, userLogic, getPersonDefinition, (q, p), req_getPersonDef, resp_getPersonDefinitionResult, plain, LogTagUser, "", none) \
  X(cmd_queryExtendedField, logic_cmd_queryExtendedField, userLogic, queryExtendedField, (q, p), req_queryExtendedField, resp_queryExtendedField, plain, LogTagUser, "", none) \
  X(cmd_queryEmoticon, logic_cmd_queryEmoticon, userLogic, queryEmoticon, (q, p), req_queryEmoticon, resp_queryEmoticon, plain, LogTagUser, "", none) \
  X(cmd_singleQueryEmoticonPackage, logic_cmd_singleQueryEmoticonPackage, userLogic, singleQueryEmoticonPackage, (q, p), req_singleQueryEmoticonPackage, resp_singleQueryEmoticonPackage, plain, LogTagUser, "", none) \
  X(cmd_pageQueryEmoticon, logic_cmd_pageQueryEmoticon, userLogic, pageQueryEmoticon, (q, p), req_pageQueryEmoticon, resp_pageQueryEmoticon, plain, LogTagUser, "", none) \
  X(cmd_addOrDeleteCustomEmoticon, logic_cmd_addOrDeleteCustomEmoticon, userLogic, addOrDeleteCustomEmoticon, (q, p), req_addOrDeleteCustomEmoticon, resp_addOrDeleteCustomEmoticon, plain, LogTagUser, "", none)

// groupLogic: creation, membership, details and settings.
#define IM_PASS_ROWS_GROUP(X) \
  X(cmd_create_Group, logic_cmd_createGroup, groupLogic, createGroup, (q, p), req_createGroup, resp_createGroup, plain, LogTagGroup, "", none) \
  X(cmd_groupVerifyReq, logic_cmd_groupVerifyReq, groupLogic, applyIntoGroup, (q, p), req_groupVerifyRequest, resp_commonResult, plain, LogTagGroup, "", none) \
  X(cmd_groupInviteReq, logic_cmd_groupInviteReq, groupLogic, inviteInGroup, (q, p), req_groupInviteRequest, resp_commonResult, plain, LogTagGroup, "", none) \
  X(cmd_group_Delete, logic_cmd_groupDelete, groupLogic, deleteGroup, (q, p), req_groupDelete, resp_commonResult, plain, LogTagGroup, "", none) \
  X(cmd_group_Trans, logic_cmd_groupTrans, groupLogic, transferGroup, (q, p), req_groupTrans, resp_commonResult, plain, LogTagGroup, "", none) \
  X(cmd_group_UpdateInfo, logic_cmd_groupUpdateInfo, groupLogic, setGroupInfo, (q, p), req_groupInfoUpdate, resp_commonResult, plain, LogTagGroup, "", none) \
  X(cmd_group_RemoveMember, logic_cmd_removeGroupMember, groupLogic, removeGroupMember, (q, p), req_removeGroupMember, resp_commonResult, plain, LogTagGroup, "", none) \
  X(cmd_group_GetVerifySet, logic_cmd_getGroupSet, groupLogic, getGroupVerifySet, (q, p), req_groupCommonData, resp_getGroupSet, plain, LogTagGroup, "", none) \
  X(cmd_group_GetMemberDetailInfo, logic_cmd_getGroupMemberInfo, groupLogic, getGroupMemDetailInfo, (q, p), req_getMemberInfo, resp_getGroupMemberInfo, plain, LogTagGroup, "", none) \
  X(cmd_group_SetMemberDetailInfo, logic_cmd_setGroupMemberInfo, groupLogic, setGroupMemDetailInfo, (q, p), req_setGroupMemberInfo, resp_commonResult, plain, LogTagGroup, "", none) \
  X(cmd_group_SetGroupShieldMessage, logic_cmd_setShieldGroupMessage, groupLogic, setGroupMsgRemindType, (q, p), req_setGroupShieldInfo, resp_commonResult, plain, LogTagGroup, "", none) \
  X(cmd_group_SetVerifySet, logic_cmd_setGroupSet, groupLogic, setGroupVerifySet, (q, p), req_setGroupSet, resp_commonResult, plain, LogTagGroup, "", none) \
  X(cmd_delGroupFiles, logic_cmd_delGroupFiles, groupLogic, delGroupFiles, (q, p), req_delGroupFiles, resp_commonResult, plain, LogTagGroup, "", none) \
  X(cmd_groupVerifyResp, logic_cmd_groupVerifyResp, groupLogic, applyIntoGroupResp, (q, p), req_groupVerifyRespons, resp_commonResult, plain, LogTagGroup, "", none) \
  X(cmd_group_GetGroupShieldMessage, logic_cmd_getShieldGroupMessage, groupLogic, getGroupMsgRemindType, (q, p), req_getGroupShieldInfo, resp_getGroupShieldInfo, plain, LogTagGroup, "", none) \
  X(cmd_setUserGroupImage, logic_cmd_setUserGroupImage, groupLogic, setUserGroupImage, (q, p), req_setUserGroupImage, resp_commonResult, plain, LogTagGroup, "", none) \
  X(cmd_getUserGroupImage, logic_cmd_getUserGroupImage, groupLogic, getUserGroupImage, (q, p), req_getUserGroupImage, resp_commonResult, plain, LogTagGroup, "", none)

// groupLogic: the group details, with the server name of another
// enterprise.
#define IM_PASS_ROWS_GROUP_NAMES(X) \
  X(cmd_group_GetDetailInfo, logic_cmd_getGroupInfo, groupLogic, getGroupDetailInfo, (q, p), req_groupCommonData, resp_getGroupInfo, plain, LogTagGroup, "", groupSrvName)

// chatLogic: read marks, history, system messages, pins, delayed messages
// and deletion.
#define IM_PASS_ROWS_CHAT(X) \
  X(cmd_set_msg_read, logic_cmd_setMsgReaded, chatLogic, setMsgReaded, (q, p), req_setMsgReaded, resp_commonResult, plain, LogTagChat, "", none) \
  X(cmd_getMsgByType, logic_cmd_getMsgByType, chatLogic, getMsgByType, (q, p), req_getMsgByType, resp_getMsgByType, plain, LogTagChat, "", none) \
  X(cmd_get_History_Msg, logic_cmd_getHistoryMsg, chatLogic, getHistoryMsg, (q, p), req_getHistoryMsg, resp_getHistoryMsg, B, LogTagChat, "get_History_Msg falied!", none) \
  X(cmd_getSysMsgList, logic_cmd_getSysMsgList, chatLogic, getSysMsgList, (q, p), req_getSysMsgList, resp_getSysMsgList, okZero, LogTagChat, "", none) \
  X(cmd_group_SetSysMsgReaded, logic_cmd_setSysMsgReaded, chatLogic, setSysMsgReaded, (q), req_setSysMsgReaded, resp_commonResult, okZero, LogTagChat, "", none) \
  X(cmd_getAppointMsg, logic_cmd_getAppointMsg, chatLogic, getAppointMsg, (q, p), req_getAppointMsg, resp_getAppointMsg, B, LogTagChat, "getAppointMsg falied!", none) \
  X(cmd_delMessage, logic_cmd_delMessage, chatLogic, delMessage, (q, p), req_delMsg, resp_commonResult, okZero, LogTagChat, "", none) \
  X(cmd_chatTop, logic_cmd_chatTop, chatLogic, chatTop, (q, p), req_chatTop, resp_commonResult, plain, LogTagChat, "", none) \
  X(cmd_delDelayMsg, logic_cmd_delDelayMsg, chatLogic, delDelayMessage, (q, p), req_delDelayMsg, resp_commonResult, plain, LogTagChat, "", none) \
  X(cmd_updateDelayMsg, logic_cmd_updateDelayMsg, chatLogic, updateDelayMessage, (q, p), req_updateDelayMsg, resp_commonResult, plain, LogTagChat, "", none)

// chatLogic: file information.
#define IM_PASS_ROWS_FILES(X) \
  X(cmd_getFileInfos, logic_cmd_getFileInfos, chatLogic, getFileInfos, (q, p), req_getFileInfos, resp_getFileInfos, plain, LogTagChat, "", none)

// clang-format on

// The handlers of their own that run feature operations, by the feature
// operations they need: X(handler, member) for the command tables (the
// catalogue's handler name, the logicMgr template instance), X(number,
// member) for the engine's own posts to "other".
#define IM_FEATURE_HANDLERS_PROFILE(X) X(cmd_simplesearch, simpleSearchWith<userLogic>)
// The feature class is handed over as a template argument, and the member is plain text until a
// table expands the list, so the member template has to be declared where the expansion happens,
// not here. A member with one template argument passes through the preprocessor intact. With two,
// the comma between the angle brackets would split it into an extra macro argument, because angle
// brackets do not protect a comma the way the parentheses around (q, p) do in a pass row.
#define IM_FEATURE_HANDLERS_GROUP(X) X(cmd_getGroupMemList, groupMemListWith<groupLogic>)
// A command in these handler lists has no pass-through row: cmd_send_message appears here and in
// none of the IM_PASS_ROWS lists, so no passRow_ type is made for it, and it has no variant,
// warning line or following step in this header. Whatever it answers or logs is up to its own
// member. To turn a pass-through command into a handler of its own, take its row out and add the
// entry here, so that the command does not reach the tables twice.
#define IM_FEATURE_HANDLERS_CHAT(X) X(cmd_send_message, sendMessageWith<chatLogic>)
// The first column here is a number that the engine posts, not a handler name from the catalogue,
// so a macro written for the command handler lists does not fit these entries even though both
// take two arguments. Keep // comments out of the list: the backslashes join the lines before
// comments are removed, so such a comment after the first entry would swallow the two below it.
// The last entry has no backslash, or the next line would become part of the macro.
#define IM_OTHER_HANDLERS_CHAT(X)                          \
  X(other_msgGlobalSearch, msgGlobalSearchWith<chatLogic>) \
  X(other_msgDetailSearch, msgDetailSearchWith<chatLogic>) \
  X(other_msgImport, msgImportWith<chatLogic>)
// Entries are grouped by the operations a handler needs and not by what its name suggests, which
// is why a handler for buddy information stands beside the one for file lists; both are
// instantiated with chatLogic. The first column has to match the catalogue letter for letter,
// including the three d's in cmd_getBudddyinfo. Changing the spelling here alone would leave the
// entry naming a handler that the catalogue does not have.
#define IM_FEATURE_HANDLERS_FILES(X)             \
  X(cmd_getBudddyinfo, buddyInfoWith<chatLogic>) \
  X(cmd_getFileList, fileListWith<chatLogic>)
// This entry is keyed by the command number logic_cmd_getFileList, whereas the list above is keyed
// by the handler name cmd_getFileList. The two lead to different members: the host's command goes
// to fileListWith<chatLogic>, the engine's own post to groupFileListWith<chatLogic>. A change to
// one path therefore does not carry over to the other, and the entries must not be swapped or
// merged.
#define IM_INNER_HANDLERS_FILES(X) X(logic_cmd_getFileList, groupFileListWith<chatLogic>)

// The rows and handlers in the tables.
#define IM_LOGIC_PASS_ROWS(X)   \
  IM_PASS_ROWS_PROFILE(X)       \
  IM_PASS_ROWS_PROFILE_NAMES(X) \
  IM_PASS_ROWS_ACCOUNT(X)       \
  IM_PASS_ROWS_GROUP(X)         \
  IM_PASS_ROWS_GROUP_NAMES(X)   \
  IM_PASS_ROWS_CHAT(X)          \
  IM_PASS_ROWS_FILES(X)
// Hands the same X to each list in turn, so one macro argument yields five entries: one each for
// profile, group and chat, and two for files. Nothing is put between the entries, so X has to
// bring its own comma or semicolon. A new list has no effect on users of this macro until it is
// named here. The pass-through rows stay out because they have eleven columns and need a different
// X.
#define IM_LOGIC_FEATURE_CMD_HANDLERS(X) \
  IM_FEATURE_HANDLERS_PROFILE(X)         \
  IM_FEATURE_HANDLERS_GROUP(X)           \
  IM_FEATURE_HANDLERS_CHAT(X)            \
  IM_FEATURE_HANDLERS_FILES(X)
// Kept apart from the command handlers because its key is a posted number, so it is expanded with
// an X of its own. It now yields the three chat entries. Another feature's handlers for "other"
// would get their own list and be added here, which spares the code that expands this macro any
// change.
#define IM_LOGIC_FEATURE_OTHER_HANDLERS(X) IM_OTHER_HANDLERS_CHAT(X)
// The third kind of entry, with a command number as its key, and at present a single one. Merging
// it into the command handler macro would pass logic_cmd_getFileList where a catalogue handler
// name is expected.
#define IM_LOGIC_FEATURE_INNER_HANDLERS(X) IM_INNER_HANDLERS_FILES(X)

// One type per row: passRow_<handler>. The operation is called through a
// template, so a row compiles before its operation exists; only wiring it
// into the tables needs the operation.
#define IM_PASS_ROW_TYPE(handler_, cmd_, feature_, op_, args_, request_, response_, variant_, \
                         tag_, line_, step_)                                                  \
  struct passRow_##handler_ : passRowBase {                                                   \
    static constexpr unsigned short cmd = cmd_;                                               \
    using feature = feature_;                                                                 \
    using request = request_;                                                                 \
    using response = response_;                                                               \
    static constexpr passVariant variant = pass_##variant_;                                   \
    static constexpr passThen then = then_##step_;                                            \
    static constexpr const char* tag = tag_;                                                  \
    static constexpr const char* line = line_;                                                \
    static constexpr const char* name = #handler_;                                            \
    static constexpr bool zeroOk = zeroIsSuccess<feature_>();                                 \
    template <class F>                                                                        \
    static auto run(F& f, void* q, void* p) -> decltype(f.op_ args_) {                        \
      (void)q;                                                                                \
      (void)p;                                                                                \
      return f.op_ args_;                                                                     \
    }                                                                                         \
  };
// Makes one struct per row; a handler listed twice is a redefinition error. The parentheses around
// args keep it a single macro argument and then serve as the call's own: the cmd_getNoDisturbMode
// row turns run into f.getNoDisturbMode(nullptr, p). That row ignores q, hence the casts to void.
// The decltype return type passes on bool, a number or void unchanged, which the success rule
// depends on. Because f has the template type F, the operation is looked up only when run is
// instantiated. The row lists stay defined after the #undef, so tables can expand them again with
// another X.
IM_LOGIC_PASS_ROWS(IM_PASS_ROW_TYPE)
#undef IM_PASS_ROW_TYPE

}  // namespace imsdk

#endif

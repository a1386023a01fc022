// Server-parameter records: the parameter that InetMgr::sendRequst takes
// for each network command (the command is named beside each record). A
// record bundles the session ticket with the wire structures or plain values
// of one remote call, so that one untyped pointer carries the whole call.
// The file-transfer and peer-to-peer records of the network manager's own
// commands live here too.
//
// Plain structures: every member is value-initialised (numbers 0, flags
// false, texts and lists empty, wire structures in their default state), so
// a field that a caller forgets to set is never garbage on the wire. The
// caller fills `st` through SessionTicket's setters so both fields are marked
// present. A record lives on its caller's stack for one call.
#ifndef IMSDK_CMD_SERVERPARAMS_H
#define IMSDK_CMD_SERVERPARAMS_H

#include <string>
#include <vector>

#include "ap_types.h"
#include "common/imTypes.h"

// ---- Account, profile and settings ----

// net_cmd_verifyImageForLogin; carries no ticket
struct st_verifyImage_string {
  std::string user{};
  ::com::yox::im::ap::VerifyParam vp{};
};

// net_cmd_setMyself
struct st_setMyselfParam {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::service::UserBean ub{};
};

// net_cmd_getUser
struct st_getUserParam {
  ::com::yox::im::ap::SessionTicket st{};
  int64 userID{};
};

// net_cmd_updateOnlineState
struct st_updateOnlineState {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::ap::OnlineState os{};
};

// net_cmd_changePwd
struct st_changePwd {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::ap::RePwdParam rp{};
};

// net_cmd_iosSetOnlineType
struct st_iosSetOnlineType {
  ::com::yox::im::ap::SessionTicket st{};
  bool isCloudOnline{};
};

// net_cmd_qOnlineS
struct st_qOnlineS {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::ap::OnlineParam onlineParam{};
};

// net_cmd_reportErrorLog
struct st_reportErrorLog {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::ap::ErrorLogParam param{};
};

// net_cmd_setUserSetting; net_cmd_getUserSetting uses digits only
struct st_setUserSetting {
  ::com::yox::im::ap::SessionTicket st{};
  int32 digits{};
  int8 value{};
};

// net_cmd_setNoDisturbMode
struct st_setNoDisturbMode {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::service::NoDisturbMode noDisturbMode{};
};

// net_cmd_updateShareOption
struct st_updateShareOption {
  ::com::yox::im::ap::SessionTicket st{};
  std::vector<::com::yox::im::service::ShareOption> shareOptionList{};
};

// net_cmd_getShareOptions
struct st_getShareOptions {
  ::com::yox::im::ap::SessionTicket st{};
  int8 shareType{};
};

// net_cmd_setUserToTargetSwitch
struct st_setUserToTargetSwitch {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::service::UserToTargetSwitch userToTargetSwitch{};
};

// net_cmd_getUserToTargetSwitch
struct st_getUserToTargetSwitch {
  ::com::yox::im::ap::SessionTicket st{};
  int64 targetUserId{};
  int8 modeType{};
};

// net_cmd_setPersonDataSwitch
struct st_setPersonDataSwitch {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::service::PersonalDataSwitch personalDataSwitch{};
};

// net_cmd_getPersonDataSwitch
struct st_getPersonDataSwitch {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::ap::PersonDataSwitchParam param{};
};

// net_cmd_setPersonDefinition
struct st_setPersonDefinition {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::ap::PersonDefinitionParam param{};
};

// net_cmd_getPersonDefinition
struct st_getPersonDefinition {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::ap::PersonDefinitionParam param{};
};

// net_cmd_getUrlInfo
struct st_getUrlInfo {
  ::com::yox::im::ap::SessionTicket st{};
  std::string url{};
};

// net_cmd_faceTofaceJoin
struct st_faceToFaceJoin {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::ap::LBSParam param{};
};

// net_cmd_bindEmailOrPhoneNumber, each of the three binding steps
struct st_multiOpSTParam {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::ap::MultiOpSTParam cp{};
};

// net_cmd_queryExtendedField
struct st_enDParam {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::ap::EnDParam cp{};
};

// ---- Hidden accounts and black and white lists ----

// net_cmd_setHiddenAccountNew and net_cmd_deleteHiddenAccountNew
struct st_setHiddenAccountNew {
  ::com::yox::im::ap::SessionTicket st{};
  std::string pwd{};
  std::vector<int64> hiddenIDs{};
};

// net_cmd_verifyHiddenInfo
struct st_verifyHiddenInfo {
  ::com::yox::im::ap::SessionTicket st{};
  std::vector<::com::yox::im::ap::HiddenAccountInfo> hiddenAccountInfos{};
};

// net_cmd_resetHiddenPWD
struct st_resetHiddenPWD {
  ::com::yox::im::ap::SessionTicket st{};
  std::string oldpwd{};
  std::string newpwd{};
};

// net_cmd_addToBWlist
struct st_addToBWlist {
  ::com::yox::im::ap::SessionTicket st{};
  std::vector<int64> memList{};
  ::com::yox::im::ap::SettingList param{};
};

// net_cmd_removeFromBWlist
struct st_removeFromBWlist {
  ::com::yox::im::ap::SessionTicket st{};
  std::vector<int64> memList{};
  ::com::yox::im::ap::SettingList param{};
};

// ---- Buddies and contacts ----

// net_cmd_getBuddy
struct st_getBuddyParam {
  ::com::yox::im::ap::SessionTicket st{};
  int16 page{};
};

// net_cmd_OperateBuddy
struct st_operateBuddyParam {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::ap::OperateBuddyBean obb{};
};

// net_cmd_getMembersOnline; net_cmd_getBuddyOnline (ticket only) when members is empty
struct st_getMembersOnline {
  ::com::yox::im::ap::SessionTicket st{};
  std::vector<int64> members{};
};

// net_cmd_postContact
struct st_postContact {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::ap::ContactParam cp{};
};

// net_cmd_simpleSearchBuddy
struct st_simpleSearchBuddy {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::ap::SimpleSearchParam sep{};
};

// net_cmd_addBuddyRequest
struct st_addBuddyRequest {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::service::RequestBuddyBean buddyReqBean{};
};

// net_cmd_addBuddyResponse
struct st_addBuddyResponse {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::service::ResponseBuddyBean buddyRespBean{};
};

// net_cmd_buddyRespVerifyBoxForRead
struct st_buddyRespVerifyBoxForRead {
  ::com::yox::im::ap::SessionTicket st{};
  std::vector<int64> respVerifyboxIDList{};
};

// ---- Groups ----

// net_cmd_addGroup
struct st_addGroup {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::service::GroupInfo groupInfo{};
};

// net_cmd_updateGroupInfo
struct st_updateGroupInfo {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::service::GroupInfo group{};
};

// net_cmd_deleteGroup
struct st_deleteGroup {
  ::com::yox::im::ap::SessionTicket st{};
  int64 groupID{};
};

// net_cmd_activeGroup
struct st_activeGroup {
  ::com::yox::im::ap::SessionTicket st{};
  int64 groupID{};
};

// net_cmd_transferGroup
struct st_transferGroup {
  ::com::yox::im::ap::SessionTicket st{};
  int64 groupID{};
  int64 toUserID{};
};

// net_cmd_updateGroupSet
struct st_updateGroupSet {
  ::com::yox::im::ap::SessionTicket st{};
  int64 groupID{};
  ::com::yox::im::service::GroupSet gset{};
};

// net_cmd_getGroupSet
struct st_getGroupSet {
  ::com::yox::im::ap::SessionTicket st{};
  int64 groupID{};
};

// net_cmd_getGroupPages
struct st_getGroupPages {
  ::com::yox::im::ap::SessionTicket st{};
  int64 groupID{};
};

// net_cmd_getGroupMembers
struct st_getGroupMembers {
  ::com::yox::im::ap::SessionTicket st{};
  int64 groupID{};
  int16 page{};
};

// net_cmd_updateGroupMemberInfo
struct st_updateGroupMemberInfo {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::service::GroupMemberInfo groupMemberInfo{};
};

// net_cmd_removeGroupMembers
struct st_removeGroupMembers {
  ::com::yox::im::ap::SessionTicket st{};
  int64 groupID{};
  std::vector<int64> removeGroupMembers{};
};

// net_cmd_quitGroup
struct st_quitGroup {
  ::com::yox::im::ap::SessionTicket st{};
  int64 groupID{};
};

// net_cmd_setShieldGroupMessage
struct st_setShieldGroupMessage {
  ::com::yox::im::ap::SessionTicket st{};
  int64 groupID{};
  ::com::yox::im::ap::GroupShieldInfo gsi{};
};

// net_cmd_groupInviteRequest
struct st_groupInviteRequest {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::ap::GroupInviteRequestBean groupRequest{};
};

// net_cmd_groupVerifyRequest
struct st_groupVerifyRequest {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::ap::GroupVerifyRequestBean groupRequest{};
};

// net_cmd_groupInviteResponse
struct st_groupInviteResponse {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::ap::GroupResponseBean groupResponse{};
};

// net_cmd_groupVerifyResponse
struct st_groupVerifyResponse {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::ap::GroupResponseBean groupResponse{};
};

// net_cmd_groupResponseForRead
struct st_groupResponseForRead {
  ::com::yox::im::ap::SessionTicket st{};
  std::vector<int64> respIDs{};
};

// net_cmd_getGroupRequestForUserID
struct st_getGroupRequestForUserID {
  ::com::yox::im::ap::SessionTicket st{};
  int8 reqType{};
};

// net_cmd_deleteGroupFile; groupFile is the file's id
struct st_deleteGroupFile {
  ::com::yox::im::ap::SessionTicket st{};
  int64 groupID{};
  int64 groupFile{};
};

// net_cmd_getGroupFiles
struct st_getGroupFiles {
  ::com::yox::im::ap::SessionTicket st{};
  int64 groupID{};
  int16 page{};
};

// net_cmd_getAllGroupFilePagesTimestamp
struct st_getAllGroupFilePagesTimestamp {
  ::com::yox::im::ap::SessionTicket st{};
  int64 groupID{};
};

// net_cmd_editUserGroupImage
struct st_editUserGroupImage {
  ::com::yox::im::ap::SessionTicket st{};
  int64 groupID{};
  std::string userBackgroundURL{};
};

// net_cmd_getUserGroupImage
struct st_getUserGroupImage {
  ::com::yox::im::ap::SessionTicket st{};
  int64 groupID{};
};

// ---- Messages ----

// net_cmd_sendMessage
struct st_sendMessage {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::service::MessageBean mb{};
};

// net_cmd_setMessageForRead; read up to messageID
struct st_setMessageForRead {
  ::com::yox::im::ap::SessionTicket st{};
  int64 targetID{};
  int64 messageID{};
};

// net_cmd_getAllMessageCursors2
struct st_getAllMessageCursors2 {
  ::com::yox::im::ap::SessionTicket st{};
  std::vector<int64> groupids{};
};

// net_cmd_getMessages; size travels as i16
struct st_getMessages {
  ::com::yox::im::ap::SessionTicket st{};
  int64 targetID{};
  int64 messageID{};
  int64 size{};
};

// net_cmd_deleteDelayMsg
struct st_deleteDelayMsg {
  ::com::yox::im::ap::SessionTicket st{};
  int64 messageID{};
};

// net_cmd_updateDelayMsg
struct st_updateDelayMsg {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::service::MessageStorageBean mb{};
};

// net_cmd_setLimitHistoryMessage
struct st_setLimitHistoryMessage {
  ::com::yox::im::ap::SessionTicket st{};
  int64 targetID{};
};

// ---- Applications, emoticons and enterprise servers ----

// net_cmd_getAppInfo
struct st_getAppInfo {
  ::com::yox::im::ap::SessionTicket st{};
  int64 appID{};
};

// net_cmd_getEnterpriseImages
struct st_getEnterpriseImages {
  ::com::yox::im::ap::SessionTicket st{};
  std::vector<int64> orgids{};
};

// net_cmd_marketApplication: market query, add/delete, installed list
struct st_pltFParam {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::ap::PltFParam cp{};
};

// net_cmd_emoticon, the four emoticon operations
struct st_EmotParam {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::ap::EmotParam cp{};
};

// ---- File transfer (net_upload_file, net_download_file, net_cancle_file) ----

// One file of an upload. The older core's has no targetID.
struct st_sendFileinfo {
  int8 bProgress{};  // nonzero: report progress for this file
  int32 fileSign{};  // the host's mark, returned with the progress
#ifndef IM_LEGACY
  int64 targetID{};  // the conversation's target
#endif
  std::string localPath{};  // path of the file to send (its name names the form's file)
  // The open file to send: its caller opened and checked it (ownerOnly)
  // and keeps it open while the upload runs; it is read, never its name.
  // -1: none (the upload of this file fails).
  int fd{-1};
};

// Parameter of net_upload_file. The older core's has no peer-to-peer flag.
struct st_sendFilesParam {
  const char* pType{};    // service type: "photoimage", "prichatimg" or "grochatimg"
  int64 localID{};        // correlation number of the host's request
  std::string strAddr{};  // address of the file server receiving the upload
  int64 targetID{};       // the conversation's target
#ifndef IM_LEGACY
  bool isP2P{};  // transfer between peers instead of the file server
#endif
  std::vector<st_sendFileinfo> _vt{};
  uint16_t hostCmd{};  // the host command the upload runs for (a cancel names it); 0: none
  uint32_t session{};  // the login session it was made in; 0: bound to none
};

// Result of net_upload_file: the file server's answers, one per file.
struct st_sendFilesResult {
  int32 code{};
  std::vector<std::string> retVt{};
};

// Parameter of net_download_file. The older core's has neither a task
// number, nor a peer-to-peer flag, nor an expected size.
struct st_recvFileParam {
  int64 localID{};   // correlation number of the host's request
  int8 bProgress{};  // nonzero: report progress
  int32 sign{};      // the host's mark of this download
#ifndef IM_LEGACY
  int64 taskID{};  // number of the transfer task
#endif
  std::string localPath{};   // where to store the file
  std::string remotePath{};  // the file's address on the file server
#ifndef IM_LEGACY
  bool bisP2P{};  // transfer between peers
  // The file's size as its description names it; a larger body fails the
  // download. 0: not known (the download's ceiling applies).
  int64 expectedSize{};
#endif
  uint16_t hostCmd{};  // the host command the download runs for (a cancel names it); 0: none
  uint32_t session{};  // the login session it was made in; 0: bound to none
  // The folder the file lands in, walked to and checked by the caller
  // (ownerOnly::openFolderOf), which keeps it open while the download runs;
  // the file takes the last component of localPath there. -1: none (the
  // download fails before any traffic).
  int folderFd{-1};
};

// Result of net_download_file.
struct st_recvFileResult {
  int32 code{};
  std::string what{};
};

// What net_cancle_file does to the transfer of one host command.
enum enFileStep : uint8_t {
  file_cancel = 0,    // cancel it: running, or as it starts
  file_announce = 1,  // its command was taken on: a cancel from now on is its
  file_forget = 2,    // its command was answered without it
};

// Parameter of net_cancle_file: one transfer (bUp, localID, hostCmd) and
// what befalls it, or, when liveSession is set, every transfer made in
// another login session (a session ended).
struct st_fileCancle {
  bool bUp{};              // the transfer is an upload
  int64 localID{};         // correlation number of that transfer
  uint16_t hostCmd{};      // the host command it runs for; 0: any of its direction
  uint32_t liveSession{};  // nonzero: end the transfers of every session but this one
  uint8_t step{file_cancel};
  uint32_t session{};  // file_announce: the login session its command was made in
};

// ---- Peer-to-peer (answered with err_sdk_notHasp2p; declared for the records' users) ----

// One peer of st_p2pUsers.
struct st_netp2pUser {
  int64 userid{};
  int8 flag{};
};

// Result of net_cmd_getP2pUsers, which takes no parameter record.
struct st_p2pUsers {
  int32 code{};
  std::vector<st_netp2pUser> _vt{};
};

// Payload of the notification net_notify_p2pUserStatuschg.
struct st_netp2pUserStatusChg {
  int64 userID{};
  int8 device{};
  int8 status{};
};

// A peer-to-peer transfer error: answers the download (bDown) or upload
// command of localID with errCode.
struct st_p2pError {
  int64 localID{};
  int32 errCode{};
  bool bDown{};
};

#endif

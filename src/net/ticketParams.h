// Ticket records: the request records of the network commands whose call
// takes the session ticket and further arguments that no server-parameter
// record (cmd/serverParams.h) bundles. Each begins with the ticket `st`,
// followed by the call's arguments in the order the remote method takes
// them; the command is named beside each record. Every member is
// value-initialised, as in the server-parameter records.
#ifndef IMSDK_NET_TICKETPARAMS_H
#define IMSDK_NET_TICKETPARAMS_H

#include <map>
#include <string>
#include <vector>

#include "ap_types.h"
#include "common/imTypes.h"

// net_cmd_verifyImage
struct st_verifyImage {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::ap::VerifyParam param{};
};

// net_cmd_buddyReqVerifyBoxForRead
struct st_buddyReqVerifyBoxForRead {
  ::com::yox::im::ap::SessionTicket st{};
  std::vector<::com::yox::im::service::ReqVerifyParam> reqVerifyboxIDList{};
};

// net_cmd_transferMessage
struct st_transferMessage {
  ::com::yox::im::ap::SessionTicket st{};
  int8 type{};
  ::com::yox::im::service::MessageBean mb{};
};

// net_cmd_getGroupInfo
struct st_getGroupInfo {
  ::com::yox::im::ap::SessionTicket st{};
  int64 groupID{};
};

// net_cmd_getGroupMemberInfo
struct st_getGroupMemberInfo {
  ::com::yox::im::ap::SessionTicket st{};
  int64 groupID{};
  int64 targetID{};
};

// net_cmd_groupRequestForRead
struct st_groupRequestForRead {
  ::com::yox::im::ap::SessionTicket st{};
  std::vector<int64> inviteIDs{};
  std::map<int64, std::vector<int64>> verifyIDs{};
};

// net_cmd_getVisibleOrgUsers
struct st_getVisibleOrgUsers {
  ::com::yox::im::ap::SessionTicket st{};
  int64 enterpriseID{};
  int64 orgID{};
};

// net_cmd_queryEnterpriseUserlist
struct st_queryEnterpriseUserlist {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::service::EnterpriseUserQueryParam queryParam{};
};

// net_cmd_getEntOrgsTimestamp and net_cmd_getEntApp
struct st_enterpriseID {
  ::com::yox::im::ap::SessionTicket st{};
  int64 enterpriseID{};
};

// net_cmd_pushMsgToApp
struct st_pushMsgToApp {
  ::com::yox::im::ap::SessionTicket st{};
  int64 appid{};
  std::string body{};
};

// net_cmd_operPushMsg
struct st_operPushMsg {
  ::com::yox::im::ap::SessionTicket st{};
  std::string servicetype{};
  ::com::yox::im::service::PushMsgBean msg{};
};

// net_cmd_getPushMsgCursor
struct st_getPushMsgCursor {
  ::com::yox::im::ap::SessionTicket st{};
  std::string servicetype{};
  ::com::yox::im::ap::QueryPushCursorBean havBean{};
};

// net_cmd_getPushMsgs
struct st_getPushMsgs {
  ::com::yox::im::ap::SessionTicket st{};
  std::string servicetype{};
  ::com::yox::im::service::GetPushMsgsBean getPushMsgsBean{};
};

// net_cmd_updatePushMsgCursor
struct st_updatePushMsgCursor {
  ::com::yox::im::ap::SessionTicket st{};
  std::string servicetype{};
  ::com::yox::im::ap::UpdatePushCursorBean updateCursor{};
};

// net_cmd_getNotifyMsgSize: the session, its ticket text and the
// notification cursor; the result is a 64-bit count.
struct st_getNotifyMsgSize {
  int64 sessionID{};
  std::string ticket{};
  int64 notifyID{};
};

// net_cmd_viewBurnMessage
struct st_viewBurnMessage {
  ::com::yox::im::ap::SessionTicket st{};
  int64 targetID{};
  int64 messageID{};
};

// net_cmd_reportPluginStatus
struct st_reportPluginStatus {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::ap::PluginParam param{};
};

// net_cmd_setupReceiveNotice and net_cmd_getIosReceiveNoticeSettings
struct st_receiveNotice {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::ap::IosNoticeInfo info{};
};

// net_cmd_setIosDeviceToken
struct st_setIosDeviceToken {
  ::com::yox::im::ap::SessionTicket st{};
  std::string token{};
};

// net_cmd_addGroupMember and net_cmd_inviteAddGroupMembers
struct st_addGroupMember {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::ap::AddGroupMemberInfo addGroupMemberBean{};
};

// net_cmd_authenticationUserInfo
struct st_authenticationUserInfo {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::ap::AuthenticationParam param{};
};

// net_cmd_authenticationVerifyMessage
struct st_authenticationVerifyMessage {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::ap::AuthenticationServerCode aCode{};
};

// net_cmd_userAccountOperation
struct st_userAccountOperation {
  ::com::yox::im::ap::SessionTicket st{};
  ::com::yox::im::ap::UserAccountOperate op{};
};

// net_cmd_batchDeleteGroupFile
struct st_batchDeleteGroupFile {
  ::com::yox::im::ap::SessionTicket st{};
  int64 groupID{};
  std::vector<int64> groupFiles{};
};

// net_cmd_setIosNotReadMsgCount
struct st_setIosNotReadMsgCount {
  ::com::yox::im::ap::SessionTicket st{};
  int32 count{};
};

// net_cmd_setOutsideGroupNoticeForRead
struct st_setOutsideGroupNoticeForRead {
  ::com::yox::im::ap::SessionTicket st{};
  std::vector<int64> noticeIDs{};
};

#endif

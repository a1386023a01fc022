// The remote-call table: one row per routed network command, in command
// order, and the calls that do more than pass the request's members on.
// Rows wrapped in reading() are the calls that only read: the network
// manager may send them again when their answer did not come.
#include "net/reqCallTable.h"

#include <algorithm>
#include <iterator>

#include "cmd/serverParams.h"
#include "net/netCmd.h"
#include "net/ticketParams.h"

namespace imsdk {

namespace {

using C = com::yox::im::ap::APServiceClient;
namespace ap = com::yox::im::ap;
using rh = rowHandling;

// Sign-in: its trace line comes between the open and the call.
void loginCall(C& c, void* request, void* result, const rowLog& log) {
  // Writing this line here puts it right before the remote call, and it stays in the log even when
  // login_im throws. The row itself carries the plain name "on_login" for its trace, so the digit
  // tells the two apart.
  log.trace("on_login1");
  // The void pointers carry no type, so nothing checks these casts: whoever sends net_cmd_login
  // has to supply a LoginParam and a LoginResult. As is usual for Thrift's generated clients, the
  // struct answer is filled in through the first reference argument. The result type has to stay
  // the same as in the row's codeFn<ap::LoginResult>, because both read the same memory.
  c.login_im(*static_cast<ap::LoginResult*>(result),
             *static_cast<const ap::LoginParam*>(request));
}

// Takes st and mb out of one request struct, because a row's call receives a single request
// pointer while the remote method wants separate arguments. The rows made with row<> name such
// members as template arguments instead, as transferMessage does with st, type and mb; this call
// is written by hand so that it can add its own trace line.
void sendMessageCall(C& c, void* request, void* result, const rowLog& log) {
  log.trace("on_sendMessage1");
  // A const reference, so the message body is not copied and the caller's request stays unchanged.
  // The struct therefore has to live until the call returns, which holds as long as the caller
  // keeps it while the row runs.
  const auto& req = *static_cast<const st_sendMessage*>(request);
  // The row for this call is not wrapped in reading(), which keeps it out of the calls that may be
  // sent again when no answer came: a repeat could post the same message twice. The cast has to
  // agree with codeFn<ap::SendMessageResult> in that row.
  c.sendMessage(*static_cast<ap::SendMessageResult*>(result), req.st, req.mb);
}

// Brackets the remote call with two trace lines. An exception from the call passes straight
// through, since nothing here catches it, so a log that holds the first line without the second
// belongs to a call that failed or is still waiting for its answer.
void visibleOrgUsersCall(C& c, void* request, void* result, const rowLog& log) {
  const auto& req = *static_cast<const st_getVisibleOrgUsers*>(request);
  // The id is converted to long long because %lld expects exactly that type in a variable argument
  // list; on platforms where a 64-bit integer is a plain long, passing it unconverted would not
  // match the format. For orgID 12 the text ends in "orgid = 12".
  log.trace("on_getVisibleOrgUsers1 orgid = %lld", static_cast<long long>(req.orgID));
  // The arguments go by position, so their order has to follow the generated method: the ticket
  // member st, then the enterprise, then the organisation within it. The result is filled in place
  // and has to be the OrgUserAndChildNodes that the row's codeFn names.
  c.get_visible_org_users(*static_cast<ap::OrgUserAndChildNodes*>(result), req.st,
                          req.enterpriseID, req.orgID);
  // Reached when the call has returned normally. It says that an answer was read, not that the
  // server accepted the request: the result's code is not looked at here but is left to whoever
  // uses the row's code function.
  log.trace("on_getVisibleOrgUsers2");
}

// The count lands in the 64-bit result itself.
void notifyMsgSizeCall(C& c, void* request, void* result, const rowLog&) {
  // This request carries sessionID and ticket as members of its own, where most other requests
  // hold them together in st. The answer is a bare number, so result must point to a full int64: a
  // 32-bit variable would be overrun by the eight-byte store. A number has no code field either,
  // which is why the row passes nullptr for its code function and has a handling of its own,
  // rh::notifySize.
  const auto& req = *static_cast<const st_getNotifyMsgSize*>(request);
  *static_cast<int64*>(result) = c.getNotifyMsgSize(req.sessionID, req.ticket, req.notifyID);
}

// An empty list clears the whole black list.
void removeFromBWlistCall(C& c, void* request, void* result, const rowLog&) {
  // One command stands for two remote methods, and the length of memList picks between them. With
  // two members in the list, batch_remove_list gets param and both members; with none,
  // clearBlacklist runs. A caller that builds the list by filtering has to test for an empty
  // outcome itself and then not send the command, or every entry is removed.
  const auto& req = *static_cast<const st_removeFromBWlist*>(request);
  // Both branches fill the same CommonDataResult, so the row can name a single result type in its
  // codeFn, and the caller reads the outcome the same way whichever method ran.
  auto& res = *static_cast<ap::CommonDataResult*>(result);
  if (req.memList.empty()) {
    // Only st is sent: req.param plays no part in this branch, whatever it holds. The
    // net_cmd_clearBlacklist row reaches the same remote method directly, so a change in how
    // clearing behaves concerns both commands.
    c.clearBlacklist(res, req.st);
  } else {
    // Reached with at least one member, so the server is not asked to remove an empty batch. The
    // row is not wrapped in reading(), since either branch changes what the server stores.
    c.batch_remove_list(res, req.st, req.param, req.memList);
  }
}

// Builds the rows that row<> does not cover: those with a hand-written call and those without any.
// Either function pointer may be null. The two rh::noMethod rows, getRecommendContact and
// reportErrorLog, pass no invoke, and getNotifyMsgSize passes no code, so whoever uses a row has
// to look at its handling or test the pointer before calling through it. It is constexpr because
// kRows is a compile-time constant.
constexpr callRow special(unsigned short cmd, const char* trace, const char* tag,
                          rowHandling how, void (*invoke)(C&, void*, void*, const rowLog&),
                          int32_t& (*code)(void*)) {
  // The values are matched to callRow's fields by position. trace and tag are both const char*, so
  // swapping them would compile and merely put the wrong text in the log. The closing false is the
  // starting value for a row that is not marked as reading; the two special rows that do only
  // read, getVisibleOrgUsers and getNotifyMsgSize, are passed through reading() afterwards.
  return callRow{cmd, trace, tag, how, invoke, code, false};
}

// Gives the address of the codeOf function for one result type, so that a special row can reach
// the code inside a result it knows only as void*. It yields a reference, so the code can be set
// as well as read. Result has to be the type to which the row's invoke casts; the compiler cannot
// notice a mismatch, because both sides see an untyped pointer.
template <class Result>
constexpr int32_t& (*codeFn)(void*) = &callTemplate::codeOf<Result>;

// A new row goes where its command's number belongs, not where its name would sort. The request
// struct has to be the one whose members the row lists, even when another command shares it:
// getUserSetting takes st_setUserSetting and sends just st and digits. Use reading() only for a
// call that can be repeated without changing anything on the server. Some trace names differ from
// their command, as "on_querymarketEmoticon" does for net_cmd_emoticon, so a log search by command
// name misses them.
constexpr callRow kRows[] = {
    special(net_cmd_login, "on_login", "auth", rh::login, &loginCall, codeFn<ap::LoginResult>),
    row<&C::logout>(net_cmd_logout, "on_logout", "auth", rh::logout),
    reading(row<&C::getAllTimeStamp>(net_cmd_getAllTimeStamp, "on_getAllTimeStamp",
                                     "timestamp", rh::D)),
    reading(row<&C::getMyself>(net_cmd_getMyself, "on_getMyself", "user", rh::D)),
    row<&C::setMyself, &st_setMyselfParam::st, &st_setMyselfParam::ub>(
        net_cmd_setMyself, "on_setMyself", "user", rh::D),
    reading(row<&C::getBuddy, &st_getBuddyParam::st, &st_getBuddyParam::page>(
        net_cmd_getBuddy, "on_getBuddy", "buddy", rh::D)),
    reading(row<&C::getUser, &st_getUserParam::st, &st_getUserParam::userID>(
        net_cmd_getUser, "on_getUser", "user", rh::D)),
    row<&C::OperateBuddy, &st_operateBuddyParam::st, &st_operateBuddyParam::obb>(
        net_cmd_OperateBuddy, "on_OperateBuddy", "buddy", rh::D),
    reading(
        row<&C::getBuddyOnline>(net_cmd_getBuddyOnline, "on_getBuddyOnline", "buddy", rh::D)),
    row<&C::updateOnlineState, &st_updateOnlineState::st, &st_updateOnlineState::os>(
        net_cmd_updateOnlineState, "on_updateOnlineState", "user", rh::keepOnTransport),
    row<&C::verifyImage, &st_verifyImage::st, &st_verifyImage::param>(
        net_cmd_verifyImage, "on_verifyImage", "auth"),
    row<&C::verifyImageForLogin_im, &st_verifyImage_string::user, &st_verifyImage_string::vp>(
        net_cmd_verifyImageForLogin, "on_verifyImageForLogin", "auth"),
    row<&C::postContact, &st_postContact::st, &st_postContact::cp>(net_cmd_postContact,
                                                                   "on_postContact", "user"),
    special(net_cmd_getRecommendContact, "on_getRecommendContact", "buddy", rh::noMethod,
            nullptr, codeFn<ap::CommonDataResult>),
    row<&C::regiestry1>(net_cmd_regiestry1, "on_regiestry1", "auth"),
    row<&C::regiestry2>(net_cmd_regiestry2, "on_regiestry2", "auth"),
    row<&C::regiestry3>(net_cmd_regiestry3, "on_regiestry3", "auth"),
    row<&C::resetPwd1>(net_cmd_resetPwd1, "on_resetPwd1", "auth"),
    row<&C::resetPwd2>(net_cmd_resetPwd2, "on_resetPwd2", "auth"),
    row<&C::resetPwd3>(net_cmd_resetPwd3, "on_resetPwd3", "auth"),
    row<&C::changePwd, &st_changePwd::st, &st_changePwd::rp>(net_cmd_changePwd, "on_changePwd",
                                                             "auth"),
    reading(row<&C::simpleSearchBuddy, &st_simpleSearchBuddy::st, &st_simpleSearchBuddy::sep>(
        net_cmd_simpleSearchBuddy, "on_simpleSearchBuddy", "buddy")),
    row<&C::addBuddyRequest, &st_addBuddyRequest::st, &st_addBuddyRequest::buddyReqBean>(
        net_cmd_addBuddyRequest, "on_addBuddyRequest", "buddy"),
    row<&C::addBuddyResponse, &st_addBuddyResponse::st, &st_addBuddyResponse::buddyRespBean>(
        net_cmd_addBuddyResponse, "on_addBuddyResponse", "buddy"),
    reading(row<&C::getBuddyReqVerifyBox>(net_cmd_getBuddyReqVerifyBox,
                                          "on_getBuddyReqVerifyBox", "buddy")),
    reading(row<&C::getBuddyRespVerifyBox>(net_cmd_getBuddyRespVerifyBox,
                                           "on_getBuddyRespVerifyBox", "buddy")),
    row<&C::buddyRespVerifyBoxForRead, &st_buddyRespVerifyBoxForRead::st,
        &st_buddyRespVerifyBoxForRead::respVerifyboxIDList>(
        net_cmd_buddyRespVerifyBoxForRead, "on_buddyRespVerifyBoxForRead", "buddy"),
    row<&C::buddyReqVerifyBoxForRead, &st_buddyReqVerifyBoxForRead::st,
        &st_buddyReqVerifyBoxForRead::reqVerifyboxIDList>(
        net_cmd_buddyReqVerifyBoxForRead, "on_buddyReqVerifyBoxForRead", "buddy"),
    special(net_cmd_sendMessage, "on_sendMessage", "chat", rh::chat, &sendMessageCall,
            codeFn<ap::SendMessageResult>),
    row<&C::transferMessage, &st_transferMessage::st, &st_transferMessage::type,
        &st_transferMessage::mb>(net_cmd_transferMessage, "on_transferMessage", "chat"),
    row<&C::setMessageForRead, &st_setMessageForRead::st, &st_setMessageForRead::targetID,
        &st_setMessageForRead::messageID>(net_cmd_setMessageForRead, "on_setMessageForRead",
                                          "chat"),
    reading(row<&C::getAllMessageCursors2, &st_getAllMessageCursors2::st,
                &st_getAllMessageCursors2::groupids>(net_cmd_getAllMessageCursors2,
                                                     "on_getAllMessageCursors2", "chat")),
    reading(row<&C::getMessages, &st_getMessages::st, &st_getMessages::targetID,
                &st_getMessages::messageID, &st_getMessages::size>(net_cmd_getMessages,
                                                                   "on_getMessages", "chat")),
    reading(row<&C::getGroups>(net_cmd_getGroups, "on_getGroups", "group")),
    reading(row<&C::canCreateGroupNum>(net_cmd_canCreateGroupNum, "on_canCreateGroupNum",
                                       "group")),
    row<&C::addGroup, &st_addGroup::st, &st_addGroup::groupInfo>(net_cmd_addGroup,
                                                                 "on_addGroup", "group"),
    row<&C::updateGroupInfo, &st_updateGroupInfo::st, &st_updateGroupInfo::group>(
        net_cmd_updateGroupInfo, "on_updateGroupInfo", "group"),
    row<&C::deleteGroup, &st_deleteGroup::st, &st_deleteGroup::groupID>(
        net_cmd_deleteGroup, "on_deleteGroup", "group"),
    reading(row<&C::getGroupInfo, &st_getGroupInfo::st, &st_getGroupInfo::groupID>(
        net_cmd_getGroupInfo, "on_getGroupInfo", "group")),
    row<&C::activeGroup, &st_activeGroup::st, &st_activeGroup::groupID>(
        net_cmd_activeGroup, "on_activeGroup", "group"),
    row<&C::transferGroup, &st_transferGroup::st, &st_transferGroup::groupID,
        &st_transferGroup::toUserID>(net_cmd_transferGroup, "on_transferGroup", "group"),
    row<&C::updateGroupSet, &st_updateGroupSet::st, &st_updateGroupSet::groupID,
        &st_updateGroupSet::gset>(net_cmd_updateGroupSet, "on_updateGroupSet", "group"),
    reading(row<&C::getGroupSet, &st_getGroupSet::st, &st_getGroupSet::groupID>(
        net_cmd_getGroupSet, "on_getGroupSet", "group")),
    reading(row<&C::getGroupPages, &st_getGroupPages::st, &st_getGroupPages::groupID>(
        net_cmd_getGroupPages, "on_getGroupPages", "group")),
    reading(row<&C::getGroupMembers, &st_getGroupMembers::st, &st_getGroupMembers::groupID,
                &st_getGroupMembers::page>(net_cmd_getGroupMembers, "on_getGroupMembers",
                                           "group")),
    reading(row<&C::getGroupMemberInfo, &st_getGroupMemberInfo::st,
                &st_getGroupMemberInfo::groupID, &st_getGroupMemberInfo::targetID>(
        net_cmd_getGroupMemberInfo, "on_getGroupMemberInfo", "group")),
    row<&C::updateGroupMemberInfo, &st_updateGroupMemberInfo::st,
        &st_updateGroupMemberInfo::groupMemberInfo>(net_cmd_updateGroupMemberInfo,
                                                    "on_updateGroupMemberInfo", "group"),
    row<&C::removeGroupMembers, &st_removeGroupMembers::st, &st_removeGroupMembers::groupID,
        &st_removeGroupMembers::removeGroupMembers>(net_cmd_removeGroupMembers,
                                                    "on_removeGroupMembers", "group"),
    row<&C::quitGroup, &st_quitGroup::st, &st_quitGroup::groupID>(net_cmd_quitGroup,
                                                                  "on_quitGroup", "group"),
    row<&C::setShieldGroupMessage, &st_setShieldGroupMessage::st,
        &st_setShieldGroupMessage::groupID, &st_setShieldGroupMessage::gsi>(
        net_cmd_setShieldGroupMessage, "on_setShieldGroupMessage", "group"),
    row<&C::groupInviteRequest, &st_groupInviteRequest::st,
        &st_groupInviteRequest::groupRequest>(net_cmd_groupInviteRequest,
                                              "on_groupInviteRequest", "group"),
    row<&C::groupVerifyRequest, &st_groupVerifyRequest::st,
        &st_groupVerifyRequest::groupRequest>(net_cmd_groupVerifyRequest,
                                              "on_groupVerifyRequest", "group"),
    row<&C::groupInviteResponse, &st_groupInviteResponse::st,
        &st_groupInviteResponse::groupResponse>(net_cmd_groupInviteResponse,
                                                "on_groupInviteResponse", "group"),
    row<&C::groupVerifyResponse, &st_groupVerifyResponse::st,
        &st_groupVerifyResponse::groupResponse>(net_cmd_groupVerifyResponse,
                                                "on_groupVerifyResponse", "group"),
    row<&C::groupResponseForRead, &st_groupResponseForRead::st,
        &st_groupResponseForRead::respIDs>(net_cmd_groupResponseForRead,
                                           "on_groupResponseForRead", "group"),
    row<&C::groupRequestForRead, &st_groupRequestForRead::st,
        &st_groupRequestForRead::inviteIDs, &st_groupRequestForRead::verifyIDs>(
        net_cmd_groupRequestForRead, "on_groupRequestForRead", "group"),
    reading(row<&C::getGroupRequestForUserID, &st_getGroupRequestForUserID::st,
                &st_getGroupRequestForUserID::reqType>(
        net_cmd_getGroupRequestForUserID, "on_getGroupRequestForUserID", "group")),
    reading(row<&C::getGroupResponseForUserID>(net_cmd_getGroupResponseForUserID,
                                               "on_getGroupResponseForUserID", "group")),
    reading(row<&C::getEnterpriseListByUser>(net_cmd_getEnterpriseListByUser,
                                             "on_getEnterpriseListByUser", "ent")),
    reading(special(net_cmd_getVisibleOrgUsers, "on_getVisibleOrgUsers", "ent", rh::standard,
                    &visibleOrgUsersCall, codeFn<ap::OrgUserAndChildNodes>)),
    reading(row<&C::query_enterprise_userlist, &st_queryEnterpriseUserlist::st,
                &st_queryEnterpriseUserlist::queryParam>(net_cmd_queryEnterpriseUserlist,
                                                         "on_queryEnterpriseUserlist", "ent")),
    reading(row<&C::getEntOrgsTimestamp, &st_enterpriseID::st, &st_enterpriseID::enterpriseID>(
        net_cmd_getEntOrgsTimestamp, "on_getEntOrgsTimestamp", "ent")),
    reading(row<&C::getEntApp, &st_enterpriseID::st, &st_enterpriseID::enterpriseID>(
        net_cmd_getEntApp, "on_getEntApp", "app")),
    reading(row<&C::getAppInfo, &st_getAppInfo::st, &st_getAppInfo::appID>(
        net_cmd_getAppInfo, "on_getAppInfo", "app")),
    row<&C::pushMsgToApp, &st_pushMsgToApp::st, &st_pushMsgToApp::appid,
        &st_pushMsgToApp::body>(net_cmd_pushMsgToApp, "on_pushMsgToApp", "app"),
    row<&C::operPushMsg, &st_operPushMsg::st, &st_operPushMsg::servicetype,
        &st_operPushMsg::msg>(net_cmd_operPushMsg, "on_operPushMsg", "chat"),
    reading(row<&C::getPushMsgCursor, &st_getPushMsgCursor::st,
                &st_getPushMsgCursor::servicetype, &st_getPushMsgCursor::havBean>(
        net_cmd_getPushMsgCursor, "on_getPushMsgCursor", "chat")),
    reading(
        row<&C::getPushMsgs, &st_getPushMsgs::st, &st_getPushMsgs::servicetype,
            &st_getPushMsgs::getPushMsgsBean>(net_cmd_getPushMsgs, "on_getPushMsgs", "chat")),
    row<&C::updatePushMsgCursor, &st_updatePushMsgCursor::st,
        &st_updatePushMsgCursor::servicetype, &st_updatePushMsgCursor::updateCursor>(
        net_cmd_updatePushMsgCursor, "on_updatePushMsgCursor", "chat"),
    reading(
        row<&C::getHaveNewOfNews>(net_cmd_getHaveNewOfNews, "on_getHaveNewOfNews", "other")),
    reading(row<&C::getClientKey>(net_cmd_getClientKey, "on_getClientKey", "auth")),
    reading(row<&C::getMembersOnline, &st_getMembersOnline::st, &st_getMembersOnline::members>(
        net_cmd_getMembersOnline, "on_getMembersOnline", "buddy")),
    reading(special(net_cmd_getNotifyMsgSize, "on_getNotifyMsgSize", "chat", rh::notifySize,
                    &notifyMsgSizeCall, nullptr)),
    row<&C::viewBurnMessage, &st_viewBurnMessage::st, &st_viewBurnMessage::targetID,
        &st_viewBurnMessage::messageID>(net_cmd_viewBurnMessage, "on_viewBurnMessage", "chat"),
    row<&C::reportPluginStatus, &st_reportPluginStatus::st, &st_reportPluginStatus::param>(
        net_cmd_reportPluginStatus, "on_reportPluginStatus", "other"),
    row<&C::setupReceiveNotice, &st_receiveNotice::st, &st_receiveNotice::info>(
        net_cmd_setupReceiveNotice, "on_setupReceiveNotice", "other"),
    reading(
        row<&C::getIosReceiveNoticeSettings, &st_receiveNotice::st, &st_receiveNotice::info>(
            net_cmd_getIosReceiveNoticeSettings, "on_getIosReceiveNoticeSettings", "other")),
    row<&C::setHiddenAccountNew, &st_setHiddenAccountNew::st, &st_setHiddenAccountNew::pwd,
        &st_setHiddenAccountNew::hiddenIDs>(net_cmd_setHiddenAccountNew,
                                            "on_setHiddenAccountNew", "buddy"),
    row<&C::deleteHiddenAccountNew, &st_setHiddenAccountNew::st, &st_setHiddenAccountNew::pwd,
        &st_setHiddenAccountNew::hiddenIDs>(net_cmd_deleteHiddenAccountNew,
                                            "on_deleteHiddenAccountNew", "buddy"),
    reading(row<&C::getHiddenAccountNew>(net_cmd_getHiddenAccountNew, "on_getHiddenAccountNew",
                                         "buddy")),
    row<&C::verifyHiddenInfo, &st_verifyHiddenInfo::st,
        &st_verifyHiddenInfo::hiddenAccountInfos>(net_cmd_verifyHiddenInfo,
                                                  "on_verifyHiddenInfo", "buddy"),
    row<&C::resetHiddenPWD, &st_resetHiddenPWD::st, &st_resetHiddenPWD::oldpwd,
        &st_resetHiddenPWD::newpwd>(net_cmd_resetHiddenPWD, "on_resetHiddenPWD", "buddy",
                                    rh::C),
    row<&C::iosSetOnlineType, &st_iosSetOnlineType::st, &st_iosSetOnlineType::isCloudOnline>(
        net_cmd_iosSetOnlineType, "on_iosSetOnlineType", "other", rh::C),
    row<&C::setIosDeviceToken, &st_setIosDeviceToken::st, &st_setIosDeviceToken::token>(
        net_cmd_setIosDeviceToken, "on_setIosDeviceToken", "other"),
    row<&C::qOnlineS, &st_qOnlineS::st, &st_qOnlineS::onlineParam>(
        net_cmd_qOnlineS, "on_qOnlineS", "other", rh::B),
    special(net_cmd_reportErrorLog, "on_reportErrorLog", "other", rh::noMethod, nullptr,
            codeFn<ap::CommonDataResult>),
    row<&C::deleteDelayMsg, &st_deleteDelayMsg::st, &st_deleteDelayMsg::messageID>(
        net_cmd_deleteDelayMsg, "on_deleteDelayMsg", "chat"),
    row<&C::updateDelayMsg, &st_updateDelayMsg::st, &st_updateDelayMsg::mb>(
        net_cmd_updateDelayMsg, "on_updateDelayMsg", "chat"),
    row<&C::addGroupMember, &st_addGroupMember::st, &st_addGroupMember::addGroupMemberBean>(
        net_cmd_addGroupMember, "on_addGroupMember", "group"),
    row<&C::inviteAddGroupMembers, &st_addGroupMember::st,
        &st_addGroupMember::addGroupMemberBean>(net_cmd_inviteAddGroupMembers,
                                                "on_inviteAddGroupMembers", "group"),
    row<&C::authenticationUserInfo, &st_authenticationUserInfo::st,
        &st_authenticationUserInfo::param>(net_cmd_authenticationUserInfo,
                                           "on_authenticationUserInfo", "auth"),
    row<&C::authenticationVerifyMessage, &st_authenticationVerifyMessage::st,
        &st_authenticationVerifyMessage::aCode>(net_cmd_authenticationVerifyMessage,
                                                "on_authenticationVerifyMessage", "auth"),
    row<&C::userAccountOperation, &st_userAccountOperation::st, &st_userAccountOperation::op>(
        net_cmd_userAccountOperation, "on_userAccountOperation", "auth"),
    row<&C::deleteGroupFile, &st_deleteGroupFile::st, &st_deleteGroupFile::groupID,
        &st_deleteGroupFile::groupFile>(net_cmd_deleteGroupFile, "on_deleteGroupFile",
                                        "group"),
    row<&C::batchDeleteGroupFile, &st_batchDeleteGroupFile::st,
        &st_batchDeleteGroupFile::groupID, &st_batchDeleteGroupFile::groupFiles>(
        net_cmd_batchDeleteGroupFile, "on_batchDeleteGroupFile", "fileInfo"),
    reading(
        row<&C::getGroupFiles, &st_getGroupFiles::st, &st_getGroupFiles::groupID,
            &st_getGroupFiles::page>(net_cmd_getGroupFiles, "on_getGroupFiles", "fileInfo")),
    reading(row<&C::getAllGroupFilePagesTimestamp, &st_getAllGroupFilePagesTimestamp::st,
                &st_getAllGroupFilePagesTimestamp::groupID>(
        net_cmd_getAllGroupFilePagesTimestamp, "on_getAllGroupFilePagesTimestamp", "group")),
    row<&C::setLimitHistoryMessage, &st_setLimitHistoryMessage::st,
        &st_setLimitHistoryMessage::targetID>(net_cmd_setLimitHistoryMessage,
                                              "on_setLimitHistoryMessage", "chat"),
    row<&C::clearUserMessage>(net_cmd_clearUserMessage, "on_clearUserMessage", "chat"),
    row<&C::setUserSetting, &st_setUserSetting::st, &st_setUserSetting::digits,
        &st_setUserSetting::value>(net_cmd_setUserSetting, "on_setUserSetting", "user"),
    reading(row<&C::getUserSetting, &st_setUserSetting::st, &st_setUserSetting::digits>(
        net_cmd_getUserSetting, "on_getUserSetting", "user")),
    row<&C::batch_add_list, &st_addToBWlist::st, &st_addToBWlist::param,
        &st_addToBWlist::memList>(net_cmd_addToBWlist, "on_addToBWlist", "user"),
    special(net_cmd_removeFromBWlist, "on_removeFromBWlist", "user", rh::standard,
            &removeFromBWlistCall, codeFn<ap::CommonDataResult>),
    row<&C::clearBlacklist>(net_cmd_clearBlacklist, "on_clearBlacklist", "user"),
    reading(row<&C::getBlacklist>(net_cmd_getBlacklist, "on_getBlacklist", "user")),
    row<&C::setNoDisturbMode, &st_setNoDisturbMode::st, &st_setNoDisturbMode::noDisturbMode>(
        net_cmd_setNoDisturbMode, "on_setNoDisturbMode", "user"),
    reading(
        row<&C::getNoDisturbMode>(net_cmd_getNoDisturbMode, "on_getNoDisturbMode", "user")),
    row<&C::updateShareOption, &st_updateShareOption::st,
        &st_updateShareOption::shareOptionList>(net_cmd_updateShareOption,
                                                "on_updateShareOption", "user"),
    reading(row<&C::getShareOptions, &st_getShareOptions::st, &st_getShareOptions::shareType>(
        net_cmd_getShareOptions, "on_getShareOptions", "user")),
    row<&C::setUserToTargetSwitch, &st_setUserToTargetSwitch::st,
        &st_setUserToTargetSwitch::userToTargetSwitch>(net_cmd_setUserToTargetSwitch,
                                                       "on_setUserToTargetSwitch", "user"),
    reading(row<&C::getUserToTargetSwitch, &st_getUserToTargetSwitch::st,
                &st_getUserToTargetSwitch::targetUserId, &st_getUserToTargetSwitch::modeType>(
        net_cmd_getUserToTargetSwitch, "on_getUserToTargetSwitch", "user")),
    row<&C::setPersonDataSwitch, &st_setPersonDataSwitch::st,
        &st_setPersonDataSwitch::personalDataSwitch>(net_cmd_setPersonDataSwitch,
                                                     "on_setPersonDataSwitch", "user"),
    reading(row<&C::getPersonDataSwitch, &st_getPersonDataSwitch::st,
                &st_getPersonDataSwitch::param>(net_cmd_getPersonDataSwitch,
                                                "on_getPersonDataSwitch", "user")),
    row<&C::setPersonDefinition, &st_setPersonDefinition::st, &st_setPersonDefinition::param>(
        net_cmd_setPersonDefinition, "on_setPersonDefinition", "user"),
    reading(row<&C::getPersonDefinition, &st_getPersonDefinition::st,
                &st_getPersonDefinition::param>(net_cmd_getPersonDefinition,
                                                "on_getPersonDefinition", "user")),
    row<&C::setIosNotReadMsgCount, &st_setIosNotReadMsgCount::st,
        &st_setIosNotReadMsgCount::count>(net_cmd_setIosNotReadMsgCount,
                                          "on_setIosNotReadMsgCount", "chat"),
    reading(row<&C::getAllOutterGroups>(net_cmd_getAllOutterGroups, "on_getAllOutterGroups",
                                        "group")),
    reading(row<&C::getAllOutterGroupsTimestamps>(net_cmd_getAllOutterGroupsTimestamps,
                                                  "on_getAllOutterGroupsTimestamps", "group")),
    reading(row<&C::getOutsideGroupNoticeForUnread>(
        net_cmd_getOutsideGroupNoticeForUnread, "on_getOutsideGroupNoticeForUnread", "group")),
    row<&C::setOutsideGroupNoticeForRead, &st_setOutsideGroupNoticeForRead::st,
        &st_setOutsideGroupNoticeForRead::noticeIDs>(
        net_cmd_setOutsideGroupNoticeForRead, "on_setOutsideGroupNoticeForRead", "group"),
    reading(row<&C::getEnterpriseImages, &st_getEnterpriseImages::st,
                &st_getEnterpriseImages::orgids>(net_cmd_getEnterpriseImages,
                                                 "on_getEnterpriseImages", "ent")),
    row<&C::editUserGroupImage, &st_editUserGroupImage::st, &st_editUserGroupImage::groupID,
        &st_editUserGroupImage::userBackgroundURL>(net_cmd_editUserGroupImage,
                                                   "on_editUserGroupImage", "user"),
    reading(
        row<&C::getUserGroupImage, &st_getUserGroupImage::st, &st_getUserGroupImage::groupID>(
            net_cmd_getUserGroupImage, "on_getUserGroupImage", "user")),
    reading(row<&C::get_password_stipulate>(net_cmd_getPwRule, "on_getPwRule", "user", rh::D)),
    reading(row<&C::getServerTime>(net_cmd_serverTime, "on_serverTime", "other", rh::B)),
    reading(row<&C::get_weburl_info, &st_getUrlInfo::st, &st_getUrlInfo::url>(
        net_cmd_getUrlInfo, "on_getUrlInfo", "other")),
    row<&C::qLBSS, &st_faceToFaceJoin::st, &st_faceToFaceJoin::param>(
        net_cmd_faceTofaceJoin, "on_faceTofaceJoin", "user", rh::B),
    row<&C::MultiOperateWithST, &st_multiOpSTParam::st, &st_multiOpSTParam::cp>(
        net_cmd_bindEmailOrPhoneNumber, "on_bindEmailOrPhoneNumber1", "user", rh::B),
    reading(row<&C::qEnDS, &st_enDParam::st, &st_enDParam::cp>(
        net_cmd_queryExtendedField, "on_queryExtendedField", "ent", rh::B)),
    reading(row<&C::qPltFS, &st_pltFParam::st, &st_pltFParam::cp>(
        net_cmd_marketApplication, "on_querymarketApplication", "ent", rh::B)),
    reading(row<&C::qEmotS, &st_EmotParam::st, &st_EmotParam::cp>(
        net_cmd_emoticon, "on_querymarketEmoticon", "ent", rh::B)),
};

// Evaluated by the compiler, at no cost at run time. It demands strictly rising commands, so it
// rejects duplicates as well as misplaced rows: for the commands 5, 7, 7 the last comparison finds
// 7 >= 7 and the answer is false. A duplicate would otherwise be a row that the look-up can never
// return.
constexpr bool ascending() {
  // Starts at 1 because each row is compared with the one before it; at 0 the index i - 1 would
  // wrap round to a huge size_t. Comparing neighbours is enough: if each command is greater than
  // its predecessor, it is greater than all earlier ones too.
  for (size_t i = 1; i < std::size(kRows); i++)
    if (kRows[i - 1].cmd >= kRows[i].cmd) return false;
  return true;
}
// Turns a misplaced row into a build error. Without it the mistake would show up at run time, and
// only for some commands: with rows 10, 30, 20, 40, a binary search for 20 can stop at 30 and
// report the command as having no row.
static_assert(ascending(), "rows are looked up by binary search");

}  // namespace

// Returns a pointer into the constant table, or null for a command without a row. The pointer
// stays valid for the whole run, is not the caller's to free, and needs no lock, since nothing
// writes to the table. A row that is found is not necessarily one that can be called: the
// rh::noMethod rows are found like the others but hold a null invoke.
const callRow* findCallRow(unsigned short cmd) {
  // One past the last row. It bounds the search and is also what the search returns when cmd is
  // greater than every command in the table, so it may be compared but not dereferenced.
  const callRow* end = std::end(kRows);
  // Finds the first row whose command is not less than cmd. The comparison takes a row and a bare
  // number, so no dummy row has to be built for the search. With rows 10, 20 and 30, looking for
  // 20 gives row 20, looking for 25 gives row 30, and looking for 31 gives end.
  const callRow* it =
      std::lower_bound(std::begin(kRows), end, cmd,
                       [](const callRow& r, unsigned short c) { return r.cmd < c; });
  // Both tests are needed, in this order. The first keeps end from being dereferenced; the second
  // rejects a neighbour, as when a search for 25 stopped at row 30. Without the second, an unknown
  // command would run the call of the next higher one.
  return it != end && it->cmd == cmd ? it : nullptr;
}

// Together with callRowsEnd() this lets other code walk all rows in ascending command order,
// although kRows itself is private to this source. A walk also meets the rows with a null invoke
// or a null code function, so it has to test those pointers before using them.
const callRow* callRowsBegin() { return std::begin(kRows); }
// The end of the half-open range, so a loop runs while its pointer differs from this one. The
// table's length comes from its initialiser list, so an added row moves the end by itself and
// there is no count to keep in step.
const callRow* callRowsEnd() { return std::end(kRows); }

}  // namespace imsdk

// apServiceHandler: the local server's side of APService for the calls a
// whole session needs, answered from serviceState: sign-in with a password
// hash or the last ticket, sign-out, time stamps, own profile and client key,
// contacts in pages, groups, outer groups and member pages, message cursors,
// message pages, sending (which queues notifySendMessage for the receivers'
// other sessions), read marks, the waiting-notification count and the
// verification boxes, group creation. Every other call keeps the generated null answer: its
// result with code 0 and no other field.
//
// A call whose session id and ticket name no live session answers code 1101.
#ifndef IMTEST_SUPPORT_APSERVICEHANDLER_H
#define IMTEST_SUPPORT_APSERVICEHANDLER_H

#include <cstdint>
#include <string>
#include <vector>

#include "APService.h"
#include "support/pushHub.h"
#include "support/serviceState.h"

namespace imtest {

class apServiceHandler : public com::yox::im::ap::APServiceNull {
 public:
  static constexpr int32_t kSessionLost = 1101;
  // Codes of this server for a refused sign-in and for an unknown or
  // unreachable user, group or conversation.
  static constexpr int32_t kBadCredentials = 1301;
  static constexpr int32_t kNoSuchTarget = 1401;

  apServiceHandler(serviceState& state, pushHub& hub, int sessionTimeoutSec);

  using SessionTicket = com::yox::im::ap::SessionTicket;

  void login_im(com::yox::im::ap::LoginResult& r,
                const com::yox::im::ap::LoginParam& p) override;
  void logout(com::yox::im::ap::CommonDataResult& r, const SessionTicket& st) override;
  void getAllTimeStamp(com::yox::im::ap::Timestamp& r, const SessionTicket& st) override;
  void getMyself(com::yox::im::ap::GetMyselfResult& r, const SessionTicket& st) override;
  void getClientKey(com::yox::im::ap::CommonDataResult& r, const SessionTicket& st) override;
  void getBuddy(com::yox::im::ap::GetBuddyResult& r, const SessionTicket& st,
                int16_t page) override;
  void getUser(com::yox::im::ap::GetUserResult& r, const SessionTicket& st,
               int64_t userID) override;
  void getGroups(com::yox::im::ap::GetGroupResult& r, const SessionTicket& st) override;
  void getGroupInfo(com::yox::im::ap::GroupInfoResult& r, const SessionTicket& st,
                    int64_t groupID) override;
  void getGroupPages(com::yox::im::ap::CommonListResult& r, const SessionTicket& st,
                     int64_t groupID) override;
  void getGroupMembers(com::yox::im::ap::GroupMembersResult& r, const SessionTicket& st,
                       int64_t groupID, int16_t page) override;
  void getAllOutterGroups(com::yox::im::ap::InterWorkingGetGroupResult& r,
                          const SessionTicket& st) override;
  void getAllOutterGroupsTimestamps(com::yox::im::ap::InterWorkingGroupTimestamps& r,
                                    const SessionTicket& st) override;
  void getAllMessageCursors2(com::yox::im::ap::AllMessageCursorResult& r,
                             const SessionTicket& st,
                             const std::vector<int64_t>& groupids) override;
  void getMessages(com::yox::im::ap::MessageStorageResult& r, const SessionTicket& st,
                   int64_t targetID, int64_t messageID, int16_t size) override;
  void sendMessage(com::yox::im::ap::SendMessageResult& r, const SessionTicket& st,
                   const com::yox::im::service::MessageBean& mb) override;
  void setMessageForRead(com::yox::im::ap::CommonDataResult& r, const SessionTicket& st,
                         int64_t targetID, int64_t messageID) override;
  int64_t getNotifyMsgSize(int64_t sessionID, const std::string& ticket,
                           int64_t notifyID) override;
  void getBuddyReqVerifyBox(com::yox::im::ap::BuddyVerifyBoxResult& r,
                            const SessionTicket& st) override;
  void getBuddyRespVerifyBox(com::yox::im::ap::BuddyVerifyBoxResult& r,
                             const SessionTicket& st) override;
  void getGroupRequestForUserID(com::yox::im::ap::GroupRequestResult& r,
                                const SessionTicket& st, int8_t reqType) override;
  void getGroupResponseForUserID(com::yox::im::ap::GroupResponseResult& r,
                                 const SessionTicket& st) override;
  void getServerTime(com::yox::im::ap::CommonDataResult& r) override;

  // Hidden accounts (ids kept per password, answered as the whole map) and
  // the black list (batch_remove_list of the list type 1 only).
  void getHiddenAccountNew(com::yox::im::ap::HiddenPWDResult& r,
                           const SessionTicket& st) override;
  void setHiddenAccountNew(com::yox::im::ap::HiddenPWDResult& r, const SessionTicket& st,
                           const std::string& pwd, const std::vector<int64_t>& ids) override;
  void deleteHiddenAccountNew(com::yox::im::ap::HiddenPWDResult& r, const SessionTicket& st,
                              const std::string& pwd,
                              const std::vector<int64_t>& ids) override;
  void batch_add_list(com::yox::im::ap::CommonDataResult& r, const SessionTicket& st,
                      const com::yox::im::ap::SettingList& list,
                      const std::vector<int64_t>& ids) override;
  void batch_remove_list(com::yox::im::ap::CommonDataResult& r, const SessionTicket& st,
                         const com::yox::im::ap::SettingList& list,
                         const std::vector<int64_t>& ids) override;
  void clearBlacklist(com::yox::im::ap::CommonDataResult& r, const SessionTicket& st) override;
  void getBlacklist(com::yox::im::ap::CommonListResult& r, const SessionTicket& st) override;
  // Group creation: a new group of the caller (its id in value_i64), the
  // invitees joining at once, and the activation of a group the caller
  // owns.
  void addGroup(com::yox::im::ap::CommonDataResult& r, const SessionTicket& st,
                const com::yox::im::service::GroupInfo& groupInfo) override;
  void groupInviteRequest(
      com::yox::im::ap::GroupInviteRequestResult& r, const SessionTicket& st,
      const com::yox::im::ap::GroupInviteRequestBean& groupRequest) override;
  void activeGroup(com::yox::im::ap::CommonDataResult& r, const SessionTicket& st,
                   int64_t groupID) override;
  // Enterprise directories: the enterprises the caller sees, one
  // enterprise's organisation stamps (organisation id -> stamp), one
  // organisation's child organisations and users (0: the root's), and the
  // paged user query (a part of the name, an organisation, a user id; pages
  // from 1, a page size of 0 or less: one page). An enterprise the caller
  // does not see answers code 1401.
  void getEnterpriseListByUser(com::yox::im::ap::GetEnterpriseResult& r,
                               const SessionTicket& st) override;
  void getEntOrgsTimestamp(com::yox::im::ap::CommonMapResult& r, const SessionTicket& st,
                           int64_t enterpriseID) override;
  void get_visible_org_users(com::yox::im::ap::OrgUserAndChildNodes& r,
                             const SessionTicket& st, int64_t enterpriseID,
                             int64_t orgID) override;
  void query_enterprise_userlist(
      com::yox::im::ap::QueryEnUserListResult& r, const SessionTicket& st,
      const com::yox::im::service::EnterpriseUserQueryParam& queryParam) override;

 private:
  // Runs body(data, account) for the account of the ticket's session with
  // the result's code set to 0; sets code 1101 instead when there is none.
  template <class Result, class Body>
  void asUser(Result& r, const SessionTicket& st, Body&& body);
  // Groups (own or outer) of the account as a group list result.
  static com::yox::im::ap::GetGroupResult groupList(serviceData& d,
                                                    const std::vector<int64_t>& ids,
                                                    int64_t stamp);

  serviceState& m_state;
  pushHub& m_hub;
  int m_sessionTimeoutSec;
};

}  // namespace imtest

#endif

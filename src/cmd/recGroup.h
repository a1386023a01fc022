// Group records: a group's join settings and a member's remind settings,
// the group list, creating, dissolving, leaving and handing over a group,
// editing it, reading its profile and settings, the remind settings,
// joining, inviting and answering, and the two group pushes. The group
// summary and profile themselves are in recGroupValue.h.
//
// Two packed words of a stored group reach these records. The level word
// (st_tinyGroupBean::level) and the settings word are read with the
// helpers of groupWord (cmd/groupWord.h).
#ifndef IMSDK_CMD_RECGROUP_H
#define IMSDK_CMD_RECGROUP_H

#include <string>
#include <vector>

#include "cmd/groupWord.h"
#include "cmd/recBase.h"
#include "cmd/recGroupValue.h"

namespace imsdk {

// ---- value records --------------------------------------------------------

// A group's join settings (server's codes).
#define IM_FIELDS_st_groupSet(F)                              \
  /* how a request to join is verified (the server's code) */ \
  F(int8, verifyType, , PLAIN, DUMP, KEEP)                    \
  /* the group's allow setting (the server's code) */         \
  F(int8, isAllow, , PLAIN, DUMP, KEEP)
#define IM_POLICY_st_groupSet (VAL, INIT_NONE, DUMP_OWN)

struct st_groupSet {
  IM_RECORD(st_groupSet)
};

// One member's remind settings for a group. Never reset after construction.
// Its dump writes msgRecvTime before groupMessageContentMode.
#define IM_FIELDS_st_shieldGroupMessage(F)               \
  /* remind setting for PC clients */                    \
  F(int8, pcMsgSet, , SETTER, DUMP, KEEP)                \
  /* remind setting for phone clients */                 \
  F(int8, phoneMsgSet, , SETTER, DUMP, KEEP)             \
  /* remind setting for web clients */                   \
  F(int8, htmlMsgSet, , SETTER, DUMP, KEEP)              \
  /* the group (no flag) */                              \
  F(int64, groupid, , PLAIN, DUMP, KEEP)                 \
  /* message content mode */                             \
  F(int8, groupMessageContentMode, , SETTER, DUMP, KEEP) \
  /* the time period in which messages are received */   \
  F(std::string, msgRecvTime, , SETTER, DUMP, KEEP)
#define IM_POLICY_st_shieldGroupMessage (VAL, INIT_NONE, DUMP_CUSTOM)

struct st_shieldGroupMessage {
  IM_RECORD(st_shieldGroupMessage)
};

// ---- requests and responses -----------------------------------------------

// The group list (command 32, also sent unasked).
#define IM_FIELDS_resp_getGroupList(F)                           \
  /* the user's groups: the whole list as the device holds it */ \
  F(std::vector<st_tinyGroupBean>, groups, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_getGroupList (RESP, INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_getGroupList : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getGroupList)
};

// level 2 makes an ordinary group, anything else a temporary one.
#define IM_FIELDS_req_createGroup(F)                                             \
  /* not sent: the engine names the group itself */                              \
  F(std::string, serverInfo, , PLAIN, DUMP, KEEP)                                \
  /* 2 makes an ordinary group, any other value a temporary one */               \
  F(int8, level, 1, PLAIN, DUMP, KEEP)                                           \
  /* not sent */                                                                 \
  F(std::string, extend, , PLAIN, DUMP, KEEP)                                    \
  /* users to invite once the group exists; at most one of another enterprise */ \
  F(std::vector<int64>, inviteMembers, , PLAIN, DUMP, RESET)                     \
  /* 1 lets others find the group by search */                                   \
  F(int8, groupSearch, 1, PLAIN, DUMP, RESET)                                    \
  /* 1 activates the group at once */                                            \
  F(int8, groupActive, 1, PLAIN, DUMP, RESET)
#define IM_POLICY_req_createGroup (REQ, INIT_OWN, DUMP_OWN, SIZE_OWN)

class req_createGroup : public _sdkcmd_base {
 public:
  IM_RECORD(req_createGroup)
};

#define IM_FIELDS_resp_createGroup(F)                                     \
  /* id of the new group; 0 when its creation or the invitation failed */ \
  F(int64, groupid, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_createGroup (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_createGroup : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_createGroup)
};

#define IM_FIELDS_req_groupVerifyRequest(F)                               \
  F(int64, groupID, , PLAIN, DUMP, KEEP)          /* the group to join */ \
  F(std::string, verifyInfo, , PLAIN, DUMP, KEEP) /* the applicant's message */
#define IM_POLICY_req_groupVerifyRequest (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_groupVerifyRequest : public _sdkcmd_base {
 public:
  IM_RECORD(req_groupVerifyRequest)
};

#define IM_FIELDS_req_groupInviteRequest(F)                                         \
  F(int64, groupID, , PLAIN, DUMP, KEEP)             /* the group */                \
  F(std::string, verifyInfo, , PLAIN, DUMP, KEEP)    /* the invitation's message */ \
  F(std::vector<int64>, users, , PLAIN, DUMP, RESET) /* the invited users */
#define IM_POLICY_req_groupInviteRequest (REQ, INIT_OWN, DUMP_OWN, SIZE_OWN)

class req_groupInviteRequest : public _sdkcmd_base {
 public:
  IM_RECORD(req_groupInviteRequest)
};

// Push: operType 1 and 2 added or changed, 31 to 33 gone for this user.
#define IM_FIELDS_resp_groupNotify(F)                                                      \
  /* kind of change, as pushed: 1 and 2 mean the group was added or changed, 31 to 33 mean \
     it is gone for this user */                                                           \
  F(int8, operType, , PLAIN, DUMP, KEEP)                                                   \
  /* the user the push names with the change */                                            \
  F(int64, userID, , PLAIN, DUMP, KEEP)                                                    \
  /* that user's name */                                                                   \
  F(std::string, userName, , PLAIN, DUMP, KEEP)                                            \
  /* the group as now known */                                                             \
  F(st_groupBean, group, , PLAIN, DUMP, INIT)
#define IM_POLICY_resp_groupNotify (RESP, INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_groupNotify : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_groupNotify)
};

// Push: a group was handed over to this user by userID.
#define IM_FIELDS_resp_notifyTransGroup(F)             \
  /* the group handed over to this user */             \
  F(int64, groupID, , PLAIN, DUMP, KEEP)               \
  /* its name */                                       \
  F(std::string, groupName, , PLAIN, DUMP, KEEP)       \
  /* name of the previous owner, who handed it over */ \
  F(std::string, userName, , PLAIN, DUMP, KEEP)        \
  /* id of the previous owner */                       \
  F(int64, userID, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_notifyTransGroup (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_notifyTransGroup : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_notifyTransGroup)
};

// operType 1 dissolves the group, 2 leaves it.
#define IM_FIELDS_req_groupDelete(F)                                               \
  F(int8, operType, , PLAIN, DUMP, RESET) /* 1 dissolves the group, 2 leaves it */ \
  F(int64, groupid, , PLAIN, DUMP, RESET) /* the group */
#define IM_POLICY_req_groupDelete (REQ, INIT_OWN, DUMP_OWN, SIZE_OWN)

class req_groupDelete : public _sdkcmd_base {
 public:
  IM_RECORD(req_groupDelete)
};

#define IM_FIELDS_req_groupTrans(F)                                         \
  F(int64, groupid, , PLAIN, DUMP, RESET)      /* the group to hand over */ \
  F(int64, targetUserid, , PLAIN, DUMP, RESET) /* the new owner */
#define IM_POLICY_req_groupTrans (REQ, INIT_OWN, DUMP_OWN, SIZE_OWN)

class req_groupTrans : public _sdkcmd_base {
 public:
  IM_RECORD(req_groupTrans)
};

// Only flagged fields are sent as changes. The reset lowers every flag but
// keeps the extended properties and the content mode values.
#define IM_FIELDS_req_groupInfoUpdate(F)                  \
  /* the group (no flag) */                               \
  F(int64, groupID, , PLAIN, DUMP, RESET)                 \
  /* new name */                                          \
  F(std::string, groupName, , FLAG, DUMP, RESET)          \
  /* new icon address */                                  \
  F(std::string, groupIcon, , FLAG, DUMP, RESET)          \
  /* new introduction */                                  \
  F(std::string, groupBrief, , FLAG, DUMP, RESET)         \
  /* new notice */                                        \
  F(std::string, groupBulletin, , FLAG, DUMP, RESET)      \
  /* new chat background image address */                 \
  F(std::string, groupBackgroundURL, , FLAG, DUMP, RESET) \
  /* new searchable value */                              \
  F(int8, groupSearch, , FLAG, DUMP, RESET)               \
  /* new extended properties */                           \
  F(std::string, extendProperties, , FLAG, DUMP, KEEP)    \
  /* new message content mode */                          \
  F(int8, groupMessageContentMode, , FLAG, DUMP, KEEP)
#define IM_POLICY_req_groupInfoUpdate (REQ, INIT_OWN, DUMP_OWN, SIZE_OWN)

class req_groupInfoUpdate : public _sdkcmd_base {
 public:
  IM_RECORD(req_groupInfoUpdate)
};

// The group a command asks about (profile, settings, member list).
#define IM_FIELDS_req_groupCommonData(F) \
  F(int64, groupid, , PLAIN, DUMP, RESET) /* the group asked about */
#define IM_POLICY_req_groupCommonData (REQ, INIT_OWN, DUMP_OWN, SIZE_OWN)

class req_groupCommonData : public _sdkcmd_base {
 public:
  IM_RECORD(req_groupCommonData)
};

#define IM_FIELDS_resp_getGroupInfo(F) \
  F(st_groupBean, group, , PLAIN, DUMP, KEEP) /* the group's profile */
#define IM_POLICY_resp_getGroupInfo (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_getGroupInfo : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getGroupInfo)
};

#define IM_FIELDS_resp_getGroupSet(F) \
  F(st_groupSet, gs, , PLAIN, DUMP, KEEP) /* the group's join settings */
#define IM_POLICY_resp_getGroupSet (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_getGroupSet : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getGroupSet)
};

#define IM_FIELDS_req_setGroupSet(F)                       \
  F(int64, groupID, , PLAIN, DUMP, RESET)  /* the group */ \
  F(st_groupSet, gs, , PLAIN, DUMP, RESET) /* the new join settings */
#define IM_POLICY_req_setGroupSet (REQ, INIT_OWN, DUMP_OWN, SIZE_OWN)

class req_setGroupSet : public _sdkcmd_base {
 public:
  IM_RECORD(req_setGroupSet)
};

// receiveMsgType applies to the kind of device the user is signed in with.
#define IM_FIELDS_req_setGroupShieldInfo(F)                              \
  /* remind setting for the kind of device the user is logged in with */ \
  F(int8, receiveMsgType, , PLAIN, DUMP, KEEP)                           \
  /* the group */                                                        \
  F(int64, groupid, , PLAIN, DUMP, KEEP)                                 \
  /* the time period in which messages are received */                   \
  F(std::string, receiveTimePeriod, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_setGroupShieldInfo (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_setGroupShieldInfo : public _sdkcmd_base {
 public:
  IM_RECORD(req_setGroupShieldInfo)
};

// deviceType: 1 PC, 2 phone, 3 web client.
#define IM_FIELDS_req_getGroupShieldInfo(F)                                               \
  /* whose setting to read, as an eDeviceType value: client_dev_pc 1, client_dev_phone 2, \
     client_dev_html 3 */                                                                 \
  F(int8, deviceType, , PLAIN, DUMP, RESET)                                               \
  /* the group */                                                                         \
  F(int64, groupid, , PLAIN, DUMP, RESET)
#define IM_POLICY_req_getGroupShieldInfo (REQ, INIT_OWN, DUMP_OWN, SIZE_OWN)

class req_getGroupShieldInfo : public _sdkcmd_base {
 public:
  IM_RECORD(req_getGroupShieldInfo)
};

#define IM_FIELDS_resp_getGroupShieldInfo(F)                               \
  /* the remind setting of the asked device; 0 for any other deviceType */ \
  F(int8, receiveMsgType, , PLAIN, DUMP, KEEP)                             \
  /* the time period in which messages are received */                     \
  F(std::string, receiveTimePeriod, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_getGroupShieldInfo (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_getGroupShieldInfo : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getGroupShieldInfo)
};

#define IM_FIELDS_req_groupVerifyRespons(F)                                                \
  F(int64, reqID, , PLAIN, DUMP, KEEP)              /* id of the request being answered */ \
  F(int64, groupID, , PLAIN, DUMP, KEEP)            /* the group */                        \
  F(int8, respResult, , PLAIN, DUMP, KEEP)          /* the answer (the server's code) */   \
  F(std::string, refuseReason, , PLAIN, DUMP, KEEP) /* reason sent with a refusal */
#define IM_POLICY_req_groupVerifyRespons (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_groupVerifyRespons : public _sdkcmd_base {
 public:
  IM_RECORD(req_groupVerifyRespons)
};

}  // namespace imsdk

#endif

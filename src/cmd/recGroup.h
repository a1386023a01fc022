// Group records: a group's join settings and a member's remind settings,
// the group list, creating, dissolving, leaving and handing over a group,
// editing it, reading its profile and settings, the remind settings,
// joining, inviting and answering, and the two group pushes. The group
// summary and profile themselves are in recGroupValue.h.
//
// Two packed words of a stored group reach these records. The level word
// (st_tinyGroupBean::level) and the settings word are read with the
// helpers of groupWord below.
#ifndef IMSDK_CMD_RECGROUP_H
#define IMSDK_CMD_RECGROUP_H

#include <string>
#include <vector>

#include "cmd/recBase.h"
#include "cmd/recGroupValue.h"

namespace imsdk {

namespace groupWord {

// Level word: bits 0-3 level (2 ordinary, else temporary), bit 4 taken from
// the outside groups, 6-7 the user's vSign, 10-11 the user's own content
// mode, 12-13 the group's content mode.
inline int32 level(int32 w) { return w & 0xF; }
inline bool isOrdinary(int32 w) { return level(w) == 2; }
inline bool isOutside(int32 w) { return (w & 0x10) != 0; }
inline int32 vSign(int32 w) { return (w >> 6) & 0x3; }
inline int32 userContentMode(int32 w) { return (w >> 10) & 0x3; }
inline int32 groupContentMode(int32 w) { return (w >> 12) & 0x3; }

// Settings word: remind settings of PC (bits 0-7), phone (8-15) and web
// (16-23) clients, then the active (24-27) and searchable (28-31) values.
// The word is read as unsigned so that the top nibble does not sign-extend.
inline int8 settingsByte(int32 w, int shift) {
  return static_cast<int8>((static_cast<uint32_t>(w) >> shift) & 0xFFu);
}
inline int8 pcMsgSet(int32 w) { return settingsByte(w, 0); }
inline int8 phoneMsgSet(int32 w) { return settingsByte(w, 8); }
inline int8 htmlMsgSet(int32 w) { return settingsByte(w, 16); }
inline int32 isActive(int32 w) {
  return static_cast<int32>((static_cast<uint32_t>(w) >> 24) & 0xFu);
}
inline int32 isSearch(int32 w) {
  return static_cast<int32>((static_cast<uint32_t>(w) >> 28) & 0xFu);
}

}  // namespace groupWord

// ---- value records --------------------------------------------------------

// A group's join settings (server's codes).
#define IM_FIELDS_st_groupSet(F)            \
  F(int8, verifyType, , PLAIN, DUMP, KEEP)  \
  F(int8, isAllow, , PLAIN, DUMP, KEEP)

struct st_groupSet {
  IM_FIELDS_st_groupSet(IM_FIELD)
  IM_VAL_OPS(INIT_NONE, DUMP_OWN)
};

// One member's remind settings for a group. Never reset after construction.
// Its dump writes msgRecvTime before groupMessageContentMode.
#define IM_FIELDS_st_shieldGroupMessage(F)                   \
  F(int8, pcMsgSet, , SETTER, DUMP, KEEP)                    \
  F(int8, phoneMsgSet, , SETTER, DUMP, KEEP)                 \
  F(int8, htmlMsgSet, , SETTER, DUMP, KEEP)                  \
  F(int64, groupid, , PLAIN, DUMP, KEEP)                     \
  F(int8, groupMessageContentMode, , SETTER, DUMP, KEEP)     \
  F(std::string, msgRecvTime, , SETTER, DUMP, KEEP)

struct st_shieldGroupMessage {
  IM_FIELDS_st_shieldGroupMessage(IM_FIELD)
  IM_VAL_OPS(INIT_NONE, DUMP_CUSTOM)
};

// ---- requests and responses -----------------------------------------------

// The group list (command 32, also sent unasked).
#define IM_FIELDS_resp_getGroupList(F) \
  F(std::vector<st_tinyGroupBean>, groups, , PLAIN, DUMP, RESET)

class resp_getGroupList : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_getGroupList(IM_FIELD)
  IM_RESP_OPS(INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)
};

// level 2 makes an ordinary group, anything else a temporary one.
#define IM_FIELDS_req_createGroup(F)                              \
  F(std::string, serverInfo, , PLAIN, DUMP, KEEP)                 \
  F(int8, level, 1, PLAIN, DUMP, KEEP)                            \
  F(std::string, extend, , PLAIN, DUMP, KEEP)                     \
  F(std::vector<int64>, inviteMembers, , PLAIN, DUMP, RESET)      \
  F(int8, groupSearch, 1, PLAIN, DUMP, RESET)                     \
  F(int8, groupActive, 1, PLAIN, DUMP, RESET)

class req_createGroup : public _sdkcmd_base {
 public:
  IM_FIELDS_req_createGroup(IM_FIELD)
  IM_REQ_OPS(INIT_OWN, DUMP_OWN, SIZE_OWN)
};

#define IM_FIELDS_resp_createGroup(F) F(int64, groupid, , PLAIN, DUMP, KEEP)

class resp_createGroup : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_createGroup(IM_FIELD)
  IM_RESP_OPS(INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)
};

#define IM_FIELDS_req_groupVerifyRequest(F)        \
  F(int64, groupID, , PLAIN, DUMP, KEEP)           \
  F(std::string, verifyInfo, , PLAIN, DUMP, KEEP)

class req_groupVerifyRequest : public _sdkcmd_base {
 public:
  IM_FIELDS_req_groupVerifyRequest(IM_FIELD)
  IM_REQ_OPS(INIT_BASE, DUMP_OWN, SIZE_OWN)
};

#define IM_FIELDS_req_groupInviteRequest(F)              \
  F(int64, groupID, , PLAIN, DUMP, KEEP)                 \
  F(std::string, verifyInfo, , PLAIN, DUMP, KEEP)        \
  F(std::vector<int64>, users, , PLAIN, DUMP, RESET)

class req_groupInviteRequest : public _sdkcmd_base {
 public:
  IM_FIELDS_req_groupInviteRequest(IM_FIELD)
  IM_REQ_OPS(INIT_OWN, DUMP_OWN, SIZE_OWN)
};

// Push: operType 1 and 2 added or changed, 31 to 33 gone for this user.
#define IM_FIELDS_resp_groupNotify(F)               \
  F(int8, operType, , PLAIN, DUMP, KEEP)            \
  F(int64, userID, , PLAIN, DUMP, KEEP)             \
  F(std::string, userName, , PLAIN, DUMP, KEEP)     \
  F(st_groupBean, group, , PLAIN, DUMP, INIT)

class resp_groupNotify : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_groupNotify(IM_FIELD)
  IM_RESP_OPS(INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)
};

// Push: a group was handed over to this user by userID.
#define IM_FIELDS_resp_notifyTransGroup(F)          \
  F(int64, groupID, , PLAIN, DUMP, KEEP)            \
  F(std::string, groupName, , PLAIN, DUMP, KEEP)    \
  F(std::string, userName, , PLAIN, DUMP, KEEP)     \
  F(int64, userID, , PLAIN, DUMP, KEEP)

class resp_notifyTransGroup : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_notifyTransGroup(IM_FIELD)
  IM_RESP_OPS(INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)
};

// operType 1 dissolves the group, 2 leaves it.
#define IM_FIELDS_req_groupDelete(F)          \
  F(int8, operType, , PLAIN, DUMP, RESET)     \
  F(int64, groupid, , PLAIN, DUMP, RESET)

class req_groupDelete : public _sdkcmd_base {
 public:
  IM_FIELDS_req_groupDelete(IM_FIELD)
  IM_REQ_OPS(INIT_OWN, DUMP_OWN, SIZE_OWN)
};

#define IM_FIELDS_req_groupTrans(F)             \
  F(int64, groupid, , PLAIN, DUMP, RESET)       \
  F(int64, targetUserid, , PLAIN, DUMP, RESET)

class req_groupTrans : public _sdkcmd_base {
 public:
  IM_FIELDS_req_groupTrans(IM_FIELD)
  IM_REQ_OPS(INIT_OWN, DUMP_OWN, SIZE_OWN)
};

// Only flagged fields are sent as changes. The reset lowers every flag but
// keeps the extended properties and the content mode values.
#define IM_FIELDS_req_groupInfoUpdate(F)                      \
  F(int64, groupID, , PLAIN, DUMP, RESET)                     \
  F(std::string, groupName, , FLAG, DUMP, RESET)              \
  F(std::string, groupIcon, , FLAG, DUMP, RESET)              \
  F(std::string, groupBrief, , FLAG, DUMP, RESET)             \
  F(std::string, groupBulletin, , FLAG, DUMP, RESET)          \
  F(std::string, groupBackgroundURL, , FLAG, DUMP, RESET)     \
  F(int8, groupSearch, , FLAG, DUMP, RESET)                   \
  F(std::string, extendProperties, , FLAG, DUMP, KEEP)        \
  F(int8, groupMessageContentMode, , FLAG, DUMP, KEEP)

class req_groupInfoUpdate : public _sdkcmd_base {
 public:
  IM_FIELDS_req_groupInfoUpdate(IM_FIELD)
  IM_REQ_OPS(INIT_OWN, DUMP_OWN, SIZE_OWN)
};

// The group a command asks about (profile, settings, member list).
#define IM_FIELDS_req_groupCommonData(F) \
  F(int64, groupid, , PLAIN, DUMP, RESET)

class req_groupCommonData : public _sdkcmd_base {
 public:
  IM_FIELDS_req_groupCommonData(IM_FIELD)
  IM_REQ_OPS(INIT_OWN, DUMP_OWN, SIZE_OWN)
};

#define IM_FIELDS_resp_getGroupInfo(F) \
  F(st_groupBean, group, , PLAIN, DUMP, KEEP)

class resp_getGroupInfo : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_getGroupInfo(IM_FIELD)
  IM_RESP_OPS(INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)
};

#define IM_FIELDS_resp_getGroupSet(F) F(st_groupSet, gs, , PLAIN, DUMP, KEEP)

class resp_getGroupSet : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_getGroupSet(IM_FIELD)
  IM_RESP_OPS(INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)
};

#define IM_FIELDS_req_setGroupSet(F)            \
  F(int64, groupID, , PLAIN, DUMP, RESET)       \
  F(st_groupSet, gs, , PLAIN, DUMP, RESET)

class req_setGroupSet : public _sdkcmd_base {
 public:
  IM_FIELDS_req_setGroupSet(IM_FIELD)
  IM_REQ_OPS(INIT_OWN, DUMP_OWN, SIZE_OWN)
};

// receiveMsgType applies to the kind of device the user is signed in with.
#define IM_FIELDS_req_setGroupShieldInfo(F)              \
  F(int8, receiveMsgType, , PLAIN, DUMP, KEEP)           \
  F(int64, groupid, , PLAIN, DUMP, KEEP)                 \
  F(std::string, receiveTimePeriod, , PLAIN, DUMP, KEEP)

class req_setGroupShieldInfo : public _sdkcmd_base {
 public:
  IM_FIELDS_req_setGroupShieldInfo(IM_FIELD)
  IM_REQ_OPS(INIT_BASE, DUMP_OWN, SIZE_OWN)
};

// deviceType: 1 PC, 2 phone, 3 web client.
#define IM_FIELDS_req_getGroupShieldInfo(F)     \
  F(int8, deviceType, , PLAIN, DUMP, RESET)     \
  F(int64, groupid, , PLAIN, DUMP, RESET)

class req_getGroupShieldInfo : public _sdkcmd_base {
 public:
  IM_FIELDS_req_getGroupShieldInfo(IM_FIELD)
  IM_REQ_OPS(INIT_OWN, DUMP_OWN, SIZE_OWN)
};

#define IM_FIELDS_resp_getGroupShieldInfo(F)             \
  F(int8, receiveMsgType, , PLAIN, DUMP, KEEP)           \
  F(std::string, receiveTimePeriod, , PLAIN, DUMP, KEEP)

class resp_getGroupShieldInfo : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_getGroupShieldInfo(IM_FIELD)
  IM_RESP_OPS(INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)
};

#define IM_FIELDS_req_groupVerifyRespons(F)          \
  F(int64, reqID, , PLAIN, DUMP, KEEP)               \
  F(int64, groupID, , PLAIN, DUMP, KEEP)             \
  F(int8, respResult, , PLAIN, DUMP, KEEP)           \
  F(std::string, refuseReason, , PLAIN, DUMP, KEEP)

class req_groupVerifyRespons : public _sdkcmd_base {
 public:
  IM_FIELDS_req_groupVerifyRespons(IM_FIELD)
  IM_REQ_OPS(INIT_BASE, DUMP_OWN, SIZE_OWN)
};

}  // namespace imsdk

#endif

// Group member records: the member summary and detail, the member list, a
// member's details, changing and removing members, the two member pushes;
// the face-to-face rooms (joining, and the pushes of users entering and
// leaving and of the room's group being made); and the user's own
// background image for a group.
#ifndef IMSDK_CMD_RECMEMBER_H
#define IMSDK_CMD_RECMEMBER_H

#include <string>
#include <vector>

#include "cmd/recBase.h"
#include "cmd/recBuddy.h"
#include "cmd/recGroup.h"
#include "cmd/recUser.h"

namespace imsdk {

// ---- value records --------------------------------------------------------

// One member of a group; userType 1 an ordinary member, 3 the owner. A push
// raises the flags of the fields it carried. vSign and pinyin are not
// dumped.
#define IM_FIELDS_st_tinyGroupMemberBean(F)            \
  F(int8, sex, , SETTER, DUMP, KEEP)                   \
  F(int8, userType, , SETTER, DUMP, KEEP)              \
  F(int64, userid, , SETTER, DUMP, KEEP)               \
  F(std::string, memberName, , SETTER, DUMP, KEEP)     \
  F(std::string, avatar, , SETTER, DUMP, KEEP)         \
  F(int8, vSign, , SETTER, SKIP, KEEP)                 \
  F(std::string, pinyin, , SETTER, SKIP, KEEP)

struct st_tinyGroupMemberBean {
  IM_FIELDS_st_tinyGroupMemberBean(IM_FIELD)
  IM_VAL_OPS(INIT_OWN, DUMP_OWN)
};

// One member's details. The personal part (birthday to emails) is filled
// only for a buddy, the remind values of shield only for the user himself.
#define IM_FIELDS_st_groupMemberBean(F)                          \
  F(int64, birthday, , PLAIN, DUMP, KEEP)                        \
  F(std::string, name, , PLAIN, DUMP, KEEP)                      \
  F(std::string, nickID, , PLAIN, DUMP, KEEP)                    \
  F(std::string, sign, , PLAIN, DUMP, KEEP)                      \
  F(std::vector<std::string>, phones, , PLAIN, DUMP, KEEP)       \
  F(std::vector<std::string>, emails, , PLAIN, DUMP, KEEP)       \
  F(st_tinyGroupMemberBean, info, , PLAIN, DUMP, KEEP)           \
  F(st_shieldGroupMessage, shield, , PLAIN, DUMP, KEEP)

struct st_groupMemberBean {
  IM_FIELDS_st_groupMemberBean(IM_FIELD)
  IM_VAL_OPS(INIT_NONE, DUMP_OWN)
};

// ---- requests and responses -----------------------------------------------

#define IM_FIELDS_resp_getGroupMemList(F)                           \
  F(int64, groupID, , PLAIN, DUMP, RESET)                           \
  F(std::vector<st_tinyGroupMemberBean>, _vt, , PLAIN, DUMP, RESET)

class resp_getGroupMemList : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_getGroupMemList(IM_FIELD)
  IM_RESP_OPS(INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)
};

// The removal concerns the members in rmIDs.
#define IM_FIELDS_req_removeGroupMember(F)             \
  F(int64, groupID, , PLAIN, DUMP, KEEP)               \
  F(int64, userID, , PLAIN, DUMP, KEEP)                \
  F(std::vector<int64>, rmIDs, , PLAIN, DUMP, RESET)

class req_removeGroupMember : public _sdkcmd_base {
 public:
  IM_FIELDS_req_removeGroupMember(IM_FIELD)
  IM_REQ_OPS(INIT_OWN, DUMP_OWN, SIZE_OWN)
};

#define IM_FIELDS_req_getMemberInfo(F)        \
  F(int64, groupid, , PLAIN, DUMP, KEEP)      \
  F(int64, memberid, , PLAIN, DUMP, KEEP)

class req_getMemberInfo : public _sdkcmd_base {
 public:
  IM_FIELDS_req_getMemberInfo(IM_FIELD)
  IM_REQ_OPS(INIT_BASE, DUMP_OWN, SIZE_OWN)
};

// A member's details. Its reset starts from a fresh member as well as
// clearing the base fields: the handler fills only the parts that apply to
// the member asked about, and a record taken again must not show the
// previous member's personal data in the parts it leaves alone.
#define IM_FIELDS_resp_getGroupMemberInfo(F) \
  F(st_groupMemberBean, member, , PLAIN, DUMP, RESET)

class resp_getGroupMemberInfo : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_getGroupMemberInfo(IM_FIELD)
  IM_RESP_OPS(INIT_OWNBASE, DUMP_OWN, SIZE_OWN, COPY_FULL)
};

// Only flagged fields are sent; chatContext is carried but never sent, vSign
// and the content mode apply only to the user himself.
#define IM_FIELDS_req_setGroupMemberInfo(F)                    \
  F(int64, groupId, , PLAIN, DUMP, KEEP)                       \
  F(int64, memberId, , PLAIN, DUMP, KEEP)                      \
  F(int8, memType, , FLAG, DUMP, KEEP)                         \
  F(std::string, memberName, , FLAG, DUMP, KEEP)               \
  F(std::string, chatContext, , FLAG, DUMP, KEEP)              \
  F(int8, vSign, , FLAG, DUMP, KEEP)                           \
  F(int8, groupMessageContentMode, , FLAG, DUMP, KEEP)

class req_setGroupMemberInfo : public _sdkcmd_base {
 public:
  IM_FIELDS_req_setGroupMemberInfo(IM_FIELD)
  IM_REQ_OPS(INIT_OWN, DUMP_OWN, SIZE_OWN)
};

// Push: one member's information changed.
#define IM_FIELDS_resp_groupMemberInfoRefresh(F)          \
  F(int64, groupID, , PLAIN, DUMP, KEEP)                  \
  F(st_tinyGroupMemberBean, info, , PLAIN, DUMP, INIT)

class resp_groupMemberInfoRefresh : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_groupMemberInfoRefresh(IM_FIELD)
  IM_RESP_OPS(INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)
};

// Push: operType 1 the users joined, 32 or 33 they left or were removed.
#define IM_FIELDS_resp_groupMembersRefresh(F)                          \
  F(int8, operType, , PLAIN, DUMP, KEEP)                               \
  F(int64, groupID, , PLAIN, DUMP, KEEP)                               \
  F(std::vector<st_tinyGroupMemberBean>, infos, , PLAIN, DUMP, RESET)

class resp_groupMembersRefresh : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_groupMembersRefresh(IM_FIELD)
  IM_RESP_OPS(INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)
};

// A face-to-face operation; type 4 creates the room's group. Flagged
// fields are passed on only while raised; groupLevel is used whenever type
// is 4.
#define IM_FIELDS_req_faceToFaceJoin(F)                       \
  F(int8, type, , PLAIN, DUMP, KEEP)                          \
  F(int64, userId, , FLAG, DUMP, KEEP)                        \
  F(std::string, roomId, , FLAG, DUMP, KEEP)                  \
  F(std::string, verifyInfo, , FLAG, DUMP, KEEP)              \
  F(std::vector<int64>, userList, , FLAG, DUMP, RESET)        \
  F(st_faceToFaceBean, faceToFace, , FLAG, DUMP, INIT)        \
  F(int8, groupLevel, , FLAG, DUMP, KEEP)

class req_faceToFaceJoin : public _sdkcmd_base {
 public:
  IM_FIELDS_req_faceToFaceJoin(IM_FIELD)
  IM_REQ_OPS(INIT_OWN, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_resp_faceToFaceJoin(F)                              \
  F(int8, result, , PLAIN, DUMP, KEEP)                                \
  F(std::string, roomId, , PLAIN, DUMP, KEEP)                         \
  F(std::vector<st_smallUserBean>, userList, , PLAIN, DUMP, RESET)    \
  F(std::string, randomCode, , PLAIN, DUMP, KEEP)

class resp_faceToFaceJoin : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_faceToFaceJoin(IM_FIELD)
  IM_RESP_OPS(INIT_OWN, DUMP_BASE, SIZE_OWN, COPY_FULL)
};

// Push: a user entered the room (commands 133 and 136). The reset empties
// only the user's phone and e-mail lists.
#define IM_FIELDS_resp_faceJoinGroup(F)               \
  F(std::string, roomId, , PLAIN, DUMP, KEEP)         \
  F(st_smallUserBean, userInfo, , PLAIN, DUMP, KEEP)

class resp_faceJoinGroup : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_faceJoinGroup(IM_FIELD)
  IM_RESP_OPS(INIT_CUSTOM, DUMP_BASE, SIZE_OWN, COPY_FULL)
};

// Push: a user left the room (commands 134 and 137).
#define IM_FIELDS_resp_exitFaceJoinGroup(F)         \
  F(std::string, roomId, , PLAIN, DUMP, KEEP)       \
  F(int64, userId, , PLAIN, DUMP, KEEP)             \
  F(int8, deleteRoom, , PLAIN, DUMP, KEEP)

class resp_exitFaceJoinGroup : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_exitFaceJoinGroup(IM_FIELD)
  IM_RESP_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)
};

// Push: the room produced a group (commands 135 and 138).
#define IM_FIELDS_resp_createFaceGroupSuccess(F)     \
  F(std::string, roomId, , PLAIN, DUMP, KEEP)        \
  F(int64, groupID, , PLAIN, DUMP, KEEP)             \
  F(int8, joinFlag, , PLAIN, DUMP, KEEP)

class resp_createFaceGroupSuccess : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_createFaceGroupSuccess(IM_FIELD)
  IM_RESP_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)
};

#define IM_FIELDS_req_setUserGroupImage(F)                 \
  F(int64, groupID, , PLAIN, DUMP, KEEP)                   \
  F(std::string, userBackgroundURL, , PLAIN, DUMP, KEEP)

class req_setUserGroupImage : public _sdkcmd_base {
 public:
  IM_FIELDS_req_setUserGroupImage(IM_FIELD)
  IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_req_getUserGroupImage(F) \
  F(int64, groupID, , PLAIN, DUMP, KEEP)

class req_getUserGroupImage : public _sdkcmd_base {
 public:
  IM_FIELDS_req_getUserGroupImage(IM_FIELD)
  IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

}  // namespace imsdk

#endif

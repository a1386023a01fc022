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
#define IM_FIELDS_st_tinyGroupMemberBean(F)                                   \
  /* the member's sex code */                                                 \
  F(int8, sex, , SETTER, DUMP, KEEP)                                          \
  /* the member's role in the group: 1 an ordinary member, 3 the owner */     \
  F(int8, userType, , SETTER, DUMP, KEEP)                                     \
  /* the member's user id */                                                  \
  F(int64, userid, , SETTER, DUMP, KEEP)                                      \
  /* the member's name as shown in the group */                               \
  F(std::string, memberName, , SETTER, DUMP, KEEP)                            \
  /* file name of the member's head image */                                  \
  F(std::string, avatar, , SETTER, DUMP, KEEP)                                \
  /* the member's vSign value */                                              \
  F(int8, vSign, , SETTER, SKIP, KEEP)                                        \
  /* pinyin key of memberName, as the engine computes it for name matching */ \
  F(std::string, pinyin, , SETTER, SKIP, KEEP)
#define IM_POLICY_st_tinyGroupMemberBean (VAL, INIT_OWN, DUMP_OWN)

struct st_tinyGroupMemberBean {
  IM_RECORD(st_tinyGroupMemberBean)
};

// One member's details. The personal part (birthday to emails) is filled
// only for a buddy, the remind values of shield only for the user himself.
#define IM_FIELDS_st_groupMemberBean(F)                      \
  /* the user's birthday, as the user's record carries it */ \
  F(int64, birthday, , PLAIN, DUMP, KEEP)                    \
  /* the user's name */                                      \
  F(std::string, name, , PLAIN, DUMP, KEEP)                  \
  /* the user's nick id */                                   \
  F(std::string, nickID, , PLAIN, DUMP, KEEP)                \
  /* the user's signature text */                            \
  F(std::string, sign, , PLAIN, DUMP, KEEP)                  \
  /* phone numbers */                                        \
  F(std::vector<std::string>, phones, , PLAIN, DUMP, KEEP)   \
  /* e-mail addresses */                                     \
  F(std::vector<std::string>, emails, , PLAIN, DUMP, KEEP)   \
  /* the member in this group */                             \
  F(st_tinyGroupMemberBean, info, , PLAIN, DUMP, KEEP)       \
  /* the group's remind settings */                          \
  F(st_shieldGroupMessage, shield, , PLAIN, DUMP, KEEP)
#define IM_POLICY_st_groupMemberBean (VAL, INIT_NONE, DUMP_OWN)

struct st_groupMemberBean {
  IM_RECORD(st_groupMemberBean)
};

// ---- requests and responses -----------------------------------------------

#define IM_FIELDS_resp_getGroupMemList(F)                                           \
  F(int64, groupID, , PLAIN, DUMP, RESET)                           /* the group */ \
  F(std::vector<st_tinyGroupMemberBean>, _vt, , PLAIN, DUMP, RESET) /* its members */
#define IM_POLICY_resp_getGroupMemList (RESP, INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_getGroupMemList : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getGroupMemList)
};

// The removal concerns the members in rmIDs.
#define IM_FIELDS_req_removeGroupMember(F)                                            \
  /* the group */                                                                     \
  F(int64, groupID, , PLAIN, DUMP, KEEP)                                              \
  /* a user id carried with the request; the removal concerns the members in rmIDs */ \
  F(int64, userID, , PLAIN, DUMP, KEEP)                                               \
  /* the members to remove */                                                         \
  F(std::vector<int64>, rmIDs, , PLAIN, DUMP, RESET)
#define IM_POLICY_req_removeGroupMember (REQ, INIT_OWN, DUMP_OWN, SIZE_OWN)

class req_removeGroupMember : public _sdkcmd_base {
 public:
  IM_RECORD(req_removeGroupMember)
};

#define IM_FIELDS_req_getMemberInfo(F)                    \
  F(int64, groupid, , PLAIN, DUMP, KEEP)  /* the group */ \
  F(int64, memberid, , PLAIN, DUMP, KEEP) /* the member asked about */
#define IM_POLICY_req_getMemberInfo (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_getMemberInfo : public _sdkcmd_base {
 public:
  IM_RECORD(req_getMemberInfo)
};

// A member's details. Its reset starts from a fresh member as well as
// clearing the base fields: the handler fills only the parts that apply to
// the member asked about, and a record taken again must not show the
// previous member's personal data in the parts it leaves alone.
#define IM_FIELDS_resp_getGroupMemberInfo(F) \
  F(st_groupMemberBean, member, , PLAIN, DUMP, RESET) /* the member's details */
#define IM_POLICY_resp_getGroupMemberInfo (RESP, INIT_OWNBASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_getGroupMemberInfo : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getGroupMemberInfo)
};

// Only flagged fields are sent; chatContext is carried but never sent, vSign
// and the content mode apply only to the user himself.
#define IM_FIELDS_req_setGroupMemberInfo(F)                                              \
  /* the group */                                                                        \
  F(int64, groupId, , PLAIN, DUMP, KEEP)                                                 \
  /* the member */                                                                       \
  F(int64, memberId, , PLAIN, DUMP, KEEP)                                                \
  /* new role */                                                                         \
  F(int8, memType, , FLAG, DUMP, KEEP)                                                   \
  /* new name in the group */                                                            \
  F(std::string, memberName, , FLAG, DUMP, KEEP)                                         \
  /* a text that is carried but not sent to the server */                                \
  F(std::string, chatContext, , FLAG, DUMP, KEEP)                                        \
  /* new vSign value; used only when the member is the user himself */                   \
  F(int8, vSign, , FLAG, DUMP, KEEP)                                                     \
  /* the user's own message content mode for the group; used only when the member is the \
     user himself */                                                                     \
  F(int8, groupMessageContentMode, , FLAG, DUMP, KEEP)
#define IM_POLICY_req_setGroupMemberInfo (REQ, INIT_OWN, DUMP_OWN, SIZE_OWN)

class req_setGroupMemberInfo : public _sdkcmd_base {
 public:
  IM_RECORD(req_setGroupMemberInfo)
};

// Push: one member's information changed.
#define IM_FIELDS_resp_groupMemberInfoRefresh(F) \
  /* the group */                                \
  F(int64, groupID, , PLAIN, DUMP, KEEP)         \
  /* the member whose information changed */     \
  F(st_tinyGroupMemberBean, info, , PLAIN, DUMP, INIT)
#define IM_POLICY_resp_groupMemberInfoRefresh (RESP, INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_groupMemberInfoRefresh : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_groupMemberInfoRefresh)
};

// Push: operType 1 the users joined, 32 or 33 they left or were removed.
#define IM_FIELDS_resp_groupMembersRefresh(F)                           \
  /* 1: the listed users joined; 32 or 33: they left or were removed */ \
  F(int8, operType, , PLAIN, DUMP, KEEP)                                \
  /* the group */                                                       \
  F(int64, groupID, , PLAIN, DUMP, KEEP)                                \
  /* the members concerned */                                           \
  F(std::vector<st_tinyGroupMemberBean>, infos, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_groupMembersRefresh (RESP, INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_groupMembersRefresh : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_groupMembersRefresh)
};

// A face-to-face operation; type 4 creates the room's group. Flagged
// fields are passed on only while raised; groupLevel is used whenever type
// is 4.
#define IM_FIELDS_req_faceToFaceJoin(F)                                          \
  /* the face-to-face operation; 4 creates the group */                          \
  F(int8, type, , PLAIN, DUMP, KEEP)                                             \
  /* the user on whose behalf the operation runs (the creator when type is 4) */ \
  F(int64, userId, , FLAG, DUMP, KEEP)                                           \
  /* the room */                                                                 \
  F(std::string, roomId, , FLAG, DUMP, KEEP)                                     \
  /* a message */                                                                \
  F(std::string, verifyInfo, , FLAG, DUMP, KEEP)                                 \
  /* users */                                                                    \
  F(std::vector<int64>, userList, , FLAG, DUMP, RESET)                           \
  /* position and room password */                                               \
  F(st_faceToFaceBean, faceToFace, , FLAG, DUMP, INIT)                           \
  /* level of the group to create: 2 ordinary, any other value temporary */      \
  F(int8, groupLevel, , FLAG, DUMP, KEEP)
#define IM_POLICY_req_faceToFaceJoin (REQ, INIT_OWN, DUMP_BASE, SIZE_OWN)

class req_faceToFaceJoin : public _sdkcmd_base {
 public:
  IM_RECORD(req_faceToFaceJoin)
};

#define IM_FIELDS_resp_faceToFaceJoin(F)                           \
  /* the server's result of the operation */                       \
  F(int8, result, , PLAIN, DUMP, KEEP)                             \
  /* the room */                                                   \
  F(std::string, roomId, , PLAIN, DUMP, KEEP)                      \
  /* the users in the room */                                      \
  F(std::vector<st_smallUserBean>, userList, , PLAIN, DUMP, RESET) \
  /* the room's random code, as the server gives it */             \
  F(std::string, randomCode, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_faceToFaceJoin (RESP, INIT_OWN, DUMP_BASE, SIZE_OWN, COPY_FULL)

class resp_faceToFaceJoin : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_faceToFaceJoin)
};

// Push: a user entered the room (commands 133 and 136). The reset empties
// only the user's phone and e-mail lists.
#define IM_FIELDS_resp_faceJoinGroup(F)                             \
  F(std::string, roomId, , PLAIN, DUMP, KEEP)        /* the room */ \
  F(st_smallUserBean, userInfo, , PLAIN, DUMP, KEEP) /* the user who entered the room */
#define IM_POLICY_resp_faceJoinGroup (RESP, INIT_CUSTOM, DUMP_BASE, SIZE_OWN, COPY_FULL)

class resp_faceJoinGroup : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_faceJoinGroup)
};

// Push: a user left the room (commands 134 and 137).
#define IM_FIELDS_resp_exitFaceJoinGroup(F)                           \
  F(std::string, roomId, , PLAIN, DUMP, KEEP) /* the room */          \
  F(int64, userId, , PLAIN, DUMP, KEEP)       /* the user who left */ \
  F(int8, deleteRoom, , PLAIN, DUMP, KEEP)    /* whether the room was removed */
#define IM_POLICY_resp_exitFaceJoinGroup (RESP, INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)

class resp_exitFaceJoinGroup : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_exitFaceJoinGroup)
};

// Push: the room produced a group (commands 135 and 138).
#define IM_FIELDS_resp_createFaceGroupSuccess(F)                                     \
  F(std::string, roomId, , PLAIN, DUMP, KEEP) /* the room */                         \
  F(int64, groupID, , PLAIN, DUMP, KEEP)      /* the group that the room produced */ \
  F(int8, joinFlag, , PLAIN, DUMP, KEEP)      /* the join flag, as pushed */
#define IM_POLICY_resp_createFaceGroupSuccess (RESP, INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)

class resp_createFaceGroupSuccess : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_createFaceGroupSuccess)
};

#define IM_FIELDS_req_setUserGroupImage(F)                       \
  /* the group */                                                \
  F(int64, groupID, , PLAIN, DUMP, KEEP)                         \
  /* address of the user's own background image for the group */ \
  F(std::string, userBackgroundURL, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_setUserGroupImage (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_setUserGroupImage : public _sdkcmd_base {
 public:
  IM_RECORD(req_setUserGroupImage)
};

#define IM_FIELDS_req_getUserGroupImage(F) \
  F(int64, groupID, , PLAIN, DUMP, KEEP) /* the group */
#define IM_POLICY_req_getUserGroupImage (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_getUserGroupImage : public _sdkcmd_base {
 public:
  IM_RECORD(req_getUserGroupImage)
};

}  // namespace imsdk

#endif

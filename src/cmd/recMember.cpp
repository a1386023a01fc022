// Group member and face-to-face records.
#include "cmd/recMember.h"

namespace imsdk {

IM_DEFINE(st_tinyGroupMemberBean)
IM_DEFINE(st_groupMemberBean)

IM_DEFINE(resp_getGroupMemList)
IM_DEFINE(req_removeGroupMember)
IM_DEFINE(req_getMemberInfo)
IM_DEFINE(resp_getGroupMemberInfo)
IM_DEFINE(req_setGroupMemberInfo)
IM_DEFINE(resp_groupMemberInfoRefresh)
IM_DEFINE(resp_groupMembersRefresh)
IM_DEFINE(req_faceToFaceJoin)
IM_DEFINE(resp_faceToFaceJoin)
IM_DEFINE(resp_faceJoinGroup)
IM_DEFINE(resp_exitFaceJoinGroup)
IM_DEFINE(resp_createFaceGroupSuccess)
IM_DEFINE(req_setUserGroupImage)
IM_DEFINE(req_getUserGroupImage)

// Neither the base fields nor anything but the two lists of the user.
void resp_faceJoinGroup::init() {
  userInfo.phoneNums.clear();
  userInfo.emails.clear();
}

}  // namespace imsdk

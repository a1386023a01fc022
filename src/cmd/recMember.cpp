// Group member and face-to-face records.
#include "cmd/recMember.h"

namespace imsdk {

IM_DEFINE_VAL(st_tinyGroupMemberBean, IM_FIELDS_st_tinyGroupMemberBean,
              INIT_OWN, DUMP_OWN)
IM_DEFINE_VAL(st_groupMemberBean, IM_FIELDS_st_groupMemberBean, INIT_NONE,
              DUMP_OWN)

IM_DEFINE_RESP(resp_getGroupMemList, IM_FIELDS_resp_getGroupMemList,
               INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_removeGroupMember, IM_FIELDS_req_removeGroupMember,
              INIT_OWN, DUMP_OWN, SIZE_OWN)
IM_DEFINE_REQ(req_getMemberInfo, IM_FIELDS_req_getMemberInfo, INIT_BASE,
              DUMP_OWN, SIZE_OWN)
IM_DEFINE_RESP(resp_getGroupMemberInfo, IM_FIELDS_resp_getGroupMemberInfo,
               INIT_OWNBASE, DUMP_OWN, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_setGroupMemberInfo, IM_FIELDS_req_setGroupMemberInfo,
              INIT_OWN, DUMP_OWN, SIZE_OWN)
IM_DEFINE_RESP(resp_groupMemberInfoRefresh,
               IM_FIELDS_resp_groupMemberInfoRefresh, INIT_OWN, DUMP_OWN,
               SIZE_OWN, COPY_FULL)
IM_DEFINE_RESP(resp_groupMembersRefresh, IM_FIELDS_resp_groupMembersRefresh,
               INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_faceToFaceJoin, IM_FIELDS_req_faceToFaceJoin, INIT_OWN,
              DUMP_BASE, SIZE_OWN)
IM_DEFINE_RESP(resp_faceToFaceJoin, IM_FIELDS_resp_faceToFaceJoin, INIT_OWN,
               DUMP_BASE, SIZE_OWN, COPY_FULL)
IM_DEFINE_RESP(resp_faceJoinGroup, IM_FIELDS_resp_faceJoinGroup, INIT_CUSTOM,
               DUMP_BASE, SIZE_OWN, COPY_FULL)
IM_DEFINE_RESP(resp_exitFaceJoinGroup, IM_FIELDS_resp_exitFaceJoinGroup,
               INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)
IM_DEFINE_RESP(resp_createFaceGroupSuccess,
               IM_FIELDS_resp_createFaceGroupSuccess, INIT_BASE, DUMP_BASE,
               SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_setUserGroupImage, IM_FIELDS_req_setUserGroupImage,
              INIT_BASE, DUMP_BASE, SIZE_OWN)
IM_DEFINE_REQ(req_getUserGroupImage, IM_FIELDS_req_getUserGroupImage,
              INIT_BASE, DUMP_BASE, SIZE_OWN)

// Neither the base fields nor anything but the two lists of the user.
void resp_faceJoinGroup::init() {
  userInfo.phoneNums.clear();
  userInfo.emails.clear();
}

}  // namespace imsdk

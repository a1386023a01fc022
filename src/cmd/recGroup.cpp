// Group records.
#include "cmd/recGroup.h"

namespace imsdk {

IM_DEFINE_VAL(st_groupSet, IM_FIELDS_st_groupSet, INIT_NONE, DUMP_OWN)
IM_DEFINE_VAL(st_shieldGroupMessage, IM_FIELDS_st_shieldGroupMessage,
              INIT_NONE, DUMP_CUSTOM)

IM_DEFINE_RESP(resp_getGroupList, IM_FIELDS_resp_getGroupList, INIT_OWN,
               DUMP_OWN, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_createGroup, IM_FIELDS_req_createGroup, INIT_OWN, DUMP_OWN,
              SIZE_OWN)
IM_DEFINE_RESP(resp_createGroup, IM_FIELDS_resp_createGroup, INIT_BASE,
               DUMP_OWN, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_groupVerifyRequest, IM_FIELDS_req_groupVerifyRequest,
              INIT_BASE, DUMP_OWN, SIZE_OWN)
IM_DEFINE_REQ(req_groupInviteRequest, IM_FIELDS_req_groupInviteRequest,
              INIT_OWN, DUMP_OWN, SIZE_OWN)
IM_DEFINE_RESP(resp_groupNotify, IM_FIELDS_resp_groupNotify, INIT_OWN,
               DUMP_OWN, SIZE_OWN, COPY_FULL)
IM_DEFINE_RESP(resp_notifyTransGroup, IM_FIELDS_resp_notifyTransGroup,
               INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_groupDelete, IM_FIELDS_req_groupDelete, INIT_OWN, DUMP_OWN,
              SIZE_OWN)
IM_DEFINE_REQ(req_groupTrans, IM_FIELDS_req_groupTrans, INIT_OWN, DUMP_OWN,
              SIZE_OWN)
IM_DEFINE_REQ(req_groupInfoUpdate, IM_FIELDS_req_groupInfoUpdate, INIT_OWN,
              DUMP_OWN, SIZE_OWN)
IM_DEFINE_REQ(req_groupCommonData, IM_FIELDS_req_groupCommonData, INIT_OWN,
              DUMP_OWN, SIZE_OWN)
IM_DEFINE_RESP(resp_getGroupInfo, IM_FIELDS_resp_getGroupInfo, INIT_BASE,
               DUMP_OWN, SIZE_OWN, COPY_FULL)
IM_DEFINE_RESP(resp_getGroupSet, IM_FIELDS_resp_getGroupSet, INIT_BASE,
               DUMP_OWN, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_setGroupSet, IM_FIELDS_req_setGroupSet, INIT_OWN, DUMP_OWN,
              SIZE_OWN)
IM_DEFINE_REQ(req_setGroupShieldInfo, IM_FIELDS_req_setGroupShieldInfo,
              INIT_BASE, DUMP_OWN, SIZE_OWN)
IM_DEFINE_REQ(req_getGroupShieldInfo, IM_FIELDS_req_getGroupShieldInfo,
              INIT_OWN, DUMP_OWN, SIZE_OWN)
IM_DEFINE_RESP(resp_getGroupShieldInfo, IM_FIELDS_resp_getGroupShieldInfo,
               INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_groupVerifyRespons, IM_FIELDS_req_groupVerifyRespons,
              INIT_BASE, DUMP_OWN, SIZE_OWN)

// The time period is written before the content mode.
std::string st_shieldGroupMessage::output_parameter() const {
  rec::dumper d("st_shieldGroupMessage");
  d.field("pcMsgSet", pcMsgSet);
  d.field("phoneMsgSet", phoneMsgSet);
  d.field("htmlMsgSet", htmlMsgSet);
  d.field("groupid", groupid);
  d.field("msgRecvTime", msgRecvTime);
  d.field("groupMessageContentMode", groupMessageContentMode);
  return d.str();
}

}  // namespace imsdk

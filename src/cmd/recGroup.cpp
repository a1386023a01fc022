// Group records.
#include "cmd/recGroup.h"

namespace imsdk {

// Generates the code of the group records from the field lists and policies in the header; only
// st_shieldGroupMessage has the DUMP_CUSTOM policy, so its dump is written by hand at the end.
IM_DEFINE(st_groupSet)
IM_DEFINE(st_shieldGroupMessage)

IM_DEFINE(resp_getGroupList)
IM_DEFINE(req_createGroup)
IM_DEFINE(resp_createGroup)
IM_DEFINE(req_groupVerifyRequest)
IM_DEFINE(req_groupInviteRequest)
IM_DEFINE(resp_groupNotify)
IM_DEFINE(resp_notifyTransGroup)
IM_DEFINE(req_groupDelete)
IM_DEFINE(req_groupTrans)
IM_DEFINE(req_groupInfoUpdate)
IM_DEFINE(req_groupCommonData)
IM_DEFINE(resp_getGroupInfo)
IM_DEFINE(resp_getGroupSet)
IM_DEFINE(req_setGroupSet)
IM_DEFINE(req_setGroupShieldInfo)
IM_DEFINE(req_getGroupShieldInfo)
IM_DEFINE(resp_getGroupShieldInfo)
IM_DEFINE(req_groupVerifyRespons)

// The time period is written before the content mode.
std::string st_shieldGroupMessage::output_parameter() const {
  // The field list declares the last two fields the other way round, so this order is kept by
  // hand. A field added to IM_FIELDS_st_shieldGroupMessage appears in the dump only when a line
  // for it is added here too.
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

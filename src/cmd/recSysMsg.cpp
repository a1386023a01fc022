// System-message records.
#include "cmd/recSysMsg.h"

namespace imsdk {

IM_DEFINE_RESP(resp_SysMsg, IM_FIELDS_resp_SysMsg, INIT_BASE, DUMP_OWN,
               SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_getSysMsgList, IM_FIELDS_req_getSysMsgList, INIT_BASE,
              DUMP_OWN, SIZE_OWN)
IM_DEFINE_RESP(resp_getSysMsgList, IM_FIELDS_resp_getSysMsgList, INIT_OWN,
               DUMP_OWN, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_setSysMsgReaded, IM_FIELDS_req_setSysMsgReaded, INIT_OWN,
              DUMP_OWN, SIZE_OWN)

}  // namespace imsdk

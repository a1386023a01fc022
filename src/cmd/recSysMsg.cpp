// System-message records.
#include "cmd/recSysMsg.h"

namespace imsdk {

IM_DEFINE(resp_SysMsg)
IM_DEFINE(req_getSysMsgList)
IM_DEFINE(resp_getSysMsgList)
IM_DEFINE(req_setSysMsgReaded)

}  // namespace imsdk

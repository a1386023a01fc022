// The plug-in's task, room and message-count records.
#include "plugin/recTask.h"

namespace imsdkzuj {

// Generates the definitions behind the task, room and message-count records from the field lists
// in the header. A record's field list and options here must match its class declaration. The
// three responses also pass COPY_FULL, because their lists must reach a synchronous caller. The
// plain values st_msgProperties, st_task and st_room need no line here.
IM_DEFINE_REQ(req_taskMsgCom, IM_FIELDS_req_taskMsgCom, INIT_BASE, DUMP_BASE, SIZE_OWN)
IM_DEFINE_REQ(req_topTaskMsg, IM_FIELDS_req_topTaskMsg, INIT_BASE, DUMP_BASE, SIZE_OWN)
IM_DEFINE_RESP(resp_taskMsgCom, IM_FIELDS_resp_taskMsgCom, INIT_BASE, DUMP_BASE, SIZE_OWN,
               COPY_FULL)
IM_DEFINE_REQ(req_createRoom, IM_FIELDS_req_createRoom, INIT_BASE, DUMP_BASE, SIZE_OWN)
IM_DEFINE_REQ(req_opRoom, IM_FIELDS_req_opRoom, INIT_BASE, DUMP_BASE, SIZE_OWN)
IM_DEFINE_REQ(req_roomCom, IM_FIELDS_req_roomCom, INIT_BASE, DUMP_BASE, SIZE_OWN)
IM_DEFINE_REQ(req_topRoom, IM_FIELDS_req_topRoom, INIT_BASE, DUMP_BASE, SIZE_OWN)
IM_DEFINE_RESP(resp_getAllRooms, IM_FIELDS_resp_getAllRooms, INIT_BASE, DUMP_BASE, SIZE_OWN,
               COPY_FULL)
IM_DEFINE_REQ(req_getMsgCount, IM_FIELDS_req_getMsgCount, INIT_BASE, DUMP_BASE, SIZE_OWN)
IM_DEFINE_REQ(req_getMsgCountTopN, IM_FIELDS_req_getMsgCountTopN, INIT_BASE, DUMP_BASE,
              SIZE_OWN)
IM_DEFINE_RESP(resp_getMsgCountTopN, IM_FIELDS_resp_getMsgCountTopN, INIT_BASE, DUMP_BASE,
               SIZE_OWN, COPY_FULL)

}  // namespace imsdkzuj

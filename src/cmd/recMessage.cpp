// Message records.
#include "cmd/recMessage.h"

namespace imsdk {

IM_DEFINE_VAL(st_msgBean, IM_FIELDS_st_msgBean, INIT_NONE, DUMP_OWN)
IM_DEFINE_VAL(st_ureadMsgList, IM_FIELDS_st_ureadMsgList, INIT_NONE,
              DUMP_OWN)
IM_DEFINE_VAL(st_simpleSearchInfo, IM_FIELDS_st_simpleSearchInfo, INIT_NONE,
              DUMP_OWN)
IM_DEFINE_VAL(st_msgGlobalSearch, IM_FIELDS_st_msgGlobalSearch, INIT_NONE,
              DUMP_OWN)

IM_DEFINE_REQ(req_sendMessage, IM_FIELDS_req_sendMessage, INIT_OWN, DUMP_OWN,
              SIZE_OWN)
IM_DEFINE_RESP(resp_sendMessage, IM_FIELDS_resp_sendMessage, INIT_BASE,
               DUMP_OWN, SIZE_OWN, COPY_FULL)
IM_DEFINE_RESP(resp_msgBean, IM_FIELDS_resp_msgBean, INIT_CUSTOM, DUMP_OWN,
               SIZE_OWN, COPY_FULL)
IM_DEFINE_RESP(resp_msgList, IM_FIELDS_resp_msgList, INIT_OWN, DUMP_OWN,
               SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_getHistoryMsg, IM_FIELDS_req_getHistoryMsg, INIT_BASE,
              DUMP_OWN, SIZE_OWN)
IM_DEFINE_RESP(resp_getHistoryMsg, IM_FIELDS_resp_getHistoryMsg, INIT_OWN,
               DUMP_OWN, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_setMsgReaded, IM_FIELDS_req_setMsgReaded, INIT_BASE,
              DUMP_OWN, SIZE_OWN)
IM_DEFINE_REQ(req_getAppointMsg, IM_FIELDS_req_getAppointMsg, INIT_OWN,
              DUMP_OWN, SIZE_OWN)
IM_DEFINE_RESP(resp_getAppointMsg, IM_FIELDS_resp_getAppointMsg, INIT_OWN,
               DUMP_OWN, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_delMsg, IM_FIELDS_req_delMsg, INIT_OWN, DUMP_OWN, SIZE_OWN)
IM_DEFINE_REQ(req_chatTop, IM_FIELDS_req_chatTop, INIT_BASE, DUMP_BASE,
              SIZE_OWN)
IM_DEFINE_REQ(req_msgImport, IM_FIELDS_req_msgImport, INIT_OWN, DUMP_BASE,
              SIZE_OWN)
IM_DEFINE_REQ(req_getMsgByType, IM_FIELDS_req_getMsgByType, INIT_BASE,
              DUMP_BASE, SIZE_OWN)
IM_DEFINE_RESP(resp_getMsgByType, IM_FIELDS_resp_getMsgByType, INIT_OWN,
               DUMP_BASE, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_delDelayMsg, IM_FIELDS_req_delDelayMsg, INIT_BASE,
              DUMP_BASE, SIZE_OWN)
IM_DEFINE_REQ(req_updateDelayMsg, IM_FIELDS_req_updateDelayMsg, INIT_BASE,
              DUMP_BASE, SIZE_OWN)
IM_DEFINE_REQ(req_msgGlobalSearch, IM_FIELDS_req_msgGlobalSearch, INIT_BASE,
              DUMP_OWN, SIZE_OWN)
IM_DEFINE_RESP(resp_msgGlobalSearch, IM_FIELDS_resp_msgGlobalSearch,
               INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_msgDetailSearch, IM_FIELDS_req_msgDetailSearch, INIT_BASE,
              DUMP_OWN, SIZE_OWN)
IM_DEFINE_RESP(resp_msgDetailSearch, IM_FIELDS_resp_msgDetailSearch,
               INIT_OWN, DUMP_CUSTOM, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_transferOuterMsgDb, IM_FIELDS_req_transferOuterMsgDb,
              INIT_BASE, DUMP_OWN, SIZE_OWN)
IM_DEFINE_REQ(req_getUrlInfo, IM_FIELDS_req_getUrlInfo, INIT_BASE, DUMP_BASE,
              SIZE_OWN)
IM_DEFINE_RESP(resp_getUrlInfo, IM_FIELDS_resp_getUrlInfo, INIT_BASE,
               DUMP_BASE, SIZE_OWN, COPY_FULL)
IM_DEFINE_RESP(resp_pushMessage, IM_FIELDS_resp_pushMessage, INIT_OWNBASE,
               DUMP_OWN, SIZE_OWN, COPY_FULL)

void resp_msgBean::init() {
  msg.limitRange.clear();
  msg.relatedUsers.clear();
}

std::string resp_msgDetailSearch::output_parameter() const {
  rec::dumper d("resp_msgDetailSearch");
  d.base(*this);
  d.field("targetId", targetId);
  d.field("nextMsgId", nextMsgId);
  d.field("key", key);
  d.count("senderInfos", senderInfos.size());
  size_t i = 0;
  for (const auto& entry : senderInfos)
    d.item("senderInfos", i++) << entry.second.output_parameter() << '\n';
  d.field("msgs", msgs);
  return d.str();
}

}  // namespace imsdk

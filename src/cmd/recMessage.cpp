// Message records.
#include "cmd/recMessage.h"

namespace imsdk {

// Pairs each record the header declares with its IM_DEFINE line, and writes out by hand the two
// members whose policy says CUSTOM: the reset of resp_msgBean and the dump of
// resp_msgDetailSearch.
IM_DEFINE(st_msgBean)
IM_DEFINE(st_ureadMsgList)
IM_DEFINE(st_simpleSearchInfo)
IM_DEFINE(st_msgGlobalSearch)

IM_DEFINE(req_sendMessage)
IM_DEFINE(resp_sendMessage)
IM_DEFINE(resp_msgBean)
IM_DEFINE(resp_msgList)
IM_DEFINE(req_getHistoryMsg)
IM_DEFINE(resp_getHistoryMsg)
IM_DEFINE(req_setMsgReaded)
IM_DEFINE(req_getAppointMsg)
IM_DEFINE(resp_getAppointMsg)
IM_DEFINE(req_delMsg)
IM_DEFINE(req_chatTop)
IM_DEFINE(req_msgImport)
IM_DEFINE(req_getMsgByType)
IM_DEFINE(resp_getMsgByType)
IM_DEFINE(req_delDelayMsg)
IM_DEFINE(req_updateDelayMsg)
IM_DEFINE(req_msgGlobalSearch)
IM_DEFINE(resp_msgGlobalSearch)
IM_DEFINE(req_msgDetailSearch)
IM_DEFINE(resp_msgDetailSearch)
IM_DEFINE(req_transferOuterMsgDb)
IM_DEFINE(req_getUrlInfo)
IM_DEFINE(resp_getUrlInfo)
IM_DEFINE(resp_pushMessage)

void resp_msgBean::init() {
  // No other field is touched here, so a reused record still holds its old messageID and body
  // until they are assigned.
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
  // The index is a running position, not a user id: senders 30 and 7 come out as 0 for 7 and 1 for
  // 30.
  for (const auto& entry : senderInfos)
    d.item("senderInfos", i++) << entry.second.output_parameter() << '\n';
  d.field("msgs", msgs);
  return d.str();
}

}  // namespace imsdk

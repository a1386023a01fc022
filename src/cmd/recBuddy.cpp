// Buddy, contact and search records.
#include "cmd/recBuddy.h"

namespace imsdk {

IM_DEFINE_VAL(st_tinyBuddyBean, IM_FIELDS_st_tinyBuddyBean, INIT_OWN,
              DUMP_CUSTOM)
IM_DEFINE_VAL(st_buddyBean, IM_FIELDS_st_buddyBean, INIT_NONE, DUMP_OWN)
IM_DEFINE_VAL(st_reContact, IM_FIELDS_st_reContact, INIT_NONE, DUMP_OWN)
IM_DEFINE_VAL(st_faceToFaceBean, IM_FIELDS_st_faceToFaceBean, INIT_OWN,
              DUMP_NONE)

IM_DEFINE_RESP(resp_buddyList, IM_FIELDS_resp_buddyList, INIT_OWN, DUMP_OWN,
               SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_getBuddyOnline, IM_FIELDS_req_getBuddyOnline, INIT_OWN,
              DUMP_OWN, SIZE_OWN)
IM_DEFINE_RESP(resp_getBuddyOnlineResult, IM_FIELDS_resp_getBuddyOnlineResult,
               INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_addBuddyRequest, IM_FIELDS_req_addBuddyRequest, INIT_OWN,
              DUMP_OWN, SIZE_OWN)
IM_DEFINE_REQ(req_addBuddyResponse, IM_FIELDS_req_addBuddyResponse,
              INIT_BASE, DUMP_OWN, SIZE_OWN)
IM_DEFINE_REQ(req_simpleSearch, IM_FIELDS_req_simpleSearch, INIT_BASE,
              DUMP_OWN, SIZE_OWN)
IM_DEFINE_RESP(resp_SearchResult, IM_FIELDS_resp_SearchResult, INIT_OWN,
               DUMP_OWN, SIZE_OWN, COPY_FULL)
IM_DEFINE_RESP(resp_reContactList, IM_FIELDS_resp_reContactList, INIT_OWN,
               DUMP_OWN, SIZE_OWN, COPY_FULL)
IM_DEFINE_RESP(resp_present, IM_FIELDS_resp_present, INIT_BASE, DUMP_OWN,
               SIZE_OWN, COPY_FULL)
IM_DEFINE_RESP(resp_operBuddy, IM_FIELDS_resp_operBuddy, INIT_OWN, DUMP_OWN,
               SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_getBuddyInfo, IM_FIELDS_req_getBuddyInfo, INIT_BASE,
              DUMP_OWN, SIZE_OWN)
IM_DEFINE_RESP(resp_getBuddyInfo, IM_FIELDS_resp_getBuddyInfo, INIT_CUSTOM,
               DUMP_OWN, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_getBuddyVerifyType, IM_FIELDS_req_getBuddyVerifyType,
              INIT_BASE, DUMP_OWN, SIZE_OWN)
IM_DEFINE_RESP(resp_getBuddyVerifyType, IM_FIELDS_resp_getBuddyVerifyType,
               INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_delReContact, IM_FIELDS_req_delReContact, INIT_BASE,
              DUMP_OWN, SIZE_OWN)
IM_DEFINE_REQ(req_postContact, IM_FIELDS_req_postContact, INIT_OWN,
              DUMP_BASE, SIZE_OWN)
IM_DEFINE_RESP(resp_postContactResult, IM_FIELDS_resp_postContactResult,
               INIT_OWN, DUMP_BASE, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_addToBWlist, IM_FIELDS_req_addToBWlist, INIT_OWN, DUMP_OWN,
              SIZE_OWN)
IM_DEFINE_REQ(req_removeFromBWlist, IM_FIELDS_req_removeFromBWlist, INIT_OWN,
              DUMP_OWN, SIZE_OWN)
IM_DEFINE_REQ(req_getBWlist, IM_FIELDS_req_getBWlist, INIT_BASE, DUMP_OWN,
              SIZE_OWN)
IM_DEFINE_RESP(resp_getBWlist, IM_FIELDS_resp_getBWlist, INIT_OWN, DUMP_OWN,
               SIZE_OWN, COPY_FULL)
IM_DEFINE_RESP(resp_getP2pUser, IM_FIELDS_resp_getP2pUser, INIT_OWNBASE,
               DUMP_BASE, SIZE_OWN, COPY_FULL)
IM_DEFINE_RESP(resp_P2pUserStatusChg, IM_FIELDS_resp_P2pUserStatusChg,
               INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)

std::string st_tinyBuddyBean::output_parameter() const {
  rec::dumper d("st_tinyBuddyBean");
  d.field("sex", sex);
  d.field("flag", flag);
  d.field("userid", userid);
  d.field("name", name);
  d.field("avatar", avatar);
  d.field("remark", remark);
  d.field("sign", sign);
  d.field("pinyin", pinyin);
  return d.str();
}

bool st_buddyBean::operator==(const st_buddyBean& o) const {
  return page == o.page && info == o.info && isstar == o.isstar &&
         remark == o.remark && remarkPy == o.remarkPy &&
         chatImage == o.chatImage;
}

void resp_getBuddyInfo::init() {
  info.info.phones.clear();
  info.info.emails.clear();
}

}  // namespace imsdk

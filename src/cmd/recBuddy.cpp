// Buddy, contact and search records.
#include "cmd/recBuddy.h"

namespace imsdk {

// Each record's IM_DEFINE goes with the field list and policy in its header. The members below are
// written by hand: a dump and a reset for the records whose policy says CUSTOM, and buddy
// equality.
IM_DEFINE(st_tinyBuddyBean)
IM_DEFINE(st_buddyBean)
IM_DEFINE(st_reContact)
IM_DEFINE(st_faceToFaceBean)

IM_DEFINE(resp_buddyList)
IM_DEFINE(req_getBuddyOnline)
IM_DEFINE(resp_getBuddyOnlineResult)
IM_DEFINE(req_addBuddyRequest)
IM_DEFINE(req_addBuddyResponse)
IM_DEFINE(req_simpleSearch)
IM_DEFINE(resp_SearchResult)
IM_DEFINE(resp_reContactList)
IM_DEFINE(resp_present)
IM_DEFINE(resp_operBuddy)
IM_DEFINE(req_getBuddyInfo)
IM_DEFINE(resp_getBuddyInfo)
IM_DEFINE(req_getBuddyVerifyType)
IM_DEFINE(resp_getBuddyVerifyType)
IM_DEFINE(req_delReContact)
IM_DEFINE(req_postContact)
IM_DEFINE(resp_postContactResult)
IM_DEFINE(req_addToBWlist)
IM_DEFINE(req_removeFromBWlist)
IM_DEFINE(req_getBWlist)
IM_DEFINE(resp_getBWlist)
IM_DEFINE(resp_getP2pUser)
IM_DEFINE(resp_P2pUserStatusChg)

std::string st_tinyBuddyBean::output_parameter() const {
  rec::dumper d("st_tinyBuddyBean");
  // The order is set here, not by the field list, where userid precedes sex and flag.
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
  // Page counts: a buddy moved from page 1 to 2 compares unequal.
  return page == o.page && info == o.info && isstar == o.isstar && remark == o.remark &&
         remarkPy == o.remarkPy && chatImage == o.chatImage;
}

void resp_getBuddyInfo::init() {
  // The outer info is the buddy, the inner its profile. localID, code and the other buddy fields
  // keep their old values.
  info.info.phones.clear();
  info.info.emails.clear();
}

}  // namespace imsdk

// Profile, settings and hidden-account records.
#include "cmd/recProfile.h"

namespace imsdk {

IM_DEFINE_REQ(req_setMySelf, IM_FIELDS_req_setMySelf, INIT_OWN, DUMP_OWN,
              SIZE_OWN)
IM_DEFINE_RESP(resp_getMyself, IM_FIELDS_resp_getMyself, INIT_CUSTOM,
               DUMP_OWN, SIZE_OWN, COPY_FULL)
IM_DEFINE_RESP(resp_operUser, IM_FIELDS_resp_operUser, INIT_CUSTOM, DUMP_OWN,
               SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_getUserFromID, IM_FIELDS_req_getUserFromID, INIT_BASE,
              DUMP_OWN, SIZE_OWN)
IM_DEFINE_RESP(resp_getUserFromID, IM_FIELDS_resp_getUserFromID, INIT_CUSTOM,
               DUMP_OWN, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_opUser, IM_FIELDS_req_opUser, INIT_OWN, DUMP_OWN, SIZE_OWN)
IM_DEFINE_REQ(req_setHeadImg, IM_FIELDS_req_setHeadImg, INIT_BASE, DUMP_OWN,
              SIZE_OWN)
IM_DEFINE_RESP(resp_setHeadImg, IM_FIELDS_resp_setHeadImg, INIT_BASE,
               DUMP_OWN, SIZE_OWN, COPY_FULL)
IM_DEFINE_RESP(resp_UpdateHeadImg, IM_FIELDS_resp_UpdateHeadImg, INIT_BASE,
               DUMP_OWN, SIZE_OWN, COPY_FULL)
IM_DEFINE_RESP(resp_bkImgUpdate, IM_FIELDS_resp_bkImgUpdate, INIT_NONE,
               DUMP_BASE, SIZE_BASE, COPY_BASE)
IM_DEFINE_REQ(req_setTokenAndOlState, IM_FIELDS_req_setTokenAndOlState,
              INIT_BASE, DUMP_OWN, SIZE_OWN)
IM_DEFINE_REQ(req_setOLtype, IM_FIELDS_req_setOLtype, INIT_BASE, DUMP_OWN,
              SIZE_OWN)
IM_DEFINE_REQ(req_localSetting, IM_FIELDS_req_localSetting, INIT_OWN,
              DUMP_OWN, SIZE_OWN)
IM_DEFINE_RESP(resp_localSetting, IM_FIELDS_resp_localSetting, INIT_OWN,
               DUMP_OWN, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_setUserSetting, IM_FIELDS_req_setUserSetting, INIT_BASE,
              DUMP_BASE, SIZE_OWN)
IM_DEFINE_REQ(req_getUserSetting, IM_FIELDS_req_getUserSetting, INIT_BASE,
              DUMP_BASE, SIZE_OWN)
IM_DEFINE_REQ(req_setNoDisturbMode, IM_FIELDS_req_setNoDisturbMode,
              INIT_BASE, DUMP_BASE, SIZE_OWN)
IM_DEFINE_RESP(resp_getNoDisturbMode, IM_FIELDS_resp_getNoDisturbMode,
               INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_setUserToTargetSwitch, IM_FIELDS_req_setUserToTargetSwitch,
              INIT_BASE, DUMP_BASE, SIZE_OWN)
IM_DEFINE_REQ(req_getUserToTargetSwitch, IM_FIELDS_req_getUserToTargetSwitch,
              INIT_BASE, DUMP_BASE, SIZE_OWN)
IM_DEFINE_RESP(resp_getUserToTargetSwitch,
               IM_FIELDS_resp_getUserToTargetSwitch, INIT_BASE, DUMP_BASE,
               SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_PersonalData, IM_FIELDS_req_PersonalData, INIT_OWN,
              DUMP_OWN, SIZE_OWN)
IM_DEFINE_RESP(resp_PersonalData, IM_FIELDS_resp_PersonalData, INIT_OWN,
               DUMP_OWN, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_shareOption, IM_FIELDS_req_shareOption, INIT_BASE,
              DUMP_BASE, SIZE_OWN)
IM_DEFINE_REQ(req_sharedType, IM_FIELDS_req_sharedType, INIT_BASE, DUMP_BASE,
              SIZE_OWN)
IM_DEFINE_REQ(req_personDefinitionParam, IM_FIELDS_req_personDefinitionParam,
              INIT_BASE, DUMP_BASE, SIZE_OWN)
IM_DEFINE_REQ(req_getPersonDef, IM_FIELDS_req_getPersonDef, INIT_BASE,
              DUMP_BASE, SIZE_OWN)
IM_DEFINE_RESP(resp_getPersonDefinitionResult,
               IM_FIELDS_resp_getPersonDefinitionResult, INIT_BASE, DUMP_BASE,
               SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_queryExtendedField, IM_FIELDS_req_queryExtendedField,
              INIT_BASE, DUMP_BASE, SIZE_OWN)
IM_DEFINE_RESP(resp_queryExtendedField, IM_FIELDS_resp_queryExtendedField,
               INIT_OWN, DUMP_BASE, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_getHiddenAccountNew, IM_FIELDS_req_getHiddenAccountNew,
              INIT_BASE, DUMP_OWN, SIZE_BASE)
IM_DEFINE_RESP(resp_getHiddenAccountNew, IM_FIELDS_resp_getHiddenAccountNew,
               INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)
IM_DEFINE_REQ(req_setHiddenAccountNew, IM_FIELDS_req_setHiddenAccountNew,
              INIT_BASE, DUMP_OWN, SIZE_BASE)
IM_DEFINE_REQ(req_deleteHiddenAccountNew,
              IM_FIELDS_req_deleteHiddenAccountNew, INIT_BASE, DUMP_OWN,
              SIZE_BASE)
IM_DEFINE_REQ(req_verifyHiddenInfo, IM_FIELDS_req_verifyHiddenInfo,
              INIT_BASE, DUMP_OWN, SIZE_BASE)
IM_DEFINE_REQ(req_resetHiddenPWD, IM_FIELDS_req_resetHiddenPWD, INIT_BASE,
              DUMP_OWN, SIZE_BASE)
IM_DEFINE_RESP(resp_HiddenPWDResult, IM_FIELDS_resp_HiddenPWDResult,
               INIT_OWN, DUMP_CUSTOM, SIZE_OWN, COPY_FULL)

namespace {

// The profile lists are the only part of a held profile that a reset drops.
void emptyProfileLists(st_userBean& user) {
  user.info.phones.clear();
  user.info.emails.clear();
}

}  // namespace

void resp_getMyself::init() { emptyProfileLists(user); }

void resp_operUser::init() { emptyProfileLists(user); }

void resp_getUserFromID::init() {
  user.emails.clear();
  user.phoneNums.clear();
  user.srvName.clear();
}

// Each entry: the (masked) password, its count of ids, one line per id.
std::string resp_HiddenPWDResult::output_parameter() const {
  rec::dumper d("resp_HiddenPWDResult");
  d.base(*this);
  d.field("what", what);
  d.field("timestamp", timestamp);
  d.count("haccounts", haccounts.size());
  for (const auto& entry : haccounts) {
    d.secret("haccounts.first", entry.first);
    d.count("haccounts.second", entry.second.size());
    for (size_t j = 0; j < entry.second.size(); j++) {
      d.item("haccounts.second", j) << entry.second[j] << '\n';
    }
  }
  return d.str();
}

}  // namespace imsdk

// Profile, settings and hidden-account records.
#include "cmd/recProfile.h"

namespace imsdk {

// Generates the operations of the profile, settings and hidden-account records by expanding each
// record's field list under its policy. Operations marked CUSTOM expand to nothing here, so the
// bodies further down supply them; without those the declared overrides would have no definition.
// A change to a field list reaches the generated bodies by itself, but the handwritten ones must
// be edited to match.
IM_DEFINE(req_setMySelf)
IM_DEFINE(resp_getMyself)
IM_DEFINE(resp_operUser)
IM_DEFINE(req_getUserFromID)
IM_DEFINE(resp_getUserFromID)
IM_DEFINE(req_opUser)
IM_DEFINE(req_setHeadImg)
IM_DEFINE(resp_setHeadImg)
IM_DEFINE(resp_UpdateHeadImg)
IM_DEFINE(resp_bkImgUpdate)
IM_DEFINE(req_setTokenAndOlState)
IM_DEFINE(req_onlineState)
IM_DEFINE(req_setOLtype)
IM_DEFINE(req_localSetting)
IM_DEFINE(resp_localSetting)
IM_DEFINE(req_setUserSetting)
IM_DEFINE(req_getUserSetting)
IM_DEFINE(req_setNoDisturbMode)
IM_DEFINE(resp_getNoDisturbMode)
IM_DEFINE(req_setUserToTargetSwitch)
IM_DEFINE(req_getUserToTargetSwitch)
IM_DEFINE(resp_getUserToTargetSwitch)
IM_DEFINE(req_PersonalData)
IM_DEFINE(resp_PersonalData)
IM_DEFINE(req_shareOption)
IM_DEFINE(req_sharedType)
IM_DEFINE(req_personDefinitionParam)
IM_DEFINE(req_getPersonDef)
IM_DEFINE(resp_getPersonDefinitionResult)
IM_DEFINE(req_queryExtendedField)
IM_DEFINE(resp_queryExtendedField)
IM_DEFINE(req_getHiddenAccountNew)
IM_DEFINE(resp_getHiddenAccountNew)
IM_DEFINE(req_setHiddenAccountNew)
IM_DEFINE(req_deleteHiddenAccountNew)
IM_DEFINE(req_verifyHiddenInfo)
IM_DEFINE(req_resetHiddenPWD)
IM_DEFINE(resp_HiddenPWDResult)

namespace {

// The profile lists are the only part of a held profile that a reset drops.
void emptyProfileLists(st_userBean& user) {
  user.info.phones.clear();
  user.info.emails.clear();
}

}  // namespace

// The base reset is not called, so localID, code and the message text keep their old values.
void resp_getMyself::init() { emptyProfileLists(user); }

// Presence flags raised in the held profile stay raised, unlike after a generated init.
void resp_operUser::init() { emptyProfileLists(user); }

// entExtend and the user's other fields survive this reset.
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
  // With one password hiding ids 5 and 9, the loop writes a masked line, a size line of 2, then
  // items 0 and 1. A password without ids ends at size 0.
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

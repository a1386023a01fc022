// Profile, settings and hidden-account records: the own profile, user
// lookups and operations, head and background images, push token and
// online type, local and server-side settings and switches, the no-disturb
// period, personal data, share options, person definitions, extended
// fields and hidden accounts.
#ifndef IMSDK_CMD_RECPROFILE_H
#define IMSDK_CMD_RECPROFILE_H

#include <string>
#include <vector>

#include "cmd/recBase.h"
#include "cmd/recEntValue.h"
#include "cmd/recUser.h"

namespace imsdk {

// ---- self, user lookup and user operations --------------------------------

// Changes to the own profile: only flagged fields are sent.
#define IM_FIELDS_req_setMySelf(F) F(st_userBean, user, , PLAIN, DUMP, INIT)
#define IM_POLICY_req_setMySelf (REQ, INIT_OWN, DUMP_OWN, SIZE_OWN)

class req_setMySelf : public _sdkcmd_base {
 public:
  IM_RECORD(req_setMySelf)
};

// Its reset empties the profile's phones and e-mails only.
#define IM_FIELDS_resp_getMyself(F)         \
  F(std::string, what, , PLAIN, DUMP, KEEP) \
  F(st_userBean, user, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_getMyself (RESP, INIT_CUSTOM, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_getMyself : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getMyself)
};

// Engine notice: the own profile changed elsewhere; raised flags mark the
// changed fields. Its reset empties the profile's phones and e-mails only.
#define IM_FIELDS_resp_operUser(F) F(st_userBean, user, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_operUser (RESP, INIT_CUSTOM, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_operUser : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_operUser)
};

#define IM_FIELDS_req_getUserFromID(F) F(int64, userid, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_getUserFromID (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_getUserFromID : public _sdkcmd_base {
 public:
  IM_RECORD(req_getUserFromID)
};

// Its reset empties the user's lists and server name only.
#define IM_FIELDS_resp_getUserFromID(F)          \
  F(std::string, entExtend, , PLAIN, DUMP, KEEP) \
  F(st_smallUserBean, user, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_getUserFromID (RESP, INIT_CUSTOM, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_getUserFromID : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getUserFromID)
};

// An operation on a user; flagged fields are sent only when raised. The
// reset keeps the two texts but lowers their flags.
#define IM_FIELDS_req_opUser(F)                   \
  F(int8, operType, , PLAIN, DUMP, RESET)         \
  F(int64, userID, , PLAIN, DUMP, RESET)          \
  F(int8, isDeleteOtherSide, , FLAG, DUMP, RESET) \
  F(int8, tinyUserType, , FLAG, DUMP, RESET)      \
  F(int8, starBuddy, , FLAG, SKIP, RESET)         \
  F(int64, groupID, , FLAG, DUMP, RESET)          \
  F(std::string, remark, , FLAG, DUMP, KEEP)      \
  F(std::string, backgroundURL, , FLAG, DUMP, KEEP)
#define IM_POLICY_req_opUser (REQ, INIT_OWN, DUMP_OWN, SIZE_OWN)

class req_opUser : public _sdkcmd_base {
 public:
  IM_RECORD(req_opUser)
};

// ---- head and background images ---------------------------------------------

#define IM_FIELDS_req_setHeadImg(F)               \
  F(std::string, thumb_path, , PLAIN, DUMP, KEEP) \
  F(std::string, orgi_path, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_setHeadImg (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_setHeadImg : public _sdkcmd_base {
 public:
  IM_RECORD(req_setHeadImg)
};

#define IM_FIELDS_resp_setHeadImg(F)              \
  F(std::string, thumb_json, , PLAIN, DUMP, KEEP) \
  F(std::string, orgi_json, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_setHeadImg (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_setHeadImg : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_setHeadImg)
};

// Engine notice: a user's head image was downloaded.
#define IM_FIELDS_resp_UpdateHeadImg(F) \
  F(int64, userid, , PLAIN, DUMP, KEEP) \
  F(std::string, fileName, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_UpdateHeadImg (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_UpdateHeadImg : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_UpdateHeadImg)
};

// Engine notice: a background image was downloaded. It reports the base's
// size, copies only localID and code, and its reset does nothing.
#define IM_FIELDS_resp_bkImgUpdate(F)     \
  F(int64, targetID, , PLAIN, DUMP, KEEP) \
  F(std::string, img, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_bkImgUpdate (RESP, INIT_NONE, DUMP_BASE, SIZE_BASE, COPY_BASE)

class resp_bkImgUpdate : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_bkImgUpdate)
};

// ---- push token and online type -------------------------------------------

#define IM_FIELDS_req_setTokenAndOlState(F)    \
  F(int8, type, , PLAIN, DUMP, KEEP)           \
  F(std::string, appleID, , PLAIN, DUMP, KEEP) \
  F(std::string, token, , PLAIN, MASK, KEEP)   \
  F(bool, vb1, , PLAIN, DUMP, KEEP)            \
  F(bool, vb2, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_setTokenAndOlState (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_setTokenAndOlState : public _sdkcmd_base {
 public:
  IM_RECORD(req_setTokenAndOlState)
};

// The own online state (command 18): one signed flag after the base.
#define IM_FIELDS_req_onlineState(F) F(int8, flag, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_onlineState (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_onlineState : public _sdkcmd_base {
 public:
  IM_RECORD(req_onlineState)
};

#define IM_FIELDS_req_setOLtype(F) F(bool, type, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_setOLtype (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_setOLtype : public _sdkcmd_base {
 public:
  IM_RECORD(req_setOLtype)
};

// ---- settings and switches ------------------------------------------------

// type: 0 add, 1 read the items' keys, 2 update, 3 delete the items' keys.
#define IM_FIELDS_req_localSetting(F) \
  F(int8, type, , PLAIN, DUMP, KEEP)  \
  F(std::vector<st_localSetting>, items, , PLAIN, DUMP, RESET)
#define IM_POLICY_req_localSetting (REQ, INIT_OWN, DUMP_OWN, SIZE_OWN)

class req_localSetting : public _sdkcmd_base {
 public:
  IM_RECORD(req_localSetting)
};

#define IM_FIELDS_resp_localSetting(F) \
  F(int8, type, , PLAIN, DUMP, KEEP)   \
  F(std::vector<st_localSetting>, items, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_localSetting (RESP, INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_localSetting : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_localSetting)
};

#define IM_FIELDS_req_setUserSetting(F) \
  F(int32, type, 1, PLAIN, DUMP, KEEP)  \
  F(int8, flag, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_setUserSetting (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_setUserSetting : public _sdkcmd_base {
 public:
  IM_RECORD(req_setUserSetting)
};

#define IM_FIELDS_req_getUserSetting(F) F(int32, type, 0, PLAIN, DUMP, KEEP)
#define IM_POLICY_req_getUserSetting (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_getUserSetting : public _sdkcmd_base {
 public:
  IM_RECORD(req_getUserSetting)
};

#define IM_FIELDS_req_setNoDisturbMode(F)  \
  F(int32, startTime, , PLAIN, DUMP, KEEP) \
  F(int32, endTime, , PLAIN, DUMP, KEEP)   \
  F(int8, flag, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_setNoDisturbMode (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_setNoDisturbMode : public _sdkcmd_base {
 public:
  IM_RECORD(req_setNoDisturbMode)
};

#define IM_FIELDS_resp_getNoDisturbMode(F) \
  F(int32, startTime, , PLAIN, DUMP, KEEP) \
  F(int32, endTime, , PLAIN, DUMP, KEEP)   \
  F(int8, flag, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_getNoDisturbMode (RESP, INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)

class resp_getNoDisturbMode : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getNoDisturbMode)
};

#define IM_FIELDS_req_setUserToTargetSwitch(F) \
  F(int64, targetId, , PLAIN, DUMP, KEEP)      \
  F(int8, type, 1, PLAIN, DUMP, KEEP)          \
  F(int8, value, 1, PLAIN, DUMP, KEEP)
#define IM_POLICY_req_setUserToTargetSwitch (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_setUserToTargetSwitch : public _sdkcmd_base {
 public:
  IM_RECORD(req_setUserToTargetSwitch)
};

// type 1 or 2, or 0 for both switches.
#define IM_FIELDS_req_getUserToTargetSwitch(F) \
  F(int64, targetId, , PLAIN, DUMP, KEEP)      \
  F(int8, type, 0, PLAIN, DUMP, KEEP)
#define IM_POLICY_req_getUserToTargetSwitch (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_getUserToTargetSwitch : public _sdkcmd_base {
 public:
  IM_RECORD(req_getUserToTargetSwitch)
};

#define IM_FIELDS_resp_getUserToTargetSwitch(F) \
  F(int64, targetId, , PLAIN, DUMP, KEEP)       \
  F(int8, type, , PLAIN, DUMP, KEEP)            \
  F(int8, value1, , PLAIN, DUMP, KEEP)          \
  F(int8, value2, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_getUserToTargetSwitch (RESP, INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)

class resp_getUserToTargetSwitch : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getUserToTargetSwitch)
};

// Switches to set, or types to read (an empty list reads type 0).
#define IM_FIELDS_req_PersonalData(F) \
  F(std::vector<st_personalData>, items, , PLAIN, DUMP, RESET)
#define IM_POLICY_req_PersonalData (REQ, INIT_OWN, DUMP_OWN, SIZE_OWN)

class req_PersonalData : public _sdkcmd_base {
 public:
  IM_RECORD(req_PersonalData)
};

#define IM_FIELDS_resp_PersonalData(F) \
  F(std::vector<st_personalData>, vt, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_PersonalData (RESP, INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_PersonalData : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_PersonalData)
};

// ---- sharing, person definitions and extended fields ----------------------

#define IM_FIELDS_st_shareOptionBean(F)   \
  F(int8, shareType, , PLAIN, DUMP, KEEP) \
  F(int64, targetUserID, , PLAIN, DUMP, KEEP)
#define IM_POLICY_st_shareOptionBean (VAL, INIT_NONE, DUMP_NONE)

struct st_shareOptionBean {
  IM_RECORD(st_shareOptionBean)
};

#define IM_FIELDS_req_shareOption(F) \
  F(std::vector<st_shareOptionBean>, shareOpt, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_shareOption (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_shareOption : public _sdkcmd_base {
 public:
  IM_RECORD(req_shareOption)
};

#define IM_FIELDS_req_sharedType(F) F(int8, sharedType, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_sharedType (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_sharedType : public _sdkcmd_base {
 public:
  IM_RECORD(req_sharedType)
};

#define IM_FIELDS_req_personDefinitionParam(F) \
  F(int64, userID, , FLAG, DUMP, KEEP)         \
  F(st_personDefinition, personDef, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_personDefinitionParam (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_personDefinitionParam : public _sdkcmd_base {
 public:
  IM_RECORD(req_personDefinitionParam)
};

#define IM_FIELDS_req_getPersonDef(F)  \
  F(int64, userID, , FLAG, DUMP, KEEP) \
  F(int8, defType, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_getPersonDef (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_getPersonDef : public _sdkcmd_base {
 public:
  IM_RECORD(req_getPersonDef)
};

#define IM_FIELDS_resp_getPersonDefinitionResult(F) \
  F(std::vector<st_personDefinition>, personDef, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_getPersonDefinitionResult \
  (RESP, INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)

class resp_getPersonDefinitionResult : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getPersonDefinitionResult)
};

// With isSet_dicKey raised only that entry is read, otherwise every entry.
// The older core's dicKey has no flag: a non-empty key asks for its entry.
#define IM_FIELDS_req_queryExtendedField(F)                \
  F(int8, type, , PLAIN, DUMP, KEEP)                       \
  IM_NEWER_ROW(F(std::string, dicKey, , FLAG, DUMP, KEEP)) \
  IM_OLDER_ROW(F(std::string, dicKey, , PLAIN, DUMP, KEEP))
#define IM_POLICY_req_queryExtendedField (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_queryExtendedField : public _sdkcmd_base {
 public:
  IM_RECORD(req_queryExtendedField)
};

#define IM_FIELDS_resp_queryExtendedField(F) \
  F(std::vector<st_enterpriseDictionary>, listEnDic, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_queryExtendedField (RESP, INIT_OWN, DUMP_BASE, SIZE_OWN, COPY_FULL)

class resp_queryExtendedField : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_queryExtendedField)
};

// ---- hidden accounts --------------------------------------------------------
// Their requests report the request base's size. Passwords are masked in
// every dump.

#define IM_FIELDS_req_getHiddenAccountNew(F) F(std::string, pwd, , PLAIN, MASK, KEEP)
#define IM_POLICY_req_getHiddenAccountNew (REQ, INIT_BASE, DUMP_OWN, SIZE_BASE)

class req_getHiddenAccountNew : public _sdkcmd_base {
 public:
  IM_RECORD(req_getHiddenAccountNew)
};

// flag: 1 when the password matched an entry of the server's list.
#define IM_FIELDS_resp_getHiddenAccountNew(F)            \
  F(std::vector<int64>, hiddenIds, , PLAIN, DUMP, RESET) \
  F(int8, flag, 0, PLAIN, SKIP, KEEP)
#define IM_POLICY_resp_getHiddenAccountNew (RESP, INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_getHiddenAccountNew : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getHiddenAccountNew)
};

#define IM_FIELDS_req_setHiddenAccountNew(F) \
  F(std::string, pwd, , PLAIN, MASK, KEEP)   \
  F(std::vector<int64>, hiddenIDs, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_setHiddenAccountNew (REQ, INIT_BASE, DUMP_OWN, SIZE_BASE)

class req_setHiddenAccountNew : public _sdkcmd_base {
 public:
  IM_RECORD(req_setHiddenAccountNew)
};

#define IM_FIELDS_req_deleteHiddenAccountNew(F) \
  F(std::string, pwd, , PLAIN, MASK, KEEP)      \
  F(std::vector<int64>, hiddenIDs, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_deleteHiddenAccountNew (REQ, INIT_BASE, DUMP_OWN, SIZE_BASE)

class req_deleteHiddenAccountNew : public _sdkcmd_base {
 public:
  IM_RECORD(req_deleteHiddenAccountNew)
};

#define IM_FIELDS_req_verifyHiddenInfo(F) \
  F(std::vector<st_hiddenAccountInfo>, hiddenAccountInfos, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_verifyHiddenInfo (REQ, INIT_BASE, DUMP_OWN, SIZE_BASE)

class req_verifyHiddenInfo : public _sdkcmd_base {
 public:
  IM_RECORD(req_verifyHiddenInfo)
};

#define IM_FIELDS_req_resetHiddenPWD(F)       \
  F(std::string, oldpwd, , PLAIN, MASK, KEEP) \
  F(std::string, newpwd, , PLAIN, MASK, KEEP)
#define IM_POLICY_req_resetHiddenPWD (REQ, INIT_BASE, DUMP_OWN, SIZE_BASE)

class req_resetHiddenPWD : public _sdkcmd_base {
 public:
  IM_RECORD(req_resetHiddenPWD)
};

// haccounts: per hidden-account password (ordered byte by byte), the
// accounts hidden under it. Its keys are masked in the dump.
#define IM_FIELDS_resp_HiddenPWDResult(F)   \
  F(std::string, what, , PLAIN, DUMP, KEEP) \
  F(int64, timestamp, , PLAIN, DUMP, KEEP)  \
  F(rec::textToIdsMap, haccounts, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_HiddenPWDResult (RESP, INIT_OWN, DUMP_CUSTOM, SIZE_OWN, COPY_FULL)

class resp_HiddenPWDResult : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_HiddenPWDResult)
};

}  // namespace imsdk

#endif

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

class req_setMySelf : public _sdkcmd_base {
 public:
  IM_FIELDS_req_setMySelf(IM_FIELD)
  IM_REQ_OPS(INIT_OWN, DUMP_OWN, SIZE_OWN)
};

// Its reset empties the profile's phones and e-mails only.
#define IM_FIELDS_resp_getMyself(F)          \
  F(std::string, what, , PLAIN, DUMP, KEEP)  \
  F(st_userBean, user, , PLAIN, DUMP, KEEP)

class resp_getMyself : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_getMyself(IM_FIELD)
  IM_RESP_OPS(INIT_CUSTOM, DUMP_OWN, SIZE_OWN, COPY_FULL)
};

// Engine notice: the own profile changed elsewhere; raised flags mark the
// changed fields. Its reset empties the profile's phones and e-mails only.
#define IM_FIELDS_resp_operUser(F) F(st_userBean, user, , PLAIN, DUMP, KEEP)

class resp_operUser : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_operUser(IM_FIELD)
  IM_RESP_OPS(INIT_CUSTOM, DUMP_OWN, SIZE_OWN, COPY_FULL)
};

#define IM_FIELDS_req_getUserFromID(F) F(int64, userid, , PLAIN, DUMP, KEEP)

class req_getUserFromID : public _sdkcmd_base {
 public:
  IM_FIELDS_req_getUserFromID(IM_FIELD)
  IM_REQ_OPS(INIT_BASE, DUMP_OWN, SIZE_OWN)
};

// Its reset empties the user's lists and server name only.
#define IM_FIELDS_resp_getUserFromID(F)             \
  F(std::string, entExtend, , PLAIN, DUMP, KEEP)    \
  F(st_smallUserBean, user, , PLAIN, DUMP, KEEP)

class resp_getUserFromID : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_getUserFromID(IM_FIELD)
  IM_RESP_OPS(INIT_CUSTOM, DUMP_OWN, SIZE_OWN, COPY_FULL)
};

// An operation on a user; flagged fields are sent only when raised. The
// reset keeps the two texts but lowers their flags.
#define IM_FIELDS_req_opUser(F)                             \
  F(int8, operType, , PLAIN, DUMP, RESET)                   \
  F(int64, userID, , PLAIN, DUMP, RESET)                    \
  F(int8, isDeleteOtherSide, , FLAG, DUMP, RESET)           \
  F(int8, tinyUserType, , FLAG, DUMP, RESET)                \
  F(int8, starBuddy, , FLAG, SKIP, RESET)                   \
  F(int64, groupID, , FLAG, DUMP, RESET)                    \
  F(std::string, remark, , FLAG, DUMP, KEEP)                \
  F(std::string, backgroundURL, , FLAG, DUMP, KEEP)

class req_opUser : public _sdkcmd_base {
 public:
  IM_FIELDS_req_opUser(IM_FIELD)
  IM_REQ_OPS(INIT_OWN, DUMP_OWN, SIZE_OWN)
};

// ---- head and background images ---------------------------------------------

#define IM_FIELDS_req_setHeadImg(F)                \
  F(std::string, thumb_path, , PLAIN, DUMP, KEEP)  \
  F(std::string, orgi_path, , PLAIN, DUMP, KEEP)

class req_setHeadImg : public _sdkcmd_base {
 public:
  IM_FIELDS_req_setHeadImg(IM_FIELD)
  IM_REQ_OPS(INIT_BASE, DUMP_OWN, SIZE_OWN)
};

#define IM_FIELDS_resp_setHeadImg(F)               \
  F(std::string, thumb_json, , PLAIN, DUMP, KEEP)  \
  F(std::string, orgi_json, , PLAIN, DUMP, KEEP)

class resp_setHeadImg : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_setHeadImg(IM_FIELD)
  IM_RESP_OPS(INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)
};

// Engine notice: a user's head image was downloaded.
#define IM_FIELDS_resp_UpdateHeadImg(F)           \
  F(int64, userid, , PLAIN, DUMP, KEEP)           \
  F(std::string, fileName, , PLAIN, DUMP, KEEP)

class resp_UpdateHeadImg : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_UpdateHeadImg(IM_FIELD)
  IM_RESP_OPS(INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)
};

// Engine notice: a background image was downloaded. It reports the base's
// size, copies only localID and code, and its reset does nothing.
#define IM_FIELDS_resp_bkImgUpdate(F)         \
  F(int64, targetID, , PLAIN, DUMP, KEEP)     \
  F(std::string, img, , PLAIN, DUMP, KEEP)

class resp_bkImgUpdate : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_bkImgUpdate(IM_FIELD)
  IM_RESP_OPS(INIT_NONE, DUMP_BASE, SIZE_BASE, COPY_BASE)
};

// ---- push token and online type -------------------------------------------

#define IM_FIELDS_req_setTokenAndOlState(F)       \
  F(int8, type, , PLAIN, DUMP, KEEP)              \
  F(std::string, appleID, , PLAIN, DUMP, KEEP)    \
  F(std::string, token, , PLAIN, MASK, KEEP)      \
  F(bool, vb1, , PLAIN, DUMP, KEEP)               \
  F(bool, vb2, , PLAIN, DUMP, KEEP)

class req_setTokenAndOlState : public _sdkcmd_base {
 public:
  IM_FIELDS_req_setTokenAndOlState(IM_FIELD)
  IM_REQ_OPS(INIT_BASE, DUMP_OWN, SIZE_OWN)
};

#define IM_FIELDS_req_setOLtype(F) F(bool, type, , PLAIN, DUMP, KEEP)

class req_setOLtype : public _sdkcmd_base {
 public:
  IM_FIELDS_req_setOLtype(IM_FIELD)
  IM_REQ_OPS(INIT_BASE, DUMP_OWN, SIZE_OWN)
};

// ---- settings and switches ------------------------------------------------

// type: 0 add, 1 read the items' keys, 2 update, 3 delete the items' keys.
#define IM_FIELDS_req_localSetting(F)                           \
  F(int8, type, , PLAIN, DUMP, KEEP)                            \
  F(std::vector<st_localSetting>, items, , PLAIN, DUMP, RESET)

class req_localSetting : public _sdkcmd_base {
 public:
  IM_FIELDS_req_localSetting(IM_FIELD)
  IM_REQ_OPS(INIT_OWN, DUMP_OWN, SIZE_OWN)
};

#define IM_FIELDS_resp_localSetting(F)                          \
  F(int8, type, , PLAIN, DUMP, KEEP)                            \
  F(std::vector<st_localSetting>, items, , PLAIN, DUMP, RESET)

class resp_localSetting : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_localSetting(IM_FIELD)
  IM_RESP_OPS(INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)
};

#define IM_FIELDS_req_setUserSetting(F)    \
  F(int32, type, 1, PLAIN, DUMP, KEEP)     \
  F(int8, flag, , PLAIN, DUMP, KEEP)

class req_setUserSetting : public _sdkcmd_base {
 public:
  IM_FIELDS_req_setUserSetting(IM_FIELD)
  IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_req_getUserSetting(F) F(int32, type, 0, PLAIN, DUMP, KEEP)

class req_getUserSetting : public _sdkcmd_base {
 public:
  IM_FIELDS_req_getUserSetting(IM_FIELD)
  IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_req_setNoDisturbMode(F)      \
  F(int32, startTime, , PLAIN, DUMP, KEEP)     \
  F(int32, endTime, , PLAIN, DUMP, KEEP)       \
  F(int8, flag, , PLAIN, DUMP, KEEP)

class req_setNoDisturbMode : public _sdkcmd_base {
 public:
  IM_FIELDS_req_setNoDisturbMode(IM_FIELD)
  IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_resp_getNoDisturbMode(F)     \
  F(int32, startTime, , PLAIN, DUMP, KEEP)     \
  F(int32, endTime, , PLAIN, DUMP, KEEP)       \
  F(int8, flag, , PLAIN, DUMP, KEEP)

class resp_getNoDisturbMode : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_getNoDisturbMode(IM_FIELD)
  IM_RESP_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)
};

#define IM_FIELDS_req_setUserToTargetSwitch(F)  \
  F(int64, targetId, , PLAIN, DUMP, KEEP)       \
  F(int8, type, 1, PLAIN, DUMP, KEEP)           \
  F(int8, value, 1, PLAIN, DUMP, KEEP)

class req_setUserToTargetSwitch : public _sdkcmd_base {
 public:
  IM_FIELDS_req_setUserToTargetSwitch(IM_FIELD)
  IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

// type 1 or 2, or 0 for both switches.
#define IM_FIELDS_req_getUserToTargetSwitch(F)  \
  F(int64, targetId, , PLAIN, DUMP, KEEP)       \
  F(int8, type, 0, PLAIN, DUMP, KEEP)

class req_getUserToTargetSwitch : public _sdkcmd_base {
 public:
  IM_FIELDS_req_getUserToTargetSwitch(IM_FIELD)
  IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_resp_getUserToTargetSwitch(F)  \
  F(int64, targetId, , PLAIN, DUMP, KEEP)        \
  F(int8, type, , PLAIN, DUMP, KEEP)             \
  F(int8, value1, , PLAIN, DUMP, KEEP)           \
  F(int8, value2, , PLAIN, DUMP, KEEP)

class resp_getUserToTargetSwitch : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_getUserToTargetSwitch(IM_FIELD)
  IM_RESP_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)
};

// Switches to set, or types to read (an empty list reads type 0).
#define IM_FIELDS_req_PersonalData(F) \
  F(std::vector<st_personalData>, items, , PLAIN, DUMP, RESET)

class req_PersonalData : public _sdkcmd_base {
 public:
  IM_FIELDS_req_PersonalData(IM_FIELD)
  IM_REQ_OPS(INIT_OWN, DUMP_OWN, SIZE_OWN)
};

#define IM_FIELDS_resp_PersonalData(F) \
  F(std::vector<st_personalData>, vt, , PLAIN, DUMP, RESET)

class resp_PersonalData : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_PersonalData(IM_FIELD)
  IM_RESP_OPS(INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)
};

// ---- sharing, person definitions and extended fields ----------------------

#define IM_FIELDS_st_shareOptionBean(F)          \
  F(int8, shareType, , PLAIN, DUMP, KEEP)        \
  F(int64, targetUserID, , PLAIN, DUMP, KEEP)

struct st_shareOptionBean {
  IM_FIELDS_st_shareOptionBean(IM_FIELD)
  IM_VAL_OPS(INIT_NONE, DUMP_NONE)
};

#define IM_FIELDS_req_shareOption(F) \
  F(std::vector<st_shareOptionBean>, shareOpt, , PLAIN, DUMP, KEEP)

class req_shareOption : public _sdkcmd_base {
 public:
  IM_FIELDS_req_shareOption(IM_FIELD)
  IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_req_sharedType(F) F(int8, sharedType, , PLAIN, DUMP, KEEP)

class req_sharedType : public _sdkcmd_base {
 public:
  IM_FIELDS_req_sharedType(IM_FIELD)
  IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_req_personDefinitionParam(F)               \
  F(int64, userID, , FLAG, DUMP, KEEP)                       \
  F(st_personDefinition, personDef, , PLAIN, DUMP, KEEP)

class req_personDefinitionParam : public _sdkcmd_base {
 public:
  IM_FIELDS_req_personDefinitionParam(IM_FIELD)
  IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_req_getPersonDef(F)     \
  F(int64, userID, , FLAG, DUMP, KEEP)    \
  F(int8, defType, , PLAIN, DUMP, KEEP)

class req_getPersonDef : public _sdkcmd_base {
 public:
  IM_FIELDS_req_getPersonDef(IM_FIELD)
  IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_resp_getPersonDefinitionResult(F) \
  F(std::vector<st_personDefinition>, personDef, , PLAIN, DUMP, KEEP)

class resp_getPersonDefinitionResult : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_getPersonDefinitionResult(IM_FIELD)
  IM_RESP_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)
};

// With isSet_dicKey raised only that entry is read, otherwise every entry.
#define IM_FIELDS_req_queryExtendedField(F)       \
  F(int8, type, , PLAIN, DUMP, KEEP)              \
  F(std::string, dicKey, , FLAG, DUMP, KEEP)

class req_queryExtendedField : public _sdkcmd_base {
 public:
  IM_FIELDS_req_queryExtendedField(IM_FIELD)
  IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_resp_queryExtendedField(F) \
  F(std::vector<st_enterpriseDictionary>, listEnDic, , PLAIN, DUMP, RESET)

class resp_queryExtendedField : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_queryExtendedField(IM_FIELD)
  IM_RESP_OPS(INIT_OWN, DUMP_BASE, SIZE_OWN, COPY_FULL)
};

// ---- hidden accounts --------------------------------------------------------
// Their requests report the request base's size. Passwords are masked in
// every dump.

#define IM_FIELDS_req_getHiddenAccountNew(F) \
  F(std::string, pwd, , PLAIN, MASK, KEEP)

class req_getHiddenAccountNew : public _sdkcmd_base {
 public:
  IM_FIELDS_req_getHiddenAccountNew(IM_FIELD)
  IM_REQ_OPS(INIT_BASE, DUMP_OWN, SIZE_BASE)
};

// flag: 1 when the password matched an entry of the server's list.
#define IM_FIELDS_resp_getHiddenAccountNew(F)                 \
  F(std::vector<int64>, hiddenIds, , PLAIN, DUMP, RESET)      \
  F(int8, flag, 0, PLAIN, SKIP, KEEP)

class resp_getHiddenAccountNew : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_getHiddenAccountNew(IM_FIELD)
  IM_RESP_OPS(INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)
};

#define IM_FIELDS_req_setHiddenAccountNew(F)                  \
  F(std::string, pwd, , PLAIN, MASK, KEEP)                    \
  F(std::vector<int64>, hiddenIDs, , PLAIN, DUMP, KEEP)

class req_setHiddenAccountNew : public _sdkcmd_base {
 public:
  IM_FIELDS_req_setHiddenAccountNew(IM_FIELD)
  IM_REQ_OPS(INIT_BASE, DUMP_OWN, SIZE_BASE)
};

#define IM_FIELDS_req_deleteHiddenAccountNew(F)               \
  F(std::string, pwd, , PLAIN, MASK, KEEP)                    \
  F(std::vector<int64>, hiddenIDs, , PLAIN, DUMP, KEEP)

class req_deleteHiddenAccountNew : public _sdkcmd_base {
 public:
  IM_FIELDS_req_deleteHiddenAccountNew(IM_FIELD)
  IM_REQ_OPS(INIT_BASE, DUMP_OWN, SIZE_BASE)
};

#define IM_FIELDS_req_verifyHiddenInfo(F) \
  F(std::vector<st_hiddenAccountInfo>, hiddenAccountInfos, , PLAIN, DUMP, KEEP)

class req_verifyHiddenInfo : public _sdkcmd_base {
 public:
  IM_FIELDS_req_verifyHiddenInfo(IM_FIELD)
  IM_REQ_OPS(INIT_BASE, DUMP_OWN, SIZE_BASE)
};

#define IM_FIELDS_req_resetHiddenPWD(F)          \
  F(std::string, oldpwd, , PLAIN, MASK, KEEP)    \
  F(std::string, newpwd, , PLAIN, MASK, KEEP)

class req_resetHiddenPWD : public _sdkcmd_base {
 public:
  IM_FIELDS_req_resetHiddenPWD(IM_FIELD)
  IM_REQ_OPS(INIT_BASE, DUMP_OWN, SIZE_BASE)
};

// haccounts: per hidden-account password (ordered byte by byte), the
// accounts hidden under it. Its keys are masked in the dump.
#define IM_FIELDS_resp_HiddenPWDResult(F)                       \
  F(std::string, what, , PLAIN, DUMP, KEEP)                     \
  F(int64, timestamp, , PLAIN, DUMP, KEEP)                      \
  F(rec::textToIdsMap, haccounts, , PLAIN, DUMP, RESET)

class resp_HiddenPWDResult : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_HiddenPWDResult(IM_FIELD)
  IM_RESP_OPS(INIT_OWN, DUMP_CUSTOM, SIZE_OWN, COPY_FULL)
};

}  // namespace imsdk

#endif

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
#define IM_FIELDS_req_setMySelf(F)                                                       \
  /* the changes to the own profile: only the fields whose presence flags are raised are \
     sent, the name only when it is not empty, and the account name only while the user  \
     has none yet */                                                                     \
  F(st_userBean, user, , PLAIN, DUMP, INIT)
#define IM_POLICY_req_setMySelf (REQ, INIT_OWN, DUMP_OWN, SIZE_OWN)

class req_setMySelf : public _sdkcmd_base {
 public:
  IM_RECORD(req_setMySelf)
};

// Its reset empties the profile's phones and e-mails only.
#define IM_FIELDS_resp_getMyself(F)                        \
  /* message about the result */                           \
  F(std::string, what, , PLAIN, DUMP, KEEP)                \
  /* the signed-in user's profile as the cache holds it */ \
  F(st_userBean, user, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_getMyself (RESP, INIT_CUSTOM, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_getMyself : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getMyself)
};

// Engine notice: the own profile changed elsewhere; raised flags mark the
// changed fields. Its reset empties the profile's phones and e-mails only.
#define IM_FIELDS_resp_operUser(F)                                                        \
  /* notice that the own profile was changed elsewhere: the held profile with the changed \
     fields applied; the presence flags of the changed fields are raised */               \
  F(st_userBean, user, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_operUser (RESP, INIT_CUSTOM, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_operUser : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_operUser)
};

#define IM_FIELDS_req_getUserFromID(F) \
  F(int64, userid, , PLAIN, DUMP, KEEP) /* the user to look up */
#define IM_POLICY_req_getUserFromID (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_getUserFromID : public _sdkcmd_base {
 public:
  IM_RECORD(req_getUserFromID)
};

// Its reset empties the user's lists and server name only.
#define IM_FIELDS_resp_getUserFromID(F)                                                     \
  F(std::string, entExtend, , PLAIN, DUMP, KEEP) /* the user's enterprise extension data */ \
  F(st_smallUserBean, user, , PLAIN, DUMP, KEEP) /* the user's public profile */
#define IM_POLICY_resp_getUserFromID (RESP, INIT_CUSTOM, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_getUserFromID : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getUserFromID)
};

// An operation on a user; flagged fields are sent only when raised. The
// reset keeps the two texts but lowers their flags.
#define IM_FIELDS_req_opUser(F)                                                  \
  /* kind of operation on the user, as the server defines it */                  \
  F(int8, operType, , PLAIN, DUMP, RESET)                                        \
  /* the user operated on */                                                     \
  F(int64, userID, , PLAIN, DUMP, RESET)                                         \
  /* also remove the relation on the other side; flag isSet_isDeleteOtherSide */ \
  F(int8, isDeleteOtherSide, , FLAG, DUMP, RESET)                                \
  /* kind of the user; flag isSet_tinyUserType */                                \
  F(int8, tinyUserType, , FLAG, DUMP, RESET)                                     \
  /* star mark of the buddy; flag isSet_starBuddy */                             \
  F(int8, starBuddy, , FLAG, SKIP, RESET)                                        \
  /* buddy group; flag isSet_groupID */                                          \
  F(int64, groupID, , FLAG, DUMP, RESET)                                         \
  /* remark name; flag isSet_remark */                                           \
  F(std::string, remark, , FLAG, DUMP, KEEP)                                     \
  /* chat background image; flag isSet_backgroundURL */                          \
  F(std::string, backgroundURL, , FLAG, DUMP, KEEP)
#define IM_POLICY_req_opUser (REQ, INIT_OWN, DUMP_OWN, SIZE_OWN)

class req_opUser : public _sdkcmd_base {
 public:
  IM_RECORD(req_opUser)
};

// ---- head and background images ---------------------------------------------

#define IM_FIELDS_req_setHeadImg(F)                      \
  /* local path of the small head image to upload */     \
  F(std::string, thumb_path, , PLAIN, DUMP, KEEP)        \
  /* local path of the full-size head image to upload */ \
  F(std::string, orgi_path, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_setHeadImg (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_setHeadImg : public _sdkcmd_base {
 public:
  IM_RECORD(req_setHeadImg)
};

#define IM_FIELDS_resp_setHeadImg(F)                \
  /* the upload's answer for the small image */     \
  F(std::string, thumb_json, , PLAIN, DUMP, KEEP)   \
  /* the upload's answer for the full-size image */ \
  F(std::string, orgi_json, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_setHeadImg (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_setHeadImg : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_setHeadImg)
};

// Engine notice: a user's head image was downloaded.
#define IM_FIELDS_resp_UpdateHeadImg(F)                                                \
  F(int64, userid, , PLAIN, DUMP, KEEP) /* the user whose head image was downloaded */ \
  F(std::string, fileName, , PLAIN, DUMP, KEEP) /* file name of the downloaded image */
#define IM_POLICY_resp_UpdateHeadImg (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_UpdateHeadImg : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_UpdateHeadImg)
};

// Engine notice: a background image was downloaded. It reports the base's
// size, copies only localID and code, and its reset does nothing.
#define IM_FIELDS_resp_bkImgUpdate(F)                              \
  /* the contact or group whose background image was downloaded */ \
  F(int64, targetID, , PLAIN, DUMP, KEEP)                          \
  /* file name of the downloaded image */                          \
  F(std::string, img, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_bkImgUpdate (RESP, INIT_NONE, DUMP_BASE, SIZE_BASE, COPY_BASE)

class resp_bkImgUpdate : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_bkImgUpdate)
};

// ---- push token and online type -------------------------------------------

#define IM_FIELDS_req_setTokenAndOlState(F)                                             \
  F(int8, type, , PLAIN, DUMP, KEEP)           /* online type sent with the token */    \
  F(std::string, appleID, , PLAIN, DUMP, KEEP) /* the device's push identity */         \
  F(std::string, token, , PLAIN, MASK, KEEP)   /* the device's push token */            \
  F(bool, vb1, , PLAIN, DUMP, KEEP)            /* first flag of the online parameter */ \
  F(bool, vb2, , PLAIN, DUMP, KEEP)            /* second flag of the online parameter */
#define IM_POLICY_req_setTokenAndOlState (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_setTokenAndOlState : public _sdkcmd_base {
 public:
  IM_RECORD(req_setTokenAndOlState)
};

// The own online state (command 18): one signed flag after the base.
#define IM_FIELDS_req_onlineState(F)                                         \
  /* the online state to show (the server's code, as resp_present's flag) */ \
  F(int8, flag, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_onlineState (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_onlineState : public _sdkcmd_base {
 public:
  IM_RECORD(req_onlineState)
};

#define IM_FIELDS_req_setOLtype(F) \
  /* online type to set */         \
  F(bool, type, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_setOLtype (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_setOLtype : public _sdkcmd_base {
 public:
  IM_RECORD(req_setOLtype)
};

// ---- settings and switches ------------------------------------------------

// type: 0 add, 1 read the items' keys, 2 update, 3 delete the items' keys.
#define IM_FIELDS_req_localSetting(F)                                                    \
  /* operation on the locally stored settings: 0 add the items, 1 read the values of the \
     items' keys, 2 update the items, 3 delete the items' keys */                        \
  F(int8, type, , PLAIN, DUMP, KEEP)                                                     \
  /* the settings (for reading and deleting only the keys count) */                      \
  F(std::vector<st_localSetting>, items, , PLAIN, DUMP, RESET)
#define IM_POLICY_req_localSetting (REQ, INIT_OWN, DUMP_OWN, SIZE_OWN)

class req_localSetting : public _sdkcmd_base {
 public:
  IM_RECORD(req_localSetting)
};

#define IM_FIELDS_resp_localSetting(F)                                                       \
  F(int8, type, , PLAIN, DUMP, KEEP)                           /* the request's operation */ \
  F(std::vector<st_localSetting>, items, , PLAIN, DUMP, RESET) /* the settings read */
#define IM_POLICY_resp_localSetting (RESP, INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_localSetting : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_localSetting)
};

#define IM_FIELDS_req_setUserSetting(F)                                        \
  F(int32, type, 1, PLAIN, DUMP, KEEP) /* number of the server-side setting */ \
  F(int8, flag, , PLAIN, DUMP, KEEP)   /* value to set */
#define IM_POLICY_req_setUserSetting (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_setUserSetting : public _sdkcmd_base {
 public:
  IM_RECORD(req_setUserSetting)
};

#define IM_FIELDS_req_getUserSetting(F) \
  F(int32, type, 0, PLAIN, DUMP, KEEP) /* number of the setting to read */
#define IM_POLICY_req_getUserSetting (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_getUserSetting : public _sdkcmd_base {
 public:
  IM_RECORD(req_getUserSetting)
};

#define IM_FIELDS_req_setNoDisturbMode(F)                       \
  /* start of the no-disturb period, as the server counts it */ \
  F(int32, startTime, , PLAIN, DUMP, KEEP)                      \
  /* end of the no-disturb period */                            \
  F(int32, endTime, , PLAIN, DUMP, KEEP)                        \
  /* whether the period is in force */                          \
  F(int8, flag, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_setNoDisturbMode (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_setNoDisturbMode : public _sdkcmd_base {
 public:
  IM_RECORD(req_setNoDisturbMode)
};

#define IM_FIELDS_resp_getNoDisturbMode(F)                \
  /* start of the no-disturb period held by the server */ \
  F(int32, startTime, , PLAIN, DUMP, KEEP)                \
  /* end of that period */                                \
  F(int32, endTime, , PLAIN, DUMP, KEEP)                  \
  /* whether the period is in force */                    \
  F(int8, flag, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_getNoDisturbMode (RESP, INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)

class resp_getNoDisturbMode : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getNoDisturbMode)
};

#define IM_FIELDS_req_setUserToTargetSwitch(F)                                           \
  F(int64, targetId, , PLAIN, DUMP, KEEP) /* the contact or group the switch is about */ \
  F(int8, type, 1, PLAIN, DUMP, KEEP)     /* which switch, 1 or 2 */                     \
  F(int8, value, 1, PLAIN, DUMP, KEEP)    /* value to set */
#define IM_POLICY_req_setUserToTargetSwitch (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_setUserToTargetSwitch : public _sdkcmd_base {
 public:
  IM_RECORD(req_setUserToTargetSwitch)
};

// type 1 or 2, or 0 for both switches.
#define IM_FIELDS_req_getUserToTargetSwitch(F)                       \
  F(int64, targetId, , PLAIN, DUMP, KEEP) /* the contact or group */ \
  F(int8, type, 0, PLAIN, DUMP, KEEP)     /* which switch to read: 1 or 2, or 0 for both */
#define IM_POLICY_req_getUserToTargetSwitch (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_getUserToTargetSwitch : public _sdkcmd_base {
 public:
  IM_RECORD(req_getUserToTargetSwitch)
};

#define IM_FIELDS_resp_getUserToTargetSwitch(F)                          \
  /* the contact or group, as the server returns it */                   \
  F(int64, targetId, , PLAIN, DUMP, KEEP)                                \
  /* the switch read, as the server returns it; 0 when both were read */ \
  F(int8, type, , PLAIN, DUMP, KEEP)                                     \
  /* value of switch 1 (when it was read) */                             \
  F(int8, value1, , PLAIN, DUMP, KEEP)                                   \
  /* value of switch 2 (when it was read) */                             \
  F(int8, value2, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_getUserToTargetSwitch (RESP, INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)

class resp_getUserToTargetSwitch : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getUserToTargetSwitch)
};

// Switches to set, or types to read (an empty list reads type 0).
#define IM_FIELDS_req_PersonalData(F)                                                     \
  /* switches to set (type and value), or types to read; reading an empty list reads type \
     0 */                                                                                 \
  F(std::vector<st_personalData>, items, , PLAIN, DUMP, RESET)
#define IM_POLICY_req_PersonalData (REQ, INIT_OWN, DUMP_OWN, SIZE_OWN)

class req_PersonalData : public _sdkcmd_base {
 public:
  IM_RECORD(req_PersonalData)
};

#define IM_FIELDS_resp_PersonalData(F)                                                \
  /* the switches read, in the order the server returns them, all requested types one \
     after the other */                                                               \
  F(std::vector<st_personalData>, vt, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_PersonalData (RESP, INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_PersonalData : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_PersonalData)
};

// ---- sharing, person definitions and extended fields ----------------------

#define IM_FIELDS_st_shareOptionBean(F)                        \
  F(int8, shareType, , PLAIN, DUMP, KEEP)     /* share type */ \
  F(int64, targetUserID, , PLAIN, DUMP, KEEP) /* the user the option applies to */
#define IM_POLICY_st_shareOptionBean (VAL, INIT_NONE, DUMP_NONE)

struct st_shareOptionBean {
  IM_RECORD(st_shareOptionBean)
};

#define IM_FIELDS_req_shareOption(F) \
  /* the share options to set */     \
  F(std::vector<st_shareOptionBean>, shareOpt, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_shareOption (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_shareOption : public _sdkcmd_base {
 public:
  IM_RECORD(req_shareOption)
};

#define IM_FIELDS_req_sharedType(F) \
  F(int8, sharedType, , PLAIN, DUMP, KEEP) /* the share type whose users are requested */
#define IM_POLICY_req_sharedType (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_sharedType : public _sdkcmd_base {
 public:
  IM_RECORD(req_sharedType)
};

#define IM_FIELDS_req_personDefinitionParam(F)                                     \
  /* the user whose definition is set; flag isSet_userID, sent only when raised */ \
  F(int64, userID, , FLAG, DUMP, KEEP)                                             \
  /* the definition; its defType defaults to 0 */                                  \
  F(st_personDefinition, personDef, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_personDefinitionParam (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_personDefinitionParam : public _sdkcmd_base {
 public:
  IM_RECORD(req_personDefinitionParam)
};

#define IM_FIELDS_req_getPersonDef(F)                                                      \
  /* the user whose definitions are requested; flag isSet_userID, sent only when raised */ \
  F(int64, userID, , FLAG, DUMP, KEEP)                                                     \
  /* the definition type requested */                                                      \
  F(int8, defType, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_getPersonDef (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_getPersonDef : public _sdkcmd_base {
 public:
  IM_RECORD(req_getPersonDef)
};

#define IM_FIELDS_resp_getPersonDefinitionResult(F) \
  /* the definitions returned */                    \
  F(std::vector<st_personDefinition>, personDef, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_getPersonDefinitionResult \
  (RESP, INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)

class resp_getPersonDefinitionResult : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getPersonDefinitionResult)
};

// With isSet_dicKey raised only that entry is read, otherwise every entry.
// The older core's dicKey has no flag: a non-empty key asks for its entry.
#define IM_FIELDS_req_queryExtendedField(F)                                            \
  /* kind of query */                                                                  \
  F(int8, type, , PLAIN, DUMP, KEEP)                                                   \
  /* key of the one entry requested; flag isSet_dicKey: when raised only that entry is \
     read, otherwise every entry */                                                    \
  IM_NEWER_ROW(F(std::string, dicKey, , FLAG, DUMP, KEEP))                             \
  /* key of the one entry requested; flag isSet_dicKey: when raised only that entry is \
     read, otherwise every entry */                                                    \
  IM_OLDER_ROW(F(std::string, dicKey, , PLAIN, DUMP, KEEP))
#define IM_POLICY_req_queryExtendedField (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_queryExtendedField : public _sdkcmd_base {
 public:
  IM_RECORD(req_queryExtendedField)
};

#define IM_FIELDS_resp_queryExtendedField(F)                 \
  /* the entries read from the local extended-field table */ \
  F(std::vector<st_enterpriseDictionary>, listEnDic, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_queryExtendedField (RESP, INIT_OWN, DUMP_BASE, SIZE_OWN, COPY_FULL)

class resp_queryExtendedField : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_queryExtendedField)
};

// ---- hidden accounts --------------------------------------------------------
// Their requests report the request base's size. Passwords are masked in
// every dump.

#define IM_FIELDS_req_getHiddenAccountNew(F) \
  F(std::string, pwd, , PLAIN, MASK, KEEP) /* hidden-account password */
#define IM_POLICY_req_getHiddenAccountNew (REQ, INIT_BASE, DUMP_OWN, SIZE_BASE)

class req_getHiddenAccountNew : public _sdkcmd_base {
 public:
  IM_RECORD(req_getHiddenAccountNew)
};

// flag: 1 when the password matched an entry of the server's list.
#define IM_FIELDS_resp_getHiddenAccountNew(F)                     \
  /* the accounts hidden under that password */                   \
  F(std::vector<int64>, hiddenIds, , PLAIN, DUMP, RESET)          \
  /* 1 when the password matched an entry of the server's list */ \
  F(int8, flag, 0, PLAIN, SKIP, KEEP)
#define IM_POLICY_resp_getHiddenAccountNew (RESP, INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_getHiddenAccountNew : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getHiddenAccountNew)
};

#define IM_FIELDS_req_setHiddenAccountNew(F)                                          \
  F(std::string, pwd, , PLAIN, MASK, KEEP)              /* hidden-account password */ \
  F(std::vector<int64>, hiddenIDs, , PLAIN, DUMP, KEEP) /* the accounts to hide under it */
#define IM_POLICY_req_setHiddenAccountNew (REQ, INIT_BASE, DUMP_OWN, SIZE_BASE)

class req_setHiddenAccountNew : public _sdkcmd_base {
 public:
  IM_RECORD(req_setHiddenAccountNew)
};

#define IM_FIELDS_req_deleteHiddenAccountNew(F)                                       \
  F(std::string, pwd, , PLAIN, MASK, KEEP)              /* hidden-account password */ \
  F(std::vector<int64>, hiddenIDs, , PLAIN, DUMP, KEEP) /* the accounts to show again */
#define IM_POLICY_req_deleteHiddenAccountNew (REQ, INIT_BASE, DUMP_OWN, SIZE_BASE)

class req_deleteHiddenAccountNew : public _sdkcmd_base {
 public:
  IM_RECORD(req_deleteHiddenAccountNew)
};

#define IM_FIELDS_req_verifyHiddenInfo(F) \
  /* the entries to verify */             \
  F(std::vector<st_hiddenAccountInfo>, hiddenAccountInfos, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_verifyHiddenInfo (REQ, INIT_BASE, DUMP_OWN, SIZE_BASE)

class req_verifyHiddenInfo : public _sdkcmd_base {
 public:
  IM_RECORD(req_verifyHiddenInfo)
};

#define IM_FIELDS_req_resetHiddenPWD(F)                                             \
  F(std::string, oldpwd, , PLAIN, MASK, KEEP) /* current hidden-account password */ \
  F(std::string, newpwd, , PLAIN, MASK, KEEP) /* new hidden-account password */
#define IM_POLICY_req_resetHiddenPWD (REQ, INIT_BASE, DUMP_OWN, SIZE_BASE)

class req_resetHiddenPWD : public _sdkcmd_base {
 public:
  IM_RECORD(req_resetHiddenPWD)
};

// haccounts: per hidden-account password (ordered byte by byte), the
// accounts hidden under it. Its keys are masked in the dump.
#define IM_FIELDS_resp_HiddenPWDResult(F)                         \
  /* message about the result */                                  \
  F(std::string, what, , PLAIN, DUMP, KEEP)                       \
  /* time stamp of the hidden-account data */                     \
  F(int64, timestamp, , PLAIN, DUMP, KEEP)                        \
  /* per hidden-account password, the accounts hidden under it */ \
  F(rec::textToIdsMap, haccounts, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_HiddenPWDResult (RESP, INIT_OWN, DUMP_CUSTOM, SIZE_OWN, COPY_FULL)

class resp_HiddenPWDResult : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_HiddenPWDResult)
};

}  // namespace imsdk

#endif

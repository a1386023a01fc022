// User value records: a user's profile with presence flags, the signed-in
// user's own record, the public profile of any user, and the small entries
// of online states, personal-data switches, person definitions, local
// settings and hidden-account verification. Plain values without a base;
// command records embed them.
#ifndef IMSDK_CMD_RECUSER_H
#define IMSDK_CMD_RECUSER_H

#include <string>
#include <vector>

#include "cmd/recScheme.h"

namespace imsdk {

// A user's profile; a raised flag marks a field that carries a value.
#define IM_FIELDS_st_tinyUserBean(F)                                                          \
  /* gender code as the service gives it */                                                   \
  F(int32, sex, , SETTER, DUMP, KEEP)                                                         \
  /* the user's time zone */                                                                  \
  F(int32, timezone, , SETTER, DUMP, KEEP)                                                    \
  /* user id */                                                                               \
  F(int64, userid, , FLAG, DUMP, KEEP)                                                        \
  /* birth date in milliseconds (the calendar time of the day the service gives, times        \
     1000) */                                                                                 \
  F(int64, birthday, , SETTER, DUMP, KEEP)                                                    \
  /* display name */                                                                          \
  F(std::string, name, , SETTER, DUMP, KEEP)                                                  \
  /* pinyin of the name, for matching */                                                      \
  F(std::string, pinyin, , FLAG, DUMP, KEEP)                                                  \
  /* the small head image (the service's portrait address, or the file name taken from it) */ \
  F(std::string, avatar, , SETTER, DUMP, KEEP)                                                \
  /* the full-size head image (the service's full-size portrait address, or the file name     \
     taken from it) */                                                                        \
  F(std::string, srcAvatar, , SETTER, DUMP, KEEP)                                             \
  /* the user's signature line */                                                             \
  F(std::string, sign, , SETTER, DUMP, KEEP)                                                  \
  /* region */                                                                                \
  F(std::string, area, , SETTER, DUMP, KEEP)                                                  \
  /* account name */                                                                          \
  F(std::string, nickID, , SETTER, DUMP, KEEP)                                                \
  /* phone numbers */                                                                         \
  F(std::vector<std::string>, phones, , SETTER, DUMP, RESET)                                  \
  /* e-mail addresses */                                                                      \
  F(std::vector<std::string>, emails, , SETTER, DUMP, RESET)
#define IM_POLICY_st_tinyUserBean (VAL, INIT_OWN, DUMP_OWN)

struct st_tinyUserBean {
  IM_RECORD(st_tinyUserBean)
  // Every value equal (lists element by element); flags take no part.
  bool operator==(const st_tinyUserBean& o) const;
  bool operator!=(const st_tinyUserBean& o) const { return !(*this == o); }
};

// The record of a user as the self commands carry it.
#define IM_FIELDS_st_userBean(F)                           \
  /* the user's extension data, as the service gives it */ \
  F(std::string, extend, , FLAG, DUMP, KEEP)               \
  /* the user's enterprise extension data */               \
  F(std::string, entExtend, , SETTER, DUMP, KEEP)          \
  /* the profile */                                        \
  F(st_tinyUserBean, info, , FLAG, DUMP, INIT)
#define IM_POLICY_st_userBean (VAL, INIT_OWN, DUMP_OWN)

struct st_userBean {
  IM_RECORD(st_userBean)
  // extend, info and entExtend equal; flags take no part. Decides whether
  // a profile that arrives differs from the one held.
  bool operator==(const st_userBean& o) const;
  bool operator!=(const st_userBean& o) const { return !(*this == o); }
};

// The public profile of a user (lookups, searches, face-to-face rooms).
#define IM_FIELDS_st_smallUserBean(F)                                                    \
  /* main phone number */                                                                \
  F(std::string, phoneNum, , PLAIN, DUMP, KEEP)                                          \
  /* main e-mail address */                                                              \
  F(std::string, email, , PLAIN, DUMP, KEEP)                                             \
  /* display name */                                                                     \
  F(std::string, name, , PLAIN, DUMP, KEEP)                                              \
  /* gender code */                                                                      \
  F(int8, sex, , PLAIN, DUMP, KEEP)                                                      \
  /* status code of the user */                                                          \
  F(int8, status, , PLAIN, DUMP, KEEP)                                                   \
  /* small head image (file name taken from its address where the lookup fills it) */    \
  F(std::string, portraitURL, , PLAIN, DUMP, KEEP)                                       \
  /* signature line */                                                                   \
  F(std::string, sign, , PLAIN, DUMP, KEEP)                                              \
  /* user id */                                                                          \
  F(int64, userID, , PLAIN, DUMP, KEEP)                                                  \
  /* the number of another messaging account, as the server gives it */                  \
  F(int64, qqNum, , PLAIN, DUMP, KEEP)                                                   \
  /* how the user matched a search */                                                    \
  F(int8, match, , PLAIN, DUMP, KEEP)                                                    \
  /* phone numbers */                                                                    \
  F(std::vector<std::string>, phoneNums, , PLAIN, DUMP, KEEP)                            \
  /* e-mail addresses */                                                                 \
  F(std::vector<std::string>, emails, , PLAIN, DUMP, KEEP)                               \
  /* full-size head image */                                                             \
  F(std::string, oriPortraitURL, , PLAIN, DUMP, KEEP)                                    \
  /* birth date in milliseconds: the calendar time of year, month, day in seconds, times \
     1000 */                                                                             \
  F(int64, birthday, , PLAIN, DUMP, KEEP)                                                \
  /* birth year */                                                                       \
  F(int16, year, , PLAIN, DUMP, KEEP)                                                    \
  /* birth month */                                                                      \
  F(int8, month, , PLAIN, DUMP, KEEP)                                                    \
  /* birth day */                                                                        \
  F(int8, day, , PLAIN, DUMP, KEEP)                                                      \
  /* account name */                                                                     \
  F(std::string, accountName, , PLAIN, DUMP, KEEP)                                       \
  /* name of the server of the user's enterprise */                                      \
  F(std::string, srvName, , PLAIN, SKIP, KEEP)
#define IM_POLICY_st_smallUserBean (VAL, INIT_NONE, DUMP_OWN)

struct st_smallUserBean {
  IM_RECORD(st_smallUserBean)
};

// One online entry of a user and device.
#define IM_FIELDS_st_onlineState(F)                                            \
  F(int64, userID, , PLAIN, DUMP, KEEP)    /* user id */                       \
  F(int64, connectID, , PLAIN, DUMP, KEEP) /* id of the connection */          \
  F(int8, deviceType, , PLAIN, DUMP, KEEP) /* device type of the connection */ \
  F(int8, flag, , PLAIN, DUMP, KEEP)       /* online state code */
#define IM_POLICY_st_onlineState (VAL, INIT_NONE, DUMP_OWN)

struct st_onlineState {
  IM_RECORD(st_onlineState)
};

// One personal-data switch.
#define IM_FIELDS_st_personalData(F)                                       \
  /* switch type */                                                        \
  F(int16, type, , PLAIN, DUMP, KEEP)                                      \
  /* switch value (the service carries type and value as 8-bit numbers) */ \
  F(int16, val, , PLAIN, DUMP, KEEP)
#define IM_POLICY_st_personalData (VAL, INIT_NONE, DUMP_OWN)

struct st_personalData {
  IM_RECORD(st_personalData)
};

// One person-definition entry.
#define IM_FIELDS_st_personDefinition(F)                           \
  F(int8, defType, , PLAIN, DUMP, KEEP)      /* definition type */ \
  F(std::string, value, , PLAIN, DUMP, KEEP) /* definition value */
#define IM_POLICY_st_personDefinition (VAL, INIT_NONE, DUMP_NONE)

struct st_personDefinition {
  IM_RECORD(st_personDefinition)
};

// One locally stored setting.
#define IM_FIELDS_st_localSetting(F)                          \
  F(std::string, key, , PLAIN, DUMP, KEEP) /* setting name */ \
  F(std::string, val, , PLAIN, DUMP, KEEP) /* setting value */
#define IM_POLICY_st_localSetting (VAL, INIT_NONE, DUMP_OWN)

struct st_localSetting {
  IM_RECORD(st_localSetting)
};

// One entry of a hidden-account verification.
#define IM_FIELDS_st_hiddenAccountInfo(F)                                                    \
  F(int64, targetID, , PLAIN, DUMP, KEEP)      /* the contact or group the entry is about */ \
  F(int64, sendMsgUserID, , PLAIN, DUMP, KEEP) /* the user who sent the message */           \
  F(std::string, message, , PLAIN, DUMP, KEEP) /* message text */
#define IM_POLICY_st_hiddenAccountInfo (VAL, INIT_NONE, DUMP_OWN)

struct st_hiddenAccountInfo {
  IM_RECORD(st_hiddenAccountInfo)
};

}  // namespace imsdk

#endif

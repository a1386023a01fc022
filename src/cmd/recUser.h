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
#define IM_FIELDS_st_tinyUserBean(F)                             \
  F(int32, sex, , SETTER, DUMP, KEEP)                            \
  F(int32, timezone, , SETTER, DUMP, KEEP)                       \
  F(int64, userid, , FLAG, DUMP, KEEP)                           \
  F(int64, birthday, , SETTER, DUMP, KEEP)                       \
  F(std::string, name, , SETTER, DUMP, KEEP)                     \
  F(std::string, pinyin, , FLAG, DUMP, KEEP)                     \
  F(std::string, avatar, , SETTER, DUMP, KEEP)                   \
  F(std::string, srcAvatar, , SETTER, DUMP, KEEP)                \
  F(std::string, sign, , SETTER, DUMP, KEEP)                     \
  F(std::string, area, , SETTER, DUMP, KEEP)                     \
  F(std::string, nickID, , SETTER, DUMP, KEEP)                   \
  F(std::vector<std::string>, phones, , SETTER, DUMP, RESET)     \
  F(std::vector<std::string>, emails, , SETTER, DUMP, RESET)

struct st_tinyUserBean {
  IM_FIELDS_st_tinyUserBean(IM_FIELD)
  IM_VAL_OPS(INIT_OWN, DUMP_OWN)
  // Every value equal (lists element by element); flags take no part.
  bool operator==(const st_tinyUserBean& o) const;
  bool operator!=(const st_tinyUserBean& o) const { return !(*this == o); }
};

// The record of a user as the self commands carry it.
#define IM_FIELDS_st_userBean(F)                      \
  F(std::string, extend, , FLAG, DUMP, KEEP)          \
  F(std::string, entExtend, , SETTER, DUMP, KEEP)     \
  F(st_tinyUserBean, info, , FLAG, DUMP, INIT)

struct st_userBean {
  IM_FIELDS_st_userBean(IM_FIELD)
  IM_VAL_OPS(INIT_OWN, DUMP_OWN)
  // extend, info and entExtend equal; flags take no part. Decides whether
  // a profile that arrives differs from the one held.
  bool operator==(const st_userBean& o) const;
  bool operator!=(const st_userBean& o) const { return !(*this == o); }
};

// The public profile of a user (lookups, searches, face-to-face rooms).
#define IM_FIELDS_st_smallUserBean(F)                         \
  F(std::string, phoneNum, , PLAIN, DUMP, KEEP)               \
  F(std::string, email, , PLAIN, DUMP, KEEP)                  \
  F(std::string, name, , PLAIN, DUMP, KEEP)                   \
  F(int8, sex, , PLAIN, DUMP, KEEP)                           \
  F(int8, status, , PLAIN, DUMP, KEEP)                        \
  F(std::string, portraitURL, , PLAIN, DUMP, KEEP)            \
  F(std::string, sign, , PLAIN, DUMP, KEEP)                   \
  F(int64, userID, , PLAIN, DUMP, KEEP)                       \
  F(int64, qqNum, , PLAIN, DUMP, KEEP)                        \
  F(int8, match, , PLAIN, DUMP, KEEP)                         \
  F(std::vector<std::string>, phoneNums, , PLAIN, DUMP, KEEP) \
  F(std::vector<std::string>, emails, , PLAIN, DUMP, KEEP)    \
  F(std::string, oriPortraitURL, , PLAIN, DUMP, KEEP)         \
  F(int64, birthday, , PLAIN, DUMP, KEEP)                     \
  F(int16, year, , PLAIN, DUMP, KEEP)                         \
  F(int8, month, , PLAIN, DUMP, KEEP)                         \
  F(int8, day, , PLAIN, DUMP, KEEP)                           \
  F(std::string, accountName, , PLAIN, DUMP, KEEP)            \
  F(std::string, srvName, , PLAIN, SKIP, KEEP)

struct st_smallUserBean {
  IM_FIELDS_st_smallUserBean(IM_FIELD)
  IM_VAL_OPS(INIT_NONE, DUMP_OWN)
};

// One online entry of a user and device.
#define IM_FIELDS_st_onlineState(F)         \
  F(int64, userID, , PLAIN, DUMP, KEEP)     \
  F(int64, connectID, , PLAIN, DUMP, KEEP)  \
  F(int8, deviceType, , PLAIN, DUMP, KEEP)  \
  F(int8, flag, , PLAIN, DUMP, KEEP)

struct st_onlineState {
  IM_FIELDS_st_onlineState(IM_FIELD)
  IM_VAL_OPS(INIT_NONE, DUMP_OWN)
};

// One personal-data switch.
#define IM_FIELDS_st_personalData(F)    \
  F(int16, type, , PLAIN, DUMP, KEEP)   \
  F(int16, val, , PLAIN, DUMP, KEEP)

struct st_personalData {
  IM_FIELDS_st_personalData(IM_FIELD)
  IM_VAL_OPS(INIT_NONE, DUMP_OWN)
};

// One person-definition entry.
#define IM_FIELDS_st_personDefinition(F)        \
  F(int8, defType, , PLAIN, DUMP, KEEP)         \
  F(std::string, value, , PLAIN, DUMP, KEEP)

struct st_personDefinition {
  IM_FIELDS_st_personDefinition(IM_FIELD)
  IM_VAL_OPS(INIT_NONE, DUMP_NONE)
};

// One locally stored setting.
#define IM_FIELDS_st_localSetting(F)          \
  F(std::string, key, , PLAIN, DUMP, KEEP)    \
  F(std::string, val, , PLAIN, DUMP, KEEP)

struct st_localSetting {
  IM_FIELDS_st_localSetting(IM_FIELD)
  IM_VAL_OPS(INIT_NONE, DUMP_OWN)
};

// One entry of a hidden-account verification.
#define IM_FIELDS_st_hiddenAccountInfo(F)        \
  F(int64, targetID, , PLAIN, DUMP, KEEP)        \
  F(int64, sendMsgUserID, , PLAIN, DUMP, KEEP)   \
  F(std::string, message, , PLAIN, DUMP, KEEP)

struct st_hiddenAccountInfo {
  IM_FIELDS_st_hiddenAccountInfo(IM_FIELD)
  IM_VAL_OPS(INIT_NONE, DUMP_OWN)
};

}  // namespace imsdk

#endif

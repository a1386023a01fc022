// Group value records that other families embed: the group summary used in
// lists and the full group profile around it. Every field carries a
// presence flag; a raised flag marks a value that was explicitly set (by a
// push, for instance).
#ifndef IMSDK_CMD_RECGROUPVALUE_H
#define IMSDK_CMD_RECGROUPVALUE_H

#include <string>

#include "cmd/recScheme.h"

namespace imsdk {

// The group summary. `level` is the packed level word of a stored group.
#define IM_FIELDS_st_tinyGroupBean(F)            \
  F(int32, memberNums, , SETTER, DUMP, KEEP)     \
  F(int32, level, , SETTER, DUMP, KEEP)          \
  F(int64, groupID, , SETTER, DUMP, KEEP)        \
  F(int64, createrID, , SETTER, DUMP, KEEP)      \
  F(int64, createTime, , SETTER, DUMP, KEEP)     \
  F(int64, relatedGroupID, , SETTER, DUMP, KEEP) \
  F(int64, relatedEnt, , SETTER, DUMP, KEEP)     \
  F(std::string, name, , SETTER, DUMP, KEEP)     \
  F(std::string, pinyin, , SETTER, DUMP, KEEP)   \
  F(std::string, icon, , SETTER, DUMP, KEEP)     \
  F(std::string, srvName, , SETTER, SKIP, KEEP)
#define IM_POLICY_st_tinyGroupBean (VAL, INIT_OWN, DUMP_OWN)

struct st_tinyGroupBean {
  IM_RECORD(st_tinyGroupBean)
};

// The full group profile; _set_info assigns the whole summary, its flags
// included.
#define IM_FIELDS_st_groupBean(F)                        \
  F(int32, isActive, 1, SETTER, DUMP, KEEP)              \
  F(int32, isSearch, 1, SETTER, DUMP, KEEP)              \
  F(std::string, serverInfo, , SETTER, DUMP, KEEP)       \
  F(std::string, brief, , SETTER, DUMP, KEEP)            \
  F(std::string, groupType, , SETTER, DUMP, KEEP)        \
  F(std::string, bulletin, , SETTER, DUMP, KEEP)         \
  F(std::string, chatImage, , SETTER, DUMP, KEEP)        \
  F(std::string, extend, , SETTER, DUMP, KEEP)           \
  F(int8, groupMessageContentMode, , SETTER, DUMP, KEEP) \
  F(st_tinyGroupBean, info, , SETTER, DUMP, INIT)
#define IM_POLICY_st_groupBean (VAL, INIT_OWN, DUMP_OWN)

struct st_groupBean {
  IM_RECORD(st_groupBean)
};

}  // namespace imsdk

#endif

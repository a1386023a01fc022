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
#define IM_FIELDS_st_tinyGroupBean(F)                                                    \
  /* number of members */                                                                \
  F(int32, memberNums, , SETTER, DUMP, KEEP)                                             \
  /* the level word: bits 0-3 the group's level (2 ordinary, any other value temporary), \
     with the engine's marks above them */                                               \
  F(int32, level, , SETTER, DUMP, KEEP)                                                  \
  /* the group's id */                                                                   \
  F(int64, groupID, , SETTER, DUMP, KEEP)                                                \
  /* the owner's user id (the creator until the group is handed over) */                 \
  F(int64, createrID, , SETTER, DUMP, KEEP)                                              \
  /* creation time */                                                                    \
  F(int64, createTime, , SETTER, DUMP, KEEP)                                             \
  /* id of a related group */                                                            \
  F(int64, relatedGroupID, , SETTER, DUMP, KEEP)                                         \
  /* id of the related enterprise */                                                     \
  F(int64, relatedEnt, , SETTER, DUMP, KEEP)                                             \
  /* the group's name */                                                                 \
  F(std::string, name, , SETTER, DUMP, KEEP)                                             \
  /* pinyin key of the name, as the engine computes it for name matching */              \
  F(std::string, pinyin, , SETTER, DUMP, KEEP)                                           \
  /* file name of the group's icon image */                                              \
  F(std::string, icon, , SETTER, DUMP, KEEP)                                             \
  /* name of the server that the group belongs to; filled only for a group of another    \
     enterprise while interworking with other servers is on */                           \
  F(std::string, srvName, , SETTER, SKIP, KEEP)
#define IM_POLICY_st_tinyGroupBean (VAL, INIT_OWN, DUMP_OWN)

struct st_tinyGroupBean {
  IM_RECORD(st_tinyGroupBean)
};

// The full group profile; _set_info assigns the whole summary, its flags
// included.
#define IM_FIELDS_st_groupBean(F)                        \
  /* whether the group is active */                      \
  F(int32, isActive, 1, SETTER, DUMP, KEEP)              \
  /* whether other users can find the group by search */ \
  F(int32, isSearch, 1, SETTER, DUMP, KEEP)              \
  /* server information of the group */                  \
  F(std::string, serverInfo, , SETTER, DUMP, KEEP)       \
  /* the group's introduction */                         \
  F(std::string, brief, , SETTER, DUMP, KEEP)            \
  /* the group's type, as text */                        \
  F(std::string, groupType, , SETTER, DUMP, KEEP)        \
  /* the group's notice */                               \
  F(std::string, bulletin, , SETTER, DUMP, KEEP)         \
  /* file name of the group's chat background image */   \
  F(std::string, chatImage, , SETTER, DUMP, KEEP)        \
  /* the group's extended properties */                  \
  F(std::string, extend, , SETTER, DUMP, KEEP)           \
  /* the group's message content mode (0 to 3) */        \
  F(int8, groupMessageContentMode, , SETTER, DUMP, KEEP) \
  /* the group's summary */                              \
  F(st_tinyGroupBean, info, , SETTER, DUMP, INIT)
#define IM_POLICY_st_groupBean (VAL, INIT_OWN, DUMP_OWN)

struct st_groupBean {
  IM_RECORD(st_groupBean)
};

}  // namespace imsdk

#endif

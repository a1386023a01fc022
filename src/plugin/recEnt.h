// Records of the enterprise plug-in's directory commands, with the
// organisation, enterprise-user and query values they carry. Shared with
// the host application by declaration; each overrides getSize, and a
// response's copyfrom copies the whole record.
#ifndef IMSDK_PLUGIN_RECENT_H
#define IMSDK_PLUGIN_RECENT_H

#include <string>
#include <vector>

#include "cmd/recBase.h"
#include "cmd/recEntValue.h"

namespace imsdkzuj {

using imsdk::_sdkcmd_base;
using imsdk::_sdkrespcmd_base;
using imsdk::st_entpriseInfo;

// ---- values -----------------------------------------------------------------

// One organisation unit; parentOrgID 0 is a child of the root.
// orgNamePinyin: initials, "$$", full pinyin of orgName.
#define IM_FIELDS_st_organizationInfo(F)            \
  F(int64, orgID, , PLAIN, DUMP, KEEP)              \
  F(int64, enterpriseID, , PLAIN, DUMP, KEEP)       \
  F(std::string, orgName, , PLAIN, DUMP, KEEP)      \
  F(std::string, orgCode, , PLAIN, DUMP, KEEP)      \
  F(int8, leaf, , PLAIN, DUMP, KEEP)                \
  F(int64, parentOrgID, , PLAIN, DUMP, KEEP)        \
  F(std::string, remark, , PLAIN, DUMP, KEEP)       \
  F(int64, orderNum, , PLAIN, DUMP, KEEP)           \
  F(int64, branchID, , PLAIN, DUMP, KEEP)           \
  F(std::string, departID, , PLAIN, DUMP, KEEP)     \
  F(int8, departLevel, , PLAIN, DUMP, KEEP)         \
  F(int64, subOrgNum, , PLAIN, DUMP, KEEP)          \
  F(int64, subUserNum, , PLAIN, DUMP, KEEP)         \
  F(int8, isHidden, , PLAIN, DUMP, KEEP)            \
  F(int64, provinceID, , PLAIN, DUMP, KEEP)         \
  F(std::string, provinceName, , PLAIN, DUMP, KEEP) \
  F(int64, cityID, , PLAIN, DUMP, KEEP)             \
  F(std::string, cityName, , PLAIN, DUMP, KEEP)     \
  F(int64, areaID, , PLAIN, DUMP, KEEP)             \
  F(std::string, areaName, , PLAIN, DUMP, KEEP)     \
  F(std::string, orgNamePinyin, , PLAIN, DUMP, KEEP)

struct st_organizationInfo {
  IM_FIELDS_st_organizationInfo(IM_FIELD)
};

// One enterprise user; orgID is the user's organisation. enNamePy:
// initials, "$$", full pinyin of enName.
#define IM_FIELDS_st_entpriseUserInfo(F)           \
  F(int64, userID, , PLAIN, DUMP, KEEP)            \
  F(int64, enterpriseID, , PLAIN, DUMP, KEEP)      \
  F(int64, orgID, , PLAIN, DUMP, KEEP)             \
  F(int64, roleID, , PLAIN, DUMP, KEEP)            \
  F(std::string, enName, , PLAIN, DUMP, KEEP)      \
  F(std::string, duty, , PLAIN, DUMP, KEEP)        \
  F(std::string, enMail, , PLAIN, DUMP, KEEP)      \
  F(std::string, enMobile, , PLAIN, DUMP, KEEP)    \
  F(int8, status, , PLAIN, DUMP, KEEP)             \
  F(int64, orderNum, , PLAIN, DUMP, KEEP)          \
  F(int64, newOrgID, , PLAIN, DUMP, KEEP)          \
  F(std::string, orgName, , PLAIN, DUMP, KEEP)     \
  F(std::string, extend, , PLAIN, DUMP, KEEP)      \
  F(std::string, accountName, , PLAIN, DUMP, KEEP) \
  F(std::string, enNamePy, , PLAIN, DUMP, KEEP)

struct st_entpriseUserInfo {
  IM_FIELDS_st_entpriseUserInfo(IM_FIELD)
};

// The paged user query sent to the server.
#define IM_FIELDS_st_enterpriseUserQueryInfo(F) \
  F(std::string, username, , PLAIN, DUMP, KEEP) \
  F(int64, entID, , PLAIN, DUMP, KEEP)          \
  F(int64, entOrgID, , PLAIN, DUMP, KEEP)       \
  F(int32, pageNo, , PLAIN, DUMP, KEEP)         \
  F(int32, pageSize, , PLAIN, DUMP, KEEP)       \
  F(int64, entUserID, , PLAIN, DUMP, KEEP)

struct st_enterpriseUserQueryInfo {
  IM_FIELDS_st_enterpriseUserQueryInfo(IM_FIELD)
};

// One page of that query's answer.
#define IM_FIELDS_st_enUserStruct(F)       \
  F(int64, total, , PLAIN, DUMP, KEEP)     \
  F(int64, totalPage, , PLAIN, DUMP, KEEP) \
  F(std::vector<st_entpriseUserInfo>, vtEnter, , PLAIN, DUMP, KEEP)

struct st_enUserStruct {
  IM_FIELDS_st_enUserStruct(IM_FIELD)
};

// ---- requests and responses -------------------------------------------------

#define IM_FIELDS_resp_getEnterpriseListByUser(F) \
  F(std::vector<st_entpriseInfo>, vtEntpriseInfo, , PLAIN, DUMP, KEEP)

class resp_getEnterpriseListByUser : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_getEnterpriseListByUser(IM_FIELD)
      IM_RESP_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)
};

// orgID 0 is the enterprise's root.
#define IM_FIELDS_req_getVisibleOrgUsers(F)   \
  F(int64, enterpriseID, , PLAIN, DUMP, KEEP) \
  F(int64, orgID, , PLAIN, DUMP, KEEP)

class req_getVisibleOrgUsers : public _sdkcmd_base {
 public:
  IM_FIELDS_req_getVisibleOrgUsers(IM_FIELD) IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_resp_getOrgUserAndChildNodes(F)                     \
  F(std::vector<st_organizationInfo>, vtOrgInfo, , PLAIN, DUMP, KEEP) \
  F(std::vector<st_entpriseUserInfo>, vtEntUser, , PLAIN, DUMP, KEEP)

class resp_getOrgUserAndChildNodes : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_getOrgUserAndChildNodes(IM_FIELD)
      IM_RESP_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)
};

#define IM_FIELDS_req_queryEnterpriseUserlist(F) \
  F(st_enterpriseUserQueryInfo, enterpriseUserQueryInfo, , PLAIN, DUMP, KEEP)

class req_queryEnterpriseUserlist : public _sdkcmd_base {
 public:
  IM_FIELDS_req_queryEnterpriseUserlist(IM_FIELD) IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_resp_queryEnterpriseUserlist(F) \
  F(st_enUserStruct, enUserStruct, , PLAIN, DUMP, KEEP)

class resp_queryEnterpriseUserlist : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_queryEnterpriseUserlist(IM_FIELD)
      IM_RESP_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)
};

// type 0: the users of organisation orgID; 1: the user orgID; 2: the users
// named enName. entID is not used.
#define IM_FIELDS_req_qEnUS(F)         \
  F(int8, type, , PLAIN, DUMP, KEEP)   \
  F(int64, orgID, , PLAIN, DUMP, KEEP) \
  F(int64, entID, , PLAIN, DUMP, KEEP) \
  F(std::string, enName, , PLAIN, DUMP, KEEP)

class req_qEnUS : public _sdkcmd_base {
 public:
  IM_FIELDS_req_qEnUS(IM_FIELD) IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_resp_qEnUS(F) \
  F(std::vector<st_entpriseUserInfo>, vtEntUser, , PLAIN, DUMP, KEEP)

class resp_qEnUS : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_qEnUS(IM_FIELD) IM_RESP_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)
};

#define IM_FIELDS_req_getOrgInfo(F) F(int64, orgID, , PLAIN, DUMP, KEEP)

class req_getOrgInfo : public _sdkcmd_base {
 public:
  IM_FIELDS_req_getOrgInfo(IM_FIELD) IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_resp_getOrgInfo(F) F(st_organizationInfo, orgInfo, , PLAIN, DUMP, KEEP)

class resp_getOrgInfo : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_getOrgInfo(IM_FIELD) IM_RESP_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)
};

}  // namespace imsdkzuj

#endif

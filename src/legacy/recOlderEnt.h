// The older core's enterprise-directory records: the enterprise list of
// the signed-in user (93), one organisation unit (98), the visible users
// and child units of a unit (102), a paged enterprise-user query (103) and
// a user query by kind (112), with the value records they carry. They
// exist for the record factory and the pools of the older command set only
// (no handler, no route); the factory rows below add them to the command
// table from this folder.
#ifndef IMSDK_LEGACY_RECOLDERENT_H
#define IMSDK_LEGACY_RECOLDERENT_H

#include <string>
#include <vector>

#include "cmd/recBase.h"
#include "cmd/recEntValue.h"
#include "cmd/recScheme.h"

namespace imsdk {

// One organisation unit; the pinyin of its name takes no part in the dump.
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
  F(std::string, orgNamePinyin, , PLAIN, SKIP, KEEP)
#define IM_POLICY_st_organizationInfo (VAL, INIT_NONE, DUMP_OWN)

struct st_organizationInfo {
  IM_RECORD(st_organizationInfo)
};

// One enterprise user; the pinyin of its name takes no part in the dump.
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
  F(std::string, enNamePy, , PLAIN, SKIP, KEEP)
#define IM_POLICY_st_entpriseUserInfo (VAL, INIT_NONE, DUMP_OWN)

struct st_entpriseUserInfo {
  IM_RECORD(st_entpriseUserInfo)
};

// The query of a paged enterprise-user search.
#define IM_FIELDS_st_enterpriseUserQueryInfo(F) \
  F(std::string, username, , PLAIN, DUMP, KEEP) \
  F(int64, entID, , PLAIN, DUMP, KEEP)          \
  F(int64, entOrgID, , PLAIN, DUMP, KEEP)       \
  F(int32, pageNo, , PLAIN, DUMP, KEEP)         \
  F(int32, pageSize, , PLAIN, DUMP, KEEP)       \
  F(int64, entUserID, , PLAIN, DUMP, KEEP)
#define IM_POLICY_st_enterpriseUserQueryInfo (VAL, INIT_NONE, DUMP_OWN)

struct st_enterpriseUserQueryInfo {
  IM_RECORD(st_enterpriseUserQueryInfo)
};

// One page of users. Its user lines are labelled with the element's class
// name ("st_entpriseUserInfo::vtEnter[ i ] ＝ "): a custom dump.
#define IM_FIELDS_st_enUserStruct(F)       \
  F(int64, total, , PLAIN, DUMP, KEEP)     \
  F(int64, totalPage, , PLAIN, DUMP, KEEP) \
  F(std::vector<st_entpriseUserInfo>, vtEnter, , PLAIN, DUMP, KEEP)
#define IM_POLICY_st_enUserStruct (VAL, INIT_NONE, DUMP_CUSTOM)

struct st_enUserStruct {
  IM_RECORD(st_enUserStruct)
};

#define IM_FIELDS_req_getOrgInfo(F) F(int64, orgID, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_getOrgInfo (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

struct req_getOrgInfo : public _sdkcmd_base {
  IM_RECORD(req_getOrgInfo)
};

#define IM_FIELDS_req_getVisibleOrgUsers(F)   \
  F(int64, enterpriseID, , PLAIN, DUMP, KEEP) \
  F(int64, orgID, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_getVisibleOrgUsers (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

struct req_getVisibleOrgUsers : public _sdkcmd_base {
  IM_RECORD(req_getVisibleOrgUsers)
};

// Its query dumps under the label "info": a custom dump.
#define IM_FIELDS_req_queryEnterpriseUserlist(F) \
  F(st_enterpriseUserQueryInfo, enterpriseUserQueryInfo, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_queryEnterpriseUserlist (REQ, INIT_BASE, DUMP_CUSTOM, SIZE_OWN)

struct req_queryEnterpriseUserlist : public _sdkcmd_base {
  IM_RECORD(req_queryEnterpriseUserlist)
};

#define IM_FIELDS_req_qEnUS(F)         \
  F(int8, type, , PLAIN, DUMP, KEEP)   \
  F(int64, orgID, , PLAIN, DUMP, KEEP) \
  F(int64, entID, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_qEnUS (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

struct req_qEnUS : public _sdkcmd_base {
  IM_RECORD(req_qEnUS)
};

#define IM_FIELDS_resp_getEnterpriseListByUser(F) \
  F(std::vector<st_entpriseInfo>, vtEntpriseInfo, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_getEnterpriseListByUser (RESP, INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)

struct resp_getEnterpriseListByUser : public _sdkrespcmd_base {
  IM_RECORD(resp_getEnterpriseListByUser)
};

// Keeps the base's reset (the unit survives an init) and dumps only its
// localID and code lines.
#define IM_FIELDS_resp_getOrgInfo(F) F(st_organizationInfo, orgInfo, , PLAIN, SKIP, KEEP)
#define IM_POLICY_resp_getOrgInfo (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

struct resp_getOrgInfo : public _sdkrespcmd_base {
  IM_RECORD(resp_getOrgInfo)
};

#define IM_FIELDS_resp_getOrgUserAndChildNodes(F)                      \
  F(std::vector<st_organizationInfo>, vtOrgInfo, , PLAIN, DUMP, RESET) \
  F(std::vector<st_entpriseUserInfo>, vtEntUser, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_getOrgUserAndChildNodes (RESP, INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)

struct resp_getOrgUserAndChildNodes : public _sdkrespcmd_base {
  IM_RECORD(resp_getOrgUserAndChildNodes)
};

// init empties the page's users only; its totals keep their values.
#define IM_FIELDS_resp_queryEnterpriseUserlist(F) \
  F(st_enUserStruct, enUserStruct, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_queryEnterpriseUserlist \
  (RESP, INIT_CUSTOM, DUMP_OWN, SIZE_OWN, COPY_FULL)

struct resp_queryEnterpriseUserlist : public _sdkrespcmd_base {
  IM_RECORD(resp_queryEnterpriseUserlist)
};

#define IM_FIELDS_resp_qEnUS(F) \
  F(std::vector<st_entpriseUserInfo>, vtEntUser, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_qEnUS (RESP, INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)

struct resp_qEnUS : public _sdkrespcmd_base {
  IM_RECORD(resp_qEnUS)
};

// The factory rows of the older set's own enterprise commands (no handler,
// no route: the records serve the factory and the pools only), and their
// factories, which the older core exports. olderFactories.cpp gives them
// their slots in the command table.
#define IM_CMD_FACTORIES_OLDER(X)                                                           \
  X(cmd_getEnterpriseListByUser, rec_none, resp_getEnterpriseListByUser)                    \
  X(cmd_getOrgInfo, req_getOrgInfo, resp_getOrgInfo)                                        \
  X(cmd_getVisibleOrgUsers, req_getVisibleOrgUsers, resp_getOrgUserAndChildNodes)           \
  X(cmd_queryEnterpriseUserlist, req_queryEnterpriseUserlist, resp_queryEnterpriseUserlist) \
  X(cmd_qEnUS, req_qEnUS, resp_qEnUS)

#define IM_DECLARE_OLDER_FACTORY(fac, Req, Resp) void* fac(bool bisReq);
IM_CMD_FACTORIES_OLDER(IM_DECLARE_OLDER_FACTORY)
#undef IM_DECLARE_OLDER_FACTORY

}  // namespace imsdk

#endif

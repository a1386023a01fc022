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
#define IM_FIELDS_st_organizationInfo(F)                                \
  /* the organisation's id */                                           \
  F(int64, orgID, , PLAIN, DUMP, KEEP)                                  \
  /* its enterprise */                                                  \
  F(int64, enterpriseID, , PLAIN, DUMP, KEEP)                           \
  /* its name */                                                        \
  F(std::string, orgName, , PLAIN, DUMP, KEEP)                          \
  /* its code */                                                        \
  F(std::string, orgCode, , PLAIN, DUMP, KEEP)                          \
  /* non-zero when it has no child organisations (the server's flag) */ \
  F(int8, leaf, , PLAIN, DUMP, KEEP)                                    \
  /* its parent; 0 for a child of the root */                           \
  F(int64, parentOrgID, , PLAIN, DUMP, KEEP)                            \
  /* its remark */                                                      \
  F(std::string, remark, , PLAIN, DUMP, KEEP)                           \
  /* its place in the sort order */                                     \
  F(int64, orderNum, , PLAIN, DUMP, KEEP)                               \
  /* its branch (the server's code) */                                  \
  F(int64, branchID, , PLAIN, DUMP, KEEP)                               \
  /* its department code (the server's text) */                         \
  F(std::string, departID, , PLAIN, DUMP, KEEP)                         \
  /* its department level */                                            \
  F(int8, departLevel, , PLAIN, DUMP, KEEP)                             \
  /* how many child organisations it has */                             \
  F(int64, subOrgNum, , PLAIN, DUMP, KEEP)                              \
  /* how many users it has */                                           \
  F(int64, subUserNum, , PLAIN, DUMP, KEEP)                             \
  /* the server's hidden flag; not stored on the device */              \
  F(int8, isHidden, , PLAIN, DUMP, KEEP)                                \
  /* its province; not filled */                                        \
  F(int64, provinceID, , PLAIN, DUMP, KEEP)                             \
  /* its province's name; not filled */                                 \
  F(std::string, provinceName, , PLAIN, DUMP, KEEP)                     \
  /* its city; not filled */                                            \
  F(int64, cityID, , PLAIN, DUMP, KEEP)                                 \
  /* its city's name; not filled */                                     \
  F(std::string, cityName, , PLAIN, DUMP, KEEP)                         \
  /* its area; not filled */                                            \
  F(int64, areaID, , PLAIN, DUMP, KEEP)                                 \
  /* its area's name; not filled */                                     \
  F(std::string, areaName, , PLAIN, DUMP, KEEP)                         \
  /* pinyin of orgName for matching: initials, "$$", the full pinyin */ \
  F(std::string, orgNamePinyin, , PLAIN, DUMP, KEEP)

struct st_organizationInfo {
  IM_FIELDS_st_organizationInfo(IM_FIELD)
};

// One enterprise user; orgID is the user's organisation. enNamePy:
// initials, "$$", full pinyin of enName.
#define IM_FIELDS_st_entpriseUserInfo(F)                               \
  /* the user's id */                                                  \
  F(int64, userID, , PLAIN, DUMP, KEEP)                                \
  /* the user's enterprise */                                          \
  F(int64, enterpriseID, , PLAIN, DUMP, KEEP)                          \
  /* the user's organisation */                                        \
  F(int64, orgID, , PLAIN, DUMP, KEEP)                                 \
  /* the user's role (the server's code) */                            \
  F(int64, roleID, , PLAIN, DUMP, KEEP)                                \
  /* the user's name in the enterprise */                              \
  F(std::string, enName, , PLAIN, DUMP, KEEP)                          \
  /* the user's duty */                                                \
  F(std::string, duty, , PLAIN, DUMP, KEEP)                            \
  /* the user's e-mail address in the enterprise */                    \
  F(std::string, enMail, , PLAIN, DUMP, KEEP)                          \
  /* the user's mobile number in the enterprise */                     \
  F(std::string, enMobile, , PLAIN, DUMP, KEEP)                        \
  /* the user's status (the server's code) */                          \
  F(int8, status, , PLAIN, DUMP, KEEP)                                 \
  /* the user's place in the sort order */                             \
  F(int64, orderNum, , PLAIN, DUMP, KEEP)                              \
  /* the user's new organisation, as the server gives it */            \
  F(int64, newOrgID, , PLAIN, DUMP, KEEP)                              \
  /* the name of the user's organisation */                            \
  F(std::string, orgName, , PLAIN, DUMP, KEEP)                         \
  /* extended properties, as the server gives them */                  \
  F(std::string, extend, , PLAIN, DUMP, KEEP)                          \
  /* the user's account name */                                        \
  F(std::string, accountName, , PLAIN, DUMP, KEEP)                     \
  /* pinyin of enName for matching: initials, "$$", the full pinyin */ \
  F(std::string, enNamePy, , PLAIN, DUMP, KEEP)

struct st_entpriseUserInfo {
  IM_FIELDS_st_entpriseUserInfo(IM_FIELD)
};

// The paged user query sent to the server.
#define IM_FIELDS_st_enterpriseUserQueryInfo(F)                                              \
  F(std::string, username, , PLAIN, DUMP, KEEP) /* the name to search for */                 \
  F(int64, entID, , PLAIN, DUMP, KEEP)     /* set by the plug-in to the user's enterprise */ \
  F(int64, entOrgID, , PLAIN, DUMP, KEEP)  /* the organisation to search in */               \
  F(int32, pageNo, , PLAIN, DUMP, KEEP)    /* the page asked for */                          \
  F(int32, pageSize, , PLAIN, DUMP, KEEP)  /* users per page */                              \
  F(int64, entUserID, , PLAIN, DUMP, KEEP) /* a user id to search for */

struct st_enterpriseUserQueryInfo {
  IM_FIELDS_st_enterpriseUserQueryInfo(IM_FIELD)
};

// One page of that query's answer.
#define IM_FIELDS_st_enUserStruct(F)       \
  /* how many users the query found */     \
  F(int64, total, , PLAIN, DUMP, KEEP)     \
  /* how many pages they fill */           \
  F(int64, totalPage, , PLAIN, DUMP, KEEP) \
  /* the users of this page */             \
  F(std::vector<st_entpriseUserInfo>, vtEnter, , PLAIN, DUMP, KEEP)

struct st_enUserStruct {
  IM_FIELDS_st_enUserStruct(IM_FIELD)
};

// ---- requests and responses -------------------------------------------------

#define IM_FIELDS_resp_getEnterpriseListByUser(F)       \
  /* the user's enterprises as the device holds them */ \
  F(std::vector<st_entpriseInfo>, vtEntpriseInfo, , PLAIN, DUMP, KEEP)

class resp_getEnterpriseListByUser : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_getEnterpriseListByUser(IM_FIELD)
      IM_RESP_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)
};

// orgID 0 is the enterprise's root.
#define IM_FIELDS_req_getVisibleOrgUsers(F)                 \
  /* set by the plug-in to the user's enterprise */         \
  F(int64, enterpriseID, , PLAIN, DUMP, KEEP)               \
  /* the organisation to browse; 0 the enterprise's root */ \
  F(int64, orgID, , PLAIN, DUMP, KEEP)

class req_getVisibleOrgUsers : public _sdkcmd_base {
 public:
  IM_FIELDS_req_getVisibleOrgUsers(IM_FIELD) IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_resp_getOrgUserAndChildNodes(F)                     \
  /* its child organisations */                                       \
  F(std::vector<st_organizationInfo>, vtOrgInfo, , PLAIN, DUMP, KEEP) \
  /* its users */                                                     \
  F(std::vector<st_entpriseUserInfo>, vtEntUser, , PLAIN, DUMP, KEEP)

class resp_getOrgUserAndChildNodes : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_getOrgUserAndChildNodes(IM_FIELD)
      IM_RESP_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)
};

#define IM_FIELDS_req_queryEnterpriseUserlist(F) \
  F(st_enterpriseUserQueryInfo, enterpriseUserQueryInfo, , PLAIN, DUMP, KEEP) /* the query */

class req_queryEnterpriseUserlist : public _sdkcmd_base {
 public:
  IM_FIELDS_req_queryEnterpriseUserlist(IM_FIELD) IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_resp_queryEnterpriseUserlist(F) \
  F(st_enUserStruct, enUserStruct, , PLAIN, DUMP, KEEP) /* the page of users found */

class resp_queryEnterpriseUserlist : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_queryEnterpriseUserlist(IM_FIELD)
      IM_RESP_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)
};

// type 0: the users of organisation orgID; 1: the user orgID; 2: the users
// named enName. entID is not used.
#define IM_FIELDS_req_qEnUS(F)                                                           \
  /* 0: the users of organisation orgID; 1: the user orgID; 2: the users named enName */ \
  F(int8, type, , PLAIN, DUMP, KEEP)                                                     \
  /* an organisation (type 0) or a user (type 1) */                                      \
  F(int64, orgID, , PLAIN, DUMP, KEEP)                                                   \
  /* not used */                                                                         \
  F(int64, entID, , PLAIN, DUMP, KEEP)                                                   \
  /* the name to look up (type 2) */                                                     \
  F(std::string, enName, , PLAIN, DUMP, KEEP)

class req_qEnUS : public _sdkcmd_base {
 public:
  IM_FIELDS_req_qEnUS(IM_FIELD) IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_resp_qEnUS(F)       \
  /* the users found on the device */ \
  F(std::vector<st_entpriseUserInfo>, vtEntUser, , PLAIN, DUMP, KEEP)

class resp_qEnUS : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_qEnUS(IM_FIELD) IM_RESP_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)
};

#define IM_FIELDS_req_getOrgInfo(F) \
  /* the organisation */            \
  F(int64, orgID, , PLAIN, DUMP, KEEP)

class req_getOrgInfo : public _sdkcmd_base {
 public:
  IM_FIELDS_req_getOrgInfo(IM_FIELD) IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_resp_getOrgInfo(F)       \
  /* its profile as the device holds it */ \
  F(st_organizationInfo, orgInfo, , PLAIN, DUMP, KEEP)

class resp_getOrgInfo : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_getOrgInfo(IM_FIELD) IM_RESP_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)
};

}  // namespace imsdkzuj

#endif

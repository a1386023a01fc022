// Enterprise value records that other families embed: the hits of an
// enterprise search (an enterprise, an organisation group, an organisation
// user, an enterprise application) and one entry of an enterprise's data
// dictionary. Plain values without a base.
#ifndef IMSDK_CMD_RECENTVALUE_H
#define IMSDK_CMD_RECENTVALUE_H

#include <string>
#include <vector>

#include "cmd/recScheme.h"

namespace imsdk {

#define IM_FIELDS_st_entpriseInfo(F)                \
  F(int64, enterpriseID, , PLAIN, DUMP, KEEP)       \
  F(std::string, fullName, , PLAIN, DUMP, KEEP)     \
  F(std::string, shortName, , PLAIN, DUMP, KEEP)    \
  F(std::string, keyWords, , PLAIN, DUMP, KEEP)     \
  F(int64, sector, , PLAIN, DUMP, KEEP)             \
  F(int64, sectorDetail, , PLAIN, DUMP, KEEP)       \
  F(int8, type, , PLAIN, DUMP, KEEP)                \
  F(int64, provinceID, , PLAIN, DUMP, KEEP)         \
  F(int64, cityID, , PLAIN, DUMP, KEEP)             \
  F(int64, areaID, , PLAIN, DUMP, KEEP)             \
  F(std::string, address, , PLAIN, DUMP, KEEP)      \
  F(std::string, postcode, , PLAIN, DUMP, KEEP)     \
  F(std::string, phone, , PLAIN, DUMP, KEEP)        \
  F(std::string, fax, , PLAIN, DUMP, KEEP)          \
  F(std::string, email, , PLAIN, DUMP, KEEP)        \
  F(std::string, homepage, , PLAIN, DUMP, KEEP)     \
  F(std::string, introduction, , PLAIN, DUMP, KEEP) \
  F(std::string, logUrl, , PLAIN, DUMP, KEEP)       \
  F(int8, status, , PLAIN, DUMP, KEEP)              \
  F(int64, creationDate, , PLAIN, DUMP, KEEP)       \
  F(int64, updatedDate, , PLAIN, DUMP, KEEP)
#define IM_POLICY_st_entpriseInfo (VAL, INIT_NONE, DUMP_OWN)

struct st_entpriseInfo {
  IM_RECORD(st_entpriseInfo)
};

#define IM_FIELDS_st_orGroupinfo(F)              \
  F(int64, groupid, , PLAIN, DUMP, KEEP)         \
  F(int32, orderid, , PLAIN, DUMP, KEEP)         \
  F(std::string, groupname, , PLAIN, DUMP, KEEP) \
  F(std::string, orgname, , PLAIN, DUMP, KEEP)
#define IM_POLICY_st_orGroupinfo (VAL, INIT_NONE, DUMP_OWN)

struct st_orGroupinfo {
  IM_RECORD(st_orGroupinfo)
};

#define IM_FIELDS_st_orgUserinfo(F)                              \
  F(int64, userid, , PLAIN, DUMP, KEEP)                          \
  F(std::string, name, , PLAIN, DUMP, KEEP)                      \
  F(std::vector<std::string>, phonenumbers, , PLAIN, DUMP, KEEP) \
  F(std::vector<std::string>, emails, , PLAIN, DUMP, KEEP)       \
  F(std::string, orgname, , PLAIN, DUMP, KEEP)
#define IM_POLICY_st_orgUserinfo (VAL, INIT_NONE, DUMP_OWN)

struct st_orgUserinfo {
  IM_RECORD(st_orgUserinfo)
};

// An enterprise application as the search returns it. Its secret and token
// are never dumped in the clear.
#define IM_FIELDS_st_entAppinfo(F)                  \
  F(std::string, appSign, , PLAIN, DUMP, KEEP)      \
  F(std::string, appName, , PLAIN, DUMP, KEEP)      \
  F(std::string, appIcon, , PLAIN, DUMP, KEEP)      \
  F(int64, appID, , PLAIN, DUMP, KEEP)              \
  F(std::string, appHomeUrl, , PLAIN, DUMP, KEEP)   \
  F(int64, entID, , PLAIN, DUMP, KEEP)              \
  F(std::string, entName, , PLAIN, DUMP, KEEP)      \
  F(rec::textMap, configItems, , PLAIN, DUMP, KEEP) \
  F(std::string, appSecret, , PLAIN, MASK, KEEP)    \
  F(std::string, appToken, , PLAIN, MASK, KEEP)     \
  F(std::string, appMenus, , PLAIN, SKIP, KEEP)     \
  F(int8, openIDEncoded, , PLAIN, SKIP, KEEP)       \
  F(std::string, subAccount, , PLAIN, SKIP, KEEP)
#define IM_POLICY_st_entAppinfo (VAL, INIT_NONE, DUMP_OWN)

struct st_entAppinfo {
  IM_RECORD(st_entAppinfo)
};

// One entry of an enterprise's data dictionary (the extended fields).
#define IM_FIELDS_st_enterpriseDictionary(F)    \
  F(int32, id, , PLAIN, DUMP, KEEP)             \
  F(int32, parentId, , PLAIN, DUMP, KEEP)       \
  F(std::string, dicValue, , PLAIN, DUMP, KEEP) \
  F(std::string, dickey, , PLAIN, DUMP, KEEP)   \
  F(std::string, extend, , PLAIN, DUMP, KEEP)
#define IM_POLICY_st_enterpriseDictionary (VAL, INIT_NONE, DUMP_NONE)

struct st_enterpriseDictionary {
  IM_RECORD(st_enterpriseDictionary)
};

}  // namespace imsdk

#endif

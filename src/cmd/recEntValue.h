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

#define IM_FIELDS_st_entpriseInfo(F)                                                          \
  F(int64, enterpriseID, , PLAIN, DUMP, KEEP)    /* the enterprise's id */                    \
  F(std::string, fullName, , PLAIN, DUMP, KEEP)  /* full name */                              \
  F(std::string, shortName, , PLAIN, DUMP, KEEP) /* short name */                             \
  F(std::string, keyWords, , PLAIN, DUMP, KEEP)  /* search keywords */                        \
  F(int64, sector, , PLAIN, DUMP, KEEP) /* the enterprise's sector (the server's code) */     \
  F(int64, sectorDetail, , PLAIN, DUMP, KEEP) /* the sector's detail (the server's code) */   \
  F(int8, type, , PLAIN, DUMP, KEEP)          /* the enterprise's type (the server's code) */ \
  F(int64, provinceID, , PLAIN, DUMP, KEEP)   /* its province (the server's code) */          \
  F(int64, cityID, , PLAIN, DUMP, KEEP)       /* its city (the server's code) */              \
  F(int64, areaID, , PLAIN, DUMP, KEEP)       /* its area (the server's code) */              \
  F(std::string, address, , PLAIN, DUMP, KEEP)      /* postal address */                      \
  F(std::string, postcode, , PLAIN, DUMP, KEEP)     /* postcode */                            \
  F(std::string, phone, , PLAIN, DUMP, KEEP)        /* telephone number */                    \
  F(std::string, fax, , PLAIN, DUMP, KEEP)          /* fax number */                          \
  F(std::string, email, , PLAIN, DUMP, KEEP)        /* e-mail address */                      \
  F(std::string, homepage, , PLAIN, DUMP, KEEP)     /* web site */                            \
  F(std::string, introduction, , PLAIN, DUMP, KEEP) /* the enterprise's introduction */       \
  F(std::string, logUrl, , PLAIN, DUMP, KEEP) /* address of the enterprise's logo image */    \
  F(int8, status, , PLAIN, DUMP, KEEP) /* the enterprise's status (the server's code) */      \
  F(int64, creationDate, , PLAIN, DUMP, KEEP) /* creation time */                             \
  F(int64, updatedDate, , PLAIN, DUMP, KEEP)  /* time of the last change */
#define IM_POLICY_st_entpriseInfo (VAL, INIT_NONE, DUMP_OWN)

struct st_entpriseInfo {
  IM_RECORD(st_entpriseInfo)
};

#define IM_FIELDS_st_orGroupinfo(F)                                                \
  F(int64, groupid, , PLAIN, DUMP, KEEP)         /* the organisation group's id */ \
  F(int32, orderid, , PLAIN, DUMP, KEEP)         /* its sort order */              \
  F(std::string, groupname, , PLAIN, DUMP, KEEP) /* its name */                    \
  F(std::string, orgname, , PLAIN, DUMP, KEEP)   /* name of the organisation it belongs to */
#define IM_POLICY_st_orGroupinfo (VAL, INIT_NONE, DUMP_OWN)

struct st_orGroupinfo {
  IM_RECORD(st_orGroupinfo)
};

#define IM_FIELDS_st_orgUserinfo(F)                              \
  /* the user's id */                                            \
  F(int64, userid, , PLAIN, DUMP, KEEP)                          \
  /* the user's name */                                          \
  F(std::string, name, , PLAIN, DUMP, KEEP)                      \
  /* the user's phone numbers */                                 \
  F(std::vector<std::string>, phonenumbers, , PLAIN, DUMP, KEEP) \
  /* the user's e-mail addresses */                              \
  F(std::vector<std::string>, emails, , PLAIN, DUMP, KEEP)       \
  /* name of the organisation the user belongs to */             \
  F(std::string, orgname, , PLAIN, DUMP, KEEP)
#define IM_POLICY_st_orgUserinfo (VAL, INIT_NONE, DUMP_OWN)

struct st_orgUserinfo {
  IM_RECORD(st_orgUserinfo)
};

// An enterprise application as the search returns it. Its secret and token
// are never dumped in the clear.
#define IM_FIELDS_st_entAppinfo(F)                                       \
  /* the application's sign (its text key) */                            \
  F(std::string, appSign, , PLAIN, DUMP, KEEP)                           \
  /* its name */                                                         \
  F(std::string, appName, , PLAIN, DUMP, KEEP)                           \
  /* address of its icon */                                              \
  F(std::string, appIcon, , PLAIN, DUMP, KEEP)                           \
  /* its id */                                                           \
  F(int64, appID, , PLAIN, DUMP, KEEP)                                   \
  /* address of its home page */                                         \
  F(std::string, appHomeUrl, , PLAIN, DUMP, KEEP)                        \
  /* the enterprise that owns it */                                      \
  F(int64, entID, , PLAIN, DUMP, KEEP)                                   \
  /* that enterprise's name */                                           \
  F(std::string, entName, , PLAIN, DUMP, KEEP)                           \
  /* its configuration items */                                          \
  F(rec::textMap, configItems, , PLAIN, DUMP, KEEP)                      \
  /* its secret, as the server gives it */                               \
  F(std::string, appSecret, , PLAIN, MASK, KEEP)                         \
  /* its token, as the server gives it */                                \
  F(std::string, appToken, , PLAIN, MASK, KEEP)                          \
  /* its menus, as the server gives them */                              \
  F(std::string, appMenus, , PLAIN, SKIP, KEEP)                          \
  /* whether the user ids it receives are encoded (the server's code) */ \
  F(int8, openIDEncoded, , PLAIN, SKIP, KEEP)                            \
  /* its sub-account */                                                  \
  F(std::string, subAccount, , PLAIN, SKIP, KEEP)
#define IM_POLICY_st_entAppinfo (VAL, INIT_NONE, DUMP_OWN)

struct st_entAppinfo {
  IM_RECORD(st_entAppinfo)
};

// One entry of an enterprise's data dictionary (the extended fields).
#define IM_FIELDS_st_enterpriseDictionary(F)                                 \
  F(int32, id, , PLAIN, DUMP, KEEP)             /* the entry's id */         \
  F(int32, parentId, , PLAIN, DUMP, KEEP)       /* id of the parent entry */ \
  F(std::string, dicValue, , PLAIN, DUMP, KEEP) /* the entry's value */      \
  F(std::string, dickey, , PLAIN, DUMP, KEEP)   /* the entry's key */        \
  F(std::string, extend, , PLAIN, DUMP, KEEP)   /* extended properties */
#define IM_POLICY_st_enterpriseDictionary (VAL, INIT_NONE, DUMP_NONE)

struct st_enterpriseDictionary {
  IM_RECORD(st_enterpriseDictionary)
};

}  // namespace imsdk

#endif

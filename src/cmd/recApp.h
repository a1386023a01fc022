// Application and emoticon records: an application's details, the
// application market and the user's installed applications, emoticons and
// emoticon packages, and the two payloads of internal commands that fetch a
// group's members and start an enterprise's organisation data.
#ifndef IMSDK_CMD_RECAPP_H
#define IMSDK_CMD_RECAPP_H

#include <string>
#include <type_traits>
#include <vector>

#include "cmd/recBase.h"

namespace imsdk {

// ---- value records --------------------------------------------------------

// One application in detail; its configuration is two parallel lists (keys
// ascending). The secret and token are never dumped in the clear.
#define IM_FIELDS_st_tinyAppInfo(F)                                                        \
  /* the application's sign */                                                             \
  F(std::string, appSign, , PLAIN, DUMP, KEEP)                                             \
  /* its name, in the language the engine is set to when the server gives names in several \
     languages */                                                                          \
  F(std::string, appName, , PLAIN, DUMP, KEEP)                                             \
  /* address of its icon */                                                                \
  F(std::string, appIcon, , PLAIN, DUMP, KEEP)                                             \
  /* its id */                                                                             \
  F(int64, appID, , PLAIN, DUMP, KEEP)                                                     \
  /* address of its home page */                                                           \
  F(std::string, homeUrl, , PLAIN, DUMP, KEEP)                                             \
  /* the enterprise that owns it */                                                        \
  F(int64, entID, , PLAIN, DUMP, KEEP)                                                     \
  /* that enterprise's name */                                                             \
  F(std::string, entName, , PLAIN, DUMP, KEEP)                                             \
  /* the keys of its configuration, in ascending order */                                  \
  F(std::vector<std::string>, configKey, , PLAIN, DUMP, RESET)                             \
  /* the value of each key, at the same position */                                        \
  F(std::vector<std::string>, configVal, , PLAIN, DUMP, RESET)                             \
  /* its secret, as the server gives it */                                                 \
  F(std::string, appSecret, , PLAIN, MASK, KEEP)                                           \
  /* its token, as the server gives it */                                                  \
  F(std::string, appToken, , PLAIN, MASK, KEEP)                                            \
  /* its menus */                                                                          \
  F(std::string, appMenus, , PLAIN, SKIP, KEEP)                                            \
  /* whether the user ids it receives are encoded (the server's code) */                   \
  F(int8, openIDEncoded, , PLAIN, SKIP, KEEP)                                              \
  /* its sub-account */                                                                    \
  F(std::string, subAccount, , PLAIN, SKIP, KEEP)
#define IM_POLICY_st_tinyAppInfo (VAL, INIT_NONE, DUMP_OWN)

struct st_tinyAppInfo {
  IM_RECORD(st_tinyAppInfo)
};

// One application of the market.
#define IM_FIELDS_st_smallMarketAppInfo(F)                                     \
  /* the application's id */                                                   \
  F(int64, appID, , PLAIN, DUMP, KEEP)                                         \
  /* the enterprise that offers it */                                          \
  F(int64, entID, , PLAIN, DUMP, KEEP)                                         \
  /* its owner */                                                              \
  F(int64, ownerId, , PLAIN, DUMP, KEEP)                                       \
  /* its status (the server's code) */                                         \
  F(int8, status, , PLAIN, DUMP, KEEP)                                         \
  /* its kind (the server's code) */                                           \
  F(int8, appType, , PLAIN, DUMP, KEEP)                                        \
  /* whether it is installed by default (the server's code) */                 \
  F(int8, defaultInstall, , PLAIN, DUMP, KEEP)                                 \
  /* whether it shows among the user's own applications (the server's code) */ \
  F(int8, showInMy, , PLAIN, DUMP, KEEP)                                       \
  /* its sign */                                                               \
  F(std::string, appSign, , PLAIN, DUMP, KEEP)                                 \
  /* its name */                                                               \
  F(std::string, appName, , PLAIN, DUMP, KEEP)                                 \
  /* address of its icon */                                                    \
  F(std::string, appIcon, , PLAIN, DUMP, KEEP)                                 \
  /* description of what it does */                                            \
  F(std::string, appFunctintroduce, , PLAIN, DUMP, KEEP)                       \
  /* its version */                                                            \
  F(std::string, version, , PLAIN, DUMP, KEEP)                                 \
  /* address of its main page */                                               \
  F(std::string, mainUrl, , PLAIN, DUMP, KEEP)                                 \
  /* address of its administration page */                                     \
  F(std::string, adminUrl, , PLAIN, DUMP, KEEP)                                \
  /* address of the user's page */                                             \
  F(std::string, myUrl, , PLAIN, DUMP, KEEP)                                   \
  /* name of its installable package */                                        \
  F(std::string, packageName, , PLAIN, DUMP, KEEP)                             \
  /* where the package is downloaded */                                        \
  F(std::string, downloadUrl, , PLAIN, DUMP, KEEP)                             \
  /* the address scheme that opens it */                                       \
  F(std::string, urlScheme, , PLAIN, DUMP, KEEP)                               \
  /* its quick-access address */                                               \
  F(std::string, quickUrl, , PLAIN, DUMP, KEEP)                                \
  /* extended properties */                                                    \
  F(std::string, extend, , PLAIN, DUMP, KEEP)                                  \
  /* name of the activity that starts it on the device */                      \
  F(std::string, activityName, , PLAIN, DUMP, KEEP)
#define IM_POLICY_st_smallMarketAppInfo (VAL, INIT_NONE, DUMP_NONE)

struct st_smallMarketAppInfo {
  IM_RECORD(st_smallMarketAppInfo)
};

// One page of market applications.
#define IM_FIELDS_st_smallMarketAppPage(F) \
  /* the page's number */                  \
  F(int32, pageNum, , PLAIN, DUMP, KEEP)   \
  /* applications per page */              \
  F(int32, pageSize, , PLAIN, DUMP, KEEP)  \
  /* number of applications found */       \
  F(int32, count, , PLAIN, DUMP, KEEP)     \
  /* number of pages */                    \
  F(int32, totalPage, , PLAIN, DUMP, KEEP) \
  /* the applications of this page */      \
  F(std::vector<st_smallMarketAppInfo>, appInfoList, , PLAIN, DUMP, RESET)
#define IM_POLICY_st_smallMarketAppPage (VAL, INIT_NONE, DUMP_NONE)

struct st_smallMarketAppPage {
  IM_RECORD(st_smallMarketAppPage)
};

// One emoticon, identified by its MD5 code.
#define IM_FIELDS_st_emoticon(F)                    \
  /* the MD5 code that identifies the emoticon */   \
  F(std::string, mdCode, , PLAIN, DUMP, KEEP)       \
  /* its description */                             \
  F(std::string, description, , PLAIN, DUMP, KEEP)  \
  /* its owner */                                   \
  F(int64, userID, , PLAIN, DUMP, KEEP)             \
  /* creation time */                               \
  F(int64, createTime, , PLAIN, DUMP, KEEP)         \
  /* address of the image */                        \
  F(std::string, mainUrl, , PLAIN, DUMP, KEEP)      \
  /* its property (the server's code) */            \
  F(int8, property, , PLAIN, DUMP, KEEP)            \
  /* its status (the server's code) */              \
  F(int8, emoStatus, , PLAIN, DUMP, KEEP)           \
  /* the code of the package it belongs to */       \
  F(std::string, packageCode, , PLAIN, DUMP, KEEP)  \
  /* its type (the server's code) */                \
  F(int8, type, , PLAIN, DUMP, KEEP)                \
  /* its category (the server's code) */            \
  F(int8, category, , PLAIN, DUMP, KEEP)            \
  /* its label */                                   \
  F(std::string, label, , PLAIN, DUMP, KEEP)        \
  /* address of its thumbnail */                    \
  F(std::string, thumbnailUrl, , PLAIN, DUMP, KEEP) \
  /* the text it stands for */                      \
  F(std::string, meaning, , PLAIN, DUMP, KEEP)
#define IM_POLICY_st_emoticon (VAL, INIT_NONE, DUMP_NONE)

struct st_emoticon {
  IM_RECORD(st_emoticon)
};

// One emoticon package; its first seven fields mirror st_emoticon's.
#define IM_FIELDS_st_emoticonPackage(F)                                                       \
  F(std::string, mdCode, , PLAIN, DUMP, KEEP)      /* the code that identifies the package */ \
  F(std::string, description, , PLAIN, DUMP, KEEP) /* its description */                      \
  F(int64, userID, , PLAIN, DUMP, KEEP)            /* its owner */                            \
  F(int64, createTime, , PLAIN, DUMP, KEEP)        /* creation time */                        \
  F(std::string, mainUrl, , PLAIN, DUMP, KEEP)     /* its main address */                     \
  F(int8, property, , PLAIN, DUMP, KEEP)           /* its property (the server's code) */     \
  F(int8, packStatus, , PLAIN, DUMP, KEEP)         /* its status (the server's code) */       \
  F(std::string, name, , PLAIN, DUMP, KEEP)        /* its name */                             \
  F(std::string, bannerUrl, , PLAIN, DUMP, KEEP)   /* address of its banner image */          \
  F(int8, type, , PLAIN, DUMP, KEEP)               /* its type (the server's code) */         \
  F(int8, category, , PLAIN, DUMP, KEEP)           /* its category (the server's code) */     \
  F(std::string, label, , PLAIN, DUMP, KEEP)       /* its label */                            \
  F(std::string, iconUrl, , PLAIN, DUMP, KEEP)     /* address of its icon */                  \
  F(std::string, coverUrl, , PLAIN, DUMP, KEEP)    /* address of its cover image */           \
  F(std::string, instruction, , PLAIN, DUMP, KEEP) /* its instructions */
#define IM_POLICY_st_emoticonPackage (VAL, INIT_NONE, DUMP_NONE)

struct st_emoticonPackage {
  IM_RECORD(st_emoticonPackage)
};

// Payload of inner_cmd_getGroupmember: fetch a group's members. With
// sendtoReponse the host gets a member-list response whose localID is
// append; without it the list is fetched unconditionally and nothing is
// sent.
#define IM_FIELDS_st_double64(F)                                \
  /* the group */                                               \
  F(int64, targetID, , PLAIN, DUMP, KEEP)                       \
  /* whether the host gets a member-list response afterwards */ \
  F(bool, sendtoReponse, true, PLAIN, DUMP, KEEP)               \
  /* the localID of that response */                            \
  F(int64, append, , PLAIN, DUMP, KEEP)
#define IM_POLICY_st_double64 (VAL, INIT_NONE, DUMP_NONE)

struct st_double64 {
  IM_RECORD(st_double64)
};

// Payload of inner_cmd_initEntOrg, taken by the enterprise plug-in: its
// layout is part of the plug-in contract.
#define IM_FIELDS_st_entIDwTS(F)                                                       \
  /* the first enterprise of the enterprise timestamps that the server returned in the \
     synchronisation; 0 when there is none */                                          \
  F(int64, entID, , PLAIN, DUMP, KEEP)                                                 \
  /* the white-list timestamp that the server returned in the synchronisation */       \
  F(int64, whiteListTS, , PLAIN, DUMP, KEEP)
#define IM_POLICY_st_entIDwTS (VAL, INIT_NONE, DUMP_NONE)

struct st_entIDwTS {
  IM_RECORD(st_entIDwTS)
};

// Both payloads travel as bytes copied into a channel message.
static_assert(std::is_trivially_copyable<st_double64>::value,
              "st_double64 is copied as bytes");
static_assert(std::is_trivially_copyable<st_entIDwTS>::value &&
                  std::is_standard_layout<st_entIDwTS>::value,
              "st_entIDwTS is copied as bytes to the plug-ins");

// ---- requests and responses -----------------------------------------------

// appName is sent only while its flag is raised.
#define IM_FIELDS_req_queryMarketApplication(F)               \
  /* the page asked for */                                    \
  F(int32, pageNum, , PLAIN, DUMP, KEEP)                      \
  /* applications per page */                                 \
  F(int32, pageSize, , PLAIN, DUMP, KEEP)                     \
  /* the kind of device asking (the server's code) */         \
  F(int32, deviceType, , PLAIN, DUMP, KEEP)                   \
  /* the user asking */                                       \
  F(int64, userID, , PLAIN, DUMP, KEEP)                       \
  /* name to search for; sent only when its flag is raised */ \
  F(std::string, appName, , FLAG, DUMP, KEEP)
#define IM_POLICY_req_queryMarketApplication (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_queryMarketApplication : public _sdkcmd_base {
 public:
  IM_RECORD(req_queryMarketApplication)
};

// Reset: base fields and the page's applications; the page numbers stay.
#define IM_FIELDS_resp_queryMarketApplication(F) \
  F(st_smallMarketAppPage, marketApp, , PLAIN, DUMP, KEEP) /* the page found */
#define IM_POLICY_resp_queryMarketApplication \
  (RESP, INIT_CUSTOM, DUMP_BASE, SIZE_OWN, COPY_FULL)

class resp_queryMarketApplication : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_queryMarketApplication)
};

#define IM_FIELDS_req_addOrDeleteApplication(F)                                \
  F(int8, type, , PLAIN, DUMP, KEEP)   /* add or remove (the server's code) */ \
  F(int64, appID, , PLAIN, DUMP, KEEP) /* the application */
#define IM_POLICY_req_addOrDeleteApplication (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_addOrDeleteApplication : public _sdkcmd_base {
 public:
  IM_RECORD(req_addOrDeleteApplication)
};

#define IM_FIELDS_req_getInstalledApplication(F)      \
  /* the kind of device asking (the server's code) */ \
  F(int32, deviceType, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_getInstalledApplication (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_getInstalledApplication : public _sdkcmd_base {
 public:
  IM_RECORD(req_getInstalledApplication)
};

#define IM_FIELDS_resp_getInstalledApplication(F) \
  /* the installed applications */                \
  F(std::vector<st_smallMarketAppInfo>, appInfoList, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_getInstalledApplication (RESP, INIT_OWN, DUMP_BASE, SIZE_OWN, COPY_FULL)

class resp_getInstalledApplication : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getInstalledApplication)
};

#define IM_FIELDS_req_getAppinfo(F) \
  F(int64, appID, , PLAIN, DUMP, KEEP) /* the application asked about */
#define IM_POLICY_req_getAppinfo (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_getAppinfo : public _sdkcmd_base {
 public:
  IM_RECORD(req_getAppinfo)
};

// Reset: base fields and the configuration lists; the other values of
// info stay until the handler overwrites them.
#define IM_FIELDS_resp_getAppInfo(F) \
  F(st_tinyAppInfo, info, , PLAIN, DUMP, KEEP) /* the application */
#define IM_POLICY_resp_getAppInfo (RESP, INIT_CUSTOM, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_getAppInfo : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getAppInfo)
};

// md5Code is sent only while its flag is raised.
#define IM_FIELDS_req_queryEmoticon(F)                                           \
  /* what to query (the server's code) */                                        \
  F(int8, type, , PLAIN, DUMP, KEEP)                                             \
  /* the emoticon or package code to query; sent only when its flag is raised */ \
  F(std::string, md5Code, , FLAG, DUMP, KEEP)
#define IM_POLICY_req_queryEmoticon (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_queryEmoticon : public _sdkcmd_base {
 public:
  IM_RECORD(req_queryEmoticon)
};

#define IM_FIELDS_resp_queryEmoticon(F) \
  F(std::vector<st_emoticon>, emotlist, , PLAIN, DUMP, RESET) /* the emoticons found */
#define IM_POLICY_resp_queryEmoticon (RESP, INIT_OWN, DUMP_BASE, SIZE_OWN, COPY_FULL)

class resp_queryEmoticon : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_queryEmoticon)
};

#define IM_FIELDS_req_singleQueryEmoticonPackage(F) \
  F(std::string, md5Code, , PLAIN, DUMP, KEEP) /* the code of the package asked about */
#define IM_POLICY_req_singleQueryEmoticonPackage (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_singleQueryEmoticonPackage : public _sdkcmd_base {
 public:
  IM_RECORD(req_singleQueryEmoticonPackage)
};

#define IM_FIELDS_resp_singleQueryEmoticonPackage(F) \
  F(st_emoticonPackage, emotPackage, , PLAIN, DUMP, KEEP) /* the package */
#define IM_POLICY_resp_singleQueryEmoticonPackage \
  (RESP, INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)

class resp_singleQueryEmoticonPackage : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_singleQueryEmoticonPackage)
};

#define IM_FIELDS_req_pageQueryEmoticon(F)                         \
  F(int32, pageNum, , PLAIN, DUMP, KEEP)  /* the page asked for */ \
  F(int32, pageSize, , PLAIN, DUMP, KEEP) /* packages per page */
#define IM_POLICY_req_pageQueryEmoticon (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_pageQueryEmoticon : public _sdkcmd_base {
 public:
  IM_RECORD(req_pageQueryEmoticon)
};

// pageSize is 16 bits here, 32 in the request.
#define IM_FIELDS_resp_pageQueryEmoticon(F)                      \
  /* the page's number */                                        \
  F(int32, pageNum, , PLAIN, DUMP, KEEP)                         \
  /* packages per page (16 bits here, 32 bits in the request) */ \
  F(int16, pageSize, , PLAIN, DUMP, KEEP)                        \
  /* number of pages */                                          \
  F(int64, totalPage, , PLAIN, DUMP, KEEP)                       \
  /* number of packages */                                       \
  F(int64, totalItems, , PLAIN, DUMP, KEEP)                      \
  /* the packages of this page */                                \
  F(std::vector<st_emoticonPackage>, emotItem, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_pageQueryEmoticon (RESP, INIT_OWN, DUMP_BASE, SIZE_OWN, COPY_FULL)

class resp_pageQueryEmoticon : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_pageQueryEmoticon)
};

#define IM_FIELDS_req_addOrDeleteCustomEmoticon(F)                                  \
  F(int8, type, , PLAIN, DUMP, KEEP)        /* add or remove (the server's code) */ \
  F(st_emoticon, emot, , PLAIN, DUMP, KEEP) /* the emoticon */
#define IM_POLICY_req_addOrDeleteCustomEmoticon (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_addOrDeleteCustomEmoticon : public _sdkcmd_base {
 public:
  IM_RECORD(req_addOrDeleteCustomEmoticon)
};

#define IM_FIELDS_resp_addOrDeleteCustomEmoticon(F)                     \
  /* the server's result code of the operation */                       \
  F(int32, resultCode, , PLAIN, DUMP, KEEP)                             \
  /* the server's message */                                            \
  F(std::string, resultMessage, , PLAIN, DUMP, KEEP)                    \
  /* the items the operation succeeded for, as the server lists them */ \
  F(std::vector<std::string>, successList, , PLAIN, DUMP, RESET)        \
  /* the items it failed for, as the server lists them */               \
  F(std::vector<std::string>, failList, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_addOrDeleteCustomEmoticon \
  (RESP, INIT_OWN, DUMP_BASE, SIZE_OWN, COPY_FULL)

class resp_addOrDeleteCustomEmoticon : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_addOrDeleteCustomEmoticon)
};

}  // namespace imsdk

#endif

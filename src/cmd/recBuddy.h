// Buddy, contact and search records: buddy summaries and full buddies,
// recent conversations, phone-book uploads and recommendations, positions
// for face-to-face joining, point-to-point users, and the requests and
// responses of the buddy, presence, recent-contact, black/white-list and
// search commands with their pushed events.
#ifndef IMSDK_CMD_RECBUDDY_H
#define IMSDK_CMD_RECBUDDY_H

#include <string>
#include <vector>

#include "cmd/recBase.h"
#include "cmd/recEntValue.h"
#include "cmd/recGroupValue.h"
#include "cmd/recUser.h"

namespace imsdk {

// Conversations per page of a paged recent-contact list.
enum { MAX_RECONTACT_PAGE_CNT = 30 };

// ---- value records --------------------------------------------------------

// The buddy summary. Its dump starts with sex and flag, then userid, and
// leaves out status and srvName.
#define IM_FIELDS_st_tinyBuddyBean(F)          \
  F(int64, userid, , PLAIN, DUMP, KEEP)        \
  F(int8, sex, , SETTER, DUMP, KEEP)           \
  F(int32, flag, , SETTER, DUMP, KEEP)         \
  F(std::string, name, , SETTER, DUMP, KEEP)   \
  F(std::string, avatar, , SETTER, DUMP, KEEP) \
  F(std::string, remark, , SETTER, DUMP, KEEP) \
  F(std::string, sign, , SETTER, DUMP, KEEP)   \
  F(std::string, pinyin, , SETTER, DUMP, KEEP) \
  F(std::string, status, , SETTER, SKIP, KEEP) \
  F(std::string, srvName, , FLAG, SKIP, KEEP)
#define IM_POLICY_st_tinyBuddyBean (VAL, INIT_OWN, DUMP_CUSTOM)

struct st_tinyBuddyBean {
  IM_RECORD(st_tinyBuddyBean)
};

// The full record of one buddy (page -1: a looked-up user who is no buddy).
#define IM_FIELDS_st_buddyBean(F)                    \
  F(int32, page, , PLAIN, DUMP, KEEP)                \
  F(int32, isstar, , PLAIN, DUMP, KEEP)              \
  F(std::string, remark, , PLAIN, DUMP, KEEP)        \
  F(std::string, remarkPy, , PLAIN, DUMP, KEEP)      \
  F(std::string, chatImage, , PLAIN, DUMP, KEEP)     \
  F(std::string, srvName, , PLAIN, DUMP, KEEP)       \
  F(std::string, privateMsgPwd, , PLAIN, MASK, KEEP) \
  F(st_tinyUserBean, info, , PLAIN, DUMP, KEEP)
#define IM_POLICY_st_buddyBean (VAL, INIT_NONE, DUMP_OWN)

struct st_buddyBean {
  IM_RECORD(st_buddyBean)
  // page, info, isstar, remark, remarkPy and chatImage equal; srvName and
  // privateMsgPwd take no part (a buddy differing only there is unchanged).
  bool operator==(const st_buddyBean& o) const;
  bool operator!=(const st_buddyBean& o) const { return !(*this == o); }
};

// One recent conversation; msgProp is never dumped. The older core's
// record ends with msgProp.
#define IM_FIELDS_st_reContact(F)                             \
  F(int64, targetID, , PLAIN, DUMP, KEEP)                     \
  F(int64, lastMsgid, , PLAIN, DUMP, KEEP)                    \
  F(int64, time, , PLAIN, DUMP, KEEP)                         \
  F(int8, type, , PLAIN, DUMP, KEEP)                          \
  F(int8, status, , PLAIN, DUMP, KEEP)                        \
  F(int16, msgType, , PLAIN, DUMP, KEEP)                      \
  F(int32, activeType, , PLAIN, DUMP, KEEP)                   \
  F(int16, unreadCnt, , PLAIN, DUMP, KEEP)                    \
  F(std::string, avatar, , PLAIN, DUMP, KEEP)                 \
  F(std::string, nickName, , PLAIN, DUMP, KEEP)               \
  F(std::string, lastMsg, , PLAIN, DUMP, KEEP)                \
  F(std::string, whereFrom, , PLAIN, DUMP, KEEP)              \
  F(std::string, msgProp, , PLAIN, SKIP, KEEP)                \
  IM_NEWER_ROW(F(std::string, sourceID, , PLAIN, DUMP, KEEP)) \
  IM_NEWER_ROW(F(int64, lastAtMsgID, , PLAIN, DUMP, KEEP))
#define IM_POLICY_st_reContact (VAL, INIT_NONE, DUMP_OWN)

struct st_reContact {
  IM_RECORD(st_reContact)
};

// One uploaded phone-book entry.
#define IM_FIELDS_st_contactBean(F)               \
  F(std::string, contactNum, , PLAIN, DUMP, KEEP) \
  F(std::string, name, , PLAIN, DUMP, KEEP)       \
  F(int8, source, , PLAIN, DUMP, KEEP)
#define IM_POLICY_st_contactBean (VAL, INIT_NONE, DUMP_NONE)

struct st_contactBean {
  IM_RECORD(st_contactBean)
};

// The server's answer for one uploaded entry.
#define IM_FIELDS_st_recommendContact(F)              \
  F(st_contactBean, contact, , PLAIN, DUMP, KEEP)     \
  F(st_smallUserBean, sub, , PLAIN, DUMP, KEEP)       \
  F(st_smallUserBean, recommend, , PLAIN, DUMP, KEEP) \
  F(int8, isBuddy, , PLAIN, DUMP, KEEP)
#define IM_POLICY_st_recommendContact (VAL, INIT_NONE, DUMP_NONE)

struct st_recommendContact {
  IM_RECORD(st_recommendContact)
};

// A position and room password for face-to-face joining; passwd is sent
// only while its flag is raised.
#define IM_FIELDS_st_faceToFaceBean(F)       \
  F(int64, uid, , PLAIN, DUMP, KEEP)         \
  F(double, longitude, , PLAIN, DUMP, KEEP)  \
  F(double, latitude, , PLAIN, DUMP, KEEP)   \
  F(std::string, passwd, , FLAG, MASK, KEEP) \
  F(int8, operation, , PLAIN, DUMP, KEEP)
#define IM_POLICY_st_faceToFaceBean (VAL, INIT_OWN, DUMP_NONE)

struct st_faceToFaceBean {
  IM_RECORD(st_faceToFaceBean)
};

// One user reachable point to point.
#define IM_FIELDS_st_p2pUser(F)         \
  F(int64, userid, , PLAIN, DUMP, KEEP) \
  F(int8, flag, , PLAIN, DUMP, KEEP)
#define IM_POLICY_st_p2pUser (VAL, INIT_NONE, DUMP_NONE)

struct st_p2pUser {
  IM_RECORD(st_p2pUser)
};

// ---- requests and responses -----------------------------------------------

// flag: 5 whole list, 6 added, 8 changed, 16 removed.
#define IM_FIELDS_resp_buddyList(F)   \
  F(int32, flag, , PLAIN, DUMP, KEEP) \
  F(std::vector<st_tinyBuddyBean>, tub, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_buddyList (RESP, INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_buddyList : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_buddyList)
};

#define IM_FIELDS_req_getBuddyOnline(F) F(std::vector<int64>, member, , PLAIN, DUMP, RESET)
#define IM_POLICY_req_getBuddyOnline (REQ, INIT_OWN, DUMP_OWN, SIZE_OWN)

class req_getBuddyOnline : public _sdkcmd_base {
 public:
  IM_RECORD(req_getBuddyOnline)
};

#define IM_FIELDS_resp_getBuddyOnlineResult(F) \
  F(std::string, what, , PLAIN, DUMP, KEEP)    \
  F(std::vector<st_onlineState>, obs, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_getBuddyOnlineResult (RESP, INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_getBuddyOnlineResult : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getBuddyOnlineResult)
};

#define IM_FIELDS_req_addBuddyRequest(F)                        \
  F(int8, requestType, , PLAIN, DUMP, KEEP)                     \
  F(int64, userID, , PLAIN, DUMP, KEEP)                         \
  F(std::vector<std::string>, verifyInfo, , PLAIN, DUMP, RESET) \
  F(std::string, remark, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_addBuddyRequest (REQ, INIT_OWN, DUMP_OWN, SIZE_OWN)

class req_addBuddyRequest : public _sdkcmd_base {
 public:
  IM_RECORD(req_addBuddyRequest)
};

#define IM_FIELDS_req_addBuddyResponse(F)           \
  F(int64, userID, , PLAIN, DUMP, KEEP)             \
  F(std::string, refuseReason, , PLAIN, DUMP, KEEP) \
  F(std::string, remark, , PLAIN, DUMP, KEEP)       \
  F(int8, isAgree, , PLAIN, DUMP, KEEP)             \
  F(int64, reqVerifyboxID, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_addBuddyResponse (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_addBuddyResponse : public _sdkcmd_base {
 public:
  IM_RECORD(req_addBuddyResponse)
};

// type: low four bits what to search; 1 in the high four bits searches the
// local store.
#define IM_FIELDS_req_simpleSearch(F) \
  F(int8, type, , PLAIN, DUMP, KEEP)  \
  F(int8, area, , PLAIN, DUMP, KEEP)  \
  F(std::string, keyword, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_simpleSearch (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_simpleSearch : public _sdkcmd_base {
 public:
  IM_RECORD(req_simpleSearch)
};

#define IM_FIELDS_resp_SearchResult(F)                            \
  F(int8, type, , PLAIN, DUMP, KEEP)                              \
  F(std::string, what, , PLAIN, DUMP, KEEP)                       \
  F(std::vector<st_smallUserBean>, vtub, , PLAIN, DUMP, RESET)    \
  F(std::vector<st_groupBean>, vtgroup, , PLAIN, DUMP, RESET)     \
  F(std::vector<st_entpriseInfo>, vtent, , PLAIN, DUMP, RESET)    \
  F(std::vector<st_orGroupinfo>, vtOrgroup, , PLAIN, DUMP, RESET) \
  F(std::vector<st_orgUserinfo>, vtorgUser, , PLAIN, DUMP, RESET) \
  F(std::vector<st_entAppinfo>, vtEntApp, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_SearchResult (RESP, INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_SearchResult : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_SearchResult)
};

// flag: 5 whole list, 1 first page, 2 following page, 4 last page, 8 one
// changed conversation.
#define IM_FIELDS_resp_reContactList(F) \
  F(int8, flag, , PLAIN, DUMP, KEEP)    \
  F(std::vector<st_reContact>, _vt, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_reContactList (RESP, INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_reContactList : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_reContactList)
};

// Pushed presence change.
#define IM_FIELDS_resp_present(F)          \
  F(int64, userID, , PLAIN, DUMP, KEEP)    \
  F(int8, deviceType, , PLAIN, DUMP, KEEP) \
  F(int8, flag, , PLAIN, DUMP, KEEP)       \
  F(std::string, deviceInfo, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_present (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_present : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_present)
};

// Pushed buddy change; the raised flags of tub mark what the push carried.
#define IM_FIELDS_resp_operBuddy(F)       \
  F(int8, operType, , PLAIN, DUMP, RESET) \
  F(st_tinyBuddyBean, tub, , PLAIN, DUMP, INIT)
#define IM_POLICY_resp_operBuddy (RESP, INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_operBuddy : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_operBuddy)
};

#define IM_FIELDS_req_getBuddyInfo(F) \
  F(int8, flag, , PLAIN, DUMP, KEEP)  \
  F(int64, userID, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_getBuddyInfo (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_getBuddyInfo : public _sdkcmd_base {
 public:
  IM_RECORD(req_getBuddyInfo)
};

// Its reset empties the phone and e-mail lists of the embedded profile.
#define IM_FIELDS_resp_getBuddyInfo(F) F(st_buddyBean, info, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_getBuddyInfo (RESP, INIT_CUSTOM, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_getBuddyInfo : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getBuddyInfo)
};

#define IM_FIELDS_req_getBuddyVerifyType(F) F(int64, userid, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_getBuddyVerifyType (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_getBuddyVerifyType : public _sdkcmd_base {
 public:
  IM_RECORD(req_getBuddyVerifyType)
};

#define IM_FIELDS_resp_getBuddyVerifyType(F) \
  F(int64, userid, , PLAIN, DUMP, KEEP)      \
  F(int8, type, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_getBuddyVerifyType (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_getBuddyVerifyType : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getBuddyVerifyType)
};

#define IM_FIELDS_req_delReContact(F) F(int64, targetID, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_delReContact (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_delReContact : public _sdkcmd_base {
 public:
  IM_RECORD(req_delReContact)
};

#define IM_FIELDS_req_postContact(F)                                \
  F(std::vector<st_contactBean>, postContact, , PLAIN, DUMP, RESET) \
  F(int8, flag, 1, PLAIN, DUMP, KEEP)
#define IM_POLICY_req_postContact (REQ, INIT_OWN, DUMP_BASE, SIZE_OWN)

class req_postContact : public _sdkcmd_base {
 public:
  IM_RECORD(req_postContact)
};

#define IM_FIELDS_resp_postContactResult(F) \
  F(std::vector<st_recommendContact>, recommends, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_postContactResult (RESP, INIT_OWN, DUMP_BASE, SIZE_OWN, COPY_FULL)

class resp_postContactResult : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_postContactResult)
};

#define IM_FIELDS_req_addToBWlist(F)                   \
  F(int8, type, 1, PLAIN, DUMP, KEEP)                  \
  F(std::vector<int64>, memList, , PLAIN, DUMP, RESET) \
  F(int64, enterpriseId, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_addToBWlist (REQ, INIT_OWN, DUMP_OWN, SIZE_OWN)

class req_addToBWlist : public _sdkcmd_base {
 public:
  IM_RECORD(req_addToBWlist)
};

#define IM_FIELDS_req_removeFromBWlist(F)              \
  F(int8, type, 1, PLAIN, DUMP, KEEP)                  \
  F(std::vector<int64>, memList, , PLAIN, DUMP, RESET) \
  F(int64, enterpriseId, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_removeFromBWlist (REQ, INIT_OWN, DUMP_OWN, SIZE_OWN)

class req_removeFromBWlist : public _sdkcmd_base {
 public:
  IM_RECORD(req_removeFromBWlist)
};

#define IM_FIELDS_req_getBWlist(F)    \
  F(int8, type, 1, PLAIN, DUMP, KEEP) \
  F(int64, enterpriseId, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_getBWlist (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_getBWlist : public _sdkcmd_base {
 public:
  IM_RECORD(req_getBWlist)
};

#define IM_FIELDS_resp_getBWlist(F) F(std::vector<int64>, memList, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_getBWlist (RESP, INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_getBWlist : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getBWlist)
};

// Pushed list of point-to-point users; its reset clears the base too.
#define IM_FIELDS_resp_getP2pUser(F) F(std::vector<st_p2pUser>, users, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_getP2pUser (RESP, INIT_OWNBASE, DUMP_BASE, SIZE_OWN, COPY_FULL)

class resp_getP2pUser : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getP2pUser)
};

#define IM_FIELDS_resp_P2pUserStatusChg(F) \
  F(int64, userID, , PLAIN, DUMP, KEEP)    \
  F(int8, device, , PLAIN, DUMP, KEEP)     \
  F(int8, status, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_P2pUserStatusChg (RESP, INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)

class resp_P2pUserStatusChg : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_P2pUserStatusChg)
};

}  // namespace imsdk

#endif

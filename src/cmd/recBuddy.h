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
#define IM_FIELDS_st_tinyBuddyBean(F)                                                     \
  /* the buddy's user id (no flag) */                                                     \
  F(int64, userid, , PLAIN, DUMP, KEEP)                                                   \
  /* the buddy's sex code */                                                              \
  F(int8, sex, , SETTER, DUMP, KEEP)                                                      \
  /* buddy marks; bit 0 is set for a starred buddy */                                     \
  F(int32, flag, , SETTER, DUMP, KEEP)                                                    \
  /* the buddy's name */                                                                  \
  F(std::string, name, , SETTER, DUMP, KEEP)                                              \
  /* file name of the buddy's avatar image: the part of its address after the last "/" */ \
  F(std::string, avatar, , SETTER, DUMP, KEEP)                                            \
  /* this user's remark (alias) for the buddy */                                          \
  F(std::string, remark, , SETTER, DUMP, KEEP)                                            \
  /* the buddy's signature text */                                                        \
  F(std::string, sign, , SETTER, DUMP, KEEP)                                              \
  /* pinyin key for name matching: that of the remark when the remark has one, else that  \
     of the name */                                                                       \
  F(std::string, pinyin, , SETTER, DUMP, KEEP)                                            \
  /* in a buddy-change event, the buddy's new status number written as decimal text */    \
  F(std::string, status, , SETTER, SKIP, KEEP)                                            \
  /* name of the server that the buddy belongs to; filled only for a buddy of another     \
     enterprise while interworking with other servers is on */                            \
  F(std::string, srvName, , FLAG, SKIP, KEEP)
#define IM_POLICY_st_tinyBuddyBean (VAL, INIT_OWN, DUMP_CUSTOM)

struct st_tinyBuddyBean {
  IM_RECORD(st_tinyBuddyBean)
};

// The full record of one buddy (page -1: a looked-up user who is no buddy).
#define IM_FIELDS_st_buddyBean(F)                                                       \
  /* the page of the server's buddy list that holds the buddy; -1 in a record looked up \
     for a user who is not a buddy */                                                   \
  F(int32, page, , PLAIN, DUMP, KEEP)                                                   \
  /* 1 for a starred buddy */                                                           \
  F(int32, isstar, , PLAIN, DUMP, KEEP)                                                 \
  /* this user's remark for the buddy */                                                \
  F(std::string, remark, , PLAIN, DUMP, KEEP)                                           \
  /* pinyin of the remark */                                                            \
  F(std::string, remarkPy, , PLAIN, DUMP, KEEP)                                         \
  /* the chat background image of the conversation with the buddy (its file name when   \
     logic_cmd_getBuddyInfo returns it) */                                              \
  F(std::string, chatImage, , PLAIN, DUMP, KEEP)                                        \
  /* name of the server that the buddy belongs to (interworking) */                     \
  F(std::string, srvName, , PLAIN, DUMP, KEEP)                                          \
  /* the private-message password kept for the buddy */                                 \
  F(std::string, privateMsgPwd, , PLAIN, MASK, KEEP)                                    \
  /* the buddy's user profile */                                                        \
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
#define IM_FIELDS_st_reContact(F)                                                         \
  /* the other side: a user id or a group id */                                           \
  F(int64, targetID, , PLAIN, DUMP, KEEP)                                                 \
  /* id of the conversation's last message */                                             \
  F(int64, lastMsgid, , PLAIN, DUMP, KEEP)                                                \
  /* time of the last message */                                                          \
  F(int64, time, , PLAIN, DUMP, KEEP)                                                     \
  /* 1 for a user, 2 for a group */                                                       \
  F(int8, type, , PLAIN, DUMP, KEEP)                                                      \
  /* bit set: the value stored with the conversation, plus 1 for a user whose sex code is \
     1, 2 for a user whose sex code is 2, and 8 for a group */                            \
  F(int8, status, , PLAIN, DUMP, KEEP)                                                    \
  /* type of the last message */                                                          \
  F(int16, msgType, , PLAIN, DUMP, KEEP)                                                  \
  /* active type of the last message, as stored */                                        \
  F(int32, activeType, , PLAIN, DUMP, KEEP)                                               \
  /* number of unread messages */                                                         \
  F(int16, unreadCnt, , PLAIN, DUMP, KEEP)                                                \
  /* file name of the user's avatar or of the group's icon */                             \
  F(std::string, avatar, , PLAIN, DUMP, KEEP)                                             \
  /* name of the user or of the group */                                                  \
  F(std::string, nickName, , PLAIN, DUMP, KEEP)                                           \
  /* body of the last message, as stored */                                               \
  F(std::string, lastMsg, , PLAIN, DUMP, KEEP)                                            \
  /* where the conversation came from, as stored */                                       \
  F(std::string, whereFrom, , PLAIN, DUMP, KEEP)                                          \
  /* properties of the last message, as stored */                                         \
  F(std::string, msgProp, , PLAIN, SKIP, KEEP)                                            \
  /* source id; the conversation lists that the engine sends leave it empty */            \
  IM_NEWER_ROW(F(std::string, sourceID, , PLAIN, DUMP, KEEP))                             \
  /* for a group, id of the latest message that mentions this user; 0 otherwise */        \
  IM_NEWER_ROW(F(int64, lastAtMsgID, , PLAIN, DUMP, KEEP))
#define IM_POLICY_st_reContact (VAL, INIT_NONE, DUMP_OWN)

struct st_reContact {
  IM_RECORD(st_reContact)
};

// One uploaded phone-book entry.
#define IM_FIELDS_st_contactBean(F)                                                \
  F(std::string, contactNum, , PLAIN, DUMP, KEEP) /* the phone number */           \
  F(std::string, name, , PLAIN, DUMP, KEEP)       /* the name in the phone book */ \
  F(int8, source, , PLAIN, DUMP, KEEP) /* where the entry comes from (the server's code) */
#define IM_POLICY_st_contactBean (VAL, INIT_NONE, DUMP_NONE)

struct st_contactBean {
  IM_RECORD(st_contactBean)
};

// The server's answer for one uploaded entry.
#define IM_FIELDS_st_recommendContact(F)                        \
  /* the uploaded entry */                                      \
  F(st_contactBean, contact, , PLAIN, DUMP, KEEP)               \
  /* the user the server matched to the entry */                \
  F(st_smallUserBean, sub, , PLAIN, DUMP, KEEP)                 \
  /* the user the server recommends */                          \
  F(st_smallUserBean, recommend, , PLAIN, DUMP, KEEP)           \
  /* whether the user is already a buddy (the server's code) */ \
  F(int8, isBuddy, , PLAIN, DUMP, KEEP)
#define IM_POLICY_st_recommendContact (VAL, INIT_NONE, DUMP_NONE)

struct st_recommendContact {
  IM_RECORD(st_recommendContact)
};

// A position and room password for face-to-face joining; passwd is sent
// only while its flag is raised.
#define IM_FIELDS_st_faceToFaceBean(F)                                     \
  /* the user */                                                           \
  F(int64, uid, , PLAIN, DUMP, KEEP)                                       \
  /* the user's longitude */                                               \
  F(double, longitude, , PLAIN, DUMP, KEEP)                                \
  /* the user's latitude */                                                \
  F(double, latitude, , PLAIN, DUMP, KEEP)                                 \
  /* the room password; sent to the server only when its flag is raised */ \
  F(std::string, passwd, , FLAG, MASK, KEEP)                               \
  /* the operation asked for (the server's code) */                        \
  F(int8, operation, , PLAIN, DUMP, KEEP)
#define IM_POLICY_st_faceToFaceBean (VAL, INIT_OWN, DUMP_NONE)

struct st_faceToFaceBean {
  IM_RECORD(st_faceToFaceBean)
};

// One user reachable point to point.
#define IM_FIELDS_st_p2pUser(F)                        \
  F(int64, userid, , PLAIN, DUMP, KEEP) /* the user */ \
  F(int8, flag, , PLAIN, DUMP, KEEP) /* the user's point-to-point mark (the server's code) */
#define IM_POLICY_st_p2pUser (VAL, INIT_NONE, DUMP_NONE)

struct st_p2pUser {
  IM_RECORD(st_p2pUser)
};

// ---- requests and responses -----------------------------------------------

// flag: 5 whole list, 6 added, 8 changed, 16 removed.
#define IM_FIELDS_resp_buddyList(F)                                                      \
  /* what the list holds: 5 the whole buddy list, 6 buddies added, 8 buddies changed, 16 \
     buddies removed */                                                                  \
  F(int32, flag, , PLAIN, DUMP, KEEP)                                                    \
  /* the buddies */                                                                      \
  F(std::vector<st_tinyBuddyBean>, tub, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_buddyList (RESP, INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_buddyList : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_buddyList)
};

#define IM_FIELDS_req_getBuddyOnline(F) \
  F(std::vector<int64>, member, , PLAIN, DUMP, RESET) /* users whose online state is asked */
#define IM_POLICY_req_getBuddyOnline (REQ, INIT_OWN, DUMP_OWN, SIZE_OWN)

class req_getBuddyOnline : public _sdkcmd_base {
 public:
  IM_RECORD(req_getBuddyOnline)
};

#define IM_FIELDS_resp_getBuddyOnlineResult(F) \
  /* the server's message text */              \
  F(std::string, what, , PLAIN, DUMP, KEEP)    \
  /* one online state per user and device */   \
  F(std::vector<st_onlineState>, obs, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_getBuddyOnlineResult (RESP, INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_getBuddyOnlineResult : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getBuddyOnlineResult)
};

#define IM_FIELDS_req_addBuddyRequest(F)                        \
  /* kind of request (the server's code) */                     \
  F(int8, requestType, , PLAIN, DUMP, KEEP)                     \
  /* the user asked to become a buddy */                        \
  F(int64, userID, , PLAIN, DUMP, KEEP)                         \
  /* the verification messages */                               \
  F(std::vector<std::string>, verifyInfo, , PLAIN, DUMP, RESET) \
  /* the remark to give the new buddy */                        \
  F(std::string, remark, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_addBuddyRequest (REQ, INIT_OWN, DUMP_OWN, SIZE_OWN)

class req_addBuddyRequest : public _sdkcmd_base {
 public:
  IM_RECORD(req_addBuddyRequest)
};

#define IM_FIELDS_req_addBuddyResponse(F)               \
  /* the user who asked */                              \
  F(int64, userID, , PLAIN, DUMP, KEEP)                 \
  /* reason sent with a refusal */                      \
  F(std::string, refuseReason, , PLAIN, DUMP, KEEP)     \
  /* the remark to give the new buddy */                \
  F(std::string, remark, , PLAIN, DUMP, KEEP)           \
  /* the answer (the server's code) */                  \
  F(int8, isAgree, , PLAIN, DUMP, KEEP)                 \
  /* id of the verification-box entry being answered */ \
  F(int64, reqVerifyboxID, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_addBuddyResponse (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_addBuddyResponse : public _sdkcmd_base {
 public:
  IM_RECORD(req_addBuddyResponse)
};

// type: low four bits what to search; 1 in the high four bits searches the
// local store.
#define IM_FIELDS_req_simpleSearch(F)                                                        \
  /* low four bits: what to search, 0 everything, 1 users, 2 groups and organisation         \
     groups, 3 enterprise applications, enterprises and organisation users; a value of 1     \
     in the high four bits (type 16 to 31) searches the local store instead of the server */ \
  F(int8, type, , PLAIN, DUMP, KEEP)                                                         \
  /* the search area (the server's code) */                                                  \
  F(int8, area, , PLAIN, DUMP, KEEP)                                                         \
  /* the search text */                                                                      \
  F(std::string, keyword, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_simpleSearch (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_simpleSearch : public _sdkcmd_base {
 public:
  IM_RECORD(req_simpleSearch)
};

#define IM_FIELDS_resp_SearchResult(F)                                               \
  /* the type of the request */                                                      \
  F(int8, type, , PLAIN, DUMP, KEEP)                                                 \
  /* the searched text, trimmed; after a server search, the server's message text */ \
  F(std::string, what, , PLAIN, DUMP, KEEP)                                          \
  /* users found */                                                                  \
  F(std::vector<st_smallUserBean>, vtub, , PLAIN, DUMP, RESET)                       \
  /* groups found */                                                                 \
  F(std::vector<st_groupBean>, vtgroup, , PLAIN, DUMP, RESET)                        \
  /* enterprises found */                                                            \
  F(std::vector<st_entpriseInfo>, vtent, , PLAIN, DUMP, RESET)                       \
  /* organisation groups found */                                                    \
  F(std::vector<st_orGroupinfo>, vtOrgroup, , PLAIN, DUMP, RESET)                    \
  /* organisation users found */                                                     \
  F(std::vector<st_orgUserinfo>, vtorgUser, , PLAIN, DUMP, RESET)                    \
  /* enterprise applications found */                                                \
  F(std::vector<st_entAppinfo>, vtEntApp, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_SearchResult (RESP, INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_SearchResult : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_SearchResult)
};

// The recent conversations. A synchronous 30 returns them all in its result
// record (flag 5) and sends the callback nothing. A posted 30, a login,
// getConfig(cfg_getLoginDatagain) and a 128 of every conversation send the
// list to the callback with localID 0: one record of flag 5 when it holds
// 30 or fewer, else pages, flag 1 first, 2 for each page after it, 4 last
// (the rest, possibly none); the pages of one list come one after another,
// no other event 30 between them. Flag 8: one changed conversation.
#define IM_FIELDS_resp_reContactList(F)                                                    \
  /* how the list is sent: 5 the whole list in one record, 1 the first page, 2 a following \
     page, 4 the last page, 8 one changed conversation; a page holds                       \
     MAX_RECONTACT_PAGE_CNT (30) conversations */                                          \
  F(int8, flag, , PLAIN, DUMP, KEEP)                                                       \
  /* the conversations */                                                                  \
  F(std::vector<st_reContact>, _vt, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_reContactList (RESP, INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_reContactList : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_reContactList)
};

// Pushed presence change.
#define IM_FIELDS_resp_present(F)                                                         \
  /* the user whose presence changed */                                                   \
  F(int64, userID, , PLAIN, DUMP, KEEP)                                                   \
  /* the device (the server's code): 1 PC, 2 phone, 3 PAD, 4 web */                       \
  F(int8, deviceType, , PLAIN, DUMP, KEEP)                                                \
  /* the presence state (the server's code): -1 offline, 1 online, 2 invisible, 3 busy, 4 \
     away, 5 do not disturb */                                                            \
  F(int8, flag, , PLAIN, DUMP, KEEP)                                                      \
  /* description of the device, as pushed */                                              \
  F(std::string, deviceInfo, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_present (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_present : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_present)
};

// Pushed buddy change; the raised flags of tub mark what the push carried.
#define IM_FIELDS_resp_operBuddy(F)                                                        \
  /* kind of change, as pushed: 1 and 2 mean the buddy was added or changed, 3 that it was \
     removed */                                                                            \
  F(int8, operType, , PLAIN, DUMP, RESET)                                                  \
  /* the buddy; its raised flags mark the fields the push carried */                       \
  F(st_tinyBuddyBean, tub, , PLAIN, DUMP, INIT)
#define IM_POLICY_resp_operBuddy (RESP, INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_operBuddy : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_operBuddy)
};

#define IM_FIELDS_req_getBuddyInfo(F)                                                      \
  F(int8, flag, , PLAIN, DUMP, KEEP)    /* the host's flag; the engine does not read it */ \
  F(int64, userID, , PLAIN, DUMP, KEEP) /* the buddy asked about */
#define IM_POLICY_req_getBuddyInfo (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_getBuddyInfo : public _sdkcmd_base {
 public:
  IM_RECORD(req_getBuddyInfo)
};

// Its reset empties the phone and e-mail lists of the embedded profile.
#define IM_FIELDS_resp_getBuddyInfo(F)                                               \
  /* the buddy as the engine knows it, with page -1 for a user who is not a buddy */ \
  F(st_buddyBean, info, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_getBuddyInfo (RESP, INIT_CUSTOM, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_getBuddyInfo : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getBuddyInfo)
};

#define IM_FIELDS_req_getBuddyVerifyType(F) \
  F(int64, userid, , PLAIN, DUMP, KEEP) /* the user asked about */
#define IM_POLICY_req_getBuddyVerifyType (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_getBuddyVerifyType : public _sdkcmd_base {
 public:
  IM_RECORD(req_getBuddyVerifyType)
};

#define IM_FIELDS_resp_getBuddyVerifyType(F)                         \
  /* the user asked about */                                         \
  F(int64, userid, , PLAIN, DUMP, KEEP)                              \
  /* how that user lets others become buddies (the server's code) */ \
  F(int8, type, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_getBuddyVerifyType (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_getBuddyVerifyType : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getBuddyVerifyType)
};

#define IM_FIELDS_req_delReContact(F)                   \
  /* the conversation to remove from the recent list */ \
  F(int64, targetID, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_delReContact (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_delReContact : public _sdkcmd_base {
 public:
  IM_RECORD(req_delReContact)
};

#define IM_FIELDS_req_postContact(F)                                \
  /* the uploaded phone book */                                     \
  F(std::vector<st_contactBean>, postContact, , PLAIN, DUMP, RESET) \
  /* sent to the server with the upload */                          \
  F(int8, flag, 1, PLAIN, DUMP, KEEP)
#define IM_POLICY_req_postContact (REQ, INIT_OWN, DUMP_BASE, SIZE_OWN)

class req_postContact : public _sdkcmd_base {
 public:
  IM_RECORD(req_postContact)
};

#define IM_FIELDS_resp_postContactResult(F) \
  /* the server's answers */                \
  F(std::vector<st_recommendContact>, recommends, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_postContactResult (RESP, INIT_OWN, DUMP_BASE, SIZE_OWN, COPY_FULL)

class resp_postContactResult : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_postContactResult)
};

#define IM_FIELDS_req_addToBWlist(F)                                                        \
  F(int8, type, 1, PLAIN, DUMP, KEEP)                  /* which list (the server's code) */ \
  F(std::vector<int64>, memList, , PLAIN, DUMP, RESET) /* the users to add */               \
  F(int64, enterpriseId, , PLAIN, DUMP, KEEP)          /* the enterprise the list belongs to */
#define IM_POLICY_req_addToBWlist (REQ, INIT_OWN, DUMP_OWN, SIZE_OWN)

class req_addToBWlist : public _sdkcmd_base {
 public:
  IM_RECORD(req_addToBWlist)
};

#define IM_FIELDS_req_removeFromBWlist(F)                                                   \
  F(int8, type, 1, PLAIN, DUMP, KEEP)                  /* which list (the server's code) */ \
  F(std::vector<int64>, memList, , PLAIN, DUMP, RESET) /* the users to remove */            \
  F(int64, enterpriseId, , PLAIN, DUMP, KEEP)          /* the enterprise the list belongs to */
#define IM_POLICY_req_removeFromBWlist (REQ, INIT_OWN, DUMP_OWN, SIZE_OWN)

class req_removeFromBWlist : public _sdkcmd_base {
 public:
  IM_RECORD(req_removeFromBWlist)
};

#define IM_FIELDS_req_getBWlist(F)                                                 \
  F(int8, type, 1, PLAIN, DUMP, KEEP)         /* which list (the server's code) */ \
  F(int64, enterpriseId, , PLAIN, DUMP, KEEP) /* the enterprise the list belongs to */
#define IM_POLICY_req_getBWlist (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_getBWlist : public _sdkcmd_base {
 public:
  IM_RECORD(req_getBWlist)
};

#define IM_FIELDS_resp_getBWlist(F) \
  F(std::vector<int64>, memList, , PLAIN, DUMP, RESET) /* the users on the list */
#define IM_POLICY_resp_getBWlist (RESP, INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_getBWlist : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getBWlist)
};

// Pushed list of point-to-point users; its reset clears the base too.
#define IM_FIELDS_resp_getP2pUser(F)       \
  /* the users reachable point to point */ \
  F(std::vector<st_p2pUser>, users, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_getP2pUser (RESP, INIT_OWNBASE, DUMP_BASE, SIZE_OWN, COPY_FULL)

class resp_getP2pUser : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getP2pUser)
};

#define IM_FIELDS_resp_P2pUserStatusChg(F)                                   \
  F(int64, userID, , PLAIN, DUMP, KEEP) /* the user whose state changed */   \
  F(int8, device, , PLAIN, DUMP, KEEP)  /* the device (the server's code) */ \
  F(int8, status, , PLAIN, DUMP, KEEP)  /* the new state (the server's code) */
#define IM_POLICY_resp_P2pUserStatusChg (RESP, INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)

class resp_P2pUserStatusChg : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_P2pUserStatusChg)
};

}  // namespace imsdk

#endif

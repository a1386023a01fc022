// Message records: one chat message, the summaries of conversations that
// received messages while the user was away, search hits, and the records
// of sending, the message events, history and chosen messages, read marks,
// deleting, pinning, importing, delayed messages, the two searches, the
// outer-database transfer and the web-page preview.
#ifndef IMSDK_CMD_RECMESSAGE_H
#define IMSDK_CMD_RECMESSAGE_H

#include <map>
#include <string>
#include <vector>

#include "cmd/recBase.h"

namespace imsdk {

// Content type of a message: bits 0-7 of the message type word. Only this
// part goes to the server (8 bits there); 9 to 16 have no name.
enum MSG_TYPE {
  MSG_HTML = 1,
  MSG_TEXT = 2,
  MSG_AUDIO = 3,
  MSG_POSITION = 4,
  MSG_IMG = 5,
  MSG_FILE = 6,
  MSG_CARD = 7,
  MSG_NOTICE = 8,
  MSG_TASK = 17,
};

// Failure flags of the message type word (bits 8-11), kept by the local
// store only.
enum MSG_TYPEX {
  MSG_TYPEX_UPLOAD_FAILED = 0x100,    // the attachment's upload failed
  MSG_TYPEX_SEND_ERROR = 0x200,       // sending failed; a send resends
  MSG_TYPEX_DOWNLOAD_FAILED = 0x400,  // the attachment's download failed
};

// The content type of a message type word.
inline int16 msgContentType(int16 messageType) {
  return static_cast<int16>(messageType & 0xFF);
}
// The failure flags of a message type word.
inline int16 msgFailFlags(int16 messageType) {
  return static_cast<int16>(messageType & 0xF00);
}

// ---- value records --------------------------------------------------------

// One chat message as the host sees it. targetID is the conversation (the
// group, or the other party); messageType is the 16-bit type word; localID
// is the number under which this client sent it. The sender's session id is
// never dumped in the clear. The older core declares sourceID before
// localID.
#define IM_FIELDS_st_msgBean(F)                                                            \
  /* the sender */                                                                         \
  F(int64, sendUserID, , PLAIN, DUMP, KEEP)                                                \
  /* the receiver: a user, or the group of a group message */                              \
  F(int64, receTargetID, , PLAIN, DUMP, KEEP)                                              \
  /* send time as the server recorded it */                                                \
  F(int64, sendTime, , PLAIN, DUMP, KEEP)                                                  \
  /* the conversation the message belongs to: the group for a group message, otherwise the \
     other party (the sender when this user received the message, the receiver when this   \
     user sent it) */                                                                      \
  F(int64, targetID, , PLAIN, DUMP, KEEP)                                                  \
  /* the message body */                                                                   \
  F(std::string, message, , PLAIN, DUMP, KEEP)                                             \
  /* burn-after-reading flag */                                                            \
  F(int8, isBurn, , PLAIN, DUMP, KEEP)                                                     \
  /* the message type word: bits 0-7 the content type (MSG_TYPE), bits 8-11 failure flags  \
     (MSG_TYPEX) that only the device keeps */                                             \
  F(int16, messageType, , PLAIN, DUMP, KEEP)                                               \
  /* the server's message id */                                                            \
  F(int64, messageID, , PLAIN, DUMP, KEEP)                                                 \
  /* the body's format description, passed through unchanged */                            \
  F(std::string, format, , PLAIN, DUMP, KEEP)                                              \
  /* id of the message before this one in the conversation, as the server chains them */   \
  F(int64, lastMessageID, , PLAIN, DUMP, KEEP)                                             \
  /* the sender's session id */                                                            \
  F(int64, senderSessionID, , PLAIN, MASK, KEEP)                                           \
  /* the user ids that the message is limited to */                                        \
  F(std::vector<int64>, limitRange, , PLAIN, DUMP, KEEP)                                   \
  /* the message's property text, passed through unchanged */                              \
  F(std::string, msgProperties, , PLAIN, DUMP, KEEP)                                       \
  /* the message's active type (the server's code, passed through) */                      \
  F(int8, activeType, , PLAIN, DUMP, KEEP)                                                 \
  /* the users the message mentions; the value -1 stands for all members of a group */     \
  F(std::vector<int64>, relatedUsers, , PLAIN, DUMP, KEEP)                                 \
  /* id of a message that this one refers to */                                            \
  F(int64, relatedMsgID, , PLAIN, DUMP, KEEP)                                              \
  /* the message's source id, passed through unchanged */                                  \
  IM_OLDER_ROW(F(std::string, sourceID, , PLAIN, DUMP, KEEP))                              \
  /* the local id under which this client sent the message */                              \
  F(int64, localID, , PLAIN, DUMP, KEEP)                                                   \
  /* the message's source id, passed through unchanged */                                  \
  IM_NEWER_ROW(F(std::string, sourceID, , PLAIN, DUMP, KEEP))
#define IM_POLICY_st_msgBean (VAL, INIT_NONE, DUMP_OWN)

struct st_msgBean {
  IM_RECORD(st_msgBean)
};

// One conversation of an away-fetch: how many messages it brought and the
// newest of them.
#define IM_FIELDS_st_ureadMsgList(F)                             \
  /* how many messages of the conversation this fetch brought */ \
  F(int32, unReadCnt, , PLAIN, DUMP, KEEP)                       \
  /* the one of them with the highest messageID */               \
  F(st_msgBean, msg, , PLAIN, DUMP, KEEP)
#define IM_POLICY_st_ureadMsgList (VAL, INIT_NONE, DUMP_OWN)

struct st_ureadMsgList {
  IM_RECORD(st_ureadMsgList)
};

// A conversation or sender in search results; targetFlag 8 for a group.
#define IM_FIELDS_st_simpleSearchInfo(F)                                                    \
  /* 8 for a group; for a user, the kind code held in the user's stored record */           \
  F(int8, targetFlag, , PLAIN, DUMP, KEEP)                                                  \
  /* the group's or user's display name */                                                  \
  F(std::string, name, , PLAIN, DUMP, KEEP)                                                 \
  /* file name of the group's icon or the user's portrait (the last part of its address) */ \
  F(std::string, avatr, , PLAIN, DUMP, KEEP)
#define IM_POLICY_st_simpleSearchInfo (VAL, INIT_NONE, DUMP_OWN)

struct st_simpleSearchInfo {
  IM_RECORD(st_simpleSearchInfo)
};

// One conversation with hits of a global search.
#define IM_FIELDS_st_msgGlobalSearch(F)                                        \
  F(int64, targetID, , PLAIN, DUMP, KEEP)           /* the conversation */     \
  F(st_simpleSearchInfo, info, , PLAIN, DUMP, KEEP) /* its name and picture */ \
  F(int32, amount, , PLAIN, DUMP, KEEP) /* how many of its messages match the keyword */
#define IM_POLICY_st_msgGlobalSearch (VAL, INIT_NONE, DUMP_OWN)

struct st_msgGlobalSearch {
  IM_RECORD(st_msgGlobalSearch)
};

namespace rec {
// Senders of search hits by user id.
typedef std::map<int64, st_simpleSearchInfo> senderInfoMap;
}  // namespace rec

// ---- requests and responses -----------------------------------------------

// userID 0 is the signed-in user. noStore keeps the message out of the
// local store; the older core has no such field and stores every message.
// A message of the host's own that is stored moves its conversation's read
// mark over it: a 21 that follows, with nothing newer from others stored,
// is answered 0xFF000010 (err_setMsgreaded_invalidMsgid).
#define IM_FIELDS_req_sendMessage(F)                              \
  /* the sender; 0 means the signed-in user */                    \
  F(int64, userID, , PLAIN, DUMP, RESET)                          \
  /* the receiving user or group */                               \
  F(int64, targetID, , PLAIN, DUMP, RESET)                        \
  /* the message body */                                          \
  F(std::string, message, , PLAIN, DUMP, KEEP)                    \
  /* burn-after-reading flag */                                   \
  F(int8, isBurn, , PLAIN, DUMP, RESET)                           \
  /* non-zero: the message is not written to the local store */   \
  IM_NEWER_ROW(F(int8, noStore, , PLAIN, DUMP, RESET))            \
  /* the message type word */                                     \
  F(int16, messageType, , PLAIN, DUMP, KEEP)                      \
  /* a code text sent with the message to the server unchanged */ \
  F(std::string, maccode, , PLAIN, DUMP, KEEP)                    \
  /* as in st_msgBean */                                          \
  F(std::string, format, , PLAIN, DUMP, KEEP)                     \
  /* as in st_msgBean */                                          \
  F(std::vector<int64>, limitRange, , PLAIN, DUMP, RESET)         \
  /* as in st_msgBean */                                          \
  F(std::string, msgProperties, , PLAIN, DUMP, RESET)             \
  /* as in st_msgBean */                                          \
  F(int8, activeType, , PLAIN, DUMP, RESET)                       \
  /* as in st_msgBean */                                          \
  F(std::vector<int64>, relatedUsers, , PLAIN, DUMP, RESET)       \
  /* as in st_msgBean */                                          \
  F(int64, relatedMsgID, , PLAIN, DUMP, RESET)                    \
  /* as in st_msgBean */                                          \
  F(std::string, sourceID, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_sendMessage (REQ, INIT_OWN, DUMP_OWN, SIZE_OWN)

class req_sendMessage : public _sdkcmd_base {
 public:
  IM_RECORD(req_sendMessage)
};

#define IM_FIELDS_resp_sendMessage(F)                   \
  /* the server's text about the result */              \
  F(std::string, what, , PLAIN, DUMP, KEEP)             \
  /* the id the server gave the message */              \
  F(int64, messageID, , PLAIN, DUMP, KEEP)              \
  /* the send time the server recorded */               \
  F(int64, sendTime, , PLAIN, DUMP, KEEP)               \
  /* id of the message before it in the conversation */ \
  F(int64, lastMessageID, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_sendMessage (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_sendMessage : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_sendMessage)
};

// A stored message (command 39). The reset empties only the message's two
// id lists.
#define IM_FIELDS_resp_msgBean(F) F(st_msgBean, msg, , PLAIN, DUMP, KEEP) /* the message */
#define IM_POLICY_resp_msgBean (RESP, INIT_CUSTOM, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_msgBean : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_msgBean)
};

// Conversations of an away-fetch (commands 56 and 57), one per event.
#define IM_FIELDS_resp_msgList(F)                                   \
  /* one entry per conversation (the engine sends one per event) */ \
  F(std::vector<st_ureadMsgList>, msglist, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_msgList (RESP, INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_msgList : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_msgList)
};

// offsetFlag 0: up to msgBeginID (older); else from it on (newer).
#define IM_FIELDS_req_getHistoryMsg(F)                                                        \
  /* the conversation */                                                                      \
  F(int64, targetID, , PLAIN, DUMP, KEEP)                                                     \
  /* message id to start from; 0 together with offsetFlag 0 starts from the newest message */ \
  F(int64, msgBeginID, , PLAIN, DUMP, KEEP)                                                   \
  /* how many messages to return */                                                           \
  F(int32, msgOffset, , PLAIN, DUMP, KEEP)                                                    \
  /* 0: the msgOffset messages up to and including msgBeginID; non-zero: from msgBeginID      \
     on, newer ones */                                                                        \
  F(int8, offsetFlag, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_getHistoryMsg (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_getHistoryMsg : public _sdkcmd_base {
 public:
  IM_RECORD(req_getHistoryMsg)
};

#define IM_FIELDS_resp_getHistoryMsg(F)                                                  \
  F(int64, targetID, , PLAIN, DUMP, KEEP)               /* the conversation asked for */ \
  F(std::vector<st_msgBean>, _vt, , PLAIN, DUMP, RESET) /* the messages, oldest first */
#define IM_POLICY_resp_getHistoryMsg (RESP, INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_getHistoryMsg : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getHistoryMsg)
};

// Command 21 marks the conversation read up to the newest message stored
// on the device (the last one without a gap before it), here and on the
// server, and so on every device of the user: every message the device
// holds of the conversation, also those the user has not seen. msgID is not
// read; send 21 once the user has seen the conversation's newest message.
// The host's own send (19) moves the mark over its message already.
// The answer: 0; 0xFF000010 (err_setMsgreaded_invalidMsgid) when nothing
// newer than the mark is stored, and nothing is sent; 0 with nothing sent
// when the conversation has nothing stored; the server's code when it
// refuses, -1 when it cannot be reached (the device's mark moves all the
// same); 0 while the login's synchronisation runs, the mark going to the
// server when it ends. While nobody is signed in (a lost session, an
// offline login) 21 is answered -1: send it again once signed in.
#define IM_FIELDS_req_setMsgReaded(F)                            \
  F(int64, targetID, , PLAIN, DUMP, KEEP) /* the conversation */ \
  F(int64, msgID, , PLAIN, DUMP, KEEP)    /* not read: the newest message stored is marked */
#define IM_POLICY_req_setMsgReaded (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_setMsgReaded : public _sdkcmd_base {
 public:
  IM_RECORD(req_setMsgReaded)
};

#define IM_FIELDS_req_getAppointMsg(F)                                    \
  F(int64, targetID, , PLAIN, DUMP, KEEP)          /* the conversation */ \
  F(std::vector<int64>, _vt, , PLAIN, DUMP, RESET) /* the message ids asked for */
#define IM_POLICY_req_getAppointMsg (REQ, INIT_OWN, DUMP_OWN, SIZE_OWN)

class req_getAppointMsg : public _sdkcmd_base {
 public:
  IM_RECORD(req_getAppointMsg)
};

#define IM_FIELDS_resp_getAppointMsg(F)                                        \
  F(int64, targetID, , PLAIN, DUMP, KEEP)               /* the conversation */ \
  F(std::vector<st_msgBean>, _vt, , PLAIN, DUMP, RESET) /* the messages found */
#define IM_POLICY_resp_getAppointMsg (RESP, INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_getAppointMsg : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getAppointMsg)
};

// Deletes idVt when not empty, else the time window, else (endTime 0) the
// whole conversation. The dump omits targetID and bSyncSrv.
#define IM_FIELDS_req_delMsg(F)                                                         \
  /* the conversation */                                                                \
  F(int64, targetID, , PLAIN, SKIP, KEEP)                                               \
  /* start of the time window to delete */                                              \
  F(int64, startTime, , PLAIN, DUMP, KEEP)                                              \
  /* end of the time window; 0 means no window */                                       \
  F(int64, endTime, , PLAIN, DUMP, KEEP)                                                \
  /* message ids to delete; when not empty they are deleted and the window is not used; \
     when it is empty and endTime is 0, the whole conversation is deleted */            \
  F(std::vector<int64>, idVt, , PLAIN, DUMP, RESET)                                     \
  /* also clear the conversation's history on the server */                             \
  F(bool, bSyncSrv, , PLAIN, SKIP, RESET)
#define IM_POLICY_req_delMsg (REQ, INIT_OWN, DUMP_OWN, SIZE_OWN)

class req_delMsg : public _sdkcmd_base {
 public:
  IM_RECORD(req_delMsg)
};

// type 1 pins the conversation to the top, 0 unpins it.
#define IM_FIELDS_req_chatTop(F)                                                 \
  F(int64, targetId, , PLAIN, DUMP, KEEP) /* the conversation (user or group) */ \
  F(int8, type, , PLAIN, DUMP, KEEP)      /* 1 pins the conversation to the top, 0 unpins it */
#define IM_POLICY_req_chatTop (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_chatTop : public _sdkcmd_base {
 public:
  IM_RECORD(req_chatTop)
};

#define IM_FIELDS_req_msgImport(F)                 \
  /* the messages to write into the local store */ \
  F(std::vector<st_msgBean>, messages, , PLAIN, DUMP, RESET)
#define IM_POLICY_req_msgImport (REQ, INIT_OWN, DUMP_BASE, SIZE_OWN)

class req_msgImport : public _sdkcmd_base {
 public:
  IM_RECORD(req_msgImport)
};

#define IM_FIELDS_req_getMsgByType(F)                            \
  F(int64, targetId, , PLAIN, DUMP, KEEP) /* the conversation */ \
  F(int8, msgType, , PLAIN, DUMP, KEEP)   /* the MSG_TYPE content type to list */
#define IM_POLICY_req_getMsgByType (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_getMsgByType : public _sdkcmd_base {
 public:
  IM_RECORD(req_getMsgByType)
};

#define IM_FIELDS_resp_getMsgByType(F) \
  F(std::vector<st_msgBean>, msgs, , PLAIN, DUMP, RESET) /* the messages of that type */
#define IM_POLICY_resp_getMsgByType (RESP, INIT_OWN, DUMP_BASE, SIZE_OWN, COPY_FULL)

class resp_getMsgByType : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getMsgByType)
};

#define IM_FIELDS_req_delDelayMsg(F)                             \
  F(int64, targetID, , PLAIN, DUMP, KEEP) /* the conversation */ \
  F(int64, msgID, , PLAIN, DUMP, KEEP)    /* the delayed message to withdraw */
#define IM_POLICY_req_delDelayMsg (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_delDelayMsg : public _sdkcmd_base {
 public:
  IM_RECORD(req_delDelayMsg)
};

#define IM_FIELDS_req_updateDelayMsg(F)                          \
  F(int64, targetID, , PLAIN, DUMP, KEEP) /* the conversation */ \
  F(st_msgBean, msg, , PLAIN, DUMP, KEEP) /* the delayed message with its new content */
#define IM_POLICY_req_updateDelayMsg (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_updateDelayMsg : public _sdkcmd_base {
 public:
  IM_RECORD(req_updateDelayMsg)
};

// Times in seconds (both 0: no window); only text messages are searched,
// whatever msgType says. The dump omits the keyword.
#define IM_FIELDS_req_msgGlobalSearch(F)                                   \
  /* the conversation at which the search starts; 0 starts at the first */ \
  F(int64, targetId, , PLAIN, DUMP, KEEP)                                  \
  /* the most conversations with hits to return */                         \
  F(int32, count, 1, PLAIN, DUMP, KEEP)                                    \
  /* content type */                                                       \
  F(int16, msgType, MSG_TEXT, PLAIN, DUMP, KEEP)                           \
  /* the keyword */                                                        \
  F(std::string, key, , PLAIN, SKIP, KEEP)                                 \
  /* start of the time window, in seconds since the epoch */               \
  F(int64, startTime, , PLAIN, DUMP, KEEP)                                 \
  /* end of the time window, in seconds; both 0 means no window */         \
  F(int64, endTime, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_msgGlobalSearch (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_msgGlobalSearch : public _sdkcmd_base {
 public:
  IM_RECORD(req_msgGlobalSearch)
};

#define IM_FIELDS_resp_msgGlobalSearch(F)                                         \
  /* the keyword searched */                                                      \
  F(std::string, key, , PLAIN, DUMP, KEEP)                                        \
  /* the conversation at which a further search continues; 0 when none is left */ \
  F(int64, nextTargetId, , PLAIN, DUMP, KEEP)                                     \
  /* the conversations with hits */                                               \
  F(std::vector<st_msgGlobalSearch>, results, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_msgGlobalSearch (RESP, INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_msgGlobalSearch : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_msgGlobalSearch)
};

// Times in seconds (both 0: no window); only text messages are searched.
#define IM_FIELDS_req_msgDetailSearch(F)                           \
  /* the conversation to search */                                 \
  F(int64, targetId, , PLAIN, DUMP, KEEP)                          \
  /* content type */                                               \
  F(int16, msgType, MSG_TEXT, PLAIN, DUMP, KEEP)                   \
  /* the message id from which the search starts */                \
  F(int64, msgId, , PLAIN, DUMP, KEEP)                             \
  /* the most messages to return */                                \
  F(int32, count, , PLAIN, DUMP, KEEP)                             \
  /* the keyword */                                                \
  F(std::string, key, , PLAIN, DUMP, KEEP)                         \
  /* start of the time window, in seconds since the epoch */       \
  F(int64, startTime, , PLAIN, DUMP, KEEP)                         \
  /* end of the time window, in seconds; both 0 means no window */ \
  F(int64, endTime, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_msgDetailSearch (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_msgDetailSearch : public _sdkcmd_base {
 public:
  IM_RECORD(req_msgDetailSearch)
};

// The dump lists the senders by position in key order, without keys.
#define IM_FIELDS_resp_msgDetailSearch(F)                                    \
  /* the conversation searched */                                            \
  F(int64, targetId, , PLAIN, DUMP, KEEP)                                    \
  /* the message id at which a further search continues */                   \
  F(int64, nextMsgId, , PLAIN, DUMP, KEEP)                                   \
  /* the keyword searched */                                                 \
  F(std::string, key, , PLAIN, DUMP, KEEP)                                   \
  /* one entry per sender of a returned message, keyed by the sender's id */ \
  F(rec::senderInfoMap, senderInfos, , PLAIN, DUMP, RESET)                   \
  /* the matching messages */                                                \
  F(std::vector<st_msgBean>, msgs, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_msgDetailSearch (RESP, INIT_OWN, DUMP_CUSTOM, SIZE_OWN, COPY_FULL)

class resp_msgDetailSearch : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_msgDetailSearch)
};

#define IM_FIELDS_req_transferOuterMsgDb(F)                       \
  /* path of the outer message database that the command names */ \
  F(std::string, outerDbPath, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_transferOuterMsgDb (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_transferOuterMsgDb : public _sdkcmd_base {
 public:
  IM_RECORD(req_transferOuterMsgDb)
};

#define IM_FIELDS_req_getUrlInfo(F) \
  F(std::string, url, , PLAIN, DUMP, KEEP) /* the web address */
#define IM_POLICY_req_getUrlInfo (REQ, INIT_BASE, DUMP_BASE, SIZE_OWN)

class req_getUrlInfo : public _sdkcmd_base {
 public:
  IM_RECORD(req_getUrlInfo)
};

#define IM_FIELDS_resp_getUrlInfo(F)                                              \
  F(std::string, url, , PLAIN, DUMP, KEEP)   /* the address the preview is for */ \
  F(std::string, title, , PLAIN, DUMP, KEEP) /* the page's title */               \
  F(std::string, img, , PLAIN, DUMP, KEEP)   /* the page's image address */       \
  F(std::string, desc, , PLAIN, DUMP, KEEP)  /* the page's description */
#define IM_POLICY_resp_getUrlInfo (RESP, INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)

class resp_getUrlInfo : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getUrlInfo)
};

// The record of command 43, which the factory never makes: the command
// reaches the host without a record. Declared for the host's sake.
#define IM_FIELDS_resp_pushMessage(F)                        \
  /* id of the previous push message */                      \
  F(int64, previousMsgID, , PLAIN, DUMP, KEEP)               \
  /* the push message's type */                              \
  F(int8, msgType, , PLAIN, DUMP, KEEP)                      \
  /* the push message's id */                                \
  F(int64, msgID, , PLAIN, DUMP, KEEP)                       \
  /* its creator */                                          \
  F(int64, createUserID, , PLAIN, DUMP, KEEP)                \
  /* id of the sending team */                               \
  F(int64, fromTeamID, , PLAIN, DUMP, KEEP)                  \
  /* the users it is addressed to */                         \
  F(std::vector<int64>, targetUserIDs, , PLAIN, DUMP, RESET) \
  /* its title */                                            \
  F(std::string, title, , PLAIN, DUMP, KEEP)                 \
  /* its body */                                             \
  F(std::string, body, , PLAIN, DUMP, KEEP)                  \
  /* the body's format description */                        \
  F(std::string, format, , PLAIN, DUMP, KEEP)                \
  /* id of the message it derives from */                    \
  F(int64, originalMsgID, , PLAIN, DUMP, KEEP)               \
  /* its status */                                           \
  F(int8, status, , PLAIN, DUMP, KEEP)                       \
  /* its creation time */                                    \
  F(int64, createTime, , PLAIN, DUMP, KEEP)                  \
  /* the operation it reports */                             \
  F(int8, operType, , PLAIN, DUMP, KEEP)                     \
  /* its code text */                                        \
  F(std::string, maccode, , PLAIN, DUMP, KEEP)               \
  /* its validity flag */                                    \
  F(int8, havVaild, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_pushMessage (RESP, INIT_OWNBASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_pushMessage : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_pushMessage)
};

}  // namespace imsdk

#endif

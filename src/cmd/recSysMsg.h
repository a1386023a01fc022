// System-message records: buddy and group requests and answers that the
// service delivers to the user, their list, read marks and the event of a
// new one.
#ifndef IMSDK_CMD_RECSYSMSG_H
#define IMSDK_CMD_RECSYSMSG_H

#include <string>
#include <vector>

#include "cmd/recBase.h"

namespace imsdk {

// Kind of a system message; 1 and 3 are requests, 2 and 4 answers.
enum sysmsg_type {
  sys_buddyReq = 1,   // a request to become this user's buddy
  sys_buddyresp = 2,  // an answer to this user's buddy request
  sys_groupreq = 3,   // an invitation into a group or an application to one
  sys_groupresp = 4,  // an answer to this user's group request
};

// Sub-kind of a sys_groupreq message.
enum sysmsg_groupReq_subtype {
  groupReq_subtype_invite = 1,
  groupReq_subtype_verify = 2,
};

// One system message (also the event of command 77). isResponse is 2 for
// an answer; opType is the answer carried (answers) or given (requests,
// 0 while unanswered); subType the request type, 0 for answers.
#define IM_FIELDS_resp_SysMsg(F)                                                           \
  /* the message's id (the id of the request or response on the service) */                \
  F(int64, msgID, , PLAIN, DUMP, KEEP)                                                     \
  /* the other user: the one who asks or answers */                                        \
  F(int64, userID, , PLAIN, DUMP, KEEP)                                                    \
  /* the group of a group message; 0 for a buddy message */                                \
  F(int64, groupID, , PLAIN, DUMP, KEEP)                                                   \
  /* the kind, a sysmsg_type value */                                                      \
  F(int32, msgType, , PLAIN, DUMP, KEEP)                                                   \
  /* the message's time */                                                                 \
  F(int64, time, , PLAIN, DUMP, KEEP)                                                      \
  /* for a request, its answer state as the service reports it; 2 for a response */        \
  F(int32, isResponse, , PLAIN, DUMP, KEEP)                                                \
  /* 1 once the user has marked the message read; 0 in a newly pushed message */           \
  F(int32, isRead, , PLAIN, DUMP, KEEP)                                                    \
  /* for a response, the answer that it carries (the service's accept or refuse code); for \
     a request, the answer this user gave, 0 while it is unanswered */                     \
  F(int32, opType, , PLAIN, DUMP, KEEP)                                                    \
  /* for a request, its request type (for a group request a sysmsg_groupReq_subtype        \
     value); 0 for a response */                                                           \
  F(int32, subType, , PLAIN, DUMP, KEEP)                                                   \
  /* the other user's display name */                                                      \
  F(std::string, name, , PLAIN, DUMP, KEEP)                                                \
  /* the group's name; empty for a buddy message */                                        \
  F(std::string, groupName, , PLAIN, DUMP, KEEP)                                           \
  /* file name of the other user's portrait (the last part of its address) */              \
  F(std::string, portraitUrl, , PLAIN, DUMP, KEEP)                                         \
  /* the request's verification message, or the refusal reason of a response */            \
  F(std::string, addInfo, , PLAIN, DUMP, KEEP)
#define IM_POLICY_resp_SysMsg (RESP, INIT_BASE, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_SysMsg : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_SysMsg)
};

// Paged by time: offsetFlag 0 lists at or before msgBeginID newest first,
// else at or after it oldest first. type is handed back, it does not
// narrow the list.
#define IM_FIELDS_req_getSysMsgList(F)                                                      \
  /* a sysmsg_type value; it is handed back in the response and does not narrow the list */ \
  F(int8, type, , PLAIN, DUMP, KEEP)                                                        \
  /* the time from which to list (system messages are paged by time); 0 together with       \
     offsetFlag 0 starts from the newest */                                                 \
  F(int64, msgBeginID, , PLAIN, DUMP, KEEP)                                                 \
  /* how many messages to return */                                                         \
  F(int32, msgOffset, , PLAIN, DUMP, KEEP)                                                  \
  /* 0: messages at or before msgBeginID, newest first; non-zero: messages at or after it,  \
     oldest first */                                                                        \
  F(int8, offsetFlag, , PLAIN, DUMP, KEEP)
#define IM_POLICY_req_getSysMsgList (REQ, INIT_BASE, DUMP_OWN, SIZE_OWN)

class req_getSysMsgList : public _sdkcmd_base {
 public:
  IM_RECORD(req_getSysMsgList)
};

// Each element dumps itself, its own localID and code included; type is
// not dumped.
#define IM_FIELDS_resp_getSysMsgList(F)                         \
  /* the request's type */                                      \
  F(int8, type, , PLAIN, SKIP, KEEP)                            \
  /* the messages; each element's own localID and code are 0 */ \
  F(std::vector<resp_SysMsg>, sysMsgVt, , PLAIN, DUMP, RESET)
#define IM_POLICY_resp_getSysMsgList (RESP, INIT_OWN, DUMP_OWN, SIZE_OWN, COPY_FULL)

class resp_getSysMsgList : public _sdkrespcmd_base {
 public:
  IM_RECORD(resp_getSysMsgList)
};

#define IM_FIELDS_req_setSysMsgReaded(F)                                          \
  F(int8, type, , PLAIN, DUMP, KEEP) /* the sysmsg_type of the listed messages */ \
  F(std::vector<int64>, msgIDs, , PLAIN, DUMP, RESET) /* the messages to mark read */
#define IM_POLICY_req_setSysMsgReaded (REQ, INIT_OWN, DUMP_OWN, SIZE_OWN)

class req_setSysMsgReaded : public _sdkcmd_base {
 public:
  IM_RECORD(req_setSysMsgReaded)
};

}  // namespace imsdk

#endif

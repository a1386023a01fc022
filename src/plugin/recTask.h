// Records of the enterprise plug-in's task, room and message-count
// commands, with the task and room values they carry. Like the engine's
// records they are shared with the host application by declaration (member
// order and types are fixed), have no virtual destructor and are destroyed
// through their concrete types. Each overrides getSize; a response's
// copyfrom copies the whole record, so a synchronous caller gets its lists
// and values.
#ifndef IMSDK_PLUGIN_RECTASK_H
#define IMSDK_PLUGIN_RECTASK_H

#include <string>
#include <vector>

#include "cmd/recBase.h"

namespace imsdkzuj {

using imsdk::_sdkcmd_base;
using imsdk::_sdkrespcmd_base;

// ---- values -----------------------------------------------------------------

// The properties of a task message, parsed from its properties text.
#define IM_FIELDS_st_msgProperties(F)                                \
  F(int32, timeZone, , PLAIN, DUMP, KEEP) /* the task's time zone */ \
  F(int64, timeTask, , PLAIN, DUMP, KEEP) /* the task's due time */  \
  F(int32, isFinish, , PLAIN, DUMP, KEEP) /* 1 finished, 0 open */   \
  F(int32, isTask, , PLAIN, DUMP, KEEP)   /* the task flag of the properties text */

struct st_msgProperties {
  IM_FIELDS_st_msgProperties(IM_FIELD)
};

// One stored task. fromeUserID is 0 for a task sent from this client;
// msgID is its local id until the server confirms it.
#define IM_FIELDS_st_task(F)                                                 \
  /* sender; 0 for a task sent from this client */                           \
  F(int64, fromeUserID, , PLAIN, DUMP, KEEP)                                 \
  /* send time (ms), 0 until the server confirms a sent task */              \
  F(int64, sendTime, , PLAIN, DUMP, KEEP)                                    \
  /* the message text */                                                     \
  F(std::string, body, , PLAIN, DUMP, KEEP)                                  \
  /* the server's message id; the local id of a sent task until confirmed */ \
  F(int64, msgID, , PLAIN, DUMP, KEEP)                                       \
  /* the task's properties, parsed from the message's properties text */     \
  F(st_msgProperties, properties, , PLAIN, DUMP, KEEP)                       \
  /* related user ids joined with ";" */                                     \
  F(std::string, relatedUsers, , PLAIN, DUMP, KEEP)                          \
  /* the same ids, filled when a task is read from the table */              \
  F(std::vector<int64>, vtRelatedUsers, , PLAIN, DUMP, KEEP)                 \
  /* pinned (1) or not (0) */                                                \
  F(int8, top, , PLAIN, DUMP, KEEP)

struct st_task {
  IM_FIELDS_st_task(IM_FIELD)
};

// One room: a named local list of users with a picture and a pin flag.
#define IM_FIELDS_st_room(F)                                                             \
  /* room id given by the table */                                                       \
  F(int32, roomID, , PLAIN, DUMP, KEEP)                                                  \
  /* name */                                                                             \
  F(std::string, roomName, , PLAIN, DUMP, KEEP)                                          \
  /* member user ids joined with ";" */                                                  \
  F(std::string, roomMember, , PLAIN, DUMP, KEEP)                                        \
  /* the same ids, filled when a room is read */                                         \
  F(std::vector<int64>, vtMember, , PLAIN, DUMP, KEEP)                                   \
  /* pinned (1) or not (0) */                                                            \
  F(int8, top, , PLAIN, DUMP, KEEP)                                                      \
  /* file name of the room picture inside "public/head/" under the client's root folder; \
     empty when there is none */                                                         \
  F(std::string, portraitUrl, , PLAIN, DUMP, KEEP)

struct st_room {
  IM_FIELDS_st_room(IM_FIELD)
};

// ---- tasks --------------------------------------------------------------------

#define IM_FIELDS_req_taskMsgCom(F) \
  /* the task message */            \
  F(int64, msgID, , PLAIN, DUMP, KEEP)

class req_taskMsgCom : public _sdkcmd_base {
 public:
  IM_FIELDS_req_taskMsgCom(IM_FIELD) IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_req_topTaskMsg(F)                           \
  F(int64, msgID, , PLAIN, DUMP, KEEP) /* the task message */ \
  F(int8, top, , PLAIN, DUMP, KEEP)    /* 1 pins it, 0 unpins it */

class req_topTaskMsg : public _sdkcmd_base {
 public:
  IM_FIELDS_req_topTaskMsg(IM_FIELD) IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_resp_taskMsgCom(F) \
  F(std::vector<st_task>, vtTask, , PLAIN, DUMP, KEEP) /* the tasks listed */

class resp_taskMsgCom : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_taskMsgCom(IM_FIELD) IM_RESP_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)
};

// ---- rooms --------------------------------------------------------------------

// vtMember: the members' user ids; portraitPath: a local image file, may be
// empty.
#define IM_FIELDS_req_createRoom(F)                             \
  /* the room's name */                                         \
  F(std::string, roomName, , PLAIN, DUMP, KEEP)                 \
  /* the members' user ids */                                   \
  F(std::vector<int64>, vtMember, , PLAIN, DUMP, KEEP)          \
  /* 1 pins the room */                                         \
  F(int8, top, , PLAIN, DUMP, KEEP)                             \
  /* a local image file for the room's picture; may be empty */ \
  F(std::string, portraitPath, , PLAIN, DUMP, KEEP)

class req_createRoom : public _sdkcmd_base {
 public:
  IM_FIELDS_req_createRoom(IM_FIELD) IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

// The name and the picture change only while their flags are raised.
#define IM_FIELDS_req_opRoom(F)                                               \
  /* the room */                                                              \
  F(int32, roomID, , PLAIN, DUMP, KEEP)                                       \
  /* its new name, used only when its flag is raised */                       \
  F(std::string, roomName, , FLAG, DUMP, KEEP)                                \
  /* a new picture (a local image file), used only when its flag is raised */ \
  F(std::string, portraitPath, , FLAG, DUMP, KEEP)

class req_opRoom : public _sdkcmd_base {
 public:
  IM_FIELDS_req_opRoom(IM_FIELD) IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_req_roomCom(F) F(int32, roomID, , PLAIN, DUMP, KEEP) /* the room */

class req_roomCom : public _sdkcmd_base {
 public:
  IM_FIELDS_req_roomCom(IM_FIELD) IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_req_topRoom(F)                       \
  F(int32, roomID, , PLAIN, DUMP, KEEP) /* the room */ \
  F(int8, top, , PLAIN, DUMP, KEEP)     /* 1 pins it, 0 unpins it */

class req_topRoom : public _sdkcmd_base {
 public:
  IM_FIELDS_req_topRoom(IM_FIELD) IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_resp_getAllRooms(F) \
  F(std::vector<st_room>, vtRoom, , PLAIN, DUMP, KEEP) /* the rooms */

class resp_getAllRooms : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_getAllRooms(IM_FIELD) IM_RESP_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)
};

// ---- message counts -------------------------------------------------------------

// targetID: a conversation, user or group.
#define IM_FIELDS_req_getMsgCount(F) \
  F(int64, targetID, , PLAIN, DUMP, KEEP) /* the conversation: a user or group id */

class req_getMsgCount : public _sdkcmd_base {
 public:
  IM_FIELDS_req_getMsgCount(IM_FIELD) IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_req_getMsgCountTopN(F)                                              \
  /* which conversations: 1 groups, 2 users, 3 groups counting only the messages that \
     mention the user */                                                              \
  F(int8, type, 1, PLAIN, DUMP, KEEP)                                                 \
  /* at most this many conversations */                                               \
  F(int32, topN, , PLAIN, DUMP, KEEP)

class req_getMsgCountTopN : public _sdkcmd_base {
 public:
  IM_FIELDS_req_getMsgCountTopN(IM_FIELD) IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

// The two lists have the same length and order.
#define IM_FIELDS_resp_getMsgCountTopN(F)                \
  /* the conversations, the most messages first */       \
  F(std::vector<int64>, vtTargetID, , PLAIN, DUMP, KEEP) \
  /* the message count of each, at the same position */  \
  F(std::vector<int32>, vtMsgCount, , PLAIN, DUMP, KEEP)

class resp_getMsgCountTopN : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_getMsgCountTopN(IM_FIELD)
      IM_RESP_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)
};

}  // namespace imsdkzuj

#endif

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
#define IM_FIELDS_st_msgProperties(F)     \
  F(int32, timeZone, , PLAIN, DUMP, KEEP) \
  F(int64, timeTask, , PLAIN, DUMP, KEEP) \
  F(int32, isFinish, , PLAIN, DUMP, KEEP) \
  F(int32, isTask, , PLAIN, DUMP, KEEP)

struct st_msgProperties {
  IM_FIELDS_st_msgProperties(IM_FIELD)
};

// One stored task. fromeUserID is 0 for a task sent from this client;
// msgID is its local id until the server confirms it.
#define IM_FIELDS_st_task(F)                                 \
  F(int64, fromeUserID, , PLAIN, DUMP, KEEP)                 \
  F(int64, sendTime, , PLAIN, DUMP, KEEP)                    \
  F(std::string, body, , PLAIN, DUMP, KEEP)                  \
  F(int64, msgID, , PLAIN, DUMP, KEEP)                       \
  F(st_msgProperties, properties, , PLAIN, DUMP, KEEP)       \
  F(std::string, relatedUsers, , PLAIN, DUMP, KEEP)          \
  F(std::vector<int64>, vtRelatedUsers, , PLAIN, DUMP, KEEP) \
  F(int8, top, , PLAIN, DUMP, KEEP)

struct st_task {
  IM_FIELDS_st_task(IM_FIELD)
};

// One room: a named local list of users with a picture and a pin flag.
#define IM_FIELDS_st_room(F)                           \
  F(int32, roomID, , PLAIN, DUMP, KEEP)                \
  F(std::string, roomName, , PLAIN, DUMP, KEEP)        \
  F(std::string, roomMember, , PLAIN, DUMP, KEEP)      \
  F(std::vector<int64>, vtMember, , PLAIN, DUMP, KEEP) \
  F(int8, top, , PLAIN, DUMP, KEEP)                    \
  F(std::string, portraitUrl, , PLAIN, DUMP, KEEP)

struct st_room {
  IM_FIELDS_st_room(IM_FIELD)
};

// ---- tasks --------------------------------------------------------------------

#define IM_FIELDS_req_taskMsgCom(F) F(int64, msgID, , PLAIN, DUMP, KEEP)

class req_taskMsgCom : public _sdkcmd_base {
 public:
  IM_FIELDS_req_taskMsgCom(IM_FIELD) IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_req_topTaskMsg(F)    \
  F(int64, msgID, , PLAIN, DUMP, KEEP) \
  F(int8, top, , PLAIN, DUMP, KEEP)

class req_topTaskMsg : public _sdkcmd_base {
 public:
  IM_FIELDS_req_topTaskMsg(IM_FIELD) IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_resp_taskMsgCom(F) F(std::vector<st_task>, vtTask, , PLAIN, DUMP, KEEP)

class resp_taskMsgCom : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_taskMsgCom(IM_FIELD) IM_RESP_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)
};

// ---- rooms --------------------------------------------------------------------

// vtMember: the members' user ids; portraitPath: a local image file, may be
// empty.
#define IM_FIELDS_req_createRoom(F)                    \
  F(std::string, roomName, , PLAIN, DUMP, KEEP)        \
  F(std::vector<int64>, vtMember, , PLAIN, DUMP, KEEP) \
  F(int8, top, , PLAIN, DUMP, KEEP)                    \
  F(std::string, portraitPath, , PLAIN, DUMP, KEEP)

class req_createRoom : public _sdkcmd_base {
 public:
  IM_FIELDS_req_createRoom(IM_FIELD) IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

// The name and the picture change only while their flags are raised.
#define IM_FIELDS_req_opRoom(F)                \
  F(int32, roomID, , PLAIN, DUMP, KEEP)        \
  F(std::string, roomName, , FLAG, DUMP, KEEP) \
  F(std::string, portraitPath, , FLAG, DUMP, KEEP)

class req_opRoom : public _sdkcmd_base {
 public:
  IM_FIELDS_req_opRoom(IM_FIELD) IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_req_roomCom(F) F(int32, roomID, , PLAIN, DUMP, KEEP)

class req_roomCom : public _sdkcmd_base {
 public:
  IM_FIELDS_req_roomCom(IM_FIELD) IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_req_topRoom(F)        \
  F(int32, roomID, , PLAIN, DUMP, KEEP) \
  F(int8, top, , PLAIN, DUMP, KEEP)

class req_topRoom : public _sdkcmd_base {
 public:
  IM_FIELDS_req_topRoom(IM_FIELD) IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_resp_getAllRooms(F) F(std::vector<st_room>, vtRoom, , PLAIN, DUMP, KEEP)

class resp_getAllRooms : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_getAllRooms(IM_FIELD) IM_RESP_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)
};

// ---- message counts -------------------------------------------------------------

// targetID: a conversation, user or group.
#define IM_FIELDS_req_getMsgCount(F) F(int64, targetID, , PLAIN, DUMP, KEEP)

class req_getMsgCount : public _sdkcmd_base {
 public:
  IM_FIELDS_req_getMsgCount(IM_FIELD) IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

#define IM_FIELDS_req_getMsgCountTopN(F) \
  F(int8, type, 1, PLAIN, DUMP, KEEP)    \
  F(int32, topN, , PLAIN, DUMP, KEEP)

class req_getMsgCountTopN : public _sdkcmd_base {
 public:
  IM_FIELDS_req_getMsgCountTopN(IM_FIELD) IM_REQ_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN)
};

// The two lists have the same length and order.
#define IM_FIELDS_resp_getMsgCountTopN(F)                \
  F(std::vector<int64>, vtTargetID, , PLAIN, DUMP, KEEP) \
  F(std::vector<int32>, vtMsgCount, , PLAIN, DUMP, KEEP)

class resp_getMsgCountTopN : public _sdkrespcmd_base {
 public:
  IM_FIELDS_resp_getMsgCountTopN(IM_FIELD)
      IM_RESP_OPS(INIT_BASE, DUMP_BASE, SIZE_OWN, COPY_FULL)
};

}  // namespace imsdkzuj

#endif

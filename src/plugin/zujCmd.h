// zujCmd: the enterprise plug-in's command numbers, 11000 + index, and the
// one list of its commands with their request and response records, from
// which the numbers, the record factory and the record conversions are
// generated. The plug-in claims 11000 to 11999; the numbers above the last
// command have none. Also the host's numbers the plug-in watches that the
// engine's public headers do not name.
#ifndef IMSDK_PLUGIN_ZUJCMD_H
#define IMSDK_PLUGIN_ZUJCMD_H

namespace imsdkzuj {

// One row per command, in number order: R(name, request, response).
// rec_none: no record in that direction. rec_hostSend: the engine's
// req_sendMessage from its pool of command 19 (sendTaskMsg is answered by
// the engine as its own send). _sdkcmd_base: a request with nothing but
// the localID.
#define ZUJ_CMD_LIST(R)                                                                 \
  R(sendTaskMsg, rec_hostSend, rec_none)                                                \
  R(topTaskMsg, req_topTaskMsg, resp_commonResult)                                      \
  R(getSendTaskMsgs, _sdkcmd_base, resp_taskMsgCom)                                     \
  R(getReceiveTaskMsgs, _sdkcmd_base, resp_taskMsgCom)                                  \
  R(getHistoryTaskMsgs, _sdkcmd_base, resp_taskMsgCom)                                  \
  R(getBodyTaskMsg, req_taskMsgCom, resp_commonResult)                                  \
  R(reCoveryTaskMsg, req_taskMsgCom, resp_commonResult)                                 \
  R(finishTaskMsg, req_taskMsgCom, resp_commonResult)                                   \
  R(createRoom, req_createRoom, resp_commonResult)                                      \
  R(opRoom, req_opRoom, resp_commonResult)                                              \
  R(delRoom, req_roomCom, resp_commonResult)                                            \
  R(getRoom, req_roomCom, resp_getAllRooms)                                             \
  R(getAllRooms, rec_none, resp_getAllRooms)                                            \
  R(topRoom, req_topRoom, resp_commonResult)                                            \
  R(getEnterpriseListByUser, rec_none, resp_getEnterpriseListByUser)                    \
  R(getVisibleOrgUsers, req_getVisibleOrgUsers, resp_getOrgUserAndChildNodes)           \
  R(queryEnterpriseUserlist, req_queryEnterpriseUserlist, resp_queryEnterpriseUserlist) \
  R(getMsgCount, req_getMsgCount, resp_commonResult)                                    \
  R(getMsgCountTopN, req_getMsgCountTopN, resp_getMsgCountTopN)                         \
  R(AddNote, req_AddNote, resp_commonResult)                                            \
  R(getNotes, req_getNotes, resp_getNotes)                                              \
  R(delNotes, req_delNotes, resp_commonResult)                                          \
  R(editNotes, req_editNotes, resp_commonResult)                                        \
  R(archiveNotes, req_archiveNotes, resp_commonResult)                                  \
  R(qEnUS, req_qEnUS, resp_qEnUS)                                                       \
  R(getOrgInfo, req_getOrgInfo, resp_getOrgInfo)

#define ZUJ_CMD_ENUM(name, request, response) zuj_cmd_##name,

enum enZujCmd {
  zuj_cmd_before_ = 10999,                 // bound, not a command
  ZUJ_CMD_LIST(ZUJ_CMD_ENUM) zuj_cmd_end_  // bound, not a command
};

#undef ZUJ_CMD_ENUM

const unsigned short kZujCmdFirst = 11000;
const int kZujCmdCount = zuj_cmd_end_ - kZujCmdFirst;
const unsigned short kZujCmdLast = kZujCmdFirst + kZujCmdCount - 1;
// The highest number of the range the plug-in reports.
const unsigned short kZujRangeMax = 11999;

// Whether cmd is one of the plug-in's commands (not merely in its range).
inline bool isZujCmd(unsigned short cmd) { return cmd >= kZujCmdFirst && cmd <= kZujCmdLast; }
// The table index of a plug-in command.
inline int zujIndex(unsigned short cmd) { return cmd - kZujCmdFirst; }

// Network commands after which the plug-in runs, those it calls for the
// enterprise directory, and the notification it reads, in the engine's
// numbering.
enum enZujHostNet {
  zuj_net_login = 1,
  zuj_net_sendMessage = 30,
  zuj_net_getMessages = 35,
  zuj_net_getEnterpriseListByUser = 63,
  zuj_net_getVisibleOrgUsers = 64,
  zuj_net_queryEnterpriseUserlist = 65,
  zuj_net_getEntOrgsTimestamp = 66,
  zuj_notify_msgStore = 145,
};

// The message type of a task message (low byte of messageType).
const int kZujTaskMsgType = 17;

// The code of a command sent while nobody is signed in (no user's files
// open in the engine's current session), and of a command on the user's
// tasks, rooms or notes whose statement failed.
const int kZujNotDone = -2;
// Such a command's code from its store's result (0, or -1 on failure and
// while nobody is signed in).
inline int zujCodeOf(int stored) { return stored == 0 ? 0 : kZujNotDone; }

}  // namespace imsdkzuj

#endif

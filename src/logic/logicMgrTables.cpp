// The logic manager's process-wide tables, filled from the command
// catalogue (routes, handler names, login gate) and from the handler lists
// below. A handler joins the tables by its row in one of the lists; until
// then its command is answered with err_sdk_noAchieve.
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "cmd/cmdCatalog.h"
#include "common/pinyin.h"
#include "common/processWide.h"
#include "logic/logicHandlerTemplates.h"
#include "logic/logicMgr.h"

namespace imsdk {

logicMgr::cmdFunc g_logicMgrcmdFunc[logic_cmd_max];
logicMgr::transFunc g_logicMgrTransFunc[logic_cmd_max];
logicMgr::otherFunc g_logicMgrotherFunc[inner_cmd_max];
logicMgr::otherFunc g_logicMgrnotifyFunc[net_cmd_max];

namespace {

// The commands the login gate lets through (logicMgr.h).
struct loginGateTables {
  std::map<unsigned short, unsigned short> in;
  std::map<unsigned short, unsigned short> ex;
};

// Command handlers written so far: X(name) for a logicMgr member `name` of
// the form cmdFunc, named so in the catalogue.
// clang-format off
#define IM_LOGIC_CMD_HANDLERS(X) \
  X(cmd_login)                   \
  X(cmd_login_out)               \
  X(cmd_Verfiyimg)               \
  X(cmd_login_auto)              \
  X(cmd_offLineLogin)            \
  X(cmd_setTokenAndOlState)      \
  X(cmd_setOLtype)               \
  X(cmd_wakeUp)                  \
  /* composed command handlers */ \
  X(cmd_buddy_list)              \
  X(cmd_getServerTime)           \
  X(cmd_getMySelf)               \
  X(cmd_getReContactList)        \
  X(cmd_getGroups)               \
  X(cmd_getBuddyVerifyType)      \
  X(cmd_getUrlInfo)              \
  X(cmd_getClientKey)            \
  X(cmd_delReContact)            \
  X(cmd_transferOuterMsgDb)      \
  X(cmd_getP2pUsers)
// clang-format on

// Handlers of the "other" channel for host commands: X(name) for a member
// `name` of the form otherFunc, named so in the catalogue.
// clang-format off
#define IM_LOGIC_OTHER_HANDLERS(X) \
  /* file and image transfer */    \
  X(other_sendFiles)               \
  X(other_sendImg)                 \
  X(other_setHeadImg)              \
  X(other_recvImg)                 \
  X(other_recvFiles)               \
  X(other_downloadFile)
// clang-format on

// Handlers of the "other" channel for the engine's own posts (the login's
// synchronisation, file lists, internal tasks): X(number, name).
// clang-format off
#define IM_LOGIC_INNER_HANDLERS(X)                                \
  /* head images and the gap repair */                            \
  X(inner_cmd_dlHeadImage, other_dlHeadImage)                     \
  X(inner_cmd_dlBkimg, other_dlBkimg)                             \
  X(inner_cmd_UpdateHeadImage, other_UpdateHeadImage)             \
  X(inner_cmd_updateGMHead, other_CheckGMemberHeadImage)          \
  X(inner_cmd_updateMsg, other_Updatemsg)                         \
  /* the member list of a group from the server */                \
  X(inner_cmd_getGroupmember, other_getGMfromNet)                 \
  /* post-login synchronisation */                                \
  X(logic_cmd_login, other_Login)
// clang-format on

// Notification handlers: X(notification type, name).
// clang-format off
#define IM_LOGIC_NOTIFY_HANDLERS(X)                                          \
  X(net_notify_Present, notify_Present)                                      \
  /* the other server notifications and the transfer events */               \
  X(net_notify_msgStore, notify_msgStore)                                    \
  X(net_notify_buddyreqVerBox, notify_lastSysMsg)                            \
  X(net_notify_respBuddy, notify_lastSysMsg)                                 \
  X(net_notify_pushMessage, notify_pushMessage)                              \
  X(net_notify_operateBuddy, notify_operateBuddy)                            \
  X(net_notify_operateUser, notify_operateUser)                              \
  X(net_notify_reqGroup, notify_lastSysMsg)                                  \
  X(net_notify_respGroup, notify_lastSysMsg)                                 \
  X(net_notify_adminRespGroupDone, notify_AdminrespGroupDone)                \
  X(net_notify_groupRefresh, notify_groupFresh)                              \
  X(net_notify_transferGroup, notify_transferGroup)                          \
  X(net_notify_groupMemberInfoRefresh, notify_groupMemberInfoRefresh)        \
  X(net_notify_groupMembersRefresh, notify_groupMembersRefresh)              \
  X(net_notify_error, notify_error)                                          \
  X(net_notify_faceJoinGroup, notify_faceJoinGroup)                          \
  X(net_notify_exitFaceJoinGroup, notify_exitFaceJoinGroup)                  \
  X(net_notify_createFaceGroupSuccess, notify_createFaceGroupSuccess)        \
  X(net_notify_faceAddBuddy, notify_faceAddBuddy)                            \
  X(net_notify_exitFaceAddBuddy, notify_exitFaceAddBuddy)                    \
  X(net_notify_faceAddBuddyConfirmp, notify_faceAddBuddyConfirmp)            \
  X(net_notify_p2pUserStatuschg, notify_p2pUserStatusChg)                    \
  X(net_cmd_p2pError, notify_p2pError)
// clang-format on

logicMgr::cmdFunc cmdHandlerOf(cmdHandler name) {
  switch (name) {
#define IM_CMD_CASE(name) \
  case cmdHandler::name: return &logicMgr::name;
    IM_LOGIC_CMD_HANDLERS(IM_CMD_CASE)
#undef IM_CMD_CASE
    // Pass-through handlers: one template instance per row of
    // logicHandlerRows.h.
#define IM_PASS_CASE(handler, ...) \
  case cmdHandler::handler: return &logicMgr::passThrough<passRow_##handler>;
    IM_LOGIC_PASS_ROWS(IM_PASS_CASE)
#undef IM_PASS_CASE
    // Handlers of their own that run feature operations.
#define IM_FEATURE_CASE(handler, member) \
  case cmdHandler::handler: return &logicMgr::member;
    IM_LOGIC_FEATURE_CMD_HANDLERS(IM_FEATURE_CASE)
#undef IM_FEATURE_CASE
    default: return nullptr;
  }
}

logicMgr::otherFunc otherHandlerOf(cmdHandler name) {
  switch (name) {
#define IM_OTHER_CASE(name) \
  case cmdHandler::name: return &logicMgr::name;
    IM_LOGIC_OTHER_HANDLERS(IM_OTHER_CASE)
#undef IM_OTHER_CASE
    // Searches and the import (logicHandlerRows.h).
#define IM_FEATURE_OTHER_CASE(handler, member) \
  case cmdHandler::handler: return &logicMgr::member;
    IM_LOGIC_FEATURE_OTHER_HANDLERS(IM_FEATURE_OTHER_CASE)
#undef IM_FEATURE_OTHER_CASE
    default: return nullptr;
  }
}

void fillCommandRow(unsigned short cmd, const cmdFacts& row) {
  switch (row.route) {
    case route_net:
      g_logicMgrTransFunc[cmd] = &logicMgr::transCmdToNet;
      g_logicMgrcmdFunc[cmd] = cmdHandlerOf(row.handler);
      break;
    case route_db:
      g_logicMgrTransFunc[cmd] = &logicMgr::transCmdToDb;
      g_logicMgrcmdFunc[cmd] = cmdHandlerOf(row.handler);
      break;
    case route_other:
      g_logicMgrTransFunc[cmd] = &logicMgr::transCmdToOther;
      g_logicMgrotherFunc[cmd] = otherHandlerOf(row.handler);
      break;
    case route_here:
      // The cancel runs in the routing slot itself; the others are handlers
      // that the "request" thread runs.
      if (row.handler == cmdHandler::transCmdCancle)
        g_logicMgrTransFunc[cmd] = &logicMgr::transCmdCancle;
      else
        g_logicMgrcmdFunc[cmd] = cmdHandlerOf(row.handler);
      break;
    case route_none: break;
  }
  if ((row.login & pre_in) != 0) g_specMsgMap[cmd] = 0;
  if ((row.login & pre_ex) != 0) g_specMsgMapEx[cmd] = 0;
}

void fillTables() {
  for (unsigned short cmd = 0; cmd < logic_cmd_max; cmd++)
    fillCommandRow(cmd, kCmdCatalog[cmd]);
#define IM_INNER_ROW(number, name)                                                        \
  static_assert(static_cast<int>(number) < inner_cmd_max, "task beyond the other table"); \
  g_logicMgrotherFunc[number] = &logicMgr::name;
  IM_LOGIC_INNER_HANDLERS(IM_INNER_ROW)
  // The group file list and the member refresh (logicHandlerRows.h).
  IM_LOGIC_FEATURE_INNER_HANDLERS(IM_INNER_ROW)
#undef IM_INNER_ROW
#define IM_NOTIFY_ROW(type, name)                                            \
  static_assert((type) < net_cmd_max, "type beyond the notification table"); \
  g_logicMgrnotifyFunc[type] = &logicMgr::name;
  IM_LOGIC_NOTIFY_HANDLERS(IM_NOTIFY_ROW)
#undef IM_NOTIFY_ROW
}

}  // namespace

std::map<unsigned short, unsigned short>& g_specMsgMap = processWide<loginGateTables>().in;
std::map<unsigned short, unsigned short>& g_specMsgMapEx = processWide<loginGateTables>().ex;

bool logicMgr::other_getGMfromNet(void* data, unsigned int len, bool sync) {
  return groupMembersFromNetWith<groupLogic>(data, len, sync);
}

void logicMgrTablesInit() {
  static std::once_flag filled;
  std::call_once(filled, [] {
    srand(static_cast<unsigned int>(time(nullptr)));
    logicCmdDataFuncInit();
    fillTables();
    xxInitPinyinDB();
  });
}

}  // namespace imsdk

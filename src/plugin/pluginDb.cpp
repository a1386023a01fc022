// pluginDb: the "dataBase" handler table and the directory's response hooks.
#include "plugin/pluginDb.h"

#include "cmd/cmdTable.h"
#include "core/errCode.h"
#include "core/innerMsg.h"
#include "plugin/MsgCountLogic.h"
#include "plugin/entLogic.h"
#include "plugin/noteLogic.h"
#include "plugin/roomLogic.h"
#include "plugin/taskLogic.h"
#include "plugin/zuj_plugin.h"

namespace imsdkzuj {

using imsdk::resp_commonResult;

namespace {

// 11000: the task is stored and goes on to the host's "net" channel as the
// host's own send command, which answers it - in the session the task was
// sent in, so that it is cancelled with that session and never goes out
// from another.
void sendTaskOp(zujCall& call) {
  auto* message = static_cast<req_sendMessage*>(call.request);
  taskLogic(call.plugin).sendTaskMsg(message);
  innerMsg msg;
  msg.pData = call.request;
  msg.len = call.len;
  msg.session = call.session;
  msg.call = call.waiting;
  IPluginSlot* slot = call.plugin->getPlugInSlot();
  if (slot->sendtoNet(imsdk::logic_cmd_sendMessage, &msg, msg.size(), false) != 0) {
    call.requestTaken = true;
    return;
  }
  // Only a stopping client's channel takes nothing: the task is cancelled
  // with it, neither pending nor answered by the host's send.
  call.plugin->takeSendTasklocalID(message->localID);
  call.plugin->answerHostSend(message->localID, imsdk::err_sdk_cancle);
}

resp_commonResult* commonOf(zujCall& call) {
  return static_cast<resp_commonResult*>(call.response);
}

// The note commands set their codes from the operations' results.
void addNoteOp(zujCall& call) {
  auto* request = static_cast<req_AddNote*>(call.request);
  noteLogic(call.plugin).zuj_db_AddNote(request, call.len);
  int64 id = request->noteInfo.id;
  commonOf(call)->code = id == 0 ? kZujNotDone : 0;
  if (id != 0) commonOf(call)->value_i64 = id;
}

// Without the user's notes to read (nobody signed in) the read fails.
void getNotesOp(zujCall& call) {
  int read = noteLogic(call.plugin)
                 .zuj_db_getNotes(static_cast<req_getNotes*>(call.request), call.len,
                                  static_cast<resp_getNotes*>(call.response));
  call.response->code = read != 0 ? 0 : kZujNotDone;
}

void delNotesOp(zujCall& call) {
  int done = noteLogic(call.plugin)
                 .zuj_db_delNotes(static_cast<req_delNotes*>(call.request), call.len);
  call.response->code = done != 0 ? 0 : kZujNotDone;
}

void editNotesOp(zujCall& call) {
  bool ok = noteLogic(call.plugin)
                .zuj_db_editNotes(static_cast<req_editNotes*>(call.request), call.len);
  call.response->code = ok ? 0 : kZujNotDone;
}

void archiveNotesOp(zujCall& call) {
  bool ok = noteLogic(call.plugin)
                .zuj_db_archiveNotes(static_cast<req_archiveNotes*>(call.request), call.len);
  call.response->code = ok ? 0 : kZujNotDone;
}

}  // namespace

#define ZUJ_DB(name, shape, op) \
  { "zuj_db_" #name, zujShape_##shape, op }
#define ZUJ_ELSEWHERE \
  { nullptr, zujShape_none, nullptr }

const zujHandler zuj_pluginDbFunc[kZujCmdCount] = {
    ZUJ_DB(sendTaskMsg, hostSend, &sendTaskOp),
    ZUJ_DB(topTaskMsg, answer, &zujLogicOp<&taskLogic::topTaskMsg>),
    ZUJ_DB(getSendTaskMsgs, answer, &zujLogicOp<&taskLogic::getSendTaskMsgs>),
    ZUJ_DB(getReceiveTaskMsgs, answer, &zujLogicOp<&taskLogic::getReceiveTaskMsgs>),
    ZUJ_DB(getHistoryTaskMsgs, answer, &zujLogicOp<&taskLogic::getHistoryTaskMsgs>),
    ZUJ_DB(getBodyTaskMsg, answer, &zujLogicOp<&taskLogic::getBodyTaskMsg>),
    ZUJ_DB(reCoveryTaskMsg, answer, &zujLogicOp<&taskLogic::reCoveryTaskMsg>),
    ZUJ_DB(finishTaskMsg, answer, &zujLogicOp<&taskLogic::finishTaskMsg>),
    ZUJ_DB(createRoom, answer, &zujLogicOp<&roomLogic::createRoom>),
    ZUJ_DB(opRoom, answer, &zujLogicOp<&roomLogic::opRoom>),
    ZUJ_DB(delRoom, answer, &zujLogicOp<&roomLogic::delRoom>),
    ZUJ_DB(getRoom, answer, &zujLogicOp<&roomLogic::getRoom>),
    ZUJ_DB(getAllRooms, push, &zujPushOp<&roomLogic::sendRoomToUI>),
    ZUJ_DB(topRoom, answer, &zujLogicOp<&roomLogic::topRoom>),
    ZUJ_DB(getEnterpriseListByUser, push, &zujPushOp<&entLogic::sendEntstoUI>),
    ZUJ_ELSEWHERE,  // 11015 getVisibleOrgUsers runs on "net"
    ZUJ_ELSEWHERE,  // 11016 queryEnterpriseUserlist runs on "net"
    ZUJ_DB(getMsgCount, answer, &zujLogicOp<&MsgCountLogic::getMsgCount>),
    ZUJ_DB(getMsgCountTopN, answer, &zujLogicOp<&MsgCountLogic::getMsgCountTopN>),
    ZUJ_DB(AddNote, answer, &addNoteOp),
    ZUJ_DB(getNotes, answer, &getNotesOp),
    ZUJ_DB(delNotes, answer, &delNotesOp),
    ZUJ_DB(editNotes, answer, &editNotesOp),
    ZUJ_DB(archiveNotes, answer, &archiveNotesOp),
    ZUJ_DB(qEnUS, answer, &zujLogicOp<&entLogic::ent_qEnUS>),
    ZUJ_DB(getOrgInfo, answer, &zujLogicOp<&entLogic::ent_getOrgInfo>),
};

#undef ZUJ_DB
#undef ZUJ_ELSEWHERE

pluginDb::pluginDb(IPlugin* plugin) : pluginStage(plugin) {}

pluginDb::~pluginDb() {}

bool pluginDb::onDb(unsigned short cmd, void* data, unsigned int len, unsigned int session) {
  if (isZujCmd(cmd))
    runHandler(zuj_pluginDbFunc[zujIndex(cmd)], sourceName(__FILE__), cmd, data, len, session);
  return true;
}

void pluginDb::initEntIDandOrgTmp() {
  if (auto hook = plugin()->features().initEntIDandOrgTmp) hook(plugin());
}

void pluginDb::localSearch(void* data) {
  if (auto hook = plugin()->features().localSearch) hook(plugin(), data);
}

void pluginDb::reContactList(void* data) {
  if (auto hook = plugin()->features().reContactList) hook(plugin(), data);
}

}  // namespace imsdkzuj

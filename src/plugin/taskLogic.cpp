// taskLogic: task messages sent, confirmed, captured and listed.
#include "plugin/taskLogic.h"

#include "aphead_types.h"
#include "common/tools.h"
#include "core/innerMsg.h"
#include "plugin/dbTask.h"
#include "plugin/zujCmd.h"
#include "plugin/zujDbScope.h"
#include "plugin/zuj_plugin.h"

namespace imsdkzuj {

using com::yox::im::ap::MessageStorageResult;
using com::yox::im::ap::SendMessageResult;
using com::yox::im::service::MessageStorageBean;
using imsdk::tools;

namespace {

// Keeps task messages as rows of the task store and answers the commands that list or change them.
// A task sent from here is stored under its local id and marked pending; onSentMessage later takes
// that mark and puts the server's id and time in the row. Incoming messages pass the type test in
// onMsgStore or onGotMessages, become st_task values and are written by getOffLineMsg. Methods
// with a response report their outcome in its code and return 1 either way.
st_task makeTask(zuj_plugin* plugin, int64 from, int64 sendTime, const std::string& body,
                 int64 msgID, const std::string& properties,
                 const std::vector<int64>& related) {
  st_task t;
  t.fromeUserID = from;
  t.sendTime = sendTime;
  t.body = body;
  t.msgID = msgID;
  plugin->parse_json(properties.c_str(), t.properties);
  // Only the joined text is set, so ids 5 and 9 give "5;9"; vtRelatedUsers stays empty in a task
  // built here.
  t.relatedUsers = tools::int64_To_String(related, ";");
  t.top = 0;
  return t;
}

// Only the low eight bits count: a type with 0x100 added is judged the same as without it.
bool isTaskType(int type) { return (type & 0xff) == kZujTaskMsgType; }

}  // namespace

taskLogic::taskLogic(IPlugin* plugin) : m_plugin(getzuj_Plugin(plugin)) {}

// Sender 0 and time 0 mark the task as sent from here and not yet confirmed.
st_task taskLogic::taskOf(zuj_plugin* plugin, const req_sendMessage& m) {
  return makeTask(plugin, 0, 0, m.message, m.localID, m.msgProperties, m.relatedUsers);
}

st_task taskLogic::taskOf(zuj_plugin* plugin, const MessageStorageBean& b) {
  return makeTask(plugin, b.sendUserID, b.sendTime, b.message, b.messageID, b.msgProperties,
                  b.relatedUsers);
}

int taskLogic::sendTaskMsg(req_sendMessage* request) {
  st_task task = taskOf(m_plugin, *request);
  {
    zujDbScope scope(m_plugin->zujDb());
    dbTask(scope.db()).setDbTask(task);
  }
  // Marked pending only after the row is written, so a result that finds the mark comes after the
  // attempt to store its row.
  m_plugin->setSendTasklocalID(request->localID);
  return 1;
}

int taskLogic::topTaskMsg(req_topTaskMsg* request, resp_commonResult* response) {
  zujDbScope scope(m_plugin->zujDb());
  response->code = zujCodeOf(dbTask(scope.db()).updataTop(request->msgID, request->top));
  return 1;
}

int taskLogic::getSendTaskMsgs(_sdkcmd_base*, resp_taskMsgCom* response) {
  zujDbScope scope(m_plugin->zujDb());
  response->code = zujCodeOf(dbTask(scope.db()).getSendTaskMsgs(response->vtTask));
  return 1;
}

int taskLogic::getReceiveTaskMsgs(_sdkcmd_base*, resp_taskMsgCom* response) {
  zujDbScope scope(m_plugin->zujDb());
  response->code = zujCodeOf(dbTask(scope.db()).getReceiveTaskMsgs(response->vtTask));
  return 1;
}

int taskLogic::getHistoryTaskMsgs(_sdkcmd_base*, resp_taskMsgCom* response) {
  zujDbScope scope(m_plugin->zujDb());
  response->code = zujCodeOf(dbTask(scope.db()).getHistoryTaskMsgs(response->vtTask));
  return 1;
}

int taskLogic::getBodyTaskMsg(req_taskMsgCom* request, resp_commonResult* response) {
  zujDbScope scope(m_plugin->zujDb());
  response->code = zujCodeOf(dbTask(scope.db()).getBody(request->msgID, response->value_str));
  return 1;
}

int taskLogic::reCoveryTaskMsg(req_taskMsgCom* request, resp_commonResult* response) {
  return setFinish(request, response, 0);
}

int taskLogic::finishTaskMsg(req_taskMsgCom* request, resp_commonResult* response) {
  return setFinish(request, response, 1);
}

int taskLogic::setFinish(req_taskMsgCom* request, resp_commonResult* response, int isFinish) {
  zujDbScope scope(m_plugin->zujDb());
  response->code = zujCodeOf(dbTask(scope.db()).updataIsFinish(request->msgID, isFinish));
  return 1;
}

// Takes tasks from both incoming paths; one scope and one store serve the whole list.
int taskLogic::getOffLineMsg(const std::vector<st_task>& tasks) {
  zujDbScope scope(m_plugin->zujDb());
  dbTask store(scope.db());
  for (const st_task& t : tasks) store.setDbTask(t);
  return 1;
}

int taskLogic::updataMsgID(const SendMessageResult* result) {
  zujDbScope scope(m_plugin->zujDb());
  dbTask(scope.db()).updataMsgID(result->localID, result->messageID, result->sendTime);
  return 1;
}

// The caller must pass an innerMsg whose pData is null or points to a MessageStorageBean, as the
// casts check nothing.
void taskLogic::onMsgStore(void* data, unsigned int len) {
  if (data == nullptr || len == 0) return;
  const auto* bean =
      static_cast<const MessageStorageBean*>(static_cast<innerMsg*>(data)->pData);
  if (bean == nullptr || !isTaskType(bean->messageType)) return;
  getOffLineMsg({taskOf(m_plugin, *bean)});
}

// Only a result for a pending task changes a row, and only once.
void taskLogic::onSentMessage(const SendMessageResult* result) {
  // A failed result leaves the pending mark, so a later success with the same localID can still
  // confirm the row.
  if (result->code != 0) return;
  if (!m_plugin->takeSendTasklocalID(result->localID)) return;
  updataMsgID(result);
}

void taskLogic::onGotMessages(const MessageStorageResult* result) {
  if (result->code != 0) return;
  std::vector<st_task> tasks;
  for (const MessageStorageBean& bean : result->msgs.messageList)
    if (isTaskType(bean.messageType)) tasks.push_back(taskOf(m_plugin, bean));
  // A batch without tasks never opens the store.
  if (!tasks.empty()) getOffLineMsg(tasks);
}

}  // namespace imsdkzuj

// taskLogic: the plug-in's task messages - chat messages of type 17 whose
// properties text carries a task's time zone, due time, finished flag and
// task flag. It keeps a copy of every task sent through command 11000 or
// seen arriving (notification, message pull) in im_task, confirms sent
// tasks when the server accepts them, and answers the task commands (code
// 0, or kZujNotDone when the store did not do its work, as while nobody is
// signed in). Built on the stack per request; every operation returns 1.
#ifndef IMSDK_PLUGIN_TASKLOGIC_H
#define IMSDK_PLUGIN_TASKLOGIC_H

#include <vector>

#include "ap_types.h"
#include "cmd/recBase.h"
#include "cmd/recMessage.h"
#include "core/IPlugin.h"
#include "plugin/recTask.h"

namespace imsdkzuj {

using imsdk::IPlugin;
using imsdk::req_sendMessage;
using imsdk::resp_commonResult;

class zuj_plugin;

class taskLogic {
 public:
  explicit taskLogic(IPlugin* plugin);

  // Stores the task about to be sent (msgID its local id, sender 0) and
  // marks its local id pending.
  int sendTaskMsg(req_sendMessage* request);
  int topTaskMsg(req_topTaskMsg* request, resp_commonResult* response);
  int getSendTaskMsgs(_sdkcmd_base* request, resp_taskMsgCom* response);
  int getReceiveTaskMsgs(_sdkcmd_base* request, resp_taskMsgCom* response);
  int getHistoryTaskMsgs(_sdkcmd_base* request, resp_taskMsgCom* response);
  int getBodyTaskMsg(req_taskMsgCom* request, resp_commonResult* response);
  int reCoveryTaskMsg(req_taskMsgCom* request, resp_commonResult* response);
  int finishTaskMsg(req_taskMsgCom* request, resp_commonResult* response);
  // Stores arrived tasks in order.
  int getOffLineMsg(const std::vector<st_task>& tasks);
  // The server accepted a sent task: its row takes the server's id and
  // send time (see dbTask::updataMsgID).
  int updataMsgID(const com::yox::im::ap::SendMessageResult* result);

  // The hooks on host traffic: a stored-message notification (its
  // payload), the result of the host's sendMessage and getMessages calls.
  void onMsgStore(void* data, unsigned int len);
  void onSentMessage(const com::yox::im::ap::SendMessageResult* result);
  void onGotMessages(const com::yox::im::ap::MessageStorageResult* result);

  // The task a message makes: properties parsed from its properties text,
  // related users joined with ";", not pinned.
  static st_task taskOf(zuj_plugin* plugin, const req_sendMessage& message);
  static st_task taskOf(zuj_plugin* plugin,
                        const com::yox::im::service::MessageStorageBean& bean);

 private:
  int setFinish(req_taskMsgCom* request, resp_commonResult* response, int isFinish);

  zuj_plugin* m_plugin;
};

}  // namespace imsdkzuj

#endif

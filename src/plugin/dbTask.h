// dbTask: the store of task messages, table im_task of "zuj.db", one row
// per message id (the local id of a sent task until the server confirms
// it). Used inside a zujDbScope of the plug-in connection.
#ifndef IMSDK_PLUGIN_DBTASK_H
#define IMSDK_PLUGIN_DBTASK_H

#include <string>
#include <vector>

#include "plugin/recTask.h"
#include "plugin/zujStore.h"

namespace imsdkzuj {

class dbTask : public zujStore {
 public:
  explicit dbTask(dbUtils* db);

  // Inserts the task, or overwrites every column of the row with its
  // msgID (top and isFinish included).
  int setDbTask(const st_task& task);
  int addDbTask(const st_task& task);
  int updateDbTask(const st_task& task);
  int updataIsFinish(int64 msgID, int isFinish);
  int updataTop(int64 msgID, int8 top);
  // The server's confirmation of a sent task, in one transaction: the row
  // of oldMsgID takes newMsgID and sendTime; when a row with newMsgID is
  // there already (the server's copy came first), that row takes the pin
  // and finish marks of the local row, and the local row goes.
  int updataMsgID(int64 oldMsgID, int64 newMsgID, int64 sendTime);
  // The body of the task, "" when there is none; -1 without a connection.
  int getBody(int64 msgID, std::string& body);
  // Open tasks sent from this client, open tasks received, finished tasks;
  // rows appended in the table's order. -1 without a connection.
  int getSendTaskMsgs(std::vector<st_task>& tasks);
  int getReceiveTaskMsgs(std::vector<st_task>& tasks);
  int getHistoryTaskMsgs(std::vector<st_task>& tasks);

 private:
  int readTasks(const char* sql, std::vector<st_task>& tasks);
  // Reads the row of msgID; false when there is none.
  bool getTask(int64 msgID, st_task& task);
};

}  // namespace imsdkzuj

#endif

// MsgCountLogic: counts over the host's message tables.
#include "plugin/MsgCountLogic.h"

#include "plugin/dbSdk.h"
#include "plugin/zujDbScope.h"
#include "plugin/zuj_plugin.h"

namespace imsdkzuj {

MsgCountLogic::MsgCountLogic(IPlugin* plugin) : m_plugin(getzuj_Plugin(plugin)) {}

int MsgCountLogic::getMsgCount(req_getMsgCount* request, resp_commonResult* response) {
  zujDbScope scope(m_plugin->imsgDb());
  response->value_i32 = dbSdk(scope.db()).getTotalMsgCount(request->targetID);
  response->code = 0;
  return 1;
}

// The user's id and the counts come from two files, one lock at a time.
bool MsgCountLogic::getMsgCountTopN(req_getMsgCountTopN* request,
                                    resp_getMsgCountTopN* response) {
  response->code = 0;
  int64 myID = 0;
  {
    zujDbScope scope(m_plugin->imuserDb());
    myID = dbSdk(scope.db()).getMyselfId();
  }
  if (myID < 1) return false;
  zujDbScope scope(m_plugin->imsgDb());
  dbSdk(scope.db())
      .getMsgCountTopN(myID, request->topN, request->type, response->vtTargetID,
                       response->vtMsgCount);
  return true;
}

}  // namespace imsdkzuj

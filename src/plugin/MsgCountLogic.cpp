// MsgCountLogic: counts over the host's message tables.
#include "plugin/MsgCountLogic.h"

#include "core/errCode.h"
#include "plugin/dbSdk.h"
#include "plugin/zujDbScope.h"
#include "plugin/zuj_plugin.h"

namespace imsdkzuj {

MsgCountLogic::MsgCountLogic(IPlugin* plugin) : m_plugin(getzuj_Plugin(plugin)) {}

int MsgCountLogic::getMsgCount(req_getMsgCount* request, resp_commonResult* response) {
  zujDbScope scope(m_plugin->imsgDb());
  int n = dbSdk(scope.db()).getTotalMsgCount(request->targetID);
  response->value_i32 = n < 0 ? 0 : n;
  response->code = n < 0 ? imsdk::err_sdk_dbNoAccess : imsdk::err_ok;
  return 1;
}

// The user's id and the counts come from two files, one lock at a time. A
// file that cannot be read answers an error with empty lists, never an
// empty answer that looks like a success.
bool MsgCountLogic::getMsgCountTopN(req_getMsgCountTopN* request,
                                    resp_getMsgCountTopN* response) {
  response->code = imsdk::err_ok;
  int64 myID = 0;
  {
    zujDbScope scope(m_plugin->imuserDb());
    myID = dbSdk(scope.db()).getMyselfId();
  }
  if (myID < 0) response->code = imsdk::err_sdk_dbNoAccess;
  if (myID < 1) return false;
  zujDbScope scope(m_plugin->imsgDb());
  if (dbSdk(scope.db())
          .getMsgCountTopN(myID, request->topN, request->type, response->vtTargetID,
                           response->vtMsgCount) < 0) {
    response->code = imsdk::err_sdk_dbNoAccess;
    return false;
  }
  return true;
}

}  // namespace imsdkzuj

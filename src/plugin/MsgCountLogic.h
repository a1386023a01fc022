// MsgCountLogic: message counts of the host's stored conversations, read
// straight from the host's files: one conversation's count (11017) and the
// conversations that hold the most (11018). Built on the stack per request.
#ifndef IMSDK_PLUGIN_MSGCOUNTLOGIC_H
#define IMSDK_PLUGIN_MSGCOUNTLOGIC_H

#include "cmd/recBase.h"
#include "core/IPlugin.h"
#include "plugin/recTask.h"

namespace imsdkzuj {

using imsdk::IPlugin;
using imsdk::resp_commonResult;

class zuj_plugin;

class MsgCountLogic {
 public:
  explicit MsgCountLogic(IPlugin* plugin);

  // value_i32: the conversation's message count (0 without its table).
  // code err_sdk_dbNoAccess, with 0, when the host's file cannot be read.
  int getMsgCount(req_getMsgCount* request, resp_commonResult* response);
  // The lists stay empty when the signed-in user is unknown; false then.
  // code err_sdk_dbNoAccess, with empty lists, when a host file cannot be
  // read.
  bool getMsgCountTopN(req_getMsgCountTopN* request, resp_getMsgCountTopN* response);

 private:
  zuj_plugin* m_plugin;
};

}  // namespace imsdkzuj

#endif

// pluginStage: the shape every plug-in command handler runs.
#include "plugin/pluginStage.h"

#include <cstdint>
#include <cstring>

#include "cmd/recMessage.h"
#include "core/errCode.h"
#include "core/innerMsg.h"
#include "plugin/zujCmd.h"
#include "plugin/zujCmdTable.h"
#include "plugin/zuj_plugin.h"

namespace imsdkzuj {

using imsdk::err_sdk_noAchieve;
using imsdk::err_sdk_param;
using imsdk::req_sendMessage;

// Runs one plug-in command from its table row: runHandler unpacks the innerMsg payload into a
// zujCall, picks the shape's method and finally settles who owns the request record. The shapes
// differ in how they report failure: runAnswer writes a code into the response record, runPush
// calls sendError and runHostSend calls answerHostSend. The zujCall is the state shared by shape
// and operation, and its requestTaken flag is how an operation keeps the record from being
// released.
_sdkcmd_base* payloadRecord(void* data, unsigned int len) {
  if (len == 0 || data == nullptr) return nullptr;
  return static_cast<_sdkcmd_base*>(static_cast<innerMsg*>(data)->pData);
}

// "src/plugin/pluginNet.cpp" gives "pluginNet.cpp"; the result points into path and lives only as
// long as it does.
const char* sourceName(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

pluginStage::pluginStage(IPlugin* plugin) : m_plugin(plugin) {}

pluginStage::~pluginStage() {}

zuj_plugin* pluginStage::plugin() { return getzuj_Plugin(m_plugin); }

// The handler's address is logged as a number of the line's %d, as it
// always was; only its low bits fit.
void pluginStage::logBegin(const char* file, const char* name) {
  plugin()->log(imsdk::enlog_trace, "THIS:%d FILE: %s,  FUNCTION: %s===>BEGIN",
                static_cast<int>(reinterpret_cast<uintptr_t>(this)), file, name);
}

void pluginStage::logEnd(const char* file, const char* name) {
  plugin()->log(imsdk::enlog_trace, "THIS:%d FILE: %s,  FUNCTION: %s===>END",
                static_cast<int>(reinterpret_cast<uintptr_t>(this)), file, name);
}

void pluginStage::runHandler(const zujHandler& row, const char* file, unsigned short cmd,
                             void* data, unsigned int len, unsigned int session) {
  const bool payload = len != 0 && data != nullptr;
  int recordLen = payload ? static_cast<innerMsg*>(data)->len : 0;
  // Filled by position, so the values must keep the field order of zujCall; nullptr is the
  // response and false is requestTaken.
  zujCall call{plugin(),
               cmd,
               payloadRecord(data, len),
               recordLen,
               nullptr,
               false,
               session,
               payload ? static_cast<innerMsg*>(data)->call : 0};
  if (row.shape != zujShape_none) {
    logBegin(file, row.name);
    switch (row.shape) {
      case zujShape_answer: runAnswer(row, call); break;
      case zujShape_push: runPush(row, call); break;
      case zujShape_hostSend: runHostSend(row, call); break;
      case zujShape_none: break;
    }
    logEnd(file, row.name);
  }
  // Reached for an empty row too, so a command with no handler in this table still gives its
  // record back.
  if (!call.requestTaken) call.plugin->releaseRequest(cmd, call.request);
}

void pluginStage::runAnswer(const zujHandler& row, zujCall& call) {
  auto* resp = static_cast<_sdkrespcmd_base*>(
      static_cast<_sdkcmd_base*>(call.plugin->getZujCmdData(call.cmd, false)));
  if (resp == nullptr) return;
  resp->localID = call.request != nullptr ? call.request->localID : 0;
  call.response = resp;
  // The order decides the code: a missing record gives err_sdk_param even when signed out, and an
  // operation that needs a request never sees a null one.
  if (call.request == nullptr && zujNeedsRequest(call.cmd)) {
    resp->code = err_sdk_param;
  } else if (row.op == nullptr) {
    resp->code = err_sdk_noAchieve;
  } else if (call.session == 0) {
    resp->code = kZujNotDone;
  } else {
    row.op(call);
  }
  call.plugin->postResponse(call.cmd, resp);
}

void pluginStage::runPush(const zujHandler& row, zujCall& call) {
  // With no operation and session 0 together, the code sent below is err_sdk_noAchieve, as in
  // runAnswer.
  if (row.op != nullptr && call.session != 0) {
    row.op(call);
    return;
  }
  call.plugin->sendError(call.cmd, call.request != nullptr ? call.request->localID : 0,
                         row.op == nullptr ? err_sdk_noAchieve : kZujNotDone);
}

// Only task messages are sent this way: any other record goes back to the
// host's pool and the application learns why.
void pluginStage::runHostSend(const zujHandler& row, zujCall& call) {
  auto* msg = static_cast<req_sendMessage*>(call.request);
  if (msg == nullptr) {
    call.plugin->answerHostSend(0, err_sdk_param);
    return;
  }
  // Only the low byte is compared: a messageType of 0x0105 is tested as 0x05, so higher bits never
  // cause a refusal.
  if ((msg->messageType & 0xff) != kZujTaskMsgType) {
    call.plugin->answerHostSend(msg->localID, err_sdk_param);
    return;
  }
  if (row.op == nullptr) {
    call.plugin->answerHostSend(msg->localID, err_sdk_noAchieve);
    return;
  }
  // Sent signed out: it must never go out from the account signed in later.
  if (call.session == 0) {
    call.plugin->answerHostSend(msg->localID, kZujNotDone);
    return;
  }
  // Answering is now up to the operation; if it hands the record on without setting requestTaken,
  // runHandler releases it as well.
  row.op(call);
}

}  // namespace imsdkzuj

// featureFrame: logging, ticket, the remote call and its judgement, events and the
// application-name lookup of the feature logic.
#include "logic/featureFrame.h"

#include <cstdarg>
#include <cstdio>

#include "common/jsonAdapter.h"
#include "core/IClient.h"
#include "core/InetMgr.h"
#include "logic/logicMgr.h"

namespace imsdk {

// Supplies the untyped steps behind the runRemote template: the ticket is filled, the request
// sent, and judge turns the completion flag and server code into a response code, a log line and a
// remoteOutcome. Host events take their record from the client's pool and are posted through the
// logic manager.
void featureLog(IlogicMgr* logic, enlogLvl level, const char* tag, const char* format, ...) {
  if (logic == nullptr) return;
  va_list args;
  va_start(args, format);
  logic->getIClient()->vloglog(level, enlogm_comm, tag, format, args);
  va_end(args);
}

void setRespCode(_sdkrespcmd_base* resp, int32 code) {
  if (resp != nullptr) resp->setResult(code);
}

namespace {
bool hasLine(const char* line) { return line != nullptr && line[0] != '\0'; }
}  // namespace

namespace frameDetail {

void fillTicket(IlogicMgr* logic, com::yox::im::ap::SessionTicket& ticket) {
  st_Ticket cached = getCacheMgr(logic)->getSessionTicket();
  // The setters also raise Thrift's presence flags; plain assignment would not, and an optional
  // field with its flag down is left off the wire.
  ticket.__set_sessionID(cached.sessionID);
  ticket.__set_ticket(cached.ticket);
}

bool sendRequest(IlogicMgr* logic, unsigned short cmd, void* param, void* result) {
  return logic->getIClient()->getNetMgr()->sendRequst(cmd, param, result);
}

remoteOutcome judge(IlogicMgr* logic, const remoteOp& op, bool done, int32 code,
                    _sdkrespcmd_base* resp) {
  if (!done) {
    // The code argument is ignored here, since a call that did not complete may still carry 0,
    // which would read as success.
    setRespCode(resp, -1);
    if (hasLine(op.failLine)) featureLog(logic, op.level, op.tag, "%s", op.failLine);
    return {false, false, -1};
  }
  bool accepted = code == 0;
  for (int32 each : op.accepted) accepted = accepted || (each != 0 && each == code);
  // If the row accepts 5 and the server returns 5, the response gets 0, or 5 with copyCode set;
  // the returned outcome carries 5 either way.
  setRespCode(resp, accepted && !op.copyCode ? 0 : code);
  if (!accepted && hasLine(op.codeLine)) {
    // The row's line holds its one "%ld" (validCodeLine).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    featureLog(logic, op.level, op.tag, op.codeLine, static_cast<long>(code));
#pragma GCC diagnostic pop
  }
  return {true, accepted, code};
}

}  // namespace frameDetail

_sdkrespcmd_base* takeEventRecord(IlogicMgr* logic, unsigned short cmd) {
  void* record = logic->getIClient()->getCmdData(cmd, false);
  return static_cast<_sdkrespcmd_base*>(static_cast<_sdkcmd_base*>(record));
}

bool postEvent(IlogicMgr* logic, unsigned short cmd, _sdkrespcmd_base* record, bool sync) {
  return getLogicMgr(logic)->sendResponse(cmd, record, sync);
}

std::string getNameByLanguage(int language, const std::string& json) {
  const char* member = language == 1 ? "name" : language == 2 ? "name_en" : nullptr;
  jsonReader reader;
  std::string name;
  // An unsupported language is rejected first, before the text is parsed.
  if (member == nullptr || !reader.parse(json) || !reader.isObject()) return name;
  reader.getString(member, name);
  return name;
}

}  // namespace imsdk

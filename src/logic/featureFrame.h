// featureFrame: what every feature-logic operation shares - the log tags,
// logging, the session ticket, the remote-call step with its table row,
// host events and the application-name lookup.
//
// A remote operation is written as
//
//   const remoteOp kSetOLtype{net_cmd_iosSetOnlineType, LogTagAuth,
//                             "cmd_group_SetOLtype conmunication fail!",
//                             "cmd_group_SetOLtype code = %ld"};
//   st_iosSetOnlineType param;            // the records on the stack
//   CommonDataResult result;
//   param.isCloudOnline = request.type;   // the call's parameters
//   if (!runRemote(logic, kSetOLtype, param, result, &response)) return false;
//   ...                                   // copy, store, post
//
// runRemote is the one way to call the server: it copies the session
// ticket into the parameter record, makes the call, writes the response
// code and the failure lines as the row's options say, and tells what the
// call came to (remoteOutcome).
#ifndef IMSDK_LOGIC_FEATUREFRAME_H
#define IMSDK_LOGIC_FEATUREFRAME_H

#include <array>
#include <string>
#include <type_traits>

#include "ap_types.h"
#include "cmd/recBase.h"
#include "common/imTypes.h"
#include "core/sdkEnums.h"

namespace imsdk {

class IlogicMgr;

// The log tags; each feature class logs under its own with model "comm".
constexpr const char* LogTagAuth = "auth";
constexpr const char* LogTagUser = "user";
constexpr const char* LogTagBuddy = "buddy";
constexpr const char* LogTagGroup = "group";
constexpr const char* LogTagRecontact = "recontact";
constexpr const char* LogTagEnt = "ent";
constexpr const char* LogTagChat = "chat";
constexpr const char* LogTagFileInfo = "fileInfo";
constexpr const char* LogTagSysConfig = "sysConfig";
constexpr const char* LogTagSysMsg = "sysMsg";
constexpr const char* LogTagTimestamp = "timestamp";
constexpr const char* LogTagApp = "app";
constexpr const char* LogTagOther = "other";

// What a log line shows in place of a secret (password, ticket, session
// id, key, verifier).
constexpr const char* kLogMask = "******";

// Server codes besides 0 that a call may accept as success (0 ends the
// list); the host then sees 0.
using acceptedCodes = std::array<int32, 6>;

// One remote call of a feature operation, and how its answer is judged:
// the network command, the tag, the line logged when the call does not
// complete, and the line logged with the server's code when it is not
// accepted (exactly one conversion, "%ld"). An empty line is not logged.
//
// Options: the server codes besides 0 that count as success (the host
// then sees 0); whether the response copies the server's code whatever it
// is (an accepted code too; the operation reads the code itself); the
// level of the failure lines.
struct remoteOp {
  unsigned short cmd;
  const char* tag;
  const char* failLine;
  const char* codeLine;
  acceptedCodes accepted{};
  bool copyCode = false;
  enlogLvl level = enlog_warn;

  // The same row copying the server's code into the response.
  constexpr remoteOp copyingCode() const {
    remoteOp row = *this;
    row.copyCode = true;
    return row;
  }
  // The same row logging its failure lines at another level.
  constexpr remoteOp loggedAt(enlogLvl other) const {
    remoteOp row = *this;
    row.level = other;
    return row;
  }
};

// The row of a call whose response copies the server's code whatever it
// is and whose refusal is not logged: the operation reads the code itself.
constexpr remoteOp copyCodeOp(unsigned short cmd, const char* tag, const char* failLine) {
  return remoteOp{cmd, tag, failLine, ""}.copyingCode();
}

// What one remote call came to: whether it completed, whether the server's
// code is 0 or accepted by the row, and the code (-1 when the call did not
// complete). It stands for ok where a bool is wanted, so that a handler
// may return it as its success.
struct remoteOutcome {
  bool done;
  bool ok;
  int32 code;
  operator bool() const { return ok; }
};

// True when line holds exactly one '%', the conversion "%ld" (a table row
// is checked with static_assert(validCodeLine(row.codeLine))).
constexpr bool validCodeLine(const char* line) {
  int conversions = 0;
  for (const char* p = line; *p != '\0'; ++p) {
    if (*p != '%') continue;
    if (p[1] != 'l' || p[2] != 'd') return false;
    conversions++;
    p += 2;
  }
  return conversions == 1;
}

// One log line of the feature logic (model "comm").
void featureLog(IlogicMgr* logic, enlogLvl level, const char* tag, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// The one way a feature operation writes a response code.
void setRespCode(_sdkrespcmd_base* resp, int32 code);

namespace frameDetail {
template <class P, class = void>
struct hasTicket : std::false_type {};
template <class P>
struct hasTicket<P, decltype(void(std::declval<P&>().st))> : std::true_type {};
template <class R, class = void>
struct hasCode : std::false_type {};
template <class R>
struct hasCode<R, decltype(void(std::declval<R&>().code))> : std::true_type {};

// The cached session ticket into a wire ticket, both presence flags raised.
void fillTicket(IlogicMgr* logic, com::yox::im::ap::SessionTicket& ticket);

// The ticket into a parameter record: the ticket itself, a record whose
// member st is the ticket, or a record that carries none.
template <class Param>
void copyTicket(IlogicMgr* logic, Param& param) {
  if constexpr (std::is_same<Param, com::yox::im::ap::SessionTicket>::value)
    fillTicket(logic, param);
  else if constexpr (hasTicket<Param>::value)
    fillTicket(logic, param.st);
}

// InetMgr::sendRequst of the client's network manager.
bool sendRequest(IlogicMgr* logic, unsigned short cmd, void* param, void* result);

// The response code and the failure lines of one call that completed
// (done) or not, whose server code is code.
remoteOutcome judge(IlogicMgr* logic, const remoteOp& op, bool done, int32 code,
                    _sdkrespcmd_base* resp);
}  // namespace frameDetail

// The parameter record of a call that takes none, not even the ticket.
struct noParam {};

// One remote call as op describes it; resp (may be null) receives the
// response code. A result record without a code counts as code 0.
template <class Param, class Result>
remoteOutcome runRemote(IlogicMgr* logic, const remoteOp& op, Param& param, Result& result,
                        _sdkrespcmd_base* resp) {
  frameDetail::copyTicket(logic, param);
  bool done = frameDetail::sendRequest(logic, op.cmd, &param, &result);
  int32 code = 0;
  if constexpr (frameDetail::hasCode<Result>::value) code = result.code;
  return frameDetail::judge(logic, op, done, code, resp);
}

// A fresh response record of an event command from the client's pool, or
// null when none can be taken.
_sdkrespcmd_base* takeEventRecord(IlogicMgr* logic, unsigned short cmd);
template <class T>
T* takeEvent(IlogicMgr* logic, unsigned short cmd) {
  return static_cast<T*>(takeEventRecord(logic, cmd));
}
// Posts an event record (null: the command alone) to the host; a record
// that cannot be posted goes back to its pool.
bool postEvent(IlogicMgr* logic, unsigned short cmd, _sdkrespcmd_base* record, bool sync);

// The application name of a JSON object {"name", "name_en"}: language 1
// gives "name", 2 "name_en"; any other language, text that is no JSON
// object or lacks the member gives "".
std::string getNameByLanguage(int language, const std::string& json);

}  // namespace imsdk

#endif

// featureFrame: what every feature-logic operation shares - the log tags,
// logging, the session ticket, the remote-call step with its table row,
// host events and the application-name lookup.
//
// A remote operation is written as
//
//   const remoteOp kSetOLtype{net_cmd_iosSetOnlineType, LogTagAuth,
//                             "cmd_group_SetOLtype conmunication fail!",
//                             "cmd_group_SetOLtype code = %ld"};
//   st_iosSetOnlineType param;            // step 1: records on the stack
//   CommonDataResult result;
//   param.isCloudOnline = request.type;   // step 3: the call's parameters
//   if (!runRemote(logic, kSetOLtype, param, result, &response)) return false;
//   ...                                   // step 7: copy, store, post
//
// runRemote copies the session ticket into the parameter record (step 2),
// makes the call (4), and writes the response code and the failure lines
// (5, 6). Operations that copy a result whatever its code, do not examine
// it, log at another level or make several calls in one step keep their
// own code and use only the pieces they need.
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

// One remote call of a feature operation: the network command, the tag,
// the line logged when the call does not complete, and the line logged
// with the server's code when it is not accepted. codeLine holds exactly
// one conversion, "%ld".
struct remoteOp {
  unsigned short cmd;
  const char* tag;
  const char* failLine;
  const char* codeLine;
  acceptedCodes accepted{};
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

// The cached session ticket into a wire ticket, both presence flags raised.
void fillTicket(IlogicMgr* logic, com::yox::im::ap::SessionTicket& ticket);

// The one way a feature operation writes a response code.
void setRespCode(_sdkrespcmd_base* resp, int32 code);

// InetMgr::sendRequst of the client's network manager.
bool sendToServer(IlogicMgr* logic, unsigned short cmd, void* param, void* result);

// Steps 5 and 6: the response code and the failure lines of one call that
// completed (done) or not, whose server code is code. True when the code
// is 0 or accepted by op; resp may be null.
bool judgeRemote(IlogicMgr* logic, const remoteOp& op, bool done, int32 code,
                 _sdkrespcmd_base* resp);

namespace frameDetail {
template <class P, class = void>
struct hasTicket : std::false_type {};
template <class P>
struct hasTicket<P, decltype(void(std::declval<P&>().st))> : std::true_type {};
}  // namespace frameDetail

// Step 2 for any parameter record: the ticket itself, a record whose
// member st is the ticket, or a record that carries none.
template <class Param>
void copyTicket(IlogicMgr* logic, Param& param) {
  if constexpr (std::is_same<Param, com::yox::im::ap::SessionTicket>::value)
    fillTicket(logic, param);
  else if constexpr (frameDetail::hasTicket<Param>::value)
    fillTicket(logic, param.st);
}

// Steps 2, 4, 5 and 6 of a remote operation (see above); true when the
// server's code is 0 or accepted.
template <class Param, class Result>
bool runRemote(IlogicMgr* logic, const remoteOp& op, Param& param, Result& result,
               _sdkrespcmd_base* resp) {
  copyTicket(logic, param);
  bool done = sendToServer(logic, op.cmd, &param, &result);
  return judgeRemote(logic, op, done, result.code, resp);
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

// The plug-in's record factory and record conversions by command number.
#include "plugin/zujCmdTable.h"

#include <type_traits>
#include <typeinfo>

#include "cmd/cmdTable.h"
#include "cmd/recMessage.h"
#include "plugin/recEnt.h"
#include "plugin/recNote.h"
#include "plugin/recTask.h"

namespace imsdkzuj {

using imsdk::req_sendMessage;
using imsdk::resp_commonResult;

namespace {

// The two non-records of the command list.
struct rec_none {};
struct rec_hostSend {};

// What a record class of the list supports. Records travel as void*
// converted from _sdkcmd_base*, and come back the same way.
template <class T>
struct recOf {
  static constexpr bool owned = true;
  static constexpr bool needed = !std::is_same<T, _sdkcmd_base>::value;
  static constexpr int size = static_cast<int>(sizeof(T));
  static void* make() { return static_cast<_sdkcmd_base*>(new T()); }
  static void* copy(const void* app) {
    const T* from = static_cast<const T*>(static_cast<const _sdkcmd_base*>(app));
    return static_cast<_sdkcmd_base*>(new T(*from));
  }
  // Whether the host application's object is a record of this very type,
  // as its virtual operations make its type known.
  static bool fits(const void* app) {
    return typeid(*static_cast<const _sdkcmd_base*>(app)) == typeid(T);
  }
  // No record has a virtual destructor (the host shares the declarations);
  // T is always the record's concrete type here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
  static void destroy(void* record) {
    delete static_cast<T*>(static_cast<_sdkcmd_base*>(record));
  }
#pragma GCC diagnostic pop
};

template <class Other>
struct recNotOwned {
  static constexpr bool owned = false;
  static constexpr bool needed = std::is_same<Other, rec_hostSend>::value;
  // The engine's send record is read from the host's object as well.
  static constexpr int size = needed ? static_cast<int>(sizeof(req_sendMessage)) : 0;
  static void* make() { return nullptr; }
  static void* copy(const void*) { return nullptr; }
  static void destroy(void*) {}
  // The engine's send record is the host's object; a command without a
  // request ignores what it is given.
  static bool fits(const void* app) { return !needed || recOf<req_sendMessage>::fits(app); }
};

template <>
struct recOf<rec_none> : recNotOwned<rec_none> {};
template <>
struct recOf<rec_hostSend> : recNotOwned<rec_hostSend> {};

// What the routing needs of one command's records.
struct recRow {
  void* (*copyRequest)(const void* app);
  bool (*requestFits)(const void* app);
  void (*destroyRequest)(void* record);
  void (*destroyResponse)(void* record);
  bool ownsRequest;
  bool ownsResponse;
  bool needsRequest;
  int requestSize;
};

#define ZUJ_REC_ROW(name, request, response)                                   \
  {&recOf<request>::copy,     &recOf<request>::fits, &recOf<request>::destroy, \
   &recOf<response>::destroy, recOf<request>::owned, recOf<response>::owned,   \
   recOf<request>::needed,    recOf<request>::size},

const recRow kRecRows[kZujCmdCount] = {ZUJ_CMD_LIST(ZUJ_REC_ROW)};

#undef ZUJ_REC_ROW

const recRow* rowOf(unsigned short cmd) {
  return isZujCmd(cmd) ? &kRecRows[zujIndex(cmd)] : nullptr;
}

}  // namespace

#define ZUJ_CMD_FACTORY_DEF(name, request, response)                     \
  void* cmd_##name(bool isRequest) {                                     \
    return isRequest ? recOf<request>::make() : recOf<response>::make(); \
  }
ZUJ_CMD_LIST(ZUJ_CMD_FACTORY_DEF)
#undef ZUJ_CMD_FACTORY_DEF

// A command with no record of the plug-in's own in either direction has
// no entry.
#define ZUJ_CMD_FACTORY_ENTRY(name, request, response) \
  (recOf<request>::owned || recOf<response>::owned) ? &cmd_##name : nullptr,

const zujCmdDataFunc g_logicZujCmdDataFunc[kZujCmdCount] = {
    ZUJ_CMD_LIST(ZUJ_CMD_FACTORY_ENTRY)};

#undef ZUJ_CMD_FACTORY_ENTRY

void* g_zujCmdData_func(unsigned short cmd, bool isRequest) {
  if (!isZujCmd(cmd)) return nullptr;
  zujCmdDataFunc make = g_logicZujCmdDataFunc[zujIndex(cmd)];
  return make != nullptr ? make(isRequest) : nullptr;
}

void* zujCopyRequest(unsigned short cmd, const void* app) {
  const recRow* row = rowOf(cmd);
  return row != nullptr && app != nullptr ? row->copyRequest(app) : nullptr;
}

bool zujRequestFits(unsigned short cmd, const void* app) {
  const recRow* row = rowOf(cmd);
  return row != nullptr && app != nullptr && row->requestFits(app);
}

bool zujOwnsRequest(unsigned short cmd) {
  const recRow* row = rowOf(cmd);
  return row != nullptr && row->ownsRequest;
}

bool zujNeedsRequest(unsigned short cmd) {
  const recRow* row = rowOf(cmd);
  return row != nullptr && row->needsRequest;
}

int zujRequestSize(unsigned short cmd) {
  const recRow* row = rowOf(cmd);
  return row != nullptr ? row->requestSize : 0;
}

namespace {

// The number a command's answer goes out as, by its request column: a
// command whose request is the host's send record is sent, and answered,
// as the host's own send; every other command as itself.
template <class T>
constexpr unsigned short answeredAsOf(unsigned short cmd) {
  return std::is_same<T, rec_hostSend>::value
             ? static_cast<unsigned short>(imsdk::logic_cmd_sendMessage)
             : cmd;
}

#define ZUJ_ANSWER_ROW(name, request, response) answeredAsOf<request>(zuj_cmd_##name),
const unsigned short kAnsweredAs[kZujCmdCount] = {ZUJ_CMD_LIST(ZUJ_ANSWER_ROW)};
#undef ZUJ_ANSWER_ROW

}  // namespace

unsigned short zujAnsweredAs(unsigned short cmd) {
  return isZujCmd(cmd) ? kAnsweredAs[zujIndex(cmd)] : cmd;
}

void* zujAnswerRecord(unsigned short cmd) {
  return zujAnsweredAs(cmd) == cmd ? g_zujCmdData_func(cmd, false) : nullptr;
}

bool zujDeleteRecord(unsigned short cmd, void* record, bool isRequest) {
  const recRow* row = rowOf(cmd);
  if (row == nullptr || record == nullptr) return false;
  if (isRequest ? !row->ownsRequest : !row->ownsResponse) return false;
  (isRequest ? row->destroyRequest : row->destroyResponse)(record);
  return true;
}

}  // namespace imsdkzuj

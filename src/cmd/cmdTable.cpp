// The command table: factories, slot table and destroyers generated from
// the rows of cmdTable.h.
#include "cmd/cmdTable.h"

#include <mutex>

#include "cmd/recAccount.h"
#include "cmd/recApp.h"
#include "cmd/recBase.h"
#include "cmd/recBuddy.h"
#include "cmd/recFile.h"
#include "cmd/recGroup.h"
#include "cmd/recMember.h"
#include "cmd/recMessage.h"
#include "cmd/recProfile.h"
#include "cmd/recSysMsg.h"

namespace imsdk {

namespace {

// "No record in this direction".
struct rec_none {};

// Records travel as untyped pointers to their _sdkcmd_base part; only the
// row of their command knows the concrete type.
template <class T>
struct recMaker {
  static void* make() { return static_cast<_sdkcmd_base*>(new T()); }
  // No record type has a virtual destructor by contract (the host shares
  // the declarations); T is always the concrete type here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
  static void destroy(void* p) {
    delete static_cast<T*>(static_cast<_sdkcmd_base*>(p));
  }
#pragma GCC diagnostic pop
  // Assigns the record at src to the one at dst with T's assignment.
  static bool copy(void* dst, const void* src) {
    *static_cast<T*>(static_cast<_sdkcmd_base*>(dst)) =
        *static_cast<const T*>(static_cast<const _sdkcmd_base*>(src));
    return true;
  }
};

template <>
struct recMaker<rec_none> {
  static void* make() { return nullptr; }
  static void destroy(void*) {}
  static bool copy(void*, const void*) { return false; }
};

template <class Req, class Resp>
struct recPair {
  static void* make(bool bisReq) {
    return bisReq ? recMaker<Req>::make() : recMaker<Resp>::make();
  }
  static void destroy(void* p, bool bisReq) {
    if (p == nullptr) return;
    if (bisReq)
      recMaker<Req>::destroy(p);
    else
      recMaker<Resp>::destroy(p);
  }
  static bool copy(void* dst, const void* src, bool bisReq) {
    return bisReq ? recMaker<Req>::copy(dst, src) : recMaker<Resp>::copy(dst, src);
  }
};

typedef void (*cmdFreeFunc)(void* record, bool bisReq);
typedef bool (*cmdCopyFunc)(void* dst, const void* src, bool bisReq);

// Destroyer and assignment of each slot, filled together with
// g_logicCmdDataFunc.
cmdFreeFunc g_logicCmdDataFree[logic_cmd_max];
cmdCopyFunc g_logicCmdDataCopy[logic_cmd_max];

}  // namespace

cmdDataFunc g_logicCmdDataFunc[logic_cmd_max];

#define IM_DEFINE_FACTORY(fac, Req, Resp)                       \
  void* fac(bool bisReq) { return recPair<Req, Resp>::make(bisReq); } \
  static void fac##_free(void* p, bool bisReq) {                \
    recPair<Req, Resp>::destroy(p, bisReq);                     \
  }                                                             \
  static bool fac##_copy(void* d, const void* s, bool bisReq) { \
    return recPair<Req, Resp>::copy(d, s, bisReq);              \
  }
IM_CMD_FACTORIES(IM_DEFINE_FACTORY)
#undef IM_DEFINE_FACTORY

void logicCmdDataFuncInit() {
  static std::once_flag filled;
  std::call_once(filled, [] {
#define IM_FILL_SLOT(cmd, fac)                                   \
  static_assert((cmd) < logic_cmd_max, "slot beyond the table"); \
  g_logicCmdDataFunc[cmd] = &fac;                                \
  g_logicCmdDataFree[cmd] = &fac##_free;                         \
  g_logicCmdDataCopy[cmd] = &fac##_copy;
    IM_CMD_SLOTS(IM_FILL_SLOT)
#undef IM_FILL_SLOT
  });
}

void* g_cmdData_func(unsigned short cmd, bool bisReq) {
  if (cmd >= logic_cmd_max) return nullptr;
  logicCmdDataFuncInit();
  cmdDataFunc fac = g_logicCmdDataFunc[cmd];
  return fac != nullptr ? fac(bisReq) : nullptr;
}

void g_cmdData_free(unsigned short cmd, void* record, bool bisReq) {
  if (cmd >= logic_cmd_max || record == nullptr) return;
  logicCmdDataFuncInit();
  cmdFreeFunc destroy = g_logicCmdDataFree[cmd];
  if (destroy != nullptr) destroy(record, bisReq);
}

bool g_cmdData_copy(unsigned short cmd, void* dst, const void* src, bool bisReq) {
  if (cmd >= logic_cmd_max || dst == nullptr || src == nullptr) return false;
  logicCmdDataFuncInit();
  cmdCopyFunc copy = g_logicCmdDataCopy[cmd];
  return copy != nullptr && copy(dst, src, bisReq);
}

}  // namespace imsdk

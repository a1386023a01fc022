// The command table: factories generated from the factory rows of
// cmdTable.h; slot table, destroyers, assignments and sizes filled from the
// catalogue rows of cmdCatalog.h.
#include "cmd/cmdTable.h"

#include <mutex>

#include "cmd/cmdCatalog.h"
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
#ifdef IM_LEGACY
#include "legacy/recOlderEnt.h"
#endif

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
  static void destroy(void* p) { delete static_cast<T*>(static_cast<_sdkcmd_base*>(p)); }
#pragma GCC diagnostic pop
  // Assigns the record at src to the one at dst with T's assignment.
  static bool copy(void* dst, const void* src) {
    *static_cast<T*>(static_cast<_sdkcmd_base*>(dst)) =
        *static_cast<const T*>(static_cast<const _sdkcmd_base*>(src));
    return true;
  }
  static int size() { return static_cast<int>(sizeof(T)); }
};

template <>
struct recMaker<rec_none> {
  static void* make() { return nullptr; }
  static void destroy(void*) {}
  static bool copy(void*, const void*) { return false; }
  static int size() { return 0; }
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
  static int size(bool bisReq) {
    return bisReq ? recMaker<Req>::size() : recMaker<Resp>::size();
  }
};

typedef void (*cmdFreeFunc)(void* record, bool bisReq);
typedef bool (*cmdCopyFunc)(void* dst, const void* src, bool bisReq);
typedef int (*cmdSizeFunc)(bool bisReq);

// Destroyer, assignment and size of each slot, filled together with
// g_logicCmdDataFunc.
cmdFreeFunc g_logicCmdDataFree[logic_cmd_max];
cmdCopyFunc g_logicCmdDataCopy[logic_cmd_max];
cmdSizeFunc g_logicCmdDataSize[logic_cmd_max];

// The factory "none" of catalogue rows without records: empty slots.
constexpr cmdDataFunc none = nullptr;
constexpr cmdFreeFunc none_free = nullptr;
constexpr cmdCopyFunc none_copy = nullptr;
constexpr cmdSizeFunc none_size = nullptr;

}  // namespace

cmdDataFunc g_logicCmdDataFunc[logic_cmd_max];

#define IM_DEFINE_FACTORY(fac, Req, Resp)                                                  \
  void* fac(bool bisReq) { return recPair<Req, Resp>::make(bisReq); }                      \
  static void fac##_free(void* p, bool bisReq) { recPair<Req, Resp>::destroy(p, bisReq); } \
  static bool fac##_copy(void* d, const void* s, bool bisReq) {                            \
    return recPair<Req, Resp>::copy(d, s, bisReq);                                         \
  }                                                                                        \
  static int fac##_size(bool bisReq) { return recPair<Req, Resp>::size(bisReq); }
IM_CMD_FACTORIES_ALL(IM_DEFINE_FACTORY)
#undef IM_DEFINE_FACTORY

#ifndef IM_LEGACY
void logicCmdDataFuncInit() {
  static std::once_flag filled;
  std::call_once(filled, [] {
#define IM_FILL_SLOT(cmd, fac, ...)                              \
  static_assert((cmd) < logic_cmd_max, "slot beyond the table"); \
  g_logicCmdDataFunc[cmd] = fac;                                 \
  g_logicCmdDataFree[cmd] = fac##_free;                          \
  g_logicCmdDataCopy[cmd] = fac##_copy;                          \
  g_logicCmdDataSize[cmd] = fac##_size;
    IM_CMD_CATALOG(IM_FILL_SLOT)
#undef IM_FILL_SLOT
  });
}
#else
namespace {

struct slotFuncs {
  cmdDataFunc make;
  cmdFreeFunc destroy;
  cmdCopyFunc copy;
  cmdSizeFunc size;
};

void setSlot(unsigned short cmd, const slotFuncs& f) {
  g_logicCmdDataFunc[cmd] = f.make;
  g_logicCmdDataFree[cmd] = f.destroy;
  g_logicCmdDataCopy[cmd] = f.copy;
  g_logicCmdDataSize[cmd] = f.size;
}

}  // namespace

// The older set: each number takes the factory of the catalogue row it
// derives from (cmdCatalog.h, newerRowOf), then its own enterprise
// commands take their slots.
void logicCmdDataFuncInit() {
  static std::once_flag filled;
  std::call_once(filled, [] {
#define IM_ROW_FUNCS(cmd, fac, ...) slotFuncs{fac, fac##_free, fac##_copy, fac##_size},
    static const slotFuncs rows[] = {IM_CMD_CATALOG(IM_ROW_FUNCS)};
#undef IM_ROW_FUNCS
    for (unsigned short n = 0; n < logic_cmd_max; n++) {
      int row = newerRowOf(n);
      setSlot(n, row < 0 ? slotFuncs{} : rows[row]);
    }
#define IM_OLDER_SLOT(cmd, fac) \
  setSlot(cmd, slotFuncs{fac, fac##_free, fac##_copy, fac##_size});
    IM_OLDER_SLOT(logic_cmd_getEnterpriseListByUser, cmd_getEnterpriseListByUser)
    IM_OLDER_SLOT(logic_cmd_getOrgInfo, cmd_getOrgInfo)
    IM_OLDER_SLOT(logic_cmd_getVisibleOrgUsers, cmd_getVisibleOrgUsers)
    IM_OLDER_SLOT(logic_cmd_queryEnterpriseUserlist, cmd_queryEnterpriseUserlist)
    IM_OLDER_SLOT(logic_cmd_qEnUS, cmd_qEnUS)
#undef IM_OLDER_SLOT
  });
}
#endif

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

int g_cmdData_size(unsigned short cmd, bool bisReq) {
  if (cmd >= logic_cmd_max) return 0;
  logicCmdDataFuncInit();
  cmdSizeFunc size = g_logicCmdDataSize[cmd];
  return size != nullptr ? size(bisReq) : 0;
}

bool g_cmdData_copy(unsigned short cmd, void* dst, const void* src, bool bisReq) {
  if (cmd >= logic_cmd_max || dst == nullptr || src == nullptr) return false;
  logicCmdDataFuncInit();
  cmdCopyFunc copy = g_logicCmdDataCopy[cmd];
  return copy != nullptr && copy(dst, src, bisReq);
}

}  // namespace imsdk

// The command table: factories generated from the factory rows of
// cmdTable.h; slot table, destroyers, assignments and sizes filled from the
// catalogue rows of cmdCatalog.h.
#include "cmd/cmdTable.h"

#include <mutex>

#include "cmd/cmdCatalog.h"
#include "cmd/cmdFactory.h"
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

// Destroyer, assignment, size and type of each slot, filled together with
// g_logicCmdDataFunc.
cmdFreeFunc g_logicCmdDataFree[logic_cmd_max];
cmdCopyFunc g_logicCmdDataCopy[logic_cmd_max];
cmdSizeFunc g_logicCmdDataSize[logic_cmd_max];
cmdTypeFunc g_logicCmdDataType[logic_cmd_max];

// The factory "none" of catalogue rows without records: empty slots.
constexpr cmdDataFunc none = nullptr;
constexpr cmdFreeFunc none_free = nullptr;
constexpr cmdCopyFunc none_copy = nullptr;
constexpr cmdSizeFunc none_size = nullptr;
constexpr cmdTypeFunc none_type = nullptr;

}  // namespace

cmdDataFunc g_logicCmdDataFunc[logic_cmd_max];

IM_CMD_FACTORIES(IM_DEFINE_FACTORY)

#ifndef IM_LEGACY
void logicCmdDataFuncInit() {
  static std::once_flag filled;
  std::call_once(filled, [] {
#define IM_FILL_SLOT(cmd, fac, ...)                              \
  static_assert((cmd) < logic_cmd_max, "slot beyond the table"); \
  g_logicCmdDataFunc[cmd] = fac;                                 \
  g_logicCmdDataFree[cmd] = fac##_free;                          \
  g_logicCmdDataCopy[cmd] = fac##_copy;                          \
  g_logicCmdDataSize[cmd] = fac##_size;                          \
  g_logicCmdDataType[cmd] = fac##_type;
    IM_CMD_CATALOG(IM_FILL_SLOT)
#undef IM_FILL_SLOT
  });
}
#else
namespace {

void setSlot(unsigned short cmd, const cmdSlotFuncs& f) {
  g_logicCmdDataFunc[cmd] = f.make;
  g_logicCmdDataFree[cmd] = f.destroy;
  g_logicCmdDataCopy[cmd] = f.copy;
  g_logicCmdDataSize[cmd] = f.size;
  g_logicCmdDataType[cmd] = f.type;
}

}  // namespace

// The older set: each number takes the factory of the catalogue row it
// derives from (cmdCatalog.h, newerRowOf), then the older core's own
// enterprise commands take their slots (olderFactoryRows).
void logicCmdDataFuncInit() {
  static std::once_flag filled;
  std::call_once(filled, [] {
#define IM_ROW_FUNCS(cmd, fac, ...) IM_SLOT_FUNCS(fac),
    static const cmdSlotFuncs rows[] = {IM_CMD_CATALOG(IM_ROW_FUNCS)};
#undef IM_ROW_FUNCS
    for (unsigned short n = 0; n < logic_cmd_max; n++) {
      int row = newerRowOf(n);
      setSlot(n, row < 0 ? cmdSlotFuncs{} : rows[row]);
    }
    size_t count = 0;
    const olderFactoryRow* older = olderFactoryRows(count);
    for (size_t i = 0; i < count; i++) setSlot(older[i].cmd, older[i].funcs);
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

const std::type_info* g_cmdData_type(unsigned short cmd, bool bisReq) {
  if (cmd >= logic_cmd_max) return nullptr;
  logicCmdDataFuncInit();
  cmdTypeFunc type = g_logicCmdDataType[cmd];
  return type != nullptr ? type(bisReq) : nullptr;
}

bool g_cmdData_is(unsigned short cmd, const void* record, bool bisReq) {
  const std::type_info* type = g_cmdData_type(cmd, bisReq);
  return type != nullptr && record != nullptr &&
         typeid(*static_cast<const _sdkcmd_base*>(record)) == *type;
}

bool g_cmdData_copy(unsigned short cmd, void* dst, const void* src, bool bisReq) {
  if (cmd >= logic_cmd_max || dst == nullptr || src == nullptr) return false;
  logicCmdDataFuncInit();
  cmdCopyFunc copy = g_logicCmdDataCopy[cmd];
  return copy != nullptr && copy(dst, src, bisReq);
}

}  // namespace imsdk

// The command table: factories generated from the factory rows of
// cmdTable.h; slot table, destroyers, resets, assignments, sizes and types
// filled from the catalogue rows of cmdCatalog.h.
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

// Every function of each slot, filled together with g_logicCmdDataFunc.
cmdSlotFuncs g_slotFuncs[logic_cmd_max];

// The factory "none" of catalogue rows without records: empty slots.
constexpr cmdDataFunc none = nullptr;
constexpr cmdFreeFunc none_free = nullptr;
constexpr cmdResetFunc none_reset = nullptr;
constexpr cmdCopyFunc none_copy = nullptr;
constexpr cmdSizeFunc none_size = nullptr;
constexpr cmdTypeFunc none_type = nullptr;

void setSlot(unsigned short cmd, const cmdSlotFuncs& f) {
  g_logicCmdDataFunc[cmd] = f.make;
  g_slotFuncs[cmd] = f;
}

// The slot of cmd once the table is filled; null above the table.
const cmdSlotFuncs* slotOf(unsigned short cmd) {
  if (cmd >= logic_cmd_max) return nullptr;
  logicCmdDataFuncInit();
  return &g_slotFuncs[cmd];
}

}  // namespace

cmdDataFunc g_logicCmdDataFunc[logic_cmd_max];

IM_CMD_FACTORIES(IM_DEFINE_FACTORY)

#ifndef IM_LEGACY
void logicCmdDataFuncInit() {
  static std::once_flag filled;
  std::call_once(filled, [] {
#define IM_FILL_SLOT(cmd, fac, ...)                              \
  static_assert((cmd) < logic_cmd_max, "slot beyond the table"); \
  setSlot(cmd, IM_SLOT_FUNCS(fac));
    IM_CMD_CATALOG(IM_FILL_SLOT)
#undef IM_FILL_SLOT
  });
}
#else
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
  const cmdSlotFuncs* slot = slotOf(cmd);
  return slot != nullptr && slot->make != nullptr ? slot->make(bisReq) : nullptr;
}

void g_cmdData_free(unsigned short cmd, void* record, bool bisReq) {
  const cmdSlotFuncs* slot = slotOf(cmd);
  if (slot != nullptr && slot->destroy != nullptr && record != nullptr)
    slot->destroy(record, bisReq);
}

void g_cmdData_reset(unsigned short cmd, void* record, bool bisReq) {
  const cmdSlotFuncs* slot = slotOf(cmd);
  if (slot != nullptr && slot->reset != nullptr && record != nullptr)
    slot->reset(record, bisReq);
}

int g_cmdData_size(unsigned short cmd, bool bisReq) {
  const cmdSlotFuncs* slot = slotOf(cmd);
  return slot != nullptr && slot->size != nullptr ? slot->size(bisReq) : 0;
}

const std::type_info* g_cmdData_type(unsigned short cmd, bool bisReq) {
  const cmdSlotFuncs* slot = slotOf(cmd);
  return slot != nullptr && slot->type != nullptr ? slot->type(bisReq) : nullptr;
}

bool g_cmdData_is(unsigned short cmd, const void* record, bool bisReq) {
  const std::type_info* type = g_cmdData_type(cmd, bisReq);
  return type != nullptr && record != nullptr &&
         typeid(*static_cast<const _sdkcmd_base*>(record)) == *type;
}

bool g_cmdData_copy(unsigned short cmd, void* dst, const void* src, bool bisReq) {
  const cmdSlotFuncs* slot = slotOf(cmd);
  return slot != nullptr && slot->copy != nullptr && dst != nullptr && src != nullptr &&
         slot->copy(dst, src, bisReq);
}

}  // namespace imsdk

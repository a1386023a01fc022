// The older core's own factory rows: the factories of its enterprise
// commands (recOlderEnt.h) and the slots they take in the command table,
// which the table reads when it fills its slots.
#include "cmd/cmdFactory.h"
#include "cmd/cmdTable.h"
#include "legacy/recOlderEnt.h"

namespace imsdk {

IM_CMD_FACTORIES_OLDER(IM_DEFINE_FACTORY)

namespace {

const olderFactoryRow kOlderRows[] = {
    {logic_cmd_getEnterpriseListByUser, IM_SLOT_FUNCS(cmd_getEnterpriseListByUser)},
    {logic_cmd_getOrgInfo, IM_SLOT_FUNCS(cmd_getOrgInfo)},
    {logic_cmd_getVisibleOrgUsers, IM_SLOT_FUNCS(cmd_getVisibleOrgUsers)},
    {logic_cmd_queryEnterpriseUserlist, IM_SLOT_FUNCS(cmd_queryEnterpriseUserlist)},
    {logic_cmd_qEnUS, IM_SLOT_FUNCS(cmd_qEnUS)},
};

}  // namespace

const olderFactoryRow* olderFactoryRows(size_t& count) {
  count = sizeof(kOlderRows) / sizeof(kOlderRows[0]);
  return kOlderRows;
}

}  // namespace imsdk

// pluginOther: the enterprise initialisation event.
#include "plugin/pluginOther.h"

#include <cstring>

#include "cmd/cmdTable.h"
#include "cmd/recApp.h"
#include "plugin/zuj_plugin.h"

namespace imsdkzuj {

// Turns the one event it takes into a call of the initEntOrg feature hook, and reports it taken
// even when no hook is set.
pluginOther::pluginOther(IPlugin* plugin) : pluginStage(plugin) {}

pluginOther::~pluginOther() {}

bool pluginOther::onOther(unsigned short type, void* data, unsigned int len) {
  if (type != imsdk::inner_cmd_initEntOrg) return false;
  imsdk::st_entIDwTS event;
  if (data == nullptr || len < sizeof(event)) return true;
  // memcpy asks no alignment of data, which a cast to st_entIDwTS would.
  memcpy(&event, data, sizeof(event));
  if (auto init = plugin()->features().initEntOrg)
    init(plugin(), event.whiteListTS, event.entID);
  return true;
}

}  // namespace imsdkzuj

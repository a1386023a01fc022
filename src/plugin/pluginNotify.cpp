// pluginNotify: the plug-in's look at host notifications.
#include "plugin/pluginNotify.h"

#include "plugin/zujCmd.h"
#include "plugin/zuj_plugin.h"

namespace imsdkzuj {

// Hands stored-message notifications to the msgStore feature hook when one is set; nothing the
// hook does can change the false returned to the host.
pluginNotify::pluginNotify(IPlugin* plugin) : pluginStage(plugin) {}

pluginNotify::~pluginNotify() {}

bool pluginNotify::onNotify(unsigned short type, void* data, unsigned int len) {
  if (type == zuj_notify_msgStore) notify_msgStore(data, len);
  return false;
}

void pluginNotify::notify_msgStore(void* data, unsigned int len) {
  // data and len go through as received, so checking them is left to the hook.
  if (auto hook = plugin()->features().msgStore) hook(plugin(), data, len);
}

}  // namespace imsdkzuj

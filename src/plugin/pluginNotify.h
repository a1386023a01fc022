// pluginNotify: the plug-in's "notify" stage. It reads stored-message
// notifications for task messages and never takes a notification from the
// host, which handles every one itself as well.
#ifndef IMSDK_PLUGIN_PLUGINNOTIFY_H
#define IMSDK_PLUGIN_PLUGINNOTIFY_H

#include "plugin/pluginStage.h"

namespace imsdkzuj {

class pluginNotify : public pluginStage {
 public:
  explicit pluginNotify(IPlugin* plugin);
  ~pluginNotify() override;

  // Always false.
  bool onNotify(unsigned short type, void* data, unsigned int len);

 private:
  void notify_msgStore(void* data, unsigned int len);
};

}  // namespace imsdkzuj

#endif

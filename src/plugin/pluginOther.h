// pluginOther: the plug-in's "other" stage (five host threads). It takes
// the host's enterprise initialisation event (170), which belongs to the
// plug-in's directory, and leaves every other event to the host.
#ifndef IMSDK_PLUGIN_PLUGINOTHER_H
#define IMSDK_PLUGIN_PLUGINOTHER_H

#include "plugin/pluginStage.h"

namespace imsdkzuj {

class pluginOther : public pluginStage {
 public:
  explicit pluginOther(IPlugin* plugin);
  ~pluginOther() override;

  // True for event 170 only. Its payload is the 16 bytes of an st_entIDwTS
  // (not an innerMsg); a shorter payload is taken without effect.
  bool onOther(unsigned short type, void* data, unsigned int len);
};

}  // namespace imsdkzuj

#endif

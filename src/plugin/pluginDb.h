// pluginDb: the plug-in's "dataBase" stage. It runs the handlers of the
// commands routed to the host's "dataBase" channel (two threads: two
// handlers may run at once) and the directory's hooks on host responses.
#ifndef IMSDK_PLUGIN_PLUGINDB_H
#define IMSDK_PLUGIN_PLUGINDB_H

#include "plugin/pluginStage.h"
#include "plugin/zujCmd.h"

namespace imsdkzuj {

class pluginDb : public pluginStage {
 public:
  explicit pluginDb(IPlugin* plugin);
  ~pluginDb() override;

  // Runs the handler of cmd (11000 to 11025) in the engine session it was
  // sent in (0: sent signed out), then gives the request record back to
  // its owner unless the handler took it; always taken.
  bool onDb(unsigned short cmd, void* data, unsigned int len, unsigned int session);

  // The directory's hooks on host responses; data is the response payload.
  void initEntIDandOrgTmp();
  void localSearch(void* data);
  void reContactList(void* data);
};

// The "dataBase" handlers, indexed by cmd - 11000; the rows of the
// commands that run on "net" are empty.
extern const zujHandler zuj_pluginDbFunc[kZujCmdCount];

}  // namespace imsdkzuj

#endif

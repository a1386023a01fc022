// pluginNet: the plug-in's "net" stage. It runs the handlers of the
// commands routed to the host's "net" channel, and looks at the results of
// the host's server calls after they completed.
#ifndef IMSDK_PLUGIN_PLUGINNET_H
#define IMSDK_PLUGIN_PLUGINNET_H

#include "plugin/pluginStage.h"
#include "plugin/zujCmd.h"

namespace imsdkzuj {

class pluginNet : public pluginStage {
 public:
  explicit pluginNet(IPlugin* plugin);
  ~pluginNet() override;

  // Runs the handler of cmd (11000 to 11025) in the engine session it was
  // sent in (0: sent signed out), then gives the request record back to
  // its owner; always taken.
  bool onNet(unsigned short cmd, void* data, unsigned int len, unsigned int session);
  // Never serves a host server call in the server's place.
  bool onSendServer(unsigned short netCmd, void* request, void* result);
  // After a completed server call, with the call's result structure (runs
  // on the calling thread, under the host's request lock): login, sending
  // and fetching messages. False for the other calls.
  bool onpostServer(unsigned short netCmd, void* result);
  // Pushes the room list once the databases are open.
  void initDb();

 private:
  void onpost_login(void* result);
  void onpost_sendMessage(void* result);
  void onpost_getMessages(void* result);
};

// The "net" handlers, indexed by cmd - 11000; only the rows of the
// commands that run on "net" are filled.
extern const zujHandler zuj_pluginNetFunc[kZujCmdCount];

}  // namespace imsdkzuj

#endif

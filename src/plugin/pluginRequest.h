// pluginRequest: the plug-in's "request" stage. It forwards: each plug-in
// command goes on, unchanged, to the host channel where its handler runs
// ("dataBase" or "net"), as its row of zuj_pluginTransFunc says - unless
// the session the host sent it in has ended while it waited on "request"
// (an end that does not pass that channel, as a kick-off): it is then
// answered as cancelled here, in the order of the host's commands, before
// a login sent after it is answered.
#ifndef IMSDK_PLUGIN_PLUGINREQUEST_H
#define IMSDK_PLUGIN_PLUGINREQUEST_H

#include "plugin/pluginStage.h"
#include "plugin/zujCmd.h"

namespace imsdkzuj {

class pluginRequest : public pluginStage {
 public:
  explicit pluginRequest(IPlugin* plugin);
  ~pluginRequest() override;

  // Forwards a plug-in command (11000 to 11025); always taken.
  bool onRequest(unsigned short cmd, void* data, unsigned int len);

  // Post command index + 11000 asynchronously to the host's "dataBase",
  // "net" or "other" channel; a payload ({record, length}) travels as a
  // fresh payload of the same two values, an empty one as no payload.
  // False when the channel took nothing: the host then answers the command
  // (busy, or cancelled at a stop) and gives its record back; false too
  // when the command's session had ended (answered here).
  bool transCmdToDb(int index, void* data, unsigned int len);
  bool transCmdToNet(int index, void* data, unsigned int len);
  bool transCmdToOther(int index, void* data, unsigned int len);

 private:
  typedef int (imsdk::IPluginSlot::*postFunc)(short cmd, void* data, int len, bool sync);
  bool forward(postFunc post, int index, void* data, unsigned int len);
};

typedef bool (pluginRequest::*zujTransFunc)(int index, void* data, unsigned int len);

// Where each command runs, indexed by cmd - 11000.
extern const zujTransFunc zuj_pluginTransFunc[kZujCmdCount];

}  // namespace imsdkzuj

#endif

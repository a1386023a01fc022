// zujFeatures: the entry points of the plug-in's features (tasks, rooms,
// the enterprise directory) that the routing calls on host traffic, beside
// the command handlers of its tables. One constant row; an empty entry
// does nothing (tests give rows of their own).
#ifndef IMSDK_PLUGIN_ZUJFEATURES_H
#define IMSDK_PLUGIN_ZUJFEATURES_H

#include "common/imTypes.h"

namespace imsdkzuj {

class zuj_plugin;

struct zujFeatures {
  // Posts the whole room list to the host (after the databases opened, and
  // after each successful login), as a push of the files' session.
  void (*pushRooms)(zuj_plugin* plugin);
  // A login answered with code 0: the directory takes its enterprise id and
  // stored organisation timestamps.
  void (*initEntIDandOrgTmp)(zuj_plugin* plugin);
  // The host's local search result and recent contacts, changed in place
  // before the host's callback sees them; data is the response payload.
  void (*localSearch)(zuj_plugin* plugin, void* data);
  void (*reContactList)(zuj_plugin* plugin, void* data);
  // The host's enterprise initialisation event.
  void (*initEntOrg)(zuj_plugin* plugin, int64 whiteListTS, int64 entID);
  // A stored-message notification (payload as the "notify" channel has it).
  void (*msgStore)(zuj_plugin* plugin, void* data, unsigned int len);
  // After the host's successful sendMessage and getMessages server calls,
  // with the call's result structure.
  void (*sentMessage)(zuj_plugin* plugin, void* result);
  void (*gotMessages)(zuj_plugin* plugin, void* result);
};

extern const zujFeatures g_zujFeatures;

}  // namespace imsdkzuj

#endif

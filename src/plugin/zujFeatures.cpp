// The plug-in's feature entry points on host traffic: rooms, the
// enterprise directory and tasks.
#include "plugin/zujFeatures.h"

#include "ap_types.h"
#include "plugin/entLogic.h"
#include "plugin/roomLogic.h"
#include "plugin/taskLogic.h"
#include "plugin/zuj_plugin.h"

namespace imsdkzuj {

namespace {

using com::yox::im::ap::MessageStorageResult;
using com::yox::im::ap::SendMessageResult;

// Only the rooms of the files of a session, as that session's push.
void pushRooms(zuj_plugin* plugin) {
  if (const unsigned int session = plugin->filesSession())
    roomLogic(plugin).pushRooms(session);
}

void initEntIDandOrgTmp(zuj_plugin* plugin) { entLogic(plugin).initEntIDandOrgTmp(); }

void localSearch(zuj_plugin* plugin, void* data) { entLogic(plugin).localSearch(data); }

void reContactList(zuj_plugin* plugin, void* data) { entLogic(plugin).reContactList(data); }

void initEntOrg(zuj_plugin* plugin, int64 whiteListTS, int64 entID) {
  entLogic(plugin).init(whiteListTS, entID);
}

void msgStore(zuj_plugin* plugin, void* data, unsigned int len) {
  taskLogic(plugin).onMsgStore(data, len);
}

void sentMessage(zuj_plugin* plugin, void* result) {
  taskLogic(plugin).onSentMessage(static_cast<const SendMessageResult*>(result));
}

void gotMessages(zuj_plugin* plugin, void* result) {
  taskLogic(plugin).onGotMessages(static_cast<const MessageStorageResult*>(result));
}

}  // namespace

const zujFeatures g_zujFeatures = {
    &pushRooms,  &initEntIDandOrgTmp, &localSearch, &reContactList,
    &initEntOrg, &msgStore,           &sentMessage, &gotMessages,
};

}  // namespace imsdkzuj

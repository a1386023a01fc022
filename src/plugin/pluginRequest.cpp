// pluginRequest: forwarding of plug-in commands to their channels.
#include "plugin/pluginRequest.h"

#include "core/IPluginSlot.h"
#include "core/innerMsg.h"
#include "plugin/zuj_plugin.h"

namespace imsdkzuj {

using imsdk::IPluginSlot;

namespace {

const zujTransFunc kDb = &pluginRequest::transCmdToDb;
const zujTransFunc kNet = &pluginRequest::transCmdToNet;

}  // namespace

const zujTransFunc zuj_pluginTransFunc[kZujCmdCount] = {
    kDb,   // 11000 sendTaskMsg
    kDb,   // 11001 topTaskMsg
    kDb,   // 11002 getSendTaskMsgs
    kDb,   // 11003 getReceiveTaskMsgs
    kDb,   // 11004 getHistoryTaskMsgs
    kDb,   // 11005 getBodyTaskMsg
    kDb,   // 11006 reCoveryTaskMsg
    kDb,   // 11007 finishTaskMsg
    kDb,   // 11008 createRoom
    kDb,   // 11009 opRoom
    kDb,   // 11010 delRoom
    kDb,   // 11011 getRoom
    kDb,   // 11012 getAllRooms
    kDb,   // 11013 topRoom
    kDb,   // 11014 getEnterpriseListByUser
    kNet,  // 11015 getVisibleOrgUsers
    kNet,  // 11016 queryEnterpriseUserlist
    kDb,   // 11017 getMsgCount
    kDb,   // 11018 getMsgCountTopN
    kDb,   // 11019 AddNote
    kDb,   // 11020 getNotes
    kDb,   // 11021 delNotes
    kDb,   // 11022 editNotes
    kDb,   // 11023 archiveNotes
    kDb,   // 11024 qEnUS
    kDb,   // 11025 getOrgInfo
};

pluginRequest::pluginRequest(IPlugin* plugin) : pluginStage(plugin) {}

pluginRequest::~pluginRequest() {}

bool pluginRequest::onRequest(unsigned short cmd, void* data, unsigned int len) {
  if (isZujCmd(cmd)) {
    int index = zujIndex(cmd);
    // Taken out of the table first: GCC 12 mis-instruments a member call
    // through an indexed table under -fsanitize=undefined.
    zujTransFunc trans = zuj_pluginTransFunc[index];
    (this->*trans)(index, data, len);
  }
  return true;
}

bool pluginRequest::transCmdToDb(int index, void* data, unsigned int len) {
  return forward(&IPluginSlot::sendtoDb, index, data, len);
}

bool pluginRequest::transCmdToNet(int index, void* data, unsigned int len) {
  return forward(&IPluginSlot::sendtoNet, index, data, len);
}

bool pluginRequest::transCmdToOther(int index, void* data, unsigned int len) {
  return forward(&IPluginSlot::sendtoOther, index, data, len);
}

bool pluginRequest::forward(postFunc post, int index, void* data, unsigned int len) {
  unsigned short cmd = static_cast<unsigned short>(kZujCmdFirst + index);
  IPluginSlot* slot = plugin()->getPlugInSlot();
  // Every command travels stamped with the engine session it was sent in,
  // also one without a record (zuj_plugin::admit; the engine answers it as
  // cancelled when that session ends first).
  innerMsg copy;
  if (len != 0 && data != nullptr) copy = *static_cast<innerMsg*>(data);
  const zuj_plugin::forwarded sent = plugin()->forwardInSession(copy, [&] {
    return (slot->*post)(static_cast<short>(cmd), &copy, copy.size(), false) != 0;
  });
  switch (sent) {
    case zuj_plugin::forwarded::posted: return true;
    case zuj_plugin::forwarded::ended:
      plugin()->log(imsdk::enlog_warn, "msg %d of an ended session (%u) refused on request",
                    cmd, copy.session);
      plugin()->refuseEnded(cmd, data, len);
      break;
    case zuj_plugin::forwarded::refused:
      // Nothing runs the command now: the host answers it as it answers its
      // own that meet a full or stopped channel, and gives its record back.
      slot->refuseUnposted(cmd, &copy, static_cast<unsigned int>(copy.size()));
      break;
  }
  return false;
}

}  // namespace imsdkzuj

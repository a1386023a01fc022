// pluginDb: the "dataBase" handler table and the directory's response hooks.
#include "plugin/pluginDb.h"

#include "plugin/zuj_plugin.h"

namespace imsdkzuj {

#define ZUJ_DB(name, shape, op) {"zuj_db_" #name, zujShape_##shape, op}
#define ZUJ_ELSEWHERE {nullptr, zujShape_none, nullptr}

const zujHandler zuj_pluginDbFunc[kZujCmdCount] = {
    ZUJ_DB(sendTaskMsg, hostSend, nullptr),
    ZUJ_DB(topTaskMsg, answer, nullptr),
    ZUJ_DB(getSendTaskMsgs, answer, nullptr),
    ZUJ_DB(getReceiveTaskMsgs, answer, nullptr),
    ZUJ_DB(getHistoryTaskMsgs, answer, nullptr),
    ZUJ_DB(getBodyTaskMsg, answer, nullptr),
    ZUJ_DB(reCoveryTaskMsg, answer, nullptr),
    ZUJ_DB(finishTaskMsg, answer, nullptr),
    ZUJ_DB(createRoom, answer, nullptr),
    ZUJ_DB(opRoom, answer, nullptr),
    ZUJ_DB(delRoom, answer, nullptr),
    ZUJ_DB(getRoom, answer, nullptr),
    ZUJ_DB(getAllRooms, push, nullptr),
    ZUJ_DB(topRoom, answer, nullptr),
    ZUJ_DB(getEnterpriseListByUser, push, nullptr),
    ZUJ_ELSEWHERE,  // 11015 getVisibleOrgUsers runs on "net"
    ZUJ_ELSEWHERE,  // 11016 queryEnterpriseUserlist runs on "net"
    ZUJ_DB(getMsgCount, answer, nullptr),
    ZUJ_DB(getMsgCountTopN, answer, nullptr),
    ZUJ_DB(AddNote, answer, nullptr),
    ZUJ_DB(getNotes, answer, nullptr),
    ZUJ_DB(delNotes, answer, nullptr),
    ZUJ_DB(editNotes, answer, nullptr),
    ZUJ_DB(archiveNotes, answer, nullptr),
    ZUJ_DB(qEnUS, answer, nullptr),
    ZUJ_DB(getOrgInfo, answer, nullptr),
};

#undef ZUJ_DB
#undef ZUJ_ELSEWHERE

pluginDb::pluginDb(IPlugin* plugin) : pluginStage(plugin) {}

pluginDb::~pluginDb() {}

bool pluginDb::onDb(unsigned short cmd, void* data, unsigned int len) {
  if (isZujCmd(cmd))
    runHandler(zuj_pluginDbFunc[zujIndex(cmd)], sourceName(__FILE__), cmd, data, len);
  return true;
}

void pluginDb::initEntIDandOrgTmp() {
  if (auto hook = plugin()->features().initEntIDandOrgTmp) hook(plugin());
}

void pluginDb::localSearch(void* data) {
  if (auto hook = plugin()->features().localSearch) hook(plugin(), data);
}

void pluginDb::reContactList(void* data) {
  if (auto hook = plugin()->features().reContactList) hook(plugin(), data);
}

}  // namespace imsdkzuj

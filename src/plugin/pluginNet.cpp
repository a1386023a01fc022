// pluginNet: the "net" handler table and the post-server hooks.
#include "plugin/pluginNet.h"

#include "ap_types.h"
#include "core/errCode.h"
#include "plugin/entLogic.h"
#include "plugin/zuj_plugin.h"

namespace imsdkzuj {

#define ZUJ_NET(name, op) \
  { "zuj_net_" #name, zujShape_answer, op }
#define ZUJ_ELSEWHERE \
  { nullptr, zujShape_none, nullptr }

const zujHandler zuj_pluginNetFunc[kZujCmdCount] = {
    ZUJ_ELSEWHERE,
    ZUJ_ELSEWHERE,
    ZUJ_ELSEWHERE,
    ZUJ_ELSEWHERE,
    ZUJ_ELSEWHERE,  // 11000..11004
    ZUJ_ELSEWHERE,
    ZUJ_ELSEWHERE,
    ZUJ_ELSEWHERE,
    ZUJ_ELSEWHERE,
    ZUJ_ELSEWHERE,  // 11005..11009
    ZUJ_ELSEWHERE,
    ZUJ_ELSEWHERE,
    ZUJ_ELSEWHERE,
    ZUJ_ELSEWHERE,
    ZUJ_ELSEWHERE,  // 11010..11014
    ZUJ_NET(getVisibleOrgUsers, &zujLogicOp<&entLogic::ent_getVisibleOrgUsers>),  // 11015
    ZUJ_NET(queryEnterpriseUserlist,
            &zujLogicOp<&entLogic::ent_queryEnterpriseUserlist>),  // 11016
    ZUJ_ELSEWHERE,
    ZUJ_ELSEWHERE,
    ZUJ_ELSEWHERE,
    ZUJ_ELSEWHERE,
    ZUJ_ELSEWHERE,  // 11017..11021
    ZUJ_ELSEWHERE,
    ZUJ_ELSEWHERE,
    ZUJ_ELSEWHERE,
    ZUJ_ELSEWHERE,  // 11022..11025
};

#undef ZUJ_NET
#undef ZUJ_ELSEWHERE

pluginNet::pluginNet(IPlugin* plugin) : pluginStage(plugin) {}

pluginNet::~pluginNet() {}

bool pluginNet::onNet(unsigned short cmd, void* data, unsigned int len, unsigned int session) {
  if (isZujCmd(cmd))
    runHandler(zuj_pluginNetFunc[zujIndex(cmd)], sourceName(__FILE__), cmd, data, len,
               session);
  return true;
}

bool pluginNet::onSendServer(unsigned short, void*, void*) { return false; }

bool pluginNet::onpostServer(unsigned short netCmd, void* result) {
  if (result == nullptr) return false;
  switch (netCmd) {
    case zuj_net_login: onpost_login(result); return true;
    case zuj_net_sendMessage: onpost_sendMessage(result); return true;
    case zuj_net_getMessages: onpost_getMessages(result); return true;
    default: return false;
  }
}

void pluginNet::initDb() {
  if (auto push = plugin()->features().pushRooms) push(plugin());
}

// A login the server accepted, also one that asks for a new password. The
// rooms come from open files only, which are the files of this session's
// user (a re-login's): a login of its own ended the session before it
// began, closing them, and pushes the rooms once its user's files open.
void pluginNet::onpost_login(void* result) {
  const char* file = sourceName(__FILE__);
  logBegin(file, "onpost_login");
  int32 code = static_cast<com::yox::im::ap::LoginResult*>(result)->code;
  bool accepted = code == imsdk::err_ok || code == imsdk::err_needChgPassWord;
  if (accepted && plugin()->hasUserDbs()) initDb();
  logEnd(file, "onpost_login");
}

void pluginNet::onpost_sendMessage(void* result) {
  const char* file = sourceName(__FILE__);
  logBegin(file, "onpost_sendMessage");
  if (auto hook = plugin()->features().sentMessage) hook(plugin(), result);
  logEnd(file, "onpost_sendMessage");
}

void pluginNet::onpost_getMessages(void* result) {
  const char* file = sourceName(__FILE__);
  logBegin(file, "onpost_getMessages");
  if (auto hook = plugin()->features().gotMessages) hook(plugin(), result);
  logEnd(file, "onpost_getMessages");
}

}  // namespace imsdkzuj

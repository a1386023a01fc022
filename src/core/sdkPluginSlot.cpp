// sdkPluginSlot: registration, routing and stages of a client's plug-ins,
// and the client services offered to them.
#include "core/sdkPluginSlot.h"

#include <cstdarg>
#include <cstdio>

#include "cmd/cmdTable.h"
#include "common/lockLedger.h"
#include "common/tools.h"
#include "core/CLockHelper.h"
#include "core/IClient.h"
#include "core/IdispatchMgr.h"
#include "core/IlocalData.h"
#include "core/InetMgr.h"
#include "core/hostCall.h"
#include "core/innerMsg.h"
#include "logic/logicMgr.h"

namespace imsdk {

namespace {

const unsigned short kLowestPluginCmd = logic_cmd_max;  // plug-in ranges lie above it
const int kMaxCmd = 10240;

// Both ends of a range belong to it, so sharing a single number is an overlap: 100-200 against
// 200-300 overlaps, 100-199 against 200-300 does not.
bool overlaps(const st_msgRange& a, const st_msgRange& b) {
  return !(a.maxCmd < b.minCmd || a.minCmd > b.maxCmd);
}

}  // namespace

sdkPluginSlot::sdkPluginSlot(IClient* client) : m_client(client) {}

sdkPluginSlot::~sdkPluginSlot() {}

// Registration keeps the ranges disjoint, which is what lets getPlugin(cmd) stop at its first
// match. A refused plug-in is neither stored nor given this slot.
bool sdkPluginSlot::regPlugin(IPlugin* plugin) {
  if (plugin == nullptr) return false;
  // Starting from zero means that a plug-in which leaves its range unset fails the lower-bound
  // check below and is refused.
  st_msgRange range{0, 0};
  plugin->getCmdRange(range);
  if (range.minCmd <= kLowestPluginCmd) return false;
  // The null that at() returns past the last element ends the loop. It cannot be mistaken for an
  // entry, because a null plug-in is refused above.
  for (size_t i = 0; IPlugin* other = at(i); i++) {
    st_msgRange taken{0, 0};
    other->getCmdRange(taken);
    if (overlaps(range, taken)) {
      std::string name = plugin->getName();
      // The name logged is that of the plug-in being refused, not of the one already holding the
      // numbers.
      m_client->loglog(enlog_warn, enlogm_comm, "LogTagpluginSlot", "和（%s）插件消息号重复",
                       name.c_str());
      return false;
    }
  }
  // The slot is handed over before the plug-in joins the list: from the push on, another thread
  // may run its hooks, and these may need the slot.
  plugin->setPlugSlot(this);
  CLockHelper guard(&m_lock, true);
  m_plugins.push_back(plugin);
  return true;
}

#ifndef IM_LEGACY
// Removes the plug-in and its optional entries under one lock, so that no entries stay behind
// under its pointer. The object itself is not deleted, and the result is true even when it was not
// registered.
bool sdkPluginSlot::unregPlugin(IPlugin* plugin) {
  CLockHelper guard(&m_lock, true);
  for (auto it = m_plugins.begin(); it != m_plugins.end(); ++it) {
    if (*it == plugin) {
      m_plugins.erase(it);
      break;
    }
  }
  m_entries.erase(plugin);
  return true;
}
#endif

IPlugin* sdkPluginSlot::getPlugin(std::string& name) {
  for (size_t i = 0; IPlugin* plugin = at(i); i++)
    if (plugin->getName() == name) return plugin;
  return nullptr;
}

// Both ends of the range match. The range is asked of the plug-in at each lookup, not kept from
// registration.
IPlugin* sdkPluginSlot::getPlugin(unsigned short cmd) {
  for (size_t i = 0; IPlugin* plugin = at(i); i++) {
    st_msgRange range{0, 0};
    plugin->getCmdRange(range);
    if (cmd >= range.minCmd && cmd <= range.maxCmd) return plugin;
  }
  return nullptr;
}

#ifndef IM_LEGACY
// Replaces the whole set stored for this plug-in, so an entry left null in a later call is gone.
void sdkPluginSlot::setEntries(IPlugin* plugin, const entries& optional) {
  CLockHelper guard(&m_lock, true);
  m_entries[plugin] = optional;
}

// The owner is looked up before the lock is taken, because getPlugin locks for itself at each step
// and calls plug-in code in between. The entries are returned by value, so the caller uses its
// copy after the lock is released. Without stored entries both pointers are null, and the callers
// below fall back to their defaults.
sdkPluginSlot::entries sdkPluginSlot::entriesOf(unsigned short cmd) {
  IPlugin* owner = getPlugin(cmd);
  CLockHelper guard(&m_lock, true);
  auto found = m_entries.find(owner);
  return found != m_entries.end() ? found->second : entries{nullptr, nullptr};
}

unsigned short sdkPluginSlot::answeredAs(unsigned short cmd) {
  pluginAnsweredAsFunc entry = entriesOf(cmd).answeredAs;
  return entry != nullptr ? entry(cmd) : cmd;
}

void* sdkPluginSlot::answerRecord(unsigned short cmd) {
  pluginAnswerRecordFunc entry = entriesOf(cmd).answerRecord;
  return entry != nullptr ? entry(cmd) : nullptr;
}

void sdkPluginSlot::refuseUnposted(unsigned short cmd, void* data, unsigned int len) {
  getLogicMgr(m_client->getLogicMgr())->refuseUnposted(cmd, data, len);
}

unsigned int sdkPluginSlot::loginSession() { return m_client->getLogicMgr()->loginSession(); }
#endif

// Holds the lock only to read one pointer, so the loops built on it call plug-in code without
// m_lock held and a hook may call back into the slot. The list can change between two steps: a
// plug-in registered during a walk is still reached by it.
IPlugin* sdkPluginSlot::at(size_t i) {
  CLockHelper guard(&m_lock, true);
  return i < m_plugins.size() ? m_plugins[i] : nullptr;
}

size_t sdkPluginSlot::count() {
  CLockHelper guard(&m_lock, true);
  return m_plugins.size();
}

bool sdkPluginSlot::runStage(IPlugin* plugin, processtype stage, unsigned short cmd,
                             void* data, unsigned int len) {
  lockLedger::waiting("a plug-in hook");
  switch (stage) {
    case pt_net: return plugin->onNetRequest(cmd, data, len);
    case pt_db: return plugin->onDb(cmd, data, len);
    case pt_notify: return plugin->onNotify(cmd, data, len);
    case pt_request: return plugin->onRequest(cmd, data, len);
    case pt_other: return plugin->onOther(cmd, data, len);
    // The last three stages only inform the plug-in. They report false, so they never count as
    // handled in process.
    case pt_preResponse: plugin->onpreResponse(cmd, data, len); return false;
    case pt_postResponse: plugin->onpostRespnse(cmd, data, len); return false;
    case pt_postServer: plugin->onpostServer(cmd, data, len); return false;
  }
  return false;
}

// Runs the stage on every plug-in, whatever its command range, and goes on after one has handled
// the message. The result is true if at least one did.
bool sdkPluginSlot::process(processtype stage, unsigned short cmd, void* data, int len) {
  bool handled = false;
  for (size_t i = 0; IPlugin* plugin = at(i); i++)
    if (runStage(plugin, stage, cmd, data, static_cast<unsigned int>(len))) handled = true;
  return handled;
}

// Tells each plug-in directly, on the calling thread, through its network hook. The notice lives
// on this stack, so a plug-in must not keep the pointer after its hook returns; what the hook
// returns is ignored.
void sdkPluginSlot::endSession(unsigned int ended) {
  innerMsg notice;
  notice.session = ended;
  for (size_t i = 0; IPlugin* plugin = at(i); i++)
    runStage(plugin, pt_net, kPluginSessionEnd, &notice,
             static_cast<unsigned int>(notice.size()));
}

// Unlike process, this stops at the first plug-in that takes the call, so registration order
// decides who answers and later plug-ins do not see it.
bool sdkPluginSlot::onServer(short cmd, void* param, void* result) {
  lockLedger::waiting("a plug-in hook");
  for (size_t i = 0; IPlugin* plugin = at(i); i++)
    if (plugin->onSendServer(static_cast<unsigned short>(cmd), param, result)) return true;
  return false;
}

// The hooks get a length of 0 here, so they cannot learn the size of the result from it.
void sdkPluginSlot::postServer(unsigned short cmd, void* result) {
  process(pt_postServer, cmd, result, 0);
}

int sdkPluginSlot::getMaxCmd() { return kMaxCmd; }

long long sdkPluginSlot::getSessionID() {
  long long id = 0;
  m_client->getLData()->getLocalData(ld_sessionid, id);
  return id;
}

std::string sdkPluginSlot::getTicket() {
  return m_client->getLData()->getLocalData(ld_ticket);
}

enNetStat sdkPluginSlot::getNetStat() { return m_client->getNetStat(); }

// The return value tells only whether a port is stored. The address is assigned in either case,
// and the port is 0 when there is none.
bool sdkPluginSlot::getLoginAddress(std::string& address, unsigned short& port) {
  IlocalData* data = m_client->getLData();
  address = data->getLocalData(ld_login_address);
  long long stored = 0;
  bool has = data->getLocalData(ld_login_port, stored);
  port = has ? static_cast<unsigned short>(stored) : 0;
  return has;
}

int sdkPluginSlot::sendtoReponse(short cmd, void* data, int len, bool sync) {
  // A plug-in's answer carries no session, its push the session it was
  // made in: only the answer of the command this thread runs may release
  // its synchronous caller (hostCall), never a push nor anything the
  // plug-in stamped itself.
  if (data != nullptr && len != 0) {
    // A non-empty message must begin with an innerMsg, since its session and call are accessed
    // here. Null or zero-length data skips this and is passed on as it is.
    auto* msg = static_cast<innerMsg*>(data);
    uint64_t call = 0;
    if (msg->session == 0) hostCall::take(static_cast<unsigned short>(cmd), call);
    // Written in every case, to overwrite what the plug-in left there: a push with session 7 and
    // call 55 goes out with call 0.
    msg->call = call;
  }
  return m_client->getDispatchMgr()->sendtoReponse(cmd, data, len, sync, 0);
}

int sdkPluginSlot::sendtoOther(short cmd, void* data, int len, bool sync) {
  return m_client->getDispatchMgr()->sendtoOther(cmd, data, len, sync, 0);
}

int sdkPluginSlot::sendtoDb(short cmd, void* data, int len, bool sync) {
  return m_client->getDispatchMgr()->sendtoDb(cmd, data, len, sync, 0);
}

int sdkPluginSlot::sendtoNet(short cmd, void* data, int len, bool sync) {
  return m_client->getDispatchMgr()->sendtoNet(cmd, data, len, sync, 0);
}

int sdkPluginSlot::setTimer(int ms, bool repeat) { return m_client->setTimer(ms, repeat); }

void sdkPluginSlot::killTimer(short id) { m_client->killTimer(id); }

bool sdkPluginSlot::sendToServer(unsigned short cmd, void* param, void* result) {
  return m_client->getNetMgr()->sendRequst(cmd, param, result);
}

void sdkPluginSlot::loglog(enlogLvl lvl, enLogModel model, const char* tag, const char* format,
                           ...) {
  // Variable arguments cannot be passed on through another "...", hence the va_list and the
  // client's vloglog.
  va_list args;
  va_start(args, format);
  m_client->vloglog(lvl, model, tag, format, args);
  va_end(args);
}

void* sdkPluginSlot::getCommonCmdData(unsigned short cmd, bool bisReq) {
  return m_client->getCmdData(cmd, bisReq);
}

void sdkPluginSlot::freeCommonCmdata(unsigned short cmd, void* record, bool bisReq) {
  m_client->freeCmdata(cmd, record, bisReq);
}

// False means that no plug-in owns the command and nothing was freed: the record is still the
// caller's to give back.
bool sdkPluginSlot::freeData(unsigned short cmd, void* record) {
  IPlugin* owner = getPlugin(cmd);
  if (owner == nullptr) return false;
  owner->freeData(cmd, record);
  return true;
}

// Without an owner the result is the pointer value -1, not null, so callers must test for it
// before using the pointer. A null can then only come from the plug-in itself.
void* sdkPluginSlot::transData(unsigned short cmd, void* data, int len) {
  IPlugin* owner = getPlugin(cmd);
  if (owner == nullptr) return reinterpret_cast<void*>(-1);
  return owner->transData(cmd, data, len);
}

void sdkPluginSlot::trans_reqAndroid(void* a, unsigned short cmd, void* b) {
  if (IPlugin* owner = getPlugin(cmd)) owner->trans_reqAndroid(a, cmd, b);
}

void sdkPluginSlot::trans_respAndroid(void* a, void* b, unsigned short cmd, void* c) {
  if (IPlugin* owner = getPlugin(cmd)) owner->trans_respAndroid(a, b, cmd, c);
}

std::string sdkPluginSlot::getRootPath() { return m_client->getRootpath(); }

// Builds the same folder as user_dbPath: root "/data/" and user 42 give "/data/42/db/". No
// separator is added after the root, so the root must already end in one.
std::string sdkPluginSlot::getDbPath() {
  long long userId = 0;
  m_client->getLData()->getLocalData(ld_userid, userId);
  // Large enough for any 64-bit value, which takes at most 20 characters with its sign, plus the
  // terminator.
  char digits[32];
  tools::int64toa(digits, userId);
  return m_client->getRootpath() + digits + "/" + "db/";
}

std::string sdkPluginSlot::getDbKey() {
  return m_client->getLData()->getLocalData(ld_dbCryptKey);
}

// Asks every plug-in even after one has said yes, so each gets the call.
bool sdkPluginSlot::isNeedUpdataPluginDb() {
  bool need = false;
  for (size_t i = 0; IPlugin* plugin = at(i); i++)
    if (plugin->isNeedUpdataPluginDb()) need = true;
  return need;
}

void sdkPluginSlot::updataPluginDb() {
  for (size_t i = 0; IPlugin* plugin = at(i); i++) plugin->updataPluginDb();
}

void sdkPluginSlot::initPluginDb(bool flag) {
  for (size_t i = 0; IPlugin* plugin = at(i); i++) plugin->initPluginDb(flag);
}

#ifdef IM_LEGACY
void sdkPluginSlot::unInitPluginDb() {
  for (size_t i = 0; IPlugin* plugin = at(i); i++) plugin->unInitPluginDb();
}
#endif

int sdkPluginSlot::getClientID() { return m_client->getClientID(); }

}  // namespace imsdk

// cliMgr: client lifetimes, the root path and the configuration items that
// the client manager answers itself.
#include "core/cliMgr.h"

#include <chrono>

#include "cmd/recConfig.h"
#include "common/lockLedger.h"
#include "common/ownerOnly.h"
#include "common/processWide.h"
#include "common/tools.h"
#include "core/CLockHelper.h"
#include "core/innerMsg.h"
#include "core/sdkClient.h"
#include "core/torvane.h"
#include "logic/logicConfig.h"
#include "logic/textCoding.h"

namespace imsdk {

namespace {

// The root path the client manager keeps, set once (setRootPath).
struct managerRoot {
  CLocker once;
  std::string path;
  bool made = false;  // the root passed its check and its folders are made
};

// Process-wide: a host thread may still call in (an uninitClient racing
// the process's exit) after the static objects have been destroyed.
cliMgr& g_cliMgr = processWide<cliMgr>();

// The C interface refuses a null value of every item that reads one
// (core/cfgCatalog.h), before it calls in.
int intValue(void* value) { return *static_cast<int*>(value); }

// Runs the pre-login for the host's extra-data record and copies the
// answer into it; 0 when there is no client or the pre-login fails.
int loginExData(sdkClient* c, st_loginExData* data) {
  if (c == nullptr || data == nullptr) return 0;
  st_preJsonResult answer;
  answer.area = data->area;
  answer.mark = data->mark;
  if (!c->netManager()->getPreLoginData(answer)) return 0;
  data->eLogo = answer.eLogo;
  data->ImName = answer.ImName;
  data->bgImage = answer.bgImage;
  data->eName = answer.eName;
  data->logoImg = answer.logoImg;
  data->createGroup = answer.createGroup;
  data->tools = answer.tools;
  data->priv = answer.priv;
  data->paln = answer.paln;
  data->Activity = answer.Activity;
  data->Attention = answer.Attention;
  data->RedBag = answer.RedBag;
  data->offLine = answer.offLine;
  data->smcMode = answer.smcMode;
  data->bReg = answer.bReg;
  data->oriJson = answer.oriJson;
  return 1;
}

}  // namespace

std::string& g_rooPath = processWide<managerRoot>().path;

IClientMgr* getClientMgr() { return &g_cliMgr; }

cliMgr::cliMgr() : m_starting(0) {}

cliMgr::~cliMgr() {}

sdkClient* cliMgr::client(int id) {
  CLockHelper guard(&m_lock, true);
  auto it = m_clients.find(id);
  return it == m_clients.end() ? nullptr : it->second;
}

template <class F>
void cliMgr::forEachClient(F f) {
  CLockHelper guard(&m_lock, true);
  for (auto& entry : m_clients) f(entry.second);
}

size_t cliMgr::count() {
  CLockHelper guard(&m_lock, true);
  return m_clients.size();
}

std::vector<int> cliMgr::clientIds() {
  CLockHelper guard(&m_lock, true);
  std::vector<int> ids;
  for (const auto& entry : m_clients) ids.push_back(entry.first);
  return ids;
}

IClient* cliMgr::buildClient() {
  tools::prepareLocalTime();
  // The place is taken under the lock, so that a count of five is never
  // passed, but the client starts outside it: its start takes the client's
  // own locks (the request lock among them), and a running client's
  // pre-login takes this lock under its request lock when it reads the
  // proxy setting.
  {
    CLockHelper guard(&m_lock, true);
    if (m_clients.size() + m_starting >= static_cast<size_t>(MAX_CLI_CNT)) return nullptr;
    m_starting++;
  }
  auto* made = new sdkClient(this);
  const bool started = made->initialize();
  {
    CLockHelper guard(&m_lock, true);
    m_starting--;
    if (started) {
      m_clients[made->getClientID()] = made;
      // Made while the host says there is no network: none for it either.
      if (m_noNetwork) made->logicManager()->networkGone();
    }
  }
  if (started) return made;
  delete made;
  return nullptr;
}

void cliMgr::freeClient(int id) {
  sdkClient* gone = nullptr;
  {
    CLockHelper guard(&m_lock, true);
    auto it = m_clients.find(id);
    if (it == m_clients.end()) return;
    gone = it->second;
    m_clients.erase(it);
  }
  gone->unInitialize();
  delete gone;
}

IClient* cliMgr::getClient(int id) { return client(id); }

sdkClient* cliMgr::takeForStop(int id) {
  CLockHelper guard(&m_lock, true);
  auto it = m_clients.find(id);
  if (it == m_clients.end()) return nullptr;
  sdkClient* taken = it->second;
  m_clients.erase(it);
  // Marked before the map lock goes: a second caller that no longer finds
  // the client finds its stop.
  std::lock_guard<std::mutex> stopping(m_stopLock);
  m_stoppingIds.insert(id);
  m_stoppingClients[id] = taken;
  return taken;
}

void cliMgr::stopFreeing(int id) {
  std::lock_guard<std::mutex> guard(m_stopLock);
  m_stoppingClients.erase(id);
}

void cliMgr::eachClient(const std::function<void(sdkClient*)>& f) {
  CLockHelper guard(&m_lock, true);
  for (auto& entry : m_clients) f(entry.second);
  std::lock_guard<std::mutex> stopping(m_stopLock);
  for (auto& entry : m_stoppingClients) f(entry.second);
}

void cliMgr::eachStopping(const std::function<void(sdkClient*)>& f) {
  std::lock_guard<std::mutex> stopping(m_stopLock);
  for (auto& entry : m_stoppingClients) f(entry.second);
}

void cliMgr::stopAbandoned(int id, sdkClient* client) {
  {
    std::lock_guard<std::mutex> guard(m_stopLock);
    m_kept.push_back(client);
  }
  stopDone(id);
}

void cliMgr::stopDone(int id) {
  {
    std::lock_guard<std::mutex> guard(m_stopLock);
    m_stoppingIds.erase(id);
    m_stoppingClients.erase(id);
  }
  m_stopEnded.notify_all();
}

void cliMgr::waitStopsFor(int ms) {
  lockLedger::waiting("cliMgr::waitStopsFor");
  std::unique_lock<std::mutex> guard(m_stopLock);
  m_stopEnded.wait_for(guard, std::chrono::milliseconds(ms),
                       [this] { return m_stoppingIds.empty(); });
}

void cliMgr::waitStopped(int id) {
  lockLedger::waiting("cliMgr::waitStopped");
  std::unique_lock<std::mutex> guard(m_stopLock);
  m_stopEnded.wait(guard, [this, id] { return m_stoppingIds.count(id) == 0; });
}

void cliMgr::clear() {
  std::map<int, sdkClient*> all;
  {
    CLockHelper guard(&m_lock, true);
    all.swap(m_clients);
  }
  for (auto& entry : all) {
    entry.second->unInitialize();
    delete entry.second;
  }
}

void cliMgr::setRootPath(std::string& path) {
  {
    // Two clients may start at once; the first path stays. The path is
    // read without the lock: it is written once, before any client exists.
    managerRoot& root = processWide<managerRoot>();
    CLockHelper guard(&root.once, true);
    if (g_rooPath.empty()) g_rooPath = textCodingIn(path.c_str());
    if (root.made) return;
    // Nothing under the root is made or opened before the root is the
    // user's (ownerOnly::setRoot, which reports why not); a root refused
    // is checked again at the next call.
    if (!ownerOnly::setRoot(g_rooPath)) return;
    // "public/" first: one left wider by an earlier build is narrowed too.
    tools::createDir((g_rooPath + "public").c_str());
    tools::createDir((g_rooPath + "public/temp").c_str());
    tools::createDir((g_rooPath + "public/head").c_str());
    tools::createDir((g_rooPath + "public/coreDump").c_str());
    root.made = true;
  }
  // The settings file is shared with other processes: its version check
  // may wait for them, with no lock held (it runs once: setRootPathOnce).
  logic_setConfig(nullptr, cfg_rootpath, &g_rooPath);
}

std::string cliMgr::getRootpath() { return g_rooPath; }

int cliMgr::setNotifyStatus(sdkClient* c, int start) {
  netMgr* net = c->netManager();
  if (start != 0) {
    net->setHostStop(false);
    if (c->getNetStat() != enetState_Worker) {
      c->loglog(enlog_trace, enlogm_comm, "sysConfig", "setConfig cfg_notifyStatus stat = %d",
                static_cast<int>(c->getNetStat()));
      return 0;
    }
    if (c->getLogicMgr()->isUpdate()) {
      c->loglog(enlog_trace, enlogm_comm, "sysConfig", "scfg startN err, updatedataing");
      return 0;
    }
    c->loglog(enlog_trace, enlogm_comm, "sysConfig", "scfg startN");
    net->startNotify();
    return 1;
  }
  if (!net->isNotifyRun()) {
    c->loglog(enlog_trace, enlogm_comm, "sysConfig",
              "setConfig cfg_notifyStatus notify not run");
    return 0;
  }
  c->loglog(enlog_trace, enlogm_comm, "other", "scfg stopn");
  net->setHostStop(true);
  net->stopNotify();
  return 1;
}

int cliMgr::setConfig(int id, int type, void* value) {
  sdkClient* c = client(id);
  switch (type) {
    case cfg_netStatus: {
      // The device's network: every client of the process hears it, and
      // every client made until it changes.
      const bool up = intValue(value) != 0;
      CLockHelper guard(&m_lock, true);
      m_noNetwork = !up;
      for (auto& entry : m_clients) {
        if (!up) {
          entry.second->logicManager()->networkGone();
        } else {
          entry.second->logicManager()->networkBack();
        }
      }
      return 1;
    }
    case cfg_loginAddress: {
      if (value == nullptr) return 0;
      auto* address = static_cast<st_loginAddress*>(value);
      forEachClient([address](sdkClient* each) {
        each->setLocalData(ld_prelogin_address, address->address);
        each->setLocalData(ld_prelogin_port, static_cast<long long>(address->port));
      });
      return 1;
    }
    case cfg_setLogFlag:
      if (c == nullptr) return 0;
      c->setLogMask(intValue(value));
      return 1;
    case cfg_screenStatus: {
      short cmd = intValue(value) != 0 ? inner_cmd_screenLight : inner_cmd_screenBlack;
      forEachClient([cmd](sdkClient* each) { each->sendtoNet(cmd, nullptr, 0, false, 0); });
      return 1;
    }
    case cfg_textCoding: setTextCoding(intValue(value)); return 1;
    case cfg_InterConnect:
      if (c == nullptr) return 0;
      c->setHL(intValue(value) != 0);
      return 1;
    case cfg_notifyStatus:
      if (c == nullptr) return 0;
      return setNotifyStatus(c, intValue(value));
    default: return logic_setConfig(c, type, value);
  }
}

int cliMgr::getConfig(int id, int type, void* value) {
  sdkClient* c = client(id);
  switch (type) {
    case cfg_getPluginSlot:
      if (c != nullptr && value != nullptr)
        *static_cast<IPluginSlot**>(value) = c->getPluginSlot();
      return 1;
    case cfg_loginExData: return loginExData(c, static_cast<st_loginExData*>(value));
    default: return logic_getConfig(c, type, value);
  }
}

}  // namespace imsdk

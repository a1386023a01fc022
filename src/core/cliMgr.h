// cliMgr: the process-wide client manager. It builds and frees up to five
// clients, keeps the root path and answers the configuration items that
// concern clients; every other item goes to the configuration store. Its
// map is locked, so that clients may be built, found and freed from several
// host threads at once.
#ifndef IMSDK_CORE_CLIMGR_H
#define IMSDK_CORE_CLIMGR_H

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "common/threadSafety.h"
#include "core/CLocker.h"
#include "core/IClientMgr.h"

namespace imsdk {

class sdkClient;

// The root path the client manager keeps; never destroyed.
extern std::string& g_rooPath;

class cliMgr : public IClientMgr {
 public:
  static constexpr int MAX_CLI_CNT = 5;

  cliMgr();
  // Frees the map, not the clients: the C interface frees its clients.
  virtual ~cliMgr();

  // A started client, or null when five exist or its start failed.
  IClient* buildClient() override;
  void freeClient(int id) override;
  IClient* getClient(int id) override;
  // Sets the root path once per process and creates its public folders.
  void setRootPath(std::string& path) override;
  std::string getRootpath() override;
  int getConfig(int id, int type, void* value) override;
  int setConfig(int id, int type, void* value) override;
  void clear() override;

  // Number of clients.
  size_t count();
  // The ids of the clients, ascending.
  std::vector<int> clientIds();
  // One stop per client, whoever asks: the first caller takes client id
  // out of the map and must stop and free it, then call stopDone; every
  // other caller gets null. waitStopped returns once no stop of id runs.
  sdkClient* takeForStop(int id);
  // The stopping client is about to be freed: eachClient no longer sees it.
  void stopFreeing(int id);
  void stopDone(int id);
  // The stop of id ends without freeing its client, whose abandoned
  // callback may still run: it is kept to the process's end.
  void stopAbandoned(int id, sdkClient* client);
  // Runs f on every client, those being stopped included until they are
  // freed, under the manager's locks (f must not wait).
  void eachClient(const std::function<void(sdkClient*)>& f);
  // Runs f on every client being stopped and not yet freed, under the
  // manager's stop lock (f must not wait).
  void eachStopping(const std::function<void(sdkClient*)>& f);
  void waitStopped(int id);
  // Waits, at most ms milliseconds, until no stop of any client runs.
  void waitStopsFor(int ms);

  cliMgr(const cliMgr&) = delete;
  cliMgr& operator=(const cliMgr&) = delete;

 private:
  sdkClient* client(int id);
  int setNotifyStatus(sdkClient* client, int start);
  // Runs f on every client under the map's lock.
  template <class F>
  void forEachClient(F f);

  CLocker m_lock;
  std::map<int, sdkClient*> m_clients IM_GUARDED_BY(m_lock);
  // Clients being built: they count against MAX_CLI_CNT before they are in
  // the map.
  size_t m_starting IM_GUARDED_BY(m_lock);
  // The host's word on the device's network (cfg_netStatus 0): every
  // client follows it, also one made later.
  bool m_noNetwork IM_GUARDED_BY(m_lock) = false;
  // Ids taken for a stop that has not ended; a plain mutex for the
  // condition a second caller waits on, never held across anything else.
  std::mutex m_stopLock;
  std::condition_variable m_stopEnded;
  std::set<int> m_stoppingIds;
  std::map<int, sdkClient*> m_stoppingClients;  // taken and not yet freed
  std::vector<sdkClient*> m_kept;               // abandoned, never freed
};

}  // namespace imsdk

#endif

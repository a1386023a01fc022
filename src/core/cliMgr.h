// cliMgr: the process-wide client manager. It builds and frees up to five
// clients, keeps the root path and answers the configuration items that
// concern clients; every other item goes to the configuration store. Its
// map has no lock: clients are built and freed while no other call of the C
// interface runs.
#ifndef IMSDK_CORE_CLIMGR_H
#define IMSDK_CORE_CLIMGR_H

#include <map>
#include <string>

#include "core/IClientMgr.h"

namespace imsdk {

class sdkClient;

extern std::string g_rooPath;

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
  size_t count() const { return m_clients.size(); }

  cliMgr(const cliMgr&) = delete;
  cliMgr& operator=(const cliMgr&) = delete;

 private:
  sdkClient* client(int id);
  int setNotifyStatus(sdkClient* client, int start);

  std::map<int, sdkClient*> m_clients;
};

}  // namespace imsdk

#endif

// IClientMgr: the process-wide client manager that builds, finds and frees
// clients, keeps the root path and dispatches configuration calls.
#ifndef IMSDK_CORE_ICLIENTMGR_H
#define IMSDK_CORE_ICLIENTMGR_H

#include <string>

namespace imsdk {

class IClient;

class IClientMgr {
 public:
  virtual IClient* buildClient() = 0;
  virtual void freeClient(int id) = 0;
  virtual IClient* getClient(int id) = 0;
  virtual void setRootPath(std::string& path) = 0;
  virtual std::string getRootpath() = 0;
  virtual int getConfig(int id, int type, void* value) = 0;
  virtual int setConfig(int id, int type, void* value) = 0;
  virtual void clear() = 0;

 protected:
  IClientMgr() = default;
  ~IClientMgr() = default;
};

// The process's client manager. Defined by the client layer (cliMgr.cpp);
// lower layers reach the manager only through this declaration.
IClientMgr* getClientMgr();

}  // namespace imsdk

#endif

// dbMgr: a client's database shell. It holds nothing beyond the client;
// the local store is reached through the data manager.
#ifndef IMSDK_CORE_DBMGR_H
#define IMSDK_CORE_DBMGR_H

#include "core/IdbMgr.h"

namespace imsdk {

class dbMgr : public IdbMgr {
 public:
  explicit dbMgr(IClient* client) : m_client(client) {}
  virtual ~dbMgr() {}

  IClient* getIClient() override { return m_client; }
  virtual int sendRequst(unsigned short, unsigned short, void*, void*) { return 0; }
  bool initialize() { return true; }
  void unInitialize() {}

 private:
  IClient* m_client;
};

}  // namespace imsdk

#endif

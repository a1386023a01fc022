// sysConfigRows: single rows of the process-wide settings table (the store
// of DataMgr::getSysConfig over the client's root path), by (user, type),
// for the login's own rows: the last pre-login port, the last ticket and
// the offline-login identifier and verifier (types of enInnerCfg). Every
// operation fails when the client has no root path or the store cannot be
// opened.
#ifndef IMSDK_LOGIC_SYSCONFIGROWS_H
#define IMSDK_LOGIC_SYSCONFIGROWS_H

#include <string>

#include "common/imTypes.h"
#include "dbMgr/dbSysConfig/dbSysConfig.h"

namespace imsdk {

class IClient;
class DataStore;

class sysConfigRows {
 public:
  explicit sysConfigRows(IClient* client);

  // The row's value; false when the row is not stored.
  bool read(int64 user, int8 type, std::string& value);
  bool exists(int64 user, int8 type);
  // Insert or replace.
  bool set(int64 user, int8 type, const std::string& value);
  // Insert only; false when the row exists.
  bool insert(int64 user, int8 type, const std::string& value);
  // Removes the row; true when it is not stored afterwards.
  bool remove(int64 user, int8 type);

 private:
  DataStore* m_store;
};

}  // namespace imsdk

#endif

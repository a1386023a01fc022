// sysConfigRows: row reads and writes through the settings store.
#include "logic/sysConfigRows.h"

#include <vector>

#include "core/IClient.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbSysConfig/dbSysConfig.h"
#include "logic/DataMgr.h"

namespace imsdk {

namespace {

DataStore* storeOf(IClient* client) {
  std::string root = client != nullptr ? client->getRootpath() : std::string();
  return root.empty() ? nullptr : DataMgr::getSysConfig(root);
}

}  // namespace

sysConfigRows::sysConfigRows(IClient* client) : m_store(storeOf(client)) {}

bool sysConfigRows::read(int64 user, int8 type, std::string& value) {
  if (m_store == nullptr || type == 0) return false;
  st_dbSysConfigBean row;
  std::vector<int64> key{user, type};
  // The store fills the row only when it is stored; type 0 is never asked.
  if (!m_store->request(eGetData, &row, &key) || row.type != type) return false;
  value = row.value;
  return true;
}

bool sysConfigRows::exists(int64 user, int8 type) {
  std::vector<int64> key{user, type};
  return m_store != nullptr && m_store->request(eIsFindSysConfig, nullptr, &key);
}

bool sysConfigRows::set(int64 user, int8 type, const std::string& value) {
  if (m_store == nullptr) return false;
  st_dbSysConfigBean row;
  row.userID = user;
  row.type = type;
  row.value = value;
  return m_store->request(eSetData, &row, nullptr);
}

bool sysConfigRows::remove(int64 user, int8 type) {
  std::vector<int64> key{user, type};
  return m_store != nullptr && m_store->request(eDeleteData, nullptr, &key);
}

bool sysConfigRows::insert(int64 user, int8 type, const std::string& value) {
  if (m_store == nullptr || exists(user, type)) return false;
  st_dbSysConfigBean row;
  row.userID = user;
  row.type = type;
  row.value = value;
  return m_store->request(eInsertData, &row, nullptr);
}

}  // namespace imsdk

// sysConfigRows: row reads and writes through the settings store.
#include "logic/sysConfigRows.h"

#include <atomic>
#include <cstdlib>

#include "core/IClient.h"
#include "core/errCode.h"
#include "logic/DataMgr.h"

namespace imsdk {

namespace {

dbSysConfig* storeOf(IClient* client) {
  std::string root = client != nullptr ? client->getRootpath() : std::string();
  return root.empty() ? nullptr : DataMgr::settings(root);
}

// The store whose owed removals the process's exit tries once more.
std::atomic<dbSysConfig*> g_owingAtExit{nullptr};

void lastTriesAtExit() {
  if (dbSysConfig* store = g_owingAtExit.load())
    store->settleOwed(dbSysConfig::kLastTriesMs, "at exit");
}

}  // namespace

sysConfigRows::sysConfigRows(IClient* client) : m_store(storeOf(client)) {}

int32 sysConfigRows::codeOf(dbSysConfig::enFile got) {
  return got == dbSysConfig::file_done ? 0 : err_sdk_settingsFile;
}

st_dbSysConfigBean sysConfigRows::rowOf(int64 user, int8 type, const std::string& value) {
  st_dbSysConfigBean row;
  row.userID = user;
  row.type = type;
  row.value = value;
  return row;
}

sysConfigRows::found sysConfigRows::read(int64 user, int8 type, std::string& value) {
  if (m_store == nullptr) return unread;
  bool isStored = false;
  std::string text;
  if (m_store->read(user, type, isStored, text) != dbSysConfig::file_done) return unread;
  if (!isStored) return notStored;
  value = text;
  return stored;
}

int32 sysConfigRows::set(int64 user, int8 type, const std::string& value) {
  if (m_store == nullptr) return err_sdk_settingsFile;
  return codeOf(m_store->set(rowOf(user, type, value)));
}

int32 sysConfigRows::keepFirst(int64 user, int8 type, const std::string& value,
                               std::string& kept) {
  if (m_store == nullptr) return err_sdk_settingsFile;
  return codeOf(m_store->keepFirst(rowOf(user, type, value), kept));
}

int32 sysConfigRows::remove(int64 user, int8 type) {
  if (m_store == nullptr) return err_sdk_settingsFile;
  const dbSysConfig::enFile got = m_store->remove(user, type);
  // Owed now: the exit gives it its last tries (the store is never
  // destroyed), registered once.
  if (got == dbSysConfig::file_held && g_owingAtExit.exchange(m_store) == nullptr)
    std::atexit(lastTriesAtExit);
  return codeOf(got);
}

bool sysConfigRows::settleOwed(const char* when) {
  return m_store == nullptr || m_store->settleOwed(dbSysConfig::kLastTriesMs, when);
}

}  // namespace imsdk

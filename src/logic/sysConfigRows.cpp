// sysConfigRows: row reads and writes through the settings store.
#include "logic/sysConfigRows.h"

#include "core/IClient.h"
#include "core/errCode.h"
#include "logic/DataMgr.h"

namespace imsdk {

namespace {

// Reads and writes settings rows through a store chosen once, at construction, from the client's
// root path. A null client or an empty root leaves the store null: reads then answer unread and
// writes err_sdk_settingsFile. The single read goes through the batch readEach, and the writes
// pass through codeOf, which folds every outcome but file_done into that one error.
dbSysConfig* storeOf(IClient* client) {
  std::string root = client != nullptr ? client->getRootpath() : std::string();
  return root.empty() ? nullptr : DataMgr::settings(root);
}

}  // namespace

sysConfigRows::sysConfigRows(IClient* client) : m_client(client), m_store(storeOf(client)) {}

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
  std::vector<wanted> rows{wanted(user, type)};
  const found got = readEach(rows);
  // Without a stored row the caller's value stays as it was, so a default put there beforehand
  // survives.
  if (rows.front().got == stored) value = rows.front().value;
  // readEach answers stored for any file it could read, even when this row is missing, so the
  // row's own got decides.
  return got == unread ? unread : rows.front().got;
}

sysConfigRows::found sysConfigRows::readEach(std::vector<wanted>& rows) {
  // Marked before the early returns, so that rows reused from an earlier call cannot keep an old
  // result.
  for (wanted& w : rows) w.got = unread;
  if (m_store == nullptr) return unread;
  std::vector<dbSysConfig::pairKey> keys;
  for (const wanted& w : rows) keys.emplace_back(w.user, w.type);
  std::vector<st_dbSysConfigBean> got;
  if (m_store->readEach(keys, got) != dbSysConfig::file_done) return unread;
  for (wanted& w : rows) {
    // The file has been read by now, so a row that finds no match below is really absent; its
    // value is left alone.
    w.got = notStored;
    for (const st_dbSysConfigBean& row : got) {
      // Matching by key rather than by position lets the store leave out missing rows.
      if (row.userID != w.user || row.type != w.type) continue;
      w.got = stored;
      w.value = row.value;
    }
  }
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
  if (got != dbSysConfig::file_done && m_client != nullptr) {
    const std::string why = got == dbSysConfig::file_held
                                ? "held by another process past the bound"
                                : "the file did not take it: " + dbSysConfig::failure();
    m_client->loglog(enlog_warn, enlogm_comm, "sysConfig",
                     "the removal of setting %d of %lld is owed (%s); tried again later",
                     static_cast<int>(type), static_cast<long long>(user), why.c_str());
  }
  return codeOf(got);
}

bool sysConfigRows::settleOwed(const char* when) {
  // Without a store, remove() returns before anything can be owed, hence true.
  return m_store == nullptr || m_store->settleOwed(dbSysConfig::kLastTriesMs, when);
}

}  // namespace imsdk

// dbPatchFiles: the user's database files during an upgrade.
#include "dbMgr/dbPatch/dbPatchFiles.h"

#include <errno.h>

#include <cstdio>
#include <cstring>

#include "common/durableFile.h"
#include "common/tools.h"
#include "dbMgr/dbPatch/IDbPatchHost.h"

namespace imsdk {

namespace {

const char* const kNames[] = {"imuser.db", "groupMbr.db", "imsg.db", "backimsg.db"};

}  // namespace

dbPatchFiles::dbPatchFiles(const std::string& dbPath, const std::string& key)
    : m_dbPath(dbPath), m_key(key) {}

dbPatchFiles::~dbPatchFiles() { close(); }

std::string dbPatchFiles::dbPathOf(IDbPatchHost* host) {
  return host->getRootpath() + tools::int64_To_Str(host->getUserId()) + "/db/";
}

bool dbPatchFiles::open(bool encrypted) {
  for (int i = 0; i < kFiles; ++i) {
    if (!open(static_cast<eStoreHandle>(i), encrypted)) return false;
  }
  return true;
}

bool dbPatchFiles::open(eStoreHandle which, bool encrypted) {
  return m_db[which].open(path(which).c_str(), encrypted ? m_key.c_str() : "");
}

void dbPatchFiles::close() {
  for (dbUtils& db : m_db) {
    if (db.isOpen()) db.close();
  }
}

std::string dbPatchFiles::path(eStoreHandle which) const { return m_dbPath + kNames[which]; }

// The database goes first, and its journal only once it is gone: a
// journal left without its database is never played back (SQLite deletes
// a journal whose database is empty or missing), while a database left
// without its hot journal would keep a half-written transaction.
bool dbPatchFiles::removeDbFile(const std::string& path) {
  std::string journal = path + "-journal";
  if (::remove(path.c_str()) != 0 && errno != ENOENT) return false;
  ::remove(journal.c_str());
  return !tools::fileExist(path.c_str()) && !tools::fileExist(journal.c_str());
}

std::string dbPatchFiles::encryptedBackup(const std::string& source, const std::string& folder,
                                          const std::string& key) {
  size_t slash = source.find_last_of('/');
  std::string target =
      folder + (slash == std::string::npos ? source : source.substr(slash + 1));
  while (tools::fileExist(target.c_str())) target += "(1)";
  if (!tools::copyFile(source.c_str(), target.c_str())) {
    ::remove(target.c_str());
    return std::string();
  }
  if (!dbUtils::encrypt(target.c_str(), key.c_str()) || !durableFile::sync(target)) {
    removeDbFile(target);
    return std::string();
  }
  durableFile::sync(folder);
  return target;
}

}  // namespace imsdk

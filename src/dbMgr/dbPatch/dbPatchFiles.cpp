// dbPatchFiles: the user's database files during an upgrade.
#include "dbMgr/dbPatch/dbPatchFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "common/tools.h"
#include "dbMgr/dbPatch/IDbPatchHost.h"

namespace imsdk {

namespace {

const char* const kNames[] = {"imuser.db", "groupMbr.db", "imsg.db", "backimsg.db"};
const char kPlainHeader[] = "SQLite format 3";  // and its terminating zero: 16 bytes

std::string folderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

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

bool dbPatchFiles::isPlainDbFile(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  char head[sizeof(kPlainHeader)] = {0};
  size_t n = fread(head, 1, sizeof(head), f);
  fclose(f);
  return n == sizeof(head) && memcmp(head, kPlainHeader, sizeof(head)) == 0;
}

bool dbPatchFiles::syncPath(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool dbPatchFiles::replaceFile(const std::string& tmp, const std::string& target) {
  if (!syncPath(tmp)) return false;
  if (rename(tmp.c_str(), target.c_str()) != 0) return false;
  syncPath(folderOf(target));
  return true;
}

bool dbPatchFiles::removeDbFile(const std::string& path) {
  std::string journal = path + "-journal";
  ::remove(journal.c_str());
  ::remove(path.c_str());
  return !tools::fileExist(path.c_str()) && !tools::fileExist(journal.c_str());
}

std::string dbPatchFiles::encryptedBackup(const std::string& source, const std::string& folder,
                                          const std::string& key) {
  size_t slash = source.find_last_of('/');
  std::string target = folder + (slash == std::string::npos ? source : source.substr(slash + 1));
  while (tools::fileExist(target.c_str())) target += "(1)";
  if (!tools::copyFile(source.c_str(), target.c_str())) {
    ::remove(target.c_str());
    return std::string();
  }
  if (!dbUtils::encrypt(target.c_str(), key.c_str()) || !syncPath(target)) {
    removeDbFile(target);
    return std::string();
  }
  syncPath(folder);
  return target;
}

}  // namespace imsdk

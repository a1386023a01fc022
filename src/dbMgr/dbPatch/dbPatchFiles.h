// dbPatchFiles: the user's four database files as the upgrade steps see
// them ("imuser.db", "groupMbr.db", "imsg.db", "backimsg.db" in the user's
// "db/" folder), opened and closed per step, and the file operations the
// plain-to-encrypted step needs: recognising a plain file, removing a
// database with its journal and encrypted backups. Files are replaced
// durably with durableFile.
#ifndef IMSDK_DBMGR_DBPATCH_DBPATCHFILES_H
#define IMSDK_DBMGR_DBPATCH_DBPATCHFILES_H

#include <string>

#include "dbMgr/DataStore.h"
#include "dbMgr/dbUtils.h"

namespace imsdk {

class IDbPatchHost;

class dbPatchFiles {
 public:
  // dbPath is the user's database folder, ending with '/'.
  dbPatchFiles(const std::string& dbPath, const std::string& key);
  ~dbPatchFiles();
  // The user folder's database path for a host: root, user id, "/db/".
  static std::string dbPathOf(IDbPatchHost* host);
  // Opens the four files in the order imuser, groupMbr, imsg, backimsg,
  // under the key or plain; false at the first that fails.
  bool open(bool encrypted);
  // Opens one file under the key or plain.
  bool open(eStoreHandle which, bool encrypted);
  void close();
  dbUtils* get(eStoreHandle which) { return &m_db[which]; }
  std::string path(eStoreHandle which) const;
  const std::string& dbPath() const { return m_dbPath; }
  const std::string& key() const { return m_key; }

  // Removes a database file, then its rollback journal; a database that
  // cannot be removed keeps its journal. True when neither remains.
  static bool removeDbFile(const std::string& path);
  // Copies the plain database file at source into folder (same name, "(1)"
  // appended while the name is taken) and encrypts the copy under key. A
  // copy that cannot be encrypted is removed. The backup's path, or empty.
  static std::string encryptedBackup(const std::string& source, const std::string& folder,
                                     const std::string& key);

  dbPatchFiles(const dbPatchFiles&) = delete;
  dbPatchFiles& operator=(const dbPatchFiles&) = delete;

 private:
  static const int kFiles = 4;
  std::string m_dbPath;
  std::string m_key;
  dbUtils m_db[kFiles];
};

}  // namespace imsdk

#endif

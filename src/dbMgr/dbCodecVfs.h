// dbCodecVfs: the encrypting file layer through which every engine
// connection opens its files. It sits over SQLite's default VFS and keeps
// the page key with each open file:
// - main database files (also ATTACHed ones) are encrypted block by block
//   under the key given for that open (see CodecOpenScope), or stay plain;
// - rollback journals take the key of their main file and encrypt the page
//   images only, so that headers, page numbers and checksums stay SQLite's;
// - temporary files get a throw-away random key (AES-CTR);
// - WAL files are refused, and no memory-mapped access is offered;
// - every file it opens by name is opened once, by ownerOnly, and that
//   descriptor is the one SQLite uses: the default VFS's system call "open"
//   is replaced (xSetSystemCall) by one that, for an open this VFS asked
//   for on the calling thread, walks the name from the root's descriptor
//   (a journal: from its database's walked folder) without following a
//   link and without blocking, and takes only a regular file of the
//   user's, created 0600 or narrowed to the owner's bits, whatever the
//   umask; a link, a FIFO, a device or another account's file or folder is
//   refused (SQLITE_CANTOPEN) before anything reads or writes it. Every
//   other open of the process's SQLite passes through unchanged. Names are
//   made absolute, never resolved through a link.
// Each library that carries this code registers its own VFS under a name of
// its own, over the one system SQLite.
#ifndef IMSDK_DBMGR_DBCODECVFS_H
#define IMSDK_DBMGR_DBCODECVFS_H

#include <sqlite3.h>

#include "dbMgr/dbCodec.h"

namespace imsdk {

// Registers the VFS on the first call (thread-safe); returns its name, or
// null when SQLite has no default VFS to build on or its system call
// "open" cannot be replaced (then no file is opened at all).
const char* codecVfsName();

// While a scope lives, a main database file that this thread opens through
// the VFS (sqlite3_open_v2, or an ATTACH run by a statement) takes a copy of
// *key (unset or null: plain). Scopes nest; the key must outlive the scope.
class CodecOpenScope {
 public:
  explicit CodecOpenScope(const CryptKey* key);
  ~CodecOpenScope();

  CodecOpenScope(const CodecOpenScope&) = delete;
  CodecOpenScope& operator=(const CodecOpenScope&) = delete;

 private:
  const CryptKey* m_prev;
};

// The key kept with database dbName ("main", an attachment's alias) of db,
// stable for the life of that file; null when the file was not opened
// through this VFS.
const CryptKey* codecFileKey(sqlite3* db, const char* dbName);

// Puts database dbName of db under key from the next read on. For use right
// after the open, before SQLite has cached any page. SQLITE_ERROR when the
// file is not this VFS's, SQLITE_NOMEM when the cipher cannot be set up.
int codecSetFileKey(sqlite3* db, const char* dbName, const CryptKey& key);

// Rewrites the main database of db under newKey (unset: plain). The content
// is copied into "<file>-rekey" (created readable by the owner only) under
// the new key, synced and renamed over the original, which stays untouched
// until then; the connection then continues on the new file. A copy that a
// crash leaves behind is removed when the database is next opened through
// this VFS. Needs the connection idle (no transaction, no running
// statement: SQLITE_BUSY) and used by no other connection.
int codecRekey(sqlite3* db, const CryptKey& newKey);

}  // namespace imsdk

#endif

// dbCodecApi: the key functions of encrypted database files, with the
// names and meaning SQLite gives them, for this library's own callers. They
// act on connections opened through the codec VFS (dbUtils does so) and are
// not exported: each library that carries them has its own copy.
#ifndef IMSDK_DBMGR_DBCODECAPI_H
#define IMSDK_DBMGR_DBCODECAPI_H

#include <sqlite3.h>

#define IM_CODEC_API __attribute__((visibility("hidden")))

extern "C" {

// Puts the main database of db under the pass phrase (nKey bytes). Meant
// for a connection that has read nothing yet. An empty pass phrase leaves
// the file plain. SQLITE_ERROR when the key cannot be derived or db was not
// opened through the codec VFS.
IM_CODEC_API int sqlite3_key(sqlite3* db, const void* pKey, int nKey);

// Rewrites the main database of db under a new pass phrase (empty: plain).
// A rekey that fails or is interrupted leaves the file under its old key.
// SQLITE_NOMEM when the key cannot be derived (nothing changed);
// SQLITE_BUSY while a transaction or statement is running.
IM_CODEC_API int sqlite3_rekey(sqlite3* db, const void* pKey, int nKey);

// Puts database nDb of db (0 main, 2.. attachments) under a pass phrase.
// An attachment without a pass phrase takes the main database's key, or
// stays plain when the main database is plain.
IM_CODEC_API int sqlite3CodecAttach(sqlite3* db, int nDb, const void* zKey, int nKey);
}

#endif

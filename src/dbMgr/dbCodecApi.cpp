// dbCodecApi: sqlite3_key, sqlite3_rekey and sqlite3CodecAttach over the
// codec VFS.
#include "dbMgr/dbCodecApi.h"

#include "dbMgr/dbCodec.h"
#include "dbMgr/dbCodecVfs.h"

using imsdk::CryptKey;

extern "C" int sqlite3CodecAttach(sqlite3* db, int nDb, const void* zKey, int nKey) {
  // The codec functions find a file by schema name, not index; an index out of range gives null.
  const char* name = sqlite3_db_name(db, nDb);
  if (name == nullptr) return SQLITE_ERROR;
  CryptKey key;
  if (imsdk::DeriveKey(zKey, nKey, &key) != SQLITE_OK) return SQLITE_ERROR;
  if (key.set)
    return imsdk::codecSetFileKey(db, name, key) == SQLITE_OK ? SQLITE_OK : SQLITE_ERROR;
  if (nDb == 0) return SQLITE_OK;  // a plain main database
  // Null when main was not opened through the codec VFS. The pointer refers to the open file's own
  // state, and codecSetFileKey copies the key from it.
  const CryptKey* mainKey = imsdk::codecFileKey(db, "main");
  if (mainKey == nullptr || !mainKey->set) return SQLITE_OK;
  return imsdk::codecSetFileKey(db, name, *mainKey) == SQLITE_OK ? SQLITE_OK : SQLITE_ERROR;
}

extern "C" int sqlite3_key(sqlite3* db, const void* pKey, int nKey) {
  return sqlite3CodecAttach(db, 0, pKey, nKey);
}

// An unset key is passed on too: codecRekey then writes a plain copy, or returns at once if the
// file is already plain.
extern "C" int sqlite3_rekey(sqlite3* db, const void* pKey, int nKey) {
  CryptKey key;
  int rc = imsdk::DeriveKey(pKey, nKey, &key);
  if (rc != SQLITE_OK) return rc;
  return imsdk::codecRekey(db, key);
}

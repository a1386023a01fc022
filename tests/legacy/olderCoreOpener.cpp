// A library that opens a database through the older core, for the unload
// test: loading it loads libimlegacy.so (and libtorvane.so, which the
// older core links), and its one function makes the older core's first
// open, which registers the older core's codec VFS with SQLite.
#include "dbMgr/dbUtils.h"

// 1 when the older core opened path under a key and wrote a table to it.
extern "C" __attribute__((visibility("default"))) int olderCoreOpensDatabase(
    const char* path) {
  imsdk::dbUtils db;
  if (!db.open(path, "older-key")) return 0;
  bool written = db.excuteNonQuery("create table t(a)");
  db.close();
  return written ? 1 : 0;
}

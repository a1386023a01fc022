// dbPatchMgr: the plug-in's part of the host's schema upgrade after a
// login. It records the plug-in's schema version in the host's "dbpatch"
// and plans the conversion of a "zuj.db" that predates versioning. Built on
// the stack for one call; its own connection to "dbpatch" closes with it.
#ifndef IMSDK_PLUGIN_DBPATCHMGR_H
#define IMSDK_PLUGIN_DBPATCHMGR_H

#include <memory>

#include "dbMgr/dbUtils.h"

namespace imsdkzuj {

using imsdk::dbUtils;

class zuj_plugin;

// The plug-in's schema version and its number.
extern const char* const kZujDbVersion;
const int kZujDbVersionNumber = 1;

class dbPatchMgr {
 public:
  explicit dbPatchMgr(zuj_plugin* plugin);
  ~dbPatchMgr();

  // Records the current version in "dbpatch" (a version already there
  // stays) and, when no version was recorded before and "zuj.db" is a
  // plain SQLite file, asks the plug-in to encrypt it before its next open.
  // Never asks for an upgrade: false.
  bool isNeedUpdataPluginDb();
  // Runs the plug-in's schema patches; there are none, so true at once.
  bool update();

  dbPatchMgr(const dbPatchMgr&) = delete;
  dbPatchMgr& operator=(const dbPatchMgr&) = delete;

 private:
  std::unique_ptr<dbUtils> m_db;
  zuj_plugin* m_plugin;
};

}  // namespace imsdkzuj

#endif

// dbPatchMgr: brings a signed-in user's databases from the schema version
// recorded in "dbpatch" to the current one, step by step, while the host is
// told that an upgrade runs (event 111) and the logic manager refuses other
// commands. Each step's version is recorded as soon as the step succeeded;
// a failing step stops the run and is tried again at the next login.
#ifndef IMSDK_DBMGR_DBPATCH_DBPATCHMGR_H
#define IMSDK_DBMGR_DBPATCH_DBPATCHMGR_H

#include <string>
#include <vector>

#include "common/imTypes.h"
#include "dbMgr/dbPatch/IDbPatchDetail.h"
#include "dbMgr/dbPatch/IDbPatchHost.h"

namespace imsdk {

class dbUtils;

enum {
  endbPatch_0_0_0 = 0,
  endbPatch_0_2_4 = 20004,
  endbPatch_0_2_5 = 20005,
  endbPatch_0_2_6 = 20006,
  endbPatch_0_2_7 = 20007,
  endbPatch_0_2_8 = 20008,
  endbPatch_0_2_9 = 20009,
  endbPatch_0_3_0 = 30000,
  endbPatch_0_3_1 = 30001,
  endbPatch_0_3_2 = 30002,
  endbPatch_0_3_4 = 30004,
  endbPatch_0_6_0 = 60000,
  endbPatch_0_9_1 = 90001,
  endbPatch_0_9_2 = 90002
};

// The version this engine's layout is.
extern const char* const kCurrentDbVersion;

// Appends, in order, the steps a user at stored version ver still needs;
// the caller deletes them.
void getUpdateVt(int ver, std::vector<IDbPatchDetail*>& vt);

class dbPatchMgr {
 public:
  explicit dbPatchMgr(IDbPatchHost* pLogic);
  virtual ~dbPatchMgr();
  // True when the files are at the current version afterwards. False when
  // the version file cannot be opened (openFailed) or a step failed; the
  // remaining steps run at the next login.
  bool update();
  // The last update failed because the version file could not be opened:
  // the user's folder cannot be made or written, before any upgrade.
  bool openFailed() const { return m_openFailed; }
  // Announce the upgrade (event 111 with 0, then 1) and set or clear the
  // logic manager's upgrade gate.
  void start();
  void finish();
  bool updateSqlite(const std::string pathname, const std::string key) {
    (void)pathname;
    (void)key;
    return true;
  }

  dbPatchMgr(const dbPatchMgr&) = delete;
  dbPatchMgr& operator=(const dbPatchMgr&) = delete;

 private:
  bool openVersionFile(const std::string& path, const std::string& key);
  // Recognises a version file of the plain format holding the plug-in's
  // version rows (data at the 0.6.0 level) and rewrites it encrypted, the
  // plug-in's rows kept; the version found, 0 when the file is not one.
  int32 adoptPlainVersionFile(const std::string& path, const std::string& key);
  bool runSteps(int32 ver);
  void log(int level, const std::string& line);

  dbUtils* m_db;
  IDbPatchHost* m_pLogic;
  bool m_openFailed;
};

}  // namespace imsdk

#endif

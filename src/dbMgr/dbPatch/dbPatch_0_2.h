// Upgrade steps of the 0.2 releases: 0.2.5 turns the plain files of 0.2.4
// into encrypted ones, 0.2.6 and 0.2.8 restart the synchronisation
// timestamps, 0.2.9 rebuilds the file table in its newer layout.
#ifndef IMSDK_DBMGR_DBPATCH_DBPATCH_0_2_H
#define IMSDK_DBMGR_DBPATCH_DBPATCH_0_2_H

#include "dbMgr/dbPatch/dbPatchStep.h"

namespace imsdk {

// Each file is converted on its own: a complete encrypted copy is written
// beside the plain file, the plain file is backed up encrypted into
// "backup/0_2_4/" and the copy is renamed over it. A file that is no longer
// plain was converted by an earlier, interrupted run and is left alone, so
// the step can run again after any failure or crash.
class dbPatch_0_2_5 : public dbPatchStep {
 public:
  dbPatch_0_2_5();
  ~dbPatch_0_2_5() override;
  bool exec() override;

 protected:
  bool run(dbPatchFiles& files) override;

 private:
  typedef bool (dbPatch_0_2_5::*Copier)(dbUtils* from, dbUtils* to);
  bool convert(dbPatchFiles& files, eStoreHandle which, Copier copier);
  bool copyMessages(dbUtils* from, dbUtils* to);
  bool copyAccount(dbUtils* from, dbUtils* to);
  bool retireGroupMembers(dbPatchFiles& files);
  std::string backupFolder(dbPatchFiles& files) const;
};

IMSDK_DB_PATCH_STEP(dbPatch_0_2_6);
IMSDK_DB_PATCH_STEP(dbPatch_0_2_8);
IMSDK_DB_PATCH_STEP(dbPatch_0_2_9);

}  // namespace imsdk

#endif

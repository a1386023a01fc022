// dbPatchStep: the frame shared by the upgrade steps that work on files
// already in the encrypted format: open the four files under the session
// key, run the step's body, close them. A step's body reports whether every
// change it has to make was made; a rebuild that fails leaves its table as
// it was (each rebuild is one transaction).
#ifndef IMSDK_DBMGR_DBPATCH_DBPATCHSTEP_H
#define IMSDK_DBMGR_DBPATCH_DBPATCHSTEP_H

#include <string>

#include "dbMgr/dbPatch/IDbPatchDetail.h"
#include "dbMgr/dbPatch/dbPatchFiles.h"

namespace imsdk {

class dbPatchStep : public IDbPatchDetail {
 public:
  explicit dbPatchStep(const char* version) { m_strName = version; }
  bool exec() override;

 protected:
  virtual bool run(dbPatchFiles& files) = 0;
  void log(int level, const std::string& line);
};

// Declares a step with its body; each is defined in the file of its group.
#define IMSDK_DB_PATCH_STEP(Name)           \
  class Name : public dbPatchStep {         \
   public:                                  \
    Name();                                 \
    ~Name() override;                       \
                                            \
   protected:                               \
    bool run(dbPatchFiles& files) override; \
  }

}  // namespace imsdk

#endif

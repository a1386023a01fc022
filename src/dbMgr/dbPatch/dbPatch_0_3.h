// Upgrade steps of the 0.3 releases: 0.3.0 limits the working message
// tables to the newest messages, 0.3.1 moves the full history into
// "backimsg.db", 0.3.2 to 0.3.4 drop tables whose layout or meaning changed.
#ifndef IMSDK_DBMGR_DBPATCH_DBPATCH_0_3_H
#define IMSDK_DBMGR_DBPATCH_DBPATCH_0_3_H

#include "dbMgr/dbPatch/dbPatchStep.h"

namespace imsdk {

IMSDK_DB_PATCH_STEP(dbPatch_0_3_0);
IMSDK_DB_PATCH_STEP(dbPatch_0_3_1);
IMSDK_DB_PATCH_STEP(dbPatch_0_3_2);
IMSDK_DB_PATCH_STEP(dbPatch_0_3_3);
IMSDK_DB_PATCH_STEP(dbPatch_0_3_4);

}  // namespace imsdk

#endif

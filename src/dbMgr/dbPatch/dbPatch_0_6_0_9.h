// Upgrade steps 0.6.0 (enterprise data moved to the enterprise plug-in),
// 0.9.1 (contact and group tables in their newer layouts) and 0.9.2 (file
// digest index, source id of every message).
#ifndef IMSDK_DBMGR_DBPATCH_DBPATCH_0_6_0_9_H
#define IMSDK_DBMGR_DBPATCH_DBPATCH_0_6_0_9_H

#include "dbMgr/dbPatch/dbPatchStep.h"

namespace imsdk {

IMSDK_DB_PATCH_STEP(dbPatch_0_6_0);
IMSDK_DB_PATCH_STEP(dbPatch_0_9_1);
IMSDK_DB_PATCH_STEP(dbPatch_0_9_2);

}  // namespace imsdk

#endif

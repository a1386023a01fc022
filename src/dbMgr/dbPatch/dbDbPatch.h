// dbDbPatch: the schema-version table "im_dbPatch" of the user's version
// file "dbpatch": one row per recorded version, the newest being the row
// with the largest number.
#ifndef IMSDK_DBMGR_DBPATCH_DBDBPATCH_H
#define IMSDK_DBMGR_DBPATCH_DBDBPATCH_H

#include <string>

#include "common/imTypes.h"
#include "dbMgr/dbBasic.h"

namespace imsdk {

class dbDbPatch : public dbBasic {
 public:
  explicit dbDbPatch(dbUtils* db);
  ~dbDbPatch() override;
  // The newest recorded version text (creating the table when missing);
  // empty without a connection or a row.
  std::string getdDbVersion();
  // Records a version; false without a connection or when it is recorded
  // already.
  bool insert(const std::string& version, int32 ver);
  // Drops the table and records version as its only row, in one
  // transaction: a crash never leaves the file without its version.
  bool reset(const std::string& version, int32 ver);
  void print() {}
};

}  // namespace imsdk

#endif

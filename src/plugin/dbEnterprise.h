// dbEnterprise: the store of the user's enterprises, table im_enterprise of
// "zuj.db", keyed by enterpriseID. Used inside a zujDbScope of the plug-in
// connection.
#ifndef IMSDK_PLUGIN_DBENTERPRISE_H
#define IMSDK_PLUGIN_DBENTERPRISE_H

#include <vector>

#include "plugin/recEnt.h"
#include "plugin/zujStore.h"

namespace imsdkzuj {

class dbEnterprise : public zujStore {
 public:
  explicit dbEnterprise(dbUtils* db);

  // Appends every row in the table's order; -1 without a connection.
  int getDbAllEnterprise(std::vector<st_entpriseInfo>& list);
  // Fills the record from the row (untouched when none); 0.
  int getDbEnterprise(int64 enterpriseID, st_entpriseInfo& record);
  // Batches in one transaction each, stopping at the first failure (the
  // rows before it stay): 0 when all ran, -1 otherwise.
  int updateDbEnterprise(const std::vector<st_entpriseInfo>& list);
  int addDbEnterprise(const std::vector<st_entpriseInfo>& list);
  // Inserts the enterprises not stored and updates the others (a key
  // given twice: its last record); -1 when a batch failed.
  int setDbEnterprise(const std::vector<st_entpriseInfo>& list);
};

}  // namespace imsdkzuj

#endif

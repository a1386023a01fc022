// dbOrg: the store of organisation units, table im_org of "zuj.db", keyed
// by orgID; organisations whose parentOrgID is 0 are the children of the
// root. Used inside a zujDbScope of the plug-in connection.
#ifndef IMSDK_PLUGIN_DBORG_H
#define IMSDK_PLUGIN_DBORG_H

#include <string>
#include <vector>

#include "plugin/recEnt.h"
#include "plugin/zujStore.h"

namespace imsdkzuj {

class dbOrg : public zujStore {
 public:
  explicit dbOrg(dbUtils* db);

  // Fills the record from the row (untouched when none); 0.
  int getOrgInfo(int64 orgID, st_organizationInfo& record);
  // Whether a child of the root is stored; true without a connection.
  bool isExistRootOrg();
  // Appends every row in the table's order; 0 (-1 without a connection).
  int getAllDbOrg(std::vector<st_organizationInfo>& list);
  // The first child of the root of the enterprise; false when none.
  bool getDbRootOrg(int64 enterpriseID, int64& orgID);
  // Appends the children of parentOrgID; 0 (-1 without a connection).
  int getDbSonOrg(int64 parentOrgID, std::vector<st_organizationInfo>& list);
  // The organisation's name, "" when it is not stored.
  std::string getOrgNameById(int64 orgID);
  int deleteDbOrg(int64 enterpriseID);
  // Batches in one transaction each, stopping at the first failure (the
  // rows before it stay): 0 when all ran, -1 otherwise.
  int updateDbOrg(const std::vector<st_organizationInfo>& list);
  int addDbOrg(const std::vector<st_organizationInfo>& list);
  // Inserts the organisations not stored and updates the others (a key
  // given twice: its last record); -1 when a batch failed.
  int setDbOrg(const std::vector<st_organizationInfo>& list);

 private:
  int readOrgs(const char* text, int64 arg, std::vector<st_organizationInfo>& list);
};

}  // namespace imsdkzuj

#endif

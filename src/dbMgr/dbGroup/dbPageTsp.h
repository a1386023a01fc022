// dbPageTsp: base of the tables that keep one server timestamp per page of
// a group's list (member pages, file pages): rows (groupID, pageID,
// timestamp) after a generated _id, written and removed by (group, page).
#ifndef IMSDK_DBMGR_DBGROUP_DBPAGETSP_H
#define IMSDK_DBMGR_DBGROUP_DBPAGETSP_H

#include <string>
#include <vector>

#include "common/imTypes.h"
#include "dbMgr/dbStoreKit/dbRowStore.h"

namespace imsdk {

// The server's timestamp of one page of one group's list.
struct st_dbGroupTmstamp {
  int64 groupid = 0;  // column groupID
  int32 page = 0;     // column pageID
  int64 timestamp = 0;
};

class dbPageTsp : public dbRowStore {
 public:
  // eUpdateDatas, eInsertDatas, eSetDatas, eDeleteDatas (vectors); the derived
  // stores add their reads.
  bool request(eFunctType type, void* data, void* extra) override;
  // Batches in one transaction each; they stop at the first failing record
  // with 0 (the records before it stay written), else 1.
  // Changes the timestamp of the rows of each (group, page); a pair not
  // stored changes nothing.
  int updateGMTs(const std::vector<st_dbGroupTmstamp>& stamps);
  // Adds rows without looking for an existing (group, page).
  int insertGMTs(const std::vector<st_dbGroupTmstamp>& stamps);
  // Insert-or-update by (group, page): each pair ends with exactly one row,
  // holding the record's timestamp (rows stored twice collapse into one).
  int setGMTs(const std::vector<st_dbGroupTmstamp>& stamps);
  // Removes the rows of each (group, page).
  int delGMIs(const std::vector<st_dbGroupTmstamp>& stamps);

 protected:
  dbPageTsp(dbUtils* db, const std::string& table, const std::string& createSql);
  static void readStamp(dbDataReader& r, st_dbGroupTmstamp& stamp);
};

}  // namespace imsdk

#endif

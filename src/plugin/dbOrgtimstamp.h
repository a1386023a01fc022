// dbOrgtimstamp: the store of organisation timestamps, table im_orgtimstamp
// of "zuj.db": per organisation, the change timestamp under which its
// children were fetched. Keyed by orgID. Used inside a zujDbScope of the
// plug-in connection.
#ifndef IMSDK_PLUGIN_DBORGTIMSTAMP_H
#define IMSDK_PLUGIN_DBORGTIMSTAMP_H

#include <map>
#include <vector>

#include "plugin/zujStore.h"

namespace imsdkzuj {

// One im_orgtimstamp row.
struct st_orgtimstampBean {
  int64 enterpriseID = 0;
  int64 orgID = 0;
  int64 orgTimeStamp = 0;
};

class dbOrgtimstamp : public zujStore {
 public:
  explicit dbOrgtimstamp(dbUtils* db);

  // 0 when a row of orgID holds timestamp, 1 when rows exist and none
  // does, -1 when there is no row.
  int compareDbOrgtimstamp(int64 orgID, int64 timestamp);
  // Writes the row's timestamp (untouched when none); 0.
  int getDbOrgtimstamp(int64 enterpriseID, int64 orgID, int64& timestamp);
  // Adds orgID -> timestamp of every row of the enterprise; a key already
  // in the map keeps its value. 0 (-1 without a connection).
  int getDbOrgstimstamp(int64 enterpriseID, std::map<int64, int64>& stamps);
  int deleteDbOrgtimstamp(int64 enterpriseID);
  // Batches in one transaction each, stopping at the first failure (the
  // rows before it stay): 0 when all ran, -1 otherwise.
  int updateDbOrgtimstamp(const std::vector<st_orgtimstampBean>& list);
  int insertDbOrgtimstamp(const std::vector<st_orgtimstampBean>& list);
  // Inserts the organisations not stored and updates the others (a key
  // given twice: its last record); -1 when a batch failed.
  int setDbOrgtimstamp(const std::vector<st_orgtimstampBean>& list);
};

}  // namespace imsdkzuj

#endif

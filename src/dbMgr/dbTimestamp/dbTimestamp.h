// dbTimestamp: the synchronisation timestamps of the signed-in user, table
// "im_gtimestamp" of the user's main file: the last server timestamp of
// each body of data the client mirrors, under a kind and a name. Dropping
// the table (delAll) forces a full synchronisation.
#ifndef IMSDK_DBMGR_DBTIMESTAMP_DBTIMESTAMP_H
#define IMSDK_DBMGR_DBTIMESTAMP_DBTIMESTAMP_H

#include <map>
#include <string>
#include <vector>

#include "common/imTypes.h"
#include "dbMgr/dbStoreKit/dbRowStore.h"

namespace imsdk {

// Kinds of timestamps.
enum STAMP_TYPE {
  STAMP_TYPE_BUDDY = 1,  // "buddy" + page number from 1, one per page
  STAMP_TYPE_USER = 2,   // MyselfTs
  STAMP_TYPE_USERSETTING = 3,
  STAMP_TYPE_GROUP = 4,  // "<<group>>"
  STAMP_TYPE_ENT = 5,
  STAMP_TYPE_OUTGROUP = 6,  // the entry's 64-bit key in decimal
  STAMP_TYPE_WHITE = 7,
  STAMP_TYPE_EXTENDEDFIELD = 8  // ExtendedField
};

// Stamp names of the own profile and the extended-field dictionary.
extern const char* const MyselfTs;
extern const char* const ExtendedField;

// One timestamp row.
struct st_dbTimestampBean {
  int16 type = 0;  // a STAMP_TYPE
  int64 timestamp = 0;
  std::string stampName;
};

class dbTimestamp : public dbRowStore {
 public:
  explicit dbTimestamp(dbUtils* db);

  // eGetDatas (data: std::map<std::string, int64>; extra: int stamp type),
  // eGetAllDatas (vector), eUpdateData (record), eUpdateDatas,
  // eInsertDatas, eSetDatas (vectors), eCmpTimestamp (data: the stamp name,
  // std::string; extra: int64 timestamp).
  bool request(eFunctType type, void* data, void* extra) override;
  // eKeyMainName: "stampName".
  std::string getColName(eKeyType type) override;

  // Adds (name, timestamp) of every row of the kind; names already in the
  // map keep their entry.
  int getTimestamp(int type, std::map<std::string, int64>& stamps);
  int getAllTimestamp(std::vector<st_dbTimestampBean>& out);
  // By name and type; a pair not stored changes nothing and gives 1.
  int updateTimestamp(const st_dbTimestampBean& stamp);
  int updateTimestamp(const std::vector<st_dbTimestampBean>& stamps);
  int insertTimestamp(const std::vector<st_dbTimestampBean>& stamps);
  // Names not stored (of any type) inserted, the others updated; 1.
  int setTimestamp(const std::vector<st_dbTimestampBean>& stamps);
  // 1 when a row of that name holds exactly timestamp, else 0.
  int compareTimestamp(const std::string& stampName, int64 timestamp);
};

}  // namespace imsdk

#endif

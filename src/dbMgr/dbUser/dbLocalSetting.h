// dbLocalSetting: the host's key/value settings, table "im_localSetting" of
// the user's main file. Keys are not unique in the table; callers delete a
// key (framework delDatas with eKeyMainName) and insert it again, or update.
#ifndef IMSDK_DBMGR_DBUSER_DBLOCALSETTING_H
#define IMSDK_DBMGR_DBUSER_DBLOCALSETTING_H

#include <string>
#include <vector>

#include "common/imTypes.h"
#include "dbMgr/dbStoreKit/dbRowStore.h"

namespace imsdk {

// One setting row.
struct st_dbLocalSettingBean {
  int32 _id = 0;     // generated
  std::string type;  // the setting's key
  std::string val;
};

class dbLocalSetting : public dbRowStore {
 public:
  explicit dbLocalSetting(dbUtils* db);

  // eGetDatas (data: output vector, extra: std::vector<std::string> keys),
  // eGetAllDatas, eUpdateDatas, eInsertDatas (vectors of records).
  bool request(eFunctType type, void* data, void* extra) override;
  // eKeyMainName: "type".
  std::string getColName(eKeyType type) override;

  // Appends the rows whose key is one of keys or empty (so no keys select
  // the rows with an empty key); 1.
  int getLocalSetting(const std::vector<std::string>& keys,
                      std::vector<st_dbLocalSettingBean>& out);
  int getAllLocalSetting(std::vector<st_dbLocalSettingBean>& out);
  // Batches in one transaction each, stopping at the first failing record.
  int updateLocalSetting(const std::vector<st_dbLocalSettingBean>& settings);
  int insertLocalSetting(const std::vector<st_dbLocalSettingBean>& settings);
};

}  // namespace imsdk

#endif

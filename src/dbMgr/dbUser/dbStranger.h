// dbStranger: people who are not contacts, kept for display; table
// "im_stranger" of the user's main file, one row per user id (indexed).
#ifndef IMSDK_DBMGR_DBUSER_DBSTRANGER_H
#define IMSDK_DBMGR_DBUSER_DBSTRANGER_H

#include <string>
#include <vector>

#include "common/imTypes.h"
#include "dbMgr/dbStoreKit/dbRowStore.h"

namespace imsdk {

// One stranger's row.
struct st_dbStranger {
  int64 userID = 0;
  std::string name;
  int8 sex = 0;
  int8 status = 1;
  std::string portraitURL;     // column avatar
  std::string oriPortraitURL;  // column srcAvatar
  std::string sign;
  int64 qqNum = 0;
  int8 match = 1;
  std::vector<std::string> phoneNums;  // column phones
  std::vector<std::string> emails;
  int16 year = 0;
  int8 month = 0;
  int8 day = 0;
  std::string accountName;
  std::string entExtend;

  // Every field equal (texts and lists by value).
  bool isSame(const st_dbStranger& other) const;
};

class dbStranger : public dbRowStore {
 public:
  explicit dbStranger(dbUtils* db);

  // eGetData (extra: int64 user id), eUpdateData, eInsertData, eSetData.
  bool request(eFunctType type, void* data, void* extra) override;
  // eKeyUserId: "userID".
  std::string getColName(eKeyType type) override;

  // 1 when the user's row was found, 0 otherwise (record unchanged).
  int getStanger(int64 userID, st_dbStranger& s);
  // Rewrites the row of the record's user id only.
  int updateStranger(const st_dbStranger& s);
  int insertStranger(const st_dbStranger& s);
  int setStranger(const st_dbStranger& s);
};

}  // namespace imsdk

#endif

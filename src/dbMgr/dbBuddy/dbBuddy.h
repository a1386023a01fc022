// dbBuddy: the signed-in user's contacts, table "im_buddy" of the user's
// main file, one row per buddy id. The buddy's private-message password
// travels in column backupOne. Also the copy of the table into another
// connection used by the schema upgrades.
#ifndef IMSDK_DBMGR_DBBUDDY_DBBUDDY_H
#define IMSDK_DBMGR_DBBUDDY_DBBUDDY_H

#include <map>
#include <vector>

#include "cmd/recBuddy.h"
#include "dbMgr/dbStoreKit/dbRowStore.h"

namespace imsdk {

class dbBuddy : public dbRowStore {
 public:
  typedef st_buddyBean Buddy;

  explicit dbBuddy(dbUtils* db);

  // eGetData (extra: int64 buddy id), eGetAllDatas (data: std::map<int64,
  // Buddy>), eUpdateData(s), eInsertData(s), eSetData(s) (plural: vectors).
  bool request(eFunctType type, void* data, void* extra) override;
  // eKeyUserId: "buddyID".
  std::string getColName(eKeyType type) override;

  // 1 whether or not a row was found (the record is then unchanged).
  int getData(int64 buddyID, Buddy& buddy);
  // Adds every row under its buddy id; entries already in the map stay.
  int getAllDatas(std::map<int64, Buddy>& buddies);
  int updateData(const Buddy& buddy);
  int insertData(const Buddy& buddy);
  int setData(const Buddy& buddy);
  int updateDatas(const std::vector<Buddy>& buddies);
  int insertDatas(const std::vector<Buddy>& buddies);
  int setDatas(const std::vector<Buddy>& buddies);

  // Copies every buddy of source into target (tables created when missing),
  // both pinyin fields recomputed; true when the copy ran.
  static bool transferDB(dbUtils* source, dbUtils* target);
  // Reads all rows, recomputes remarkPy and the name's pinyin and batch-
  // inserts them into target (stopping at an id target already holds); 1.
  int transferDB_0_2_5(dbBuddy& target);
  // Reads every row whatever the table's layout: the older one (a leading
  // _id column, buddyID second; the password is not read) or the current
  // one. -1 without a connection or for a layout without buddyID, else 0.
  int getBuddys(std::vector<Buddy>& buddies);
};

}  // namespace imsdk

#endif

// dbGroup: the groups the signed-in user belongs to, table "im_group" of
// the user's main file, one row per group id. Also the copies used by the
// schema upgrades.
#ifndef IMSDK_DBMGR_DBGROUP_DBGROUP_H
#define IMSDK_DBMGR_DBGROUP_DBGROUP_H

#include <string>
#include <vector>

#include "common/imTypes.h"
#include "dbMgr/dbStoreKit/dbRowStore.h"

namespace imsdk {

// One group's row.
struct st_dbGroupBean {
  int64 groupID = 0;
  std::string brief;
  std::string groupType;
  std::string serverInfo;
  std::string groupName;
  std::string pingyin;  // column pinyin
  std::string groupIcon;
  std::string groupBulletin;
  int32 level = 0;  // column level_
  int64 createrID = 0;
  int64 createTime = 0;
  int16 memberNum = 0;
  int64 relatedGroupID = 0;
  int64 relatedEnterpriseID = 0;
  int32 msgSet = 0;               // the group's message-setting word, stored whole
  std::string receiveTimePeriod;  // column msgPeriodTime
  std::string extends;
  std::string chatImage;
  std::string privateMsgPwd;
};

class dbGroup : public dbRowStore {
 public:
  explicit dbGroup(dbUtils* db);

  // eGetData (extra: int64 group id), eGetAllDatas, eUpdateData(s),
  // eInsertData(s), eSetDatas (plural forms: vectors).
  bool request(eFunctType type, void* data, void* extra) override;
  // eKeyGroupId: "groupID".
  std::string getColName(eKeyType type) override;

  // 1 when found, 0 otherwise (record unchanged).
  int getGroup(int64 groupID, st_dbGroupBean& group);
  int getAllGroups(std::vector<st_dbGroupBean>& groups);
  int updateGroup(const st_dbGroupBean& group);
  int updateGroups(const std::vector<st_dbGroupBean>& groups);
  int insertGroup(const st_dbGroupBean& group);
  int insertGroups(const std::vector<st_dbGroupBean>& groups);
  int setGroups(const std::vector<st_dbGroupBean>& groups);

  // Copies every group of source into target with the pinyin recomputed
  // from the name; true once the copy ran.
  static bool transferDB(dbUtils* source, dbUtils* target);
  int transferDB_0_2_5(dbGroup& target);
  // All groups of a table with or without the privateMsgPwd column (read
  // when the table has it). 1, or 0 without a connection or for a layout
  // whose first column is not groupID.
  int getAllGroupsFrom_0_6_0(std::vector<st_dbGroupBean>& groups);
};

}  // namespace imsdk

#endif

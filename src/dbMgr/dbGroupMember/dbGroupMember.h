// dbGroupMember: the members of one group, table "im_gmb_" + the group id
// in decimal, one table per group in the group-member file, one row per
// member id. Also the listing of the member tables a file holds.
#ifndef IMSDK_DBMGR_DBGROUPMEMBER_DBGROUPMEMBER_H
#define IMSDK_DBMGR_DBGROUPMEMBER_DBGROUPMEMBER_H

#include <map>
#include <string>
#include <vector>

#include "common/imTypes.h"
#include "dbMgr/dbStoreKit/dbRowStore.h"

namespace imsdk {

// One member's row.
struct st_dbGroupMemberBean {
  int32 _id = 0;  // an ordinary column supplied by the caller
  int64 groupID = 0;
  int64 memberID = 0;
  std::string memberName;
  std::string memberIcon;
  int8 memberType = 0;
  std::string memberPinyin;
  std::string memberRemark;
  std::string memberRemarkPinyin;
  int32 sex = 0;
  int32 page = 0;  // page of the server's member list the member came from

  // Every field but _id equal.
  bool isSame(const st_dbGroupMemberBean& other) const;
};

class dbGroupMember : public dbRowStore {
 public:
  dbGroupMember(dbUtils* db, int64 groupID);

  // eGetData (extra: int64 member id), eGetAllDatas, eUpdateDatas,
  // eInsertDatas, eSetDatas (vectors).
  bool request(eFunctType type, void* data, void* extra) override;
  // eKeyUserId "memberID", eKeyUserType "memberType", ekeyPage "page",
  // eKeyMainName "memberName".
  std::string getColName(eKeyType type) override;

  // 1 whether or not the member was found (record then unchanged).
  int getGroupMember(int64 memberID, st_dbGroupMemberBean& member);
  int getAllGroupMembers(std::vector<st_dbGroupMemberBean>& members);
  int updateGroupMembers(const std::vector<st_dbGroupMemberBean>& members);
  int insertGroupMembers(const std::vector<st_dbGroupMemberBean>& members);
  int setGroupMembers(const std::vector<st_dbGroupMemberBean>& members);

  // Sets tables[group id] = 0 for every member table of db (tables whose
  // name begins with "im_gmb_"; the others are no member tables).
  static void initMap(dbUtils* db, std::map<int64, int8>& tables);
  // "im_gmb_" + groupID in decimal.
  static std::string tableName(int64 groupID);
};

}  // namespace imsdk

#endif

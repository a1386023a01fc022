// dbGroupMemTsp: the server timestamps of the pages of every group's member
// list, table "im_grpmemTs" of the group-member file.
#ifndef IMSDK_DBMGR_DBGROUP_DBGROUPMEMTSP_H
#define IMSDK_DBMGR_DBGROUP_DBGROUPMEMTSP_H

#include <map>
#include <vector>

#include "dbMgr/dbGroup/dbPageTsp.h"

namespace imsdk {

class dbGroupMemTsp : public dbPageTsp {
 public:
  explicit dbGroupMemTsp(dbUtils* db);

  // eGetAllDatas (data: std::map<int64, std::vector<st_dbGroupTmstamp>>),
  // eUpdateDatas, eInsertDatas, eDeleteDatas (vectors).
  bool request(eFunctType type, void* data, void* extra) override;
  // eKeyGroupId: "groupID".
  std::string getColName(eKeyType type) override;

  // Every row appended to the vector of its group, pages in row order.
  int getAllGMTs(std::map<int64, std::vector<st_dbGroupTmstamp> >& stamps);
};

}  // namespace imsdk

#endif

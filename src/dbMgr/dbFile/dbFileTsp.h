// dbFileTsp: the server timestamps of the pages of every group's file list,
// table "im_dbFileTsp" of the user's main file.
#ifndef IMSDK_DBMGR_DBFILE_DBFILETSP_H
#define IMSDK_DBMGR_DBFILE_DBFILETSP_H

#include <vector>

#include "dbMgr/dbGroup/dbPageTsp.h"

namespace imsdk {

class dbFileTsp : public dbPageTsp {
 public:
  explicit dbFileTsp(dbUtils* db);

  // eGetDatas (data: vector; extra: int64 group id), eUpdateDatas,
  // eInsertDatas, eDeleteDatas (vectors).
  bool request(eFunctType type, void* data, void* extra) override;

  // Appends the page timestamps of one group.
  int getGMTs(int64 groupID, std::vector<st_dbGroupTmstamp>& out);
};

}  // namespace imsdk

#endif

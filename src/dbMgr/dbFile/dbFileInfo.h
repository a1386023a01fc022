// dbFileInfo: the files sent and received in messages, table "im_fileInfo"
// of the user's main file, one row per carrying message id. The file's
// digest is kept in the indexed column backupOne, so that a file already
// sent can be found by it. A message that carries several files keys its
// first file's row; each further file has a key of its own and names the
// message in the column backupTwo.
#ifndef IMSDK_DBMGR_DBFILE_DBFILEINFO_H
#define IMSDK_DBMGR_DBFILE_DBFILEINFO_H

#include <string>
#include <vector>

#include "common/imTypes.h"
#include "dbMgr/dbStoreKit/dbRowStore.h"

namespace imsdk {

// One transferred file. The older core's record has no digest: its rows
// leave backupOne as it is.
struct st_dbFileInfoBean {
  int64 msgID = 0;  // message that carried the file; primary key
  int64 fromID = 0;
  int64 toID = 0;  // a user or a group
  int32 operType = 0;
  int32 fileType = 0;
  std::string name;
  int64 size = 0;
  int64 time = 0;
  int32 y = 0;
  int32 m = 0;
  int32 d = 0;
  std::string path;
  std::string objName;
  int32 srcType = 0;
  std::string rpath;
  std::string secretKey;
#ifndef IM_LEGACY
  std::string md5;  // column backupOne; written, not read back by the row reads
#endif
};

// One page of the file list: the files of conversation toID (0: of every
// conversation) from message id beginID on, forwards (ascending ids) or
// backwards (descending), at most count of them.
struct fileListQuery {
  int64 toID = 0;
  int64 beginID = 0;
  int32 count = 0;
  bool forwards = false;
};

class dbFileInfo : public dbRowStore {
 public:
  explicit dbFileInfo(dbUtils* db);

  // eGetData (record; extra: the digest, std::string), eGetDatas (vector;
  // extra: std::vector<int64> ids), eGetDataBySql (vector; extra: a
  // SELECT, std::string), eUpdateDatas, eInsertDatas, eSetDatas
  // (vectors), eGetFileIdByTarget (data: std::vector<int64>; extra: int64).
  bool request(eFunctType type, void* data, void* extra) override;
  // eKeyMsgId: "msgID".
  std::string getColName(eKeyType type) override;

  // The first file with that digest; 1 when found, 0 otherwise.
  int getFileInfoByMd5(const std::string& md5, st_dbFileInfoBean& file);
  // The stored files among ids; 0 for no ids.
  int getFileInfoByMsgId(const std::vector<int64>& ids, std::vector<st_dbFileInfoBean>& out);
  // The page of query, every value bound; 0 when the query fails.
  int getFileList(const fileListQuery& query, std::vector<st_dbFileInfoBean>& out);
  // Runs the caller's own SELECT over the table: one statement that only
  // reads, else nothing runs and the result is 0.
  int getFileInfos(const std::string& select, std::vector<st_dbFileInfoBean>& out);
#ifdef IM_LEGACY
  // The older core's name of the same operation; a truth value.
  bool getDbFileInfos(const std::string& select, std::vector<st_dbFileInfoBean>& out) {
    return getFileInfos(select, out) == 1;
  }
#endif
  int updateFileInfos(const std::vector<st_dbFileInfoBean>& files);
  int insertFileInfos(const std::vector<st_dbFileInfoBean>& files);
  // Records without a positive msgID skipped, new ids inserted, stored ones
  // rewritten; 1.
  int setDbFileInfos(const std::vector<st_dbFileInfoBean>& files);
  // The rows of one send of several files: files[0] keyed by the message's
  // key, the others by keys of their own, marked as files of that message.
  // The files marked for that message before are removed first, so that a
  // send made again replaces them. 1 when all was written, else 0 and
  // nothing changed.
  int setMessageFiles(const std::vector<st_dbFileInfoBean>& files);
  // The files of the messages ids: the rows keyed by an id and the files
  // marked as an id's; 0 for no ids or a failed read.
  int getMessageFiles(const std::vector<int64>& ids, std::vector<st_dbFileInfoBean>& out);
  // A message's new key (eKeyMsgId) also moves the files marked as its.
  using Database::updateOneData;
  bool updateOneData(eKeyType type, int64 findData, int64 newData) override;
  // Ids of the files sent to or by id.
  int getFildsIDfromID(int64 id, std::vector<int64>& ids);
  // Every row whatever the layout: the older one (a leading column, msgID
  // second) or the current one, whose digest is read too. -1 without a
  // connection or for a layout without msgID, else 0.
  int getAllDbFileInfofor028(std::vector<st_dbFileInfoBean>& out);

 private:
  // The rows keyed by ids and, when owned, the files marked as theirs.
  int readByIds(const std::vector<int64>& ids, bool owned,
                std::vector<st_dbFileInfoBean>& out);
};

}  // namespace imsdk

#endif

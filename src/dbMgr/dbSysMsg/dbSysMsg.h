// dbSysMsg: the signed-in user's system messages (contact and group
// requests and answers), table "im_sysMsg" of the user's main file. A
// message is identified by (msgID, msgType): a request and its answer may
// share an id, so every read and write of one message matches both.
#ifndef IMSDK_DBMGR_DBSYSMSG_DBSYSMSG_H
#define IMSDK_DBMGR_DBSYSMSG_DBSYSMSG_H

#include <string>
#include <vector>

#include "common/imTypes.h"
#include "dbMgr/dbStoreKit/dbRowStore.h"

namespace imsdk {

// One system message; msgType 1 and 2 contact request and answer, 3 and 4
// group request and answer.
struct st_dbSysMsgBean {
  int64 msgID = 0;
  int64 userID = 0;
  int64 groupID = 0;
  int32 msgType = 0;
  int32 operType = 0;  // the user's answer
  int64 time = 0;
  int32 isResponse = 0;  // 2 once the answer is recorded
  int32 isRead = 0;
  int32 subType = 0;  // column subtype
  std::string name;
  std::string groupName;
  std::string portraitUrl;
  std::string addInfo;
};

class dbSysMsg : public dbRowStore {
 public:
  explicit dbSysMsg(dbUtils* db);

  // Operation codes and arguments:
  //  eGetData        record; extra std::vector<int64>{msgID, msgType}
  //  eGetDatas       vector; extra std::vector<void*>{std::vector<int64>*
  //                  ids, int8* msgType}
  //  eGetDataBySql   vector; extra std::string SELECT statement
  //  eGetAllDatas    vector
  //  eUpdateData(s), eInsertData(s), eSetData(s)  record or vector
  //  eGetLastSysMsg  record
  //  eGetLastSysMsgId  int64 output; extra int16 msgType
  //  eSetSysMsgRead  extra as eGetDatas
  //  eSetSysMsgOpera int8 operType; extra std::vector<int64>{msgID, msgType}
  // An argument vector of other than two elements gives false.
  bool request(eFunctType type, void* data, void* extra) override;
  // eKeyMsgId "msgID", eKeyMsgType "msgType", eKeyTime "time".
  std::string getColName(eKeyType type) override;

  // 1 whether or not the message was found (record then unchanged).
  int getSysMsg(int64 msgID, int16 msgType, st_dbSysMsgBean& msg);
  // The messages of one type with those ids, filled with msgID, userID,
  // groupID and operType only; 0 for no ids.
  int getSysMsgs(const std::vector<int64>& ids, int8 msgType,
                 std::vector<st_dbSysMsgBean>& out);
  // Runs the caller's own SELECT over the table.
  int getSysMsgBySql(const std::string& select, std::vector<st_dbSysMsgBean>& out);
  int getAllSysMsgs(std::vector<st_dbSysMsgBean>& out);
  // Rewrites the row of the record's (msgID, msgType).
  int updateSysMsg(const st_dbSysMsgBean& msg);
  int updateSysMsgs(const std::vector<st_dbSysMsgBean>& msgs);
  int insertSysMsg(const st_dbSysMsgBean& msg);
  int insertSysMsgs(const std::vector<st_dbSysMsgBean>& msgs);
  // Insert when (msgID, msgType) is not stored, else update that row.
  int setSysMsg(const st_dbSysMsgBean& msg);
  int setSysMsgs(const std::vector<st_dbSysMsgBean>& msgs);
  // The newest message by time; 0 for an empty table.
  int getLastMsg(st_dbSysMsgBean& msg);
  // The newest id of one type; out unchanged when there is none; 1.
  int getLastMsgId(int16 msgType, int64& out);
  // isRead = 1 on exactly the listed messages of that type.
  int setSysMsgRead(const std::vector<int64>& ids, int8 msgType);
  // Records the user's answer: isResponse 2 and operType on one message.
  int setSysMsgOpera(int64 msgID, int16 msgType, int8 operType);

  // Copies every message of source into target; true when the copy ended
  // normally.
  static bool transferDB(dbUtils* source, dbUtils* target);
  // Pages of 500 rows in ascending (msgID, msgType) order, each written
  // with insertSysMsgs; 1 when done, 0 when a page could not be read or
  // written.
  int transferDB_0_2_5(dbSysMsg& target);

 private:
  bool isStored(int64 msgID, int32 msgType);
  int readAll(const std::string& text, std::vector<st_dbSysMsgBean>& out);
};

}  // namespace imsdk

#endif

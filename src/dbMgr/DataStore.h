// DataStore: the one interface through which every data table of the
// engine is reached (a typed entry `request` plus generic count, bound,
// read, update and delete operations), and the enumerations that name key
// columns, operations, store kinds and per-user connections.
#ifndef IMSDK_DBMGR_DATASTORE_H
#define IMSDK_DBMGR_DATASTORE_H

#include <string>
#include <vector>

#include "common/imTypes.h"

namespace imsdk {

// Kind of key column; each store maps the kinds it has to column names.
enum eKeyType : int32 {
  eKeyUserId = 0,
  eKeyGroupId = 1,
  eKeyEntId = 2,
  eKeyOrgId = 3,
  eKeyMsgId = 4,
  eKeyMsgType = 5,
  eKeyTime = 6,
  eKeyUserType = 7,
  ekeyPage = 8,
  eKeyMainName = 9,
  eKeyAll = 10
};

// Operation of DataStore::request.
enum eFunctType : int32 {
  eGetData = 0,
  eGetDatas = 1,
  eGetDataBySql = 2,
  eGetAllDatas = 3,
  eUpdateData = 4,
  eUpdateDatas = 5,
  eInsertData = 6,
  eInsertDatas = 7,
  eSetData = 8,
  eSetDatas = 9,
  eDeleteData = 10,
  eDeleteDatas = 11,
  eGetLastSysMsg = 12,
  eGetLastSysMsgId = 13,
  eSetSysMsgRead = 14,
  eSetSysMsgOpera = 15,
  eGetFileIdByTarget = 16,
  eCmpTimestamp = 17,
  eGetMaxMsgId = 18,
  eGetLastMsg = 19,
  eUpdateMsgId = 20,
  eUpdateMsgType = 21,
  eGetMaxCansetReadedId = 22,
  eGetMsgCount = 23,
  eGetMsgByType = 24,
  eMsgGlobalSearch = 25,
  eMsgDetailSearch = 26,
  eIsFindSysConfig = 27,
  // The message stores' walk of the stored rows above a settable mark.
  eFollowStored = 28,
  // The recent contacts' row of a conversation as a new message leaves it.
  eMergeData = 29,
  // The message stores' count of a range of stored rows, unread and seen.
  eTallyRange = 30
};

// Kind of store that the data manager builds.
enum eDataType : int32 {
  eBuddy = 0,
  eEnterprise = 1,
  eEntUser = 2,
  eGroup = 3,
  eGroupMember = 4,
  eGroupMemTsp = 5,
  eFileInfo = 6,
  eFileTsp = 7,
  eLocalSetting = 8,
  eSysMsg = 9,
  eMessage = 10,
  eMessageBack = 11,
  eOrg = 12,
  eOrgtimestamp = 13,
  ePushMsg = 14,
  eRecontact = 15,
  eServer = 16,
  eStranger = 17,
  eTimestamp = 18,
  eUser = 19,
  eSysConfig = 20,
  eExtendedField = 21,
  eMax = 22
};

// Which per-user connection a store works on.
enum eStoreHandle : int32 {
  eUserHandle = 0,      // "imuser.db"
  eGroupMemHandle = 1,  // "groupMbr.db"
  eMsgHanle = 2,        // "imsg.db"
  eBackMsgHandle = 3    // "backimsg.db"
};

// Storage kind chosen by the data manager.
enum eStoreType : int32 { eDatabase = 0, eNone = 1 };

// No virtual destructor by design: stores are destroyed through their own
// type (Database and below).
class DataStore {
 public:
  virtual bool request(eFunctType type, void* data, void* extra) = 0;
  virtual void init(bool forceInit) = 0;
  virtual int count(eKeyType type, const std::string& value, int flag) = 0;
  virtual int count(eKeyType type, int64 value, int flag) = 0;
  virtual int64 gatMax(eKeyType type) = 0;
  virtual int64 getMax(eKeyType findType, int64 findData, eKeyType type) = 0;
  virtual int64 getMin(eKeyType type) = 0;
  virtual int64 getMin(eKeyType findType, int64 findData, eKeyType type) = 0;
  virtual std::string getDataByType(eKeyType findType, int64 findData, eKeyType type) = 0;
  virtual std::string getName() = 0;
  virtual bool updateOneData(eKeyType type, const std::string& findData,
                             const std::string& newData) = 0;
  virtual bool updateOneData(eKeyType type, int64 findData, int64 newData) = 0;
  virtual bool updateOneData(eKeyType findType, int64 findData, eKeyType type,
                             int64 newData) = 0;
  virtual bool delData(eKeyType type, const std::string& value) = 0;
  virtual bool delData(eKeyType type, int64 value) = 0;
  virtual bool delDatas(eKeyType type, std::vector<std::string>& values) = 0;
  virtual bool delDatas(eKeyType type, std::vector<int64>& values) = 0;
  virtual bool delAll() = 0;

 protected:
  DataStore() {}
  ~DataStore() {}
};

}  // namespace imsdk

#endif

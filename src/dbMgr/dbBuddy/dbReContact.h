// dbReContact: the recent conversations, table "im_reContact" of the user's
// main file, one row per target with its last message. The record's status
// (top mark) is kept in column top. Also the rebuild of the table in the
// current layout used by the schema upgrades.
#ifndef IMSDK_DBMGR_DBBUDDY_DBRECONTACT_H
#define IMSDK_DBMGR_DBBUDDY_DBRECONTACT_H

#include <string>
#include <vector>

#include "common/imTypes.h"
#include "dbMgr/dbStoreKit/dbRowStore.h"

namespace imsdk {

// One recent conversation.
struct st_dbReContactBean {
  int32 _id = 0;  // not stored
  int64 targetID = 0;
  int64 lastMsgid = 0;
  int64 time = 0;
  int8 type = 0;
  int8 status = 0;  // column top
  int32 msgType = 0;
  int32 activeType = 0;
  std::string whereFrom;
  std::string lastMsg;
  std::string msgProp;
};

class dbReContact : public dbRowStore {
 public:
  explicit dbReContact(dbUtils* db);

  // eGetAllDatas (vector), eUpdateData, eUpdateDatas (vector),
  // eInsertData, eSetData, eMergeData.
  bool request(eFunctType type, void* data, void* extra) override;
  // eKeyUserId: "targetID".
  std::string getColName(eKeyType type) override;

  int getAllReContacts(std::vector<st_dbReContactBean>& out);
  int updateRecontact(const st_dbReContactBean& rc);
  int updateRecontacts(const std::vector<st_dbReContactBean>& rcs);
  int insertRecontact(const st_dbReContactBean& rc);
  int setRecontact(const st_dbReContactBean& rc);
  // The row as a new message's entry leaves it: the entry replaces the row
  // unless the row names a later plain message, and the row keeps its top
  // mark; a conversation without a row gets one. The rule the recent
  // contacts in memory follow, applied in the file's own order.
  int mergeRecontact(const st_dbReContactBean& rc);

  // Reads every row of source (newest last message first), drops the table
  // there and inserts the rows into target's table in the current layout,
  // inside one transaction on source. With target == source the table is
  // rebuilt in place. False, changing nothing, when the table's layout is
  // not one this store knows; else true.
  static bool transferDB(dbUtils* source, dbUtils* target);
  // Reads every row in descending lastMsgid order whatever the layout: the
  // older one (a leading _id column, targetID second, no msgProp) or the
  // current one. -1 without a connection or for a layout without targetID;
  // 0 otherwise (also when the table does not exist: nothing is read).
  int getDbAllReContactFor060(std::vector<st_dbReContactBean>& out);
};

}  // namespace imsdk

#endif

// dbPushMsg: the older core's store of push messages (messages that
// services and applications push to users), table "im_pushMsg" of the
// connection it is given. A store of the simple kind on dbBasic: the data
// manager hands out none; a caller builds it on an open connection, which
// it borrows (never opens, closes or frees). No lock of its own: the
// connection's owner serialises its use.
#ifndef IMSDK_LEGACY_DBPUSHMSG_H
#define IMSDK_LEGACY_DBPUSHMSG_H

#include <string>
#include <vector>

#include "common/imTypes.h"
#include "dbMgr/dbBasic.h"

namespace imsdk {

#define PUSHMSG_DB "im_pushMsg"
#define FIND_PUSHMSG "msgID"
// Columns by position (the reads take them so); the three backup columns
// are reserved and never written or read.
#define TABLE_DBPUSHMSG                                                                    \
  "create table im_pushMsg(_id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, type INTEGER, " \
  "msgID BIGINT, createUserID BIGINT, targetID BIGINT, targetUserIDs VARCHAR(2048), "      \
  "title VARCHAR(64), body VARCHAR(8000), format VARCHAR(255), status INTEGER, "           \
  "originalMsgID BIGINT, createTime BIGINT, backupOne VARCHAR(64), "                       \
  "backupTwo VARCHAR(128), backupThree VARCHAR(256))"

// One push message.
struct st_dbPushMsgBean {
  int32 _id{0};  // row key; 0 or below: a new row, numbered by the table
  int32 type{0};
  int64 msgID{0};
  int64 createUserID{0};
  int64 targetID{0};
  std::string targetUserIDs;
  std::string title;
  std::string body;
  std::string format;
  int32 status{0};
  int64 originalMsgID{0};
  int64 createTime{0};
};

class dbPushMsg : public dbBasic {
 public:
  // Binds the store to db; initialize() creates the table when missing.
  explicit dbPushMsg(dbUtils* db);
  virtual ~dbPushMsg();

  // Each returns 0, or -1 at once without a connection object.
  // Inserts every record in one transaction; stops with -1 at the first
  // failing row (the rows before it stay written). A record whose _id is
  // 0 or below gets the table's next number.
  int32 addDbPushMsg(const std::vector<st_dbPushMsgBean>& msgs);
  // Rewrites the rows of each record's msgID, in one transaction, with the
  // same stopping rule; a msgID without a row changes nothing. A record
  // whose _id is 0 or below leaves the row's _id as it is.
  int32 updateDbPushMsg(const std::vector<st_dbPushMsgBean>& msgs);
  // The row of msgID into msg (the last such row when there are several);
  // msg keeps its values when there is none.
  int32 getDbPushMsg(int64 msgID, st_dbPushMsgBean& msg);
  // Appends every row to msgs (not cleared first).
  int32 getAllDbPushMsg(std::vector<st_dbPushMsgBean>& msgs);
};

}  // namespace imsdk

#endif

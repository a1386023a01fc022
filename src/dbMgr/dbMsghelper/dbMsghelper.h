// dbMsghelper: the per-conversation marks of the user's main file (table
// "im_msgHelper"): the highest message id read, the highest id up to which
// messages may be reported read, the last message that mentioned the user,
// and the newest message the host has been told of. Built on the spot over
// a borrowed connection.
#ifndef IMSDK_DBMGR_DBMSGHELPER_DBMSGHELPER_H
#define IMSDK_DBMGR_DBMSGHELPER_DBMSGHELPER_H

#include <vector>

#include "common/imTypes.h"
#include "dbMgr/dbBasic.h"

namespace imsdk {

// The marks of one conversation; lastAtMsgID is stored in column backUp1,
// the told position (getToldID) in column backup2.
struct st_dbMsgHelper {
  int64 targetID = 0;
  int64 maxReadedID = 0;
  int64 maxCansetReaded = 0;
  int64 lastAtMsgID = 0;
};

class dbMsghelper : public dbBasic {
 public:
  explicit dbMsghelper(dbUtils* db);
  ~dbMsghelper() override;

  // True and msg filled when the target has a row; msg unchanged otherwise.
  bool get(const int64& targetID, st_dbMsgHelper& msg);
  // Inserts a new row (told position 0); false when the target already has
  // one.
  bool add(st_dbMsgHelper& helper);
  // 0 when the target has no row.
  int64 getMaxReadedID(const int64& targetID);
  int64 getMaxcanSetReaded(const int64& targetID);
  // The updates report the statement's success, not whether a row matched.
  void setAllID(const int64& targetID, const int64& msgID, const int64& canSetID);
  // Moves the read mark forward to msgID and clears the at-mention mark
  // (reading a conversation sees it); a mark not newer than the stored one
  // changes nothing.
  bool setMaxReadedID(const int64& targetID, const int64& msgID);
  bool setMaxcanSetReaded(const int64& targetID, const int64& msgID);
  bool setlastAtMsgID(const int64& targetID, int64 msgID);
  // The told position: the newest message the host has been told of (0:
  // the conversation has no row; a row of an older file, which has none
  // written: its settable mark).
  int64 getToldID(const int64& targetID);
  // A conversation whose settable mark is above its told position: the
  // files hold messages the host was never told of.
  struct untold {
    int64 targetID = 0;
    int64 readMark = 0;  // maxReadedID
    int64 mark = 0;      // maxCansetReaded
    int64 told = 0;
  };
  bool getUntold(std::vector<untold>& out);
  // Sets the told position to msgID (back too: messages below it were
  // stored since, new to the host), adding the conversation's row
  // (without marks) when it has none and msgID is not 0.
  bool setToldID(const int64& targetID, int64 msgID);
  bool deleteByTarID(const int64& targetUD);

 private:
  int64 readMark(const char* sql, const int64& targetID);
  // Runs an update whose placeholders are the given values then targetID.
  bool updateMarks(const char* sql, int64 first, const int64* second, const int64& targetID);
};

}  // namespace imsdk

#endif

// IMsgSearchHost: what the message search needs of the signed-in user's
// cache layer to name the conversations and senders it finds: the cached
// group and buddy records, and the stores of strangers and group members.
// The cache layer implements it; the search reads these records only. The
// stores are reached on the user's store sequence, where the search runs;
// the cached records off it, once the search is done
// (dbMsgSearch::nameFromCaches), since the sequence takes no cache lock.
#ifndef IMSDK_DBMGR_DBMESSAGE_IMSGSEARCHHOST_H
#define IMSDK_DBMGR_DBMESSAGE_IMSGSEARCHHOST_H

#include "cmd/recBuddy.h"
#include "common/imTypes.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbGroup/dbGroup.h"

namespace imsdk {

class IMsgSearchHost {
 public:
  // The cached group; false when the group is unknown.
  virtual bool searchGroup(int64 groupID, st_dbGroupBean& group) = 0;
  // The cached buddy; false when the user is no buddy.
  virtual bool searchBuddy(int64 userID, st_buddyBean& buddy) = 0;
  // The store of a kind (eStranger; eGroupMember with the group id), or
  // null when there is none.
  virtual DataStore* searchStore(eDataType kind, int64 targetID) = 0;

 protected:
  IMsgSearchHost() = default;
  ~IMsgSearchHost() = default;
};

}  // namespace imsdk

#endif

// IMsgStoreHost: what the conversation stores need of the signed-in user's
// cache layer, which implements it: the user's two message connections
// (the working set "imsg.db" and the history "backimsg.db") and the names
// for the search. A store built with a host on the working-set connection
// mirrors its writes into the history file through it.
#ifndef IMSDK_DBMGR_DBMESSAGE_IMSGSTOREHOST_H
#define IMSDK_DBMGR_DBMESSAGE_IMSGSTOREHOST_H

namespace imsdk {

class dbUtils;
class IMsgSearchHost;

class IMsgStoreHost {
 public:
  // The connection objects live as long as the host; they may be closed.
  virtual dbUtils* getMsgDbUtils() = 0;
  virtual dbUtils* getBackMsgDbUtils() = 0;
  // Null when no names are available: search results then carry empty
  // names.
  virtual IMsgSearchHost* getSearchHost() = 0;

 protected:
  IMsgStoreHost() = default;
  ~IMsgStoreHost() = default;
};

}  // namespace imsdk

#endif

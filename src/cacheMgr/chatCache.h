// _chatCache: the newest messages of one conversation kept in memory,
// oldest first, under the conversation's own lock.
#ifndef IMSDK_CACHEMGR_CHATCACHE_H
#define IMSDK_CACHEMGR_CHATCACHE_H

#include <vector>

#include "common/imTypes.h"
#include "core/CLocker.h"
#include "dbMgr/dbMessage/dbMessage.h"

namespace imsdk {

// Messages kept per conversation by single appends.
const int MAX_CACHE_CNT = 10;

class _chatCache {
 public:
  _chatCache();

  // Appends msg, dropping the oldest when MAX_CACHE_CNT are kept; true.
  bool addMsgtocache(const st_dbMessageBean& msg);
  // The list becomes a copy of vt (no limit); lastMsgid its last id.
  void addMsgtocache(const std::vector<st_dbMessageBean>& vt);
  // vt becomes a copy of the list; true.
  bool getMsg(std::vector<st_dbMessageBean>& vt);
  // Messages whose msgID and lateMsgID both equal oldid take the ids, type
  // and time of msg.
  void updateMsgID(int64 oldid, const st_dbMessageBean& msg);
  // The message msgID gets the type.
  void updateMsgType(int64 msgID, int type);
  // Highest message id seen; 0 at first.
  int64 getLastMsgid();

  _chatCache(const _chatCache&) = delete;
  _chatCache& operator=(const _chatCache&) = delete;

 private:
  CLocker locker;
  int64 lastMsgid;
  std::vector<st_dbMessageBean> _vt;
};

}  // namespace imsdk

#endif

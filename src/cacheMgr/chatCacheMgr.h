// chatCacheMgr: per conversation partner, the last few messages in memory,
// so that a conversation can be shown without reading its table. Windows
// are handed out with shared ownership: a window removed from the map on
// one thread stays alive for another thread that still holds it.
#ifndef IMSDK_CACHEMGR_CHATCACHEMGR_H
#define IMSDK_CACHEMGR_CHATCACHEMGR_H

#include <map>
#include <memory>
#include <vector>

#include "cacheMgr/chatCache.h"
#include "common/imTypes.h"
#include "core/CLocker.h"

namespace imsdk {

class chatCacheMgr {
 public:
  chatCacheMgr();
  virtual ~chatCacheMgr();

  // Forgets every window.
  void clear();
  // Forgets the conversation's window; nothing when there is none.
  void delMsgFromCache(int64 targetid);
  // The window or null.
  std::shared_ptr<_chatCache> getChatCache(int64 targetid);
  bool isExsit(int64 targetid);
  // Appends to an existing window; false when there is none.
  bool addMsgtoCache(int64 targetid, const st_dbMessageBean& msg);
  // Creates the window from vt: true and nothing changed when one exists,
  // false for an empty vt.
  bool addMsgtoCache(int64 targetid, const std::vector<st_dbMessageBean>& vt);
  // Copies the window; false when there is none.
  bool getMsgFromCache(int64 targetid, std::vector<st_dbMessageBean>& vt);
  bool updateMsgID(int64 targetid, int64 oldid, const st_dbMessageBean& msg);
  bool updateMsgType(int64 targetid, int64 msgID, int type);
  void check();

  chatCacheMgr(const chatCacheMgr&) = delete;
  chatCacheMgr& operator=(const chatCacheMgr&) = delete;

 private:
  CLocker m_locker;  // guards the map, not the windows
  std::map<int64, std::shared_ptr<_chatCache>> m_msgCache;
};

}  // namespace imsdk

#endif

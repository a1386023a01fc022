// _chatCache: one conversation's message window.
#include "cacheMgr/chatCache.h"

#include "core/CLockHelper.h"

namespace imsdk {

// Keeps one conversation's messages in order of arrival, with a last message id beside them. A
// bulk load replaces the list, while appends and id changes work on what is there. Reading copies
// the list out under the lock, so callers then use it without the lock.
_chatCache::_chatCache() : lastMsgid(0) {}

bool _chatCache::addMsgtocache(const st_dbMessageBean& msg) {
  CLockHelper guard(&locker, true);
  // One message leaves for each that comes, so a window loaded with 30 messages stays at 30 and
  // does not shrink to 10.
  if (_vt.size() >= static_cast<size_t>(MAX_CACHE_CNT)) _vt.erase(_vt.begin());
  if (msg.msgID > lastMsgid) lastMsgid = msg.msgID;
  _vt.push_back(msg);
  return true;
}

void _chatCache::addMsgtocache(const std::vector<st_dbMessageBean>& vt) {
  CLockHelper guard(&locker, true);
  _vt = vt;
  // An empty vt clears the list but leaves lastMsgid as it was.
  if (!_vt.empty()) lastMsgid = _vt.back().msgID;
}

bool _chatCache::getMsg(std::vector<st_dbMessageBean>& vt) {
  CLockHelper guard(&locker, true);
  vt = _vt;
  return true;
}

void _chatCache::updateMsgID(int64 oldid, const st_dbMessageBean& msg) {
  CLockHelper guard(&locker, true);
  for (st_dbMessageBean& m : _vt) {
    if (m.msgID != oldid || m.lateMsgID != oldid) continue;
    m.msgID = msg.msgID;
    m.lateMsgID = msg.lateMsgID;
    m.msgType = msg.msgType;
    m.time = msg.time;
  }
  if (msg.msgID > lastMsgid) lastMsgid = msg.msgID;
}

void _chatCache::updateMsgType(int64 msgID, int type) {
  CLockHelper guard(&locker, true);
  for (st_dbMessageBean& m : _vt) {
    if (m.msgID == msgID) {
      m.msgType = type;
      break;
    }
  }
}

int64 _chatCache::getLastMsgid() {
  CLockHelper guard(&locker, true);
  return lastMsgid;
}

}  // namespace imsdk

// chatCacheMgr: the map of conversation windows.
#include "cacheMgr/chatCacheMgr.h"

#include "core/CLockHelper.h"

namespace imsdk {

// Maps a conversation to its shared message window and passes message calls on to it. A call takes
// the map's lock just long enough to look the window up, then works under the window's own lock,
// so the two are not held together. A window comes into being through the bulk load alone; single
// messages and updates for a conversation without one return false.
chatCacheMgr::chatCacheMgr() {}

chatCacheMgr::~chatCacheMgr() { clear(); }

void chatCacheMgr::clear() {
  std::map<int64, std::shared_ptr<_chatCache>> gone;
  {
    CLockHelper guard(&m_locker, true);
    gone.swap(m_msgCache);
  }
  // Windows nobody else holds are released here, outside the lock.
}

void chatCacheMgr::delMsgFromCache(int64 targetid) {
  // Declared before the guard, so it is destroyed after it: if this is the last owner, the window
  // is freed with the map already unlocked.
  std::shared_ptr<_chatCache> gone;
  CLockHelper guard(&m_locker, true);
  auto it = m_msgCache.find(targetid);
  if (it == m_msgCache.end()) return;
  gone = std::move(it->second);
  m_msgCache.erase(it);
}

std::shared_ptr<_chatCache> chatCacheMgr::getChatCache(int64 targetid) {
  CLockHelper guard(&m_locker, true);
  auto it = m_msgCache.find(targetid);
  return it == m_msgCache.end() ? nullptr : it->second;
}

bool chatCacheMgr::isExsit(int64 targetid) { return getChatCache(targetid) != nullptr; }

bool chatCacheMgr::addMsgtoCache(int64 targetid, const st_dbMessageBean& msg) {
  std::shared_ptr<_chatCache> c = getChatCache(targetid);
  // The window may leave the map between these two steps; the message then goes into a window that
  // later lookups no longer find.
  return c != nullptr && c->addMsgtocache(msg);
}

bool chatCacheMgr::addMsgtoCache(int64 targetid, const std::vector<st_dbMessageBean>& vt) {
  if (isExsit(targetid)) return true;
  if (vt.empty()) return false;
  // Filled before it is registered, so no reader sees it half made; when
  // another thread registered one meanwhile, that one stays.
  std::shared_ptr<_chatCache> c = std::make_shared<_chatCache>();
  c->addMsgtocache(vt);
  CLockHelper guard(&m_locker, true);
  m_msgCache.emplace(targetid, std::move(c));
  return true;
}

bool chatCacheMgr::getMsgFromCache(int64 targetid, std::vector<st_dbMessageBean>& vt) {
  std::shared_ptr<_chatCache> c = getChatCache(targetid);
  return c != nullptr && c->getMsg(vt);
}

bool chatCacheMgr::updateMsgID(int64 targetid, int64 oldid, const st_dbMessageBean& msg) {
  std::shared_ptr<_chatCache> c = getChatCache(targetid);
  if (c == nullptr) return false;
  c->updateMsgID(oldid, msg);
  // True says that the window exists, not that a message in it had oldid.
  return true;
}

bool chatCacheMgr::updateMsgType(int64 targetid, int64 msgID, int type) {
  std::shared_ptr<_chatCache> c = getChatCache(targetid);
  if (c == nullptr) return false;
  c->updateMsgType(msgID, type);
  return true;
}

void chatCacheMgr::check() {}

}  // namespace imsdk

// cacheMgr: the recent-contact list. The list is read and changed only
// under m_contaceLocker; its pushes are built under the lock and posted
// after it is released.
#include <algorithm>

#include "cacheMgr/cacheMgr.h"
#include "common/tools.h"
#include "core/CLockHelper.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbMsghelper/dbMsghelper.h"

namespace imsdk {

namespace {

// lastMsgid of a request that changes the status only.
const int64 kStatusOnly = -1;
// status bit of a conversation pinned to the top.
const int8 kPinned = 4;
// Highest plain message type; an entry showing a higher type yields to any
// message.
const int32 kMaxPlainType = 255;

std::vector<st_dbReContactBean>::iterator findEntry(std::vector<st_dbReContactBean>& v,
                                                    int64 targetID) {
  return std::find_if(v.begin(), v.end(), [targetID](const st_dbReContactBean& e) {
    return e.targetID == targetID;
  });
}

}  // namespace

st_dbReContactBean __set_st_dbRecontact(const st_dbMessageBean& msg) {
  st_dbReContactBean rc;
  rc.targetID = msg.targetID;
  rc.lastMsgid = msg.msgID;
  rc.time = msg.time;
  rc.msgType = msg.msgType;
  rc.activeType = msg.activeType;
  rc.lastMsg = msg.body;
  rc.msgProp = msg.msgProperties;
  rc.type = 1;
  return rc;
}

bool cacheMgr::initRecontact(bool bUI) {
  DataStore* s = store(eRecontact);
  if (s == nullptr) {
    log(enlog_err, "recontact", "reContact_db.initialize() 打开失败");
    return false;
  }
  dbMsghelper helper(getDbUtils());
  helper.initialize();
  std::vector<st_dbReContactBean> rows;
  bool ok = s->request(eGetAllDatas, &rows, nullptr);
  bool empty = true;
  {
    CLockHelper guard(&m_contaceLocker, true);
    if (ok) m_vtRecontact.swap(rows);
    empty = m_vtRecontact.empty();
  }
  if (!ok) {
    log(enlog_err, "recontact", "获取reContact_db.getDbAllReContact 失败");
    return false;
  }
  // A list that is there is no failure: every login after a user's first
  // finds one, so it is news, not an error.
  if (!empty && bUI) {
    log(enlog_trace, "recontact", "发送联系人列表到ＵＩ");
  } else {
    log(enlog_err, "recontact", "联系人列表为空－－－－");
  }
  return true;
}

std::vector<st_dbReContactBean> cacheMgr::getRecontacts() {
  CLockHelper guard(&m_contaceLocker, true);
  return m_vtRecontact;
}

int cacheMgr::setRecontact(st_dbReContactBean& bean) {
  if (bean.lastMsg.empty() && bean.lastMsgid != kStatusOnly) return -1;
  enum { unchanged, updated, added, status } change = unchanged;
  {
    CLockHelper guard(&m_contaceLocker, true);
    auto it = findEntry(m_vtRecontact, bean.targetID);
    if (it != m_vtRecontact.end() && bean.lastMsgid == kStatusOnly) {
      it->status = static_cast<int8>((it->status & ~kPinned) | bean.status);
      bean = *it;
      change = status;
    } else if (it != m_vtRecontact.end()) {
      bean.status = it->status;
      if (it->lastMsgid < bean.lastMsgid || it->msgType > kMaxPlainType) {
        *it = bean;
        change = updated;
      }
    } else if (bean.lastMsgid != kStatusOnly) {
      m_vtRecontact.push_back(bean);
      change = added;
    }
  }
  // Written outside the lock: a thread holding a lock does not wait for
  // another thread's transaction on the file, it would join it.
  if (change == status) {
    if (DataStore* s = store(eRecontact)) s->request(eUpdateData, &bean, nullptr);
    return 0;
  }
  if (bean.lastMsgid == kStatusOnly) return 0;
  DataStore* s = store(eRecontact);
  if (s == nullptr) return -1;
  if (change == added) s->request(eInsertData, &bean, nullptr);
  // A batch's thread writes the row once, as the batch ends.
  if (change == updated && !deferContact(bean.targetID))
    s->request(eUpdateData, &bean, nullptr);
  return 0;
}

void cacheMgr::writeDeferred(const std::vector<std::pair<int64, int64>>& marks,
                             const std::vector<int64>& contacts) {
  if (!marks.empty()) {
    dbMsghelper helper(getDbUtils());
    for (const auto& m : marks) helper.setMaxcanSetReaded(m.first, m.second);
  }
  if (contacts.empty()) return;
  DataStore* s = store(eRecontact);
  if (s == nullptr) return;
  for (int64 target : contacts) {
    // The entry as it stands now; one removed meanwhile has nothing to
    // write (its row goes with it).
    st_dbReContactBean entry;
    {
      CLockHelper guard(&m_contaceLocker, true);
      auto it = findEntry(m_vtRecontact, target);
      if (it == m_vtRecontact.end()) continue;
      entry = *it;
    }
    s->request(eUpdateData, &entry, nullptr);
  }
}

void cacheMgr::rederive(st_dbReContactBean& entry, bool clearProps) {
  st_dbMessageBean last;
  DataStore* s = store(eMessage, entry.targetID);
  if (s == nullptr || !s->request(eGetLastMsg, &last, nullptr)) {
    entry.lastMsg.clear();
    if (clearProps) entry.msgProp.clear();
    return;
  }
  st_dbReContactBean fresh = __set_st_dbRecontact(last);
  // The conversation's own attributes survive: pin flag, kind, and the
  // sender's name unless the new last message names another one.
  fresh.status = entry.status;
  fresh.type = entry.type;
  fresh.whereFrom = entry.whereFrom;
  if (tools::isGroup(entry.targetID)) {
    std::string name = getGroupMemberName(last.fromeUserID, entry.targetID);
    if (!name.empty()) fresh.whereFrom = name;
  }
  fresh._id = entry._id;
  entry = fresh;
}

void cacheMgr::updateRecontact(int64 targetID, std::vector<int64>& msgIDs) {
  if (targetID == 0) {
    std::vector<st_dbReContactBean> all;
    {
      CLockHelper guard(&m_contaceLocker, true);
      for (st_dbReContactBean& e : m_vtRecontact) rederive(e, false);
      all = m_vtRecontact;
    }
    if (DataStore* s = store(eRecontact)) s->request(eUpdateDatas, &all, nullptr);
    sendContactoUI();
    return;
  }
  st_dbReContactBean copy;
  {
    CLockHelper guard(&m_contaceLocker, true);
    auto it = findEntry(m_vtRecontact, targetID);
    if (it == m_vtRecontact.end()) return;
    if (!msgIDs.empty() &&
        std::find(msgIDs.begin(), msgIDs.end(), it->lastMsgid) == msgIDs.end()) {
      return;
    }
    rederive(*it, true);
    copy = *it;
  }
  if (DataStore* s = store(eRecontact)) s->request(eUpdateData, &copy, nullptr);
  sendContactoUI(copy);
}

bool cacheMgr::delReContact(int64 id) {
  {
    CLockHelper guard(&m_contaceLocker, true);
    auto it = findEntry(m_vtRecontact, id);
    if (it == m_vtRecontact.end()) return true;
    m_vtRecontact.erase(it);
  }
  dbMsghelper helper(getDbUtils());
  helper.deleteByTarID(id);
  keptMark(id, 0, true);
  DataStore* s = store(eRecontact);
  return s != nullptr && s->delData(eKeyUserId, id);
}

}  // namespace imsdk

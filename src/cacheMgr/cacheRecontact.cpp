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
  std::vector<st_dbReContactBean> rows;
  const storeRead read = readStore(eRecontact, 0, [&](DataStore& s) {
    dbMsghelper(getDbUtils()).initialize();
    return s.request(eGetAllDatas, &rows, nullptr);
  });
  const bool ok = read == storeRead::done;
  if (read == storeRead::noStore) {
    log(enlog_err, "recontact", "reContact_db.initialize() 打开失败");
    return false;
  }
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
  // A recent contact's row is a write a later pull repairs, posted in the
  // order of the changes.
  eFunctType op;
  if (changeRecontact(bean, op)) postRecontact(op, bean);
  return 0;
}

bool cacheMgr::changeRecontact(st_dbReContactBean& bean, eFunctType& op) {
  if (bean.lastMsg.empty() && bean.lastMsgid != kStatusOnly) return false;
  CLockHelper guard(&m_contaceLocker, true);
  auto it = findEntry(m_vtRecontact, bean.targetID);
  if (it != m_vtRecontact.end() && bean.lastMsgid == kStatusOnly) {
    it->status = static_cast<int8>((it->status & ~kPinned) | bean.status);
    bean = *it;
    op = eUpdateData;
    return true;
  }
  if (it != m_vtRecontact.end()) {
    bean.status = it->status;
    if (it->lastMsgid >= bean.lastMsgid && it->msgType <= kMaxPlainType) return false;
    *it = bean;
    op = eUpdateData;
    return true;
  }
  if (bean.lastMsgid == kStatusOnly) return false;
  m_vtRecontact.push_back(bean);
  op = eInsertData;
  return true;
}

void cacheMgr::postRecontact(eFunctType op, const st_dbReContactBean& row) {
  postStores([this, op, copy = row]() mutable {
    DataStore* s = store(eRecontact);
    return s != nullptr && s->request(op, &copy, nullptr);
  });
}

void cacheMgr::rederive(st_dbReContactBean& entry, bool clearProps) {
  st_dbMessageBean last;
  bool found = onStores([&] {
    DataStore* s = store(eMessage, entry.targetID);
    return s != nullptr && s->request(eGetLastMsg, &last, nullptr);
  });
  if (!found) {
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
    onStores([&] {
      DataStore* s = store(eRecontact);
      return s != nullptr && s->request(eUpdateDatas, &all, nullptr);
    });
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
  onStores([&] {
    DataStore* s = store(eRecontact);
    return s != nullptr && s->request(eUpdateData, &copy, nullptr);
  });
  sendContactoUI(copy);
}

bool cacheMgr::deleteMarks(int64 targetID) {
  const bool done = dbMsghelper(getDbUtils()).deleteByTarID(targetID);
  m_settable.forget(targetID);
  return done;
}

bool cacheMgr::delReContact(int64 id) {
  {
    CLockHelper guard(&m_contaceLocker, true);
    if (findEntry(m_vtRecontact, id) == m_vtRecontact.end()) return true;
  }
  if (!onStores([&] { return dropReContact(id); })) return false;
  forgetReContact(id);
  return true;
}

bool cacheMgr::dropReContact(int64 id) {
  DataStore* s = store(eRecontact);
  return deleteMarks(id) && s != nullptr && s->delData(eKeyUserId, id);
}

void cacheMgr::forgetReContact(int64 id) {
  CLockHelper guard(&m_contaceLocker, true);
  auto it = findEntry(m_vtRecontact, id);
  if (it != m_vtRecontact.end()) m_vtRecontact.erase(it);
}

}  // namespace imsdk

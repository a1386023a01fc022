// cacheMgr: the buddy cache, written through to the buddy store.
#include <cstdio>

#include "cacheMgr/cacheMgr.h"
#include "cacheMgr/cacheRows.h"
#include "core/CLockHelper.h"
#include "core/IClient.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbGroupMember/dbGroupMember.h"

namespace imsdk {

bool cacheMgr::initBuddy() {
  std::map<int64, st_buddyBean> rows;
  const storeRead read = readStore(
      eBuddy, 0, [&](DataStore& s) { return s.request(eGetAllDatas, &rows, nullptr); });
  if (read == storeRead::noStore) {
    log(enlog_err, "buddy", "buddy_db.initialize() 打开失败");
    return false;
  }
  CLockHelper guard(&m_buddyLocker, true);
  m_buddys.clear();
  if (read == storeRead::failed) {
    guard.unlock();
    log(enlog_err, "buddy", "buddy_db.getAllDbBuddy 失败");
    return true;
  }
  for (auto& r : rows) cacherow::raiseFlags(r.second);
  m_buddys.swap(rows);
  return true;
}

st_buddyBean cacheMgr::getBuddy(int64 userid) {
  CLockHelper guard(&m_buddyLocker, true);
  auto it = m_buddys.find(userid);
  if (it != m_buddys.end()) return it->second;
  st_buddyBean none;
  none.page = -1;
  return none;
}

bool cacheMgr::isBuddy(int64 userid) {
  CLockHelper guard(&m_buddyLocker, true);
  return m_buddys.count(userid) != 0;
}

std::map<int64, st_buddyBean> cacheMgr::getBuddys() {
  CLockHelper guard(&m_buddyLocker, true);
  return m_buddys;
}

size_t cacheMgr::buddyCount() {
  CLockHelper guard(&m_buddyLocker, true);
  return m_buddys.size();
}

void cacheMgr::setBuddy(st_buddyBean& buddy) {
  bool changed = false;
  {
    CLockHelper guard(&m_buddyLocker, true);
    auto it = m_buddys.find(buddy.info.userid);
    if (it == m_buddys.end() || !(it->second == buddy)) {
      m_buddys[buddy.info.userid] = buddy;
      changed = true;
    }
  }
  if (!changed) return;
  onStores([&] {
    DataStore* s = store(eBuddy);
    return s != nullptr && s->request(eSetData, &buddy, nullptr);
  });
}

bool cacheMgr::delBuddy(int64 userid) {
  {
    CLockHelper guard(&m_buddyLocker, true);
    if (m_buddys.erase(userid) == 0) return true;
  }
  return onStores([&] {
    DataStore* s = store(eBuddy);
    return s != nullptr && s->delData(eKeyUserId, userid);
  });
}

void cacheMgr::delBuddy_Box(int64 userid) {
  delBuddy(userid);
  delReContact(userid);
  onStores([&] {
    DataStore* s = store(eMessage, userid);
    return s != nullptr && s->delAll();
  });
}

bool cacheMgr::setBuddys(std::vector<st_buddyBean>& del, std::vector<st_buddyBean>& ins,
                         std::vector<st_buddyBean>& upd) {
  buddyRows rows = takeBuddys(del, ins, upd);
  return writeBuddys(rows);
}

buddyRows cacheMgr::takeBuddys(std::vector<st_buddyBean>& del, std::vector<st_buddyBean>& ins,
                               std::vector<st_buddyBean>& upd) {
  buddyRows rows;
  {
    CLockHelper guard(&m_buddyLocker, true);
    // Copied straight into the entry, not made empty first and assigned.
    for (const st_buddyBean& b : ins) m_buddys.insert_or_assign(b.info.userid, b);
    for (const st_buddyBean& b : upd) m_buddys.insert_or_assign(b.info.userid, b);
    for (const st_buddyBean& b : del) {
      m_buddys.erase(b.info.userid);
      rows.removed.push_back(b.info.userid);
    }
  }
  sendBuddyToUI(buddy_removed, del, false);
  sendBuddyToUI(buddy_changed, upd, false);
  sendBuddyToUI(buddy_added, ins, false);
  rows.changed.swap(upd);
  rows.added.swap(ins);
  return rows;
}

bool cacheMgr::writeBuddys(buddyRows& rows) {
  return onStores([&] { return putBuddys(rows); });
}

bool cacheMgr::postBuddys(storeSequence::batch& b, std::shared_ptr<buddyRows> rows) {
  if (b.post([this, rows] { return putBuddys(*rows); })) return true;
  noteRefusal();
  return false;
}

bool cacheMgr::putBuddys(buddyRows& rows) {
  DataStore* s = store(eBuddy);
  if (s == nullptr) return false;
  bool ok = true;
  if (!rows.removed.empty()) ok = s->delDatas(eKeyUserId, rows.removed) && ok;
  if (!rows.changed.empty()) ok = s->request(eUpdateDatas, &rows.changed, nullptr) && ok;
  if (!rows.added.empty()) ok = s->request(eInsertDatas, &rows.added, nullptr) && ok;
  return ok;
}

void cacheMgr::getOrderedBuddys(std::vector<std::vector<st_buddyBean> >& out) {
  std::vector<st_buddyBean> bad;
  {
    CLockHelper guard(&m_buddyLocker, true);
    for (const auto& e : m_buddys) {
      const st_buddyBean& b = e.second;
      if (b.page <= 0 || b.page > MAX_BUDDY_PAGE) {
        bad.push_back(b);
        continue;
      }
      size_t page = static_cast<size_t>(b.page);
      if (out.size() < page) out.resize(page);
      out[page - 1].push_back(b);
    }
  }
  removeBuddyPages(bad);
}

void cacheMgr::removeBuddyPages(std::vector<st_buddyBean>& bad) {
  if (bad.empty()) return;
  for (const st_buddyBean& b : bad) {
    log(enlog_warn, "buddy", "this buddy page error, buddyId = %lld",
        static_cast<long long>(b.info.userid));
  }
  std::vector<st_buddyBean> none1;
  std::vector<st_buddyBean> none2;
  setBuddys(bad, none1, none2);
}

bool cacheMgr::freshBuddy(int8 optype, int64 timeStamp, st_buddyBean& buddy) {
  if (optype == 1 || optype == 2) {
    setBuddy(buddy);
  } else if (optype == 3) {
    delBuddy_Box(buddy.info.userid);
  }
  updateBuddyTs(buddy.page + 1, timeStamp);
  return true;
}

std::string cacheMgr::getBuddyName(int64 memberid) {
  CLockHelper guard(&m_buddyLocker, true);
  auto it = m_buddys.find(memberid);
  if (it == m_buddys.end()) return std::string();
  return it->second.remark.empty() ? it->second.info.name : it->second.remark;
}

std::string cacheMgr::getGroupMemberName(int64 memberID, int64 groupID) {
  std::string name = getBuddyName(memberID);
  if (!name.empty()) return name;
  onStores([&] {
    name = storedMemberName(memberID, groupID);
    return true;
  });
  return name;
}

std::string cacheMgr::storedMemberName(int64 memberID, int64 groupID) {
  DataStore* s = store(eGroupMember, groupID);
  if (s == nullptr) return std::string();
  st_dbGroupMemberBean row;
  if (!s->request(eGetData, &row, &memberID) || row.memberID != memberID) return std::string();
  return row.memberRemark.empty() ? row.memberName : row.memberRemark;
}

}  // namespace imsdk

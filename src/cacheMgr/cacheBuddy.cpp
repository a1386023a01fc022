// cacheMgr: the buddy cache, written through to the buddy store.
#include <cstdio>

#include "cacheMgr/cacheMgr.h"
#include "cacheMgr/cacheRows.h"
#include "cmd/cmdTable.h"
#include "core/CLockHelper.h"
#include "core/IClient.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbGroupMember/dbGroupMember.h"

namespace imsdk {

namespace {

// The user ids of buddies, in their order.
std::vector<int64> idsOf(const std::vector<st_buddyBean>& buddies) {
  // Reads are answered from m_buddys under m_buddyLocker, while changes go to the buddy store
  // first and reach the map only when the store took them. The lock is released during the store
  // work, so a slow write doesn't hold up readers. List changes travel as buddyRows: putBuddys
  // writes them, directly through writeBuddys or later through postBuddys, and applyBuddys moves
  // them into the map and posts the events. freshBuddy handles a single change and keeps track of
  // pages whose stamp can't be relied on in m_unstampedPages, under the same lock.
  std::vector<int64> ids;
  ids.reserve(buddies.size());
  for (const st_buddyBean& b : buddies) ids.push_back(b.info.userid);
  return ids;
}

}  // namespace

// False means only that there is no store. A failed read still returns true, with the cache left
// empty.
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
  m_buddys.assign(rows);
  return true;
}

st_buddyBean cacheMgr::getBuddy(int64 userid) {
  CLockHelper guard(&m_buddyLocker, true);
  const st_buddyBean* found = m_buddys.find(userid);
  if (found != nullptr) return *found;
  st_buddyBean none;
  // A page of -1 is the sign for a contact not held; freshBuddy tests for it.
  none.page = -1;
  return none;
}

bool cacheMgr::isBuddy(int64 userid) {
  CLockHelper guard(&m_buddyLocker, true);
  return m_buddys.count(userid) != 0;
}

std::map<int64, st_buddyBean> cacheMgr::getBuddys() {
  CLockHelper guard(&m_buddyLocker, true);
  return m_buddys.copy();
}

bool cacheMgr::setBuddy(const st_buddyBean& buddy) {
  {
    CLockHelper guard(&m_buddyLocker, true);
    const st_buddyBean* found = m_buddys.find(buddy.info.userid);
    // An equal row is already held, so the store is not touched and the call counts as done.
    if (found != nullptr && *found == buddy) return true;
  }
  const bool stored = onStores([&] {
    DataStore* s = store(eBuddy);
    // The request takes a non-const pointer, so it gets a copy and the caller's buddy goes
    // unchanged into the map.
    st_buddyBean row = buddy;
    return s != nullptr && s->request(eSetData, &row, nullptr);
  });
  if (!stored) return false;
  CLockHelper guard(&m_buddyLocker, true);
  m_buddys.put(buddy);
  return true;
}

bool cacheMgr::delBuddy_Box(int64 userid) {
  // The marks and the recent contact first, then the conversation, the
  // buddy's row last: a contact the file still holds is removed again by
  // the next step that finds it gone, and a mark never outlives the
  // messages it vouches for.
  bool contactGone = false;
  const bool stored = onStores([&] {
    contactGone = dropReContact(userid);
    if (!contactGone) return false;
    DataStore* m = store(eMessage, userid);
    DataStore* s = store(eBuddy);
    // The chain stops at the first failure, so the buddy's row is deleted only after its messages
    // are gone.
    return m != nullptr && m->delAll() && s != nullptr && s->delData(eKeyUserId, userid);
  });
  // This follows the file even when a later delete failed: the recent contact has left the store,
  // so it leaves memory too.
  if (contactGone) forgetReContact(userid);
  if (!stored) return false;
  CLockHelper guard(&m_buddyLocker, true);
  m_buddys.erase(userid);
  return true;
}

bool cacheMgr::setBuddys(std::vector<st_buddyBean>& del, std::vector<st_buddyBean>& ins,
                         std::vector<st_buddyBean>& upd) {
  buddyRows rows;
  // The swaps avoid copying but empty the caller's three vectors, even if the write then fails.
  rows.removed.swap(del);
  rows.changed.swap(upd);
  rows.added.swap(ins);
  if (!writeBuddys(rows)) return false;
  applyBuddys(rows);
  return true;
}

void cacheMgr::applyBuddys(buddyRows& rows) {
  // The events are built from the rows before the rows move into the map,
  // and go out once the map holds them.
  resp_buddyList* const events[] = {buildBuddyList(buddy_removed, rows.removed),
                                    buildBuddyList(buddy_changed, rows.changed),
                                    buildBuddyList(buddy_added, rows.added)};
  const std::vector<int64> gone = idsOf(rows.removed);
  {
    CLockHelper guard(&m_buddyLocker, true);
    // The removed ids go before any row is added, so an id both removed and added stays in the map
    // with its added row.
    m_buddys.take(rows.changed, gone);
    m_buddys.take(rows.added);
  }
  // take empties only the two vectors it was given, so this one is cleared here.
  rows.removed.clear();
  for (resp_buddyList* event : events)
    if (event != nullptr) post(logic_cmd_buddylist, event, to_callback);
}

void cacheMgr::reserveBuddys(size_t more) {
  // The count is what is held plus more, since the index's reserve expects the total.
  CLockHelper guard(&m_buddyLocker, true);
  m_buddys.reserve(m_buddys.size() + more);
}

bool cacheMgr::writeBuddys(buddyRows& rows) {
  return onStores([&] { return putBuddys(rows); });
}

bool cacheMgr::postBuddys(storeSequence::batch& b, std::shared_ptr<buddyRows> rows) {
  // The job shares ownership of the rows and reads them when it runs, so they must stay filled
  // until then; applyBuddys would empty them.
  if (b.post([this, rows] { return putBuddys(*rows); })) return true;
  noteRefusal();
  return false;
}

bool cacheMgr::putBuddys(buddyRows& rows) {
  DataStore* s = store(eBuddy);
  if (s == nullptr) return false;
  bool ok = true;
  if (!rows.removed.empty()) {
    std::vector<int64> ids = idsOf(rows.removed);
    // With ok on the right, each step runs even after an earlier one failed: a refused delete
    // still lets the changed and added rows be written, and the result is false.
    ok = s->delDatas(eKeyUserId, ids) && ok;
  }
  if (!rows.changed.empty()) ok = s->request(eUpdateDatas, &rows.changed, nullptr) && ok;
  if (!rows.added.empty()) ok = s->request(eInsertDatas, &rows.added, nullptr) && ok;
  return ok;
}

void cacheMgr::getOrderedBuddys(std::vector<std::vector<st_buddyBean> >& out) {
  std::vector<st_buddyBean> bad;
  {
    CLockHelper guard(&m_buddyLocker, true);
    for (const st_buddyBean& b : m_buddys) {
      // The range check also bounds the resize below, and keeps page - 1 from wrapping around at
      // page 0.
      if (b.page <= 0 || b.page > MAX_BUDDY_PAGE) {
        bad.push_back(b);
        continue;
      }
      size_t page = static_cast<size_t>(b.page);
      // Page 3 seen first makes three lists, the first two empty until their contacts come. Lists
      // already in out are added to, not cleared.
      if (out.size() < page) out.resize(page);
      out[page - 1].push_back(b);
    }
  }
  // Done after the walk and outside the lock, because the removal takes m_buddyLocker itself and
  // changes the index being walked.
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
  // Going through setBuddys removes the rows from the store and the map and tells the client; the
  // two empty vectors are named because it takes non-const references.
  setBuddys(bad, none1, none2);
}

bool cacheMgr::freshBuddy(int8 optype, int64 timeStamp, st_buddyBean& buddy) {
  // Read before the change, as setBuddy replaces the held row and delBuddy_Box erases it, and the
  // old page would be lost.
  const int32 oldPage = getBuddy(buddy.info.userid).page;
  bool stored = true;
  if (optype == 1 || optype == 2) {
    stored = setBuddy(buddy);
  } else if (optype == 3) {
    stored = delBuddy_Box(buddy.info.userid);
  }
  const int32 stampPage = buddy.page + 1;
  {
    CLockHelper guard(&m_buddyLocker, true);
    if (stored && m_unstampedPages.count(stampPage) != 0) return true;
    if (!stored) {
      // The pages keep the stamps the file has for them until a
      // synchronisation fetched them again.
      m_unstampedPages.insert(buddy.page);
      if (oldPage != -1) m_unstampedPages.insert(oldPage);
    }
  }
  if (!stored) {
    listRefused(listRepair::contacts);
    return false;
  }
  updateBuddyTs(stampPage, timeStamp);
  return true;
}

std::set<int32> cacheMgr::unstampedPages() {
  CLockHelper guard(&m_buddyLocker, true);
  return m_unstampedPages;
}

void cacheMgr::pagesUnstamped(const std::set<int32>& pages) {
  CLockHelper guard(&m_buddyLocker, true);
  m_unstampedPages.insert(pages.begin(), pages.end());
}

void cacheMgr::pagesStamped(const std::set<int32>& pages) {
  CLockHelper guard(&m_buddyLocker, true);
  // Pages not in the set are passed over without effect.
  for (int32 page : pages) m_unstampedPages.erase(page);
}

std::string cacheMgr::getBuddyName(int64 memberid) {
  CLockHelper guard(&m_buddyLocker, true);
  const st_buddyBean* found = m_buddys.find(memberid);
  if (found == nullptr) return std::string();
  // The remark wins over the contact's own name: remark "Bo" and name "Robert" give "Bo".
  return found->remark.empty() ? found->info.name : found->remark;
}

std::string cacheMgr::getGroupMemberName(int64 memberID, int64 groupID) {
  std::string name = getBuddyName(memberID);
  if (!name.empty()) return name;
  onStores([&] {
    name = storedMemberName(memberID, groupID);
    // True regardless of the outcome, since the result travels in name, which stays empty when
    // nothing is found.
    return true;
  });
  return name;
}

std::string cacheMgr::storedMemberName(int64 memberID, int64 groupID) {
  DataStore* s = store(eGroupMember, groupID);
  if (s == nullptr) return std::string();
  st_dbGroupMemberBean row;
  // The row counts only if it carries the id asked for, so a request that succeeds without filling
  // it gives no name.
  if (!s->request(eGetData, &row, &memberID) || row.memberID != memberID) return std::string();
  return row.memberRemark.empty() ? row.memberName : row.memberRemark;
}

}  // namespace imsdk

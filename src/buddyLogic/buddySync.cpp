// buddyLogic: the contact list's page synchronisation. Pages are chosen by
// their stamps (pageStampDiff); the sync thread fetches them one call at a
// time and hands each fetched page to a follow-up thread, which merges it
// with the cached buddies of that page by one ordered walk (mergeWalk)
// while the next page is on the wire. The merged pages go to the file in
// groups of about kContactsPerCommit contacts, one transaction each,
// decided on a thread of their own while the next pages are merged and
// the next group is stored, and
// to the cache and the host (one event per list kind) once the file holds
// the group: a group the file refused leaves them as the file is, for the
// list's retry (cacheMgr::listRefused) or the next synchronisation to
// find. The page stamps are written only when the
// file holds every group. Removals wait until every page arrived: a
// contact that left one fetched page for another is kept (as changed),
// never removed with its messages. The list is bounded in pages and
// contacts (syncBounds); the contact bound counts the server's list, so a
// list that turned over converges. A refused list is told to the host as
// event 6 with err_sdk_syncBound and no contacts. A contact is removed
// only when the server's whole list lacks it: the pages not fetched, and
// those past the stamps' count up to an empty one, are looked at first.
#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "buddyLogic/buddyLogic.h"
#include "cacheMgr/cacheMgr.h"
#include "cmd/cmdTable.h"
#include "cmd/recBuddy.h"
#include "cmd/serverParams.h"
#include "common/orderedFollowUp.h"
#include "common/processWide.h"
#include "common/tools.h"
#include "core/CLockHelper.h"
#include "core/CLocker.h"
#include "core/IClient.h"
#include "core/errCode.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbTimestamp/dbTimestamp.h"
#include "dbMgr/storeSequence.h"
#include "logic/DataMgr.h"
#include "logic/featureFrame.h"
#include "logic/logicMgr.h"
#include "logic/syncBounds.h"
#include "logic/syncWalk.h"
#include "net/netCmd.h"

namespace imsdk {

namespace ap = com::yox::im::ap;
namespace svc = com::yox::im::service;

namespace {

// The buddy flag word: the star value, the application and hidden marks.
const int32 kStarBits = 0x0F;
const int32 kAppBit = 0x1000;
const int32 kHiddenBit = 0x2000;
const char* const kPagePrefix = "buddy";

// The cached page of a page the cache does not hold.
struct noBuddies {
  const std::vector<st_buddyBean> rows{};
};

std::string pageStampName(size_t page) { return kPagePrefix + std::to_string(page); }

// The stored page stamps by page index (from 0): "buddy" + page number in
// plain decimal; other names are not page stamps.
std::map<int, int64> storedPages(const std::map<std::string, int64>& named) {
  std::map<int, int64> pages;
  const std::string prefix = kPagePrefix;
  for (const auto& entry : named) {
    const std::string& name = entry.first;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    std::string digits = name.substr(prefix.size());
    if (digits.empty() || digits.size() > 9 || digits[0] == '0') continue;
    if (!std::all_of(digits.begin(), digits.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
      continue;
    pages[std::stoi(digits) - 1] = entry.second;
  }
  return pages;
}

bool cmpBuddyById(const svc::TinyUserBean& a, const svc::TinyUserBean& b) {
  return a.userID < b.userID;
}

// True when the cached buddy agrees with the server's entry in every
// compared field.
bool cmpBuddy(const st_buddyBean& b, const svc::TinyUserBean& t) {
  const st_tinyUserBean& i = b.info;
  return (b.isstar & kStarBits) == t.starBuddy && b.remark == t.remark &&
         b.chatImage == t.backgroundURL && b.page == t.page && i.sex == t.sex &&
         i.sign == t.sign && i.name == t.name && i.avatar == t.portraitURL &&
         i.phones == t.phoneNums && i.emails == t.emails && i.nickID == t.accountName &&
         i.userid == t.userID && i.timezone == t.timeZone && i.srcAvatar == t.oriPortraitURL;
}

// A default-made b made the server's entry, with both pinyin keys; the
// entry's texts move into it.
void setBuddyFrom(st_buddyBean& b, svc::TinyUserBean& t, int language) {
  b.page = t.page;
  b.isstar = t.starBuddy & kStarBits;
  if (tools::isApp(t.userID)) b.isstar |= kAppBit;
  b.remark = std::move(t.remark);
  b.chatImage = std::move(t.backgroundURL);
  b.info.userid = t.userID;
  b.info.name =
      tools::isApp(t.userID) ? getNameByLanguage(language, t.name) : std::move(t.name);
  b.info.sex = t.sex;
  b.info.sign = std::move(t.sign);
  b.info.avatar = std::move(t.portraitURL);
  b.info.srcAvatar = std::move(t.oriPortraitURL);
  b.info.phones = std::move(t.phoneNums);
  b.info.emails = std::move(t.emails);
  b.info.nickID = std::move(t.accountName);
  b.info.timezone = t.timeZone;
  if (!b.remark.empty()) b.remarkPy = tools::getPinYin(b.remark.c_str());
  if (!b.info.name.empty()) b.info.pinyin = tools::getPinYin(b.info.name.c_str());
}

// A fresh buddy from the server's entry (setBuddyFrom).
st_buddyBean __set_st_buddyBean(svc::TinyUserBean& t, int language) {
  st_buddyBean b;
  setBuddyFrom(b, t, language);
  return b;
}

// Contacts of fetched pages held before they are stored together: one
// transaction per file and one host event per list kind for each group of
// pages, at most about this many contacts held.
const size_t kContactsPerCommit = 2000;

// The fetched pages' contacts not stored yet. An id that a later page of
// the group lists again replaces its pending entry, as a later page stored
// on its own would have replaced the row.
//
// A group's rows are posted to the store sequence and decided on a thread
// of their own (m_decider), in the order posted: the group's outcome is
// waited for there and a group the file did not take is written once
// more, while the next pages are merged and the next group is stored. The
// map and the host learn of a group only once the file holds it: a group
// the file did not take leaves them as the file has them, so that the next
// synchronisation finds its contacts missing and stores them. A group is
// sorted into added and changed rows against the map, which is the file's
// for every contact but those of groups not decided yet; a group listing
// a contact a group before it listed (one that moved between two fetched
// pages) is sorted once every group before it is decided.
class pendingPages {
 public:
  explicit pendingPages(cacheMgr* cache) : m_cache(cache) {
    m_held.reserve(kContactsPerCommit);
  }

  // A contact a fetched page lists: changed on its own page, moved from
  // another one, or new.
  void list(st_buddyBean&& b) {
    auto it = m_at.find(b.info.userid);
    if (it != m_at.end()) {
      m_held[it->second] = std::move(b);
      return;
    }
    m_at.emplace(b.info.userid, m_held.size());
    m_held.push_back(std::move(b));
  }
  // The same for the server's entry, made where it is held (not made
  // elsewhere and moved in).
  void list(svc::TinyUserBean& t, int language) {
    auto it = m_at.find(t.userID);
    if (it != m_at.end()) {
      m_held[it->second] = __set_st_buddyBean(t, language);
      return;
    }
    m_at.emplace(t.userID, m_held.size());
    setBuddyFrom(m_held.emplace_back(), t, language);
  }

  size_t size() const { return m_held.size(); }

  // Stores what is held as one group: each contact is changed when the
  // map (the file) holds it, keeping its hidden mark, and added otherwise;
  // the map and the host then take the rows the file holds. Holds nothing
  // after. The group is decided on the decider's thread; settle() waits
  // for it.
  void store() {
    if (m_held.empty()) return;
    if (listedBefore()) settle();
    std::shared_ptr<buddyRows> rows = takeRows();
    sortHeld(*rows);
    auto group = std::make_shared<storeSequence::batch>(m_cache->storeSeq());
    const bool posted = m_cache->postBuddys(*group, rows);
    group->close();
    m_decider.hand([this, rows, group, posted] { decide(rows, *group, posted); });
  }

  // Returns once every group stored so far is decided.
  void settle() { m_decider.wait(); }

  // Some rows written so far are not in the file. After settle().
  bool unstored() const { return m_unstored; }

 private:
  // On the decider's thread: the group's outcome, the group written once
  // more when the file did not take it, and then the map and the host. The
  // rows' room is kept for a later group.
  void decide(const std::shared_ptr<buddyRows>& rows, storeSequence::batch& group,
              bool posted) {
    const bool stored = posted && group.finish();
    if (stored || m_cache->writeBuddys(*rows)) {
      m_cache->applyBuddys(*rows);
    } else {
      m_unstored = true;
      refused(rows->added);
      refused(rows->changed);
    }
    rows->added.clear();
    rows->changed.clear();
    CLockHelper guard(&m_roomsLock, true);
    m_rooms.push_back(rows);
  }

  // Rows the file refused: no push stamps their pages until a
  // synchronisation fetched them again, which their retry is.
  void refused(const std::vector<st_buddyBean>& rows) {
    if (rows.empty()) return;
    std::set<int32> pages;
    for (const st_buddyBean& b : rows) pages.insert(b.page);
    m_cache->pagesUnstamped(pages);
    m_cache->listRefused(listRepair::contacts);
  }

  // A held contact was in a group stored before.
  bool listedBefore() const {
    for (const auto& at : m_at)
      if (m_posted.count(at.first) != 0) return true;
    return false;
  }

  // Rows a decided group gave back, or new ones.
  std::shared_ptr<buddyRows> takeRows() {
    CLockHelper guard(&m_roomsLock, true);
    if (m_rooms.empty()) return std::make_shared<buddyRows>();
    std::shared_ptr<buddyRows> rows = std::move(m_rooms.back());
    m_rooms.pop_back();
    return rows;
  }

  // The held rows become the group's: the changed ones move out, the
  // added ones stay where they are and their vector becomes the group's
  // (the map takes it over as it is), so that a new contact is not moved
  // again; the held rows start afresh.
  void sortHeld(buddyRows& rows) {
    rows.added.clear();
    rows.changed.clear();
    m_cache->readBuddys([&](const buddyMap& map) {
      auto added = m_held.begin();
      for (auto it = m_held.begin(); it != m_held.end(); ++it) {
        m_posted.insert(it->info.userid);
        const st_buddyBean* kept = map.find(it->info.userid);
        if (kept == nullptr) {
          if (added != it) *added = std::move(*it);
          ++added;
          continue;
        }
        it->isstar |= kept->isstar & kHiddenBit;
        rows.changed.push_back(std::move(*it));
      }
      m_held.erase(added, m_held.end());
    });
    rows.added.swap(m_held);
    m_held.clear();
    m_held.reserve(kContactsPerCommit);
    m_at.clear();
  }

  cacheMgr* m_cache;
  // Written by the decider only, read after settle().
  bool m_unstored = false;
  std::vector<st_buddyBean> m_held;
  std::unordered_map<int64, size_t> m_at;
  // The contacts of the groups stored so far.
  std::unordered_set<int64> m_posted;
  // Rows of decided groups, their room kept; a posted task keeps its
  // group's rows until decided.
  CLocker m_roomsLock{lockLedger::innermost};
  std::vector<std::shared_ptr<buddyRows>> m_rooms IM_GUARDED_BY(m_roomsLock);
  // Declared last: its destructor decides what is left before the rows go.
  orderedFollowUp m_decider;
};

// A failed or refused page logs the step's one line.
const remoteOp kGetBuddy{net_cmd_getBuddy, LogTagBuddy, "", ""};

// One page of the server's contact list; a failure logs its line.
bool fetchBuddyPage(IlogicMgr* logic, int64 page, ap::GetBuddyResult& result) {
  st_getBuddyParam param;
  param.page = static_cast<int16>(page);
  if (runRemote(logic, kGetBuddy, param, result, nullptr)) return true;
  featureLog(logic, enlog_warn, LogTagBuddy, "get buddys error!");
  return false;
}

// Tells the host that the contact list passed a bound: event 6 with
// err_sdk_syncBound and no contacts.
void tellRefused(IlogicMgr* logic) {
  auto* event = takeEvent<resp_buddyList>(logic, logic_cmd_buddylist);
  if (event == nullptr) return;
  event->flag = buddy_changed;
  setRespCode(event, err_sdk_syncBound);
  postEvent(logic, logic_cmd_buddylist, event, false);
}

// One synchronisation's walk over its fetched pages: the cached contacts
// by page, the contacts the bound counts, those each page lists anew and
// those missing from their page so far, and what is not stored yet.
//
// The bound counts the contacts the server lists: the cached contacts of
// the listed pages not fetched, and each contact of a fetched page once
// (not again when it moved there from a page not fetched). Departures are
// never counted, so a list that turned over converges.
class pageWalk {
 public:
  pageWalk(IlogicMgr* logic, cacheMgr* cache, std::vector<int64> pages, size_t listPages)
      : m_logic(logic),
        m_cache(cache),
        m_pages(std::move(pages)),
        m_fetched(m_pages.begin(), m_pages.end()),
        m_listPages(listPages),
        m_cached(listPages),
        m_language(getLogicMgr(logic)->getLanguage()),
        m_pending(cache) {
    m_cache->getOrderedBuddys(m_cached);
    // The id sets take their room once, for as many contacts as the bound
    // lets a list have.
    m_counted.reserve(syncBounds::kMaxContacts);
    m_listed.reserve(syncBounds::kMaxContacts);
    for (size_t k = 0; k < listPages && k < m_cached.size(); ++k) {
      if (m_fetched.count(static_cast<int64>(k) + 1) != 0) continue;
      for (const st_buddyBean& b : m_cached[k]) m_counted.insert(b.info.userid);
    }
  }

  // Fetches the pages in order, one call at a time, while the merger
  // thread merges, stores and tells each page fetched before. Returns once
  // every page is fetched; the last pages may be unmerged and the last
  // groups undecided still (conclude). False when a fetch failed or the
  // bound refused the list: the pages before it are stored.
  bool fetchAll() {
    bool whole = true;
    for (int64 page : m_pages) {
      auto result = std::make_shared<ap::GetBuddyResult>();
      takeRoom(result->tub);
      if (!fetchBuddyPage(m_logic, page, *result)) {
        whole = false;
        break;
      }
      if (!counted(page, result->tub)) {
        // The pages before are told before the refusal, as they were held.
        m_merger.wait();
        m_pending.settle();
        tellRefused(m_logic);
        whole = false;
        break;
      }
      m_merger.hand([this, page, result] {
        merge(page, result->tub);
        giveRoom(result->tub);
        if (m_pending.size() >= kContactsPerCommit) m_pending.store();
      });
    }
    m_merger.hand([this] { m_pending.store(); });
    return whole;
  }

  // After fetchAll, on its thread, before the pages are merged: a contact
  // cached on a fetched page that no fetched page lists left them, so
  // finish() looks at other pages. (The ids fetched are those counted: a
  // cached contact has one page, and the counted ids of pages not fetched
  // are those cached there.)
  bool departures() const {
    for (int64 page : m_pages) {
      const size_t index = static_cast<size_t>(page - 1);
      if (index >= m_cached.size()) continue;
      for (const st_buddyBean& b : m_cached[index])
        if (m_counted.count(b.info.userid) == 0) return true;
    }
    return false;
  }

  // After fetchAll, given what it returned: waits for the pages to be
  // merged and the groups stored so far to be decided, then finishes a
  // whole walk. -1 for a walk cut short.
  int conclude(bool whole) {
    m_merger.wait();
    m_pending.settle();
    return whole ? finish() : -1;
  }

  // Once every page arrived: a contact missing from the fetched pages may
  // be on another one (a page whose stamp did not change, or one the list
  // grew into after the stamps were read); only a contact the server's
  // whole list lacks goes, with its conversation, and only once the file
  // holds every row stored before. 0 when the file holds the whole list.
  // After every group stored so far is decided.
  int finish() {
    std::map<int64, st_buddyBean> gone;
    for (const st_buddyBean& b : m_removed)
      if (m_listed.count(b.info.userid) == 0) gone[b.info.userid] = b;
    if (!gone.empty()) {
      std::vector<st_buddyBean> found;
      const bool sought = seekOtherPages(gone, found);
      for (st_buddyBean& b : found) m_pending.list(std::move(b));
      m_pending.store();
      m_pending.settle();
      if (!sought) return -1;
    }
    // The stamps say the pages are stored: only when the file holds them.
    if (m_pending.unstored()) {
      featureLog(m_logic, enlog_warn, LogTagBuddy,
                 "buddy rows not stored: the pages stay unstamped");
      return -1;
    }
    return removeGone(gone) ? 0 : -1;
  }

 private:
  // Counts a fetched page's contacts against the bound; false when the list
  // passed it.
  bool counted(int64 page, const std::vector<svc::TinyUserBean>& tub) {
    for (const svc::TinyUserBean& t : tub) m_counted.insert(t.userID);
    if (m_counted.size() <= syncBounds::kMaxContacts) return true;
    featureLog(m_logic, enlog_warn, LogTagBuddy,
               "buddy page %lld refused: the list would pass %zu contacts",
               static_cast<long long>(page), syncBounds::kMaxContacts);
    return false;
  }

  // Room in the map, taken once from the first page's size: as many
  // contacts as the fetched pages may add beyond those cached on them.
  void reserveMap(size_t perPage) {
    size_t cached = 0;
    for (int64 page : m_pages)
      if (static_cast<size_t>(page) <= m_cached.size())
        cached += m_cached[static_cast<size_t>(page) - 1].size();
    const size_t listed = std::min(m_pages.size() * perPage, syncBounds::kMaxContacts);
    if (listed > cached) m_cache->reserveBuddys(listed - cached);
  }

  // A page's vector once merged, its room kept for a later fetch to
  // decode into (a page decoded into fresh memory costs its page faults).
  void giveRoom(std::vector<svc::TinyUserBean>& tub) {
    tub.clear();
    CLockHelper guard(&m_roomsLock, true);
    m_rooms.push_back(std::move(tub));
  }
  void takeRoom(std::vector<svc::TinyUserBean>& tub) {
    CLockHelper guard(&m_roomsLock, true);
    if (m_rooms.empty()) return;
    tub.swap(m_rooms.back());
    m_rooms.pop_back();
  }

  // Merges one fetched page with the cached contacts of that page; the
  // page's entries move into the pending rows.
  void merge(int64 page, std::vector<svc::TinyUserBean>& tub) {
    if (page == m_pages.front()) reserveMap(tub.size());
    std::sort(tub.begin(), tub.end(), cmpBuddyById);
    const size_t index = static_cast<size_t>(page - 1);
    const std::vector<st_buddyBean>& local =
        index < m_cached.size() ? m_cached[index] : processWide<noBuddies>().rows;
    // Removals wait for the last page: a buddy missing from its old page
    // may be listed on a later one.
    mergeWalk(
        local, tub, [](const st_buddyBean& b) { return b.info.userid; },
        [](const svc::TinyUserBean& t) { return t.userID; },
        [&](const st_buddyBean& kept, svc::TinyUserBean& t) {
          if (!cmpBuddy(kept, t)) m_pending.list(t, m_language);
        },
        [&](const st_buddyBean& kept) { m_removed.push_back(kept); },
        [&](svc::TinyUserBean& t) {
          m_listed.insert(t.userID);
          m_pending.list(t, m_language);
        });
  }

  // Looks for the contacts of gone on the pages not fetched and on those
  // past the list up to the first empty one: those found leave gone for
  // found, with their page. False, with the rest of gone kept for the
  // next synchronisation, when a page cannot be had.
  bool seekOtherPages(std::map<int64, st_buddyBean>& gone, std::vector<st_buddyBean>& found) {
    for (int64 page = 1; !gone.empty() && static_cast<size_t>(page) <= syncBounds::kMaxPages;
         ++page) {
      if (m_fetched.count(page) != 0) continue;
      ap::GetBuddyResult result;
      if (!fetchBuddyPage(m_logic, page, result)) return false;
      if (static_cast<size_t>(page) > m_listPages && result.tub.empty()) break;
      for (svc::TinyUserBean& t : result.tub) {
        auto it = gone.find(t.userID);
        if (it == gone.end()) continue;
        gone.erase(it);
        found.push_back(__set_st_buddyBean(t, m_language));
      }
    }
    return true;
  }

  // Removes each contact of gone with its conversation; the host hears of
  // those the file no longer holds. False when the file kept one.
  bool removeGone(const std::map<int64, st_buddyBean>& gone) {
    std::vector<st_buddyBean> removed;
    for (const auto& g : gone)
      if (m_cache->delBuddy_Box(g.first)) removed.push_back(g.second);
    m_cache->sendBuddyToUI(buddy_removed, removed, cacheMgr::to_callback);
    if (removed.size() == gone.size()) return true;
    std::set<int32> pages;
    for (const auto& g : gone) pages.insert(g.second.page);
    m_cache->pagesUnstamped(pages);
    m_cache->listRefused(listRepair::contacts);
    return false;
  }

  IlogicMgr* m_logic;
  cacheMgr* m_cache;
  const std::vector<int64> m_pages;
  const std::set<int64> m_fetched;
  const size_t m_listPages;
  std::vector<std::vector<st_buddyBean>> m_cached;
  const int m_language;
  std::unordered_set<int64> m_counted;
  std::unordered_set<int64> m_listed;
  std::vector<st_buddyBean> m_removed;
  pendingPages m_pending;
  // Merged pages' vectors, handed back by the follow-up thread.
  CLocker m_roomsLock{lockLedger::innermost};
  std::vector<std::vector<svc::TinyUserBean>> m_rooms IM_GUARDED_BY(m_roomsLock);
  // Merges the fetched pages in order. Declared last: its destructor runs
  // what is left while the rest of the walk is whole.
  orderedFollowUp m_merger;
};

// The stamps of the pages a synchronisation fetches, stored once the file
// holds every contact of the pages.
struct pageStamps {
  bool opened = false;
  std::vector<st_dbTimestampBean> inserts;
  std::vector<st_dbTimestampBean> updates;
  // Fetched pages a refused push had left unstamped.
  std::set<int32> restamped;

  // The walk's outcome: the stamps follow the rows stored before them.
  // Once: the rows move into the store's task.
  void follow(IlogicMgr* logic, cacheMgr* cache, int outcome) {
    if (outcome != 0) {
      featureLog(logic, enlog_warn, LogTagBuddy, "updateBuddys from net error!");
      return;
    }
    if (!opened || (inserts.empty() && updates.empty())) return;
    cache->postToStore(
        eTimestamp, 0,
        [added = std::move(inserts), changed = std::move(updates)](DataStore& store) mutable {
          if (!added.empty()) store.request(eInsertDatas, &added, nullptr);
          if (!changed.empty()) store.request(eUpdateDatas, &changed, nullptr);
          return true;
        });
    cache->pagesStamped(restamped);
  }
};

}  // namespace

void buddyLogic::updateBuddys(const std::vector<int64>& stamps) {
  if (_logic == nullptr) return;
  featureLog(_logic, enlog_trace, LogTagBuddy, "enter updateBuddys!");
  if (!pagesFit({}, stamps.size())) {
    featureLog(_logic, enlog_warn, LogTagBuddy, "updateBuddys from net error!");
    return;
  }
  std::map<std::string, int64> named;
  int type = STAMP_TYPE_BUDDY;
  auto stamping = std::make_shared<pageStamps>();
  stamping->opened = _cache->readStore(eTimestamp, 0, [&](DataStore& store) {
    return store.request(eGetDatas, &named, &type);
  }) != cacheMgr::storeRead::noStore;
  std::map<int, int64> stored = storedPages(named);
  // Pages a refused push left unstamped before the pages are fetched.
  const std::set<int32> unstamped = _cache->unstampedPages();

  std::vector<int64> pages;
  for (int i : pageStampDiff(stored, stamps).changed) {
    st_dbTimestampBean row;
    row.type = STAMP_TYPE_BUDDY;
    row.stampName = pageStampName(static_cast<size_t>(i) + 1);
    row.timestamp = stamps[static_cast<size_t>(i)];
    (stored.count(i) != 0 ? stamping->updates : stamping->inserts).push_back(row);
    pages.push_back(i + 1);
    if (unstamped.count(i + 1) != 0) stamping->restamped.insert(i + 1);
  }
  IlogicMgr* logic = _logic;
  cacheMgr* cache = _cache;
  walkPages(
      pages, static_cast<int>(stamps.size()), &m_after,
      [logic, cache, stamping](int outcome) { stamping->follow(logic, cache, outcome); });
  featureLog(_logic, enlog_trace, LogTagBuddy, "exit updateBuddys!");
}

int buddyLogic::getBuddysfromNet(const std::vector<int64>& pages, int pageCount) {
  int outcome = -1;
  walkPages(pages, pageCount, nullptr, [&outcome](int walked) { outcome = walked; });
  return outcome;
}

void buddyLogic::walkPages(const std::vector<int64>& pages, int pageCount,
                           orderedFollowUp* later, std::function<void(int)> done) {
  if (pages.empty()) return done(0);
  if (_logic == nullptr) return done(-1);
  const size_t listPages = static_cast<size_t>(std::max(pageCount, 0));
  if (!pagesFit(pages, listPages)) return done(-1);
  auto walk = std::make_shared<pageWalk>(_logic, _cache, pages, listPages);
  const bool whole = walk->fetchAll();
  // Other pages are fetched here: the calls stay on this thread, in order.
  if (later == nullptr || (whole && walk->departures())) return done(walk->conclude(whole));
  later->hand([walk, whole, done = std::move(done)] { done(walk->conclude(whole)); });
}

void buddyLogic::settle() { m_after.wait(); }

bool buddyLogic::stampedAs(const std::vector<int64>& stamps) {
  if (_cache == nullptr) return false;
  std::map<std::string, int64> named;
  int type = STAMP_TYPE_BUDDY;
  if (_cache->readStore(eTimestamp, 0, [&](DataStore& store) {
        return store.request(eGetDatas, &named, &type);
      }) != cacheMgr::storeRead::done)
    return false;
  const std::map<int, int64> stored = storedPages(named);
  for (size_t i = 0; i < stamps.size(); ++i) {
    auto it = stored.find(static_cast<int>(i));
    if (it == stored.end() || it->second != stamps[i]) return false;
  }
  return true;
}

bool buddyLogic::pagesFit(const std::vector<int64>& pages, size_t pageCount) {
  if (pageCount > syncBounds::kMaxPages || pages.size() > syncBounds::kMaxPages) {
    featureLog(_logic, enlog_warn, LogTagBuddy,
               "buddy list of %zu pages refused: at most %zu pages", pageCount,
               syncBounds::kMaxPages);
    tellRefused(_logic);
    return false;
  }
  for (int64 page : pages) {
    if (syncBounds::pageFits(page)) continue;
    featureLog(_logic, enlog_warn, LogTagBuddy, "buddy page %lld refused: no such page",
               static_cast<long long>(page));
    tellRefused(_logic);
    return false;
  }
  return true;
}

}  // namespace imsdk

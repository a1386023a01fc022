// buddyLogic: the contact list's page synchronisation. Pages are chosen by
// their stamps (pageStampDiff), each fetched page is merged with the cached
// buddies of that page by one ordered walk (mergeWalk); one wire page at a
// time is held, and the merged pages go to the cache and the host in groups
// of about kContactsPerCommit contacts, one transaction and one host event
// per list kind each. The page stamps are written only when the file holds
// every group. Removals wait until every page arrived: a contact that left
// one fetched page for another is kept (as changed), never removed with
// its messages. The list is bounded in pages and contacts (syncBounds); the
// contact bound counts the server's list, so a list that turned over
// converges. A refused list is told to the host as event 6 with
// err_sdk_syncBound and no contacts. A contact is removed only when the
// server's whole list lacks it: the pages not fetched, and those past the
// stamps' count up to an empty one, are looked at first.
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
#include "common/tools.h"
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

// A fresh buddy from the server's entry, with both pinyin keys.
st_buddyBean __set_st_buddyBean(const svc::TinyUserBean& t, int language) {
  st_buddyBean b;
  b.page = t.page;
  b.isstar = t.starBuddy & kStarBits;
  if (tools::isApp(t.userID)) b.isstar |= kAppBit;
  b.remark = t.remark;
  b.chatImage = t.backgroundURL;
  b.info.userid = t.userID;
  b.info.name = tools::isApp(t.userID) ? getNameByLanguage(language, t.name) : t.name;
  b.info.sex = t.sex;
  b.info.sign = t.sign;
  b.info.avatar = t.portraitURL;
  b.info.srcAvatar = t.oriPortraitURL;
  b.info.phones = t.phoneNums;
  b.info.emails = t.emails;
  b.info.nickID = t.accountName;
  b.info.timezone = t.timeZone;
  if (!b.remark.empty()) b.remarkPy = tools::getPinYin(b.remark.c_str());
  if (!b.info.name.empty()) b.info.pinyin = tools::getPinYin(b.info.name.c_str());
  return b;
}

// Contacts of fetched pages held before they are stored together: one
// transaction per file and one host event per list kind for each group of
// pages, at most about this many contacts held.
const size_t kContactsPerCommit = 2000;

// The fetched pages' outcome not stored yet. An id that a later page of
// the group lists again replaces its pending entry, as a later page stored
// on its own would have replaced the row.
//
// A group's rows are posted and stored (committed as soon as written)
// while the next pages are fetched and merged; its outcome is learnt
// before the next group is posted (so at most two groups are held) and
// whenever unstored() is asked. A group the file did not take is written
// once more, waited for.
class pendingPages {
 public:
  explicit pendingPages(cacheMgr* cache) : m_cache(cache) {
    m_added.reserve(kContactsPerCommit);
  }
  ~pendingPages() { settle(); }

  // A cached buddy the walk found changed on its own page.
  void change(st_buddyBean b) {
    if (!replace(b)) hold(m_changed, false, std::move(b));
  }

  // A buddy the page lists anew: a cached one moved pages and is changed,
  // keeping its hidden mark; any other is added.
  void list(st_buddyBean b) {
    if (replace(b)) return;
    const st_buddyBean held = m_cache->getBuddy(b.info.userid);
    if (held.page == -1) return hold(m_added, true, std::move(b));
    b.isstar |= held.isstar & kHiddenBit;
    hold(m_changed, false, std::move(b));
  }

  size_t size() const { return m_added.size() + m_changed.size(); }

  // Takes what is held into the cache and tells the host, then posts its
  // rows; holds nothing after.
  void store() {
    if (size() == 0) return;
    std::vector<st_buddyBean> noRemovals;
    auto rows =
        std::make_shared<buddyRows>(m_cache->takeBuddys(noRemovals, m_added, m_changed));
    m_at.clear();
    settle();
    if (m_added.capacity() == 0) m_added.reserve(kContactsPerCommit);
    auto posted = std::make_unique<storeSequence::batch>(m_cache->storeSeq());
    if (m_cache->postBuddys(*posted, rows)) {
      posted->close();
      m_posted = std::move(posted);
      m_postedRows = std::move(rows);
    } else if (!m_cache->writeBuddys(*rows)) {
      m_unstored = true;
    }
  }

  // Some rows written so far are not in the file.
  bool unstored() {
    settle();
    return m_unstored;
  }

 private:
  struct slot {
    bool added;
    size_t index;
  };

  // The posted group's outcome; its lists' room is taken back for the
  // next group (a group's memory is taken once, not contact by contact).
  void settle() {
    if (!m_posted) return;
    if (!m_posted->finish() && !m_cache->writeBuddys(*m_postedRows)) m_unstored = true;
    m_posted.reset();
    reuse(m_added, m_postedRows->added);
    reuse(m_changed, m_postedRows->changed);
    m_postedRows.reset();
  }
  static void reuse(std::vector<st_buddyBean>& into, std::vector<st_buddyBean>& done) {
    if (!into.empty() || into.capacity() >= done.capacity()) return;
    done.clear();
    into.swap(done);
  }

  void hold(std::vector<st_buddyBean>& list, bool added, st_buddyBean b) {
    m_at[b.info.userid] = slot{added, list.size()};
    list.push_back(std::move(b));
  }

  bool replace(st_buddyBean& b) {
    auto it = m_at.find(b.info.userid);
    if (it == m_at.end()) return false;
    st_buddyBean& was = (it->second.added ? m_added : m_changed)[it->second.index];
    b.isstar |= was.isstar & kHiddenBit;
    was = std::move(b);
    return true;
  }

  cacheMgr* m_cache;
  bool m_unstored = false;
  std::vector<st_buddyBean> m_added;
  std::vector<st_buddyBean> m_changed;
  std::unordered_map<int64, slot> m_at;
  std::unique_ptr<storeSequence::batch> m_posted;
  std::shared_ptr<buddyRows> m_postedRows;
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
  const bool opened = _cache->readStore(eTimestamp, 0, [&](DataStore& store) {
    return store.request(eGetDatas, &named, &type);
  }) != cacheMgr::storeRead::noStore;
  std::map<int, int64> stored = storedPages(named);

  std::vector<int64> pages;
  std::vector<st_dbTimestampBean> inserts;
  std::vector<st_dbTimestampBean> updates;
  for (int i : pageStampDiff(stored, stamps).changed) {
    st_dbTimestampBean row;
    row.type = STAMP_TYPE_BUDDY;
    row.stampName = pageStampName(static_cast<size_t>(i) + 1);
    row.timestamp = stamps[static_cast<size_t>(i)];
    (stored.count(i) != 0 ? updates : inserts).push_back(row);
    pages.push_back(i + 1);
  }
  if (getBuddysfromNet(pages, static_cast<int>(stamps.size())) != 0) {
    featureLog(_logic, enlog_warn, LogTagBuddy, "updateBuddys from net error!");
  } else if (opened && (!inserts.empty() || !updates.empty())) {
    // The pages' stamps follow the rows stored before them.
    _cache->postToStore(eTimestamp, 0, [inserts, updates](DataStore& store) mutable {
      if (!inserts.empty()) store.request(eInsertDatas, &inserts, nullptr);
      if (!updates.empty()) store.request(eUpdateDatas, &updates, nullptr);
      return true;
    });
  }
  featureLog(_logic, enlog_trace, LogTagBuddy, "exit updateBuddys!");
}

int buddyLogic::getBuddysfromNet(const std::vector<int64>& pages, int pageCount) {
  if (pages.empty()) return 0;
  if (_logic == nullptr) return -1;
  const size_t listPages = static_cast<size_t>(std::max(pageCount, 0));
  if (!pagesFit(pages, listPages)) return -1;
  std::vector<std::vector<st_buddyBean>> cached(listPages);
  _cache->getOrderedBuddys(cached);
  // The bound counts the contacts the server lists: the cached contacts of
  // the listed pages not fetched, and each contact of a fetched page once
  // (not again when it moved there from a page not fetched). Departures are
  // never counted, so a list that turned over converges.
  const std::set<int64> fetched(pages.begin(), pages.end());
  // The id sets take their room once, for as many contacts as the bound lets
  // a list have.
  std::unordered_set<int64> counted;
  counted.reserve(syncBounds::kMaxContacts);
  for (size_t k = 0; k < listPages && k < cached.size(); ++k) {
    if (fetched.count(static_cast<int64>(k) + 1) != 0) continue;
    for (const st_buddyBean& b : cached[k]) counted.insert(b.info.userid);
  }
  int language = getLogicMgr(_logic)->getLanguage();
  const std::vector<st_buddyBean> none;
  // Removals wait for the last page: a buddy missing from its old page may
  // be listed on a later one.
  std::vector<st_buddyBean> removed;
  std::unordered_set<int64> listed;
  listed.reserve(syncBounds::kMaxContacts);
  // A failed or refused page leaves the pages before it stored.
  pendingPages pending(_cache);
  // One wire page at a time: each page is decoded into the room the page
  // before it left.
  std::vector<svc::TinyUserBean> room;
  for (int64 page : pages) {
    ap::GetBuddyResult result;
    result.tub.swap(room);
    if (!fetchBuddyPage(_logic, page, result)) {
      pending.store();
      return -1;
    }
    for (const svc::TinyUserBean& t : result.tub) counted.insert(t.userID);
    if (counted.size() > syncBounds::kMaxContacts) {
      featureLog(_logic, enlog_warn, LogTagBuddy,
                 "buddy page %lld refused: the list would pass %zu contacts",
                 static_cast<long long>(page), syncBounds::kMaxContacts);
      tellRefused(_logic);
      pending.store();
      return -1;
    }
    std::sort(result.tub.begin(), result.tub.end(), cmpBuddyById);
    size_t index = static_cast<size_t>(page - 1);
    const std::vector<st_buddyBean>& local = index < cached.size() ? cached[index] : none;
    mergeWalk(
        local, result.tub, [](const st_buddyBean& b) { return b.info.userid; },
        [](const svc::TinyUserBean& t) { return t.userID; },
        [&](const st_buddyBean& kept, const svc::TinyUserBean& t) {
          if (cmpBuddy(kept, t)) return;
          st_buddyBean b = __set_st_buddyBean(t, language);
          b.isstar |= kept.isstar & kHiddenBit;
          pending.change(std::move(b));
        },
        [&](const st_buddyBean& kept) { removed.push_back(kept); },
        [&](const svc::TinyUserBean& t) {
          listed.insert(t.userID);
          pending.list(__set_st_buddyBean(t, language));
        });
    result.tub.clear();
    room.swap(result.tub);
    if (pending.size() >= kContactsPerCommit) pending.store();
  }
  pending.store();
  std::map<int64, st_buddyBean> gone;
  for (const st_buddyBean& b : removed)
    if (listed.count(b.info.userid) == 0) gone[b.info.userid] = b;
  // A contact missing from the fetched pages may be on another one: a page
  // whose stamp did not change, or one the list grew into after the
  // stamps were read. Only a contact the server's whole list lacks goes,
  // with its conversation.
  if (!gone.empty()) {
    std::vector<st_buddyBean> found;
    const bool sought = seekOtherPages(fetched, listPages, language, gone, found);
    for (st_buddyBean& b : found) pending.list(std::move(b));
    pending.store();
    if (!sought) return -1;
  }
  // The stamps say the pages are stored: only when the file holds them.
  if (pending.unstored()) {
    featureLog(_logic, enlog_warn, LogTagBuddy,
               "buddy rows not stored: the pages stay unstamped");
    return -1;
  }
  for (const auto& g : gone) _cache->delBuddy_Box(g.first);
  std::vector<st_buddyBean> removals;
  for (const auto& g : gone) removals.push_back(g.second);
  std::vector<st_buddyBean> noChanges;
  return _cache->setBuddys(removals, noChanges, noChanges) ? 0 : -1;
}

bool buddyLogic::seekOtherPages(const std::set<int64>& fetched, size_t listPages, int language,
                                std::map<int64, st_buddyBean>& gone,
                                std::vector<st_buddyBean>& found) {
  // The pages not fetched yet, then those past the list up to the first
  // empty one.
  for (int64 page = 1; !gone.empty() && static_cast<size_t>(page) <= syncBounds::kMaxPages;
       ++page) {
    if (fetched.count(page) != 0) continue;
    ap::GetBuddyResult result;
    if (!fetchBuddyPage(_logic, page, result)) return false;
    if (static_cast<size_t>(page) > listPages && result.tub.empty()) break;
    for (const svc::TinyUserBean& t : result.tub) {
      auto it = gone.find(t.userID);
      if (it == gone.end()) continue;
      gone.erase(it);
      found.push_back(__set_st_buddyBean(t, language));
    }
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

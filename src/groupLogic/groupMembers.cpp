// groupLogic: a group's members in step with the server's member pages,
// and the stored member list for the host.
//
// The server counts member pages from 1; the stored page stamps are indexed
// from 0 (stamp page i is server page i + 1) and member rows carry the
// server page. A page is fetched when its stamp is missing or differs
// (matched by page number); each fetched page is merged with the stored
// members of that page in one ordered walk and stored while the next page
// is on the wire (the calls stay one at a time);
// members gone from the fetched pages are removed once every page arrived.
// A member list is bounded in pages and members (syncBounds); the member
// bound counts the server's list, so a list that turned over converges.
// A refused list is told to the host as event 65 with err_sdk_syncBound.
#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>

#include "ap_types.h"
#include "cacheMgr/cacheMgr.h"
#include "cmd/cmdTable.h"
#include "cmd/recMember.h"
#include "cmd/serverParams.h"
#include "common/orderedFollowUp.h"
#include "common/tools.h"
#include "core/errCode.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/DbTranscationHelper.h"
#include "groupLogic/groupLogic.h"
#include "groupLogic/groupShared.h"
#include "logic/featureFrame.h"
#include "logic/syncBounds.h"
#include "logic/syncWalk.h"
#include "net/netCmd.h"

namespace imsdk {

namespace {

namespace ap = com::yox::im::ap;
namespace svc = com::yox::im::service;

// memberType of an application member.
const int8 kAppMemberType = static_cast<int8>(0xF0);

st_dbGroupMemberBean memberRow(const svc::TinyGroupMemberInfo& m, const svc::SmallUserBean& u,
                               int64 groupID, int32 page) {
  st_dbGroupMemberBean row;
  row.groupID = groupID;
  row.page = page;
  row.memberID = m.userID;
  row.memberName = u.name;
  row.memberIcon = u.portraitURL;
  row.memberType = m.userType;
  row.sex = u.sex;
  row.memberRemark = m.userName;
  row.memberPinyin = tools::getPinYin(row.memberName.c_str());
  if (!row.memberRemark.empty())
    row.memberRemarkPinyin = tools::getPinYin(row.memberRemark.c_str());
  return row;
}

st_dbGroupMemberBean memberRow(const svc::TinyGroupMemberInfo& m,
                               const svc::SmallEntAppInfo& a, int64 groupID, int32 page) {
  st_dbGroupMemberBean row;
  row.groupID = groupID;
  row.page = page;
  row.memberID = m.userID;
  row.memberName = a.appName;
  row.memberIcon = a.appIcon;
  row.memberType = kAppMemberType;
  row.sex = 0;
  row.memberRemark = m.userName.empty() ? a.appName : m.userName;
  return row;
}

// One server page with its users and applications by id.
class memberPage {
 public:
  memberPage(const ap::GroupMembersResult& answer, int64 groupID, int32 page)
      : m_answer(answer), m_groupID(groupID), m_page(page) {
    for (size_t i = 0; i < answer.users.size(); ++i) m_users[answer.users[i].userID] = i;
    for (size_t i = 0; i < answer.apps.size(); ++i) m_apps[answer.apps[i].appID] = i;
  }
  // The server page (from 1).
  int32 page() const { return m_page; }
  // The row of a member entry: among the users first, then the
  // applications; false when it is in neither.
  bool build(const svc::TinyGroupMemberInfo& m, st_dbGroupMemberBean& row) const {
    auto u = m_users.find(m.userID);
    if (u != m_users.end()) {
      row = memberRow(m, m_answer.users[u->second], m_groupID, m_page);
      return true;
    }
    auto a = m_apps.find(m.userID);
    if (a != m_apps.end()) {
      row = memberRow(m, m_answer.apps[a->second], m_groupID, m_page);
      return true;
    }
    return false;
  }

 private:
  const ap::GroupMembersResult& m_answer;
  int64 m_groupID;
  int32 m_page;
  std::unordered_map<int64, size_t> m_users;
  std::unordered_map<int64, size_t> m_apps;
};

// The stored rows of one server page, by ascending member id.
std::vector<st_dbGroupMemberBean> getPageGMs(int32 page,
                                             const std::vector<st_dbGroupMemberBean>& all) {
  std::vector<st_dbGroupMemberBean> out;
  for (const st_dbGroupMemberBean& m : all)
    if (m.page == page) out.push_back(m);
  std::sort(out.begin(), out.end(),
            [](const st_dbGroupMemberBean& a, const st_dbGroupMemberBean& b) {
              return a.memberID < b.memberID;
            });
  return out;
}

st_tinyGroupMemberBean hostMember(const st_dbGroupMemberBean& row) {
  st_tinyGroupMemberBean m;
  bool remark = !row.memberRemark.empty();
  m.userid = row.memberID;
  m.userType = row.memberType;
  m.sex = static_cast<int8>(row.sex);
  m.memberName = remark ? row.memberRemark : row.memberName;
  m.pinyin = remark ? row.memberRemarkPinyin : row.memberPinyin;
  m.avatar = tools::getNameByUrl(row.memberIcon);
  return m;
}

// Tells the host that the group's member list passed a bound: event 65
// with the group and err_sdk_syncBound, no members.
void tellRefused(IlogicMgr* logic, int64 groupID) {
  auto* event = takeEvent<resp_getGroupMemList>(logic, logic_cmd_getGroupMemList);
  if (event == nullptr) return;
  event->groupID = groupID;
  setRespCode(event, err_sdk_syncBound);
  postEvent(logic, logic_cmd_getGroupMemList, event, false);
}

// A member list of listPages pages is within the bounds and its stored
// pages (server page = stored page + 1) fit the wire; logs the refusal
// and tells the host otherwise.
bool pagesFit(IlogicMgr* logic, int64 groupID, size_t listPages,
              const std::vector<int>& pages) {
  if (listPages > syncBounds::kMaxPages) {
    featureLog(logic, enlog_warn, LogTagGroup,
               "group %lld member list of %zu pages refused: at most %zu pages",
               static_cast<long long>(groupID), listPages, syncBounds::kMaxPages);
    tellRefused(logic, groupID);
    return false;
  }
  for (int page : pages) {
    if (syncBounds::pageFits(int64{page} + 1)) continue;
    featureLog(logic, enlog_warn, LogTagGroup,
               "group %lld member page %lld refused: no such page",
               static_cast<long long>(groupID), static_cast<long long>(int64{page} + 1));
    tellRefused(logic, groupID);
    return false;
  }
  return true;
}

// A member page's refusal is counted, not logged.
const remoteOp kMembers{net_cmd_getGroupMembers, LogTagGroup, "net_cmd_getGroupMembers error!",
                        ""};
const remoteOp kPages{net_cmd_getGroupPages, LogTagGroup, "net_cmd_getGroupPages error!", ""};

// One server page of the group's members (counted from 1).
remoteOutcome fetchMemberPage(IlogicMgr* logic, int64 groupID, int32 page,
                              ap::GroupMembersResult& answer) {
  st_getGroupMembers param;
  param.groupID = groupID;
  param.page = static_cast<int16>(page);
  return runRemote(logic, kMembers, param, answer, nullptr);
}

// The walk of one member list over its fetched pages: the stored members,
// the members the server lists (what the bound counts), and the ids placed
// on a fetched page or gone from one so far.
//
// The bound counts the stored members of the listed pages not fetched, and
// each member placed on a fetched page (once, and not again when it moved
// there from a page not fetched). Departures are never counted, so a list
// that turned over converges.
class memberWalk {
 public:
  memberWalk(std::vector<st_dbGroupMemberBean> stored, const std::vector<int>& pages,
             size_t listPages)
      : m_stored(std::move(stored)),
        m_fetched(pages.begin(), pages.end()),
        m_listPages(listPages) {
    for (const st_dbGroupMemberBean& m : m_stored) {
      m_storedById[m.memberID] = &m;
      if (keptUnfetched(m)) ++m_held;
    }
  }
  memberWalk(const memberWalk&) = delete;
  memberWalk& operator=(const memberWalk&) = delete;

  // Merges a fetched page with the stored members of that page: a member
  // on both sides is changed when its row differs, one the page lists anew
  // is added (or, stored on another page, moved here and changed), one the
  // page no longer lists may be gone.
  void merge(const memberPage& reply, std::vector<svc::TinyGroupMemberInfo> server,
             std::vector<st_dbGroupMemberBean>& added,
             std::vector<st_dbGroupMemberBean>& changed) {
    std::sort(server.begin(), server.end(),
              [](const svc::TinyGroupMemberInfo& a, const svc::TinyGroupMemberInfo& b) {
                return a.userID < b.userID;
              });
    mergeWalk(
        getPageGMs(reply.page(), m_stored), server,
        [](const st_dbGroupMemberBean& m) { return m.memberID; },
        [](const svc::TinyGroupMemberInfo& m) { return m.userID; },
        [&](const st_dbGroupMemberBean& local, const svc::TinyGroupMemberInfo& m) {
          st_dbGroupMemberBean row;
          if (!place(reply, m, row)) return;
          row._id = local._id;
          if (!row.isSame(local)) changed.push_back(row);
        },
        [&](const st_dbGroupMemberBean& local) { m_gone.push_back(local.memberID); },
        [&](const svc::TinyGroupMemberInfo& m) { arrive(reply, m, added, changed); });
  }

  // The members the server lists have passed the bound.
  bool overBound() const { return m_held > syncBounds::kMaxGroupMembers; }

  // The stored members that left a fetched page and were placed on none.
  void removed(std::vector<int64>& out) const {
    for (int64 id : m_gone)
      if (m_placed.count(id) == 0) out.push_back(id);
  }

 private:
  // A stored member of a listed page that is not fetched: the server still
  // lists it there.
  bool keptUnfetched(const st_dbGroupMemberBean& m) const {
    int64 stampPage = int64{m.page} - 1;
    return stampPage >= 0 && static_cast<uint64_t>(stampPage) < m_listPages &&
           m_fetched.count(static_cast<int>(stampPage)) == 0;
  }

  // The row of a server entry placed on this page in this walk; false when
  // it was placed already (on whichever page came first) or the page does
  // not describe it.
  bool place(const memberPage& reply, const svc::TinyGroupMemberInfo& m,
             st_dbGroupMemberBean& row) {
    if (m_placed.count(m.userID) != 0 || !reply.build(m, row)) return false;
    m_placed.insert(m.userID);
    auto old = m_storedById.find(m.userID);
    if (old == m_storedById.end() || !keptUnfetched(*old->second)) ++m_held;
    return true;
  }

  // A server entry new to this page: a member stored on another page moved
  // here (its row is rewritten), any other is added.
  void arrive(const memberPage& reply, const svc::TinyGroupMemberInfo& m,
              std::vector<st_dbGroupMemberBean>& added,
              std::vector<st_dbGroupMemberBean>& changed) {
    st_dbGroupMemberBean row;
    if (!place(reply, m, row)) return;
    auto old = m_storedById.find(m.userID);
    if (old == m_storedById.end()) {
      added.push_back(row);
    } else {
      row._id = old->second->_id;
      changed.push_back(row);
    }
  }

  const std::vector<st_dbGroupMemberBean> m_stored;
  const std::set<int> m_fetched;
  const size_t m_listPages;
  std::map<int64, const st_dbGroupMemberBean*> m_storedById;
  size_t m_held = 0;
  // Ids placed on a fetched page in this walk: not removed by the walk of
  // their old page, whichever page is handled first.
  std::set<int64> m_placed;
  std::vector<int64> m_gone;
};

// What a member refresh stored: the pages the server refused (failed) or
// whose rows the file did not take (unstored), whether the removals were
// stored, and the rows added and changed.
struct memberPagesStored {
  std::vector<int> failed;
  std::vector<int> unstored;
  bool removalsStored = true;
  size_t added = 0;
  size_t changed = 0;

  // The file holds every row the refresh wrote.
  bool whole() const { return unstored.empty() && removalsStored; }

  // The stamps the file may have now: the server's for a page the file
  // holds whole, the one it had (none when it had none) for the others,
  // so that the next refresh fetches them again. The removals span the
  // fetched pages: while they are not stored no fetched page is stamped
  // and the pages past the list keep their stamps.
  std::vector<st_dbGroupTmstamp> stamps(int64 groupID, const std::vector<int64>& server,
                                        const std::map<int, int64>& stored,
                                        const pageStampChanges& diff) const {
    auto listed = [](const std::vector<int>& pages, int page) {
      return std::find(pages.begin(), pages.end(), page) != pages.end();
    };
    std::vector<st_dbGroupTmstamp> out;
    for (size_t i = 0; i < server.size(); ++i) {
      const int page = static_cast<int>(i);
      int64 stamp = server[i];
      if (listed(failed, page) || listed(unstored, page) ||
          (!removalsStored && listed(diff.changed, page))) {
        auto old = stored.find(page);
        if (old == stored.end()) continue;
        stamp = old->second;
      }
      out.push_back(st_dbGroupTmstamp{groupID, page, stamp});
    }
    if (!removalsStored)
      for (int page : diff.removed)
        out.push_back(st_dbGroupTmstamp{groupID, page, stored.at(page)});
    return out;
  }
};

}  // namespace

bool groupLogic::updateGrpMemFromNet(const std::vector<int>& pages, int64 groupID,
                                     std::vector<st_dbGroupMemberBean>& added,
                                     std::vector<st_dbGroupMemberBean>& changed,
                                     std::vector<int64>& removed,
                                     std::vector<int>* failedPages) {
  auto collect = [&](int, std::vector<st_dbGroupMemberBean>& pageAdded,
                     std::vector<st_dbGroupMemberBean>& pageChanged) {
    added.insert(added.end(), pageAdded.begin(), pageAdded.end());
    changed.insert(changed.end(), pageChanged.begin(), pageChanged.end());
  };
  // Without the server's page count every stored page counts as listed.
  return walkMemberPages(pages, std::numeric_limits<size_t>::max(), groupID, collect, removed,
                         failedPages);
}

bool groupLogic::walkMemberPages(const std::vector<int>& pages, size_t listPages,
                                 int64 groupID, const memberPageSink& sink,
                                 std::vector<int64>& removed, std::vector<int>* failedPages) {
  if (!pagesFit(_plogic, groupID, pages.size(), pages)) return false;
  std::vector<st_dbGroupMemberBean> stored;
  withStore(eGroupMember, groupID,
            [&](DataStore& s) { return s.request(eGetAllDatas, &stored, nullptr); });
  memberWalk walk(std::move(stored), pages, listPages);
  // The walk (placement, the bound) stays on this thread, so that a list
  // past the bound is refused before the next call; each page's rows go to
  // the sink on the follow-up thread, in page order, while the next page
  // is on the wire. Every page handed over is done when this returns.
  orderedFollowUp followUp;
  for (int stampPage : pages) {
    ap::GroupMembersResult answer;
    remoteOutcome call = fetchMemberPage(_plogic, groupID, stampPage + 1, answer);
    if (!call.done) return false;
    if (!call) {
      if (failedPages != nullptr) failedPages->push_back(stampPage);
      continue;
    }
    std::vector<st_dbGroupMemberBean> added;
    std::vector<st_dbGroupMemberBean> changed;
    walk.merge(memberPage(answer, groupID, stampPage + 1), answer.members, added, changed);
    if (walk.overBound()) {
      featureLog(_plogic, enlog_warn, LogTagGroup,
                 "group %lld member page %d refused: the group would pass %zu members",
                 static_cast<long long>(groupID), stampPage + 1, syncBounds::kMaxGroupMembers);
      // The pages before are stored before the refusal is told.
      followUp.wait();
      tellRefused(_plogic, groupID);
      return false;
    }
    followUp.hand(
        [&sink, stampPage, added = std::move(added), changed = std::move(changed)]() mutable {
          sink(stampPage, added, changed);
        });
  }
  followUp.wait();
  walk.removed(removed);
  return true;
}

bool groupLogic::getGroupMemListFromNet(int64 groupID) {
  // Every refresh of the group's members counts as a retry of a member list
  // the file refused: it ends the retries when it committed the pages and
  // nothing was refused in it.
  const unsigned run = cache()->listRunBegins(listRepair::members, groupID);
  const bool refreshed = refreshMembers(groupID);
  cache()->listRunEnded(listRepair::members, groupID, run, refreshed);
  return refreshed;
}

bool groupLogic::refreshMembers(int64 groupID) {
  st_getGroupPages param;
  param.groupID = groupID;
  ap::CommonListResult answer;
  // A refused call names no stamps: it brings nothing up to date.
  if (!runRemote(_plogic, kPages, param, answer, nullptr)) return false;
  if (!pagesFit(_plogic, groupID, answer.list_i64.size(), {})) return false;
  std::vector<st_dbGroupTmstamp> cached;
  cache()->getGMTs(groupID, cached);
  std::map<int, int64> stored;
  for (const st_dbGroupTmstamp& t : cached) stored[t.page] = t.timestamp;
  pageStampChanges diff = pageStampDiff(stored, answer.list_i64);
  if (diff.changed.empty()) {
    featureLog(_plogic, enlog_trace, LogTagGroup, "没有需要更新的页!");
    return true;
  }
  featureLog(_plogic, enlog_trace, LogTagGroup, "需要更新的页 = %d!",
             static_cast<int>(diff.changed.size()));
  memberPagesStored pages;
  auto storePage = [&](int stampPage, std::vector<st_dbGroupMemberBean>& added,
                       std::vector<st_dbGroupMemberBean>& changed) {
    const bool stored = withStore(eGroupMember, groupID, [&](DataStore& s) {
      return (added.empty() || s.request(eInsertDatas, &added, nullptr)) &&
             (changed.empty() || s.request(eUpdateDatas, &changed, nullptr));
    });
    if (!stored) pages.unstored.push_back(stampPage);
    for (const std::vector<st_dbGroupMemberBean>* rows : {&added, &changed})
      for (const st_dbGroupMemberBean& m : *rows)
        groupShared::checkMemberImage(_plogic, groupID, m.memberID, m.memberIcon);
    pages.added += added.size();
    pages.changed += changed.size();
  };
  std::vector<int64> removed;
  if (!walkMemberPages(diff.changed, answer.list_i64.size(), groupID, storePage, removed,
                       &pages.failed))
    return false;
  featureLog(_plogic, enlog_trace, LogTagGroup, "new = %d, update = %d , del = %d",
             static_cast<int>(pages.added), static_cast<int>(pages.changed),
             static_cast<int>(removed.size()));
  pages.removalsStored = removeMembers(groupID, removed, diff.removed);
  const bool stamped =
      cache()->setGMTs(groupID, pages.stamps(groupID, answer.list_i64, stored, diff));
  if (pages.whole() && stamped) return true;
  cache()->listRefused(listRepair::members, groupID);
  return false;
}

bool groupLogic::removeMembers(int64 groupID, std::vector<int64>& ids,
                               const std::vector<int>& removedPages) {
  if (ids.empty() && removedPages.empty()) return true;
  return withStore(eGroupMember, groupID, [&](DataStore& s) {
    // One statement per chunk of ids, in one transaction with the pages
    // removed: a turnover of hundreds of members is not hundreds of
    // commits, and the file takes all of it or nothing.
    DbTranscationHelper all(cache()->getGMBDbUtils(), DbTranscationHelper::rollbackOnExit);
    if (!ids.empty() && !s.delDatas(eKeyUserId, ids)) return false;
    for (int page : removedPages)
      if (!s.delData(ekeyPage, static_cast<int64>(page + 1))) return false;
    return all.commit();
  });
}

int groupLogic::get_GroupMemList(int64 groupID, void* response) {
  auto* resp = static_cast<resp_getGroupMemList*>(response);
  std::vector<st_dbGroupMemberBean> rows;
  withStore(eGroupMember, groupID,
            [&](DataStore& s) { return s.request(eGetAllDatas, &rows, nullptr); });
  for (const st_dbGroupMemberBean& row : rows) resp->_vt.push_back(hostMember(row));
  setRespCode(resp, 0);
  resp->groupID = groupID;
  return 1;
}

}  // namespace imsdk

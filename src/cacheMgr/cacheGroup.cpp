// cacheMgr: the group cache with its member-fetch flags, and the member-page
// timestamps, written through to their stores.
#include <algorithm>
#include <cstdio>
#include <tuple>

#include "cacheMgr/cacheMgr.h"
#include "cmd/cmdTable.h"
#include "cmd/groupWord.h"
#include "cmd/recGroup.h"
#include "common/objectId.h"
#include "common/tools.h"
#include "core/CLockHelper.h"
#include "core/IClient.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/DbTranscationHelper.h"

namespace imsdk {

namespace {

// Bits of st_dbGroupBean::level: outer group, and the local state that a
// server refresh keeps: the pin, and the hidden mark, which only the
// hidden-account map sets and clears (a fetched group never carries it).
const int32 kOuterGroup = static_cast<int32>(groupWord::kOuter.mask());
const int32 kHiddenGroup = static_cast<int32>(groupWord::kHidden.mask());
const int32 kLocalLevelBits = static_cast<int32>(groupWord::kPinned.mask()) | kHiddenGroup;
const int8 kOperGroupRemoved = 32;  // resp_groupNotify::operType

auto fields(const st_dbGroupBean& g)
    -> decltype(std::tie(g.groupID, g.brief, g.groupType, g.serverInfo, g.groupName, g.pingyin,
                         g.groupIcon, g.groupBulletin, g.level, g.createrID, g.createTime,
                         g.memberNum, g.relatedGroupID, g.relatedEnterpriseID, g.msgSet,
                         g.receiveTimePeriod, g.extends, g.chatImage, g.privateMsgPwd)) {
  return std::tie(g.groupID, g.brief, g.groupType, g.serverInfo, g.groupName, g.pingyin,
                  g.groupIcon, g.groupBulletin, g.level, g.createrID, g.createTime,
                  g.memberNum, g.relatedGroupID, g.relatedEnterpriseID, g.msgSet,
                  g.receiveTimePeriod, g.extends, g.chatImage, g.privateMsgPwd);
}

bool sameGroup(const st_dbGroupBean& a, const st_dbGroupBean& b) {
  return fields(a) == fields(b);
}

std::vector<st_dbGroupBean>::iterator findGroup(std::vector<st_dbGroupBean>& v, int64 id) {
  return std::find_if(v.begin(), v.end(),
                      [id](const st_dbGroupBean& g) { return g.groupID == id; });
}

}  // namespace

bool cacheMgr::initGroup() {
  std::vector<st_dbGroupBean> rows;
  const storeRead read = readStore(
      eGroup, 0, [&](DataStore& s) { return s.request(eGetAllDatas, &rows, nullptr); });
  if (read == storeRead::noStore) {
    log(enlog_err, "group", "group_db.initialize() 打开失败");
    return false;
  }
  if (read == storeRead::failed) {
    log(enlog_err, "group", "group_db.getDbAllGroups失败");
    return false;
  }
  CLockHelper guard(&m_groupLocker, true);
  m_vtGroup.swap(rows);
  for (const st_dbGroupBean& g : m_vtGroup) m_groupMemrefrushFlagMap[g.groupID] = 0;
  return true;
}

st_dbGroupBean cacheMgr::getGroup(int64 groupID) {
  CLockHelper guard(&m_groupLocker, true);
  auto it = findGroup(m_vtGroup, groupID);
  return it == m_vtGroup.end() ? st_dbGroupBean() : *it;
}

st_dbGroupBean cacheMgr::groupForChange(int64 groupID) {
  const bool outer = GetObjectEntID(groupID) != GetObjectEntID(getMyselfID());
  CLockHelper guard(&m_groupLocker, true);
  auto it = findGroup(m_vtGroup, groupID);
  if (it != m_vtGroup.end()) return *it;
  st_dbGroupBean row;
  if (m_hiddenGroups.count(groupID) != 0) row.level |= kHiddenGroup;
  // A group of another enterprise is an outer group, or the next fetch of
  // the own list would remove it with its members and messages.
  if (outer) row.level |= kOuterGroup;
  return row;
}

std::vector<st_dbGroupBean> cacheMgr::getGroups() {
  CLockHelper guard(&m_groupLocker, true);
  return m_vtGroup;
}

void cacheMgr::getGroupIDs(std::vector<int64>& ids) {
  CLockHelper guard(&m_groupLocker, true);
  for (const st_dbGroupBean& g : m_vtGroup) ids.push_back(g.groupID);
}

bool cacheMgr::setGroup(const st_dbGroupBean& group) {
  std::vector<st_dbGroupBean> rows(1, group);
  st_dbGroupBean& row = rows.front();
  {
    CLockHelper guard(&m_groupLocker, true);
    auto it = findGroup(m_vtGroup, row.groupID);
    if (it == m_vtGroup.end()) {
      if (m_hiddenGroups.count(row.groupID) != 0) row.level |= kHiddenGroup;
    } else if (sameGroup(*it, row)) {
      return true;
    }
  }
  const bool stored = onStores([&] {
    DataStore* s = store(eGroup);
    return s != nullptr && s->request(eSetDatas, &rows, nullptr);
  });
  if (stored) keepGroups(rows);
  return stored;
}

void cacheMgr::keepGroups(const std::vector<st_dbGroupBean>& rows) {
  CLockHelper guard(&m_groupLocker, true);
  for (const st_dbGroupBean& g : rows) {
    auto it = findGroup(m_vtGroup, g.groupID);
    if (it == m_vtGroup.end()) {
      m_vtGroup.push_back(g);
    } else {
      *it = g;
    }
  }
}

cacheMgr::groupListChanges cacheMgr::groupListDiff(std::vector<st_dbGroupBean>& groups,
                                                   bool outer) {
  groupListChanges out;
  CLockHelper guard(&m_groupLocker, true);
  for (st_dbGroupBean& g : groups) {
    auto it = findGroup(m_vtGroup, g.groupID);
    if (it != m_vtGroup.end()) {
      if (sameGroup(*it, g) && !it->pingyin.empty()) continue;
      g.pingyin = tools::getPinYin(g.groupName.c_str());
      g.level |= it->level & kLocalLevelBits;
      // A group of the outer list stays marked outer, or the next inner
      // refresh would remove it with its messages.
      if (outer) g.level |= kOuterGroup;
      out.updated.push_back(g);
    } else {
      g.pingyin = tools::getPinYin(g.groupName.c_str());
      if (outer) g.level |= kOuterGroup;
      if (m_hiddenGroups.count(g.groupID) != 0) g.level |= kHiddenGroup;
      out.inserted.push_back(g);
    }
  }
  for (const st_dbGroupBean& c : m_vtGroup) {
    if (((c.level & kOuterGroup) != 0) != outer) continue;
    bool listed = std::any_of(groups.begin(), groups.end(), [&c](const st_dbGroupBean& g) {
      return g.groupID == c.groupID;
    });
    if (!listed) out.removed.push_back(c.groupID);
  }
  return out;
}

bool cacheMgr::setGroups(std::vector<st_dbGroupBean>& groups, STAMP_TYPE type,
                         const std::vector<st_dbTimestampBean>& stamps) {
  groupListChanges list = groupListDiff(groups, type == STAMP_TYPE_OUTGROUP);
  // The stamps say the list is stored: with removals to come they wait
  // for them, or a crash between would leave the removed groups for good.
  const bool stampWithRows = list.removed.empty();
  const bool rowsStored = onStores([&] {
    DbTranscationHelper rows(stampWithRows && !stamps.empty() ? getDbUtils() : nullptr,
                             DbTranscationHelper::commitOnExit);
    DataStore* s = store(eGroup);
    if (s == nullptr) return false;
    bool ok = true;
    if (!list.updated.empty()) ok = s->request(eUpdateDatas, &list.updated, nullptr) && ok;
    if (!list.inserted.empty()) ok = s->request(eInsertDatas, &list.inserted, nullptr) && ok;
    // The stamps only with every row written; a failed write takes back
    // what the transaction holds.
    if (!ok) {
      rows.rollback();
      return false;
    }
    if (stampWithRows) writeStamps(stamps);
    return rows.commit();
  });
  // The list in memory is the file's: a refused write leaves it as it
  // was, so that the next refresh finds the same changes to store.
  if (rowsStored) {
    keepGroups(list.updated);
    keepGroups(list.inserted);
  }
  bool removed = true;
  for (int64 id : list.removed) {
    if (!delGroup_Box(id)) {
      removed = false;
      continue;
    }
    resp_groupNotify* rec =
        static_cast<resp_groupNotify*>(m_client->getCmdData(logic_cmd_groupRefresh, false));
    if (rec == nullptr) continue;
    rec->operType = kOperGroupRemoved;
    rec->group.info.groupID = id;
    post(logic_cmd_groupRefresh, rec, to_callback);
  }
  if (!rowsStored || !removed) {
    listRefused(listRepair::groupList);
    return false;
  }
  if (!stampWithRows) {
    postStores([this, stamps] {
      writeStamps(stamps);
      return true;
    });
  }
  return true;
}

bool cacheMgr::setInnerGroups(std::vector<st_dbGroupBean>& groups, int64 ts) {
  return setGroups(groups, STAMP_TYPE_GROUP, {stampRow(STAMP_TYPE_GROUP, "<<group>>", ts)});
}

bool cacheMgr::setOuterGroups(std::vector<st_dbGroupBean>& groups,
                              std::map<int64, int64>& ts) {
  std::vector<st_dbTimestampBean> stamps;
  for (const auto& e : ts)
    stamps.push_back(stampRow(STAMP_TYPE_OUTGROUP, std::to_string(e.first), e.second));
  const bool stored = setGroups(groups, STAMP_TYPE_OUTGROUP, stamps);
  // The stamps of groups the server no longer lists go after the groups:
  // the next refresh finds the list up to date.
  if (!stored) return false;
  return withStore(eTimestamp, 0, [&](DataStore& s) {
    std::map<std::string, int64> held;
    int type = STAMP_TYPE_OUTGROUP;
    s.request(eGetDatas, &held, &type);
    std::vector<std::string> gone;
    for (const auto& e : held) {
      const bool listed =
          std::any_of(stamps.begin(), stamps.end(),
                      [&e](const st_dbTimestampBean& t) { return t.stampName == e.first; });
      if (!listed) gone.push_back(e.first);
    }
    return gone.empty() || s.delDatas(eKeyMainName, gone);
  });
}

bool cacheMgr::delGroup_Box(int64 groupID) {
  // The marks and the recent contact first, then the member stamps, the
  // members and the conversation, the group's row last: a group the file
  // still holds is removed again by the next step that finds it gone, and
  // neither a mark nor a member stamp outlives the rows it vouches for.
  bool contactGone = false;
  bool stampsGone = false;
  const bool stored = onStores([&] {
    contactGone = dropReContact(groupID);
    DataStore* stamps = store(eGroupMemTsp);
    stampsGone = contactGone && stamps != nullptr && stamps->delData(eKeyGroupId, groupID);
    if (!stampsGone) return false;
    DataStore* members = store(eGroupMember, groupID);
    DataStore* messages = store(eMessage, groupID);
    DataStore* groups = store(eGroup);
    return members != nullptr && members->delAll() && messages != nullptr &&
           messages->delAll() && groups != nullptr && groups->delData(eKeyGroupId, groupID);
  });
  if (contactGone) forgetReContact(groupID);
  if (stampsGone) {
    CLockHelper guard(&m_groupTsLocker, true);
    m_vtMtsGroup.erase(groupID);
  }
  if (!stored) return false;
  CLockHelper guard(&m_groupLocker, true);
  auto it = findGroup(m_vtGroup, groupID);
  if (it != m_vtGroup.end()) m_vtGroup.erase(it);
  m_groupMemrefrushFlagMap.erase(groupID);
  return true;
}

bool cacheMgr::freshGroup(int8 optype, int64 timeStamp, st_dbGroupBean& group) {
  bool stored = true;
  if (optype == groupOp::kAdded || optype == groupOp::kChanged) {
    stored = setGroup(group);
  } else if (groupOp::isGone(optype)) {
    stored = delGroup_Box(group.groupID);
  }
  // The list's stamp says the file holds the change, and the list as the
  // server has it: not while a list the file refused waits for its retry.
  if (!stored) {
    listRefused(listRepair::groupList);
    return false;
  }
  if (!listWaits(listRepair::groupList))
    updateTimestamp(STAMP_TYPE_GROUP, "<<group>>", timeStamp);
  return true;
}

void cacheMgr::setHiddenGroups(const std::set<int64>& ids) {
  std::vector<st_dbGroupBean> changed;
  {
    CLockHelper guard(&m_groupLocker, true);
    m_hiddenGroups = ids;
    for (const st_dbGroupBean& g : m_vtGroup) {
      int32 level =
          ids.count(g.groupID) != 0 ? g.level | kHiddenGroup : g.level & ~kHiddenGroup;
      if (level == g.level) continue;
      changed.push_back(g);
      changed.back().level = level;
    }
  }
  if (changed.empty()) return;
  const bool stored = onStores([&] {
    DataStore* s = store(eGroup);
    return s != nullptr && s->request(eSetDatas, &changed, nullptr);
  });
  if (stored) keepGroups(changed);
}

bool cacheMgr::isNeedGGMFNet(int64 groupID) {
  CLockHelper guard(&m_groupLocker, true);
  auto it = m_groupMemrefrushFlagMap.find(groupID);
  if (it == m_groupMemrefrushFlagMap.end()) {
    m_groupMemrefrushFlagMap[groupID] = 0;
    return true;
  }
  return it->second == 0;
}

void cacheMgr::setNeedGGMFnet(int64 groupID, int8 flag) {
  CLockHelper guard(&m_groupLocker, true);
  m_groupMemrefrushFlagMap[groupID] = flag;
}

void cacheMgr::deleteNeedGGMFNet(int64 groupID) {
  CLockHelper guard(&m_groupLocker, true);
  m_groupMemrefrushFlagMap.erase(groupID);
}

// ---- member-page timestamps ------------------------------------------------

bool cacheMgr::InitGroupMTs() {
  dbMAPMemTsp rows;
  const storeRead read = readStore(
      eGroupMemTsp, 0, [&](DataStore& s) { return s.request(eGetAllDatas, &rows, nullptr); });
  if (read == storeRead::noStore) return false;
  if (read == storeRead::failed) {
    log(enlog_err, "group", "group_db.getDbAllGroups 打开失败");
    return false;
  }
  CLockHelper guard(&m_groupTsLocker, true);
  m_vtMtsGroup.swap(rows);
  return true;
}

bool cacheMgr::setGMTs(int64 groupID, const std::vector<st_dbGroupTmstamp>& vts) {
  // Pages new or changed are written insert-or-update by (group, page), so
  // a row the cache did not know of is replaced, never stored twice.
  std::vector<st_dbGroupTmstamp> set;
  std::vector<st_dbGroupTmstamp> del;
  {
    CLockHelper guard(&m_groupTsLocker, true);
    const std::vector<st_dbGroupTmstamp>& cached = m_vtMtsGroup[groupID];
    for (const st_dbGroupTmstamp& in : vts) {
      auto c = std::find_if(cached.begin(), cached.end(),
                            [&in](const st_dbGroupTmstamp& t) { return t.page == in.page; });
      if (c == cached.end() || c->timestamp != in.timestamp) set.push_back(in);
    }
    for (const st_dbGroupTmstamp& c : cached) {
      bool listed = std::any_of(vts.begin(), vts.end(),
                                [&c](const st_dbGroupTmstamp& t) { return t.page == c.page; });
      if (!listed) del.push_back(c);
    }
    if (set.empty() && del.empty()) return true;
  }
  const bool stored = onStores([&] {
    DataStore* s = store(eGroupMemTsp);
    if (s == nullptr) return false;
    DbTranscationHelper both(getGMBDbUtils(), DbTranscationHelper::rollbackOnExit);
    if (!set.empty() && !s->request(eSetDatas, &set, nullptr)) return false;
    if (!del.empty() && !s->request(eDeleteDatas, &del, nullptr)) return false;
    return both.commit();
  });
  // The stamps in memory are the file's.
  if (stored) {
    CLockHelper guard(&m_groupTsLocker, true);
    m_vtMtsGroup[groupID] = vts;
  }
  return stored;
}

bool cacheMgr::setGMT(int64 groupID, int32 page, int64 ts) {
  std::vector<st_dbGroupTmstamp> rows;
  {
    CLockHelper guard(&m_groupTsLocker, true);
    auto it = m_vtMtsGroup.find(groupID);
    if (it == m_vtMtsGroup.end()) return true;
    for (const st_dbGroupTmstamp& t : it->second) {
      if (t.page != page) continue;
      rows.push_back(t);
      rows.back().timestamp = ts;
      break;
    }
  }
  if (rows.empty()) return true;
  const bool stored = withStore(
      eGroupMemTsp, 0, [&](DataStore& s) { return s.request(eUpdateDatas, &rows, nullptr); });
  if (!stored) return false;
  CLockHelper guard(&m_groupTsLocker, true);
  auto it = m_vtMtsGroup.find(groupID);
  if (it == m_vtMtsGroup.end()) return true;
  for (st_dbGroupTmstamp& t : it->second)
    if (t.page == page) t.timestamp = ts;
  return true;
}

bool cacheMgr::getGMTs(int64 groupID, std::vector<st_dbGroupTmstamp>& vts) {
  CLockHelper guard(&m_groupTsLocker, true);
  auto it = m_vtMtsGroup.find(groupID);
  if (it == m_vtMtsGroup.end()) return false;
  vts = it->second;
  return true;
}

int64 cacheMgr::getGMT(int64 groupID, int32 page) {
  CLockHelper guard(&m_groupTsLocker, true);
  auto it = m_vtMtsGroup.find(groupID);
  if (it == m_vtMtsGroup.end()) return 0;
  for (const st_dbGroupTmstamp& t : it->second) {
    if (t.page == page) return t.timestamp;
  }
  return 0;
}

}  // namespace imsdk

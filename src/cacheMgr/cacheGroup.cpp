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

void cacheMgr::setGroup(const st_dbGroupBean& group) {
  st_dbGroupBean row = group;
  bool changed = true;
  {
    CLockHelper guard(&m_groupLocker, true);
    auto it = findGroup(m_vtGroup, row.groupID);
    if (it == m_vtGroup.end()) {
      if (m_hiddenGroups.count(row.groupID) != 0) row.level |= kHiddenGroup;
      m_vtGroup.push_back(row);
    } else if (sameGroup(*it, row)) {
      changed = false;
    } else {
      *it = row;
    }
  }
  if (!changed) return;
  onStores([&] {
    DataStore* s = store(eGroup);
    std::vector<st_dbGroupBean> rows(1, row);
    return s != nullptr && s->request(eSetDatas, &rows, nullptr);
  });
}

void cacheMgr::setGroups(std::vector<st_dbGroupBean>& groups, STAMP_TYPE type,
                         const std::vector<st_dbTimestampBean>& stamps) {
  bool outer = type == STAMP_TYPE_OUTGROUP;
  std::vector<st_dbGroupBean> updated;
  std::vector<st_dbGroupBean> inserted;
  std::vector<int64> removed;
  {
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
        *it = g;
        updated.push_back(g);
      } else {
        g.pingyin = tools::getPinYin(g.groupName.c_str());
        if (outer) g.level |= kOuterGroup;
        if (m_hiddenGroups.count(g.groupID) != 0) g.level |= kHiddenGroup;
        m_vtGroup.push_back(g);
        inserted.push_back(g);
      }
    }
    for (const st_dbGroupBean& c : m_vtGroup) {
      if (((c.level & kOuterGroup) != 0) != outer) continue;
      bool listed = std::any_of(groups.begin(), groups.end(), [&c](const st_dbGroupBean& g) {
        return g.groupID == c.groupID;
      });
      if (!listed) removed.push_back(c.groupID);
    }
  }
  // The stamps say the list is stored: with removals to come they wait
  // for them, or a crash between would leave the removed groups for good.
  const bool stampWithRows = removed.empty();
  const bool rowsStored = onStores([&] {
    DbTranscationHelper rows(stampWithRows && !stamps.empty() ? getDbUtils() : nullptr,
                             DbTranscationHelper::commitOnExit);
    DataStore* s = store(eGroup);
    if (s == nullptr) return false;
    bool ok = true;
    if (!updated.empty()) ok = s->request(eUpdateDatas, &updated, nullptr) && ok;
    if (!inserted.empty()) ok = s->request(eInsertDatas, &inserted, nullptr) && ok;
    // The stamps only with every row written; a failed write takes back
    // what the transaction holds.
    if (!ok) {
      rows.rollback();
      return false;
    }
    if (stampWithRows) writeStamps(stamps);
    return rows.commit();
  });
  for (int64 id : removed) {
    delGroup_Box(id);
    resp_groupNotify* rec =
        static_cast<resp_groupNotify*>(m_client->getCmdData(logic_cmd_groupRefresh, false));
    if (rec == nullptr) continue;
    rec->operType = kOperGroupRemoved;
    rec->group.info.groupID = id;
    post(logic_cmd_groupRefresh, rec, false);
  }
  if (!stampWithRows && rowsStored) {
    postStores([this, stamps] {
      writeStamps(stamps);
      return true;
    });
  }
}

void cacheMgr::setInnerGroups(std::vector<st_dbGroupBean>& groups, int64 ts) {
  setGroups(groups, STAMP_TYPE_GROUP, {stampRow(STAMP_TYPE_GROUP, "<<group>>", ts)});
}

void cacheMgr::setOuterGroups(std::vector<st_dbGroupBean>& groups,
                              std::map<int64, int64>& ts) {
  std::vector<st_dbTimestampBean> stamps;
  for (const auto& e : ts)
    stamps.push_back(stampRow(STAMP_TYPE_OUTGROUP, std::to_string(e.first), e.second));
  setGroups(groups, STAMP_TYPE_OUTGROUP, stamps);
  // The stamps of groups the server no longer lists go after the groups:
  // the next refresh finds the list up to date.
  withStore(eTimestamp, 0, [&](DataStore& s) {
    std::map<std::string, int64> stored;
    int type = STAMP_TYPE_OUTGROUP;
    s.request(eGetDatas, &stored, &type);
    std::vector<std::string> gone;
    for (const auto& e : stored) {
      const bool listed =
          std::any_of(stamps.begin(), stamps.end(),
                      [&e](const st_dbTimestampBean& t) { return t.stampName == e.first; });
      if (!listed) gone.push_back(e.first);
    }
    return gone.empty() || s.delDatas(eKeyMainName, gone);
  });
}

bool cacheMgr::delGroup(int64 groupID) {
  {
    CLockHelper guard(&m_groupLocker, true);
    auto it = findGroup(m_vtGroup, groupID);
    if (it != m_vtGroup.end()) m_vtGroup.erase(it);
  }
  return onStores([&] {
    DataStore* s = store(eGroup);
    return s != nullptr && s->delData(eKeyGroupId, groupID);
  });
}

bool cacheMgr::delGroup_Box(int64 groupID) {
  delGroup(groupID);
  delReContact(groupID);
  deleGMTs(groupID);
  onStores([&] {
    if (DataStore* s = store(eGroupMember, groupID)) s->delAll();
    if (DataStore* s = store(eMessage, groupID)) s->delAll();
    return true;
  });
  deleteNeedGGMFNet(groupID);
  return true;
}

bool cacheMgr::freshGroup(int8 optype, int64 timeStamp, st_dbGroupBean& group) {
  if (optype == groupOp::kAdded || optype == groupOp::kChanged) {
    setGroup(group);
  } else if (groupOp::isGone(optype)) {
    delGroup_Box(group.groupID);
  }
  updateTimestamp(STAMP_TYPE_GROUP, "<<group>>", timeStamp);
  return true;
}

void cacheMgr::setHiddenGroups(const std::set<int64>& ids) {
  std::vector<st_dbGroupBean> changed;
  {
    CLockHelper guard(&m_groupLocker, true);
    m_hiddenGroups = ids;
    for (st_dbGroupBean& g : m_vtGroup) {
      int32 level =
          ids.count(g.groupID) != 0 ? g.level | kHiddenGroup : g.level & ~kHiddenGroup;
      if (level == g.level) continue;
      g.level = level;
      changed.push_back(g);
    }
  }
  if (changed.empty()) return;
  onStores([&] {
    DataStore* s = store(eGroup);
    return s != nullptr && s->request(eSetDatas, &changed, nullptr);
  });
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

void cacheMgr::setGMTs(int64 groupID, std::vector<st_dbGroupTmstamp>& vts) {
  // Pages new or changed are written insert-or-update by (group, page), so
  // a row the cache did not know of is replaced, never stored twice.
  std::vector<st_dbGroupTmstamp> set;
  std::vector<st_dbGroupTmstamp> del;
  {
    CLockHelper guard(&m_groupTsLocker, true);
    std::vector<st_dbGroupTmstamp>& cached = m_vtMtsGroup[groupID];
    for (const st_dbGroupTmstamp& in : vts) {
      auto c = std::find_if(cached.begin(), cached.end(),
                            [&in](const st_dbGroupTmstamp& t) { return t.page == in.page; });
      if (c == cached.end()) {
        cached.push_back(in);
        set.push_back(in);
      } else if (c->timestamp != in.timestamp) {
        c->timestamp = in.timestamp;
        set.push_back(in);
      }
    }
    for (auto c = cached.begin(); c != cached.end();) {
      bool listed = std::any_of(vts.begin(), vts.end(), [&c](const st_dbGroupTmstamp& t) {
        return t.page == c->page;
      });
      if (listed) {
        ++c;
      } else {
        del.push_back(*c);
        c = cached.erase(c);
      }
    }
  }
  if (set.empty() && del.empty()) return;
  onStores([&] {
    DataStore* s = store(eGroupMemTsp);
    if (s == nullptr) return false;
    if (!set.empty()) s->request(eSetDatas, &set, nullptr);
    if (!del.empty()) s->request(eDeleteDatas, &del, nullptr);
    return true;
  });
}

void cacheMgr::setGMT(int64 groupID, int32 page, int64 ts) {
  std::vector<st_dbGroupTmstamp> rows;
  {
    CLockHelper guard(&m_groupTsLocker, true);
    auto it = m_vtMtsGroup.find(groupID);
    if (it == m_vtMtsGroup.end()) return;
    for (st_dbGroupTmstamp& t : it->second) {
      if (t.page != page) continue;
      t.timestamp = ts;
      rows.push_back(t);
      break;
    }
  }
  // A page's stamp: a later pull repairs it.
  if (rows.empty()) return;
  postStores([this, rows]() mutable {
    DataStore* s = store(eGroupMemTsp);
    return s != nullptr && s->request(eUpdateDatas, &rows, nullptr);
  });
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

void cacheMgr::deleGMTs(int64 groupID) {
  {
    CLockHelper guard(&m_groupTsLocker, true);
    m_vtMtsGroup.erase(groupID);
  }
  onStores([&] {
    DataStore* s = store(eGroupMemTsp);
    return s != nullptr && s->delData(eKeyGroupId, groupID);
  });
}

}  // namespace imsdk

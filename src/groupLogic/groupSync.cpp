// groupLogic: synchronisation of the own and outer group lists with their
// stamps, the server group as a local row, and the group requests and
// answers kept as system messages. A group list comes in one reply, which
// the reply budgets bound where it arrives: whatever arrived is taken. What
// a reply brings is stored on a follow-up thread while the next call is on
// the wire (the calls stay one at a time); the host hears of the list once
// its rows are decided, which a step waits for unless it hands that wait to
// the thread it is given.
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ap_types.h"
#include "cacheMgr/cacheMgr.h"
#include "cmd/groupWord.h"
#include "cmd/recSysMsg.h"
#include "cmd/serverParams.h"
#include "common/orderedFollowUp.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbSysMsg/dbSysMsg.h"
#include "groupLogic/groupLogic.h"
#include "logic/featureFrame.h"
#include "net/netCmd.h"

namespace imsdk {

namespace {

namespace ap = com::yox::im::ap;
namespace svc = com::yox::im::service;

// The synchronisation's calls; the steps read the answers' codes.
const remoteOp kGetGroups{net_cmd_getGroups, LogTagGroup, "get groups error!", ""};
const remoteOp kOuterGroups{net_cmd_getAllOutterGroups, LogTagGroup, "get groups error!", ""};
const remoteOp kOuterStamps{net_cmd_getAllOutterGroupsTimestamps, LogTagGroup, "", ""};
const remoteOp kGroupRequests{net_cmd_getGroupRequestForUserID, LogTagGroup, "", ""};
const remoteOp kGroupResponses{net_cmd_getGroupResponseForUserID, LogTagGroup,
                               "net_cmd_getGroupResponseForUserID error!", ""};

// The local row of a server group, without its shield entry.
st_dbGroupBean rowOf(const svc::TinyGroupInfo& g, bool outer) {
  st_dbGroupBean row;
  row.groupID = g.groupID;
  row.brief = g.groupBrief;
  row.groupName = g.groupName;
  row.groupIcon = g.groupIcon;
  row.groupBulletin = g.groupBulletin;
  row.createrID = g.createUser;
  row.createTime = g.createTime;
  row.memberNum = static_cast<int16>(g.groupMemberNum);
  row.relatedGroupID = g.relatedGroupID;
  row.relatedEnterpriseID = g.relatedEnterpriseID;
  row.chatImage = g.groupBackgroundURL;
  row.extends = g.extendProperties;
  row.msgSet = groupWord::put(row.msgSet, groupWord::kSearch, g.groupSearch);
  row.level = groupWord::put(row.level, groupWord::kLevel, g.groupLevel);
  row.level = groupWord::put(row.level, groupWord::kOuter, outer ? 1 : 0);
  row.level =
      groupWord::put(row.level, groupWord::kGroupContentMode, g.groupMessageContentMode);
  return row;
}

// The user's own settings of the group from its shield entry.
void applyShield(const svc::ShieldGroupMessageSet& s, st_dbGroupBean& row) {
  row.msgSet |= groupLogic::buildGroupMsgSet(s.pcMsgSet, s.phoneMsgSet, s.htmlMsgSet);
  row.receiveTimePeriod = s.receiveTimePeriod;
  row.level = groupWord::put(row.level, groupWord::kVSign, s.vsign);
  row.level =
      groupWord::put(row.level, groupWord::kUserContentMode, s.groupMessageContentMode);
}

void appendRows(const ap::GetGroupResult& answer, bool outer,
                std::vector<st_dbGroupBean>& rows) {
  for (size_t i = 0; i < answer.groups.size(); ++i) {
    st_dbGroupBean row = rowOf(answer.groups[i], outer);
    if (i < answer.shieldList.size()) applyShield(answer.shieldList[i], row);
    rows.push_back(row);
  }
}

st_dbSysMsgBean sysMsgOf(const svc::GroupRequest& q, int8 kind) {
  st_dbSysMsgBean m;
  m.msgID = q.reqID;
  m.userID = q.reqUserID;
  m.groupID = q.groupID;
  m.msgType = sys_groupreq;
  m.operType = 0;
  m.time = q.reqTime;
  m.isResponse = 1;
  m.isRead = 0;
  m.subType = kind;
  m.name = q.userBean.name;
  m.groupName = q.groupInfo.groupName;
  m.portraitUrl = q.groupInfo.groupIcon;
  m.addInfo = q.verifyInfo;
  return m;
}

st_dbSysMsgBean sysMsgOf(const svc::GroupResponse& r) {
  st_dbSysMsgBean m;
  m.msgID = r.respID;
  m.userID = r.reqUserID;
  m.groupID = r.groupID;
  m.msgType = sys_groupresp;
  m.operType = r.respResult;
  m.time = r.respTime;
  m.isResponse = 1;
  m.isRead = 0;
  m.subType = r.respType;
  m.name = r.userBean.name;
  m.groupName = r.groupInfo.groupName;
  m.portraitUrl = r.groupInfo.groupIcon;
  m.addInfo = r.refuseReason;
  return m;
}

}  // namespace

int32 groupLogic::buildGroupMsgSet(int8 pc, int8 phone, int8 html) {
  return groupWord::msgSetOf(pc, phone, html);
}

bool groupLogic::getGroupfromNet(std::vector<st_dbGroupBean>& rows, STAMP_TYPE kind) {
  ap::GetGroupResult answer;
  ap::SessionTicket ticket;
  if (kind == STAMP_TYPE_GROUP) {
    if (!runRemote(_plogic, kGetGroups, ticket, answer, nullptr).done) return false;
    featureLog(_plogic, enlog_trace, LogTagGroup, "getGroupfromNet获取群成员数 = %d",
               static_cast<int>(answer.groups.size()));
  } else if (kind == STAMP_TYPE_OUTGROUP) {
    ap::InterWorkingGetGroupResult outer;
    if (!runRemote(_plogic, kOuterGroups, ticket, outer, nullptr).done) return false;
    answer.code = outer.code;
    if (outer.__isset.oneGroup) {
      answer.groups = outer.oneGroup.groups;
      answer.shieldList = outer.oneGroup.shieldList;
    } else {
      for (const ap::GetGroupResult& part : outer.results) {
        answer.groups.insert(answer.groups.end(), part.groups.begin(), part.groups.end());
        answer.shieldList.insert(answer.shieldList.end(), part.shieldList.begin(),
                                 part.shieldList.end());
      }
    }
  } else {
    return false;
  }
  if (answer.code != 0) return false;
  appendRows(answer, kind == STAMP_TYPE_OUTGROUP, rows);
  return true;
}

groupLogic::groupStamps groupLogic::readGroupStamps() {
  groupStamps read;
  readStamps(STAMP_TYPE_GROUP, read.own);
  readStamps(STAMP_TYPE_OUTGROUP, read.outer);
  return read;
}

bool groupLogic::ownListStampedAs(int64 listStamp) {
  std::map<std::string, int64> own;
  readStamps(STAMP_TYPE_GROUP, own);
  auto it = own.find("<<group>>");
  return it != own.end() && it->second >= listStamp;
}

int groupLogic::updateGroups(int64 listStamp, orderedFollowUp* tellAfter,
                             const groupStamps* stored, std::vector<int64>* listed) {
  // Both stamp sets are read first: the own list's rows do not touch the
  // outer stamps, and a read queued behind them would wait for their
  // commit.
  groupStamps read;
  if (stored == nullptr) {
    read = readGroupStamps();
    stored = &read;
  }
  const groupStamps& stamps = *stored;
  // One copy of the cached list: a kind this step does not fetch stays as
  // it is.
  const std::vector<st_dbGroupBean> cached = cache()->getGroups();
  bool ownStale =
      stamps.own.empty() || stamps.own.begin()->second < listStamp || cached.empty();
  // The own list is stored while the outer stamps and list are on the wire;
  // the host hears of the list once both are decided.
  auto followUp = std::make_shared<orderedFollowUp>();
  cacheMgr* groups = cache();
  groupRows own;
  if (ownStale) {
    auto rows = std::make_shared<std::vector<st_dbGroupBean>>();
    if (getGroupfromNet(*rows, STAMP_TYPE_GROUP)) {
      own = rows;
      followUp->hand([groups, rows, listStamp] { groups->setInnerGroups(*rows, listStamp); });
    }
  }
  groupRows outer;
  const bool outerLooked = updateOutGroups(stamps.outer, *followUp, &outer);
  if (listed != nullptr) groupsOnceStored(cached, own, outer, *listed);
  const bool tell = outerLooked || ownStale;
  auto decide = [followUp, groups, tell] {
    followUp->wait();
    if (tell) groups->sendGroupListtoUI(cacheMgr::to_callback);
  };
  if (tellAfter != nullptr) {
    tellAfter->hand(decide);
  } else {
    decide();
  }
  return 1;
}

void groupLogic::groupsOnceStored(const std::vector<st_dbGroupBean>& cached,
                                  const groupRows& own, const groupRows& outer,
                                  std::vector<int64>& ids) {
  for (const st_dbGroupBean& g : cached) {
    const groupRows& fetched = groupWord::isOutside(g.level) ? outer : own;
    if (fetched == nullptr) ids.push_back(g.groupID);
  }
  for (const groupRows& fetched : {own, outer}) {
    if (fetched == nullptr) continue;
    for (const st_dbGroupBean& g : *fetched) ids.push_back(g.groupID);
  }
}

bool groupLogic::updateOutGroups() {
  std::map<std::string, int64> stored;
  readStamps(STAMP_TYPE_OUTGROUP, stored);
  orderedFollowUp followUp;
  const bool looked = updateOutGroups(stored, followUp);
  followUp.wait();
  return looked;
}

bool groupLogic::updateOutGroups(const std::map<std::string, int64>& stored,
                                 orderedFollowUp& followUp, groupRows* fetched) {
  ap::SessionTicket ticket;
  ap::InterWorkingGroupTimestamps stamps;
  if (!runRemote(_plogic, kOuterStamps, ticket, stamps, nullptr).done) return false;
  bool stale = stored.empty();
  // The server's map is ordered by ascending group id.
  for (const auto& entry : stamps.groupTimestamps) {
    if (stale) break;
    auto it = stored.find(std::to_string(entry.first));
    stale = it == stored.end() || it->second != entry.second;
  }
  // A group stored but no longer listed (the user left it) is removed as
  // the inner list removes its own: the list is fetched.
  std::set<std::string> listed;
  for (const auto& entry : stamps.groupTimestamps) listed.insert(std::to_string(entry.first));
  for (auto it = stored.begin(); !stale && it != stored.end(); ++it)
    stale = listed.count(it->first) == 0;
  if (stale) {
    auto rows = std::make_shared<std::vector<st_dbGroupBean>>();
    if (getGroupfromNet(*rows, STAMP_TYPE_OUTGROUP)) {
      auto copy = std::make_shared<std::map<int64, int64>>(stamps.groupTimestamps.begin(),
                                                           stamps.groupTimestamps.end());
      cacheMgr* groups = cache();
      followUp.hand([groups, rows, copy] { groups->setOuterGroups(*rows, *copy); });
      if (fetched != nullptr) *fetched = rows;
    }
  }
  return true;
}

namespace {

// One step of the requests' synchronisation: its call, which fills the
// rows, and the line logged when the call or the rows' store failed.
struct sysMsgStep {
  const char* failure;
  std::function<bool(std::vector<st_dbSysMsgBean>&)> fetch;
};

}  // namespace

void groupLogic::updateGroupReqAndResp() {
  int64 reqStart = 0;
  int64 respStart = 0;
  withStore(eSysMsg, 0, [&](DataStore& s) {
    int16 reqType = sys_groupreq;
    int16 respType = sys_groupresp;
    s.request(eGetLastSysMsgId, &reqStart, &reqType);
    s.request(eGetLastSysMsgId, &respStart, &respType);
    return true;
  });
  const sysMsgStep steps[] = {
      {"updateGroupViteFromNet error!",
       [&](std::vector<st_dbSysMsgBean>& rows) {
         return fetchGroupReqs(reqStart, groupReq_subtype_invite, rows);
       }},
      {"updateGroupReqFromNet error!",
       [&](std::vector<st_dbSysMsgBean>& rows) {
         return fetchGroupReqs(reqStart, groupReq_subtype_verify, rows);
       }},
      {"updateGroupRespFromNet error!",
       [&](std::vector<st_dbSysMsgBean>& rows) { return fetchGroupResps(respStart, rows); }},
  };
  // Each step's rows are stored while the next step's call is on the wire.
  orderedFollowUp followUp;
  for (const sysMsgStep& step : steps) {
    auto rows = std::make_shared<std::vector<st_dbSysMsgBean>>();
    const char* failure = step.failure;
    if (!step.fetch(*rows)) {
      featureLog(_plogic, enlog_warn, LogTagGroup, "%s", failure);
      continue;
    }
    followUp.hand([this, rows, failure] {
      if (!storeSysMsgs(*rows)) featureLog(_plogic, enlog_warn, LogTagGroup, "%s", failure);
    });
  }
  followUp.wait();
}

bool groupLogic::getGroupReqFromNet(int64 startId, int8 kind) {
  std::vector<st_dbSysMsgBean> rows;
  return fetchGroupReqs(startId, kind, rows) && storeSysMsgs(rows);
}

bool groupLogic::getGroupRespFromNet(int64 startId) {
  std::vector<st_dbSysMsgBean> rows;
  return fetchGroupResps(startId, rows) && storeSysMsgs(rows);
}

bool groupLogic::fetchGroupReqs(int64 startId, int8 kind, std::vector<st_dbSysMsgBean>& rows) {
  st_getGroupRequestForUserID param;
  param.reqType = kind;
  ap::GroupRequestResult answer;
  if (!runRemote(_plogic, kGroupRequests, param, answer, nullptr).done) return false;
  for (const svc::GroupRequest& q : answer.groupRequests) {
    if (q.reqID >= startId) rows.push_back(sysMsgOf(q, kind));
  }
  return true;
}

bool groupLogic::fetchGroupResps(int64 startId, std::vector<st_dbSysMsgBean>& rows) {
  ap::SessionTicket ticket;
  ap::GroupResponseResult answer;
  if (!runRemote(_plogic, kGroupResponses, ticket, answer, nullptr).done) return false;
  for (const svc::GroupResponse& r : answer.groupResponses) {
    if (r.respID >= startId) rows.push_back(sysMsgOf(r));
  }
  return true;
}

bool groupLogic::storeSysMsgs(std::vector<st_dbSysMsgBean>& rows) {
  return withStore(eSysMsg, 0, [&](DataStore& s) {
    if (!rows.empty()) s.request(eSetDatas, &rows, nullptr);
    return true;
  });
}

}  // namespace imsdk

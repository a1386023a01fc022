// buddyLogic: the hidden marks of contacts and groups, and the contact
// request and answer boxes stored as system messages.
//
// The hidden-account map pairs hidden-account passwords with the ids they
// hide: only its ids are read here, nothing of it is logged, and its
// passwords are overwritten as the ids are read.
#include <set>

#include "buddyLogic/buddyLogic.h"
#include "cacheMgr/cacheMgr.h"
#include "common/tools.h"
#include "core/IClient.h"
#include "dbMgr/DataStore.h"
#include "dbMgr/dbSysMsg/dbSysMsg.h"
#include "logic/DataMgr.h"
#include "logic/featureFrame.h"
#include "logic/logicMgr.h"
#include "net/netCmd.h"
#include "userLogic/userCalls.h"

namespace imsdk {

namespace ap = com::yox::im::ap;
namespace svc = com::yox::im::service;

namespace {

const int32 kHiddenBuddyBit = 0x2000;
// System-message types of a contact request and of an answer.
const int16 sys_buddyReq = 1;
const int16 sys_buddyresp = 2;

// Sets or clears bit in word; true when the word changed.
bool markBit(int32& word, int32 bit, bool on) {
  if (((word & bit) != 0) == on) return false;
  word ^= bit;
  return true;
}

// The boxes' entries from startID on, requests first, as system messages.
void BuddyVerifyBoxResult2Sysmsg(const ap::BuddyVerifyBoxResult& box,
                                 std::vector<st_dbSysMsgBean>& rows, int64 startID) {
  for (const svc::BuddyReqBean& r : box.reqBean) {
    if (r.reqVerifyboxID < startID) continue;
    st_dbSysMsgBean m;
    m.msgID = r.reqVerifyboxID;
    m.userID = r.reqUserBean.userID;
    m.msgType = sys_buddyReq;
    m.time = r.requestTime;
    m.isResponse = 1;
    m.subType = static_cast<uint8_t>(r.requestType);
    m.name = r.reqUserBean.name;
    m.portraitUrl = r.reqUserBean.portraitURL;
    if (!r.verifyInfo.empty()) m.addInfo = r.verifyInfo.front();
    rows.push_back(m);
  }
  for (const svc::BuddyRespBean& r : box.resBean) {
    if (r.respVerifyboxID < startID) continue;
    st_dbSysMsgBean m;
    m.msgID = r.respVerifyboxID;
    m.userID = r.respUserBean.userID;
    m.msgType = sys_buddyresp;
    m.operType = static_cast<uint8_t>(r.isAgree);
    m.time = r.responseTime;
    m.name = r.respUserBean.name;
    m.portraitUrl = r.respUserBean.portraitURL;
    m.addInfo = r.refuseReason;
    rows.push_back(m);
  }
}

// Sets the hidden mark of the cached buddies in hidden and clears it on the
// others; only the buddies whose mark changes are copied and stored.
void markHiddenBuddys(cacheMgr* cache, const std::set<int64>& hidden) {
  std::vector<st_buddyBean> changed;
  cache->eachBuddy([&](int64 id, const st_buddyBean& b) {
    int32 marks = b.isstar;
    if (!markBit(marks, kHiddenBuddyBit, hidden.count(id) != 0)) return;
    changed.push_back(b);
    changed.back().isstar = marks;
  });
  if (changed.empty()) return;
  std::vector<st_buddyBean> none1;
  std::vector<st_buddyBean> none2;
  cache->setBuddys(none1, none2, changed);
}

const remoteOp kHiddenAccounts{net_cmd_getHiddenAccountNew, LogTagBuddy,
                               "get hiddenAccountNew error!",
                               "get hiddenAccountNew code = %ld"};

}  // namespace

void buddyLogic::updateHiddenTargets() {
  if (_logic == nullptr) return;
  ap::SessionTicket ticket;
  ap::HiddenPWDResult result;
  remoteOutcome call = runRemote(_logic, kHiddenAccounts, ticket, result, nullptr);
  std::set<int64> buddies;
  std::set<int64> groups;
  drainHidden(result.haccounts, [&](const std::string&, std::vector<int64>& ids) {
    for (int64 id : ids) (tools::isGroup(id) ? groups : buddies).insert(id);
  });
  // A refusal carries no map: applying it would lift every hidden mark.
  if (!call) return;
  // The groups before the group list is fetched: the cache marks the groups
  // it holds now and those the list brings in. The contacts once the file
  // holds those the contact list brought.
  _cache->setHiddenGroups(groups);
  cacheMgr* cache = _cache;
  m_after.hand([cache, buddies = std::move(buddies)] { markHiddenBuddys(cache, buddies); });
}

void buddyLogic::updateBuddyReqVerifyBox() {
  updateVerifyBox(net_cmd_getBuddyReqVerifyBox, sys_buddyReq);
}

void buddyLogic::updateBuddyRespVerifyBox() {
  updateVerifyBox(net_cmd_getBuddyRespVerifyBox, sys_buddyresp);
}

void buddyLogic::updateVerifyBox(unsigned short cmd, int16 msgType) {
  if (_logic == nullptr) return;
  ap::SessionTicket ticket;
  ap::BuddyVerifyBoxResult box;
  const remoteOp ask{cmd, LogTagBuddy, "", ""};
  if (!runRemote(_logic, ask, ticket, box, nullptr)) return;
  if (box.reqBean.empty() && box.resBean.empty()) return;
  int64 startID = 0;
  if (_cache->readStore(eSysMsg, 0, [&](DataStore& store) {
        return store.request(eGetLastSysMsgId, &startID, &msgType);
      }) == cacheMgr::storeRead::noStore)
    return;
  std::vector<st_dbSysMsgBean> rows;
  BuddyVerifyBoxResult2Sysmsg(box, rows, startID);
  if (rows.empty()) return;
  if (!_cache->withStore(eSysMsg, 0, [&](DataStore& store) {
        return store.request(eSetDatas, &rows, nullptr);
      }))
    featureLog(_logic, enlog_warn, LogTagSysMsg, "保存未读离线验证请求消息失败");
}

}  // namespace imsdk

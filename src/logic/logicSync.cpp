// logicMgr: the synchronisation after a login. The "net" thread pushes what
// the caches hold (getLocalData, logicLogin.cpp); then, on an "other"
// thread, other_Login brings caches, stores and host up to date with the
// server, starts the notification channel and delivers the read marks
// that could not be sent before.
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "authLogic/authLogic.h"
#include "buddyLogic/buddyLogic.h"
#include "cacheMgr/sysmsgConvert.h"
#include "chatLogic/chatLogic.h"
#include "cmd/recApp.h"
#include "cmd/recSysMsg.h"
#include "cmd/serverParams.h"
#include "common/tools.h"
#include "common/workSession.h"
#include "core/CLockHelper.h"
#include "core/IClient.h"
#include "core/IdispatchMgr.h"
#include "core/InetMgr.h"
#include "dbMgr/dbSysMsg/dbSysMsg.h"
#include "groupLogic/groupLogic.h"
#include "logic/featureFrame.h"
#include "logic/logicMgr.h"
#include "logic/sysConfigRows.h"
#include "userLogic/userLogic.h"

namespace imsdk {

namespace {

// The check timer restarts a stopped notification channel this often.
const int kCheckTimerMs = 30000;
// Head images are refreshed at most this often.
const int64 kHeadImageSpacingMs = 600000;

}  // namespace

// ---- member pages owed across sessions ------------------------------------------

bool logicMgr::membersOwed(int64 user, const std::vector<int64>& groups) {
  if (user == 0) return false;
  sysConfigRows rows(m_pCli);
  bool kept = false;
  if (groups.empty()) {
    kept = rows.remove(user, cfg_owedMembers) == 0;
  } else {
    std::string ids;
    for (int64 group : groups) {
      if (!ids.empty()) ids += ',';
      ids += std::to_string(group);
    }
    kept = rows.set(user, cfg_owedMembers, ids) == 0;
  }
  log(kept ? enlog_trace : enlog_warn, "group", "member pages owed: %zu groups%s",
      groups.size(), kept ? "" : ", not kept");
  return kept;
}

bool logicMgr::readMembersOwed(int64 user, std::vector<int64>& owed) {
  owed.clear();
  std::string ids;
  const sysConfigRows::found got =
      user == 0 ? sysConfigRows::notStored
                : sysConfigRows(m_pCli).read(user, cfg_owedMembers, ids);
  if (got == sysConfigRows::unread) return false;
  std::istringstream in(ids);
  std::string id;
  while (std::getline(in, id, ',')) {
    const int64 group = std::strtoll(id.c_str(), nullptr, 10);
    if (group > 0) owed.push_back(group);
  }
  return true;
}

void logicMgr::fetchOwedMembers() {
  const int64 user = ticketUser();
  std::vector<int64> owed;
  const bool read = readMembersOwed(user, owed);
  if (!read)
    log(enlog_warn, "group",
        "member pages owed by the last session: the settings file could not be read, "
        "asked again before the row is written");
  else
    log(enlog_trace, "group", "member pages owed by the last session: %zu groups",
        owed.size());
  m_cacheMgr.openMemberDebt(user, owed, read);
}

void logicMgr::storeOwedMembers() {
  // The row the login could not read is read again; until it is, this
  // session leaves it as the last one wrote it.
  std::vector<int64> owed;
  if (!m_cacheMgr.carriedMemberDebt(owed)) {
    log(enlog_warn, "group",
        "member pages owed by the last session: the settings file could not be read, "
        "its row is left as it is");
    return;
  }
  size_t stored = 0;
  groupLogic groups(this);
  for (int64 group : owed) {
    // What is left stays owed: the session's end names it.
    if (syncStopping()) return;
    // A group the user left owes nothing.
    if (m_cacheMgr.getGroup(group).groupID != group) {
      m_cacheMgr.memberGroupGone(group);
      continue;
    }
    const uint64_t run = m_cacheMgr.memberRefreshBegins(group);
    const bool committed = groups.getGroupMemListFromNet(group);
    m_cacheMgr.memberRefreshRan(group, run, committed);
    if (committed) ++stored;
  }
  if (!owed.empty())
    log(enlog_trace, "group",
        "member pages owed by the last session: %zu of %zu groups stored", stored,
        owed.size());
}

int logicMgr::update_data() {
  com::yox::im::ap::Timestamp ts;
  int fetched = authLogic(this).getAllTimestamps(ts);
  if (fetched != 0) return fetched;
  log(enlog_trace, LogTagTimestamp, "update_data获取时间戳 code = %d", ts.code);
  // Refused by the server (its session ended, say): nothing was fetched,
  // and the synchronisation failed.
  if (ts.code != 0) return -1;
  m_dictTime.store(ts.dataDictID);

  // The feature refreshes report their own failures; none stops the
  // sequence. A logout does, between two steps.
  userLogic user(this);
  buddyLogic buddies(this);
  // Read before the contacts' rows are queued, which a read would wait
  // behind; only the group step writes these stamps.
  const groupLogic::groupStamps groupStamps = groupLogic(this).readGroupStamps();
  std::vector<int64> listedGroups;
  const std::function<void()> steps[] = {
      [&] { user.updateMyself(ts.myselfID); },
      [&] { user.get_ClientKey(); },
      [&] {
        buddies.updateBuddys(std::vector<int64>(ts.buddysID.begin(), ts.buddysID.end()));
      },
#ifdef IM_LEGACY
      [&] { buddies.updateHiddenBuddys(); },
#else
      [&] { buddies.updateHiddenTargets(); },
#endif
      // The group list is decided, and reaches the host, after the
      // contacts; the pull asks for the groups' cursors meanwhile.
      [&] {
        groupLogic(this).updateGroups(ts.groupListID, &buddies.following(), &groupStamps,
                                      &listedGroups);
      },
      [&] {
        log(enlog_trace, LogTagChat, "update_data获取未读消息");
        // The pull's fetches go out while the contacts and groups are
        // decided; nothing of it is stored or told before they are.
        chatLogic(this).updateOfflineMsgs(
            false, [&] { buddies.settle(); }, &listedGroups);
        log(enlog_trace, LogTagChat, "update_data获取未读完成");
      },
      [&] { groupLogic(this).updateGroupReqAndResp(); },
      [&] {
        buddies.updateBuddyReqVerifyBox();
        log(enlog_trace, LogTagBuddy, "update_data获取好友验证响应");
      },
      [&] { buddies.updateBuddyRespVerifyBox(); },
      [&] { sendUnreadSysMsgtoUI(); },
  };
  for (const auto& step : steps) {
    if (syncStopping()) return kSyncStopped;
    step();
  }
  // The contacts' outcome is in before the synchronisation ends.
  buddies.settle();
  if (syncStopping()) return kSyncStopped;
  // The group list is decided: what the last session owed is stored
  // before the host hears that this one is synced.
  storeOwedMembers();
  if (syncStopping()) return kSyncStopped;

  // The enterprise plug-ins load their organisation data; the smallest
  // enterprise key (0 without any) names the first.
  st_entIDwTS org;
  org.entID = ts.enterprisesTs.empty() ? 0 : ts.enterprisesTs.begin()->first;
  org.whiteListTS = ts.whiteListTS;
  postTask(inner_cmd_initEntOrg, &org, sizeof(org));

  int64 now = tools::get_Startmsec();
  int64 last = m_lastUpdateHiTime.load();
  if (last == 0 || now - last > kHeadImageSpacingMs) {
    postTask(inner_cmd_UpdateHeadImage, nullptr, 0);
    m_lastUpdateHiTime.store(now);
  }
  return 0;
}

bool logicMgr::other_Login(void*, unsigned int, bool) {
  // The files closed before this synchronisation began (a logout right
  // after the login): there is nothing left to bring up to date.
  syncGate::pass pass(m_syncGate);
  if (!pass.entered()) {
    log(enlog_trace, LogTagAuth, "update_data skipped: logged out");
    return true;
  }
  // A channel still listening belongs to the session this login replaced:
  // it must not report that session's end; the new one starts below.
  if (net()->isNotifyRun()) net()->stopNotify();
  // The sign-in it serves; its work is its session's: a call of it that
  // the session's end finds in flight is cut short, and nothing of it is
  // sent or told after that end.
  const sessionState::view began = state().now();
  workSession::scope work(began.stamp());
  m_syncSignIn.store(began.signIn);
  const int updated = began.syncing ? update_data() : kSyncStopped;
  m_syncSignIn.store(0);
  if (updated == kSyncStopped) {
    // The files are closing, or the sign-in it served is over (lost,
    // signed in again): what was buffered is stored while they are still
    // open; whatever ended it has set the state.
    log(enlog_trace, LogTagAuth, "update_data stopped: logged out");
    endUpdate(began.signIn);
    return true;
  }
  if (updated != 0) {
    // The session's data did not arrive, or the server refused it: a
    // re-login is posted, or armed for when the re-login spacing allows
    // it. The host never hears this sign-in up.
    loseSession();
    endUpdate(began.signIn);
  } else {
    // Synchronised: messages held back meanwhile are stored now, in
    // arrival order, and the session is up before its channel starts, so
    // that the channel's first poll tells the host (event 109, type 0).
    // Its check is armed first: once the host hears it up, the check
    // keeps the channel going.
    endUpdate(began.signIn);
    if (m_checkTimeID.load() == -1)
      m_checkTimeID.store(static_cast<short>(m_pCli->setTimer(kCheckTimerMs, true)));
    log(enlog_trace, LogTagAuth, "启动notify网络通道 ");
    if (!net()->startNotify()) log(enlog_warn, LogTagAuth, "启动notify失败 ");
    userLogic(this).updateExtendedField(m_dictTime.load());
  }
  deliverReadMarks();
  fetchMissingServers();
  return true;
}

void logicMgr::syncRefusedLists(int32 lists) {
  const bool contacts = (lists & listRepair::contacts) != 0;
  const bool groups = (lists & listRepair::groupList) != 0;
  // Files closing meanwhile: the session that refused them has ended.
  syncGate::pass pass(m_syncGate);
  if (!pass.entered()) {
    m_cacheMgr.listsNotRun(lists);
    return;
  }
  const unsigned contactsRun = m_cacheMgr.listRunBegins(listRepair::contacts);
  const unsigned groupsRun = m_cacheMgr.listRunBegins(listRepair::groupList);
  com::yox::im::ap::Timestamp ts;
  const bool stamped = authLogic(this).getAllTimestamps(ts) == 0;
  const std::vector<int64> pages(ts.buddysID.begin(), ts.buddysID.end());
  bool contactsWhole = false;
  if (stamped && contacts) {
    buddyLogic buddies(this);
    buddies.updateBuddys(pages);
    buddies.settle();
    contactsWhole = buddies.stampedAs(pages);
  }
  bool groupsWhole = false;
  if (stamped && groups) {
    groupLogic list(this);
    list.updateGroups(ts.groupListID);
    groupsWhole = list.ownListStampedAs(ts.groupListID);
  }
  if (contacts) m_cacheMgr.listRunEnded(listRepair::contacts, 0, contactsRun, contactsWhole);
  if (groups) m_cacheMgr.listRunEnded(listRepair::groupList, 0, groupsRun, groupsWhole);
}

void logicMgr::deliverReadMarks() {
  size_t queued = m_readedMsgStore->getMsgs().size();
  log(enlog_trace, LogTagChat, "catch readed = %d", static_cast<int>(queued));
  if (queued != 0) chatLogic(this).flushReadMarks();
}

void logicMgr::fetchMissingServers() {
  if (!m_pCli->hasHL()) return;
  std::vector<int64> missing;
  m_cacheMgr.getEmptySrv(missing);
  chatLogic chat(this);
  for (int64 id : missing) {
    st_dbServerInfo info;
    if (chat.getSrvInfo(id, info)) m_cacheMgr.addSrvInfo(id, info);
  }
}

void logicMgr::sendUnreadSysMsgtoUI() {
  st_dbSysMsgBean last;
  if (!m_cacheMgr.withStore(
          eSysMsg, 0,
          [&](DataStore& store) { return store.request(eGetLastSysMsg, &last, nullptr); }) ||
      last.isRead == 1)
    return;
  auto* event = takeEvent<resp_SysMsg>(this, logic_cmd_lastSysMsg);
  if (event == nullptr) return;
  sysmsg_n2w(last, *event);
  sendResponse(logic_cmd_lastSysMsg, event, false);
}

}  // namespace imsdk

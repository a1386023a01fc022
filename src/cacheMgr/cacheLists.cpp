// cacheMgr: the retries of the lists the user's files refused - the
// contacts, the group list, a group's members - on the repair's schedule
// (listRepair), posted where the repair pull is posted (pullFailedBatch);
// and the member pages the session owes (memberDebt), named in the
// settings row on the client's timer and before each refresh begins.
#include "cacheMgr/cacheMgr.h"
#include "cmd/cmdTable.h"
#include "cmd/recApp.h"
#include "common/tools.h"
#include "core/CLockHelper.h"
#include "core/IlogicMgr.h"

namespace imsdk {

void cacheMgr::listRefused(listRepair::kind kind, int64 group) {
  // What an ended session's work was refused is no list of this session's.
  if (endedSessionsWork()) return;
  m_lists.refused(listRepair::list(kind, group), tools::get_Startmsec());
  if (kind == listRepair::members) m_debt.changed();
  pullFailedBatch();
}

unsigned cacheMgr::listRunBegins(listRepair::kind kind, int64 group) {
  return m_lists.begins(listRepair::list(kind, group));
}

void cacheMgr::listRunEnded(listRepair::kind kind, int64 group, unsigned run, bool whole) {
  m_lists.ended(listRepair::list(kind, group), run, whole);
  // An ended session's lists are left owed as its end left them.
  if (kind == listRepair::members && !endedSessionsWork()) m_debt.changed();
}

size_t cacheMgr::postMemberRefreshes(const std::vector<st_double64>& tasks) {
  if (tasks.empty() || endedSessionsWork()) return 0;
  std::vector<int64> groups;
  for (const st_double64& t : tasks) groups.push_back(t.targetID);
  m_debt.queued(groups);
  size_t posted = 0;
  for (const st_double64& t : tasks) {
    // One that is not posted stays owed: the session's end names it.
    if (m_pLogic != nullptr && m_pLogic->postTask(inner_cmd_getGroupmember, &t, sizeof(t)))
      ++posted;
  }
  return posted;
}

uint64_t cacheMgr::memberRefreshBegins(int64 group) {
  if (endedSessionsWork()) return 0;
  return m_debt.begins(group);
}

void cacheMgr::memberRefreshRan(int64 group, uint64_t run, bool committed) {
  if (!endedSessionsWork()) m_debt.ran(group, run, committed);
}

void cacheMgr::memberGroupGone(int64 group) {
  if (!endedSessionsWork()) m_debt.dropped(group);
}

void cacheMgr::openMemberDebt(int64 user, const std::vector<int64>& named, bool rowRead) {
  m_debt.open(user, named, rowRead);
}

bool cacheMgr::carriedMemberDebt(std::vector<int64>& groups) { return m_debt.carried(groups); }

void cacheMgr::membersEnding() { m_debt.ending(); }

void cacheMgr::closeMemberDebt() {
  if (!m_debt.close())
    log(enlog_warn, "group",
        "member pages owed: the settings file did not take the row, kept and written "
        "again later");
}

bool cacheMgr::memberDebtTick(short timerID) {
  {
    CLockHelper guard(&m_repairTickLocker, true);
    if (timerID < 0 || timerID != m_debtTick) return false;
    m_debtTick = -1;
  }
  // A failure asks for the next try itself (settleDebtIn).
  if (!m_debt.settle())
    log(enlog_warn, "group", "member pages owed: the settings file did not take the row yet");
  return true;
}

void cacheMgr::settleDebtIn(int64 ms) {
  if (m_client == nullptr) return;
  const int64 due = tools::get_Startmsec() + ms;
  CLockHelper guard(&m_repairTickLocker, true);
  if (m_debtTick >= 0) {
    if (m_debtTickDue <= due) return;
    m_client->killTimer(m_debtTick);
  }
  const int id = m_client->setTimer(static_cast<int>(ms), false);
  m_debtTick = static_cast<short>(id >= 0 ? id : -1);
  m_debtTickDue = due;
}

void cacheMgr::listsNotRun(int32 lists) {
  for (listRepair::kind kind : {listRepair::contacts, listRepair::groupList})
    if ((lists & kind) != 0) m_lists.notRun(listRepair::list(kind, 0));
}

bool cacheMgr::listWaits(listRepair::kind kind) { return m_lists.waits(kind); }

void cacheMgr::postDueLists() {
  const int64 now = tools::get_Startmsec();
  refusedListsPull lists{now, 0, 0};
  for (const listRepair::list& l : m_lists.takeDue(now)) {
    if (l.first != listRepair::members) {
      lists.lists |= l.first;
      continue;
    }
    st_double64 refresh;
    refresh.targetID = l.second;
    refresh.sendtoReponse = false;
    refresh.append = 0;
    if (postMemberRefreshes({refresh}) == 0) m_lists.notRun(l);
  }
  if (lists.lists == 0) return;
  if (m_pLogic == nullptr || !m_pLogic->postTask(inner_cmd_updateMsg, &lists, sizeof(lists))) {
    log(enlog_err, "chat", "the retry of lists the files refused could not be posted");
    listsNotRun(lists.lists);
  }
}

}  // namespace imsdk

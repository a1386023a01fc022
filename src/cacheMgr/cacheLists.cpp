// cacheMgr: the retries of the lists the user's files refused - the
// contacts, the group list, a group's members - on the repair's schedule
// (listRepair), posted where the repair pull is posted (pullFailedBatch);
// and the member pages the session owes (memberDebt), named in the
// settings row before their refreshes are posted.
#include "cacheMgr/cacheMgr.h"
#include "cmd/cmdTable.h"
#include "cmd/recApp.h"
#include "common/tools.h"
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
  if (!m_debt.queued(groups))
    log(enlog_warn, "group", "%zu member refreshes posted, not named in the settings",
        groups.size());
  size_t posted = 0;
  for (const st_double64& t : tasks) {
    if (m_pLogic != nullptr && m_pLogic->postTask(inner_cmd_getGroupmember, &t, sizeof(t))) {
      ++posted;
      continue;
    }
    m_debt.paid(t.targetID);
  }
  return posted;
}

void cacheMgr::memberRefreshRan(int64 group) {
  if (!endedSessionsWork()) m_debt.paid(group);
}

void cacheMgr::openMemberDebt(const std::vector<int64>& named, bool rowRead) {
  m_debt.open(named, rowRead);
}

void cacheMgr::learnMemberDebt(const std::vector<int64>& named) { m_debt.learned(named); }

void cacheMgr::membersEnding() { m_debt.ending(); }

void cacheMgr::closeMemberDebt() { m_debt.close(); }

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

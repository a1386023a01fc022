// cacheMgr: the retries of the lists the user's files refused - the
// contacts, the group list, a group's members - on the repair's schedule
// (listRepair), posted where the repair pull is posted (pullFailedBatch).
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
  if (kind == listRepair::members) tellMembersOwed();
  pullFailedBatch();
}

unsigned cacheMgr::listRunBegins(listRepair::kind kind, int64 group) {
  return m_lists.begins(listRepair::list(kind, group));
}

void cacheMgr::listRunEnded(listRepair::kind kind, int64 group, unsigned run, bool whole) {
  m_lists.ended(listRepair::list(kind, group), run, whole);
  // An ended session's lists are left owed as its end left them.
  if (kind == listRepair::members && !endedSessionsWork()) tellMembersOwed();
}

void cacheMgr::forgetOwedTold() {
  CLockHelper guard(&m_owedLock, true);
  m_owedTold.clear();
}

void cacheMgr::tellMembersOwed() {
  std::vector<int64> owed = m_lists.memberGroups();
  {
    CLockHelper guard(&m_owedLock, true);
    if (owed == m_owedTold) return;
    m_owedTold = owed;
  }
  if (m_pLogic != nullptr) m_pLogic->membersOwed(owed);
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
    if (m_pLogic == nullptr ||
        !m_pLogic->postTask(inner_cmd_getGroupmember, &refresh, sizeof(refresh)))
      m_lists.notRun(l);
  }
  if (lists.lists == 0) return;
  if (m_pLogic == nullptr || !m_pLogic->postTask(inner_cmd_updateMsg, &lists, sizeof(lists))) {
    log(enlog_err, "chat", "the retry of lists the files refused could not be posted");
    listsNotRun(lists.lists);
  }
}

}  // namespace imsdk

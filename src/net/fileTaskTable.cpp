// fileTaskTable: running transfers of one direction by local id, and the
// cancels that came before their transfer.
#include "net/fileTaskTable.h"

#include <algorithm>

#include "core/CLockHelper.h"

namespace imsdk {

void fileTaskTable::keep(std::deque<named>& list, const named& n) {
  list.push_back(n);
  if (list.size() > kRemembered) list.pop_front();
}

void fileTaskTable::add(int64 localID, const task& running) {
  CLockHelper guard(&m_lock, true);
  m_tasks[localID] = running;
  auto early = std::find_if(m_early.begin(), m_early.end(), [&](const named& n) {
    return names(n, localID, running.hostCmd);
  });
  if (early == m_early.end()) return;
  m_early.erase(early);
  running.cancel->store(true);
}

bool fileTaskTable::remove(int64 localID) {
  CLockHelper guard(&m_lock, true);
  auto it = m_tasks.find(localID);
  if (it == m_tasks.end()) return false;
  bool cancelled = it->second.cancel->load();
  keep(m_ended, named{localID, it->second.hostCmd, it->second.session});
  m_tasks.erase(it);
  return cancelled;
}

void fileTaskTable::cancel(int64 localID, unsigned short hostCmd, unsigned int session) {
  CLockHelper guard(&m_lock, true);
  auto it = m_tasks.find(localID);
  if (it != m_tasks.end() && (hostCmd == 0 || it->second.hostCmd == hostCmd)) {
    it->second.cancel->store(true);
    return;
  }
  auto matches = [&](const named& n) { return names(n, localID, hostCmd); };
  if (std::any_of(m_ended.begin(), m_ended.end(), matches)) return;
  m_early.erase(std::remove_if(m_early.begin(), m_early.end(), matches), m_early.end());
  keep(m_early, named{localID, hostCmd, session});
}

void fileTaskTable::cancelOutside(unsigned int liveSession) {
  CLockHelper guard(&m_lock, true);
  for (auto& entry : m_tasks) {
    const unsigned int session = entry.second.session;
    if (session != 0 && session != liveSession) entry.second.cancel->store(true);
  }
  m_early.erase(std::remove_if(m_early.begin(), m_early.end(),
                               [&](const named& n) { return n.session != liveSession; }),
                m_early.end());
}

void fileTaskTable::cancelAll() {
  CLockHelper guard(&m_lock, true);
  for (auto& entry : m_tasks) entry.second.cancel->store(true);
  m_early.clear();
}

std::atomic<bool>* fileTaskTable::get(int64 localID) {
  CLockHelper guard(&m_lock, true);
  auto it = m_tasks.find(localID);
  return it == m_tasks.end() ? nullptr : it->second.cancel;
}

}  // namespace imsdk

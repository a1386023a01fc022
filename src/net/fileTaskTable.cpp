// fileTaskTable: running transfers of one direction by local id, and the
// host commands of transfers announced before they start.
#include "net/fileTaskTable.h"

#include <algorithm>

#include "core/CLockHelper.h"

namespace imsdk {

std::deque<fileTaskTable::announced>::iterator fileTaskTable::findAnnounced(
    int64 localID, unsigned short hostCmd) {
  return std::find_if(m_announced.begin(), m_announced.end(), [&](const announced& a) {
    return a.localID == localID && (hostCmd == 0 || a.hostCmd == hostCmd);
  });
}

void fileTaskTable::announce(int64 localID, unsigned short hostCmd, unsigned int session) {
  CLockHelper guard(&m_lock, true);
  // The same command and local id again: the earlier one ended, or will
  // answer as it goes; a cancel from now on is the new one's.
  auto earlier = findAnnounced(localID, hostCmd);
  if (earlier != m_announced.end()) m_announced.erase(earlier);
  m_announced.push_back(announced{localID, hostCmd, session, false});
  if (m_announced.size() > kAnnouncedMax) m_announced.pop_front();
}

void fileTaskTable::forget(int64 localID, unsigned short hostCmd) {
  CLockHelper guard(&m_lock, true);
  auto found = findAnnounced(localID, hostCmd);
  if (found != m_announced.end()) m_announced.erase(found);
}

void fileTaskTable::add(int64 localID, const task& running) {
  CLockHelper guard(&m_lock, true);
  m_tasks[localID] = running;
  // A transfer the engine runs for no host command had no announcement.
  if (running.hostCmd == 0) return;
  auto found = findAnnounced(localID, running.hostCmd);
  if (found == m_announced.end()) return;
  const bool cancelled = found->cancelled;
  m_announced.erase(found);
  if (cancelled) running.cancel->store(true);
}

bool fileTaskTable::remove(int64 localID) {
  CLockHelper guard(&m_lock, true);
  auto it = m_tasks.find(localID);
  if (it == m_tasks.end()) return false;
  bool cancelled = it->second.cancel->load();
  m_tasks.erase(it);
  return cancelled;
}

void fileTaskTable::cancel(int64 localID, unsigned short hostCmd) {
  CLockHelper guard(&m_lock, true);
  auto it = m_tasks.find(localID);
  if (it != m_tasks.end() && (hostCmd == 0 || it->second.hostCmd == hostCmd)) {
    it->second.cancel->store(true);
    return;
  }
  auto found = findAnnounced(localID, hostCmd);
  if (found != m_announced.end()) found->cancelled = true;
}

void fileTaskTable::cancelOutside(unsigned int liveSession) {
  CLockHelper guard(&m_lock, true);
  for (auto& entry : m_tasks) {
    const unsigned int session = entry.second.session;
    if (session != 0 && session != liveSession) entry.second.cancel->store(true);
  }
  m_announced.erase(std::remove_if(m_announced.begin(), m_announced.end(),
                                   [&](const announced& a) {
                                     return a.session != 0 && a.session != liveSession;
                                   }),
                    m_announced.end());
}

void fileTaskTable::cancelAll() {
  CLockHelper guard(&m_lock, true);
  for (auto& entry : m_tasks) entry.second.cancel->store(true);
  m_announced.clear();
}

std::atomic<bool>* fileTaskTable::get(int64 localID) {
  CLockHelper guard(&m_lock, true);
  auto it = m_tasks.find(localID);
  return it == m_tasks.end() ? nullptr : it->second.cancel;
}

}  // namespace imsdk

// fileTaskTable: running transfers of one direction by local id.
#include "net/fileTaskTable.h"

#include "core/CLockHelper.h"

namespace imsdk {

void fileTaskTable::add(int64 localID, const task& running) {
  CLockHelper guard(&m_lock, true);
  m_tasks[localID] = running;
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
  if (it == m_tasks.end()) return;
  if (hostCmd == 0 || it->second.hostCmd == hostCmd) it->second.cancel->store(true);
}

void fileTaskTable::cancelOutside(unsigned int liveSession) {
  CLockHelper guard(&m_lock, true);
  for (auto& entry : m_tasks) {
    const unsigned int session = entry.second.session;
    if (session != 0 && session != liveSession) entry.second.cancel->store(true);
  }
}

void fileTaskTable::cancelAll() {
  CLockHelper guard(&m_lock, true);
  for (auto& entry : m_tasks) entry.second.cancel->store(true);
}

std::atomic<bool>* fileTaskTable::get(int64 localID) {
  CLockHelper guard(&m_lock, true);
  auto it = m_tasks.find(localID);
  return it == m_tasks.end() ? nullptr : it->second.cancel;
}

}  // namespace imsdk

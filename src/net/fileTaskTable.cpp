// fileTaskTable: running transfers of one direction by local id.
#include "net/fileTaskTable.h"

#include "core/CLockHelper.h"

namespace imsdk {

void fileTaskTable::add(int64 localID, std::atomic<bool>* cancel) {
  CLockHelper guard(&m_lock, true);
  m_tasks[localID] = cancel;
}

bool fileTaskTable::remove(int64 localID) {
  CLockHelper guard(&m_lock, true);
  auto it = m_tasks.find(localID);
  if (it == m_tasks.end()) return false;
  bool cancelled = it->second->load();
  m_tasks.erase(it);
  return cancelled;
}

void fileTaskTable::cancel(int64 localID) {
  CLockHelper guard(&m_lock, true);
  auto it = m_tasks.find(localID);
  if (it != m_tasks.end()) it->second->store(true);
}

void fileTaskTable::cancelAll() {
  CLockHelper guard(&m_lock, true);
  for (auto& task : m_tasks) task.second->store(true);
}

std::atomic<bool>* fileTaskTable::get(int64 localID) {
  CLockHelper guard(&m_lock, true);
  auto it = m_tasks.find(localID);
  return it == m_tasks.end() ? nullptr : it->second;
}

}  // namespace imsdk

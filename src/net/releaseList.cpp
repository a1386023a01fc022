// releaseList: the list of a channel's sockets and its release; see
// releaseList.h.
#include "net/releaseList.h"

#include <utility>
#include <vector>

#include "core/CLockHelper.h"

namespace imsdk {

releaseList::entry::entry(entry&& other) noexcept
    : m_list(std::exchange(other.m_list, nullptr)), m_key(other.m_key) {}

releaseList::entry& releaseList::entry::operator=(entry&& other) noexcept {
  if (this != &other) {
    // The held socket is taken off its list before the new key is stored; if m_key were
    // overwritten first, the old socket would stay listed with no entry left to remove it.
    leave();
    m_list = std::exchange(other.m_list, nullptr);
    m_key = other.m_key;
  }
  return *this;
}

releaseList::entry::~entry() { leave(); }

void releaseList::entry::leave() {
  if (m_list != nullptr) m_list->remove(m_key);
  m_list = nullptr;
}

releaseList::entry releaseList::enlist(const std::shared_ptr<sdkSslSocket>& socket) {
  if (!socket) return entry();
  uint64_t key = 0;
  bool stopNow = false;
  {
    CLockHelper guard(&m_lock, true);
    key = m_nextKey++;
    m_sockets.emplace(key, socket);
    // The flag is read under the lock that releaseAll() holds while it sets the flag and copies
    // the map. So a racing socket is either in that copy or sees true here, and is stopped either
    // way.
    stopNow = m_released.load();
  }
  if (stopNow) socket->RdyClose();
  return entry(this, key);
}

void releaseList::releaseAll() {
  std::vector<std::shared_ptr<sdkSslSocket>> sockets;
  {
    CLockHelper guard(&m_lock, true);
    m_released.store(true);
    for (const auto& s : m_sockets) sockets.push_back(s.second);
  }
  // The copied pointers keep each socket alive although its entry may leave meanwhile, and
  // RdyClose runs with the lock free.
  for (const auto& socket : sockets) socket->RdyClose();
}

void releaseList::interrupt() {
  std::vector<std::shared_ptr<sdkSslSocket>> sockets;
  {
    CLockHelper guard(&m_lock, true);
    for (const auto& s : m_sockets) sockets.push_back(s.second);
  }
  for (const auto& socket : sockets) socket->RdyClose();
}

void releaseList::reset() {
  CLockHelper guard(&m_lock, true);
  m_released.store(false);
}

void releaseList::remove(uint64_t key) {
  // Declared before guard, so it is destroyed after it: locals go in reverse order.
  std::shared_ptr<sdkSslSocket> leaving;
  CLockHelper guard(&m_lock, true);
  const auto at = m_sockets.find(key);
  if (at == m_sockets.end()) return;
  // The socket may go with its last holder: after the lock is released.
  leaving = std::move(at->second);
  m_sockets.erase(at);
}

}  // namespace imsdk

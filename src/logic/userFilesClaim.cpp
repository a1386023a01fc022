// userFilesClaim: the process's table of claimed user folders, each held by
// an OS lock on the folder.
#include "logic/userFilesClaim.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>
#include <utility>

#include "common/ownerOnly.h"
#include "common/processWide.h"
#include "common/tools.h"
#include "core/CLockHelper.h"

namespace imsdk {

namespace {

// A descriptor of a claimed folder; closing it lets the folder's lock go.
class folderLock {
 public:
  folderLock() = default;
  explicit folderLock(int fd) : m_fd(fd) {}
  folderLock(folderLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  folderLock& operator=(folderLock&& other) noexcept {
    std::swap(m_fd, other.m_fd);
    return *this;
  }
  ~folderLock() {
    if (m_fd >= 0) close(m_fd);
  }
  folderLock(const folderLock&) = delete;
  folderLock& operator=(const folderLock&) = delete;

  // Locks folder for this process alone, without waiting.
  static userFilesClaim::outcome take(const std::string& folder, folderLock& out) {
    if (!tools::createDir(folder.c_str())) return userFilesClaim::unusable;
    folderLock opened(ownerOnly::openFolder(folder));
    if (opened.m_fd < 0) return userFilesClaim::unusable;
    int locked;
    do {
      locked = flock(opened.m_fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0)
      return errno == EWOULDBLOCK ? userFilesClaim::inUse : userFilesClaim::unusable;
    out = std::move(opened);
    return userFilesClaim::claimed;
  }

 private:
  int m_fd = -1;
};

struct owner {
  const userFilesClaim* claim;
  folderLock lock;
};

// Folder -> the claim that holds it.
struct claimTable {
  CLocker lock;
  std::map<std::string, owner> owners IM_GUARDED_BY(lock);

  // The entry of claim, or end().
  std::map<std::string, owner>::iterator of(const userFilesClaim* claim) IM_REQUIRES(lock) {
    for (auto it = owners.begin(); it != owners.end(); ++it)
      if (it->second.claim == claim) return it;
    return owners.end();
  }
};

// Process-wide: a client the host left running may still give its claim up
// while the process exits.
claimTable& claims() { return processWide<claimTable>(); }

}  // namespace

userFilesClaim::~userFilesClaim() { release(); }

userFilesClaim::outcome userFilesClaim::take(const std::string& folder) {
  claimTable& table = claims();
  CLockHelper guard(&table.lock, true);
  auto it = table.owners.find(folder);
  if (it != table.owners.end()) return it->second.claim == this ? claimed : inUse;
  folderLock lock;
  const outcome taken = folderLock::take(folder, lock);
  if (taken != claimed) return taken;
  auto held = table.of(this);
  if (held != table.owners.end()) table.owners.erase(held);
  table.owners.emplace(folder, owner{this, std::move(lock)});
  return claimed;
}

void userFilesClaim::release() {
  claimTable& table = claims();
  CLockHelper guard(&table.lock, true);
  auto held = table.of(this);
  if (held != table.owners.end()) table.owners.erase(held);
}

std::string userFilesClaim::held() const {
  claimTable& table = claims();
  CLockHelper guard(&table.lock, true);
  auto it = table.of(this);
  return it == table.owners.end() ? std::string() : it->first;
}

}  // namespace imsdk

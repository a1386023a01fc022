// userFilesClaim: the process's table of claimed user folders.
#include "logic/userFilesClaim.h"

#include <map>

#include "core/CLockHelper.h"

namespace imsdk {

namespace {

// Folder -> the claim that holds it.
struct claimTable {
  CLocker lock;
  std::map<std::string, const userFilesClaim*> owners IM_GUARDED_BY(lock);
};

// Never destroyed: a client the host left running may still give its claim
// up while the process exits.
claimTable& claims() {
  static claimTable* table = new claimTable;
  return *table;
}

}  // namespace

userFilesClaim::~userFilesClaim() { release(); }

bool userFilesClaim::take(const std::string& folder) {
  claimTable& table = claims();
  CLockHelper guard(&table.lock, true);
  auto it = table.owners.find(folder);
  if (it != table.owners.end()) return it->second == this;
  for (auto held = table.owners.begin(); held != table.owners.end(); ++held) {
    if (held->second != this) continue;
    table.owners.erase(held);
    break;
  }
  table.owners.emplace(folder, this);
  return true;
}

void userFilesClaim::release() {
  claimTable& table = claims();
  CLockHelper guard(&table.lock, true);
  for (auto held = table.owners.begin(); held != table.owners.end(); ++held) {
    if (held->second != this) continue;
    table.owners.erase(held);
    return;
  }
}

std::string userFilesClaim::held() const {
  claimTable& table = claims();
  CLockHelper guard(&table.lock, true);
  for (const auto& entry : table.owners)
    if (entry.second == this) return entry.first;
  return std::string();
}

}  // namespace imsdk

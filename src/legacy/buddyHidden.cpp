// buddyLogic::updateHiddenBuddys: the older core's hidden-account step of
// the login synchronisation (buddies only; the newer build's wider step
// also marks groups).
#include <map>
#include <set>
#include <vector>

#include "ap_types.h"
#include "buddyLogic/buddyLogic.h"
#include "cacheMgr/cacheMgr.h"
#include "legacy/hiddenMarks.h"
#include "logic/featureFrame.h"
#include "net/netCmd.h"

namespace imsdk {

void buddyLogic::updateHiddenBuddys() {
  if (_logic == nullptr || _cache == nullptr) return;
  const remoteOp hiddenAccounts{net_cmd_getHiddenAccountNew, LogTagBuddy,
                                "get hiddenAccountNew error!",
                                "get hiddenAccountNew code = %ld"};
  com::yox::im::ap::SessionTicket ticket;
  com::yox::im::ap::HiddenPWDResult result;
  // A refusal carries no list: taking it as "nothing hidden" would unhide
  // every hidden buddy.
  if (!runRemote(_logic, hiddenAccounts, ticket, result, nullptr)) return;
  // The marks go on the contacts the file holds after this synchronisation.
  settle();
  std::set<int64> hidden;
  for (const auto& entry : result.haccounts)
    hidden.insert(entry.second.begin(), entry.second.end());
  std::vector<st_buddyBean> changed = hiddenMarkChanges(_cache->getBuddys(), hidden);
  std::vector<st_buddyBean> deleted;
  std::vector<st_buddyBean> inserted;
  _cache->setBuddys(deleted, inserted, changed);
}

}  // namespace imsdk

// hiddenMarks: which buddies a list of hidden ids marks or unmarks.
#include "legacy/hiddenMarks.h"

namespace imsdk {

// Advances through the buddies and the hidden ids together, both in ascending order, so one pass
// settles every buddy and the result comes out in id order.
std::vector<st_buddyBean> hiddenMarkChanges(const std::map<int64, st_buddyBean>& buddies,
                                            const std::set<int64>& hidden) {
  std::vector<st_buddyBean> changed;
  // Never steps back: with buddies 3, 5, 9 and hidden ids 4, 5 it waits on 4 at buddy 3, matches
  // 5, then ends before 9.
  auto id = hidden.begin();
  for (const auto& entry : buddies) {
    while (id != hidden.end() && *id < entry.first) ++id;
    // The edit goes into a copy; the input map keeps its old marks.
    st_buddyBean buddy = entry.second;
    if (id != hidden.end() && *id == entry.first) {
      buddy.isstar |= kBuddyHiddenMark;
      changed.push_back(buddy);
    } else if ((buddy.isstar & kBuddyHiddenMark) != 0) {
      buddy.isstar &= ~kBuddyHiddenMark;
      changed.push_back(buddy);
    }
  }
  return changed;
}

}  // namespace imsdk

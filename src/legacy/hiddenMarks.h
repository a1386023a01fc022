// hiddenMarks: the hidden mark of a buddy (bit 0x2000 of isstar) and the
// older synchronisation's rule for which buddies a list of hidden ids
// changes.
#ifndef IMSDK_LEGACY_HIDDENMARKS_H
#define IMSDK_LEGACY_HIDDENMARKS_H

#include <map>
#include <set>
#include <vector>

#include "cmd/recBuddy.h"
#include "common/imTypes.h"

namespace imsdk {

constexpr int32 kBuddyHiddenMark = 0x2000;

// One ordered walk of the buddies (by id) and the hidden ids: a listed
// buddy gets the mark and is returned (also when it had it already), an
// unlisted buddy that has the mark loses it and is returned; other bits of
// isstar stay. Ids that name no buddy change nothing.
std::vector<st_buddyBean> hiddenMarkChanges(const std::map<int64, st_buddyBean>& buddies,
                                            const std::set<int64>& hidden);

}  // namespace imsdk

#endif

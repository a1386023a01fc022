// syncBounds: how much one synchronisation takes from the lists the server
// names. Each reply is bounded on its own; these bound what a step keeps
// across replies: the pages of one list and the entries of one list kind
// (counted as the server lists them, not as stored plus new, so that a list
// that turned over converges). The figures are a few times the largest
// ordinary account (10,000 contacts in 100 pages, 1,000 groups of 50
// members, 200 conversations of 100 offline messages). A list beyond them
// ends its step with a log line and tells the host (err_sdk_syncBound): what
// was stored before the bound stays, nothing past it is taken, and the
// step's stamps are not written, so the next synchronisation tries again.
// An offline pull is not refused: it goes on in rounds of the pull bounds.
#ifndef IMSDK_LOGIC_SYNCBOUNDS_H
#define IMSDK_LOGIC_SYNCBOUNDS_H

#include <cstddef>
#include <cstdint>

#include "common/imTypes.h"

namespace imsdk {
namespace syncBounds {

// Pages of one paged list: the contact list, one group's member list.
const size_t kMaxPages = 1000;
// Contacts of the user.
const size_t kMaxContacts = 20000;
// Members of one group.
const size_t kMaxGroupMembers = 10000;
// Pages and messages of one round of a conversation's offline pull.
const size_t kMaxPullPages = 100;
const size_t kMaxPulledMessages = 3000;

// A page number (counted from 1) fits the wire's 16-bit page field.
inline bool pageFits(int64 page) { return page >= 1 && page <= INT16_MAX; }

}  // namespace syncBounds
}  // namespace imsdk

#endif

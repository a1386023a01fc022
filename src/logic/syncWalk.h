// syncWalk: the two pieces every paged synchronisation with the server
// shares (contacts, group members, group files).
//
//  - pageStampDiff compares the page stamps kept locally with the server's
//    list and names the pages to fetch and the pages the server no longer
//    has. Pages are matched by number: page i is current only when a stamp
//    for page i is stored and equals the server's entry i.
//  - mergeWalk walks a local and a server list, both sorted ascending by a
//    signed 64-bit id, once, and reports every id as on both sides, local
//    only or server only.
#ifndef IMSDK_LOGIC_SYNCWALK_H
#define IMSDK_LOGIC_SYNCWALK_H

#include <cstddef>
#include <map>
#include <vector>

#include "common/imTypes.h"

namespace imsdk {

struct pageStampChanges {
  std::vector<int> changed;  // server pages (list index) to fetch, ascending
  std::vector<int> removed;  // stored pages not below the server's count
};

// stored: page (list index from 0) to stamp; negative pages are ignored.
// server: the server's stamps, entry i for page i.
pageStampChanges pageStampDiff(const std::map<int, int64>& stored,
                               const std::vector<int64>& server);

// Calls both(localItem, serverItem) for equal ids, localOnly(localItem) for
// an id only the local list holds and serverOnly(serverItem) for one only
// the server holds, in ascending id order. localId and serverId give an
// element's id. Both lists must be sorted ascending by that id. A server
// list passed as non-const hands its elements over as such, for the calls
// to move from.
template <class Local, class ServerList, class LocalId, class ServerId, class Both,
          class LocalOnly, class ServerOnly>
void mergeWalk(const std::vector<Local>& local, ServerList& server, LocalId localId,
               ServerId serverId, Both both, LocalOnly localOnly, ServerOnly serverOnly) {
  size_t l = 0;
  size_t s = 0;
  while (l < local.size() && s < server.size()) {
    int64 lid = localId(local[l]);
    int64 sid = serverId(server[s]);
    if (lid == sid) {
      both(local[l++], server[s++]);
    } else if (lid < sid) {
      localOnly(local[l++]);
    } else {
      serverOnly(server[s++]);
    }
  }
  for (; l < local.size(); ++l) localOnly(local[l]);
  for (; s < server.size(); ++s) serverOnly(server[s]);
}

}  // namespace imsdk

#endif

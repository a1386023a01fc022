// Page-stamp comparison of the paged synchronisations.
#include "logic/syncWalk.h"

namespace imsdk {

// Finds the pages to fetch by index and the pages to drop by count: stored {0:5, 1:7, 4:9} against
// server {5, 8} gives changed 1 and removed 4.
pageStampChanges pageStampDiff(const std::map<int, int64>& stored,
                               const std::vector<int64>& server) {
  pageStampChanges out;
  for (size_t i = 0; i < server.size(); ++i) {
    auto it = stored.find(static_cast<int>(i));
    if (it == stored.end() || it->second != server[i])
      out.changed.push_back(static_cast<int>(i));
  }
  for (const auto& entry : stored) {
    // The sign is tested first: a negative page cast to size_t would turn huge and count as
    // removed.
    if (entry.first >= 0 && static_cast<size_t>(entry.first) >= server.size())
      out.removed.push_back(entry.first);
  }
  return out;
}

}  // namespace imsdk

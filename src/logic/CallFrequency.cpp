// CallFrequency: minimum intervals from the catalogue, stamps on the
// monotonic clock.
#include "logic/CallFrequency.h"

#include "cmd/cmdCatalog.h"
#include "common/tools.h"

namespace imsdk {

// Refuses a command repeated before its minimum interval has passed, using two tables indexed by
// command number.
CallFrequency::CallFrequency() {
  for (int cmd = 0; cmd < logic_cmd_max; cmd++) {
    callInterval[cmd] = kCmdCatalog[cmd].minIntervalMs;
    lastCallTime[cmd] = 0;
  }
}

int32 CallFrequency::interval(int cmd) const {
  return cmd >= 0 && cmd < logic_cmd_max ? callInterval[cmd] : 0;
}

bool CallFrequency::canCallInClient(int cmd) {
  int32 limit = interval(cmd);
  // Numbers outside the table also get 0, so lastCallTime is never indexed with them.
  if (limit == 0) return true;
  int64 now = tools::get_Startmsec();
  // With a limit of 1000 and a stamp of 5000, a call at 5999 is refused and one at 6000 accepted.
  if (now - lastCallTime[cmd] < limit) return false;
  lastCallTime[cmd] = now;
  return true;
}

}  // namespace imsdk

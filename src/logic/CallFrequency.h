// CallFrequency: the per-client rate limit of host commands. Each command
// number below 160 has a minimum interval between two accepted calls (from
// the command catalogue; 0 is unlimited) and the time of its last accepted
// call. Used only on the client's single "request" thread, so it has no
// lock.
#ifndef IMSDK_LOGIC_CALLFREQUENCY_H
#define IMSDK_LOGIC_CALLFREQUENCY_H

#include "cmd/cmdTable.h"
#include "common/imTypes.h"

namespace imsdk {

class CallFrequency {
 public:
  CallFrequency();

  // True when cmd may run now; an accepted call of a limited command moves
  // its stamp to now, a refused one leaves it. Numbers outside the table are
  // unlimited.
  bool canCallInClient(int cmd);
  // The minimum interval of cmd in milliseconds; 0 when unlimited.
  int32 interval(int cmd) const;

 private:
  int32 callInterval[logic_cmd_max];
  int64 lastCallTime[logic_cmd_max];
};

}  // namespace imsdk

#endif

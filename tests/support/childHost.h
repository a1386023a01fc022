// childHost: what the tests' stand-alone host programs, run by
// childProcess, share: a line to the test on descriptor 3, and the event
// that says the push channel of a session is up (its synchronisation done).
#ifndef IMTEST_SUPPORT_CHILDHOST_H
#define IMTEST_SUPPORT_CHILDHOST_H

#include <unistd.h>

#include <string>

#include "cmd/cmdTable.h"
#include "cmd/recAccount.h"

namespace imtest {

inline void say(const std::string& line) {
  const std::string text = line + "\n";
  (void)!write(3, text.data(), text.size());
}

// Whether the callback's (cmd, record) is event 109 with type 0.
inline bool pushChannelUp(unsigned short cmd, void* record) {
  return cmd == imsdk::logic_cmd_netNotifyer && record != nullptr &&
         static_cast<imsdk::resp_netNotifyer*>(static_cast<imsdk::_sdkcmd_base*>(record))
                 ->type == 0;
}

}  // namespace imtest

#endif

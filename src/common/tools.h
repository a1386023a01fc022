// tools: the engine's toolbox of time, text, number, list, file and path
// helpers. Every member is static and keeps no state.
#ifndef IMSDK_COMMON_TOOLS_H
#define IMSDK_COMMON_TOOLS_H

#include <string>
#include <vector>

#include "common/imTypes.h"

namespace imsdk {

class tools {
 public:
  tools() {}

  // ---- time --------------------------------------------------------------
  // Wall-clock milliseconds since the epoch.
  static int64 get_mill_sec();
  // Monotonic millisecond tick for intervals and timers; only differences
  // between two calls mean anything.
  static int64 get_Startmsec();
  // Suspends the calling thread for ms milliseconds.
  static void sleep(int32 ms);

  // ---- numbers and lists -------------------------------------------------

  // ---- text --------------------------------------------------------------

  // ---- files and paths ---------------------------------------------------

  // ---- object ids --------------------------------------------------------

  // ---- offline-login verifier and key wrap -------------------------------

  // ---- pinyin ------------------------------------------------------------
};

}  // namespace imsdk

#endif

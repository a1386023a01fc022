// tools: time helpers.
#include "common/tools.h"

#include <sys/time.h>
#include <time.h>

namespace imsdk {

int64 tools::get_mill_sec() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<int64>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

int64 tools::get_Startmsec() {
  // Boot time keeps counting through suspend and never steps back, unlike
  // the wall clock.
  struct timespec ts;
  clock_gettime(CLOCK_BOOTTIME, &ts);
  return static_cast<int64>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void tools::sleep(int32 ms) {
  if (ms <= 0) return;
  struct timespec req;
  req.tv_sec = ms / 1000;
  req.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  while (nanosleep(&req, &req) != 0) {
  }
}

}  // namespace imsdk

// fdIo: whole reads and writes on an open descriptor.
#include "common/fdIo.h"

#include <errno.h>
#include <unistd.h>

namespace imsdk {
namespace fdIo {

// Both functions advance a position through the caller's buffer until the whole count is done, and
// repeat a call that a signal interrupted.
ssize_t readAt(int fd, void* buffer, size_t size, off_t at) {
  char* p = static_cast<char*>(buffer);
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, p + got, size - got, at + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

bool writeAll(int fd, const void* data, size_t len) {
  const char* p = static_cast<const char*>(data);
  while (len > 0) {
    const ssize_t n = ::write(fd, p, len);
    if (n < 0 && errno == EINTR) continue;
    // A zero count would leave len unchanged and repeat forever, so it ends the loop as a failure.
    if (n <= 0) return false;
    p += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace fdIo
}  // namespace imsdk

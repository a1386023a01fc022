// ownerOnly: folders 0700, files 0600, wider ones narrowed when opened.
#include "common/ownerOnly.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace imsdk {

namespace {

const mode_t kOthers = 077;

// The open(2) flags of an fopen mode; -1 for a mode fopen would refuse.
int flagsOf(const char* mode) {
  if (mode == nullptr) return -1;
  const bool plus = std::strchr(mode, '+') != nullptr;
  switch (mode[0]) {
    case 'r': return plus ? O_RDWR : O_RDONLY;
    case 'w': return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a': return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default: return -1;
  }
}

// Narrows what st describes through chmodder when it has bits beyond the
// owner's; true when none are left. Only files and folders are the
// engine's: a device (a path that leads to one) is left alone.
template <typename Chmod>
bool narrowed(const struct stat& st, Chmod chmodder) {
  if ((st.st_mode & kOthers) == 0) return true;
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return false;
  return chmodder(st.st_mode & 0700) == 0;
}

}  // namespace

bool ownerOnly::narrow(int fd) {
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return false;
  return narrowed(st, [fd](mode_t m) { return fchmod(fd, m); });
}

bool ownerOnly::narrow(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  // A link's own bits mean nothing; what it points to is not the engine's
  // to change.
  if (S_ISLNK(st.st_mode)) return true;
  return narrowed(st, [&path](mode_t m) { return chmod(path.c_str(), m); });
}

int ownerOnly::open(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(kFileMode));
  // A file the open created already has no other bits; one that existed
  // may have them.
  if (fd >= 0) narrow(fd);
  return fd;
}

FILE* ownerOnly::fopen(const std::string& path, const char* mode) {
  const int flags = flagsOf(mode);
  if (flags < 0) {
    errno = EINVAL;
    return nullptr;
  }
  int fd = open(path, flags);
  if (fd < 0) return nullptr;
  FILE* f = ::fdopen(fd, mode);
  if (f == nullptr) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
  }
  return f;
}

bool ownerOnly::folder(const std::string& path) {
  if (path.empty()) return false;
  // Each folder on the way, from the first missing one to the last.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    const std::string prefix = path.substr(0, i);
    if (prefix.back() == '/' || access(prefix.c_str(), F_OK) == 0) continue;
    // Another thread making the same folder at the same moment is success.
    if (mkdir(prefix.c_str(), static_cast<mode_t>(kFolderMode)) != 0 && errno != EEXIST)
      return false;
  }
  struct stat st;
  std::string last = path;
  while (last.size() > 1 && last.back() == '/') last.pop_back();
  if (stat(last.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return narrow(last);
}

}  // namespace imsdk

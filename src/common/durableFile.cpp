// durableFile: temporary file, sync, rename, folder sync.
#include "common/durableFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "common/fdIo.h"
#include "common/ownerOnly.h"

namespace imsdk {

std::string durableFile::folderOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool durableFile::sync(const std::string& path) {
  // Opened for the sync alone: nothing is read or written through it, so
  // it is not walked; never through a link, never waiting on a FIFO.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st;
  bool ok =
      fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) && ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool durableFile::moveInto(const std::string& tmp, const std::string& target) {
  if (::rename(tmp.c_str(), target.c_str()) != 0) return false;
  sync(folderOf(target));
  return true;
}

bool durableFile::replace(const std::string& tmp, const std::string& target) {
  return sync(tmp) && moveInto(tmp, target);
}

bool durableFile::write(const std::string& target, const void* data, size_t len) {
  if (data == nullptr && len > 0) return false;
  const std::string tmp = target + ".tmp";
  // A leftover of an interrupted write goes first, so that the new file
  // is the user's alone and no link planted at that name.
  if (::unlink(tmp.c_str()) != 0 && errno != ENOENT) return false;
  int fd = ownerOnly::open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
  if (fd < 0) return false;
  bool ok = fdIo::writeAll(fd, data, len) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok || !moveInto(tmp, target)) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace imsdk

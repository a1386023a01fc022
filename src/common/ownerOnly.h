// ownerOnly: the one place where the engine makes its folders and opens the
// files it writes, so that a user's data at rest is readable by that user
// alone. Whatever the process's umask, a folder made here is 0700 and a
// file 0600 (a umask can only take bits away), and a folder or file of the
// engine's that exists with group or other bits (left by an earlier build)
// loses them when it is opened here. Only the owner's bits stay.
//
// Files the engine merely reads that may be the host's (a file to send)
// are opened elsewhere: nothing here is meant for them.
#ifndef IMSDK_COMMON_OWNERONLY_H
#define IMSDK_COMMON_OWNERONLY_H

#include <cstdio>
#include <string>

namespace imsdk {

class ownerOnly {
 public:
  static const unsigned kFolderMode = 0700;
  static const unsigned kFileMode = 0600;

  // open(2) of path with flags (O_CLOEXEC added) and kFileMode for a file
  // it creates; a file that existed is narrowed. -1 (errno set) on failure.
  static int open(const std::string& path, int flags);
  // The same as a stdio stream; mode is fopen's ("wb", "ab", "a+" ...; "r"
  // modes open without creating).
  static FILE* fopen(const std::string& path, const char* mode);
  // Makes path a folder: every missing folder on the way is created with
  // kFolderMode, and the last one, when it existed, is narrowed (the
  // folders above it are left as they are). False when a folder could not
  // be made or something else is in the way.
  static bool folder(const std::string& path);
  // Takes the group and other bits off an existing file or folder (a link
  // at path is not followed, a device is left alone); true when it has
  // none afterwards. A missing path is true: there is nothing to narrow.
  static bool narrow(const std::string& path);
  // The same for an open descriptor.
  static bool narrow(int fd);
};

}  // namespace imsdk

#endif

// ownerOnly: the one place where the engine makes its folders and opens the
// files it reads or writes, so that what it uses is the user's alone.
//
// A path under the root (setRoot) is walked from the root's descriptor,
// one component at a time (openat with O_NOFOLLOW): every folder on the
// way and the file itself must be a folder or a regular file owned by the
// process's effective user. A link, a FIFO, a device, a socket or anything
// another account owns is refused: it is never read, written, narrowed or
// followed, and nothing is swapped between the check and the use, since
// the use is the descriptor that was checked. A path outside the root (a
// file the host names) has only its last component checked so.
//
// Whatever the process's umask, a folder made here is 0700 and a file
// 0600, and a folder or file of the user's that exists with group or other
// bits (left by an earlier build) loses them when it is opened here.
//
// A refusal sets errno (ELOOP for a link, EPERM otherwise), is kept for
// the calling thread (lastRefusal) and goes to the reporter (setReporter),
// which writes it to the day log at error level.
#ifndef IMSDK_COMMON_OWNERONLY_H
#define IMSDK_COMMON_OWNERONLY_H

#include <cstdio>
#include <string>

namespace imsdk {

class ownerOnly {
 public:
  static const unsigned kFolderMode = 0700;
  static const unsigned kFileMode = 0600;

  // Receives each refusal (refused true: the path and why) and each note
  // (refused false: what was taken from a file). Called on the calling
  // thread, with no lock of this class held; a line equal to the one
  // reported just before it is not reported again.
  typedef void (*reporter)(bool refused, const std::string& path, const std::string& what);

  // The folder (ending in "/") under which every component is checked.
  // Set once per process by the client manager; the first one stays.
  static void setRoot(const std::string& root);
  static std::string root();
  static void setReporter(reporter r);
  // Reports what was taken from path, or why it was not, without a secret
  // (refused true: at error level), as a refusal is reported.
  static void note(bool refused, const std::string& path, const std::string& what);

  // open(2) of path with flags (O_CLOEXEC, O_NOFOLLOW added) and kFileMode
  // for a file it creates; a file that existed is narrowed. Never blocks
  // in the open (a FIFO is refused, not waited for); O_TRUNC truncates only
  // a file that passed the check. -1 (errno set) on failure or refusal.
  static int open(const std::string& path, int flags);
  // The same as a stdio stream; mode is fopen's ("wb", "ab", "a+" ...; "r"
  // modes open without creating).
  static FILE* fopen(const std::string& path, const char* mode);
  // Makes path a folder: every missing folder on the way is created with
  // kFolderMode, and the last one, when it existed, is narrowed. False
  // when a folder could not be made or something is refused on the way.
  static bool folder(const std::string& path);
  // Takes the group and other bits off an existing file or folder of the
  // user's; true when it has none afterwards. A missing path is true:
  // there is nothing to narrow. Anything refused is false, left as it is.
  static bool narrow(const std::string& path);
  // The same for an open descriptor; false for what is not a regular file
  // or folder of the user's.
  static bool narrow(int fd);
  // narrow() for a file beside one this process opened through open() or
  // narrow() (a journal beside an open database). When its folder is the
  // user's and no other account may write it, nobody else can add or swap
  // an entry there: the file is looked at by name, and a missing file or a
  // regular file of the user's without group or other bits costs two
  // lstat calls instead of a walk. Anything else goes through narrow().
  static bool narrowBesideOpened(const std::string& path);

  // "<path>: <reason>" of this thread's last call when it refused
  // something, else empty.
  static std::string lastRefusal();
};

}  // namespace imsdk

#endif

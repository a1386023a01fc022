// ownerOnly: the one place where the engine makes its folders and opens the
// files it reads or writes, so that what it uses is the user's alone.
//
// The root (setRoot) is the user's before anything under it is used: it
// and every folder above it belong to the user or to the system and no
// other account can write them, unless the folder is sticky (as the
// system's shared temporary folder is), as a careful login server checks a
// path; the root itself may not be written by another account even when
// sticky; a link on the way is followed only when the user or the system
// made it. These folders are opened to be walked and checked, never read
// (O_PATH), so one the user may only search (0711) passes. The root is
// opened once, when it passes, and its descriptor is kept for the process:
// every later walk starts there, so a root renamed or exchanged afterwards
// changes nothing the engine opens.
//
// A path under the root is walked from that descriptor, one component at a
// time (openat with O_NOFOLLOW): every folder on the way must be a folder
// of the process's effective user that no other account may write (unless
// sticky), and the file itself a regular file of that user. A link, a
// FIFO, a device, a socket, anything another account owns and a folder
// another account may write are refused: never read, written, narrowed or
// followed, and nothing is swapped between the check and the use, since
// the use is the descriptor that was checked. A path outside the root (a
// file the host names) has its folder checked as the root is and its last
// component walked so.
//
// Whatever the process's umask, a folder made here is 0700 and a file
// 0600. The engine's own folders (folder()) and files (open(), openIn())
// of the user's that exist with group or other bits (left by an earlier
// build) lose them when opened here; a file the host names to be read
// (openSource) is left as it is.
//
// A refusal sets errno (ELOOP for a link, EPERM otherwise), is kept for
// the calling thread (lastRefusal) and goes to the reporter (setReporter),
// which writes it to the day log at error level. What is reported while no
// reporter is set, or handed back by one with no log to write it to
// (keep), is kept (kKeptLines at most, then counted) and shown on standard
// error; the first log takes it (takeKept).
#ifndef IMSDK_COMMON_OWNERONLY_H
#define IMSDK_COMMON_OWNERONLY_H

#include <cstdio>
#include <functional>
#include <string>

#include "common/takenByLegacy.h"

// The older core takes this class from libtorvane.so: one root, one
// check and one log for every library of the process that links the
// engine.
#ifdef IM_LEGACY
#pragma push_macro("imsdk")
#undef imsdk
#endif
namespace imsdk {

class IM_TAKEN_BY_LEGACY ownerOnly {
 public:
  static const unsigned kFolderMode = 0700;
  static const unsigned kFileMode = 0600;

  // Lines reported before a reporter exists that are kept for it.
  static const unsigned kKeptLines = 64;

  // Receives each refusal (refused true: the path and why) and each note
  // (refused false: what was taken from a file). Called on the calling
  // thread, with no lock of this class held; a line equal to the one
  // reported just before it is not reported again.
  typedef void (*reporter)(bool refused, const std::string& path, const std::string& what);
  // Receives one kept line (takeKept).
  typedef std::function<void(bool refused, const std::string& path, const std::string& what)>
      lineTaker;

  // Checks root (a folder, "/" added when missing; missing folders are made
  // 0700, as the host would) as the header says and keeps its descriptor:
  // every component under it is walked from there. The first root that
  // passes stays for the process; true once one is held. A root that fails
  // is reported (the folder and why) and tried again at the next call.
  static bool setRoot(const std::string& root);
  // The root held, ending in "/"; empty while none is.
  static std::string root();
  // Sets the reporter (null: none) and lets the next line through even when
  // it repeats the last one reported.
  static void setReporter(reporter r);
  // For a reporter that has no log to write a line to: keeps it as if no
  // reporter were set, and shows it on standard error.
  static void keep(bool refused, const std::string& path, const std::string& what);
  // Hands the lines kept so far to each, oldest first, and forgets them;
  // the number of those dropped beyond kKeptLines (counted from 0 again).
  static size_t takeKept(const lineTaker& each);
  // Reports what was taken from path, or why it was not, without a secret
  // (refused true: at error level), as a refusal is reported.
  static void note(bool refused, const std::string& path, const std::string& what);

  // open(2) of path with flags (O_CLOEXEC, O_NOFOLLOW added) and kFileMode
  // for a file it creates; a file that existed is narrowed. Never blocks
  // in the open (a FIFO is refused, not waited for); O_TRUNC truncates only
  // a file that passed the check. -1 (errno set) on failure or refusal.
  // When folderFd is not null it receives a descriptor of the checked
  // folder that holds the file (the caller closes it), for openIn.
  static int open(const std::string& path, int flags, int* folderFd = nullptr);
  // A file the host names to be read (an upload's source): open() of path
  // read-only with the same walk and checks, the file left as it is (its
  // mode is the host's). The caller reads that descriptor, never the name.
  static int openSource(const std::string& path);
  // A descriptor of the checked folder that holds path's last component,
  // walked as open() walks it, with that component in name, when nothing
  // stands there or a regular file of the user's does: the folder a file
  // the host names is made in and moved into place, by its descriptor. -1
  // (errno set) on failure or refusal (a link, a FIFO, a folder, another
  // account's file at the name). The caller closes it.
  static int openFolderOf(const std::string& path, std::string& name);
  // open() of name (one component) in a folder this process walked
  // (folderFd from open), with the same checks and no walk; path is the
  // whole path, for a refusal's report.
  static int openIn(int folderFd, const std::string& name, const std::string& path, int flags);
  // The same as a stdio stream; mode is fopen's ("wb", "ab", "a+" ...; "r"
  // modes open without creating).
  static FILE* fopen(const std::string& path, const char* mode);
  // A descriptor of the folder at path, walked and checked as open() walks
  // a file's folders (nothing is made); -1 (errno set) on failure or
  // refusal. The caller closes it. The root's own is a walking descriptor
  // (O_PATH): a base for *at() calls only.
  static int openFolder(const std::string& path);
  // Makes path a folder, one of the engine's own: every missing folder on
  // the way is created with kFolderMode, one on the way that other accounts
  // may write is narrowed, and the last one, when it existed, is narrowed.
  // False when a folder could not be made or something is refused on the
  // way.
  static bool folder(const std::string& path);
  // Takes the group and other bits off an existing file or folder of the
  // user's; true when it has none afterwards. A missing path is true:
  // there is nothing to narrow. Anything refused is false, left as it is.
  static bool narrow(const std::string& path);
  // The same for an open descriptor; false for what is not a regular file
  // or folder of the user's.
  static bool narrow(int fd);
  // Removes path when it is a regular file of the user's, through its
  // walked folder (under the root: from the root's descriptor); anything
  // else there (another account's file, a link, a folder) stays. True when
  // no file of the user's is left at path.
  static bool removeOwn(const std::string& path);

  // "<path>: <reason>" of this thread's last call when it refused
  // something, else empty.
  static std::string lastRefusal();
};

IM_TAKEN_INTO_LEGACY(ownerOnly)
}  // namespace imsdk
#ifdef IM_LEGACY
#pragma pop_macro("imsdk")
#endif

#endif

// ownerOnly: the root checked and held as a descriptor; folders and files
// walked from it, used only when they are the user's, 0700/0600 and
// narrowed when opened.
#include "common/ownerOnly.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "common/heldFd.h"
#include "common/processWide.h"
#include "common/tools.h"

namespace imsdk {

namespace {

const mode_t kOthers = 077;
// Links followed while the root's folders are resolved, as the kernel's.
const int kMaxLinks = 40;

// A line reported that no log took yet.
struct keptLine {
  bool refused;
  std::string path;
  std::string what;
};

// The root held and the lines reported. Process-wide: a client's threads
// may open files while the process exits. Its lock is a leaf: nothing is
// called while it is held.
struct ownerState {
  std::mutex lock;
  std::string root;             // ends in "/"; empty while none is held
  std::atomic<int> rootFd{-1};  // set once, never closed
  std::string lastReported;
  std::vector<keptLine> kept;  // no log took them yet
  size_t keptDropped = 0;
  std::atomic<ownerOnly::reporter> report{nullptr};
};

ownerState& state() { return processWide<ownerState>(); }

// This thread's last refusal (cut to the buffer), empty when none. A
// buffer, not a string: a thread-local object would need a destructor.
thread_local char t_refusal[512];

// Writes a line to standard error when it takes it at once: the process's
// own, which the engine never waits for.
void toStandardError(bool refused, const std::string& path, const std::string& what) {
  const std::string line =
      std::string("<file> ") + (refused ? "refused " : "") + path + ": " + what + "\n";
  struct pollfd out = {STDERR_FILENO, POLLOUT, 0};
  if (line.size() > PIPE_BUF || poll(&out, 1, 0) != 1 || (out.revents & POLLOUT) == 0) return;
  const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
  (void)written;
}

// Keeps a line that no log took (s.lock held): kKeptLines at most, then
// counted.
void keepLocked(ownerState& s, bool refused, const std::string& path,
                const std::string& what) {
  if (s.kept.size() < ownerOnly::kKeptLines)
    s.kept.push_back(keptLine{refused, path, what});
  else
    ++s.keptDropped;
}

// Hands a line to the reporter unless it repeats the last one; while there
// is none, keeps it for the first log and shows it on standard error (a
// process that never makes a log sink - the older core alone - sees it
// there).
void report(bool refused, const std::string& path, const std::string& what) {
  ownerState& s = state();
  ownerOnly::reporter r = nullptr;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    const std::string line = path + ": " + what;
    if (s.lastReported == line) return;
    s.lastReported = line;
    r = s.report.load();
    if (r == nullptr) keepLocked(s, refused, path, what);
  }
  if (r != nullptr)
    r(refused, path, what);
  else
    toStandardError(refused, path, what);
}

// Records and reports a refusal; errno is err afterwards. Always false.
bool refuse(const std::string& path, const char* reason, int err) {
  snprintf(t_refusal, sizeof(t_refusal), "%s: %s", path.c_str(), reason);
  report(true, path, reason);
  errno = err;
  return false;
}

// refuse() for a function that answers with a descriptor: always -1.
int refusedFd(const std::string& path, const char* reason, int err) {
  refuse(path, reason, err);
  return -1;
}

// Why st is not the user's folder (or regular file); null when it is.
const char* problemOf(const struct stat& st, bool wantFolder) {
  if (S_ISLNK(st.st_mode)) return "a link";
  if (wantFolder && !S_ISDIR(st.st_mode)) return "not a folder";
  if (!wantFolder && !S_ISREG(st.st_mode)) return "not a regular file";
  if (st.st_uid != geteuid()) return "owned by another user";
  return nullptr;
}

const char kOthersWrite[] = "other accounts may write it and it is not sticky";
const char kRootWrite[] = "other accounts may write it";

// Whether another account may add, rename or remove entries of the folder
// st describes: it has a group or other write bit and is not sticky (in a
// sticky folder nobody may rename or remove what is not theirs).
bool othersMayWrite(const struct stat& st) {
  return (st.st_mode & 022) != 0 && (st.st_mode & S_ISVTX) == 0;
}

// Why a folder at or above the root is not closed to other accounts; null
// when it belongs to the user or the system and only they may write it,
// or when it is sticky.
const char* openToOthers(const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) return "not a folder";
  if (st.st_uid != geteuid() && st.st_uid != 0) return "owned by another user";
  if (othersMayWrite(st)) return kOthersWrite;
  return nullptr;
}

// Checks what fd was opened on; refuses (false) what is not the user's.
bool checked(int fd, const std::string& path, bool wantFolder) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  const char* problem = problemOf(st, wantFolder);
  return problem == nullptr || refuse(path, problem, EPERM);
}

// After an open of name in dir failed with err: a refusal when a link or
// an entry of the wrong type stands there, else the error as it was.
bool failedOpen(int dir, const char* name, const std::string& path, bool wantFolder, int err) {
  struct stat st;
  if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    const char* problem = problemOf(st, wantFolder);
    if (problem != nullptr) return refuse(path, problem, S_ISLNK(st.st_mode) ? ELOOP : EPERM);
  }
  errno = err;
  return false;
}

bool narrowed(int fd, const struct stat& st) {
  if ((st.st_mode & kOthers) == 0) return true;
  return fchmod(fd, st.st_mode & 0700) == 0;
}

// The components of a path, in order ("" and "." left out).
std::deque<std::string> componentsOf(const std::string& path) {
  std::deque<std::string> parts;
  for (std::string& part : tools::split_new(path, "/", ""))
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
  return parts;
}

// How the folders at and above the root, and those of a path outside it,
// are opened: to walk on from and to check, never to read, so a folder the
// user may only search (0711) passes.
const int kWalkOnly = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Opens a folder to resolve from ("/" or the current folder) and checks it.
int trustedStart(const std::string& shown) {
  heldFd dir(::open(shown == "/" ? "/" : ".", kWalkOnly));
  struct stat st;
  if (dir.get() < 0 || fstat(dir.get(), &st) != 0) return -1;
  const char* problem = openToOthers(st);
  if (problem != nullptr) return refusedFd(shown, problem, EPERM);
  return dir.release();
}

// The folder at path, resolved one component at a time from "/" (or the
// current folder), each folder on the way and the folder itself closed to
// other accounts (openToOthers), a link followed only when the user or the
// system made it. Missing folders are made 0700 when make is set. A
// descriptor of it, or -1 (refusals reported).
int trustedFolder(const std::string& path, bool make) {
  const bool absolute = !path.empty() && path[0] == '/';
  std::string shown = absolute ? "/" : "./";
  heldFd dir(trustedStart(shown));
  if (dir.get() < 0) return -1;
  std::deque<std::string> todo = componentsOf(path);
  int links = 0;
  while (!todo.empty()) {
    const std::string name = todo.front();
    todo.pop_front();
    const std::string at = shown + name;
    struct stat st;
    if (fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT || !make) return -1;
      if (mkdirat(dir.get(), name.c_str(), static_cast<mode_t>(ownerOnly::kFolderMode)) != 0 &&
          errno != EEXIST)
        return -1;
      if (fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    }
    if (S_ISLNK(st.st_mode)) {
      if (st.st_uid != geteuid() && st.st_uid != 0)
        return refusedFd(at, "a link another account made", ELOOP);
      if (++links > kMaxLinks) return refusedFd(at, "too many links", ELOOP);
      char target[PATH_MAX];
      const ssize_t n = readlinkat(dir.get(), name.c_str(), target, sizeof(target) - 1);
      if (n <= 0) return -1;
      target[n] = '\0';
      std::deque<std::string> more = componentsOf(target);
      todo.insert(todo.begin(), more.begin(), more.end());
      if (target[0] == '/') {
        shown = "/";
        dir.reset(trustedStart(shown));
        if (dir.get() < 0) return -1;
      }
      continue;
    }
    dir.reset(openat(dir.get(), name.c_str(), kWalkOnly));
    if (dir.get() < 0) return errno == ENOTDIR ? refusedFd(at, "not a folder", ENOTDIR) : -1;
    if (fstat(dir.get(), &st) != 0) return -1;
    const char* problem = openToOthers(st);
    if (problem != nullptr) return refusedFd(at, problem, EPERM);
    shown = at + "/";
  }
  return dir.release();
}

// A path as the folder it starts from (the root, or for a path outside it
// the folder of its last component) and the components below that.
struct walkPlan {
  std::string base;
  std::vector<std::string> parts;
  bool underRoot = false;
  bool ok = true;  // false: a ".." would leave the base
};

walkPlan planOf(const std::string& path) {
  walkPlan plan;
  const std::string root = ownerOnly::root();
  std::string rest;
  if (!root.empty() && path.compare(0, root.size(), root) == 0) {
    plan.base = root;
    plan.underRoot = true;
    rest = path.substr(root.size());
  } else {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    plan.base = slash == std::string::npos ? "." : trimmed.substr(0, slash + 1);
    rest = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
  }
  for (std::string& part : componentsOf(rest)) {
    if (part == "..") plan.ok = false;
    plan.parts.push_back(std::move(part));
  }
  return plan;
}

// A descriptor of the folder plan starts from: the root's, duplicated, or
// the folder outside the root, checked as the root is.
int openBase(const walkPlan& plan, bool make) {
  if (plan.underRoot) return fcntl(state().rootFd.load(), F_DUPFD_CLOEXEC, 0);
  return trustedFolder(plan.base, make);
}

// What a walk does with a folder of the user's that other accounts may
// write (othersMayWrite): refuse it, or (for the engine's own folders,
// made by folder()) take those bits off.
enum wideFolder { refuseWide, narrowWide };

// Opens (making it when make is set) the folder name in dir, checked: the
// user's, and closed to other accounts' writes as wide says.
int openFolderAt(int dir, const std::string& name, const std::string& path, bool make,
                 wideFolder wide) {
  const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = openat(dir, name.c_str(), flags);
  if (fd < 0 && errno == ENOENT && make) {
    // Another thread making the same folder at the same moment is success.
    if (mkdirat(dir, name.c_str(), static_cast<mode_t>(ownerOnly::kFolderMode)) != 0 &&
        errno != EEXIST)
      return -1;
    fd = openat(dir, name.c_str(), flags);
  }
  if (fd < 0) {
    failedOpen(dir, name.c_str(), path, true, errno);
    return -1;
  }
  heldFd held(fd);
  struct stat st;
  if (!checked(fd, path, true) || fstat(fd, &st) != 0) return -1;
  if (othersMayWrite(st)) {
    if (wide == refuseWide) return refusedFd(path, kOthersWrite, EPERM);
    if (!narrowed(fd, st)) return -1;
  }
  return held.release();
}

// The checked folder that holds the last component of plan (that folder
// itself when plan has no component), making missing folders when make is
// set; -1 on failure.
int openParent(const walkPlan& plan, bool make, wideFolder wide = refuseWide) {
  if (!plan.ok) {
    refuse(plan.base, "a path that leaves its folder", EPERM);
    return -1;
  }
  heldFd dir(openBase(plan, make));
  if (dir.get() < 0) return -1;
  std::string path = plan.base;
  for (size_t i = 0; i + 1 < plan.parts.size(); ++i) {
    path += plan.parts[i];
    int next = openFolderAt(dir.get(), plan.parts[i], path, make, wide);
    if (next < 0) return -1;
    dir.reset(next);
    path += "/";
  }
  return dir.release();
}

std::string pathOf(const walkPlan& plan) {
  std::string path = plan.base;
  for (size_t i = 0; i < plan.parts.size(); ++i) path += (i == 0 ? "" : "/") + plan.parts[i];
  return path;
}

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

}  // namespace

bool ownerOnly::setRoot(const std::string& root) {
  ownerState& s = state();
  if (s.rootFd.load() >= 0) return true;
  if (root.empty()) return false;
  t_refusal[0] = '\0';
  const std::string folder = root.back() == '/' ? root : root + "/";
  heldFd fd(trustedFolder(folder, true));
  if (fd.get() < 0) {
    // A failure that names no folder (a missing one that could not be
    // made, an error) is reported for the root as a whole.
    if (t_refusal[0] == '\0') refuse(folder, strerror(errno), errno);
    return false;
  }
  // The root itself is the user's alone: sticky or not, another account
  // that may write it could make the user's folders in it first.
  struct stat st;
  if (fstat(fd.get(), &st) != 0) return refuse(folder, strerror(errno), errno);
  if ((st.st_mode & 022) != 0)
    return refuse(folder.substr(0, folder.size() - 1), kRootWrite, EPERM);
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.rootFd.load() < 0) {
    s.root = folder;
    s.rootFd.store(fd.release());
  }
  return true;
}

std::string ownerOnly::root() {
  ownerState& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.root;
}

void ownerOnly::setReporter(reporter r) {
  ownerState& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.report.store(r);
  s.lastReported.clear();
}

void ownerOnly::keep(bool refused, const std::string& path, const std::string& what) {
  {
    ownerState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    keepLocked(s, refused, path, what);
  }
  toStandardError(refused, path, what);
}

size_t ownerOnly::takeKept(const lineTaker& each) {
  ownerState& s = state();
  std::vector<keptLine> kept;
  size_t dropped = 0;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    kept.swap(s.kept);
    std::swap(dropped, s.keptDropped);
  }
  for (const keptLine& line : kept) each(line.refused, line.path, line.what);
  return dropped;
}

void ownerOnly::note(bool refused, const std::string& path, const std::string& what) {
  report(refused, path, what);
}

std::string ownerOnly::lastRefusal() { return std::string(t_refusal); }

bool ownerOnly::narrow(int fd) {
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return false;
  if (problemOf(st, S_ISDIR(st.st_mode)) != nullptr) return false;
  return narrowed(fd, st);
}

bool ownerOnly::narrow(const std::string& path) {
  t_refusal[0] = '\0';
  const walkPlan plan = planOf(path);
  if (plan.parts.empty()) return false;
  heldFd dir(openParent(plan, false));
  if (dir.get() < 0) return errno == ENOENT;
  const char* name = plan.parts.back().c_str();
  struct stat st;
  if (fstatat(dir.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  const bool folder = S_ISDIR(st.st_mode);
  heldFd fd(openat(
      dir.get(), name,
      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (folder ? O_DIRECTORY : 0)));
  if (fd.get() < 0) return failedOpen(dir.get(), name, pathOf(plan), folder, errno);
  if (!checked(fd.get(), pathOf(plan), folder)) return false;
  return fstat(fd.get(), &st) == 0 && narrowed(fd.get(), st);
}

bool ownerOnly::removeOwn(const std::string& path) {
  t_refusal[0] = '\0';
  const walkPlan plan = planOf(path);
  if (plan.parts.empty()) return false;
  heldFd dir(openParent(plan, false));
  if (dir.get() < 0) return errno == ENOENT;
  const char* name = plan.parts.back().c_str();
  struct stat st;
  if (fstatat(dir.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  // What is not a regular file of the user's is not the engine's to remove.
  if (problemOf(st, false) != nullptr) return true;
  return unlinkat(dir.get(), name, 0) == 0 || errno == ENOENT;
}

namespace {

// openIn(), narrowing a file that existed only when narrowIt is set.
int openChecked(int folderFd, const std::string& name, const std::string& path, int flags,
                bool narrowIt) {
  t_refusal[0] = '\0';
  if (folderFd < 0 || name.empty() || name.find('/') != std::string::npos || name == "..") {
    errno = EINVAL;
    return -1;
  }
  // Non-blocking, so that a FIFO never holds the open; no truncation before
  // the file is known to be the user's.
  const int opening = (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  heldFd fd(
      openat(folderFd, name.c_str(), opening, static_cast<mode_t>(ownerOnly::kFileMode)));
  if (fd.get() < 0) {
    failedOpen(folderFd, name.c_str(), path, false, errno);
    return -1;
  }
  if (!checked(fd.get(), path, false)) return -1;
  if ((flags & O_NONBLOCK) == 0 && fcntl(fd.get(), F_SETFL, opening & ~O_NONBLOCK) != 0)
    return -1;
  if ((flags & O_TRUNC) != 0 && (flags & O_ACCMODE) != O_RDONLY && ftruncate(fd.get(), 0) != 0)
    return -1;
  // A file the open created already has no other bits; one that existed
  // may have them.
  if (narrowIt) ownerOnly::narrow(fd.get());
  return fd.release();
}

// open() of path with narrowIt as openChecked takes it.
int openWalked(const std::string& path, int flags, int* folderFd, bool narrowIt) {
  t_refusal[0] = '\0';
  const walkPlan plan = planOf(path);
  if (plan.parts.empty()) {
    errno = EISDIR;
    return -1;
  }
  heldFd dir(openParent(plan, false));
  if (dir.get() < 0) return -1;
  const int fd = openChecked(dir.get(), plan.parts.back(), pathOf(plan), flags, narrowIt);
  if (fd >= 0 && folderFd != nullptr) *folderFd = dir.release();
  return fd;
}

}  // namespace

int ownerOnly::openIn(int folderFd, const std::string& name, const std::string& path,
                      int flags) {
  return openChecked(folderFd, name, path, flags, true);
}

int ownerOnly::open(const std::string& path, int flags, int* folderFd) {
  return openWalked(path, flags, folderFd, true);
}

int ownerOnly::openSource(const std::string& path) {
  return openWalked(path, O_RDONLY, nullptr, false);
}

int ownerOnly::openFolderOf(const std::string& path, std::string& name) {
  t_refusal[0] = '\0';
  const walkPlan plan = planOf(path);
  // A path that names a folder ("x/", "/") names no file in one.
  if (plan.parts.empty() || path.back() == '/') {
    errno = EISDIR;
    return -1;
  }
  heldFd dir(openParent(plan, false));
  if (dir.get() < 0) return -1;
  const std::string& last = plan.parts.back();
  struct stat st;
  if (fstatat(dir.get(), last.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    const char* problem = problemOf(st, false);
    if (problem != nullptr)
      return refusedFd(pathOf(plan), problem, S_ISLNK(st.st_mode) ? ELOOP : EPERM);
  } else if (errno != ENOENT) {
    return -1;
  }
  name = last;
  return dir.release();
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

int ownerOnly::openFolder(const std::string& path) {
  t_refusal[0] = '\0';
  const walkPlan plan = planOf(path);
  if (plan.parts.empty()) return openBase(plan, false);
  heldFd dir(openParent(plan, false));
  if (dir.get() < 0) return -1;
  return openFolderAt(dir.get(), plan.parts.back(), pathOf(plan), false, refuseWide);
}

bool ownerOnly::folder(const std::string& path) {
  t_refusal[0] = '\0';
  if (path.empty()) return false;
  walkPlan plan = planOf(path);
  if (plan.parts.empty()) {
    // The root itself, or a folder outside it: checked as the root is.
    heldFd top(openBase(plan, true));
    return top.get() >= 0;
  }
  // The engine's own folders: one an earlier build left wider is narrowed.
  heldFd dir(openParent(plan, true, narrowWide));
  if (dir.get() < 0) return false;
  heldFd last(openFolderAt(dir.get(), plan.parts.back(), pathOf(plan), true, narrowWide));
  if (last.get() < 0) return false;
  return narrow(last.get());
}

}  // namespace imsdk

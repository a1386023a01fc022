// ownerOnly: folders and files walked from the root's descriptor, used only
// when they are the user's, 0700/0600 and narrowed when opened.
#include "common/ownerOnly.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "common/processWide.h"

namespace imsdk {

namespace {

const mode_t kOthers = 077;

// The root and the last refusal reported. Process-wide: a client's threads
// may open files while the process exits. Its lock is a leaf: nothing is
// called while it is held.
struct ownerState {
  std::mutex lock;
  std::string root;
  std::string lastReported;
  std::atomic<ownerOnly::reporter> report{nullptr};
};

ownerState& state() { return processWide<ownerState>(); }

// This thread's last refusal (cut to the buffer), empty when none. A
// buffer, not a string: a thread-local object would need a destructor.
thread_local char t_refusal[512];

// Closes a descriptor it holds when it goes.
class heldFd {
 public:
  explicit heldFd(int fd = -1) : m_fd(fd) {}
  ~heldFd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  heldFd(const heldFd&) = delete;
  heldFd& operator=(const heldFd&) = delete;
  int get() const { return m_fd; }
  void reset(int fd) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
  }
  int release() {
    int fd = m_fd;
    m_fd = -1;
    return fd;
  }

 private:
  int m_fd;
};

// Hands a line to the reporter unless it repeats the last one.
void report(bool refused, const std::string& path, const std::string& what) {
  ownerState& s = state();
  const std::string line = path + ": " + what;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.lastReported == line) return;
    s.lastReported = line;
  }
  ownerOnly::reporter r = s.report.load();
  if (r != nullptr) r(refused, path, what);
}

// Records and reports a refusal; errno is err afterwards. Always false.
bool refuse(const std::string& path, const char* reason, int err) {
  snprintf(t_refusal, sizeof(t_refusal), "%s: %s", path.c_str(), reason);
  report(true, path, reason);
  errno = err;
  return false;
}

// Why st is not the user's folder (or regular file); null when it is.
const char* problemOf(const struct stat& st, bool wantFolder) {
  if (S_ISLNK(st.st_mode)) return "a link";
  if (wantFolder && !S_ISDIR(st.st_mode)) return "not a folder";
  if (!wantFolder && !S_ISREG(st.st_mode)) return "not a regular file";
  if (st.st_uid != geteuid()) return "owned by another user";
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

// A path as the folder it starts from (the root, or for a path outside it
// the folder of its last component) and the components below that.
struct walkPlan {
  std::string base;
  std::vector<std::string> parts;
  bool ok = true;  // false: a ".." would leave the base
};

walkPlan planOf(const std::string& path) {
  walkPlan plan;
  const std::string root = ownerOnly::root();
  std::string rest;
  if (!root.empty() && path.compare(0, root.size(), root) == 0) {
    plan.base = root;
    rest = path.substr(root.size());
  } else {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    plan.base = slash == std::string::npos ? "." : trimmed.substr(0, slash + 1);
    rest = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
  }
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    const std::string part = rest.substr(start, end - start);
    if (part == "..") plan.ok = false;
    if (!part.empty() && part != ".") plan.parts.push_back(part);
    start = end + 1;
  }
  return plan;
}

// Opens (making it when make is set) the folder name in dir, checked.
int openFolderAt(int dir, const std::string& name, const std::string& path, bool make) {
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
  return checked(fd, path, true) ? held.release() : -1;
}

// The checked folder that holds the last component of plan (that folder
// itself when plan has no component), making missing folders when make is
// set; -1 on failure.
int openParent(const walkPlan& plan, bool make) {
  if (!plan.ok) {
    refuse(plan.base, "a path that leaves its folder", EPERM);
    return -1;
  }
  heldFd dir(::open(plan.base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return -1;
  std::string path = plan.base;
  for (size_t i = 0; i + 1 < plan.parts.size(); ++i) {
    path += plan.parts[i];
    int next = openFolderAt(dir.get(), plan.parts[i], path, make);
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

// Makes the missing folders of base (the root, or the folder of a path
// outside it), 0700, as the host would.
bool makeOutside(const std::string& base) {
  for (size_t i = 1; i <= base.size(); ++i) {
    if (i < base.size() && base[i] != '/') continue;
    const std::string prefix = base.substr(0, i);
    if (prefix.back() == '/' || access(prefix.c_str(), F_OK) == 0) continue;
    if (mkdir(prefix.c_str(), static_cast<mode_t>(ownerOnly::kFolderMode)) != 0 &&
        errno != EEXIST)
      return false;
  }
  return true;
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

void ownerOnly::setRoot(const std::string& root) {
  ownerState& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.root.empty() && !root.empty()) s.root = root.back() == '/' ? root : root + "/";
}

std::string ownerOnly::root() {
  ownerState& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.root;
}

void ownerOnly::setReporter(reporter r) { state().report.store(r); }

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

bool ownerOnly::narrowBesideOpened(const std::string& path) {
  t_refusal[0] = '\0';
  const size_t slash = path.rfind('/');
  struct stat st;
  // No other account may write the folder: it holds nothing of theirs.
  const bool folderClosed = slash != std::string::npos && slash != 0 &&
                            lstat(path.substr(0, slash).c_str(), &st) == 0 &&
                            problemOf(st, true) == nullptr && (st.st_mode & 022) == 0;
  if (folderClosed) {
    if (lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return true;
    } else if (problemOf(st, false) == nullptr && (st.st_mode & kOthers) == 0) {
      return true;
    }
  }
  return narrow(path);
}

int ownerOnly::open(const std::string& path, int flags) {
  t_refusal[0] = '\0';
  const walkPlan plan = planOf(path);
  if (plan.parts.empty()) {
    errno = EISDIR;
    return -1;
  }
  heldFd dir(openParent(plan, false));
  if (dir.get() < 0) return -1;
  // Non-blocking, so that a FIFO never holds the open; no truncation before
  // the file is known to be the user's.
  const int opening = (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const char* name = plan.parts.back().c_str();
  heldFd fd(openat(dir.get(), name, opening, static_cast<mode_t>(kFileMode)));
  if (fd.get() < 0) {
    failedOpen(dir.get(), name, pathOf(plan), false, errno);
    return -1;
  }
  if (!checked(fd.get(), pathOf(plan), false)) return -1;
  if ((flags & O_NONBLOCK) == 0 && fcntl(fd.get(), F_SETFL, opening & ~O_NONBLOCK) != 0)
    return -1;
  if ((flags & O_TRUNC) != 0 && (flags & O_ACCMODE) != O_RDONLY && ftruncate(fd.get(), 0) != 0)
    return -1;
  // A file the open created already has no other bits; one that existed
  // may have them.
  narrow(fd.get());
  return fd.release();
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
  t_refusal[0] = '\0';
  if (path.empty()) return false;
  walkPlan plan = planOf(path);
  // The folders down to the root (or, outside it, to the parent) are the
  // host's: made as the host would, when missing.
  if (!makeOutside(plan.base)) return false;
  if (plan.parts.empty()) {
    // The root itself: the host's folder, taken as it is given.
    heldFd top(::open(plan.base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return top.get() >= 0;
  }
  heldFd dir(openParent(plan, true));
  if (dir.get() < 0) return false;
  heldFd last(openFolderAt(dir.get(), plan.parts.back(), pathOf(plan), true));
  if (last.get() < 0) return false;
  return narrow(last.get());
}

}  // namespace imsdk

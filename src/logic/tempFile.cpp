// tempFile: exclusive creation, unique names and clean-up of working files.
#include "logic/tempFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/ownerOnly.h"
#include "common/tools.h"

namespace imsdk {

namespace {

const int kCreateTries = 8;
const size_t kRandomLetters = 12;
const size_t kFreeLetters = 8;
const size_t kMaxName = 255;

// The part of path after its last "/".
std::string baseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A fresh name "<number>.<extension of source>"; without the extension
// when that would not fit a file name.
std::string freshName(const std::string& source) {
  char buffer[tools::kPathBufSize];
  if (tools::getTmpFileName(baseName(source).c_str(), buffer, sizeof(buffer)) &&
      std::string(buffer).size() <= 255)
    return buffer;
  if (tools::getTmpFileName(nullptr, buffer, sizeof(buffer))) return buffer;
  return std::string();
}

// target with "-" and random letters before the extension of its name,
// the name cut short where it would pass kMaxName; empty when no letters
// could be drawn.
std::string freeNameBeside(const std::string& target) {
  std::string letters = tools::getGUID().substr(0, kFreeLetters);
  if (letters.size() != kFreeLetters) return std::string();
  const size_t slash = target.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = target.rfind('.');
  if (dot == std::string::npos || dot <= start) dot = target.size();
  std::string stem = target.substr(start, dot - start);
  const std::string extension = target.substr(dot);
  const size_t room = kMaxName - 1 - kFreeLetters;
  if (stem.size() + extension.size() > room)
    stem.resize(room > extension.size() ? room - extension.size() : 0);
  return target.substr(0, start) + stem + "-" + letters + extension;
}

// Renames from to to unless a file has that name: EEXIST then. Where the
// file system has no such rename, a hard link and the removal of from do
// the same.
bool renameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace

tempFile::tempFile(const std::string& folder, const std::string& source)
    : m_keep(false), m_download(false) {
  for (int i = 0; i < kCreateTries; ++i) {
    std::string name = freshName(source);
    if (name.empty()) return;
    std::string path = folder + name;
    int fd = ownerOnly::open(path, O_WRONLY | O_CREAT | O_EXCL);
    if (fd >= 0) {
      ::close(fd);
      m_path = path;
      return;
    }
    if (errno != EEXIST) return;
  }
}

tempFile::tempFile(const std::string& target) : m_keep(false), m_download(true) {
  // Random letters only, so that a long target name cannot make it too long.
  std::string letters = tools::getGUID().substr(0, kRandomLetters);
  size_t slash = target.rfind('/');
  std::string folder =
      slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  if (letters.size() == kRandomLetters) m_path = folder + "." + letters + ".tmp";
}

tempFile::~tempFile() {
  if (!m_keep) remove();
}

bool tempFile::moveTo(const std::string& target) {
  if (m_path.empty() || std::rename(m_path.c_str(), target.c_str()) != 0) return false;
  m_keep = true;
  return true;
}

std::string tempFile::moveToFree(const std::string& target) {
  if (m_path.empty()) return std::string();
  std::string candidate = target;
  for (int i = 0; i <= kCreateTries && !candidate.empty(); ++i) {
    if (renameNoReplace(m_path, candidate)) {
      m_keep = true;
      return candidate;
    }
    if (errno != EEXIST) return std::string();
    candidate = freeNameBeside(target);
  }
  return std::string();
}

void tempFile::remove() {
  if (m_path.empty()) return;
  std::remove(m_path.c_str());
  if (m_download) std::remove(m_path.substr(0, m_path.size() - 2).c_str());
}

}  // namespace imsdk
